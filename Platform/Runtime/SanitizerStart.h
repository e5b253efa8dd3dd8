// What a sanitizer build's processes start with: the runtimes' default options, the leak suppressions of the
// build folder, and the graphics libraries kept loaded to the end. The test programs use it
// (Platform/tests/TestHome.cpp), and so does the program itself in a sanitizer build (Vantaro/SanitizerRun.cpp),
// so that a window run of the program by hand checks its leaks as the tests do.
//
// The option functions run while the sanitizer runtime starts, before its shadow memory and interceptors are
// ready and before any constructor: they are left uninstrumented, call no function the runtime intercepts (the
// system calls are made directly) and allocate nothing.
#pragma once

#include <climits>
#include <cstddef>
#include <dlfcn.h>
#include <initializer_list>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

#define VANTARO_SANITIZER_EARLY __attribute__((no_sanitize("address", "undefined")))

namespace Platform::SanitizerStart {

// intercept_tls_get_addr=0: see "LeakSanitizer and dynamic TLS" in docs/build.md.
inline constexpr char kAsanOptions[] =
    "detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:intercept_tls_get_addr=0";
// With VANTARO_REUSE_ADDRESSES=1 (the test command's second pass over the model and window suites): freed
// memory is handed out again at once instead of resting in quarantine, as in a build without the
// sanitizer, so that something still keyed by a dead object's address meets the next object made there.
inline constexpr char kAsanReuseOptions[] = "detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:"
                                            "intercept_tls_get_addr=0:quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
inline constexpr char kUbsanOptions[] = "print_stacktrace=1:halt_on_error=1";

// Appends text to path (size bytes in all); false when it does not fit.
VANTARO_SANITIZER_EARLY inline bool append(char* path, size_t size, const char* text)
{
    size_t at = 0;
    while (at < size && path[at])
        ++at;
    for (; *text; ++text, ++at)
        if (at + 1 >= size)
            return false;
        else
            path[at] = *text;
    path[at] = 0;
    return true;
}

// The path of <name> in the build folder (the folder above the program's bin folder), or false when there
// is no such file.
VANTARO_SANITIZER_EARLY inline bool buildFolderFile(const char* name, char (&path)[PATH_MAX])
{
    const long n = syscall(SYS_readlink, "/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return false;
    long slash = n;
    while (slash > 0 && path[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    path[slash] = 0;
    return append(path, sizeof path, "../") && append(path, sizeof path, name) &&
           syscall(SYS_access, path, R_OK) == 0;
}

// Whether the environment names the value.
VANTARO_SANITIZER_EARLY inline bool environmentSays(const char* name, const char* value)
{
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* e = *entry;
        const char* n = name;
        while (*n && *e == *n)
            ++e, ++n;
        if (*n || *e != '=')
            continue;
        ++e;
        const char* v = value;
        while (*v && *e == *v)
            ++e, ++v;
        return !*v && !*e;
    }
    return false;
}

VANTARO_SANITIZER_EARLY inline const char* asanOptions()
{
    return environmentSays("VANTARO_REUSE_ADDRESSES", "1") ? kAsanReuseOptions : kAsanOptions;
}

// The leak suppressions are scripts/lsan.supp, which the build copies into its folder.
VANTARO_SANITIZER_EARLY inline const char* lsanOptions()
{
    static char options[PATH_MAX + 64];
    if (options[0])
        return options;
    char supp[PATH_MAX] = {};
    if (buildFolderFile("lsan.supp", supp) && append(options, sizeof options, "suppressions=") &&
        append(options, sizeof options, supp) && append(options, sizeof options, ":print_suppressions=0"))
        return options;
    options[0] = 0;
    append(options, sizeof options, "print_suppressions=0");
    return options;
}

// Mesa's libraries that are unloaded before the leak check runs, kept loaded to the end (called once the
// process runs, before any window or OpenGL context is made).
//
// The software driver is unloaded by the GLX library while the X connection closes at exit, and by the EGL
// library when its last display goes; the tables it keeps for the process (its start-up's, and those its
// display lists add: 240 bytes after the menu editor has drawn) were then reported against an unknown module,
// where no suppression can name them. Kept loaded, they stay referenced from the driver.
// Mesa's EGL library likewise keeps every display it hands out (the headless renderers' surfaceless one,
// 1,608 bytes) in its own list until it is unloaded, and the vendor-neutral EGL library unloads it from its
// own destructor while the process exits, before the leak check. Kept loaded, it stays referenced from that
// list.
inline void keepGraphicsLibrariesLoaded()
{
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (::access(driver, R_OK) == 0 && ::dlopen(driver, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE))
            break;
    ::dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

} // namespace Platform::SanitizerStart
