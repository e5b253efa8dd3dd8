// Window tests need one application object for the whole run. Under a display (Xvfb in the test
// command) they use it; without one they fall back to the offscreen platform.
#include <QApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// True when DISPLAY names a local X server whose socket exists (Qt gives up the process when it
// cannot connect, so this is checked first).
bool haveLocalDisplay()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!display.startsWith(QLatin1Char(':')))
        return false;
    const QString number = display.mid(1).section(QLatin1Char('.'), 0, 0);
    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + number);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", haveLocalDisplay() ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
