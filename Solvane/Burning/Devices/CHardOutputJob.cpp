#include "Burning/Devices/CHardOutputJob.h"

#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "Support/LException.h"

#include <algorithm>
#include <sys/statvfs.h>

namespace {
constexpr size_t kCHardOutputJobBlockSize = 2048;
constexpr int32_t kThreadStartErr = -619;
} // namespace

CHardOutputJob::CHardOutputJob(CRingBufferTM* ringBuffer, CWritingActions* actions, CThreadManager* threadManager)
    : COutputJob(ringBuffer, actions, threadManager)
{
}

CHardOutputJob::~CHardOutputJob() { EndOnDestruction(); }

void CHardOutputJob::EndOnDestruction()
{
    if (mBegun && !mEnding) {
        mEnding = true;
        mOpened = false;
        mMediaPresent = false;
        COutputJob::end();
    }
}

uint32_t CHardOutputJob::FreeBlocksInFolder(const std::string& folder)
{
    struct statvfs info;
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0)
        return 0;
    uint64_t blocks = uint64_t(info.f_bavail) * info.f_frsize / kCHardOutputJobBlockSize;
    if (blocks <= 10)
        return 0;
    blocks -= 10;
    return blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(blocks);
}

void CHardOutputJob::StartWriterThread(CThreadManagerThread* thread)
{
    mThreadRunning = true;
    if (thread->Start() != 0) {
        mThreadRunning = false;
        delete thread;
        throw LException(kThreadStartErr);
    }
}

void CHardOutputJob::FinishWriterThread(CThreadManagerThread* thread, bool stop)
{
    if (stop && thread && mThreadRunning)
        thread->DieYoung();
    while (mThreadRunning)
        IdleAndYield(1);
    delete thread;
}

void CHardOutputJobWriterThread::DieYoung()
{
    CThreadManagerThread::DieYoung();
    if (CRingBufferTM* ring = mOutputJob->GetRingBuffer())
        ring->DieYoung();
}

uint8_t* CHardOutputJobWriterThread::NextChunk(uint32_t wanted, uint32_t& length)
{
    CRingBufferTM* ring = mOutputJob->GetRingBuffer();
    if (!ring)
        throw LException(kIOErr);
    uint8_t* data = nullptr;
    length = 0;
    return ring->getAndWaitForData(data, length, wanted) != 0 ? nullptr : data;
}

void CHardOutputJobWriterThread::Consumed(uint32_t n)
{
    if (CRingBufferTM* ring = mOutputJob->GetRingBuffer())
        ring->forwardReadPtr(n);
}

void CHardOutputJob::begin(int layer)
{
    COutputJob::begin(layer);
    mWriteState = kWritingLeadIn;
}

void CHardOutputJob::open()
{
    mState = kFormatOpened;
    mOpened = true;
}

void CHardOutputJob::close(int16_t) { mState = kFormatClosed; }

void CHardOutputJob::end()
{
    if (mOpened) {
        mOpened = false;
        mMediaPresent = false;
    }
    COutputJob::end();
}

void CHardOutputJob::SetImageCPR_MAI(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    mImageCPR_MAI_byte1 = uint8_t((a ? 0x80 : 0) | (b & 1) << 6 | (c & 3) << 4 | (d & 3) << 2);
}

void CHardOutputJob::SetSwitchBitSectors(const std::vector<uint32_t>& list)
{
    mSwitchBitSectors.insert(mSwitchBitSectors.end(), list.begin(), list.end());
}

void CHardOutputJob::SetSwitchBitOffsets(const std::vector<uint32_t>& list)
{
    mSwitchBitOffsets.insert(mSwitchBitOffsets.end(), list.begin(), list.end());
}

void CHardOutputJob::FixupVIDEO_TSFileSectors(int32_t delta)
{
    for (uint32_t& sector : mVIDEO_TSFiles)
        sector = uint32_t(int64_t(sector) + delta);
}

void CHardOutputJob::FixupRMA(uint32_t sector, void* block)
{
    if (mDVDStandard != kStandardSD)
        return;
    // Byte 35 of the video manager's information file: the region mask of its category.
    if (std::find(mVIDEO_TSFiles.begin(), mVIDEO_TSFiles.end(), sector) != mVIDEO_TSFiles.end())
        static_cast<uint8_t*>(block)[35] = mLeadinCPR_MAI_byte6;
}

void CHardOutputJob::FixupMacrovision(uint32_t sector, void* block)
{
    if (mFormatSpecification != kFormatStandardImage)
        return;
    if (mDevice && mDevice->SupportsMacrovision())
        return;
    tVTSRecord entry;
    if (!mVOBLayout || !mVOBLayout->array.FindVOBEntry(sector, entry) || entry.isHD)
        return;
    auto* bytes = static_cast<uint8_t*>(block);
    // The PCI packet of a navigation pack: private stream 2, length 980, substream 0.
    if (bytes[41] == 0xBF && bytes[42] == 0x03 && bytes[43] == 0xD4 && bytes[44] == 0x00)
        bytes[49] &= 0xFC; // the analogue-protection bits of the VOBU category
}

void CHardOutputJob::FixupSwitchBits(uint32_t sector, void* block)
{
    auto* bytes = static_cast<uint8_t*>(block);
    size_t n = std::min(mSwitchBitSectors.size(), mSwitchBitOffsets.size());
    for (size_t i = 0; i < n; ++i) {
        if (mSwitchBitSectors[i] != sector)
            continue;
        uint32_t offset = mSwitchBitOffsets[i];
        if (offset / 8 < kCHardOutputJobBlockSize) // an offset outside the block is ignored, never written
            bytes[offset / 8] &= uint8_t(~(1u << (offset % 8)));
    }
}
