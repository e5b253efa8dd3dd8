// Every test process gets a home of its own for user settings, user data and caches.
//
// Tests change user defaults, write user files and fill caches. Sharing one folder between the
// processes that ctest runs side by side let one test's settings leak into another that started while
// they were set (and into the developer's own ~/.config). Before main() runs, this points the XDG
// folders at a fresh temporary folder, which child processes (the tools some tests start) inherit;
// the folder is removed when the process ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class TestHome {
public:
    TestHome()
    {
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
