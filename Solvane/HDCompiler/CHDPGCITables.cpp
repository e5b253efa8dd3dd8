#include "HDCompiler/CHDPGCITables.h"

namespace {

std::unique_ptr<CDVDClass> chdTablesNewPGC() { return std::make_unique<CHDPGCI>(); }

constexpr PgcitLayout kCHDTitleLayout{uint8_t(CHDPgcit::kSrpSize), {0x82, 0x01}, {0x02, 0x01}, true, chdTablesNewPGC};
constexpr PgcitLayout kCHDMenuLayout{uint8_t(CHDPgcit::kSrpSize), {0x82, 0x30}, {0x02, 0x00}, false, chdTablesNewPGC};
constexpr PgcitLayout kCHDVmgmLayout{uint8_t(CHDPgcit::kSrpSize), {0x82, 0x20}, {0x02, 0x00}, false, chdTablesNewPGC};

} // namespace

uint32_t CHDPgcit::SetNumPGCs(uint16_t count, uint16_t entryPGC, uint16_t parentalMask)
{
    return CPgcitBase::SetNumPGCs(count, entryPGC, parentalMask) ? 0 : CHDPGCI::kBadArgument;
}

CHDVtsPgcit::CHDVtsPgcit() : CHDPgcit(kCHDTitleLayout) {}

uint32_t CHDVtsPgcit::SetTitleNumber(uint16_t pgc, uint16_t title, bool entry)
{
    uint8_t* srp = SearchPointer(pgc);
    if (!srp || title > 0x1FF)
        return CHDPGCI::kBadArgument;
    srp[0] = uint8_t((srp[0] & 0x02) | (entry ? 0x80 : 0) | (title >> 8));
    srp[1] = uint8_t(title);
    return 0;
}

CHDVtsmLu::CHDVtsmLu() : CHDPgcit(kCHDMenuLayout) {}

CHDVmgmLu::CHDVmgmLu() : CHDPgcit(kCHDVmgmLayout) {}

uint16_t CHDVtsmPgciUT::GetNumPGCs(uint16_t unit)
{
    const CHDVtsmLu* lu = GetLU(unit);
    return lu ? lu->GetNumPGCs() : 0;
}

uint32_t CHDVtsmPgciUT::SetNumAudioTracks(uint16_t unit, uint8_t count)
{
    for (uint16_t i = 0; i < GetNumPGCs(unit); ++i)
        if (const uint32_t status = GetPGCI(unit, i)->SetNumAudioTracks(count, 0xFFFFFFFFu))
            return status;
    return 0;
}

uint32_t CHDVtsmPgciUT::SetNumSubTitleTracks(uint16_t unit, uint8_t count, uint8_t hd)
{
    for (uint16_t i = 0; i < GetNumPGCs(unit); ++i)
        if (const uint32_t status = GetPGCI(unit, i)->SetNumSubTitleTracks(count, hd, 0xFFFFFFFFu))
            return status;
    return 0;
}
