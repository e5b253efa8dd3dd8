// The navigation pack rewriter of one angle. A navigation pack is written at the start of its VOBU,
// before the VOBUs it must point to exist: the rewriter keeps a copy of every navigation pack the
// packetizer writes for its angle, fills the VOBU search entries (next and previous VOBU, next and
// previous VOBU with video, forward and backward 1 to 15, 20, 60, 120 and 240 half-second units), the
// VOBU end address and, in an interleaved block, the unit end, next-unit and angle fields as later
// packs arrive, and writes each finished copy over its first one through the I/O manager.
//
// A copy is written when it is complete and two minutes old (its forward and backward entries are
// done and the newest pack starts at least kCommitWindow ticks later), and every copy is written at a
// change of VOB or cell and at the stream's end marker; the end marker itself is never written.
//
// Times are the 90 kHz VOBU_S_PTM and VOBU_E_PTM of the PCI_GI, blocks its NV_PCK_LBN. Used on the
// engine's worker thread only.
#pragma once

#include "CoreUtils/PMR/PMR.h"

#include <cstdint>
#include <deque>
#include <memory>

class CMuxIOManager;
class CNavPack;
class CVobuSri;

class CNavRewriter {
public:
    static constexpr uint32_t kSearchUnit = 45000;  // one search unit: half a second
    static constexpr uint32_t kFrameStep = 3003;    // the step to the next and previous VOBU
    static constexpr uint32_t kNoVOBU = 0x3FFFFFFF;
    static constexpr uint32_t kCommitWindow = 0xA5A5A5; // about 120.6 s

    explicit CNavRewriter(CMuxIOManager* manager);
    virtual ~CNavRewriter();
    CNavRewriter(const CNavRewriter&) = delete;
    CNavRewriter& operator=(const CNavRewriter&) = delete;

    // Keeps a copy of the pack (the caller keeps its own) and completes and writes what it can. Answers
    // 0, or the status of a rewrite that failed: the mux run ends with it. Throws CStdException (8) when
    // the copy cannot be made.
    int32_t Add(const CNavPack* pack);
    // Takes the new copy: closes the newest stored VOBU, fills the search entries and writes what is
    // finished. Answers as Add.
    int32_t Patch_N_Commit(std::unique_ptr<CNavPack> newPack);
    // Completes the search entries of every stored pack; `final`: no later pack of the cell will come.
    int8_t UpdateSRITable(int8_t final);
    // Writes and drops finished packs from the front (every pack with `force`). 0, or the first failed
    // rewrite's status (writing then stops; the rest stays stored).
    int32_t CommitToDisk(int8_t force);
    // The new pack ends the stored run: an end marker, or another VOB or cell than the newest stored.
    bool IsCommitable(const CNavPack* newPack) const;
    CNavPack* GetLastStoredNavPack() const;
    uint16_t GetLastVOBIDStored() const;
    // Drops every stored pack without writing it.
    void RemoveAll();
    // The first failed rewrite's status, 0 while none failed.
    int32_t GetStatus() const { return m_nStatus; }

    uint16_t GetOwnerIndex() const { return m_nOwnerIndex; }
    void SetOwnerIndex(uint16_t index) { m_nOwnerIndex = index; }
    size_t GetNumStored() const { return m_PatchPool.size(); }
    CNavPack* GetStored(size_t index) const { return index < m_PatchPool.size() ? m_PatchPool[index].get() : nullptr; }
    uint32_t GetAnglePatchStart() const { return m_nAnglePatchStart; }
    uint32_t GetCurrILVUStart() const { return m_nCurrILVUStartAddr; }
    // Blocks of the packs of finished interleaved units, in pool order; the packetizer reads and empties it.
    std::deque<uint32_t>& SavedILVUBlocks() { return m_SavedILVUBlocks; }
    // Seconds spent completing search entries since the output's first pack.
    double GetPatchTime() const { return pmrTimer_delta(&m_PatchTimer); }

    // ---- Searches: a block number or kNoVOBU; `hasVideo` tells whether the VOBU found has video ----
    // The first stored pack from index i on (the pack's search cursor on for n ≠ 0) of the cell of the
    // first pack looked at whose VOBU ends at or after start + n units (start + kFrameStep for n = 0).
    uint32_t GetNextFWVobuLBN_new(CVobuSri& sri, uint32_t start, uint32_t n, uint32_t i, uint8_t& hasVideo,
                                  bool requireVideo);
    // The pack of the cell of `pack`, at index i or later, whose VOBU holds start + n units.
    uint32_t SearchFWVobuLBN_new(uint32_t start, uint32_t n, uint32_t i, CNavPack* pack, uint8_t& hasVideo);
    // A VOBU with video lies between start + m units and start + n units.
    bool IsValidFwPredExist(uint32_t start, uint32_t m, uint32_t n, const CNavPack* pack) const;
    // From index back to the front: the first pack that starts at or before start − n units (start −
    // kFrameStep for n = 0).
    uint32_t GetNextBWVobuLBN(uint32_t start, uint32_t n, size_t index, uint8_t& hasVideo, bool requireVideo) const;
    // The last pack of the cell of `pack` whose VOBU holds start − n units; `second` as the entry's
    // second flag.
    uint32_t SearchBWVobuLBN(uint32_t start, uint32_t n, const CNavPack* pack, uint8_t& hasVideo, uint8_t& second) const;

    // ---- Interleaved blocks: called by the packetizer for the new navigation pack of any angle ----
    void PatchAngleInfo(const CNavPack* newPack, uint16_t numAngles, uint16_t unused);
    void PatchDestILVUSize(const CNavPack* newPack, uint16_t numAngles, uint16_t size);
    // 0 same unit; 1 another cell; 2 another VOB; 3 another VOB numbered numAngles lower; 4 end marker.
    uint8_t CheckLastILVUPatchStat(const CNavPack* newPack, uint16_t numAngles) const;
    void SaveLastILVUBlocks(const CNavPack* newPack);
    void FinalizeLastILVUBlocks(const CNavPack* newPack, uint16_t numAngles, int8_t keepCategory);
    void MarkLastILVUAsPREU();

private:
    void UpdateForward(size_t i, int8_t final);
    void UpdateBackward(size_t i);

    CMuxIOManager* m_pIOManager;
    std::deque<std::unique_ptr<CNavPack>> m_PatchPool;
    uint32_t m_nSearchUnit = kSearchUnit;
    uint32_t m_nAnglePatchStart = 0;
    uint32_t m_nCurrILVUStartAddr = 0;
    uint16_t m_nOwnerIndex = 0;
    std::deque<uint32_t> m_SavedILVUBlocks;
    PMRTimer m_PatchTimer{};
    int32_t m_nStatus = 0;
};
