#include "Compiler/DVDCompilerInterface.h"

#include "Compiler/CCompileController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct RegisteredCompiler {
    const char* className;
    std::function<std::unique_ptr<CompilerInterface>()> make;
};

const std::vector<RegisteredCompiler>& registry()
{
    static const std::vector<RegisteredCompiler> entries{
        {"DVDCompilerInterface", [] { return std::make_unique<DVDCompilerInterface>(); }},
    };
    return entries;
}

} // namespace

std::unique_ptr<CompilerInterface> CompilerInterface::createByClassName(const QString& className)
{
    for (const RegisteredCompiler& entry : registry())
        if (className == QLatin1String(entry.className))
            return entry.make();
    return nullptr;
}

QStringList CompilerInterface::registeredClassNames()
{
    QStringList names;
    for (const RegisteredCompiler& entry : registry())
        names << QString::fromLatin1(entry.className);
    return names;
}

DVDCompilerInterface::DVDCompilerInterface() = default;

DVDCompilerInterface::~DVDCompilerInterface()
{
    mDVDCompiler.reset(); // stops a running build first
}

void DVDCompilerInterface::initWithParams(std::shared_ptr<DVDCompileProject> project, const QString& targetDir,
                                          bool rebuildAll, bool fixMarkers, FormatterDocument* formatterDoc)
{
    mDVDCompiler.reset();
    mProject = std::move(project);
    mDVDCompiler = std::make_unique<CCompileController>(mProject.get(), targetDir, nullptr, 0, rebuildAll ? 1 : 0);
    mProgress = nullptr;
    mIsCancelled = false;
    TSSetLogDetailLevelFromDefault(QStringLiteral("VEZI_CompilerMuxer"), QStringLiteral("VEZI_CompilerMuxer"));
    mDVDCompiler->SetFormatterDoc(formatterDoc);
    mDVDCompiler->SetFixMarkers(fixMarkers);
}

uint32_t DVDCompilerInterface::doBuild()
{
    if (!mDVDCompiler)
        return 13;
    ModalProgressSheet sheet(nullptr);
    mProgress = &sheet;
    sheet.setTextOfField_1(CDVDCompileMessenger::GetLocString(QStringLiteral("DVDCompiler Initializing")));
    sheet.setProgress(0, 100);
    sheet.setCallback(this);
    mDVDCompiler->SetProgressSheet(&sheet);

    const uint32_t started = mDVDCompiler->StartBuild(0);
    if (started == 0) {
        QWidget* window = mParentWindow ? mParentWindow : QApplication::activeWindow();
        sheet.runModalSession(window);
    }
    // The thread has finished (the sheet stops only then); nothing reports to the sheet any more.
    mDVDCompiler->SetProgressSheet(nullptr);
    mProgress = nullptr;

    if (started != 0)
        return started;
    if (const uint32_t error = mDVDCompiler->ErrorCode())
        return error;
    // A build stopped through stop() is as cancelled as one cancelled on the sheet.
    if (mIsCancelled || mDVDCompiler->Status() == CCompileController::kStatusCancelled)
        return CCompileController::COMP_BUILD_CANCELLED_LOG_MSG;
    return 0;
}

void DVDCompilerInterface::idleProgress()
{
    if (mDVDCompiler && mDVDCompiler->IsFinished() && mProgress)
        mProgress->stopModalSession();
    OCThreadCommunicator::idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int32_t DVDCompilerInterface::cancelProgress()
{
    if (mDVDCompiler)
        mDVDCompiler->SignalStop();
    mIsCancelled = true;
    return -1; // the sheet closes when the thread has finished
}

uint32_t DVDCompilerInterface::startBuild(uint32_t buildOption)
{
    return mDVDCompiler ? mDVDCompiler->StartBuild(buildOption) : CCompileController::COMP_GENERAL_ERR;
}

uint32_t DVDCompilerInterface::reset()
{
    return mDVDCompiler ? mDVDCompiler->Reset() : CCompileController::COMP_GENERAL_ERR;
}

uint32_t DVDCompilerInterface::stop()
{
    if (!mDVDCompiler)
        return CCompileController::COMP_GENERAL_ERR;
    const uint32_t error = mDVDCompiler->Stop();
    if (error == 0 && mDVDCompiler->Status() == CCompileController::kStatusCancelled)
        return CCompileController::COMP_BUILD_CANCELLED_LOG_MSG;
    return error;
}

uint32_t DVDCompilerInterface::getStatus() const
{
    return mDVDCompiler ? mDVDCompiler->Status() : CCompileController::kStatusFailed;
}

const char* DVDCompilerInterface::getTargetDirectory() const
{
    return mDVDCompiler ? mDVDCompiler->TargetDirPath() : nullptr;
}

QString DVDCompilerInterface::getSupplementalErrorString() const
{
    return mDVDCompiler ? mDVDCompiler->GetSupplementalErrorString() : QString();
}

QString DVDCompilerInterface::getSupplementalErrorString2() const
{
    return mDVDCompiler ? mDVDCompiler->GetSupplementalErrorString2() : QString();
}
