#include "Burning/Devices/CBrennicOutputJob.h"

#include "Burning/Devices/COutputDevice.h"
#include "CoreUtils/PMR/PMR.h"
#include "DiscRecording/Burner.h"
#include "DiscRecording/DiscRecording.h"
#include "Support/LException.h"
#include "UDFBridge/UI/InsertMediaSheet.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>

namespace DR = Platform::DiscRecording;

namespace {

constexpr EFormatterBusType kBusFire = 0x66697265; // 'fire'
constexpr EFormatterBusType kBusUSB = 0x75736220;  // 'usb '
constexpr EFormatterBusType kBusATA = 0x61746120;  // 'ata '
constexpr EFormatterBusType kBusSCSI = 0x73637369; // 'scsi'

// ASCII with "." for every other character, at most 255 bytes.
std::string Ascii(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < 255;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // One "." per character, not per byte of its UTF-8 form.
        size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        out += '.';
        i += length;
    }
    return out;
}

bool SystemSupported(const DR::DriveInfo& info)
{
    if (!info.hasSupportLevel)
        return false;
    switch (info.supportLevel) {
    case DR::SupportLevel::Shipping:
    case DR::SupportLevel::SystemSupported:
    case DR::SupportLevel::VendorSupported:
    case DR::SupportLevel::Unsupported: return true;
    default: return false;
    }
}

DR::DriveInfo Info(const std::string& device)
{
    DR::DriveInfo held;
    if (DR::HeldInfo(device, held))
        return held;
    for (DR::DriveInfo& info : DR::driveSource().drives())
        if (info.address == device)
            return info;
    return {};
}

DR::DriveStatus DiscStatus(const std::string& device)
{
    DR::DriveStatus status = DR::driveSource().status(device);
    if (status.mediaState != DR::MediaState::Present) {
        // Without a disc, nothing of a disc is reported.
        DR::DriveStatus none;
        none.mediaState = status.mediaState;
        none.trayOpen = status.trayOpen;
        none.currentWriteSpeed = status.currentWriteSpeed;
        return none;
    }
    return status;
}

constexpr uint32_t kBlock = 2048;
constexpr int32_t kUnexpectedErr = -36;
constexpr int32_t kNoRecorderErr = -60;
constexpr int32_t kUnsupportedBurnErr = -4;
constexpr int32_t kTruncatedErr = -34;

} // namespace

// ---- the job ----

CBrennicOutputJob::CBrennicOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager)
    : CHardOutputJob(ringBuffer, actions, threadManager)
{
}

CBrennicOutputJob::~CBrennicOutputJob()
{
    try {
        // A disc the user was asked for comes out, also after end() let the recorder go (the
        // eject then takes it for a moment).
        if (mInsertedOnRequest)
            EjectTray(false);
        if (mBegun && !mEnding) {
            mEnding = true;
            end();
        }
    } catch (...) {
        // A destructor reports nothing; the run's error is already recorded.
    }
    // The service must not call the producer of a job that is gone.
    mRecorder.reset();
}

std::string CBrennicOutputJob::Address() const
{
    if (!mDevice || !mDevice->GetDevice())
        return {};
    return mDevice->GetDevice()->GetURL();
}

void CBrennicOutputJob::RecordAndThrow(int32_t error)
{
    if (error != kUserAbortErr)
        NimbrelError_SetError(error);
    throw LException(error);
}

void CBrennicOutputJob::GetCurrentMediaInformation(unsigned char& type, bool& blank, bool& erasable, bool& twoLayer)
{
    std::string address = Address();
    if (uint32_t speed = Device_Current_Write_Speed(address))
        mSpeed = speed;
    type = uint8_t(Device_Get_Media_Type(address));
    blank = Device_Contains_Blank_Media(address);
    erasable = Device_Contains_Erasable_Media(address);
    twoLayer = Device_Contains_DVDPlusR_DoubleLayer_Media(address);
}

bool CBrennicOutputJob::IsDVDDoubleLayerRecordableDevice()
{
    return Can_Write_DVDPlusR_DoubleLayer_Media(Address());
}

bool CBrennicOutputJob::IsTovarinShippingDrive() { return Is_Tovarin_Shipping_Drive(Address()); }

uint32_t CBrennicOutputJob::GetFreeSectors()
{
    std::string address = Address();
    DR::DriveStatus s = DiscStatus(address);
    if (s.mediaState != DR::MediaState::Present)
        return 0;
    if (s.blank && s.appendable)
        return s.blocksFree;
    if (s.erasable)
        return s.overwritable ? s.blocksOverwritable : s.blocksUsed;
    return 0;
}

uint32_t CBrennicOutputJob::EstimateSeconds(unsigned long sizeMB, uint32_t speed)
{
    if (speed == 0)
        return 0;
    double v = speed;
    if (sizeMB <= 976)
        return uint32_t(std::lround(1198.0 * 1000.0 / v));
    double n = double(sizeMB);
    double extra = (4.0 * std::sqrt(n * 11152.0 / 4700.0 + 2304.0) + 4.0) * 4700.0 / 11152.0;
    return uint32_t(std::lround((n + extra + 104.0) * 1000.0 / v));
}

uint32_t CBrennicOutputJob::GetEstimatedTimeInSeconds(unsigned long sizeMB) { return EstimateSeconds(sizeMB, mSpeed); }

void CBrennicOutputJob::begin(int layer)
{
    CHardOutputJob::begin(layer);
    int32_t error = 0;
    mRecorder = DR::Recorder::Acquire(Address(), error);
    if (!mRecorder)
        RecordAndThrow(error ? error : kNoRecorderErr);
}

void CBrennicOutputJob::WaitWhileInTransition()
{
    std::string address = Address();
    while (Device_Is_Becoming_Ready(address) && !mAborting)
        IdleAndYield(30);
}

bool CBrennicOutputJob::askForMedia(int nth, int layer)
{
    mInsertionStage = 0;
    if (mWritingActions)
        mWritingActions->StartedInsertMedia();
    std::string address = Address();
    bool answer = false;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (Device_Is_Becoming_Ready(address)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
                break;
            IdleAndYield(30);
            continue;
        }
        if (Device_Contains_DVD_Media(address) &&
            (Device_Contains_Blank_Media(address) || Device_Contains_Erasable_Media(address)))
            answer = true;
        break;
    }
    if (!answer) {
        EFormatterDeviceType type = mDevice ? mDevice->GetDeviceType() : kDeviceTypeNone;
        mBridge = new InsertMediaSheetBridge(this, nth, layer, type);
        if (EjectTray(false) && mBridge->doMediaSheet() && Device_Is_Any_Media_Present(address)) {
            mInsertedOnRequest = true;
            answer = true;
        }
        InsertMediaSheetBridge* bridge = mBridge;
        mBridge = nullptr;
        delete bridge;
    }
    if (mWritingActions)
        mWritingActions->FinishedInsertMedia();
    return answer;
}

bool CBrennicOutputJob::mediaInsertionActor()
{
    try {
        std::string address = Address();
        for (;;) {
            switch (mInsertionStage) {
            case 0:
                if (Device_Is_Becoming_Ready(address)) {
                    if (mBridge)
                        mBridge->visualActor(kVisualWaiting);
                    mInsertionStage = 1;
                    continue;
                }
                if (Device_Is_Any_Media_Present(address)) {
                    mInsertionStage = 2;
                    continue;
                }
                if (!Can_Device_Open(address) || Device_Tray_Open(address))
                    return false;
                mInsertionStage = 1;
                continue;
            case 1:
                if (Device_Is_Any_Media_Present(address)) {
                    mInsertionStage = 2;
                    continue;
                }
                if (Device_Is_Becoming_Ready(address))
                    return false;
                if (mBridge)
                    mBridge->visualActor(kVisualNoDisc);
                break;
            case 2:
                if (mDevice && mDevice->IsMediaValid())
                    return true;
                if (mBridge)
                    mBridge->visualActor(kVisualWrongDisc);
                break;
            default:
                return false;
            }
            // Eject: a tray that will not open ends the sheet; the request then finds no disc.
            if (!EjectTray(false))
                return true;
            mInsertionStage = 0;
            return false;
        }
    } catch (...) {
        return false;
    }
}

bool CBrennicOutputJob::EjectTray(bool)
{
    std::string address = Address();
    int32_t lastError = 0;
    bool failed = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            IdleAndYield(18);
        if (Device_Tray_Open(address)) {
            if (!failed)
                return true;
            NimbrelError_SetError(lastError);
            return false;
        }
        int32_t error = 0;
        if (mRecorder) {
            error = mRecorder->eject();
        } else {
            // Not held: take the recorder just for the eject.
            std::unique_ptr<DR::Recorder> recorder = DR::Recorder::Acquire(address, error);
            if (recorder)
                error = recorder->eject();
        }
        if (error == 0)
            return true;
        failed = true;
        lastError = error;
    }
    NimbrelError_SetError(lastError);
    return false;
}

std::string CBrennicOutputJob::UnsupportedSettings()
{
    if (mDevice && mDevice->SupportsCMF() && mFormatSpecification == kFormatCMF)
        return "This recorder cannot write Buffer Zone 1 through the system's burning library.";
    int type = mDevice ? int(mDevice->GetDeviceType()) : 0;
    COutputDevice* output = mDevice ? mDevice->GetDevice() : nullptr;
    if ((type == 4 || type == 5 || type == 251) && output && output->SupportsCGMS())
        return "The system's burning library cannot write the lead-in copyright byte and time stamp this "
               "recorder needs.";
    if (mDualLayerSwitchSector != 0 && Device_Contains_DVDPlusR_DoubleLayer_Media(Address()))
        return "The system's burning library cannot set the layer break of a double-layer disc.";
    return {};
}

void CBrennicOutputJob::EraseMedia(bool quick)
{
    if (!mRecorder)
        return;
    mWriteState = kWritingErasing;
    mErasing = true;
    if (mRecorder->startErase(quick) != 0) {
        mErasing = false;
        return;
    }
    // The status poll ends the wait when the erase reports done or failed.
    while (mWriteState == kWritingErasing && !mAborting)
        IdleAndYield(30);
    mErasing = false;
}

void CBrennicOutputJob::open()
{
    CHardOutputJob::open();
    if (!mRecorder)
        RecordAndThrow(kNoRecorderErr);
    std::string address = Address();
    // Everything this platform cannot do is refused before the disc is touched.
    std::string why = UnsupportedSettings();
    if (!why.empty()) {
        DR::NoteErrorText(kUnsupportedBurnErr, why);
        unsigned char message[256];
        size_t n = std::min<size_t>(why.size(), 255);
        message[0] = uint8_t(n);
        std::memcpy(message + 1, why.data(), n);
        NimbrelError_SetError(kUnsupportedBurnErr);
        throw LException(kUnsupportedBurnErr, message);
    }
    // The service reports the recorder's buffer in bytes.
    if (uint32_t size = Device_Write_Buffer_Size(address) / kBlock)
        mWriteBufferBlocks = size;
    if (!Device_Contains_Blank_Media(address) && Device_Contains_Erasable_Media(address)) {
        EraseMedia(true);
        WaitWhileInTransition();
        // A disc that could not be erased is not written over.
        if (long error = NimbrelError_GetError())
            RecordAndThrow(int32_t(error));
        if (mAborting)
            RecordAndThrow(kUserAbortErr);
    }
    mWriteState = kWritingLeadIn;
    if (mRingBuffer)
        mRingBuffer->Reset();
    if (mWritingActions)
        if (int32_t error = mWritingActions->StartRecording())
            RecordAndThrow(error);

    uint32_t blocks = GetNumberOfSectorsInLayer();
    uint32_t free = GetFreeSectors();
    mImageTruncated = false;
    if (free < blocks) {
        blocks = free;
        mImageTruncated = true;
    }
    mTrackBlocks = blocks;
    mBlocksWritten = 0;
    mCurrentSector = mFirstSectorOfCurrentLayer;
    {
        std::lock_guard<std::mutex> lock(mStatisticsLock);
        mSpeedSamples.clear();
    }

    DR::BurnOptions options;
    options.blocks = blocks;
    options.underrunProtection = GetDoBufferUnderrunFree();
    options.speedKBs = mRecorder->maximumWriteSpeed();
    bool plus = Device_Contains_DVDPlusR_Media(address) || Device_Contains_DVDPlusRW_Media(address);
    options.simulate = !plus && Can_Test_Write_DVD_Media(address) && GetSimulationMode();
    options.ejectWhenDone = true; // the disc comes out once the burn has ended
    int32_t error = mRecorder->startBurn(options, [this](uint8_t* destination, uint32_t request, uint32_t& produced) {
        return Produce(destination, request, produced);
    });
    if (error != 0)
        RecordAndThrow(error);
    mBurnStarted = true;
    LogBurnSize(blocks);
    ProducerStarted();
}

namespace {

PMRInstrument* Premastering() { return pmrContext_cppInstrument(QStringLiteral("Premastering")); }

int64_t MonotonicSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void CBrennicOutputJob::LogBurnSize(uint32_t blocks)
{
    PMRInstrument* instrument = Premastering();
    pmrInstrument_logUInt32(instrument, QStringLiteral("tracksize"), blocks,
                            QStringLiteral("Image size in sectors (2048 byte based sector size)"));
    pmrInstrument_logString(instrument, QStringLiteral("burnamount"),
                            QString::asprintf("%.1f GB", double(blocks) * 2048.0 / double(1u << 30)),
                            QStringLiteral("Size of Image that was burned."));
    std::lock_guard<std::mutex> lock(mStatisticsLock);
    mBurnStartSeconds = MonotonicSeconds();
    mBurnTimeLogged = false;
}

void CBrennicOutputJob::LogBurnTime()
{
    std::lock_guard<std::mutex> lock(mStatisticsLock);
    if (mBurnTimeLogged)
        return;
    mBurnTimeLogged = true;
    PMRInstrument* instrument = Premastering();
    int64_t elapsed = std::max<int64_t>(MonotonicSeconds() - mBurnStartSeconds, 0);
    pmrInstrument_logString(instrument, QStringLiteral("burntime"),
                            QString::asprintf("%d:%02d", int(elapsed / 60), int(elapsed % 60)),
                            QStringLiteral("Burn time as recorded by the system's disc-recording service."));
    if (mSpeedSamples.empty())
        return;
    double sum = 0;
    for (float sample : mSpeedSamples)
        sum += sample;
    pmrInstrument_logString(instrument, QStringLiteral("xfactor"),
                            QString::asprintf("%0.1fx", sum / double(mSpeedSamples.size())),
                            QStringLiteral("Average speed of delivered data based on 1X DVD read/write speed"));
}

void CBrennicOutputJob::ProducerStarted()
{
    if (mState != kFormatWriting)
        mState = kFormatWriting;
    ThreadStarted();
}

void CBrennicOutputJob::ProducerFinished()
{
    if (mState != kFormatWriting)
        mState = kFormatWriting;
    LogBurnTime();
    ThreadFinished(0);
}

int32_t CBrennicOutputJob::Produce(uint8_t* destination, uint32_t request, uint32_t& produced)
{
    produced = 0;
    if (mState != kFormatWriting)
        mState = kFormatWriting;
    if (long recorded = NimbrelError_GetError())
        return int32_t(recorded);
    if (request == 0)
        return 0;
    int32_t result = 0;
    try {
        while (produced < request) {
            CRingBufferTM* ring = mRingBuffer;
            if (!ring) {
                result = kUnexpectedErr;
                break;
            }
            uint8_t* data = nullptr;
            uint32_t length = 0;
            int32_t wait = ring->getAndWaitForData(data, length, request - produced);
            if (wait != 0) {
                // The end of the image: what was produced so far is the last of the track.
                if (wait != CRingBufferTM::kEndOfData)
                    result = wait;
                break;
            }
            length = std::min(length, request - produced);
            uint32_t whole = length - length % kBlock;
            for (uint32_t offset = 0; offset < whole; offset += kBlock) {
                uint8_t* block = destination + produced + offset;
                std::memcpy(block, data + offset, kBlock);
                uint32_t sector = mCurrentSector;
                FixupRMA(sector, block);
                FixupMacrovision(sector, block);
                FixupSwitchBits(sector, block);
                mCurrentSector = sector + 1;
            }
            // A partial block at the very end is passed on as it is.
            if (whole < length)
                std::memcpy(destination + produced + whole, data + whole, length - whole);
            ring->forwardReadPtr(length);
            IncBlocksWritten(length / kBlock);
            produced += length;
        }
    } catch (const LException& e) {
        result = e.GetErrorCode();
    } catch (const std::exception&) {
        result = kUnexpectedErr;
    } catch (...) {
        result = kUnexpectedErr;
    }
    if (result != 0 && result != 1)
        NimbrelError_SetError(result);
    // The ring buffer's cancel marker: the run's own error, or a cancel.
    if (result == 1) {
        long recorded = NimbrelError_GetError();
        result = recorded ? int32_t(recorded) : kUserAbortErr;
    }
    return result;
}

int32_t CBrennicOutputJob::CheckStatusError(const DR::BurnStatus& status)
{
    if (!status.hasError)
        return 0;
    int32_t error = status.error;
    if (status.sense.size() > 12) {
        int32_t translated = GenerateDeviceError(status.sense[2] & 0x0F, status.sense[12], status.sense[13]);
        if (translated != 0)
            error = translated;
    }
    NimbrelError_SetError(error);
    return error;
}

int32_t CBrennicOutputJob::getStatus(int& total, int& part, bool& done)
{
    part = 0;
    total = 100;
    done = false;
    if (mRecorder && mBurnStarted) {
        uint32_t sectors = GetNumberOfSectors();
        part = sectors == 0 ? 0 : int(float(mBlocksWritten.load()) / float(sectors) * 100.0f);
        DR::BurnStatus status = mRecorder->currentStatus();
        switch (status.state) {
        case DR::BurnState::None:
        case DR::BurnState::Preparing:
            if (mWriteState == kWritingLeadIn || mWriteState == kWritingWorking)
                mWriteState = kWritingLeadIn;
            break;
        case DR::BurnState::TrackWrite:
            if (mWriteState == kWritingLeadIn && mBlocksWritten > mWriteBufferBlocks)
                mWriteState = kWritingData;
            break;
        case DR::BurnState::TrackClose:
        case DR::BurnState::SessionClose:
        case DR::BurnState::Finishing:
            if (mWriteState == kWritingLeadIn || mWriteState == kWritingData)
                mWriteState = kWritingFinishing;
            break;
        case DR::BurnState::Done:
        case DR::BurnState::Failed:
            part = 100;
            done = true;
            mWriteState = mImageTruncated ? kWritingFinishing2 : kWritingFinished;
            if (mThreadRunning)
                ProducerFinished();
            break;
        default:
            break;
        }
        if (status.state != DR::BurnState::None && status.state != DR::BurnState::Preparing && status.currentKPS > 0) {
            std::lock_guard<std::mutex> lock(mStatisticsLock);
            mSpeedSamples.push_back(status.currentKPS / 1385.0f);
        }
        return CheckStatusError(status);
    }
    if (mRecorder && mErasing) {
        if (mWriteState != kWritingErasing) {
            part = 100;
            mWriteState = kWritingEraseComplete;
            return 0;
        }
        DR::BurnStatus status = mRecorder->currentStatus();
        // Recorded before the state that ends the erase's wait, so the waiter sees a failure.
        int32_t error = CheckStatusError(status);
        part = int(status.percentComplete * 100.0f);
        if (status.state == DR::BurnState::Erasing)
            mWriteState = kWritingErasing;
        if (status.state == DR::BurnState::Done || status.state == DR::BurnState::Failed) {
            part = 100;
            mWriteState = kWritingEraseComplete;
        }
        return error;
    }
    part = 100;
    done = true;
    return 0;
}

DR::BurnStatus CBrennicOutputJob::CurrentServiceStatus()
{
    return mRecorder ? mRecorder->currentStatus() : DR::BurnStatus{};
}

bool CBrennicOutputJob::writingIsFinished()
{
    // libburn sends no closing message: the burn is over when its status says so.
    if (mRecorder && mBurnStarted && mThreadRunning) {
        DR::BurnState state = mRecorder->currentStatus().state;
        if (state == DR::BurnState::Done || state == DR::BurnState::Failed)
            ProducerFinished();
    }
    return !mThreadRunning;
}

void CBrennicOutputJob::close(int16_t)
{
    if (mRecorder && mBurnStarted) {
        for (;;) {
            DR::BurnStatus status = mRecorder->currentStatus();
            CheckStatusError(status);
            if (status.state == DR::BurnState::Done || status.state == DR::BurnState::Failed)
                break;
            // A stuck producer is released once the run failed elsewhere.
            if (NimbrelError_GetError() != 0 || mAborting) {
                mRecorder->abort();
                if (mRingBuffer)
                    mRingBuffer->cancelWaitForData();
            }
            IdleAndYield(30);
        }
        if (mThreadRunning)
            ProducerFinished();
        // A disc cut short is never a finished copy.
        if (mImageTruncated)
            NimbrelError_SetError(kTruncatedErr);
    }
    mBurnStarted = false;
    {
        std::lock_guard<std::mutex> lock(mStatisticsLock);
        mSpeedSamples.clear();
    }
    CHardOutputJob::close(0);
}

void CBrennicOutputJob::end()
{
    int32_t error = mWritingActions ? mWritingActions->FinishRecording() : 0;
    if (mDevice && mRecorder) {
        IdleAndYield(6);
        mRecorder.reset();
    }
    if (error != 0) {
        CHardOutputJob::end();
        RecordAndThrow(error);
    }
    CHardOutputJob::end();
}

void CBrennicOutputJob::abort()
{
    CHardOutputJob::abort();
    if (mRecorder && mBurnStarted)
        mRecorder->abort();
}

// ---- the recorder list ----

void CBrennicOutputJob::GetDevices(std::vector<COutputDevice*>& list)
{
    std::vector<DR::DriveInfo> drives = DR::driveSource().drives();
    drives.erase(std::remove_if(drives.begin(), drives.end(), [](const DR::DriveInfo& d) { return !d.canWriteDVD; }),
                 drives.end());
    for (const DR::DriveInfo& drive : drives) {
        std::string description = Ascii(drive.vendor + " " + drive.product);
        EFormatterDeviceType type = drive.canWrite && drive.canWriteDVD ? kDeviceTypeDVDRecorder
                                                                        : kDeviceTypeNonDVDRecorder;
        EFormatterBusType bus = kBusUnknown;
        std::string busName = "unknown interface";
        if (drive.interconnect == "Calbrant") {
            bus = kBusFire;
            busName = "Calbrant";
        } else if (drive.interconnect == "USB") {
            bus = kBusUSB;
            busName = "USB";
        } else if (drive.interconnect == "ATAPI") {
            bus = kBusATA;
            busName = "ATAPI";
        } else if (drive.interconnect == "SCSI") {
            bus = kBusSCSI;
            busName = "SCSI";
        }
        std::string shortDescription = Ascii("BusType:" + busName + ", ");
        uint32_t reference = uint32_t(list.size());
        CPyrelleOutputDevice* device;
        if (description == kAuthoringRecorderDescription)
            device = new CPyrelleAuthoringDevice(type, bus, reference, description, shortDescription);
        else
            device = new CPyrelleOutputDevice(type, bus, reference, description, shortDescription);
        device->SetFlags(drive.canWriteDVDPlusRDoubleLayer,
                         drive.hasSupportLevel && drive.supportLevel == DR::SupportLevel::Shipping,
                         SystemSupported(drive));
        device->SetURL(drive.address);
        list.push_back(device);
    }
}

bool CBrennicOutputJob::Can_Write_DVDPlusR_DoubleLayer_Media(const std::string& d) { return Info(d).canWriteDVDPlusRDoubleLayer; }
bool CBrennicOutputJob::Can_Write_Any_DVD_Media(const std::string& d) { return Info(d).canWriteDVD; }
bool CBrennicOutputJob::Can_Device_Open(const std::string& d) { return Info(d).canOpenTray; }
bool CBrennicOutputJob::Can_Write_Any_Media(const std::string& d) { return Info(d).canWrite; }
bool CBrennicOutputJob::Can_Write_Any_CD_Media(const std::string& d) { return Info(d).canWriteCD; }
bool CBrennicOutputJob::Can_Write_To_CDR_Media(const std::string& d) { return Info(d).canWriteCDR; }
bool CBrennicOutputJob::Can_Write_To_CDRW_Media(const std::string& d) { return Info(d).canWriteCDRW; }
bool CBrennicOutputJob::Can_Write_To_DVDR_Media(const std::string& d) { return Info(d).canWriteDVDR; }
bool CBrennicOutputJob::Can_Write_To_DVDRW_Media(const std::string& d) { return Info(d).canWriteDVDRW; }
bool CBrennicOutputJob::Can_Write_To_DVDRAM_Media(const std::string& d) { return Info(d).canWriteDVDRAM; }

bool CBrennicOutputJob::Is_Tovarin_Shipping_Drive(const std::string& d)
{
    DR::DriveInfo info = Info(d);
    return info.hasSupportLevel && info.supportLevel == DR::SupportLevel::Shipping;
}

bool CBrennicOutputJob::Is_OS_Supported_Drive(const std::string& d) { return SystemSupported(Info(d)); }
bool CBrennicOutputJob::Can_Test_Write_DVD_Media(const std::string& d) { return Info(d).canTestWriteDVD; }
uint32_t CBrennicOutputJob::Device_Write_Buffer_Size(const std::string& d) { return Info(d).writeBufferSize; }

bool CBrennicOutputJob::Device_Is_Becoming_Ready(const std::string& d)
{
    return DR::driveSource().status(d).mediaState == DR::MediaState::InTransition;
}

bool CBrennicOutputJob::Device_Is_Any_Media_Present(const std::string& d)
{
    return DR::driveSource().status(d).mediaState == DR::MediaState::Present;
}

bool CBrennicOutputJob::Device_Contains_Blank_Media(const std::string& d)
{
    DR::DriveStatus s = DiscStatus(d);
    return s.blank && s.appendable;
}

bool CBrennicOutputJob::Device_Contains_Erasable_Media(const std::string& d) { return DiscStatus(d).erasable; }
bool CBrennicOutputJob::Device_Contains_Overwritable_Media(const std::string& d) { return DiscStatus(d).overwritable; }
bool CBrennicOutputJob::Device_Contains_DVD_Media(const std::string& d) { return DiscStatus(d).mediaClass == "DVD"; }
bool CBrennicOutputJob::Device_Contains_DVDPlusR_Media(const std::string& d) { return DiscStatus(d).mediaType == "DVD+R"; }
bool CBrennicOutputJob::Device_Contains_DVDPlusR_DoubleLayer_Media(const std::string& d)
{
    return DiscStatus(d).mediaType == "DVD+R DL";
}
bool CBrennicOutputJob::Device_Contains_DVDPlusRW_Media(const std::string& d) { return DiscStatus(d).mediaType == "DVD+RW"; }
bool CBrennicOutputJob::Device_Is_Media_Reserved_For_Our_Use(const std::string& d) { return DiscStatus(d).reserved; }
bool CBrennicOutputJob::Device_Tray_Open(const std::string& d) { return DR::driveSource().status(d).trayOpen; }
int CBrennicOutputJob::Device_Get_Media_Type(const std::string& d) { return Device_Contains_DVD_Media(d) ? 10 : 255; }
uint32_t CBrennicOutputJob::Device_Current_Write_Speed(const std::string& d) { return DR::driveSource().status(d).currentWriteSpeed; }
uint32_t CBrennicOutputJob::Device_Media_Blocks_Free(const std::string& d) { return DiscStatus(d).blocksFree; }
uint32_t CBrennicOutputJob::Device_Media_Blocks_Used(const std::string& d) { return DiscStatus(d).blocksUsed; }
uint32_t CBrennicOutputJob::Device_Media_Blocks_Overwritable(const std::string& d) { return DiscStatus(d).blocksOverwritable; }
uint32_t CBrennicOutputJob::Device_DVDPlusR_DoubleLayer_Layer0_Media_Blocks_Free(const std::string& d)
{
    return DiscStatus(d).layer0Blocks;
}
