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
#include "AppVersion.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"
#include "DiscRecording/DiscRecording.h"

#include <unistd.h>

namespace {

constexpr int kFinishPolls = 201;
constexpr useconds_t kFinishPollMicroseconds = 500010;
constexpr uint32_t kExtraBlankSectors = 51200; // the 100 MB general discs may get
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

} // namespace

CUDFDVDFormatter::CUDFDVDFormatter(CWritingActions* actions)
    : mSink(std::make_unique<CRingBufferSink>(mRingBuffer.get())),
      mRecord(std::make_unique<CFormatterRecord>(this)),
      mWritingActions(actions)
{
    mRecord->SetStatus(CFormatterRecord::kStatusCreated);
    mRecord->SetStatusText({});
    NimbrelError_Reset();
    try {
        mAdd100MB = VEZIUserPreferences().getAdd100MBToGeneralDisc();
    } catch (...) {
        mAdd100MB = false;
    }
    Builder();
    mRecord->SetStatus(CFormatterRecord::kStatusBuilderAttached);
}

CUDFDVDFormatter::~CUDFDVDFormatter()
{
    mRecord->SetStatus(CFormatterRecord::kStatusDestroying);
    mRecord->SetStatusText({});
    // Every worker must be gone before the objects they use.
    if (!mThreadManager.ListIsEmpty() || FormatterThreadExists())
        Abort();
    while (FormatterThreadExists())
        ::usleep(kFinishPollMicroseconds / 10);
    EndJob();
    SetDevice(nullptr);
    mRecord->SetUDFBuilder(nullptr);
}

std::string CUDFDVDFormatter::LongApplicationIdentifier()
{
    using namespace AppVersion;
    return std::string(kProgramName) + ":" + kProgramShortVersion + ", " + kKestraneName + ":" + kKestraneVersion +
           ", " + kSolvaneName + ":" + kSolvaneVersion + ", " + kTarnelName + ":" + kTarnelVersion +
           "(Encoder: " + DVDEncoderDefaults::encoderVersionCString() + "), " + kLayerEngineName + ":" +
           kLayerEngineVersion;
}

std::string CUDFDVDFormatter::ShortApplicationIdentifier()
{
    using namespace AppVersion;
    return std::string("KAVRO") + kProgramShortVersion + "I" + kKestraneVersion + "A" + kSolvaneVersion + "B" +
           kTarnelVersion + "E" + DVDEncoderDefaults::encoderVersionCString() + "O" + kLayerEngineVersion;
}

namespace {

// ASCII only, at most 127 characters; false for a text that does not convert.
bool AsciiIdentifier(const std::string& text, char (&out)[128])
{
    if (text.size() > 127)
        return false;
    for (unsigned char c : text)
        if (c > 0x7F)
            return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

CUDFBuilder& CUDFDVDFormatter::Builder()
{
    if (mBuilder)
        return *mBuilder;
    mBuilder = std::make_unique<CUDFBuilder>(mSink.get(), this);
    mBuilder->SetLogging(mLogger);
    mBuilder->SetProgressCallback(mProgress);
    if (mInput)
        mBuilder->SetInputRingBuffer(mInput);
    CUDFParameter& p = mBuilder->GetParameter();
    p.SetVolumeIdentifier_char("Undefined");
    p.SetLVInfo1_dstring("");
    p.SetLVInfo2_dstring("");
    p.SetLVInfo3_dstring("");
    p.SetPublisherIdentifier("");
    p.SetDataPreparerIdentifier("");
    char ascii[128];
    if (AsciiIdentifier(LongApplicationIdentifier(), ascii))
        p.SetApplicationIdentifier(static_cast<const char*>(ascii));
    if (AsciiIdentifier(ShortApplicationIdentifier(), ascii))
        p.SetApplicationIdentifier_shortRef(static_cast<const char*>(ascii));
    p.SetCopyrightFileIdentifier("");
    p.SetAbstractFileIdentifier("");
    p.SetBibliographicFileIdentfier("");
    p.SetVolumeCreationDateAndTime(0LL, 0, false);
    p.SetVolumeModificationDateAndTime(0LL, 0, false);
    p.SetVolumeExpirationDateAndTime(0LL, 0, false);
    p.SetVolumeEffectiveDateAndTime(0LL, 0, false);
    p.SetCopyrightManagementInformation(uint8_t(0), uint8_t(0), uint8_t(0));
    mRecord->SetUDFBuilder(mBuilder.get());
    return *mBuilder;
}

// ---- preparation ----

bool CUDFDVDFormatter::Failed() const { return mRecord->GetStatus() == CFormatterRecord::kStatusFailed; }

void CUDFDVDFormatter::RecordTreeError(const LException& e)
{
    if (e.GetErrorCode() != kUserAbortErr)
        NimbrelError_SetError(e.GetErrorCode());
    // The first failure's own text (the file it names, for instance) becomes the run's message.
    if (*e.what() && mRecord->GetStatusText().empty())
        mRecord->SetStatusText(e.what());
}

void CUDFDVDFormatter::RecordFailure(const LException& e)
{
    RecordTreeError(e);
    mRecord->SetStatus(CFormatterRecord::kStatusFailed);
}

void CUDFDVDFormatter::ClearDirectoryStructure()
{
    if (Failed())
        return;
    mRecord->SetStatusText({});
    try {
        Builder().CreateEmptyRootDir();
    } catch (const LException& e) {
        RecordTreeError(e);
    }
}

void CUDFDVDFormatter::AddFSRef(const std::string& path, bool dvdFolders, bool otherItems)
{
    if (Failed())
        return;
    try {
        FSRef ref;
        if (!FSPathMakeRef(path, ref))
            throw LException(-43);
        Builder().AddFSRef(ref, dvdFolders, otherItems);
    } catch (const LException& e) {
        RecordTreeError(e);
    }
}

void CUDFDVDFormatter::AddContentOfFSRef(const std::string& folder, bool dvdFolderContent, bool dvdROMContent,
                                         bool logWarnings)
{
    if (Failed())
        return;
    try {
        if (!Builder().GetRootDir())
            mBuilder->CreateEmptyRootDir();
        FSRef ref;
        if (!FSPathMakeRef(folder, ref))
            throw LException(-43);
        mBuilder->AddContentOfFSRef(ref, dvdFolderContent, dvdROMContent, logWarnings);
    } catch (const LException& e) {
        // An unreadable source leaves nothing to format: the run cannot go on.
        RecordFailure(e);
    }
}

void CUDFDVDFormatter::AddArray(const std::vector<DVDFilePointer>& files)
{
    if (Failed())
        return;
    try {
        Builder().AddArray(files);
    } catch (const LException& e) {
        RecordTreeError(e);
    }
}

void CUDFDVDFormatter::AddNode(const std::u16string& path, const std::string& file)
{
    if (Failed())
        return;
    try {
        FSRef ref;
        const FSRef* refPointer = nullptr;
        if (!file.empty()) {
            if (!FSPathMakeRef(file, ref))
                throw LException(-43);
            refPointer = &ref;
        }
        Builder().AddNode(path, refPointer);
    } catch (const LException& e) {
        RecordTreeError(e);
    }
}

void CUDFDVDFormatter::Prepare()
{
    mCopyCounter = 1;
    if (Failed())
        return;
    try {
        mRecord->SetStatus(CFormatterRecord::kStatusPreparing);
        CUDFBuilder& builder = Builder();
        if (!builder.GetRootDir())
            builder.CreateEmptyRootDir(); // nothing added: an empty image
        builder.SetMinSize(mMinImageSize);
        if (!mRecord->GetDiscName().empty())
            builder.GetParameter().SetVolumeIdentifier_string(mRecord->GetDiscName());
        builder.SetDoJoliet(mRecord->GetDoJoliet());
        builder.SetUDF250Flag(mRecord->GetUDF250Flag());
        if (mRecord->GetUDF250Flag())
            builder.CreateDirectoryStructures_UDF250();
        else
            builder.CreateDirectoryStructures();
        mRecord->SetStatus(CFormatterRecord::kStatusPrepared);
    } catch (const LException& e) {
        RecordFailure(e);
    }
}

void CUDFDVDFormatter::LayoutFinished(CDirNode* udfRoot)
{
    auto layout = std::make_shared<CVOBLayout>();
    layout->Generate(udfRoot);
    std::lock_guard lock(mVOBLayoutMutex);
    mVOBLayout = std::move(layout);
}

std::shared_ptr<CVOBLayout> CUDFDVDFormatter::GetVOBLayout() const
{
    std::lock_guard lock(mVOBLayoutMutex);
    return mVOBLayout;
}

uint32_t CUDFDVDFormatter::GetLayer0Capacity() { return mRecord->GetLayer0Max(); }

bool CUDFDVDFormatter::ShouldAddExtraSectors()
{
    return mAdd100MB && mDevice && GetTapeFormat() == kTapeFormatNone && mDevice->IsNewTovarinDrive();
}

// ---- settings ----

void CUDFDVDFormatter::SetDiscSize(uint32_t size) { mRecord->SetDiscSize(size); }
void CUDFDVDFormatter::SetDiscSide(uint32_t count, uint32_t number) { mRecord->SetDiscSide(count, number); }
void CUDFDVDFormatter::SetDiscDirection(uint32_t code) { mRecord->SetDiscDirection(code); }
void CUDFDVDFormatter::SetRMA(uint32_t mask) { mRecord->SetRMA(mask); }
void CUDFDVDFormatter::SetCSS(uint32_t code) { mRecord->SetCSS(code); }
void CUDFDVDFormatter::SetCopyrightedMaterial(bool on) { mRecord->SetCopyrightedMaterial(on); }
void CUDFDVDFormatter::SetCGMS(uint32_t code) { mRecord->SetCGMS(code); }
void CUDFDVDFormatter::SetDiscName(const std::string& name) { mRecord->SetDiscName(name); }
void CUDFDVDFormatter::SetTapeFormat(uint32_t code) { mRecord->SetTapeFormat(code); }
uint32_t CUDFDVDFormatter::GetTapeFormat() { return mRecord->GetTapeFormat(); }
void CUDFDVDFormatter::SetSimulationMode(uint32_t code) { mRecord->SetSimulationMode(code); }
void CUDFDVDFormatter::SetBufferUnderrunFree(bool on) { mRecord->SetBufferUnderrunFree(on); }
void CUDFDVDFormatter::SetDoJoliet(bool on) { mRecord->SetDoJoliet(on); }
void CUDFDVDFormatter::SetDiscMedia(uint32_t code) { mRecord->SetDiscMedia(code); }
void CUDFDVDFormatter::SetVolumeInUse(int16_t volume) { mRecord->SetVolumeInUse(volume); }
void CUDFDVDFormatter::SetDiscSizePhase1(uint32_t size) { mRecord->SetDiscSizePhase1(size); }
void CUDFDVDFormatter::SetDiscSizePhase2() { mRecord->SetDiscSizePhase2(); }
void CUDFDVDFormatter::SetCSSPhase1(uint32_t code) { mRecord->SetCSSPhase1(code); }
void CUDFDVDFormatter::SetCSSPhase2() { mRecord->SetCSSPhase2(); }
void CUDFDVDFormatter::SetDVDStandard(uint32_t code) { mRecord->SetDVDStandard(code); }
void CUDFDVDFormatter::SetUDF250Flag(bool on) { mRecord->SetUDF250Flag(on); }
bool CUDFDVDFormatter::GetUDF250Flag() const { return mRecord->GetUDF250Flag(); }
void CUDFDVDFormatter::SetHasHDDVDContentFlag(bool on) { mRecord->SetHasHDDVDContentFlag(on); }
bool CUDFDVDFormatter::GetHasHDDVDContentFlag() const { return mRecord->GetHasHDDVDContentFlag(); }
void CUDFDVDFormatter::ClearStatus() { mRecord->ClearStatus(); }

void CUDFDVDFormatter::SetProgressCallback(CProgressIdler* progress)
{
    mProgress = progress;
    Builder().SetProgressCallback(progress);
}

void CUDFDVDFormatter::CancelCurrentOperation() { Builder().CancelCurrentOperation(); }

void CUDFDVDFormatter::SetLogging(CDVDLogging* logger)
{
    mLogger = logger;
    Builder().SetLogging(logger);
}

void CUDFDVDFormatter::SetInputRingBuffer(CBlockSource* input)
{
    mInput = input;
    Builder().SetInputRingBuffer(input);
}

// ---- the run ----

bool CUDFDVDFormatter::SetDevice(CFormatterDevice* device)
{
    // Both sides forget each other: a device that outlives the formatter must not notify it.
    if (mDevice) {
        mDevice->Detach(this);
        RemoveFrom(mDevice);
    }
    mDevice = device;
    if (device)
        AttachTo(device);
    return true;
}

int CUDFDVDFormatter::GetCurrentDeviceType() { return mDevice ? int(mDevice->GetDeviceType()) : kNoDeviceType; }

std::vector<CUDFBuilder::TFormatterFile> CUDFDVDFormatter::GetFileList() { return Builder().GetFileList(); }

uint32_t CUDFDVDFormatter::GetMaxSectorSizeForLayer0() { return mRecord->GetLayer0Max(); }

uint32_t CUDFDVDFormatter::GetFreeSectors() { return mJob ? mJob->GetFreeSectors() : 0; }

uint32_t CUDFDVDFormatter::GetDiscBlockCount() { return mBuilder ? mBuilder->GetMaxBlockPosition() : 0; }

uint32_t CUDFDVDFormatter::GetVideoTSBlockCount() { return mBuilder ? mBuilder->GetMaxVideoTSBlockCount() : 0; }

uint32_t CUDFDVDFormatter::GetEstimatedTimeInSeconds(unsigned long bytes)
{
    return mJob ? mJob->GetEstimatedTimeInSeconds(bytes) : 0;
}

int32_t CUDFDVDFormatter::BrennGetBSDName(unsigned long size, char* name)
{
    if (mJob)
        return mJob->BrennGetBSDName(size, name);
    return CDVDFormatter::BrennGetBSDName(size, name);
}

bool CUDFDVDFormatter::IsDiscInserted() { return mJob && mJob->IsDiscInserted(); }

bool CUDFDVDFormatter::ShouldMediaBeLocked() { return mJob && mJob->ShouldMediaBeLocked(); }

std::vector<CUDFBuilder::TLayerbreakEntry>* CUDFDVDFormatter::Get_DVDROM_LayerBreak_Array()
{
    return mBuilder ? &mBuilder->DVDROMLayerBreakArray() : nullptr;
}

bool CUDFDVDFormatter::InsertMedia(int nth)
{
    mNthTime = nth;
    // A copy's first medium is its first layer's, also after a run that stopped at its second layer:
    // the formatter lives as long as its document, and the layer change leaves the number at 1. The
    // first copy's medium starts a run, whose own layer break (if it has one) is asked for once the
    // medium is there; an earlier run's request, with its switch bits, is not this run's.
    mLayerNumber = 0;
    if (nth == 1)
        mRecord->SetLayerBreak(false, false, 0, {}, {});
    COutputJob* job = nullptr;
    try {
        job = COutputJob::CreateOutput(mDevice, mRingBuffer.get(), mWritingActions, &mThreadManager, mRecord.get());
        if (!job)
            throw LException(kNoDestinationErr);
        mJob = job;
        AttachTo(job);
        job->SetVOBLayout(GetVOBLayout());
        job->SetDevice(mDevice);
        job->SetBlocksToWrite(GetDiscBlockCount());
        job->begin(mLayerNumber);
        mDevice->SetMinCapacity(GetMinCapacity());
        if (job->askForMedia(nth, 0))
            return true;
    } catch (const LException& e) {
        RecordFailure(e);
    } catch (...) {
        mRecord->SetStatus(CFormatterRecord::kStatusFailed);
    }
    if (job) {
        mJob = nullptr;
        try {
            if (job->HasBegun())
                job->end();
        } catch (...) {
        }
        delete job;
    }
    return false;
}

bool CUDFDVDFormatter::Start()
{
    if (Failed() || !mDevice || !mJob)
        return false;
    CDVDFormatter::Start();
    NimbrelError_Reset();
    mRecord->SetStatusText({});
    mAborting = false;
    try {
        CUDFBuilder& builder = Builder();
        mJob->SetBlocksToWrite(builder.GetMaxBlockPosition());
        builder.CacheSmallFiles();
        int type = GetCurrentDeviceType();
        if (type == kDeviceTypeTapeDrive || type == kDeviceTypeTapeFiles) {
            uint64_t room = mRecord->GetTwoLayerMaster()
                                ? uint64_t(mRecord->GetLayer0Max()) + mRecord->GetLayer1Max()
                                : uint64_t(mRecord->GetCapacity());
            if (builder.GetMaxBlockPosition() > room) {
                mRecord->SetStatus(CFormatterRecord::kStatusFailed);
                NimbrelError_SetError(-1);
                return false;
            }
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mThread = new CUDFDVDFormatterThread(&mThreadManager, this, this, mRecord.get(), mJob, &builder);
        if (mThread->Start() != 0) {
            delete mThread;
            mThread = nullptr;
            mRecord->SetStatus(CFormatterRecord::kStatusFailed);
            return false;
        }
        return true;
    } catch (const LException& e) {
        RecordFailure(e);
        return false;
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
    if (mFinishedNotice)
        mFinishedNotice();
}

void CUDFDVDFormatter::SetFinishedNotice(std::function<void()> notice)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFinishedNotice = std::move(notice);
}

bool CUDFDVDFormatter::FormatterThreadExists()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mThread != nullptr;
}

void CUDFDVDFormatter::Abort() { StopWorkers(CFormatterRecord::kStatusAborted, true); }

void CUDFDVDFormatter::ShutDown() { StopWorkers(CFormatterRecord::kStatusFinished, false); }

void CUDFDVDFormatter::StopWorkers(CFormatterRecord::EStatus status, bool userAbort)
{
    // Neither may re-enter itself (a worker's failure can call back into Abort).
    if (mAborting.exchange(true))
        return;
    struct Clear {
        std::atomic<bool>& flag;
        ~Clear() { flag = false; }
    } clear{mAborting};
    if (userAbort)
        NimbrelError_SetError(kUserAbortErr);
    if (mRecord->GetStatus() != CFormatterRecord::kStatusDestroying)
        mRecord->SetStatus(status);
    CDVDFormatter::Abort();
    if (mJob)
        mJob->abort();
    if (mBuilder)
        mBuilder->Abort();
}

void CUDFDVDFormatter::abortAfterError()
{
    mRecord->SetStatus(CFormatterRecord::kStatusFailed);
    NimbrelError_SetError(-1);
}

bool CUDFDVDFormatter::writingIsFinished()
{
    std::lock_guard<std::mutex> lock(mMutex);
    int status = mRecord->GetStatus();
    return (!mJob || mJob->writingIsFinished()) && status >= 8 && status <= 11 && !mThread;
}

int32_t CUDFDVDFormatter::GetStatus(int& part, int& total, std::string& text, int* state, uint16_t* copy)
{
    std::lock_guard<std::mutex> lock(mMutex);
    part = 0;
    total = 100;
    int status = mRecord->GetStatus();
    if (status == 3 || status == 4 || status == 6) {
        if (mJob) {
            try {
                bool done = false;
                int32_t err = mJob->getStatus(total, part, done);
                if (part > total)
                    part = total;
                if (err != 0 && err != kUserAbortErr)
                    NimbrelError_SetError(err);
            } catch (const LException& e) {
                RecordFailure(e);
            }
        }
    } else if (status >= 7 && status <= 10) {
        long error = NimbrelError_GetError();
        if (error == 0 || error == kUserAbortErr)
            part = total = 100;
    }
    int writingState;
    if (mJob)
        writingState = mJob->GetWriteState();
    else
        writingState = (status == 7 || status == 9) ? kWritingFinished : kWritingWorking;
    if (state)
        *state = writingState;
    if (copy)
        *copy = uint16_t(mCopyCounter);

    long error = NimbrelError_GetError();
    if (error == 0) {
        text = GetWritingStatusText(writingState);
        return mThread ? 1 : 0;
    }
    if (mRecord->GetStatusText().empty()) {
        int type = mDevice ? int(mDevice->GetDeviceType()) : kNoDeviceType;
        std::string errorText;
        if ((type == kDeviceTypeDVDRecorder || type == kDeviceTypeAuthoringRecorder) &&
            Platform::DiscRecording::IsServiceError(int32_t(error)))
            errorText = Platform::DiscRecording::ErrorText(int32_t(error));
        else
            errorText =
                NimbrelError_GetErrorString(type == kDeviceTypeTapeDrive || type == kDeviceTypeTapeFiles).toStdString();
        mRecord->SetStatusText(errorText);
    }
    text = mRecord->GetStatusText();
    return RunStatus(error);
}

int32_t CUDFDVDFormatter::FinishAndCopyMessage(std::string& message)
{
    message.clear();
    for (int i = 0; i < kFinishPolls && FormatterThreadExists(); ++i)
        ::usleep(kFinishPollMicroseconds);
    // A formatter thread still running after the polls is stopped, and waited for, before anything
    // it uses goes away.
    if (FormatterThreadExists()) {
        Abort();
        while (FormatterThreadExists())
            ::usleep(kFinishPollMicroseconds / 10);
    }
    if (mJob && !mJob->writingIsFinished()) {
        mJob->abort();
        while (!mJob->writingIsFinished()) {
            int total = 0, part = 0;
            bool done = false;
            mJob->getStatus(total, part, done);
            ::usleep(kFinishPollMicroseconds);
        }
    }
    int part, total;
    std::string text;
    int32_t status = GetStatus(part, total, text, nullptr, nullptr);
    long error = NimbrelError_GetError();
    if (status == 0 && mRecord->GetStatus() == CFormatterRecord::kStatusFailed)
        status = -1;
    if (status == 0) {
        message = Localized("kDVDStrFormattingWasFineStr");
    } else {
        // A failure always says something: its own text, the error's, or at least its number.
        message = text;
        if (message.empty())
            message = CUDFBuilder::FormattingText("kDVDStrFormattingFailedStr",
                                                  {std::to_string(error != 0 ? error : long(status))});
    }
    if (mLogger)
        mLogger->logMessage(message, 0);
    {
        std::lock_guard lock(mVOBLayoutMutex);
        mVOBLayout.reset();
    }
    EndJob();
    return status;
}

void CUDFDVDFormatter::DeleteOutput() { EndJob(); }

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
    try {
        delete job;
    } catch (...) {
    }
}

void CUDFDVDFormatter::NotifyOfDeath(CAttachable* dying)
{
    if (mDevice && dying == mDevice)
        mDevice = nullptr;
    if (mJob && dying == mJob)
        mJob = nullptr;
}

// ---- layers ----

bool CUDFDVDFormatter::GetLayerSwitchRange(uint32_t& first, uint32_t& last)
{
    if (Failed())
        return false;
    int64_t size = GetDiscBlockCount();
    if (mDevice && GetTapeFormat() == kTapeFormatNone && mDevice->IsNewTovarinDrive() && mAdd100MB)
        size -= kExtraBlankSectors;
    if (size < 0)
        size = 0;
    const int64_t layer0 = mRecord->GetLayer0Max();
    const int64_t layer1 = mRecord->GetLayer1Max();
    if (mRecord->GetDiscDirection() == FourCC("OTP ")) {
        int64_t lo = (size + 1) / 2 + 10;
        first = uint32_t((lo + 15) / 16 * 16);
        int64_t hi = layer0 - 1 >= 11 ? layer0 - 1 - 10 : 0;
        last = uint32_t(hi / 16 * 16);
    } else {
        int64_t lo = size - layer1;
        first = uint32_t(lo < 0 ? 0 : lo);
        last = uint32_t(std::min(size, layer0));
    }
    return int64_t(mRecord->GetCapacity()) < size + 10;
}

void CUDFDVDFormatter::SetLayerSwitch(uint32_t sector, const std::vector<uint32_t>* switchBitSectors,
                                      const std::vector<uint32_t>* switchBitOffsets)
{
    if (Failed() || sector >= GetDiscBlockCount() || !mDevice)
        return;
    try {
        const int type = int(mDevice->GetDeviceType());
        bool real = false;
        bool simulated = false;
        if (mDevice->SupportsDualLayer()) {
            if (type == kDeviceTypeAuthoringRecorder && GetTapeFormat() == kTapeFormatNone)
                simulated = true;
            else
                real = true;
        } else if (type == kDeviceTypeImageFile || type == kDeviceTypeDVDRecorder) {
            simulated = true;
        }
        if (!real && !simulated)
            return;
        std::vector<uint32_t> sectors = mRecord->GetSwitchBitSectors();
        std::vector<uint32_t> offsets = mRecord->GetSwitchBitOffsets();
        if (switchBitSectors)
            sectors.insert(sectors.end(), switchBitSectors->begin(), switchBitSectors->end());
        if (switchBitOffsets)
            offsets.insert(offsets.end(), switchBitOffsets->begin(), switchBitOffsets->end());
        mRecord->SetLayerBreak(real, simulated, sector, sectors, offsets);
    } catch (const LException& e) {
        if (e.GetErrorCode() != kUserAbortErr)
            NimbrelError_SetError(e.GetErrorCode());
    }
}

uint32_t CUDFDVDFormatter::GetLayerBreakForNimbrel(uint32_t videoTSSector)
{
    const std::shared_ptr<CVOBLayout> layout = GetVOBLayout();
    uint32_t sector = videoTSSector + (layout ? layout->table.mVIDEO_TS_IFO_LSN : 0);
    Builder().GetLayerSwitchPosForNimbrel(sector);
    return sector;
}

bool CUDFDVDFormatter::DoLayerswitch()
{
    // An image file holds both layers one after the other: nothing to change.
    if (GetCurrentDeviceType() == kDeviceTypeImageFile)
        return true;
    if (!mJob)
        return false;
    try {
        Stop();
        while (!mJob->writingIsFinished())
            COutputJob::IdleAndYield(30);
        mJob->close(0);
        if (mRecord->GetStatus() == CFormatterRecord::kStatusAborted || mAborting || mJob->isAborting())
            return false;
        mLayerNumber = 1;
        if (!mJob->askForMedia(mNthTime, 1)) {
            mJob->end();
            return false;
        }
        const int type = GetCurrentDeviceType();
        const bool tape = type == kDeviceTypeTapeDrive || type == kDeviceTypeTapeFiles ||
                          (type == kDeviceTypeAuthoringRecorder && GetTapeFormat() != kTapeFormatNone);
        if (tape) {
            // What is left of the image after the switch must fit the second tape.
            int64_t margin = type == kDeviceTypeAuthoringRecorder ? 0 : 32;
            int64_t needed = int64_t(GetDiscBlockCount()) + margin - int64_t(mRecord->GetLayerSwitchSector());
            if (int64_t(mJob->GetFreeSectors()) < needed) {
                mJob->end();
                NimbrelError_SetError(kDiskFullErr);
                return false;
            }
        }
        mRingBuffer->Reset();
        CUDFDVDFormatterThread* thread;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            thread = mThread;
        }
        if (thread)
            thread->SetStreamValues(1);
        return true;
    } catch (const LException& e) {
        long code = e.GetErrorCode();
        if (code <= 0 && code != kUserAbortErr)
            NimbrelError_SetError(code);
        try {
            mJob->close(int16_t(code));
        } catch (...) {
        }
        return false;
    } catch (...) {
        try {
            mJob->close(-1);
        } catch (...) {
        }
        return false;
    }
}

// ---- texts ----

std::string CUDFDVDFormatter::Localized(const char* key) const { return FormattingString(key).toStdString(); }

void CUDFDVDFormatter::DoLogging(const char* key, std::initializer_list<std::string> arguments)
{
    if (!mLogger)
        return;
    std::string format = Platform::Bundle::named(QStringLiteral("Solvane"))
                             .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"))
                             .toStdString();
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
