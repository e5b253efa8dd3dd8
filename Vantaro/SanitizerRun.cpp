// The program's start in a sanitizer build (linked into it only there): the test programs' sanitizer options
// as its defaults, with the leak suppressions of the build folder, and Mesa's libraries kept loaded to the end,
// so that a window run of the program by hand checks its leaks at exit as the tests do. Options set in the
// environment still win.
#include "Runtime/SanitizerDefaultOptions.h"
#include "Runtime/SanitizerStart.h"

namespace {

using namespace Platform::SanitizerStart;

// Before main(), and so before the application object and any OpenGL context.
struct KeepGraphicsLibraries {
    KeepGraphicsLibraries() { keepGraphicsLibrariesLoaded(); }
};
const KeepGraphicsLibraries keepGraphicsLibraries;

} // namespace
