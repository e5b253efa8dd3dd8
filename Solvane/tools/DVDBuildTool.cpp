// dvd-build: builds a stub project (title sets without content) into a target folder headless,
// printing every build-log line and the build's end code. --hd builds an HD DVD (HVDVD_TS) with the
// HD build controller (every title set with an HD menu format; its stub titles have no video, which an
// HD build refuses by name); --cancel asks the build to stop as soon as its thread has started.
//
//     dvd-build [--hd] [--cancel] [--name NAME] [--title-sets N] [--titles N] [--disc-size BYTES]
//               [--rebuild-all] TARGET
//
// Exit status 0 when the build succeeded, 1 when it failed or was cancelled, 2 for bad arguments.
#include "Compiler/CCompileController.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "HDCompiler/CHDCompileController.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <tuple>
#include <utility>

namespace {

class PrintingReporter : public OZRAppTextReporter {
public:
    void logString(const QString& text, int32_t, int32_t flag) override
    {
        static const char* const prefixes[] = {"", "warning: ", "error: "};
        std::printf("%s%s\n", prefixes[flag >= 0 && flag <= 2 ? flag : 0], text.toUtf8().constData());
        std::fflush(stdout);
    }
};

int usage()
{
    std::fprintf(stderr, "usage: dvd-build [--hd] [--cancel] [--name NAME] [--title-sets N] [--titles N] "
                         "[--disc-size BYTES] [--rebuild-all] TARGET\n");
    return 2;
}

// A controller that, with cancel, asks its build to stop once the build thread runs.
template <class Controller>
class ToolController : public Controller {
public:
    template <typename... Args>
    ToolController(bool cancel, Args&&... args) : Controller(std::forward<Args>(args)...), mCancel(cancel)
    {
    }

protected:
    void BuildThreadStarted() override
    {
        if (mCancel)
            this->SignalStop();
    }

private:
    bool mCancel;
};

// Runs the build to its end while serving the log; the build's end code and state.
template <class Controller>
std::pair<uint32_t, uint32_t> runBuild(Controller& controller)
{
    controller.StartBuild(0);
    while (!controller.WaitFinished(0.01))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const uint32_t endCode = controller.Stop();
    return {endCode, controller.Status()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    DVDCompileProjectInMemory project;
    uint32_t titleSets = 1;
    uint32_t titles = 0;
    bool rebuildAll = false;
    bool hd = false;
    bool cancel = false;
    QString target;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        bool ok = true;
        if (arg == QLatin1String("--name") && !args.isEmpty())
            project.diskName = args.takeFirst();
        else if (arg == QLatin1String("--title-sets") && !args.isEmpty())
            titleSets = args.takeFirst().toUInt(&ok);
        else if (arg == QLatin1String("--titles") && !args.isEmpty())
            titles = args.takeFirst().toUInt(&ok);
        else if (arg == QLatin1String("--disc-size") && !args.isEmpty())
            project.diskSize = args.takeFirst().toULongLong(&ok);
        else if (arg == QLatin1String("--rebuild-all"))
            rebuildAll = true;
        else if (arg == QLatin1String("--hd"))
            hd = true;
        else if (arg == QLatin1String("--cancel"))
            cancel = true;
        else if (!arg.startsWith(QLatin1String("--")) && target.isEmpty())
            target = arg;
        else
            return usage();
        if (!ok)
            return usage();
    }
    if (target.isEmpty())
        return usage();

    // Each title is a 10-second track without markers in a title set of its own, after the requested empty title sets.
    for (uint32_t i = 0; i < titleSets; ++i)
        project.addTitleSet();
    for (uint32_t i = 0; i < titles; ++i) {
        DVDCompileProjectInMemory::Object track;
        track.classID = DVDCompileProject::kTrackClassID;
        track.name = QStringLiteral("Track %1").arg(i + 1);
        track.duration = project.getDVDTimePerSecond() * 10;
        track.videoStreams.push_back({project.add({}), true, {}});
        project.addTitleSet({project.add(track)});
    }

    // Every title set has a menu format, which an HD DVD's stand-in stills take (1920 x 1080 at 29.97).
    if (hd)
        for (uint32_t v = 0; v < project.numVideoTitleSets(); ++v)
            project.titleSetMenuSpecs[project.videoTitleSetAtIndex(v)] =
                std::make_shared<DVDMenuSpec>(1920, 1080, 1, 30000.0 / 1001.0, 48, nullptr, nullptr);

    OZR::start();
    OZR::theContext()->setTextReporter(std::make_shared<PrintingReporter>());
    uint32_t endCode;
    uint32_t status;
    if (hd) {
        ToolController<CHDCompileController> controller(cancel, &project, target, nullptr, rebuildAll ? 1 : 0);
        std::tie(endCode, status) = runBuild(controller);
    } else {
        ToolController<CCompileController> controller(cancel, &project, target, nullptr, 0, rebuildAll ? 1 : 0);
        std::tie(endCode, status) = runBuild(controller);
    }
    OZR::stop();
    std::printf("end code: 0x%08X (status %u)\n", endCode, status);
    return endCode == 0 && status == CCompileController::kStatusFinished ? 0 : 1;
}
