#include "HDCompiler/CHDPGCI.h"

#include "Compiler/CScriptAssemblerOpcodes.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/PgcSubTables.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <cstring>
#include <string>

using namespace IfoBytes;

bool CHDPGCI::mIsPALSystem = false;

namespace {

thread_local std::string tLastError;

uint32_t refuse(std::string reason)
{
    tLastError = std::move(reason);
    return CHDPGCI::kBadArgument;
}

// "gpNum 16 exceeds the bound 15" for a register past its limit.
bool overLimit(const char* builder, const char* name, uint32_t value, uint32_t bound, uint32_t* status)
{
    if (value <= bound)
        return false;
    *status = refuse(std::string(builder) + ": " + name + " " + std::to_string(value) + " exceeds the bound " +
                     std::to_string(bound));
    return true;
}

bool badOperator(const char* builder, uint8_t op, uint32_t* status)
{
    if (op >= 1 && op <= 7)
        return false;
    *status = refuse(std::string(builder) + ": opType " + std::to_string(op) + " is outside the bounds 1 to 7");
    return true;
}

// The second word of a jump or call to a system space: the title-set or resume-cell number in bits
// 30-23, the domain in bits 21-20, the menu type in bits 19-16; bytes 6-7 keep their registers.
void putSystemSpace(HD_NAV_CMD& c, uint32_t number, uint32_t domain, uint32_t menu)
{
    const uint32_t word = (number << 23) + (domain << 20) + (menu << 16);
    c[4] = uint8_t(word >> 24);
    c[5] = uint8_t(word >> 16);
}

// A number with the button to highlight ORed into bits 15-10.
void putLinkNumber(HD_NAV_CMD& c, uint16_t number, uint8_t button)
{
    Put16(c.data() + 6, uint16_t((uint32_t(button) << 10) | number));
}

// Bytes 3-5 of a set-stream command from a stream-setting word. The angle is bits 12-9 plus 1,
// ORed in unmasked: all ones give angle 16 (0x90).
void putStreams(HD_NAV_CMD& c, uint16_t w)
{
    c[3] = (w & 0x4000) ? uint8_t(0x80 | (w >> 6 & 7)) : 0;
    c[4] = (w & 0x2000) ? uint8_t(0x80 | (w & 0x1F) | ((w & 0x20) ? 0x40 : 0)) : 0;
    c[5] = (w & 0x8000) ? uint8_t(0x80 | ((w >> 9 & 0xF) + 1)) : 0;
}

uint8_t nonDropFamily(ETimeCodeFormat format)
{
    switch (format) {
    case kTimeCode25: return kTimeCode25;
    case kTimeCode24: return kTimeCode24;
    case kTimeCode5994:
    case kTimeCode5994Drop:
    case kTimeCode60:
    case kTimeCode60Drop: return kTimeCode60;
    case kTimeCode50: return kTimeCode50;
    default: return kTimeCode30;
    }
}

} // namespace

const std::string& CHDPGCI::LastError()
{
    return tLastError;
}

// ---- Program map ----

void CHDPGC_PGMAP::SetNumPrograms(uint16_t n)
{
    mMap.assign(size_t(n) * 2, 0);
    for (uint16_t i = 0; i < n; ++i)
        Put16(&mMap[2 * i], uint16_t(i + 1));
}

void CHDPGC_PGMAP::SetMapEntry(uint8_t index, uint16_t cell)
{
    if (index < NumPrograms())
        Put16(&mMap[2 * index], cell);
}

uint32_t CHDPGC_PGMAP::WriteTo(CStdFile& file)
{
    return mMap.empty() ? 0 : WriteBytes(file, mMap.data(), uint32_t(mMap.size()));
}

uint32_t CHDPGC_PGMAP::ReadEntries(CStdFile& file, uint16_t n)
{
    SetNumPrograms(n);
    if (n && ReadBytes(file, mMap.data(), uint32_t(mMap.size())) != 0) {
        SetNumPrograms(0);
        return RefuseRead("HD program map: " + std::to_string(n) + " entries run past the end of the file");
    }
    return 0;
}

// ---- Program chain ----

CHDPGCI::CHDPGCI() : CPGCCommandInstaller(kHDForms)
{
    uint8_t* time = mGI.bytes + HD_PGC_GI::kPlaybackTime;
    if (!mIsPALSystem)
        time[2] |= 0x80;
    time[3] |= 0x80;
}

uint32_t CHDPGCI::SetNumPrograms(uint16_t n)
{
    if (n > kMaxCount)
        return refuse("SetNumPrograms: program count " + std::to_string(n) + " exceeds the bound 511");
    PutCount(HD_PGC_GI::kNumPrograms, n);
    mPgmap.SetNumPrograms(n);
    return 0;
}

uint32_t CHDPGCI::SetNumCells(uint16_t n)
{
    if (n > kMaxCount)
        return refuse("SetNumCells: cell count " + std::to_string(n) + " exceeds the bound 511");
    PutCount(HD_PGC_GI::kNumCells, n);
    if (const uint32_t r = mCPosit.SetNumCells(n))
        return r;
    return mCPbit.SetNumCells(n);
}

uint32_t CHDPGCI::InitCell(uint16_t vobIndex, uint16_t cellIndex, uint16_t cellNum, const CHDVobuTable* vobuTable,
                           uint64_t inSCR, uint64_t outSCR, ETimeCodeFormat format, uint8_t stillTime)
{
    if (!vobuTable || vobuTable->GetNumVobus() == 0)
        return refuse("InitCell: no VOBU table");
    if (cellNum >= mCPbit.GetNumCells() || cellNum >= mCPosit.GetNumCells())
        return refuse("InitCell: cell " + std::to_string(cellNum) + " is not below the cell count " +
                      std::to_string(mCPbit.GetNumCells()));
    const uint64_t outFrame = CVobuTable::SCRToFrames(outSCR, format);
    if (outFrame == 0)
        return refuse("InitCell: the cell ends at frame 0");
    const uint32_t first = vobuTable->GetIndexAtSCR(inSCR);
    const uint32_t stop = vobuTable->GetStopIndexAtSCR(outSCR);
    const uint32_t last = stop < first ? first : stop;
    if (first >= vobuTable->GetNumVobus() || last >= vobuTable->GetNumVobus())
        return refuse("InitCell: the cell's times lie outside the VOBU table");

    uint8_t* pbi = mCPbit.Record(cellNum);
    CTimeCode time(ETimeCodeFormat(nonDropFamily(format)));
    time.SetFromTotalFrames(int64_t(CVobuTable::SCRToFrames(CellPlaySCR(*vobuTable, first, last, outSCR), format)));
    HD_PB_TIME_STRUCT pb{};
    time.FillHDPBTimeStruct(&pb);
    pbi[4] = pb.hours;
    pbi[5] = pb.minutes;
    pbi[6] = pb.seconds;
    pbi[7] = pb.frames;

    bool seamless = false;
    if (cellNum > 0) {
        const uint8_t* previous = mCPbit.Record(uint16_t(cellNum - 1));
        seamless = previous[2] == 0 && previous[24] <= 15;
    }
    pbi[0] = uint8_t((seamless ? 0x08 : 0) | (cellNum == 0 ? 0x02 : 0));
    pbi[1] = 0;
    pbi[2] = stillTime;
    pbi[24] = pbi[25] = 0;
    Put32(pbi + 8, vobuTable->GetVobuStartBlock(first));
    Put32(pbi + 12, 0);
    Put32(pbi + 16, vobuTable->GetVobuStartBlock(last));
    Put32(pbi + 20, vobuTable->GetVobuEndBlock(last));

    uint8_t* posi = mCPosit.Record(cellNum);
    Put16(posi, uint16_t(vobIndex + 1));
    Put16(posi + 2, uint16_t(cellIndex + 1));
    return 0;
}

void CHDPGCI::InitCellCommand(uint16_t cellNum, uint16_t cmdNum)
{
    if (uint8_t* pbi = mCPbit.Record(cellNum))
        Put16(pbi + 24, uint16_t(0x1000 + (cmdNum & 0x0FFF)));
}

void CHDPGCI::SetupStill(const HD_PGC_SP_PLTSET_STRUCT* palette, const HD_PB_TIME_STRUCT* time, uint32_t firstSector,
                         uint32_t lastVobuStart, uint32_t lastSector, uint16_t vobId, uint8_t stillTime)
{
    SetNumPrograms(1);
    SetNumCells(1);
    if (palette)
        InitPalette(palette);
    const HD_PB_TIME_STRUCT t = time ? *time : HD_PB_TIME_STRUCT{};
    const uint8_t timeBytes[4] = {t.hours, t.minutes, t.seconds, t.frames};
    std::memcpy(mGI.bytes + HD_PGC_GI::kPlaybackTime, timeBytes, 4);
    if (uint8_t* pbi = mCPbit.Record(0)) {
        std::memset(pbi, 0, 28);
        pbi[0] = 0x02;
        pbi[2] = stillTime;
        std::memcpy(pbi + 4, timeBytes, 4);
        Put32(pbi + 8, firstSector);
        Put32(pbi + 16, lastVobuStart);
        Put32(pbi + 20, lastSector);
    }
    if (uint8_t* posi = mCPosit.Record(0)) {
        Put16(posi, vobId);
        Put16(posi + 2, 1);
    }
}

uint32_t CHDPGCI::SetNumAudioTracks(uint8_t numTracks, uint32_t flags)
{
    if (numTracks > 8)
        return refuse("SetNumAudioTracks: track count " + std::to_string(numTracks) + " exceeds the bound 8");
    uint8_t* entries = mGI.bytes + HD_PGC_GI::kAudioControl;
    for (int k = 0; k < 8; ++k) {
        entries[2 * k] &= uint8_t(~0x87);
        entries[2 * k + 1] &= uint8_t(~0x10);
    }
    int k = 0;
    for (uint8_t i = 0; i < numTracks; ++i)
        if (flags & (1u << i)) {
            entries[2 * k] = uint8_t((entries[2 * k] & ~0x87) | 0x80 | i);
            entries[2 * k + 1] = uint8_t((entries[2 * k + 1] & 0xE0) | 0x10);
            ++k;
        }
    return 0;
}

uint8_t CHDPGCI::GetNumAudioTracks() const
{
    uint8_t n = 0;
    for (int k = 0; k < 8; ++k)
        if (mGI.bytes[HD_PGC_GI::kAudioControl + 2 * k] & 0x80)
            ++n;
    return n;
}

uint32_t CHDPGCI::SetNumSubTitleTracks(uint8_t numTracks, uint8_t hd, uint32_t flags)
{
    if (numTracks > 32)
        return refuse("SetNumSubTitleTracks: track count " + std::to_string(numTracks) + " exceeds the bound 32");
    uint8_t* entries = mGI.bytes + HD_PGC_GI::kSubpictureControl;
    // Both presence bits go: a track that an earlier call marked HD does not stay present.
    for (int n = 0; n < 32; ++n)
        entries[4 * n] &= uint8_t(~0xDF);
    for (uint8_t i = 0; i < numTracks; ++i)
        if (flags & (1u << i))
            entries[4 * i] |= uint8_t((hd ? 0x40 : 0x80) | i);
    return 0;
}

uint32_t CHDPGCI::SetSubTitleTrackStreamNumber(uint8_t track, uint8_t stream4x3, uint8_t streamWide,
                                               uint8_t streamLetterbox, uint8_t streamPanScan)
{
    if (track >= 32)
        return refuse("SetSubTitleTrackStreamNumber: track " + std::to_string(track) + " is not below 32");
    uint8_t* e = mGI.bytes + HD_PGC_GI::kSubpictureControl + 4 * track;
    const bool sd = e[0] & 0x80;
    const uint8_t streams[4] = {stream4x3, streamWide, uint8_t(sd ? streamLetterbox : 0),
                                uint8_t(sd ? streamPanScan : 0)};
    for (int b = 0; b < 4; ++b)
        e[b] = uint8_t((e[b] & 0xE0) | (streams[b] & 0x1F));
    return 0;
}

void CHDPGCI::SetUOP(uint32_t mask)
{
    const uint32_t old = Get32(mGI.bytes + HD_PGC_GI::kUOP);
    Put32(mGI.bytes + HD_PGC_GI::kUOP, (mask & 0x3FFFFFEFu) | (old & 0x10u));
}

void CHDPGCI::InitPalette(const HD_PGC_SP_PLTSET_STRUCT* palette)
{
    std::memcpy(mGI.bytes + HD_PGC_GI::kPalette, palette->entries, 64);
    std::memcpy(mGI.bytes + HD_PGC_GI::kSecondPalette, palette->entries, 64);
}

uint32_t CHDPGCI::CopyFrom(const CHDPGCI& other)
{
    mGI = other.mGI;
    mCmdt.CopyFrom(other.mCmdt);
    mPgmap.CopyFrom(other.mPgmap);
    mCPbit.CopyFrom(other.mCPbit);
    mCPosit.CopyFrom(other.mCPosit);
    return 0;
}

void CHDPGCI::CopyTrackProps(CHDPGCI& other) const
{
    const uint8_t* from = mGI.bytes;
    uint8_t* to = other.mGI.bytes;
    auto copyBits = [&](uint32_t at, uint8_t bits) { to[at] = uint8_t((to[at] & ~bits) | (from[at] & bits)); };
    for (uint32_t k = 0; k < 8; ++k) {
        copyBits(HD_PGC_GI::kAudioControl + 2 * k, 0x87);
        copyBits(HD_PGC_GI::kAudioControl + 2 * k + 1, 0x1F);
    }
    for (uint32_t n = 0; n < 32; ++n) {
        const uint32_t at = HD_PGC_GI::kSubpictureControl + 4 * n;
        copyBits(at, 0x9F);
        for (uint32_t b = 1; b < 4; ++b)
            copyBits(at + b, 0x1F);
    }
}

// ---- Table operations ----

namespace {
constexpr PgcLayout kHDPgcLayout{HD_PGC_GI::kSize,
                                 {HD_PGC_GI::kCommandTable, HD_PGC_GI::kProgramMap, HD_PGC_GI::kCellPlayback,
                                  HD_PGC_GI::kCellPosition}};
}

uint32_t CHDPGCI::PreCompile()
{
    mCmdt.PreCompile();
    CHDDVDClass* const tables[4] = {&mCmdt, &mPgmap, &mCPbit, &mCPosit};
    PgcSubTables::PlaceOffsets(mGI.bytes, kHDPgcLayout, tables);
    return 0;
}

uint32_t CHDPGCI::Size()
{
    CHDDVDClass* const tables[4] = {&mCmdt, &mPgmap, &mCPbit, &mCPosit};
    return PgcSubTables::ByteSize(kHDPgcLayout, tables);
}

uint32_t CHDPGCI::WriteTo(CStdFile& file)
{
    CHDDVDClass* const tables[4] = {&mCmdt, &mPgmap, &mCPbit, &mCPosit};
    return PgcSubTables::Write(file, mGI.bytes, kHDPgcLayout, tables);
}

uint32_t CHDPGCI::ReadFrom(CStdFile& file)
{
    uint64_t start = 0;
    if (file.GetPos(&start) != 0)
        return RefuseRead("HD PGC: the file position cannot be had");
    HD_PGC_GI gi;
    if (ReadBytes(file, gi.bytes, HD_PGC_GI::kSize) != 0)
        return RefuseRead("HD PGC: general information: the file ends within its 304 bytes");
    mGI = gi;
    // Tables the record does not point at are empty.
    mCmdt.CopyFrom(CHDPGC_CMDT());
    mPgmap.SetNumPrograms(0);
    mCPbit.SetNumCells(0);
    mCPosit.SetNumCells(0);
    struct Table {
        uint32_t field;
        const char* name;
        uint32_t (*read)(CHDPGCI&, CStdFile&);
    } const tables[] = {
        {HD_PGC_GI::kCommandTable, "command table offset", [](CHDPGCI& p, CStdFile& f) { return p.mCmdt.ReadTable(f); }},
        {HD_PGC_GI::kProgramMap, "program map offset",
         [](CHDPGCI& p, CStdFile& f) { return p.mPgmap.ReadEntries(f, p.NumPrograms()); }},
        {HD_PGC_GI::kCellPlayback, "cell playback table offset",
         [](CHDPGCI& p, CStdFile& f) {
             if (p.mCPbit.ReadRecords(f, p.NumCells()) == 0)
                 return 0u;
             return RefuseRead("HD cell playback table: " + std::to_string(p.NumCells()) +
                               " entries run past the end of the file");
         }},
        {HD_PGC_GI::kCellPosition, "cell position table offset",
         [](CHDPGCI& p, CStdFile& f) {
             if (p.mCPosit.ReadRecords(f, p.NumCells()) == 0)
                 return 0u;
             return RefuseRead("HD cell position table: " + std::to_string(p.NumCells()) +
                               " entries run past the end of the file");
         }},
    };
    for (const Table& table : tables) {
        const uint16_t offset = Get16(mGI.bytes + table.field);
        if (offset == 0)
            continue;
        if (offset < HD_PGC_GI::kSize)
            return RefuseRead(std::string("HD PGC: ") + table.name + " " + std::to_string(offset) +
                              " is below the bound 304");
        if (file.Seek(start + offset) != 0)
            return RefuseRead(std::string("HD PGC: ") + table.name + " " + std::to_string(offset) +
                              " cannot be reached");
        if (const uint32_t r = table.read(*this, file))
            return r;
    }
    return 0;
}

// ---- Single commands ----

#define HD_CHECK_REG(name, value, bound)                                                                               \
    do {                                                                                                               \
        uint32_t status = 0;                                                                                           \
        if (overLimit(__func__, name, value, bound, &status))                                                          \
            return status;                                                                                             \
    } while (0)
#define HD_CHECK_OP(op)                                                                                                \
    do {                                                                                                               \
        uint32_t status = 0;                                                                                           \
        if (badOperator(__func__, op, &status))                                                                        \
            return status;                                                                                             \
    } while (0)

uint32_t CHDPGCI::SetCmdType1(HD_NAV_CMD& c, uint8_t g, uint16_t v)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType1(c, g, v);
}
uint32_t CHDPGCI::SetCmdType2(HD_NAV_CMD& c, uint16_t p)
{
    CPGCI::SetCmdType9(c);
    Put16(c.data() + 2, p);
    putSystemSpace(c, 0, 3, 0);
    return 0;
}
uint32_t CHDPGCI::SetCmdType3(HD_NAV_CMD& c, uint16_t p)
{
    CPGCI::SetCmdType3(c, p);
    Put16(c.data() + 6, p);
    return 0;
}
uint32_t CHDPGCI::SetCmdType4(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType4(c, g, v, p);
    Put16(c.data() + 6, p);
    return 0;
}
uint32_t CHDPGCI::SetCmdType5(HD_NAV_CMD& c, uint8_t g)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType5(c, g);
}
uint32_t CHDPGCI::SetCmdType6(HD_NAV_CMD& c, uint8_t d, uint8_t s)
{
    HD_CHECK_REG("gpDest", d, 15);
    HD_CHECK_REG("gpNum", s, 15);
    return CPGCI::SetCmdType6(c, d, s);
}
uint32_t CHDPGCI::SetCmdType7(HD_NAV_CMD& c, uint8_t g, uint16_t v)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType7(c, g, v);
}
uint32_t CHDPGCI::SetCmdType8(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t t)
{
    HD_CHECK_REG("gp1", g1, 15);
    HD_CHECK_REG("gp2", g2, 15);
    CPGCI::SetCmdType8(c, g1, g2, 0);
    Put16(c.data() + 4, t);
    return 0;
}
uint32_t CHDPGCI::SetCmdType9(HD_NAV_CMD& c) { return CPGCI::SetCmdType9(c); }
uint32_t CHDPGCI::SetCmdType10(HD_NAV_CMD& c, uint8_t g, uint8_t s)
{
    HD_CHECK_REG("gpNum", g, 15);
    HD_CHECK_REG("spNum", s, 23);
    return CPGCI::SetCmdType10(c, g, s);
}
uint32_t CHDPGCI::SetCmdType11(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t cell, uint8_t b)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType11(c, g, v, cell, b);
    putLinkNumber(c, cell, b);
    return 0;
}
uint32_t CHDPGCI::SetCmdType12(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t p, uint8_t r)
{
    HD_CHECK_REG("gpNum1", g1, 15);
    HD_CHECK_REG("gpNum2", g2, 15);
    CPGCI::SetCmdType12(c, g1, g2, p, 0);
    Put16(c.data() + 2, p);
    putSystemSpace(c, r, 3, 0);
    return 0;
}
uint32_t CHDPGCI::SetCmdType13(HD_NAV_CMD& c, uint16_t p, uint8_t r)
{
    CPGCI::SetCmdType13(c, p, 0);
    Put16(c.data() + 2, p);
    putSystemSpace(c, r, 3, 0);
    return 0;
}
uint32_t CHDPGCI::SetCmdType14(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t n, uint8_t b)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType14(c, g, v, n, b);
    putLinkNumber(c, n, b);
    return 0;
}
uint32_t CHDPGCI::SetCmdType15(HD_NAV_CMD& c, uint32_t w) { return CPGCI::SetCmdType15(c, w); }
uint32_t CHDPGCI::SetCmdType16(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType16(c, g, v, p);
    Put16(c.data() + 6, p);
    return 0;
}
uint32_t CHDPGCI::SetCmdType17(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint8_t s, uint16_t v)
{
    HD_CHECK_REG("gpNum1", g1, 15);
    HD_CHECK_REG("gpNum2", g2, 15);
    HD_CHECK_REG("spNum", s, 15);
    return CPGCI::SetCmdType17(c, g1, g2, s, v);
}
uint32_t CHDPGCI::SetCmdType18(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t cmp, uint16_t w)
{
    HD_CHECK_REG("gpNum1", g1, 15);
    HD_CHECK_REG("gpNum2", g2, 15);
    return CPGCI::SetCmdType18(c, g1, g2, cmp, w);
}
uint32_t CHDPGCI::SetCmdType19(HD_NAV_CMD& c, uint8_t g, uint16_t v)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType19(c, g, v);
}
uint32_t CHDPGCI::SetCmdType20(HD_NAV_CMD& c, uint8_t g, uint16_t v)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType20(c, g, v);
}
uint32_t CHDPGCI::SetCmdType21(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t l)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType21(c, g, v, 0);
    Put16(c.data() + 6, l);
    return 0;
}
uint32_t CHDPGCI::SetCmdType22(HD_NAV_CMD& c, uint8_t g, uint16_t v)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType22(c, g, v);
}
uint32_t CHDPGCI::SetCmdType23(HD_NAV_CMD& c, uint16_t l)
{
    CPGCI::SetCmdType23(c, 0);
    Put16(c.data() + 6, l);
    return 0;
}
uint32_t CHDPGCI::SetCmdType24(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t l)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType24(c, g, v, 0);
    Put16(c.data() + 6, l);
    return 0;
}
uint32_t CHDPGCI::SetCmdType25(HD_NAV_CMD& c, uint8_t g, uint16_t v)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType25(c, g, v);
}
uint32_t CHDPGCI::SetCmdType26(HD_NAV_CMD& c, uint8_t d, uint8_t s)
{
    HD_CHECK_REG("gpDest", d, 15);
    HD_CHECK_REG("spSource", s, 23);
    return CPGCI::SetCmdType26(c, d, s);
}
uint32_t CHDPGCI::SetCmdType27(HD_NAV_CMD& c, uint16_t t)
{
    CPGCI::SetCmdType27(c, 0);
    Put16(c.data() + 4, t);
    return 0;
}
uint32_t CHDPGCI::SetCmdType28(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType28(c, g, v, p);
    Put16(c.data() + 6, p);
    return 0;
}
uint32_t CHDPGCI::SetCmdType29(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t l)
{
    HD_CHECK_REG("gpNum", g, 15);
    CPGCI::SetCmdType29(c, g, v, 0);
    Put16(c.data() + 6, l);
    return 0;
}
uint32_t CHDPGCI::SetCmdType30(HD_NAV_CMD& c, uint16_t n, uint8_t b)
{
    CPGCI::SetCmdType30(c, n, b);
    putLinkNumber(c, n, b);
    return 0;
}
uint32_t CHDPGCI::SetCmdType31(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint16_t l)
{
    HD_CHECK_REG("gpNum", g, 15);
    HD_CHECK_OP(op);
    CPGCI::SetCmdType31(c, g, v, op, 0);
    Put16(c.data() + 6, l);
    return 0;
}
uint32_t CHDPGCI::SetCmdType32(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint16_t w)
{
    HD_CHECK_REG("gpNum", g, 15);
    HD_CHECK_OP(op);
    // The compare form of the special group with sub-operation 4.
    CPGCI::SetCmdType31(c, g, v, op, 0);
    c[1] = uint8_t((op << 4) + 0x84);
    Put16(c.data() + 6, w);
    return 0;
}
uint32_t CHDPGCI::SetCmdType33(HD_NAV_CMD& c) { return CPGCI::SetCmdType33(c); }
uint32_t CHDPGCI::SetCmdType34(HD_NAV_CMD& c, uint8_t vts, uint16_t t)
{
    CPGCI::SetCmdType9(c);
    Put16(c.data() + 2, t);
    putSystemSpace(c, vts, 2, 3);
    return 0;
}
uint32_t CHDPGCI::SetCmdType35(HD_NAV_CMD& c, uint16_t t)
{
    CPGCI::SetCmdType35(c, 0);
    Put16(c.data() + 4, t);
    return 0;
}
uint32_t CHDPGCI::SetCmdType36(HD_NAV_CMD& c) { return CPGCI::SetCmdType36(c); }
uint32_t CHDPGCI::SetCmdType37(HD_NAV_CMD& c) { return CPGCI::SetCmdType37(c); }
uint32_t CHDPGCI::SetCmdType38(HD_NAV_CMD& c) { return CPGCI::SetCmdType38(c); }
uint32_t CHDPGCI::SetCmdType39(HD_NAV_CMD& c, uint8_t g, uint8_t s)
{
    HD_CHECK_REG("gpNum", g, 15);
    HD_CHECK_REG("spNum", s, 23);
    return CPGCI::SetCmdType39(c, g, s);
}
uint32_t CHDPGCI::SetCmdType40(HD_NAV_CMD& c, uint8_t g, uint16_t v)
{
    HD_CHECK_REG("gpNum", g, 15);
    return CPGCI::SetCmdType40(c, g, v);
}
uint32_t CHDPGCI::SetCmdType41(HD_NAV_CMD& c, uint8_t level, uint16_t l)
{
    CPGCI::SetCmdType41(c, 0, 0);
    Put16(c.data() + 6, uint16_t((uint32_t(level) << 12) | l));
    return 0;
}
uint32_t CHDPGCI::SetCmdType42(HD_NAV_CMD& c, uint16_t cell, uint8_t b)
{
    CPGCI::SetCmdType42(c, cell, b);
    putLinkNumber(c, cell, b);
    return 0;
}
uint32_t CHDPGCI::SetCmdType43(HD_NAV_CMD& c, uint8_t g, uint8_t g2)
{
    HD_CHECK_REG("gpNum", g, 15);
    HD_CHECK_REG("gp2Num", g2, 23);
    return CPGCI::SetCmdType43(c, g, g2);
}
uint32_t CHDPGCI::SetSystemCmdType(HD_NAV_CMD& c, uint16_t w)
{
    CPGCI::SetSystemCmdType(c, w);
    putStreams(c, w);
    return 0;
}
uint32_t CHDPGCI::SetSystemAndLinkCmdType(HD_NAV_CMD& c, uint16_t w, uint16_t n, uint8_t b)
{
    CPGCI::SetSystemAndLinkCmdType(c, w, n, b);
    putStreams(c, w);
    putLinkNumber(c, n, b);
    return 0;
}

// ---- Command programs ----

namespace {

// One HD DVD command as a 64-bit word (byte 0 most significant).
template <class Build>
uint64_t chdpgciCommand(Build build)
{
    HD_NAV_CMD c{};
    build(c);
    return NavCmd::FromBytes(c.data());
}

// The registers a display condition may read: SPRM 0-23, GPRM 8-15 as 200-207, GPRM 0-15 as 220-235.
uint32_t chdpgciCheckCondition(uint16_t reg, uint16_t op)
{
    if (op > 6)
        return refuse("display condition: operator " + std::to_string(op) + " is outside the bounds 0 to 6");
    if (reg <= 23 || (reg >= 200 && reg <= 207) || (reg >= 220 && reg <= 235))
        return 0;
    return refuse("display condition: register " + std::to_string(reg) + " cannot be compared");
}

} // namespace

const CPGCCommandInstaller::CommandForms CHDPGCI::kHDForms = {
    [](uint32_t p) { return chdpgciCommand([p](HD_NAV_CMD& c) { CHDPGCI::SetCmdType2(c, uint16_t(p)); }); },
    [](uint32_t p, uint8_t r) { return chdpgciCommand([=](HD_NAV_CMD& c) { CHDPGCI::SetCmdType13(c, uint16_t(p), r); }); },
    [](uint32_t v) { return chdpgciCommand([v](HD_NAV_CMD& c) { CHDPGCI::SetCmdType34(c, uint8_t(v), 1); }); },
    [](uint32_t t) { return chdpgciCommand([t](HD_NAV_CMD& c) { CHDPGCI::SetCmdType27(c, uint16_t(t)); }); },
    [](uint8_t g1, uint8_t g2, uint32_t t) {
        return chdpgciCommand([=](HD_NAV_CMD& c) { CHDPGCI::SetCmdType8(c, g1, g2, uint16_t(t)); });
    },
    [](uint32_t t) { return chdpgciCommand([t](HD_NAV_CMD& c) { CHDPGCI::SetCmdType35(c, uint16_t(t)); }); },
    [](uint8_t level, uint8_t line) {
        return chdpgciCommand([=](HD_NAV_CMD& c) { CHDPGCI::SetCmdType41(c, level, line); });
    },
    [](uint16_t w) { return chdpgciCommand([w](HD_NAV_CMD& c) { CHDPGCI::SetSystemCmdType(c, w); }); },
    false, // the time-out jump starts at the first post-command
    true,  // indirect jumps read their target word out of a register cell
    true,  // a pre-script names its item by the item's own word
};

uint32_t CHDPGCI::InstallInlineButtonRouter1(uint16_t numButtons, uint32_t nextRouterPGC)
{
    if (numButtons > 30)
        return refuse("inline button router: " + std::to_string(numButtons) + " buttons, at most 30");
    return CPGCCommandInstaller::InstallInlineButtonRouter1(numButtons, nextRouterPGC);
}

uint32_t CHDPGCI::InstallInlineButtonRouter2(uint16_t numButtons)
{
    if (numButtons > 30)
        return refuse("inline button router: " + std::to_string(numButtons) + " buttons, at most 30");
    return CPGCCommandInstaller::InstallInlineButtonRouter2(numButtons);
}

uint32_t CHDPGCI::InsertMenuPreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                         uint16_t sub, int16_t relayPGC)
{
    if (const uint32_t status = chdpgciCheckCondition(reg, op))
        return status;
    return CPGCCommandInstaller::InsertMenuPreCondition(reg, value, op, kind, number, sub, uint16_t(relayPGC));
}

uint32_t CHDPGCI::InsertMoviePreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                          uint16_t sub, int16_t relayPGC)
{
    if (const uint32_t status = chdpgciCheckCondition(reg, op))
        return status;
    return CPGCCommandInstaller::InsertMoviePreCondition(reg, value, op, kind, number, sub, uint16_t(relayPGC));
}

uint32_t CHDPGCI::InstallVtsChapterRouterCmds(uint16_t numChapters, uint8_t, uint16_t, uint16_t target, uint8_t)
{
    if (numChapters >= 100)
        return refuse("chapter router: " + std::to_string(numChapters) + " chapters, at most 99");
    return CPGCCommandInstaller::InstallVtsChapterRouterCmds(numChapters, 0, 0, target);
}

uint32_t CHDPGCI::InstallHugeCmdSeqRouter(uint32_t, uint16_t numFurther, uint32_t firstRouterPGC, uint32_t perRouter)
{
    return CPGCCommandInstaller::InstallHugeCmdSeqRouter(0, numFurther, firstRouterPGC, perRouter);
}
