#include "HDCompiler/CHDCompileController.h"

#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/RenderedMenuEncoder.h"
#include "Compiler/CompileSteps.h"
#include "Compiler/CompileTargetSpace.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "HDCompiler/CHDVtsi.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

#include <QFile>
#include <cstring>

std::atomic<CHDCompileController*> CHDCompileController::sNewestController{nullptr};
std::atomic<CHDCompileController*> CHDCompileController::sBuildingController{nullptr};

CHDCompileController::CHDCompileController(DVDCompileProject* project, const QString& targetDir,
                                           const GeneralCallStruct* call, uint8_t rebuildAll)
    : CHDDVDCompileMessenger(project, call), mRebuildAll(rebuildAll != 0)
{
    TSAssert(!targetDir.isEmpty() && "targetDir");
    TSAssert(project && "dataObjects");
    mTargetDir = targetDir;
    mHDVideoFolder = targetDir.endsWith(QLatin1Char('/')) ? targetDir + QStringLiteral("HVDVD_TS")
                                                          : targetDir + QStringLiteral("/HVDVD_TS");
    const QByteArray path = QFile::encodeName(targetDir);
    size_t length = std::min(size_t(path.size()), sizeof(mTargetPath) - 1);
    std::memcpy(mTargetPath, path.constData(), length);
    mTargetPath[length] = '\0';
    // One trailing "/" goes (not the root's only one).
    if (length > 1 && mTargetPath[length - 1] == '/')
        mTargetPath[length - 1] = '\0';

    sNewestController.store(this);
    CHDPGCI::mIsPALSystem = mProject && !mProject->isNTSC();
    mVmgi = std::make_unique<CHDVmgi>();
    mVobDataCache = std::make_unique<CHDVobDataCache>(mProject, mHDVideoFolder, !mRebuildAll);
    mMenuCheckSums = std::make_unique<CHDEncodeCheckSumTable>();
    mTransitionCheckSums = std::make_unique<CHDEncodeCheckSumTable>();
    mProgress = std::make_unique<CompileProgress>(mProject);
    // The export renderers the build's rendered menus and transitions share.
    CRenderedMenuEncoder::InitializeGlobalRenderer();
    CDVDTransitionGenerator::InitializeGlobalRenderer();
}

CHDCompileController::~CHDCompileController()
{
    mRun.Join();
    CRenderedMenuEncoder::ReleaseGlobalRenderer();
    CDVDTransitionGenerator::ReleaseGlobalRenderer();
    CHDCompileController* self = this;
    sNewestController.compare_exchange_strong(self, nullptr);
}

CHDCompileController* CHDCompileController::compileControllerPtr()
{
    CHDCompileController* building = sBuildingController.load();
    return building ? building : sNewestController.load();
}

bool CHDCompileController::ClaimBuildSlot()
{
    CHDCompileController* expected = nullptr;
    return sBuildingController.compare_exchange_strong(expected, this) || expected == this;
}

void CHDCompileController::ReleaseBuildSlot()
{
    CHDCompileController* self = this;
    sBuildingController.compare_exchange_strong(self, nullptr);
}

// ---- Life cycle ----

uint32_t CHDCompileController::StartBuild(uint32_t muxRefCon)
{
    mMuxRefCon = muxRefCon;
    if (mRun.Status() != kStatusIdle || mRun.HasThread())
        return 0;
    if (!ClaimBuildSlot()) {
        SendMessageText(GetLocString(QStringLiteral("HDCompiler Another Build Running")));
        return COMP_GENERAL_ERR;
    }
    const uint32_t started = mRun.Start([this] { BuildThread(); });
    if (started != 0)
        ReleaseBuildSlot();
    return started;
}

uint32_t CHDCompileController::BuildThread()
{
    mRun.Begin();
    mErrorCode = 0;
    BuildThreadStarted();
    // The machine stays awake while a build runs (the disruptor holds the inhibitor).
    Platform::NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(TarnelDisableSleepNotification));

    if (!StopRequested()) {
        SendMessageCodeWithArgs(COMP_STARTING_BUILD_N_LOG_MSG, eCompilerInformationMessage, mProject->getDiskName());
        RunCompileSteps(mErrorCode,
                        {{[this] { return CheckDiskFreeSpace(); },
                          [this] { return LockOutputFolder(mFolderLock, mTargetDir) ? 0u : COMP_GENERAL_ERR; },
                          [this] { return PreCompile(); }},
                         {[this] { return DoEncodeAndParse(); }, [this] { return DoCompileAndMux(); }},
                         {[this] { return DoLink(); }},
                         // Once the tables are written the disc is there: a stop comes too late.
                         {[this] { return DoWrite(); }, [this] {
                              mRun.PassPointOfNoReturn();
                              return 0u;
                          },
                          [this] { return WriteLayoutInfoFile(); },
                          [this] { return CreateJacketPictures(); }}},
                        [this] { return StopRequested(); });
    }

    const uint32_t status = SendBuildEnd(mErrorCode, StopRequested());
    mFolderLock.release();
    Platform::NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(TarnelEnableSleepNotification));
    ReleaseBuildSlot();
    mRun.End(status); // sets the done event: always the last action
    return 0;
}

bool CHDCompileController::SignalStop()
{
    return mRun.SignalStop();
}

uint32_t CHDCompileController::Stop()
{
    mRun.Join();
    return mErrorCode;
}

uint32_t CHDCompileController::Reset()
{
    mRun.Reset();
    if (mRun.Status() != kStatusRunning) {
        mIsPrecompiled = false;
        mErrorCode = 0;
    }
    return 0;
}

// ---- Steps ----

uint64_t CHDCompileController::DiskFreeBytes(const char* path) const
{
    return CStdFile::GetDiskFree(path);
}

uint32_t CHDCompileController::CheckDiskFreeSpace()
{
    // The HD DVD build cleans its output folder in place: all of the earlier output is the new build's.
    return CompileTargetSpace::Check(
        *mProject, mTargetDir, [this] { return CompileTargetSpace::FolderBytes(mHDVideoFolder); },
        [this](const char* path) { return DiskFreeBytes(path); }, &mMadeTarget);
}

void CHDCompileController::RemoveUnusedIntermediateFiles()
{
    DVDProject* project = mProject ? mProject->dvdProject() : nullptr;
    CRenderedMenuEncoder::RemoveUnusedIntermediateFiles(project, mHDVideoFolder, mMenuCheckSums.get());
    CDVDTransitionGenerator::RemoveUnusedIntermediateFiles(project, mHDVideoFolder, *mTransitionCheckSums);
}


// ---- Progress ----

uint32_t CHDCompileController::SetupProgressManager()
{
    mProgress->Plan(*mProject, mMapper);
    return 0;
}

uint32_t CHDCompileController::UpdateProgessDlg(EProgressPhaseType phase, DVDOID objectID, uint32_t progress,
                                                uint32_t index)
{
    mProgress->Report(phase, objectID, progress, index);
    return StopRequested() ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
}

uint32_t CHDCompileController::ExtProgessUpdate(GeneralCallStruct* call)
{
    return ForwardProgressCall<CHDCompileController>(call);
}

int16_t CHDCompileController::ExtEncodeProgressUpdate(_EAssetProcessState state, float percent)
{
    return ForwardAssetProgress(compileControllerPtr(), state, percent);
}

GeneralCallStruct CHDCompileController::ProgressCallStruct()
{
    GeneralCallStruct call;
    call.callback = &CHDCompileController::ExtProgessUpdate;
    call.context = this;
    return call;
}
