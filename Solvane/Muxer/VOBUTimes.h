// The VOBU times of an angle's navigation records, kept in memory while a VOBU is written: the start
// and end of the VOBU in its PCI general information, the VOB's first video time in the DSI, the end
// of the angle's last video VOBU and the time code of the VOBU's first picture. The DVD-Video writer
// and the HD copy's writer keep them the same way; each hands in the records of its current angle.
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdint>
#include <deque>
#include <string>

struct VOBUTimeRecords {
    uint8_t* pciGI;      // PCI_GI: VOBU_S_PTM at 12, VOBU_E_PTM at 16 (90 kHz, big-endian)
    uint8_t* dsi;        // DSI image: VOB_V_S_PTM at 44
    uint32_t& lastEnd;   // the end of the angle's last video VOBU (90 kHz)
    CTimeCode& timeCode; // set from the VOBU's first picture
};

namespace VOBUTimes {

// The start: the angle's last video VOBU end with fromLastEnd (when there is one), else t / 300.
void SetStart(const VOBUTimeRecords& r, uint64_t t27, bool fromLastEnd);
// The end, also kept as the angle's last video VOBU end.
void SetEnd(const VOBUTimeRecords& r, uint64_t t27);
// One picture of the VOBU (PTS t, its field count; frame90 the frame duration): the start moves down
// to it (to the last VOBU end for a repeated field of it, once per VOBU: updated), setting the time
// code and VOB_V_S_PTM unless noTimeCode; the end moves up to the picture's end (half a frame later
// off the frame grid). MUXER_INTERNAL_ERROR for an end not after the start or no frame duration.
void UpdateWithPicture(const VOBUTimeRecords& r, uint64_t t27, uint16_t fields, bool noTimeCode, uint32_t frame90,
                       uint8_t& updated, const char* sourceName);
// A VOBU without video starts at the last video VOBU end (time code and a first VOB_V_S_PTM too,
// unless noTimeCode), its end rises with its audio, and at its end it lasts whole frames, at least
// one, and at least 36,000 (3600-tick frames) or 36,036 ticks.
void StartWithoutVideo(const VOBUTimeRecords& r, bool noTimeCode);
void RaiseEndWithoutVideo(const VOBUTimeRecords& r, uint64_t t27);
void AdjustEndWithoutVideo(const VOBUTimeRecords& r, uint32_t frame90, const char* sourceName);
// An angle's last video VOBU end moved on by t27 / 300, with its PCI VOBU_E_PTM; nothing for an angle
// that has no video VOBU yet.
void MoveLastVideoEnd(uint8_t* pciGI, uint32_t& lastEnd, double t27);
// The VOBU n half-second steps (45,045 ticks) from VOBU vobuID, among the VOBUs whose 90 kHz starts are
// listed: the last one that starts at or before that time; -1 before the first and past the newest.
int64_t NthStepVOBU(const std::deque<double>& starts, uint32_t vobuID, int64_t n);
// The time (27 MHz) from the first VOBU's start (90 kHz) to the end in the main angle's PCI_GI.
uint64_t EndSinceFirstStart(const uint8_t* mainPciGI, uint32_t firstStart90);

// A time of the run (90 kHz) as the packs carry it: from the start of its VOB (0 at or before it).
inline uint32_t SinceVOBStart(uint32_t time90, uint64_t vobStart90)
{
    return time90 > vobStart90 ? uint32_t(time90 - vobStart90) : 0;
}

// Why a VOBU table of count entries refused one more: full (count at its most maxCount), naming the
// limit, or "out of memory" (the entries could not grow).
std::string TableRefusal(uint32_t count, uint32_t maxCount);

// A VOBU table that did not take a finished VOBU's entry ends the session: a full table (count at its
// most) throws std::length_error naming the limit, any other refusal std::bad_alloc (the entries could
// not grow). The session's failure record keeps the reason.
void ThrowTableRefused(uint32_t count, uint32_t maxCount);

// The VOBU table's entry of a finished VOBU (nothing without a table): its first block, its start from
// the first VOBU's start (27 MHz), its VOB, cell and program.
template <class Table>
void AppendVOBU(Table* table, uint32_t startLBN, uint32_t start90, uint32_t firstStart90, uint16_t vob,
                uint16_t cell, uint16_t program)
{
    if (!table)
        return;
    const uint64_t rel = start90 > firstStart90 ? uint64_t(start90 - firstStart90) : 0;
    if (table->AppendVobu(startLBN, rel * 300, vob, cell, program) != 0)
        ThrowTableRefused(table->GetNumVobus(), table->GetMaxVobus());
}

// The entry of a single picture's VOBU: at the angle's blocks and the frames counted so far, in cell 1.
template <class Table>
void AppendSinglePictureVOBU(Table* table, uint32_t angleBlocks, uint32_t frames, uint16_t vob, uint16_t program)
{
    if (table && table->AppendVobuAtFrame(angleBlocks, frames, vob, 1, program) != 0)
        ThrowTableRefused(table->GetNumVobus(), table->GetMaxVobus());
}

// The VOBU table's totals at a run's end (nothing without a table): after a single picture its frames
// and the angle's blocks; else the blocks up to the newest VOBU and the end since the first VOBU began.
template <class Table>
void SetTableTotals(Table* table, bool singlePicture, uint32_t frames, uint32_t angleBlocks, uint32_t vobuStartLBN,
                    const uint8_t* mainPciGI, uint32_t firstStart90)
{
    if (!table)
        return;
    if (singlePicture) {
        table->SetTotalFrames(frames);
        table->SetTotalBlocks(angleBlocks);
        return;
    }
    table->SetTotalBlocks(vobuStartLBN);
    table->SetEndSCR(EndSinceFirstStart(mainPciGI, firstStart90));
}

} // namespace VOBUTimes
