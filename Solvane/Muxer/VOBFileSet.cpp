#include "Muxer/VOBFileSet.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/PackLayout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

CVOBFileSet::CVOBFileSet(CStdFile* first, const char* sourceName) : m_pSourceName(sourceName), m_pFirstFile(first)
{
    m_vecFiles.push_back(first);
}

CVOBFileSet::~CVOBFileSet()
{
    Abandon();
    if (m_Writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_WriteMutex);
            m_StopWriter = true;
        }
        m_WriteWake.notify_all();
        m_Writer.join();
    }
    for (size_t i = 1; i < m_vecFiles.size(); ++i)
        delete m_vecFiles[i];
}

int32_t CVOBFileSet::Write(const void* pBuffer, uint32_t length, uint64_t position, bool splitCheck,
                           bool splitAllowed)
{
    MuxerAssertOrThrow(pBuffer, m_pSourceName);
    MuxerAssertOrThrow(m_pFirstFile, m_pSourceName);
    ThrowIfWriteFailed();
    CStdFile* target = m_vecFiles[m_nCurrFileIndex];
    bool newFile = false;
    if (splitCheck && position >= m_nNextSplitPos) {
        if (!splitAllowed)
            throw CStdException(VTS_MGR_VOB_1GB_LIMIT_ERR);
        Flush();
        target = CreateNewVOBFile(target->GetPath());
        if (!target)
            throw CStdException(kVOBWriteError);
        m_bFileSplit = true;
        m_nNextSplitPos += kVOBSplitSize;
        newFile = true;
    }
    size_t fileIndex = m_nCurrFileIndex;
    if (m_bFileSplit) {
        GetValidFileHandle_N_Pos(&target, position);
        fileIndex = size_t(std::find(m_vecFiles.begin(), m_vecFiles.end(), target) - m_vecFiles.begin());
    }
    if (!m_bGathering) {
        WriteAt(target, pBuffer, length, position);
        return 0;
    }
    if (newFile || m_nGatherFile == kNoFile) {
        m_nGatherFile = fileIndex;
        m_nGatherPos = position;
    }
    const uint64_t gatheredEnd = m_nGatherPos + m_Gathered.size();
    if (fileIndex == m_nGatherFile) {
        if (position >= m_nGatherPos && position + length <= gatheredEnd) {
            std::memcpy(m_Gathered.data() + (position - m_nGatherPos), pBuffer, length);
            return 0;
        }
        if (position == gatheredEnd) {
            if (m_Gathered.size() + length > kGatherSize)
                HandOver();
            if (length <= kGatherSize) {
                const auto* bytes = static_cast<const uint8_t*>(pBuffer);
                m_Gathered.insert(m_Gathered.end(), bytes, bytes + length);
                return 0;
            }
            Queue(target, pBuffer, length, position);
            m_nGatherPos += length;
            return 0;
        }
        // Written around the gathered bytes: they go first.
        if (position < gatheredEnd && position + length > m_nGatherPos)
            HandOver();
    }
    Queue(target, pBuffer, length, position);
    return 0;
}

void CVOBFileSet::WriteAt(CStdFile* file, const void* bytes, uint32_t length, uint64_t position)
{
    uint32_t written = 0;
    // A failed seek would put the bytes anywhere: it is a write error like a short write.
    if (file->Seek(position) != 0 || file->Write(bytes, length, &written) != 0 || written != length)
        throw CStdException(kVOBWriteError);
}

void CVOBFileSet::SetGathering(bool on)
{
    if (!on)
        Flush();
    m_bGathering = on;
    m_nGatherFile = kNoFile;
}

void CVOBFileSet::Flush()
{
    HandOver();
    Drain();
    ThrowIfWriteFailed();
}

void CVOBFileSet::HandOver()
{
    if (m_Gathered.empty())
        return;
    MuxerAssertOrThrow(m_nGatherFile < m_vecFiles.size(), m_pSourceName);
    PendingWrite write{m_vecFiles[m_nGatherFile], m_nGatherPos, {}};
    m_nGatherPos += m_Gathered.size();
    // Taken out first: a failed write is not tried again at the next flush or by the destructor.
    write.bytes.swap(m_Gathered);
    {
        std::lock_guard<std::mutex> lock(m_WriteMutex);
        if (!m_Spare.empty()) {
            m_Gathered.swap(m_Spare.back());
            m_Spare.pop_back();
        }
    }
    m_Gathered.clear();
    m_Gathered.reserve(kGatherSize);
    Push(std::move(write), true);
}

void CVOBFileSet::Queue(CStdFile* file, const void* bytes, uint32_t length, uint64_t position)
{
    if (!m_bGathering) {
        WriteAt(file, bytes, length, position);
        return;
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    if (length < kGatherSize && PatchPending(file, first, length, position))
        return;
    Push({file, position, std::vector<uint8_t>(first, first + length)}, length >= kGatherSize);
}

bool CVOBFileSet::PatchPending(CStdFile* file, const uint8_t* bytes, uint32_t length, uint64_t position)
{
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    // The latest waiting write that the patch overlaps decides: when it holds all of the patch, no
    // write behind it touches those bytes, and changing them there is the same as writing the patch
    // after it. The write being made has left the queue.
    for (auto w = m_Pending.rbegin(); w != m_Pending.rend(); ++w) {
        if (w->file != file || position + length <= w->position || position >= w->position + w->bytes.size())
            continue;
        if (position < w->position || position + length > w->position + w->bytes.size())
            return false;
        std::memcpy(w->bytes.data() + (position - w->position), bytes, length);
        return true;
    }
    return false;
}

void CVOBFileSet::Push(PendingWrite&& write, bool wake)
{
    bool idle = false;
    {
        std::unique_lock<std::mutex> lock(m_WriteMutex);
        if (!m_Writer.joinable())
            m_Writer = std::thread(&CVOBFileSet::WriterLoop, this);
        // A few megabytes wait at most: the session goes no further ahead of the disk. Once held, it
        // goes on when half of them are written, not at every write made (each wake took the
        // processor from the writer for a few packs).
        if (m_PendingBytes >= kMaxPendingBytes) {
            if (m_WriterIdle)
                m_WriteWake.notify_one();
            m_SessionHeld = true;
            m_WriteDone.wait(lock, [this] { return m_PendingBytes <= kResumePendingBytes; });
            m_SessionHeld = false;
        }
        m_PendingBytes += write.bytes.size();
        m_Pending.push_back(std::move(write));
        idle = m_WriterIdle && (wake || m_PendingBytes >= kGatherSize);
    }
    // A writer that is writing takes the new write next without a wake.
    if (idle)
        m_WriteWake.notify_one();
}

void CVOBFileSet::Drain()
{
    std::unique_lock<std::mutex> lock(m_WriteMutex);
    if (m_WriterIdle && !m_Pending.empty())
        m_WriteWake.notify_one();
    m_WriteDone.wait(lock, [this] { return m_Pending.empty() && !m_Writing; });
}

void CVOBFileSet::Abandon()
{
    std::unique_lock<std::mutex> lock(m_WriteMutex);
    m_Pending.clear();
    m_PendingBytes = 0;
    m_WriteDone.wait(lock, [this] { return !m_Writing; });
}

void CVOBFileSet::ThrowIfWriteFailed()
{
    {
        std::lock_guard<std::mutex> lock(m_WriteMutex);
        if (!m_WriteFailed)
            return;
        m_WriteFailed = false;
    }
    throw CStdException(kVOBWriteError);
}

void CVOBFileSet::WriterLoop()
{
    std::unique_lock<std::mutex> lock(m_WriteMutex);
    for (;;) {
        if (!m_StopWriter && m_Pending.empty()) {
            m_WriterIdle = true;
            m_WriteWake.wait(lock, [this] { return m_StopWriter || !m_Pending.empty(); });
            m_WriterIdle = false;
        }
        if (m_Pending.empty())
            return;
        PendingWrite write = std::move(m_Pending.front());
        m_Pending.pop_front();
        m_Writing = true;
        lock.unlock();
        bool failed = false;
        try {
            WriteAt(write.file, write.bytes.data(), uint32_t(write.bytes.size()), write.position);
        } catch (const CStdException&) {
            failed = true;
        }
        if (!failed)
            StartWriteBack(write);
        lock.lock();
        m_Writing = false;
        m_PendingBytes -= std::min(m_PendingBytes, write.bytes.size());
        if (failed) {
            // The session would have stopped at this write: what it handed over after it is dropped.
            m_WriteFailed = true;
            m_Pending.clear();
            m_PendingBytes = 0;
        }
        if (write.bytes.capacity() >= kGatherSize && m_Spare.size() < 2) {
            write.bytes.clear();
            m_Spare.push_back(std::move(write.bytes));
        }
        // A held session waits for room; the flush and the drop wait for the queue's end.
        if (!m_SessionHeld || m_PendingBytes <= kResumePendingBytes || m_Pending.empty())
            m_WriteDone.notify_all();
    }
}

void CVOBFileSet::StartWriteBack(const PendingWrite& write)
{
    // The megabytes are written one after another: every few of them go to the disk while the
    // session packs on. A patch behind them changes bytes already on their way.
    const uint64_t end = write.position + write.bytes.size();
    if (write.file != m_WriteBackFile || write.position < m_WriteBackFrom || write.position > m_WriteBackTo) {
        if (write.bytes.size() < kGatherSize)
            return;
        m_WriteBackFile = write.file;
        m_WriteBackFrom = write.position;
        m_WriteBackTo = write.position;
    }
    m_WriteBackTo = std::max(m_WriteBackTo, end);
    if (m_WriteBackTo - m_WriteBackFrom < kWriteBackSize)
        return;
    write.file->StartWriteBack(m_WriteBackFrom, m_WriteBackTo - m_WriteBackFrom);
    m_WriteBackFrom = m_WriteBackTo;
}

void CVOBFileSet::WritePaddingPacket(uint32_t length, uint8_t* copy, uint64_t& position)
{
    MuxerAssertOrThrow(length >= 6 && length <= PackLayout::kPackSize, m_pSourceName);
    uint8_t packet[PackLayout::kPackSize];
    PackLayout::FillPaddingPacket(packet, length);
    Write(packet, length, position, false, false);
    if (copy)
        std::memcpy(copy, packet, length);
    position += length;
    MuxerAssertOrThrow((position % PackLayout::kPackSize) == 0, m_pSourceName);
}

void CVOBFileSet::WritePack(uint8_t* pack, uint32_t headerLength, uint32_t dataLength, uint32_t padding,
                            uint64_t& position, bool splitAllowed)
{
    Write(pack, headerLength, position, true, splitAllowed);
    position += headerLength;
    Write(pack + headerLength, dataLength, position, false, splitAllowed);
    position += dataLength;
    if (padding)
        WritePaddingPacket(padding, pack + headerLength + dataLength, position);
}

CStdFile* CVOBFileSet::CreateNewVOBFile(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    if (length < 5)
        throw CStdException(kVOBPathNoDigit);
    const char digit = path[length - 5];
    if (digit > '8')
        throw CStdException(VTS_MGR_VOB_9GB_LIMIT_ERR);
    if (digit < '0')
        throw CStdException(kVOBPathNoDigit);
    std::string next(path);
    next[length - 5] = char(digit + 1);
    auto file = std::make_unique<CStdFile>(next.c_str(), CStdFile::kModeCreateTruncate);
    if (!file->IsOpen())
        return nullptr;
    m_vecFiles.push_back(file.get());
    ++m_nCurrFileIndex;
    return file.release();
}

void CVOBFileSet::GetValidFileHandle_N_Pos(CStdFile** file, uint64_t& position)
{
    const uint64_t nFileIndex = position / kVOBSplitSize;
    MuxerAssertOrThrow(m_vecFiles.size() > nFileIndex, m_pSourceName);
    *file = m_vecFiles[nFileIndex];
    position -= nFileIndex * kVOBSplitSize;
}

int32_t CVOBFileSet::ReopenAsReadOnly()
{
    if (!m_pFirstFile)
        return INVALID_PTR_ERR;
    try {
        Flush();
    } catch (const CStdException&) {
        return kVOBWriteError;
    }
    return m_pFirstFile->ReopenAsReadOnly();
}
