// The navigation-pack patches that the DVD-Video VOB writer and the HD copy's VOB writer make in the
// same way: the 42 VOBU search entries of a VOBU, the seamless-playback and angle fields that close
// an angle block or a chapter's last units, and the trimming of the rewrite helper once VOBUs are
// too old for any later search entry. Each writer hands in its rewrite helper and its positioned
// write (a patch of bytes already in the file, without the split check).
#pragma once

#include "Muxer/NavRewriteHelper.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

// An A_SYNCA entry of a navigation pack that waits for its audio pack.
struct AUDIO_SYNC_REQUEST {
    uint32_t navPack = 0;   // the navigation pack's block
    uint32_t time = 0;      // 90 kHz
    uint64_t patchPos = 0;  // where the entry is written
};

namespace NavPackPatch {

constexpr uint32_t kSRISize = 168;       // VOBU_SRI: 42 entries of 4 bytes
constexpr uint32_t kSMLPBIBack = 202;    // SML_PBI's fields start this far before VOBU_SRI
constexpr uint32_t kSMLAGLIBack = 54;    // SML_AGLI starts this far before VOBU_SRI
constexpr uint32_t kNoVOBU = 0x3FFFFFFF;
constexpr uint32_t kNoVideoVOBU = 0xBFFFFFFF;
constexpr double kSRIWindow = 21600000.0;     // 240 s of later VOBUs make a VOBU's entries final
constexpr double kSRIBackWindow = 10810800.0; // 120 × 90,090

using PatchWriter = std::function<void(const void* bytes, uint32_t length, uint64_t position)>;

// The search information of queued VOBU i of an angle, big-endian as on disc: next and previous
// VOBU, 1 to 15 steps and 20, 60, 120 and 240 steps each way (bit 31: the target has video; bit 30
// on a coarse step: a VOBU between it and the step before has video), and the nearest VOBU with
// video each way. MUXER_INTERNAL_ERROR for a zero block distance to the next VOBU or a VOBU without
// any earlier video that lies before the angle's last removed VOBU with video.
void BuildVOBU_SRI(CNavRewriteHelper& h, uint32_t i, uint16_t angle, uint8_t out[kSRISize]);

// The seamless playback fields (SML_PBI's first 12 bytes) and the angle fields of queued VOBU i of
// an angle inside an interleaved unit, pointing at the next unit; lastID bounds the units looked at.
void WriteILVUFields(CNavRewriteHelper& h, uint32_t i, uint16_t angle, uint32_t endLBN, uint32_t lastID,
                     const PatchWriter& write);

// The search entries of the angle's queued VOBUs from first up to last (and below the helper's size),
// each written at its place in its navigation pack; out keeps the last one built. In an interleaved
// unit (ilvu) each VOBU also gets its unit fields once the angle has turned (unitStarted; endLBN and
// lastID as for WriteILVUFields, lastID = last at the unit's end, else 400 VOBUs on); before the turn,
// from VOBU preUnitFrom on (none below 0), its entry's position and duration are kept for the pre-unit
// fields. Answers the index after the last VOBU written (first when none was).
uint32_t WriteSearchEntries(CNavRewriteHelper& h, uint16_t angle, uint32_t first, uint32_t last, bool ilvu,
                            bool unitStarted, bool unitEnd, uint32_t endLBN, int64_t preUnitFrom,
                            std::deque<uint64_t>& preUnitPositions, std::deque<uint32_t>& preUnitDurations,
                            uint8_t out[kSRISize], const PatchWriter& write);

// The seamless fields of every angle's VOBUs from the helper's unit-start VOBU up to last − 1: the
// last unit of the VOB gets the last-unit values, the others point at the next unit (endLBN: the
// block after the block's last pack). In stored mode (two angles, the second showing a picture)
// with inclusive set, a VOBU whose next unit is none is kept in the helper for the chapter's end
// and gets the last-unit angle fields. The helper's unit start is then cleared.
void RewriteLastAngleILVUFields(CNavRewriteHelper& h, uint32_t last, uint32_t endLBN, bool storedMode,
                                bool inclusive, const PatchWriter& write);

// The seamless playback fields of the units the helper keeps from the previous chapter, pointing at
// endLBN; the helper's list is emptied.
void PatchPrevChapterLastILVUFields(CNavRewriteHelper& h, uint32_t endLBN, const PatchWriter& write);

// The units the helper keeps become last units (NXT_ILVU_SA 0xFFFFFFFF, NXT_ILVU_SZ 0xFFFF and the
// last-unit angle fields for the helper's angles); the helper's list is emptied.
void WriteKeptUnitsAsLast(CNavRewriteHelper& h, const PatchWriter& write);

// An angle that starts its VOBU where the main angle's last one ended (an angle block's other angles):
// its PCI VOBU_S_PTM and last video VOBU end are the main angle's, and the helper records the VOBU as
// an interleaved unit's start.
void SyncVOBUStartToMain(CNavRewriteHelper& h, uint8_t* pciGI, uint32_t& lastEnd, const uint8_t* mainPciGI,
                         uint32_t mainLastEnd, uint32_t vobuID, uint16_t angle);

// The VOB's last video end (end90, as the packs carry it) into VOB_V_E_PTM of every navigation pack the
// VOBU table lists (each VOBU's first 2048-byte block counted from vobStart, the VOB's first byte).
constexpr uint64_t kVOB_V_E_PTMInPack = 1079;
template <class Table>
void WriteVOBEndToEveryVOBU(const Table* table, uint32_t end90, uint64_t vobStart, const PatchWriter& write)
{
    if (!table)
        return;
    const uint8_t bytes[4] = {uint8_t(end90 >> 24), uint8_t(end90 >> 16), uint8_t(end90 >> 8), uint8_t(end90)};
    for (uint32_t k = 0; k < table->GetNumVobus(); ++k)
        write(bytes, 4, vobStart + uint64_t(table->GetVobuStartBlock(k)) * 2048 + kVOB_V_E_PTMInPack);
}

// Drops the angle's oldest VOBUs while the helper spans 240 s from the angle's current VOBU, at
// least 121 of them have their search information and the one at that count lies 120.12 s or more
// from the front; patchedCount(b) is angle b's count of patched VOBUs, lowered for every angle a
// removal touches (MUXER_INTERNAL_ERROR below 0).
void TrimSRIInfo(CNavRewriteHelper& h, uint16_t angle, uint32_t currVobuID,
                 const std::function<uint32_t&(uint16_t)>& patchedCount);

// The block distance from a navigation pack (block navPack, its VOBU starting at time90) to the
// first pack of an audio stream that carries a time at or after it. Navigation packs still waiting
// for their audio pack are settled first, oldest first: each gets the distance to the first audio
// time at or after its own (capped at 0x7FFF) written at its entry. When no audio pack is known yet
// for the new pack, it joins the waiting ones (its entry at entryPos) and the answer is 0.
int32_t GetAudioSyncPktAddress(std::multimap<uint32_t, uint32_t>& audioTimes,
                               std::multimap<uint32_t, AUDIO_SYNC_REQUEST>& requests, uint32_t time90,
                               uint32_t navPack, uint64_t entryPos, const PatchWriter& write);

} // namespace NavPackPatch
