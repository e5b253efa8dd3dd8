// Every test process gets a home of its own for user settings, user data and caches.
//
// Tests change user defaults, write user files and fill caches. Sharing one folder between the
// processes that ctest runs side by side let one test's settings leak into another that started while
// they were set (and into the developer's own ~/.config). Before main() runs, this points the XDG
// folders at a fresh temporary folder, which child processes (the tools some tests start) inherit;
// the folder is removed when the process ends.
//
// It also carries the sanitizer options of the test build, so that a test run straight from the build
// folder (`ctest -R X`, or a test binary by hand) answers as the test command does: the options of
// Runtime/SanitizerStart.h are the process's defaults, and the same options are put into the environment for
// the tools a test starts. Options set in the environment still win.
#include "../Runtime/SanitizerDefaultOptions.h"
#include "../Runtime/SanitizerStart.h"

#include <QThread>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using namespace Platform::SanitizerStart;

class TestHome {
public:
    TestHome()
    {
        setenv("ASAN_OPTIONS", asanOptions(), 0);
        setenv("LSAN_OPTIONS", lsanOptions(), 0);
        setenv("UBSAN_OPTIONS", kUbsanOptions, 0);
        // Model changes off the main thread stop the program (Platform/Runtime/ThreadCheck.h), in the test
        // programs and in the programs they start.
        setenv("VANTARO_STRICT_CHECKS", "1", 0);
        // One font for each family and style, whatever order the font cache lists them in.
        char fonts[PATH_MAX];
        if (buildFolderFile("test-fonts.conf", fonts))
            setenv("FONTCONFIG_FILE", fonts, 0);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantaro-test-home-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        const auto use = [&](const char* variable, const char* sub) {
            const std::filesystem::path folder = m_root / sub;
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            setenv(variable, folder.c_str(), 1);
        };
        use("XDG_CONFIG_HOME", "config");
        use("XDG_DATA_HOME", "data");
        use("XDG_CACHE_HOME", "cache");
        // Headless unless the run asks for a display itself.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Mesa's software driver and EGL library stay loaded to the end, so that what they keep for the
        // process is named by them (Runtime/SanitizerStart.h).
        keepGraphicsLibrariesLoaded();
        // Qt takes the first thread that asks for its thread data for the main thread. In the program that is
        // main(), which makes the application object before any other thread runs; a test may start a
        // thread that reaches Qt first (a drawing thread while the main thread draws too, on a busy
        // machine). That thread's data then stood for the main thread's, and once it was freed after the
        // thread ended, the real main thread's own thread data was left unreferenced: the leak check
        // reported it at exit (CompositorTest's drawing thread with EncoderManagers' application objects
        // in one process). Asking here, before main(), makes the main thread Qt's in every test program.
        QThread::currentThread();
    }
    ~TestHome()
    {
        if (m_root.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
};

const TestHome testHome;

} // namespace
