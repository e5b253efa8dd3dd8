#include "HDCompiler/CHDVmgiTables.h"

#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstring>
#include <new>

// ---- TT_SRPT ----

void CHDTTSrpt::SetSRP(uint16_t srpNum, uint16_t vtsNum, uint16_t vtsTitleNum, uint32_t startSector,
                       uint16_t chapters, uint8_t angles, uint16_t ptlIdFld, bool multiPGC, uint8_t buttons,
                       bool shortTitle, bool noCellJumps)
{
    uint8_t* e = Entry(srpNum);
    TSAssert(e && "srpNum<GetNumSRPs()");
    if (!e)
        return;
    std::memset(e, 0, kEntrySize);
    e[0] = TitleType(multiPGC, buttons != 0, shortTitle, noCellJumps);
    e[1] = angles;
    IfoBytes::Put16(e + 4, chapters);
    IfoBytes::Put16(e + 6, ptlIdFld);
    IfoBytes::Put16(e + 8, vtsNum);
    IfoBytes::Put16(e + 10, vtsTitleNum);
    IfoBytes::Put32(e + 12, startSector);
}

// ---- VMGM_PGCI_UT ----

void CHDVmgmPgciUT::SetTimeCodeFormat(uint64_t time, ETimeCodeFormat format)
{
    const int64_t frames = int64_t(CTimeCode::ActualRate(format) * double(time) / 27000000.0 + 0.49);
    HD_PB_TIME_STRUCT hd{};
    CTimeCode(format).SetFromTotalFrames(frames).FillHDPBTimeStruct(&hd);
    for (uint16_t unit = 0; unit < GetNumLUs(); ++unit)
        for (uint16_t i = 0; CHDPGCI* pgc = GetPGCI(unit, i); ++i)
            std::memcpy(pgc->mGI.bytes + HD_PGC_GI::kPlaybackTime, &hd, sizeof hd);
}

// ---- VMGM_VOBU_ADMAP ----

uint32_t CHDVmgmVobuAdmap::SetVobuMap(const CHDVobuTable& table)
{
    const uint32_t n = table.GetNumVobus();
    mNumVobus = n;
    if (const uint32_t status = AllocSpace())
        return status;
    for (uint32_t i = 0; i < n; ++i)
        SetVobuSA(i, table.GetVobuStartBlock(i));
    return 0;
}
