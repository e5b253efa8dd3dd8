// Every test process gets a home of its own for user settings, user data and caches.
//
// Tests change user defaults, write user files and fill caches. Sharing one folder between the
// processes that ctest runs side by side let one test's settings leak into another that started while
// they were set (and into the developer's own ~/.config). Before main() runs, this points the XDG
// folders at a fresh temporary folder, which child processes (the tools some tests start) inherit;
// the folder is removed when the process ends.
//
// It also carries the sanitizer options of the test build, so that a test run straight from the build
// folder (`ctest -R X`, or a test binary by hand) answers as the test command does: the options below are
// the process's defaults, and the same options are put into the environment for the tools a test starts.
// Options set in the environment still win.
#include <QThread>

#include <climits>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// intercept_tls_get_addr=0: see "LeakSanitizer and dynamic TLS" in docs/build.md.
constexpr char kAsanOptions[] =
    "detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:intercept_tls_get_addr=0";
// With VANTARO_REUSE_ADDRESSES=1 (the test command's second pass over the model and window suites): freed
// memory is handed out again at once instead of resting in quarantine, as in a build without the
// sanitizer, so that something still keyed by a dead object's address meets the next object made there.
constexpr char kAsanReuseOptions[] = "detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:"
                                     "intercept_tls_get_addr=0:quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
constexpr char kUbsanOptions[] = "print_stacktrace=1:halt_on_error=1";

// These run while the sanitizer runtime starts, before its shadow memory and interceptors are ready
// and before any constructor: they are left uninstrumented, call no function the runtime intercepts
// (the system calls are made directly) and allocate nothing.
#define VANTARO_TEST_EARLY __attribute__((no_sanitize("address", "undefined")))

// Appends text to path (size bytes in all); false when it does not fit.
VANTARO_TEST_EARLY bool append(char* path, size_t size, const char* text)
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

// The path of <name> in the build folder (the folder above the test program's bin folder), or false
// when there is no such file.
VANTARO_TEST_EARLY bool buildFolderFile(const char* name, char (&path)[PATH_MAX])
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

// Whether the environment names the value (read before the sanitizer runtime is ready: no libc calls).
VANTARO_TEST_EARLY bool environmentSays(const char* name, const char* value)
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

VANTARO_TEST_EARLY const char* asanOptions()
{
    return environmentSays("VANTARO_REUSE_ADDRESSES", "1") ? kAsanReuseOptions : kAsanOptions;
}

// The leak suppressions are scripts/lsan.supp, which the build copies into its folder.
VANTARO_TEST_EARLY const char* lsanOptions()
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
        // Mesa unloads its software driver when the last display or EGL display using it closes; the
        // allocations it never frees (see lsan.supp) are then reported against an unknown module, where
        // no suppression can name them. Kept loaded, they stay the driver's.
        for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
            if (::access(driver, R_OK) == 0 && ::dlopen(driver, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE))
                break;
        // Mesa's EGL library likewise keeps every display it hands out (the headless renderers' surfaceless
        // one, 1,608 bytes) in its own list until it is unloaded, and the vendor-neutral EGL library unloads it
        // from its own destructor while the process exits, before the leak check: the display was then
        // reported against an unknown module. Kept loaded, it stays referenced from that list.
        ::dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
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

extern "C" {
// The sanitizer runtimes look these up in the program; in a build without sanitizers nothing calls them.
__attribute__((visibility("default"), used)) VANTARO_TEST_EARLY const char* __asan_default_options()
{
    return asanOptions();
}
__attribute__((visibility("default"), used)) VANTARO_TEST_EARLY const char* __lsan_default_options()
{
    return lsanOptions();
}
__attribute__((visibility("default"), used)) const char* __ubsan_default_options() { return kUbsanOptions; }
}
