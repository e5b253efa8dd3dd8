// The output files of one VOB writer: the caller's first file and the files that continue it every
// 0x3FFD5000 bytes ("…_1.VOB" → "…_2.VOB" … "…_9.VOB"). Positions are counted in the concatenation of
// all files: file k holds positions k × 0x3FFD5000 to (k + 1) × 0x3FFD5000 − 1. The DVD-Video writer
// and its HD copy both write through it; each names its own source in the assertion log.
// A mux session gathers the packs written one after another in memory and writes them a megabyte at a
// time (SetGathering; a system call per pack was most of a session's time): a patch of gathered bytes
// changes them in memory, any other write goes to its file at once. Flush (and ReopenAsReadOnly) write
// what is gathered; the session flushes before it ends, so that a failed write is its failure. What a
// session that never reached its end gathered is dropped with the writer (the caller's file may be
// gone by then). Without gathering every write goes to its file at once.
// While gathering, the writes themselves run on a thread of the set's own, in the order they were
// made (the gathered megabytes and the patches that reach past them), so that the session packs the
// next megabyte while the last one is written; at most a few megabytes wait. A write that fails
// there drops the writes waiting behind it and fails the set's next Write or Flush.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class CStdFile;

constexpr uint64_t kVOBSplitSize = 0x3FFD5000; // 524,202 packs

class CVOBFileSet {
public:
    // first is the caller's file (not owned; may be null, then every write is refused).
    CVOBFileSet(CStdFile* first, const char* sourceName);
    ~CVOBFileSet(); // drops the writes not yet begun
    CVOBFileSet(const CVOBFileSet&) = delete;
    CVOBFileSet& operator=(const CVOBFileSet&) = delete;

    // Writes the bytes at a position of the concatenated output. With the split check a position at
    // or past the next split starts the next file, or fails with VTS_MGR_VOB_1GB_LIMIT_ERR when
    // splitAllowed is false (nothing written). A short or failed write throws 29; returns 0.
    int32_t Write(const void* pBuffer, uint32_t length, uint64_t position, bool splitCheck, bool splitAllowed);
    // A padding packet of length bytes (its 6-byte header at least, a pack at most) at position, which
    // moves past it and must then end a pack; copied to copy when given.
    void WritePaddingPacket(uint32_t length, uint8_t* copy, uint64_t& position);
    // A pack of headerLength header bytes (which may start the next file) and dataLength data bytes
    // (in the same file), then a padding packet of padding bytes (none for 0) written behind them in
    // pack: position moves past all of it.
    void WritePack(uint8_t* pack, uint32_t headerLength, uint32_t dataLength, uint32_t padding, uint64_t& position,
                   bool splitAllowed);
    // The file after the one at path (the character before the 4-character extension raised by
    // one), created and truncated, now the newest file; null when it cannot be created. A '9' or
    // any character above '8' there throws VTS_MGR_VOB_9GB_LIMIT_ERR; a path shorter than 5
    // characters or a character below '0' there throws 123.
    CStdFile* CreateNewVOBFile(const char* path);
    // The file and in-file offset of a position (once the output is split).
    void GetValidFileHandle_N_Pos(CStdFile** file, uint64_t& position);
    // Writes the gathered packs and waits for every write handed to the writing thread; a short or
    // failed write (this one or an earlier one not yet reported) throws 29.
    void Flush();
    // Drops the writes not yet begun and waits for the one being made (a session that failed).
    void Abandon();
    // Gathering on or off; turning it off flushes first.
    void SetGathering(bool on);
    // The first file reopened read-only after the gathered packs are written: 0, INVALID_PTR_ERR
    // without one, 29 when the gathered packs could not be written, else the file's code.
    int32_t ReopenAsReadOnly();

    CStdFile* GetFirstFile() const { return m_pFirstFile; }
    uint64_t GetNextSplitPos() const { return m_nNextSplitPos; }
    bool IsFileSplit() const { return m_bFileSplit; }
    size_t GetNumFiles() const { return m_vecFiles.size(); }
    CStdFile* GetFile(size_t index) const { return index < m_vecFiles.size() ? m_vecFiles[index] : nullptr; }

private:
    const char* m_pSourceName;
    CStdFile* m_pFirstFile;
    std::vector<CStdFile*> m_vecFiles; // entry 0 is the caller's; the later ones are owned
    uint32_t m_nCurrFileIndex = 0;
    uint64_t m_nNextSplitPos = kVOBSplitSize;
    bool m_bFileSplit = false;
    // The gathered packs: their file, their position in it, and the bytes. The position of the next
    // pack stays known while nothing is gathered (m_nGatherFile is kNoFile before the first write).
    static constexpr size_t kNoFile = ~size_t(0);
    static constexpr size_t kGatherSize = 1 << 20;
    bool m_bGathering = false;
    size_t m_nGatherFile = kNoFile;
    uint64_t m_nGatherPos = 0;
    std::vector<uint8_t> m_Gathered;
    static void WriteAt(CStdFile* file, const void* bytes, uint32_t length, uint64_t position);

    // ---- The writing thread (gathering only) ----
    struct PendingWrite {
        CStdFile* file;
        uint64_t position;
        std::vector<uint8_t> bytes;
    };
    static constexpr size_t kMaxPendingBytes = 4 * kGatherSize;
    static constexpr size_t kResumePendingBytes = kMaxPendingBytes / 2;
    // A write in order behind the ones handed over before (a copy of the bytes).
    void Queue(CStdFile* file, const void* bytes, uint32_t length, uint64_t position);
    // A patch of bytes still waiting to be written changes them there (the nav packs' patches reach
    // the megabytes just handed over): false when the waiting writes do not hold all of it.
    bool PatchPending(CStdFile* file, const uint8_t* bytes, uint32_t length, uint64_t position);
    // The gathered bytes handed over as one write; the gathering goes on in a spare buffer.
    void HandOver();
    // wake: an idle writer starts on it at once. The small patches behind the gathered bytes
    // wait for the next megabyte (or the flush): a wake for each of them woke the writer a few
    // thousand times a title, each time taking the processor from the packing.
    void Push(PendingWrite&& write, bool wake);
    // Waits until every handed write is made.
    void Drain();
    // Throws 29 once for a failed write of the thread.
    void ThrowIfWriteFailed();
    void WriterLoop();
    // The writing thread's writes of gathered megabytes start their way to the disk every
    // kWriteBackSize bytes: a title's gigabytes otherwise waited in the page cache for the sync
    // after the build (seconds of a title's build, in which the disk had been idle while it ran).
    static constexpr uint64_t kWriteBackSize = 8 * kGatherSize;
    void StartWriteBack(const PendingWrite& write);
    const CStdFile* m_WriteBackFile = nullptr;
    uint64_t m_WriteBackFrom = 0;
    uint64_t m_WriteBackTo = 0;
    std::thread m_Writer;
    std::mutex m_WriteMutex;
    std::condition_variable m_WriteWake; // a write handed over, or the end
    std::condition_variable m_WriteDone; // a write made
    std::deque<PendingWrite> m_Pending;
    std::vector<std::vector<uint8_t>> m_Spare;
    size_t m_PendingBytes = 0;
    bool m_Writing = false;
    bool m_WriterIdle = false; // waiting for a wake
    bool m_SessionHeld = false; // waiting for room in the queue
    bool m_StopWriter = false;
    bool m_WriteFailed = false;
};
