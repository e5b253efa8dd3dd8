#include "VantaroLauncher.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/PMR/PMR.h"
#include "DVDUI/HostAPI.h"
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"
#include "Debugging/_NotificationCenter.h"
#include "Glaze/GlazeRegion.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/ProcessMemory.h"
#include "Runtime/UserDefaults.h"
#include "VEZIDocumentController.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Vantaro {

const std::vector<std::pair<QString, QString>>& logAspectTable()
{
    static const std::vector<std::pair<QString, QString>> table = [] {
        std::vector<std::pair<QString, QString>> rows{{"VEZI_DebugGeneral", "VEZI_DebugGeneral"},
                                                      {"VEZI_PerformanceGeneral", "VEZI_PerformanceGeneral"}};
        for (const char* aspect : {"ClipValidation", "HighLightValidation", "POI_Navigation", "QAV1x_Import", "Nimbrel_Import",
                                   "LoadSaveItemdescription", "LoadSaveProject", "QAVTemplatesStyles", "UndoRedo",
                                   "ProjectRefCount"})
            rows.emplace_back(QString::fromLatin1(aspect) + QStringLiteral("_DebugLevel"), QString::fromLatin1(aspect));
        rows.emplace_back("VEZI_DebugAssetRefresh", "VEZI_DebugAssetRefresh");
        // Level 1 logs how long each media file took to become an asset.
        rows.emplace_back("VEZI_PerformanceAssetImport_DebugLevel", "VEZI_PerformanceAssetImport");
        rows.emplace_back("VEZIWorkspaceDebugLevel", "VEZIWorkspace");
        return rows;
    }();
    return table;
}

void setUpLogDetailLevels()
{
    const auto& defaults = Platform::UserDefaults::standard();
    for (const auto& [key, aspect] : logAspectTable())
        TSSetLogDetailLevelForAspect(aspect, int32_t(defaults.integerForKey(key)));
}

int activateResourceFonts()
{
    const QString folder = Platform::Bundle::named(QStringLiteral("Vantaro")).resourcePath() + QStringLiteral("/Fonts");
    if (!QDir(folder).exists())
        return 0;
    int activated = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (QFontDatabase::addApplicationFont(it.next()) >= 0)
            ++activated;
    return activated;
}

QRectF roundRectToWholePixels(const QRectF& rect)
{
    constexpr double e = 1.0 / 256.0;
    const float x = float(rect.x()), y = float(rect.y()), w = float(rect.width()), h = float(rect.height());
    const float nx = float(std::floor(double(x) + e));
    const float ny = float(std::floor(double(y) + e));
    const float right = x + w;
    const float top = y + h;
    const float nw = float(std::ceil(double(right) - e) - nx);
    const float nh = float(std::ceil(double(top) - e) - ny);
    return QRectF(nx, ny, nw, nh);
}

void installRegionClass()
{
    Glaze::Region::setRectRounding(&roundRectToWholePixels);
}

namespace {
struct LaunchMeasurements {
    PMRMemoryMeter mMemMeter{};
};

void recordMemoryAfterSettleTime(std::shared_ptr<LaunchMeasurements> m)
{
    pmrMemoryMeter_end(&m->mMemMeter);
    PMRInstrument* app = pmrContext_cppInstrument(QStringLiteral("Application"));
    const QString bytes = QStringLiteral("(Bytes)");
    pmrInstrument_logSInt64(app, QStringLiteral("Launch Memory Delta (Resident)"), pmrMemoryMeter_residentSizeDelta(&m->mMemMeter), bytes);
    pmrInstrument_logSInt64(app, QStringLiteral("Launch Memory Delta (Virtual)"), pmrMemoryMeter_virtualSizeDelta(&m->mMemMeter), bytes);
    pmrInstrument_logSInt64(app, QStringLiteral("Launch Memory (Resident)"), int64_t(pmrMemoryMeter_residentSize()), bytes);
    pmrInstrument_logSInt64(app, QStringLiteral("Launch Memory (Virtual)"), pmrMemoryMeter_virtualSize(), bytes);
}

void recordLaunchMarker(std::shared_ptr<LaunchMeasurements> m)
{
    pmrInstrument_logDouble(pmrContext_cppInstrument(QStringLiteral("Application")),
                            QStringLiteral("Launch Settle Time (Informational)"), 5.0,
                            QStringLiteral("(Seconds) Memory usage will be reported after this delay."));
    QTimer::singleShot(5000, qApp, [m] { recordMemoryAfterSettleTime(m); });
}

// SIGTERM and SIGINT end the program as Quit does (the workspace state is kept), through a pipe
// that the event loop watches.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void installQuitSignals(QApplication& app)
{
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        if (VEZIAppDelegate* delegate = VEZIAppDelegate::shared())
            delegate->applicationShouldTerminate();
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
// The program's host services: the media framework and the background encoder servers.
class HostAPIServices : public VEZIHostServices {
public:
    void hostWillFinishLaunching() override { HostAPI::hostWillFinishLaunching(); }
    void hostWillTerminate() override { HostAPI::hostWillTerminate(); }
};
} // namespace

void startLaunchMeasurements()
{
    auto m = std::make_shared<LaunchMeasurements>();
    pmrMemoryMeter_begin(&m->mMemMeter);
    QTimer::singleShot(0, qApp, [m] { recordLaunchMarker(m); });
}

int run(QApplication& app, const QStringList& files)
{
    pmrInit();
    startLaunchMeasurements();
    setUpLogDetailLevels();
    activateResourceFonts();
    installRegionClass();
    // Developers count the application's notification observers with this default.
    if (Platform::UserDefaults::standard().boolForKey(QStringLiteral("_NotificationCenter.enabled")))
        _NotificationCenter::install();
    SleepRequestsDisruptor::createSleepRequestsDisruptor();
    installQuitSignals(app);
    int result = 0;
    VEZIAppDelegate::setHostServices(std::make_shared<HostAPIServices>());
    {
        VEZIAppDelegate delegate;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&delegate] { delegate.applicationWillTerminate(); });
        delegate.applicationWillFinishLaunching();
        delegate.openFilesOrUntitled(files);
        delegate.applicationDidFinishLaunching();
        // Without a project there is no window to reach the program through: it ends (the first-launch
        // question cancelled, or "LaunchAction" 1).
        if (VEZIDocumentController::sharedDocumentController().documents().isEmpty())
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        // Nor is there one once File > Close has closed the last project (its window's close button
        // quits as Quit does): the program ends.
        VEZIAppDelegate::setLastProjectClosedHandler([&app] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });
        result = app.exec();
        VEZIAppDelegate::setLastProjectClosedHandler(nullptr);
        delegate.applicationWillTerminate();
    }
    SleepRequestsDisruptor::deleteSleepRequestsDisruptor();
    return result;
}

int main(int argc, char** argv)
{
    Platform::boundAllocatorArenas();
    QApplication app(argc, argv);
    // Whatever Qt keeps for the program (settings, caches) goes under its own name.
    QApplication::setOrganizationName(QStringLiteral("Vantaro"));
    QApplication::setApplicationName(QStringLiteral("Vantaro"));
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList files = QApplication::arguments();
    files.removeFirst();
    return run(app, files);
}

} // namespace Vantaro
