#include "Burning/Devices/CTapeOutputJob.h"

#include "Burning/Devices/CBrennicOutputJob.h"
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CSequentialAccessDevice.h"
#include "Burning/Tape/CTapeFormatWriter.h"
#include "Support/LException.h"
#include "UDFBridge/UI/InsertMediaSheet.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kCTapeOutputJobSectorSize = 2048;
constexpr uint32_t kCPRMAISize = 6;
constexpr int32_t kCTapeOutputJobUnexpectedErr = -20;
constexpr long kRingCancelled = 1; // the ring buffer's cancel marker, never a run's error

// Records code as the run's error unless it is a cancel.
void RecordUnlessCancelled(long code)
{
    if (code != kUserAbortErr && code != kRingCancelled && code != 0)
        NimbrelError_SetError(code);
}

// A result of the writing actions: recorded (unless a cancel) and thrown as a device error.
void ThrowIfActionFailed(int32_t result)
{
    if (result == 0)
        return;
    RecordUnlessCancelled(result);
    throw CDeviceException(result);
}

} // namespace

CTapeOutputJob::CTapeOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager,
                               uint32_t transferSize)
    : CHardOutputJob(ringBuffer, actions, threadManager),
      mTransferSize(std::max(transferSize, kCTapeOutputJobSectorSize))
{
}

CTapeOutputJob::~CTapeOutputJob()
{
    if (mThread)
        FinishWriterThread(std::exchange(mThread, nullptr), true);
    mFormatWriter.reset();
    if (mMediaPresent && mTapeDevice) {
        try {
            mTapeDevice->Eject(false);
        } catch (...) {
            // A tape that will not come out stays in the drive; nothing else to undo.
        }
    }
    if (mBegun && !mEnding) {
        mEnding = true;
        try {
            end();
        } catch (...) {
        }
    }
}

void CTapeOutputJob::SetDevice(CFormatterDevice* device)
{
    CHardOutputJob::SetDevice(device);
    mTapeDevice = nullptr;
    if (device)
        if (auto* output = dynamic_cast<CBlockOutputDevice*>(device->GetDevice()))
            mTapeDevice = dynamic_cast<CSequentialAccessDevice*>(output->GetDevice());
}

void CTapeOutputJob::NotifyOfDeath(CAttachable* dying)
{
    if (mDevice && dying == mDevice)
        mTapeDevice = nullptr;
    CHardOutputJob::NotifyOfDeath(dying);
}

bool CTapeOutputJob::IsFilesDestination() const
{
    return mTapeDevice && mTapeDevice->GetClassID() == kDeviceTypeTapeFiles;
}

void CTapeOutputJob::begin(int layer)
{
    CHardOutputJob::begin(layer);
    if (mTapeDevice)
        mTapeDevice->StartDeviceAccess(mVolumeInUse, layer);
}

bool CTapeOutputJob::askForMedia(int nth, int layer)
{
    mRequestedLayer = layer;
    mLaterLayer = layer > 0;
    mMediaInsertionState = 0;
    if (mWritingActions)
        mWritingActions->StartedInsertMedia();
    bool answer = false;
    if (mDevice && mDevice->IsEjectable() && mTapeDevice) {
        mBridge = new InsertMediaSheetBridge(this, nth, layer, mDevice->GetDeviceType());
        try {
            mTapeDevice->TestUnitReady();
            // A tape already in the drive is ejected: a fresh one is always asked for.
            bool runSheet = mTapeDevice->TestUnitReady() != 0 || EjectTray(true);
            if (runSheet && mBridge->doMediaSheet() && mTapeDevice->TestUnitReady() == 0) {
                mMediaPresent = true;
                answer = true;
            }
        } catch (...) {
            answer = false;
        }
        InsertMediaSheetBridge* bridge = mBridge;
        mBridge = nullptr;
        delete bridge;
    } else {
        mMediaPresent = true;
        answer = true;
    }
    if (mWritingActions)
        mWritingActions->FinishedInsertMedia();
    return answer;
}

void CTapeOutputJob::open()
{
    CHardOutputJob::open();
    mWriteState = kWritingLeadIn;
    mBlocksWritten = 0;
    mFirstRecordWritten = false;
    if (mWritingActions)
        ThrowIfActionFailed(mWritingActions->StartRecording());
    // Without a tape nothing would drain the ring: no destination is a failure.
    if (!mTapeDevice)
        throw LException(kNoDestinationErr);
    mTapeDevice->InitialDeviceAccess(mRequestedLayer);

    mBlockSize = HasCopyrightMaterial() ? kCTapeOutputJobSectorSize + kCPRMAISize : kCTapeOutputJobSectorSize;
    mBlocksPerRecord = mTransferSize / kCTapeOutputJobSectorSize;
    mRecordSize = mBlocksPerRecord * mBlockSize;
    mRecordBuffer.assign(mRecordSize, 0);

    mFormatWriter = CTapeFormatWriter::CreateFormatWriter(mTapeDevice, this, int32_t(mBlockSize), int32_t(mRecordSize));

    TWritingState state = mWriteState;
    mWriteState = kWritingRewinding;
    mTapeDevice->Rewind();
    mWriteState = state;
    if (mTapeDevice->CanCompress())
        mTapeDevice->DoCompress(false);
    if (NimbrelError_GetError() != 0)
        return;

    mFormatWriter->WriteVolumeHeader(GetTapeReelID(), GetOwnerID());
    if (NimbrelError_GetError() != 0)
        return;

    if (mRingBuffer)
        mRingBuffer->Reset();
    auto* thread = new CTapeOutputJobThread(this);
    StartWriterThread(thread);
    mThread = thread;
    mState = kFormatWriting;
}

void CTapeOutputJob::WriteRecord(uint32_t used)
{
    if (used == 0 || !mTapeDevice)
        return;
    uint32_t length = used;
    if (used < mRecordSize) {
        // Past the image's end the buffer still holds the previous record: never put that on tape.
        std::memset(mRecordBuffer.data() + used, 0, mRecordSize - used);
        if (!IsFilesDestination())
            length = mRecordSize;
    }
    mTapeDevice->WriteBlocks(long(length), mRecordBuffer.data(), 1);
    if (!mFirstRecordWritten) {
        mFirstRecordWritten = true;
        if (mWriteState == kWritingLeadIn)
            mWriteState = kWritingData;
    }
}

void CTapeOutputJob::close(int16_t code)
{
    const int32_t medium = mTapeDevice ? mTapeDevice->GetCurrentMediumType() : kMediumNone;
    mWriteState = (medium == kMediumDVDR || medium == kMediumDVDRModel || medium == kMediumDVDRW)
                      ? kWritingFinishing
                      : kWritingCleaningUp;
    // A copy closed with an error gets no more data: a writer still waiting for some would wait for ever.
    FinishWriterThread(std::exchange(mThread, nullptr), code != 0);

    try {
        if (mFormatWriter && code == 0)
            mFormatWriter->WriteVolumeFooter();
        else if (mTapeDevice)
            mTapeDevice->StopFileAccess(); // the open image file of a broken copy is closed, not ended
        if (mState != kFormatEnded && mTapeDevice && mTapeDevice->IsReady()) {
            TWritingState state = mWriteState;
            mWriteState = kWritingRewinding;
            mTapeDevice->Rewind();
            mTapeDevice->Eject(false);
            mTapeDevice->IsReady();
            mWriteState = state;
        }
    } catch (const LException& e) {
        RecordUnlessCancelled(e.GetErrorCode());
    }
    mFormatWriter.reset();
    CHardOutputJob::close(code);
}

void CTapeOutputJob::end()
{
    if (mState == kFormatEnded)
        return;
    int32_t result = mWritingActions ? mWritingActions->FinishRecording() : 0;
    // The device is let go whatever the actions answered.
    if (mTapeDevice)
        mTapeDevice->StopDeviceAccess();
    CHardOutputJob::end();
    ThrowIfActionFailed(result);
}

int32_t CTapeOutputJob::getStatus(int& total, int& part, bool& done)
{
    total = int(mBlocksToWrite.load());
    part = int(mBlocksWritten.load());
    done = writingIsFinished();
    return 0;
}

uint32_t CTapeOutputJob::FreeBlocksOfMediaType(uint8_t mediaType)
{
    switch (mediaType) {
    case 131: return 4882800;
    case 132: return 7324208;
    default: return 9765616;
    }
}

uint32_t CTapeOutputJob::GetFreeSectors()
{
    if (!mDevice)
        return 0;
    switch (mDevice->GetDeviceType()) {
    case kDeviceTypeTapeFiles: {
        std::string folder = mDevice->GetCFURL();
        if (folder.empty() && mDevice->GetDevice())
            folder = mDevice->GetDevice()->GetURL();
        return FreeBlocksInFolder(folder);
    }
    case kDeviceTypeTapeDrive:
        if (!mTapeDevice)
            return 0;
        try {
            return FreeBlocksOfMediaType(mTapeDevice->GetMediaType());
        } catch (const LException&) {
            return 0;
        }
    default:
        return 0;
    }
}

uint32_t CTapeOutputJob::GetEstimatedTimeInSeconds(unsigned long megabytes)
{
    return CBrennicOutputJob::EstimateSeconds(megabytes, mSpeed);
}

int32_t CTapeOutputJob::BrennGetBSDName(unsigned long size, char* name)
{
    if (size == 0 || !name)
        return 0;
    name[0] = 0;
    if (mTapeDevice) {
        unsigned char text[256] = {};
        mTapeDevice->GetDescriptor(text);
        size_t n = std::min<size_t>(text[0], size - 1);
        std::memcpy(name, text + 1, n);
        name[n] = 0;
    }
    return 0;
}

bool CTapeOutputJob::EjectTray(bool immediate)
{
    if (mTapeDevice)
        mTapeDevice->Eject(immediate);
    return true;
}

bool CTapeOutputJob::RefuseWriteProtectedTape()
{
    if (!mTapeDevice->IsMediaWriteProtected())
        return true;
    if (mBridge)
        mBridge->visualActor(kVisualWriteProtected);
    mWriteProtectedMark = true;
    if (!mTapeDevice->TryEject())
        return true;
    for (int i = 0; i < 4 && mTapeDevice->TestUnitReady() == 1; ++i)
        IdleAndYield(60);
    mMediaInsertionState = 0;
    return false;
}

bool CTapeOutputJob::mediaInsertionActor()
{
    if (!mTapeDevice)
        return false;
    try {
        const int answer = mTapeDevice->TestUnitReady();
        auto noTape = [&]() {
            // The tape that was asked about has gone: show the request for the next one.
            if (mBridge)
                mBridge->visualActor(kVisualPleaseInsertNext);
            if (!mTapeDevice->TryEject())
                return true;
            mMediaInsertionState = 0;
            return false;
        };
        switch (answer) {
        case 0:
            if (mMediaInsertionState == 0 || mMediaInsertionState == 1)
                mMediaInsertionState = 2;
            return RefuseWriteProtectedTape();
        case 1:
            if (mMediaInsertionState == 0) {
                if (mLaterLayer || mWriteProtectedMark)
                    return false;
                if (mBridge)
                    mBridge->visualActor(kVisualWaiting);
                mMediaInsertionState = 1;
                return false;
            }
            if (mMediaInsertionState == 2)
                return RefuseWriteProtectedTape();
            return false;
        case 2:
        case 3:
            if (mMediaInsertionState == 1)
                return noTape();
            if (mMediaInsertionState == 2)
                return RefuseWriteProtectedTape();
            mLaterLayer = false;
            mWriteProtectedMark = false;
            return false;
        default:
            if (mMediaInsertionState == 1)
                return noTape();
            if (mMediaInsertionState == 2)
                return RefuseWriteProtectedTape();
            return false;
        }
    } catch (...) {
        return false;
    }
}

// ---- writer thread ----

CTapeOutputJobThread::CTapeOutputJobThread(CTapeOutputJob* job) : CHardOutputJobWriterThread(job), mJob(job) {}

void CTapeOutputJobThread::FinalizeScramblingInformation(unsigned long sector, unsigned char* out, void* block)
{
    std::memset(out, 0, kCPRMAISize);
    const CVOBLayout* layout = mJob->GetVOBLayout();
    tVTSRecord entry;
    if (!layout || !layout->array.FindVOBEntry(uint32_t(sector), entry) || !mJob->HasCopyrightMaterial() || entry.isHD)
        return;
    out[0] = mJob->GetImageCPR_MAI_byte1();
    const bool css = mJob->HasSourceScrambling();
    if (mJob->GetFormatSpecification() == kFormatDDP && css) {
        out[0] |= 0x08;
        out[1] = uint8_t(entry.titleSet);
    }
    if (!css)
        return;
    auto* bytes = static_cast<uint8_t*>(block);
    const uint8_t stream = bytes[17];
    if (!(stream == 0xE0 || stream == 0xBD || (stream >= 0xC0 && stream <= 0xDF)))
        return;
    // The first of every six such sectors is the one the plant scrambles.
    if (mScramblingCounter == 0) {
        out[0] |= 0x40;
        bytes[20] = uint8_t((bytes[20] & ~0x30) | 0x10);
    }
    mScramblingCounter = (mScramblingCounter + 1) % 6;
}

long CTapeOutputJobThread::Run()
{
    bool failed = false;
    mJob->SetCurrentSector(mJob->GetFirstSectorOfCurrentLayer());
    try {
        const uint32_t blocksPerRecord = mJob->GetBlocksPerRecord();
        const uint32_t blockSize = mJob->GetBlockSize();
        const bool withCPRMAI = blockSize == kCTapeOutputJobSectorSize + kCPRMAISize;
        const bool marks = withCPRMAI && mJob->Supports2054ByteBlocks() && mJob->HasCopyrightMaterial();
        std::vector<uint8_t>& record = mJob->RecordBuffer();
        for (;;) {
            uint32_t length = 0;
            uint8_t* data = NextChunk(blocksPerRecord * kCTapeOutputJobSectorSize, length);
            if (!data)
                break;
            uint32_t used = 0;
            for (uint32_t offset = 0; offset + kCTapeOutputJobSectorSize <= length && used + blockSize <= record.size();
                 offset += kCTapeOutputJobSectorSize) {
                uint8_t* block = data + offset;
                uint32_t sector = mJob->GetCurrentSector();
                if (withCPRMAI) {
                    // Without the destination's support the six bytes stay zero.
                    std::memset(record.data() + used, 0, kCPRMAISize);
                    if (marks)
                        FinalizeScramblingInformation(sector, record.data() + used, block);
                    used += kCPRMAISize;
                }
                mJob->FixupRMA(sector, block);
                mJob->FixupMacrovision(sector, block);
                mJob->FixupSwitchBits(sector, block);
                std::memcpy(record.data() + used, block, kCTapeOutputJobSectorSize);
                used += kCTapeOutputJobSectorSize;
                mJob->IncBlocksWritten(1);
                mJob->SetCurrentSector(sector + 1);
            }
            mJob->WriteRecord(used);
            Consumed(length);
        }
    } catch (const LException& e) {
        failed = true;
        RecordUnlessCancelled(e.GetErrorCode());
    } catch (...) {
        failed = true;
        NimbrelError_SetError(kCTapeOutputJobUnexpectedErr);
    }
    // Nothing drains the ring any more: the image builder, perhaps waiting for space, must stop too.
    if (failed)
        if (CRingBufferTM* ring = mJob->GetRingBuffer())
            ring->DieYoung();
    return 0;
}
