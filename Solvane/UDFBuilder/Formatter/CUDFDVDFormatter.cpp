#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include "Burning/Devices/COutputJob.h"
#include "PowerPlant/LException.h"
#include "Runtime/Bundle.h"
#include "Support/FileRef.h"
#include "Support/LException.h"
#include "UDFBridge/DVDLogging.h"
#include "UDFBridge/FileNode.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CRingBufferSink.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatterThread.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <strings.h>

namespace {

constexpr uint32_t kRingBufferSize = 16777216;
constexpr uint32_t kRingBufferTag = 0x57726974; // 'Writ'
constexpr int kNoDeviceType = 255;

using Status = CFormatterRecord::EStatus;

// The run's status as callers read it: 0, or negative for a failure. The error state keeps the
// device layer's own number (an illegal file name is 82), which a caller testing for a negative
// status would take for success.
int32_t RunStatus(long error)
{
    if (error <= 0)
        return int32_t(error);
    return error == kIllegalHDFileNameErr ? kImageErr : -1;
}

std::vector<tVOBTableSourceFile> folderFiles(CDirNode* root, const char* folderName)
{
    std::vector<tVOBTableSourceFile> files;
    if (!root)
        return files;
    for (CFileNode* node = root->GetFirstChild(); node; node = node->GetNext()) {
        if (!node->IsDir() || ::strcasecmp(node->GetFileNameC(), folderName) != 0)
            continue;
        for (CFileNode* child = static_cast<CDirNode*>(node)->GetFirstChild(); child; child = child->GetNext()) {
            if (child->IsDir())
                continue;
            TFileLayoutRecord* record = CUDFBuilder::Record(child);
            if (!record)
                continue;
            files.push_back({child->GetFileNameC(), record->dataStartAbsolute, record->dataBlockCount});
        }
    }
    return files;
}

} // namespace

CUDFDVDFormatter::CUDFDVDFormatter(CWritingActions* actions)
    : mRingBuffer(std::make_unique<CRingBufferTM>(kRingBufferSize, kRingBufferTag)),
      mSink(std::make_unique<CRingBufferSink>(mRingBuffer.get())),
      mRecord(std::make_unique<CFormatterRecord>(this)),
      mWritingActions(actions)
{
}

CUDFDVDFormatter::~CUDFDVDFormatter()
{
    mRecord->SetStatus(CFormatterRecord::kStatusDestroying);
    // Every worker must be gone before the objects they use.
    if (!mThreadManager.ListIsEmpty())
        Abort();
    EndJob();
    if (mRecord)
        mRecord->SetUDFBuilder(nullptr);
}

// ---- preparation ----

void CUDFDVDFormatter::RecordFailure(const LException& e)
{
    if (e.GetErrorCode() != kUserAbortErr)
        NimbrelError_SetError(e.GetErrorCode());
    // The first failure's own text (the file it names, for instance) becomes the run's message.
    if (*e.what() && mRecord->GetStatusText().empty())
        mRecord->SetStatusText(e.what());
    mRecord->SetStatus(CFormatterRecord::kStatusFailed);
}

void CUDFDVDFormatter::ClearDirectoryStructure()
{
    mRecord->SetStatusText({});
    try {
        if (!mBuilder)
            mBuilder = std::make_unique<CUDFBuilder>(mSink.get(), this);
        mBuilder->SetLogging(mLogger);
        mBuilder->CreateEmptyRootDir();
        mRecord->SetUDFBuilder(mBuilder.get());
        mRecord->SetStatus(CFormatterRecord::kStatusBuilderAttached);
    } catch (const LException& e) {
        RecordFailure(e);
    }
}

void CUDFDVDFormatter::AddContentOfFSRef(const std::string& folder, bool dvdFolderContent, bool dvdROMContent,
                                         bool logWarnings)
{
    if (mRecord->GetStatus() == CFormatterRecord::kStatusFailed)
        return;
    try {
        if (!mBuilder)
            ClearDirectoryStructure();
        FSRef ref;
        if (!FSPathMakeRef(folder, ref))
            throw LException(-43);
        mBuilder->AddContentOfFSRef(ref, dvdFolderContent, dvdROMContent, logWarnings);
    } catch (const LException& e) {
        RecordFailure(e);
    }
}

bool CUDFDVDFormatter::ContainsDVDFolderContent(const std::string& folder, bool& hasVideoTS, bool& hasHVDVD_TS)
{
    return CUDFBuilder::ContainsDVDFolderContent(folder, hasVideoTS, hasHVDVD_TS);
}

void CUDFDVDFormatter::Prepare()
{
    if (mRecord->GetStatus() == CFormatterRecord::kStatusFailed)
        return;
    try {
        if (!mBuilder)
            throw LException(kNoDestinationErr);
        mRecord->SetStatus(CFormatterRecord::kStatusPreparing);
        mBuilder->SetDoJoliet(mRecord->GetDoJoliet());
        mBuilder->SetUDF250Flag(mRecord->GetUDF250Flag());
        if (!mRecord->GetDiscName().empty())
            mBuilder->GetParameter().SetVolumeIdentifier_string(mRecord->GetDiscName());
        if (mRecord->GetUDF250Flag())
            mBuilder->CreateDirectoryStructures_UDF250();
        else
            mBuilder->CreateDirectoryStructures();
        mRecord->SetStatus(CFormatterRecord::kStatusPrepared);
    } catch (const LException& e) {
        RecordFailure(e);
    }
}

void CUDFDVDFormatter::LayoutFinished(CDirNode* udfRoot)
{
    CVOBTable::DeleteVOBTable();
    CVOBTable::mVIDEO_TS_IFO_LSN = 0;
    CVOBTable::mHV000I01_IFO_LSN = 0;
    CVOBTable* table = CVOBTable::GetVOBTable();
    table->GenerateVOBTableForVIDEO_TS(folderFiles(udfRoot, "VIDEO_TS"));
    table->GenerateVOBTableForHVDVD_TS(folderFiles(udfRoot, "HVDVD_TS"));
    CVOBArray::GetVOBArray()->BuildVOBArray();
}

uint32_t CUDFDVDFormatter::GetLayer0Capacity() { return mRecord->GetLayer0Max(); }

// ---- settings ----

void CUDFDVDFormatter::SetDiscName(const std::string& name) { mRecord->SetDiscName(name); }

void CUDFDVDFormatter::SetDoJoliet(bool on) { mRecord->SetDoJoliet(on); }

void CUDFDVDFormatter::SetUDF250Flag(bool on) { mRecord->SetUDF250Flag(on); }

bool CUDFDVDFormatter::GetUDF250Flag() const { return mRecord->GetUDF250Flag(); }

void CUDFDVDFormatter::SetLogging(CDVDLogging* logger)
{
    mLogger = logger;
    if (mBuilder)
        mBuilder->SetLogging(logger);
}

// ---- the run ----

void CUDFDVDFormatter::SetDevice(CFormatterDevice* device)
{
    if (mDevice)
        RemoveFrom(mDevice);
    mDevice = device;
    if (device)
        AttachTo(device);
}

int CUDFDVDFormatter::GetCurrentDeviceType() { return mDevice ? int(mDevice->GetDeviceType()) : kNoDeviceType; }

uint32_t CUDFDVDFormatter::GetFreeSectors() { return mJob ? mJob->GetFreeSectors() : 0; }

uint32_t CUDFDVDFormatter::GetDiscBlockCount() { return mBuilder ? mBuilder->GetMaxBlockPosition() : 0; }

bool CUDFDVDFormatter::InsertMedia(int nth)
{
    COutputJob* job = nullptr;
    try {
        job = COutputJob::CreateOutput(mDevice, mRingBuffer.get(), mWritingActions, &mThreadManager, mRecord.get());
        if (!job)
            throw LException(kNoDestinationErr);
        mJob = job;
        AttachTo(job);
        job->SetDevice(mDevice);
        job->SetBlocksToWrite(GetDiscBlockCount());
        job->begin(mLayerNumber);
        return job->askForMedia(nth, 0);
    } catch (const LException& e) {
        RecordFailure(e);
        if (job) {
            mJob = nullptr;
            if (job->HasBegun())
                job->end();
            delete job;
        }
        return false;
    }
}

bool CUDFDVDFormatter::Start()
{
    if (mRecord->GetStatus() == CFormatterRecord::kStatusFailed || !mDevice || !mJob || !mBuilder)
        return false;
    NimbrelError_Reset();
    mRecord->SetStatusText({});
    mAborting = false;
    try {
        mJob->SetBlocksToWrite(mBuilder->GetMaxBlockPosition());
        mRingBuffer->Reset();
        std::lock_guard<std::mutex> lock(mMutex);
        mThread = new CUDFDVDFormatterThread(&mThreadManager, this, this, mRecord.get(), mJob, mBuilder.get());
        if (mThread->Start() != 0) {
            delete mThread;
            mThread = nullptr;
            mRecord->SetStatus(CFormatterRecord::kStatusFailed);
            return false;
        }
        return true;
    } catch (...) {
        mRecord->SetStatus(CFormatterRecord::kStatusFailed);
        return false;
    }
}

void CUDFDVDFormatter::ThreadFinished(long result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (result < 0 && NimbrelError_GetError() == 0)
        NimbrelError_SetError(result);
    // A run with any recorded error is a failed run, whatever the thread's own result.
    bool failed = result < 0 || NimbrelError_GetError() != 0;
    mRecord->SetStatus(failed ? CFormatterRecord::kStatusFailed : CFormatterRecord::kStatusFinished);
    NimbrelError_SetErrorCallbackProc(nullptr, 0);
    CUDFDVDFormatterThread* thread = mThread;
    mThread = nullptr;
    delete thread; // the thread's body touches nothing of its own after this
}

void CUDFDVDFormatter::Stop()
{
    if (mRingBuffer)
        mRingBuffer->EORB();
}

void CUDFDVDFormatter::Abort()
{
    if (mAborting.exchange(true))
        return;
    NimbrelError_SetError(kUserAbortErr);
    if (mRecord->GetStatus() != CFormatterRecord::kStatusDestroying)
        mRecord->SetStatus(CFormatterRecord::kStatusAborted);
    mThreadManager.DieYoung();
    if (mJob)
        mJob->abort();
    if (mBuilder)
        mBuilder->Abort();
}

void CUDFDVDFormatter::ShutDown()
{
    mRecord->SetStatus(CFormatterRecord::kStatusFinished);
    Abort();
}

bool CUDFDVDFormatter::writingIsFinished()
{
    std::lock_guard<std::mutex> lock(mMutex);
    int status = mRecord->GetStatus();
    return (!mJob || mJob->writingIsFinished()) && status >= 8 && status <= 11 && !mThread;
}

int32_t CUDFDVDFormatter::GetStatus(int& part, int& total, std::string& text, int& writingState)
{
    std::lock_guard<std::mutex> lock(mMutex);
    part = 0;
    total = 100;
    writingState = 0;
    int status = mRecord->GetStatus();
    if (mJob && (status == 3 || status == 4 || status == 6)) {
        bool done = false;
        int32_t err = mJob->getStatus(total, part, done);
        if (part > total)
            part = total;
        if (err != 0 && err != kUserAbortErr)
            NimbrelError_SetError(err);
    }
    if (mJob)
        writingState = mJob->GetWriteState();
    text = GetWritingStatusText(writingState);
    return RunStatus(NimbrelError_GetError());
}

int32_t CUDFDVDFormatter::FinishAndCopyMessage(std::string& message)
{
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mThread)
                break;
        }
        COutputJob::IdleAndYield(30);
    }
    // A thread that is still running is stopped before anything it uses goes away.
    if (!mThreadManager.ListIsEmpty())
        Abort();
    long error = NimbrelError_GetError();
    int32_t status = RunStatus(error);
    if (status == 0 && mRecord->GetStatus() == CFormatterRecord::kStatusFailed)
        status = -1;
    if (status == 0) {
        message = Localized("kDVDStrFormattingWasFineStr");
    } else {
        // A failure always says something: its own text, the error's, or at least its number.
        message = mRecord->GetStatusText();
        if (message.empty())
            message = NimbrelError_GetErrorString(false).toStdString();
        if (message.empty())
            message = CUDFBuilder::FormattingText("kDVDStrFormattingFailedStr",
                                                  {std::to_string(error != 0 ? error : long(status))});
    }
    if (mLogger)
        mLogger->logMessage(message, 0);
    EndJob();
    CVOBTable::DeleteVOBTable();
    CVOBArray::DeleteVOBArray();
    return status;
}

void CUDFDVDFormatter::EndJob()
{
    COutputJob* job = mJob;
    mJob = nullptr;
    if (!job)
        return;
    try {
        if (job->HasBegun())
            job->end();
    } catch (...) {
    }
    delete job;
}

void CUDFDVDFormatter::NotifyOfDeath(CAttachable* dying)
{
    if (mDevice && dying == mDevice)
        mDevice = nullptr;
    if (mJob && dying == mJob)
        mJob = nullptr;
}

bool CUDFDVDFormatter::DoLayerswitch()
{
    // An image file holds both layers one after the other: nothing to change.
    if (!mJob || GetCurrentDeviceType() == kDeviceTypeImageFile)
        return true;
    Stop();
    while (!mJob->writingIsFinished())
        COutputJob::IdleAndYield(30);
    mJob->close(0);
    if (mAborting || mJob->isAborting())
        return false;
    mLayerNumber = 1;
    if (!mJob->askForMedia(mNthTime, 1))
        return false;
    mRingBuffer->Reset();
    CUDFDVDFormatterThread* thread;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        thread = mThread;
    }
    if (thread)
        thread->SetStreamValues(1);
    return true;
}

// ---- texts ----

std::string CUDFDVDFormatter::Localized(const char* key) const
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"))
        .toStdString();
}

void CUDFDVDFormatter::DoLogging(const char* key, std::initializer_list<std::string> arguments)
{
    if (!mLogger)
        return;
    std::string format = Localized(key);
    std::string text;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            if (next != arguments.end())
                text += *next++;
            ++i;
        } else {
            text += format[i];
        }
    }
    mLogger->logMessage(text, 0);
}

std::string CUDFDVDFormatter::GetWritingStatusText(int state)
{
    const char* key = "NimbrelStrWritWorking";
    switch (state) {
    case 1: key = "NimbrelStrWritLeadIn"; break;
    case 2: key = "NimbrelStrWritWriting"; break;
    case 3:
    case 6:
    case 7: key = "NimbrelStrWritFinishing"; break;
    case 4: key = "NimbrelStrWritRewinding"; break;
    case 5: key = "NimbrelStrWritCleaningup"; break;
    case 8: key = "NimbrelStrWritErasing"; break;
    case 9: key = "NimbrelStrWritEraseComplete"; break;
    default: break;
    }
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"))
        .toStdString();
}

uint32_t CUDFDVDFormatter::GetBlockSizeForMedia(uint32_t media)
{
    switch (media) {
    case FourCC("1.4G"): return 712890;
    case FourCC("2.66"): return 1298828;
    case FourCC("3.65"): return 1928710;
    case FourCC("4.5G"):
    case FourCC("4.7G"): return 2294912;
    case FourCC("8_5G"): return 4169920;
    case FourCC("9.4G"): return 4589824;
    case FourCC("15_G"): return 7324192;
    case FourCC("30_G"): return 14648384;
    default: return 0;
    }
}
