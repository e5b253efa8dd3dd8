#include "Compiler/CCompileController.h"

#include "Compiler/CDVDRenderedMenuCompiler.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CompileAssetPhase.h"
#include "Compiler/CompileSteps.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/FileAccess.h"
#include "Runtime/NotificationCenter.h"

#include <QFile>
#include <cstring>

std::atomic<CCompileController*> CCompileController::sCompileControllerPtr{nullptr};

CCompileController::CCompileController(DVDCompileProject* project, const QString& targetDir,
                                       const GeneralCallStruct* call, uint8_t, uint8_t rebuildAll)
    : CDVDCompileMessenger(project, call), mRebuildAll(rebuildAll)
{
    TSAssert(!targetDir.isEmpty() && "targetDir");
    TSAssert(project && "dataObjects");
    mTargetDir = targetDir;
    mVideoTSPath = targetDir.endsWith(QLatin1Char('/')) ? targetDir + QStringLiteral("VIDEO_TS")
                                                        : targetDir + QStringLiteral("/VIDEO_TS");
    mFinalVideoTSPath = mVideoTSPath;
    const QByteArray path = QFile::encodeName(targetDir);
    const size_t length = std::min(size_t(path.size()), sizeof(mTargetDirPath) - 1);
    std::memcpy(mTargetDirPath, path.constData(), length);
    mTargetDirPath[length] = '\0';
    InitMembers();
}

void CCompileController::InitMembers()
{
    sCompileControllerPtr.store(this);
    mIsPrecompiled = false;
    mFixMarkers = false;
    mErrorCode = 0;
    mErrorString[0] = '\0';
    mWarnings[0] = '\0';
    mWarningCount = 0;
    mFormatterDoc = nullptr;
    CPGCI::mIsPALSystem = mProject && !mProject->isNTSC();
    // One trailing "/" goes (not the root's only one).
    const size_t length = std::strlen(mTargetDirPath);
    if (length > 1 && mTargetDirPath[length - 1] == '/')
        mTargetDirPath[length - 1] = '\0';
    // The shared export renderers (a build without them makes one per rendering) and the tables of the
    // render files this build uses.
    CDVDRenderedMenuCompiler::InitializeGlobalRenderer();
    CDVDTransitionGenerator::InitializeGlobalRenderer();
    mMenuCheckSums = std::make_unique<CEncodeCheckSumTable>();
    mTransitionCheckSums = std::make_unique<CEncodeCheckSumTable>();
    mProgress = std::make_unique<CompileProgress>(mProject);
}

CCompileController::~CCompileController()
{
    StopThread();
    CDVDRenderedMenuCompiler::ReleaseGlobalRenderer();
    CDVDTransitionGenerator::ReleaseGlobalRenderer();
    CCompileController* self = this;
    sCompileControllerPtr.compare_exchange_strong(self, nullptr);
}

CCompileController* CCompileController::compileControllerPtr()
{
    return sCompileControllerPtr.load();
}

// ---- Life cycle ----

uint32_t CCompileController::StartBuild(uint32_t buildOption)
{
    mBuildOption = buildOption;
    return mRun.Start([this] { BuildThread(); });
}

uint32_t CCompileController::BuildThread()
{
    mRun.Begin();
    mErrorCode = 0;
    Platform::takeLastWriteFailure(); // only this build's write failures count
    BuildThreadStarted();
    // The machine stays awake while a build runs (the disruptor holds the inhibitor).
    Platform::NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(TarnelDisableSleepNotification));

    if (!StopRequested()) {
        SendMessageCodeWithArgs(COMP_STARTING_BUILD_N_LOG_MSG, eCompilerInformationMessage, mProject->getDiskName());
        RunCompileSteps(
            mErrorCode,
            {{[this] { return CheckDiskFreeSpace(); }, [this] { return LockTargetFolder(); },
              [this] { return BeginStagedOutput(); }, [this] { return PreCompile(); }},
             {[this] { return DoEncodeAndParse(); }, [this] { return DoCompileAndMux(); }},
             {[this] { return DoLink(); }},
             // A build stopped before its output is committed keeps the earlier build; once the
             // output is committed a stop comes too late, and the build finishes.
             {[this] { return DoWrite(); }, [this] { return mRun.PassPointOfNoReturn() ? CommitStagedOutput() : 0u; },
              [this] { return WriteLayoutInfoFile(nullptr); }, [this] { return CreateJacketPictures(); }}},
            [this] { return StopRequested(); });
    }

    const uint32_t status = FinishBuild();
    Platform::NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(TarnelEnableSleepNotification));
    mRun.End(status); // sets the done event: always the last action
    return 0;
}

uint32_t CCompileController::FinishBuild()
{
    // What a build that did not get through wrote goes; the earlier build stays.
    DiscardStagedOutput();
    // A write that failed for want of space is reported as that, whatever step it broke off.
    if (Platform::isDiskFullError(Platform::takeLastWriteFailure()) && mErrorCode != 0 &&
        mErrorCode != COMP_BUILD_CANCELLED_LOG_MSG)
        mErrorCode = COMP_NO_DISK_SPACE;
    return SendBuildEnd(mErrorCode, StopRequested());
}

uint32_t CCompileController::DoBuild(uint8_t writeLayoutFile)
{
    if (mRun.Status() != kStatusIdle)
        return 0;
    mErrorCode = 0;
    Platform::takeLastWriteFailure();
    SendMessageCodeWithArgs(COMP_STARTING_BUILD_N_LOG_MSG, eCompilerInformationMessage, mProject->getDiskName());
    mErrorCode = CheckDiskFreeSpace();
    if (mErrorCode == 0)
        mErrorCode = LockTargetFolder();
    if (mErrorCode == 0)
        mErrorCode = BeginStagedOutput();
    if (mErrorCode == 0)
        mErrorCode = PreCompile();
    if (mErrorCode == 0)
        mErrorCode = DoEncodeAndParse();
    if (mErrorCode == 0)
        mErrorCode = DoCompileAndMux();
    if (mErrorCode == 0)
        mErrorCode = DoLink();
    if (mErrorCode == 0)
        mErrorCode = DoWrite();
    if (mErrorCode == 0)
        mErrorCode = CommitStagedOutput();
    if (mErrorCode == 0 && writeLayoutFile)
        mErrorCode = WriteLayoutInfoFile(nullptr);
    if (mErrorCode == 0)
        mErrorCode = CreateJacketPictures();
    if (mErrorCode == 0) {
        mFolderLock.release();
        SendMessageText(QStringLiteral("\n"));
        SendMessageCode(COMP_BUILD_SUCCESSFUL_LOG_MSG);
        return 0;
    }
    mRun.SetStatus(FinishBuild());
    return mErrorCode;
}

bool CCompileController::SignalStop()
{
    return mRun.SignalStop();
}

void CCompileController::StopThread()
{
    mRun.Join();
}

uint32_t CCompileController::Stop()
{
    StopThread();
    return mErrorCode;
}

uint32_t CCompileController::Reset()
{
    mRun.Reset();
    if (mRun.Status() != kStatusRunning) {
        mIsPrecompiled = false;
        mErrorCode = 0;
    }
    return 0;
}

// ---- Steps ----

uint32_t CCompileController::PreCompile()
{
    TSAssert(!mIsPrecompiled && "!mIsPrecompiled");
    // A build starts from empty tables: an earlier build of this controller leaves nothing in them.
    mBuildTables.reset();
    CompileAssetPhase::SendBeginning(*mProject, *this);
    if (const uint32_t missing = CompileAssetPhase::RefuseMissingFiles(*mProject, *this))
        return missing;

    mNeedsEncode = !mProject->isUsedAssetEncodeFinished();
    mNeedsParse = !mProject->isUsedAssetParseFinished();

    if (const uint32_t result = mDVDMapper.BuildMap(mProject, 1, 0))
        return result;
    if (const uint32_t result = CheckPlayerIntegrity())
        return result;

    if (mDVDMapper.GetNumTitles() > 99)
        return COMP_TOO_MANY_MOVIES_ERR;
    if (mDVDMapper.GetNumMenus() > 10000)
        return COMP_TOO_MANY_MENUS_ERR;
    if (mDVDMapper.GetNumVTS() == 0)
        return COMP_NEEDS_MOVIE;
    if (const uint32_t result = CheckJumpTargetIntegrity())
        return result;

    if (const uint32_t result = SetupProgressManager())
        return result;

    if (mNeedsParse) {
        SendMessageCode(COMP_PARSING_LOG_MSG);
        if (const uint32_t result = CompileAssetPhase::ParseUsedAssets(*mProject, *this, &CCompileController::ExtEncodeProgressUpdate))
            return result;
    }

    if (const uint32_t result = CheckLanguageIntegrity())
        return result;
    if (const uint32_t result = CheckMenuCompileIntegrity())
        return result;
    if (const uint32_t result = CheckTitleSetIntegrity())
        return result;

    if (const uint32_t result = mDVDMapper.BuildMap(mProject, 1, 0))
        return result;
    if (const uint32_t result = CheckTitleDataRates())
        return result;

    if (const uint32_t result = PrepareTargetFolders())
        return result;

    if (!mProject->isDiskTextInfo() && mProject->isDiskAccessTextData())
        SendMessageCode(COMP_URLS_BUT_NO_TEXT_INFO_LOG_MSG, eCompilerWarningMessage);
    if ((mProject->isMacrovisionEnabledInATrack() || mProject->getDiskMacrovisionLevel() != 0) &&
        mProject->isMacrovisionEnabled())
        SendMessageCode(COMP_MACROVISION_LOG_MSG);

    mIsPrecompiled = true;
    return 0;
}

uint32_t CCompileController::DoEncodeAndParse()
{
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    return CompileAssetPhase::EncodeAndParse(
        *mProject, *this, mNeedsEncode, &CCompileController::ExtEncodeProgressUpdate,
        [this](EProgressPhaseType phase) { UpdateProgessDlg(phase, 0, 0, 0); },
        // A protected source has a status of its own in the DVD-Video build.
        [](int32_t result) { return result == -2126 ? ENCODER_PROTECTED_ERROR : 0u; });
}

// DoCompileAndMux: CCompileControllerMovie.cpp.

