// Window tests need one application object for the whole run. Each run starts a private Xvfb
// server of its own when one is installed, so tests running side by side never take keyboard focus
// or window activation from each other; under a given display otherwise, and without any they fall
// back to the offscreen platform. The user defaults of a run are its own, and each test starts with
// none of the values an earlier test of the run left in them (UserDefaultsReset below) and no mouse
// button the test library still holds down (TestMouseButtonsReset). With
// VANTARO_TEST_WINDOW_MANAGER=openbox the private server runs openbox (frames, its own placement and
// focus, as on a user's desktop) before the first window opens; the run fails when it cannot.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/TestHangWatch.h"
#include "Runtime/UserDefaults.h"

namespace {

// True when DISPLAY names a local X server that accepts connections (Qt gives up the process when
// it cannot connect, so this is checked first; a socket left behind by a server that has gone away
// must not count).
bool haveLocalDisplay()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!display.startsWith(QLatin1Char(':')))
        return false;
    const QByteArray path = "/tmp/.X11-unix/X" + display.mid(1).section(QLatin1Char('.'), 0, 0).toLatin1();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return accepted;
}

// A private X server for this process. Xvfb picks a free display itself and writes its number to
// the descriptor given with -displayfd once it accepts connections.
class PrivateDisplay {
public:
    // The screen is 1600 x 1200 unless VANTARO_TEST_SCREEN names another size ("1024x768").
    bool start()
    {
        const QByteArray size = qgetenv("VANTARO_TEST_SCREEN");
        const std::string screen = (size.isEmpty() ? std::string("1600x1200") : size.toStdString()) + "x24";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            // The server goes with this process however it ends, and holds none of its descriptors.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (fds[1] == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(fds[1], 3);
            ::closefrom(4);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            m_pid = 0;
            return false;
        }
        std::string number;
        pollfd reader{fds[0], POLLIN, 0};
        while (::poll(&reader, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        ::close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

    ~PrivateDisplay() { stop(); }

private:
    pid_t m_pid = 0;
};

// The window manager a run asks for on its private server, started with its stock settings (a
// configuration folder of its own, empty) and ready once the root window names the window it checks
// with; it ends with this process.
class PrivateWindowManager {
public:
    // An empty string when the manager runs, else why it does not.
    std::string start(const std::string& name, const std::string& configFolder)
    {
        if (name != "openbox")
            return "VANTARO_TEST_WINDOW_MANAGER names " + name + "; only openbox is known";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::closefrom(3);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::setenv("XDG_CONFIG_HOME", configFolder.c_str(), 1);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (m_pid < 0) {
            m_pid = 0;
            return "openbox could not be started";
        }
        for (int i = 0; i < 600; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "openbox is not installed" : "openbox ended at its start";
            }
            if (managing())
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "openbox did not take the display within a minute";
    }

    ~PrivateWindowManager()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

private:
    // Whether the root window names a supporting window (xprop, which the window tests use as well).
    static bool managing()
    {
        FILE* out = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        if (!out)
            return false;
        char line[256] = {};
        const bool named = std::fgets(line, sizeof line, out) && std::strstr(line, "window id #");
        ::pclose(out);
        return named;
    }

    pid_t m_pid = 0;
};

// One process runs every test of the program, and the program's user defaults live as long as the
// process: a value one test leaves (the first-launch dialog's 16:9 choice, a preference, a window's
// frame, the recent folders) would be the next test's starting point, so the order of the tests would
// change what they see. Each test starts with the registered defaults only, as a fresh user does.
class UserDefaultsReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
        const QVariantMap all = defaults.dictionaryRepresentation();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (defaults.hasUserValue(it.key()))
                defaults.removeObjectForKey(it.key());
        defaults.synchronize();
    }
};

// The test library's mouse events keep the buttons they pressed until a release of theirs: a double
// click sent to a widget (QTest::mouseDClick) presses without releasing, so every later move a test sends
// went out with the button down (a drag), and a view that takes plain moves heard none of them in the test
// after. Each test starts with no button held, as a user's hand starts off the mouse.
class TestMouseButtonsReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { QTestPrivate::qtestMouseButtons = Qt::NoButton; }
};

} // namespace

int main(int argc, char** argv)
{
    // Test discovery opens no window, and a death test's child uses the display of the run that made it.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0 ||
                  std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    PrivateDisplay display;
    const bool own = !listing && !qEnvironmentVariableIsSet("VANTARO_SHARED_DISPLAY") && display.start();
    qputenv("QT_QPA_PLATFORM", own || haveLocalDisplay() ? "xcb" : "offscreen");
    QTemporaryDir home;
    PrivateWindowManager windowManager;
    const QByteArray wanted = qgetenv("VANTARO_TEST_WINDOW_MANAGER");
    if (!listing && !wanted.isEmpty()) {
        const std::string failed = own ? windowManager.start(wanted.toStdString(), home.filePath(QStringLiteral("wm")).toStdString())
                                       : std::string("a window manager runs only on a private X server");
        if (!failed.empty()) {
            std::fprintf(stderr, "VANTARO_TEST_WINDOW_MANAGER=%s: %s\n", wanted.constData(), failed.c_str());
            return 1;
        }
    }
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new UserDefaultsReset);
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestMouseButtonsReset);
        const TestHangWatch hangWatch;
        result = RUN_ALL_TESTS();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // windows given up at the end
    }
    return result;
}
