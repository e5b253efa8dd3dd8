#include "Compiler/CPGCI.h"

#include "Compiler/CVobuTable.h"
#include "Compiler/PgcSubTables.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstring>
#include <new>
#include <string>

using namespace IfoBytes;

bool CPGCI::mIsPALSystem = false;

namespace {

constexpr uint32_t kCPGCIPrecondition = 0xC1030006u; // COMP_INTERNAL_ERR

uint32_t seekTo(CStdFile& file, uint64_t position)
{
    return file.Seek(position) == 0 ? 0 : CDVDClass::kFileWriteError;
}

} // namespace

// ---- Command table ----

uint32_t CPGC_CMDT::Size()
{
    const uint32_t n = NumCommands();
    return n ? mLayout.headerSize + 8 * n : 0;
}

uint32_t CPGC_CMDT::PreCompile()
{
    Put16(mHeader + mLayout.headerSize - 2, uint16_t(Size() ? Size() - 1 : 0));
    return 0;
}

uint32_t CPGC_CMDT::WriteTo(CStdFile& file)
{
    if (Size() == 0)
        return 0;
    if (const uint32_t r = WriteBytes(file, mHeader, mLayout.headerSize))
        return r;
    for (const auto& [area, count] : {std::pair{mPre, NumPre()}, {mPost, NumPost()}, {mCell, NumCell()}})
        for (uint16_t i = 0; i < count; ++i)
            if (const uint32_t r = WriteBytes(file, area[i].data(), 8))
                return r;
    return 0;
}

uint32_t CPGC_CMDT::ReadFrom(CStdFile& file, const PGC_GI&)
{
    return ReadTable(file);
}

uint32_t CPGC_CMDT::ReadTable(CStdFile& file)
{
    const std::string table = mLayout.name;
    uint8_t header[kMaxHeaderSize] = {};
    if (ReadBytes(file, header, mLayout.headerSize) != 0)
        return RefuseRead(table + ": header: the file ends within its " + std::to_string(mLayout.headerSize) + " bytes");
    const char* names[3] = {"pre-command count", "post-command count", "cell-command count"};
    for (int k = 0; k < 3; ++k)
        if (mLayout.refuseLongLists && Get16(header + 2 * k) > kSlots) {
            std::memset(mHeader, 0, kMaxHeaderSize); // nothing read: no commands
            return RefuseRead(table + ": " + names[k] + " " + std::to_string(Get16(header + 2 * k)) +
                              " exceeds the bound " + std::to_string(kSlots));
        }
    std::memcpy(mHeader, header, kMaxHeaderSize);
    // Counts beyond the slots are cut to them, so that a damaged table never writes past an area.
    SetNumPre(Get16(header));
    SetNumPost(Get16(header + 2));
    SetNumCell(Get16(header + 4));
    const char* lists[3] = {"pre-commands", "post-commands", "cell commands"};
    NAV_CMD* areas[3] = {mPre, mPost, mCell};
    const uint16_t counts[3] = {NumPre(), NumPost(), NumCell()};
    for (int list = 0; list < 3; ++list)
        for (uint16_t i = 0; i < counts[list]; ++i)
            if (ReadBytes(file, areas[list][i].data(), 8) != 0) {
                // The counts keep to what was read: this list up to here, the later lists empty.
                const uint16_t kept[3] = {list == 0 ? i : counts[0], list == 1 ? i : list < 1 ? uint16_t(0) : counts[1],
                                          list == 2 ? i : uint16_t(0)};
                SetNumPre(kept[0]);
                SetNumPost(kept[1]);
                SetNumCell(kept[2]);
                return RefuseRead(table + ": " + lists[list] + ": command " + std::to_string(i + 1) + " of " +
                                  std::to_string(counts[list]) + " is cut short by the end of the file");
            }
    return 0;
}

void CPGC_CMDT::CopyFrom(const CPGC_CMDT& other)
{
    std::memcpy(mHeader, other.mHeader, kMaxHeaderSize);
    std::copy(std::begin(other.mPre), std::end(other.mPre), mPre);
    std::copy(std::begin(other.mPost), std::end(other.mPost), mPost);
    std::copy(std::begin(other.mCell), std::end(other.mCell), mCell);
}

// ---- Program map ----

void CPGC_PGMAP::SetNumPrograms(uint8_t n)
{
    mLength = n;
    mMap.assign(size_t(n) + 1, 0);
    for (uint8_t i = 0; i < n; ++i)
        mMap[i] = uint8_t(i + 1);
}

void CPGC_PGMAP::SetMapEntry(uint8_t program, uint8_t cell)
{
    if (program < mLength)
        mMap[program] = cell;
}

void CPGC_PGMAP::CopyFrom(const CPGC_PGMAP& other)
{
    mMap = other.mMap;
    mLength = other.mLength;
}

uint32_t CPGC_PGMAP::Size()
{
    return (uint32_t(mLength) + 1) & ~1u;
}

uint32_t CPGC_PGMAP::WriteTo(CStdFile& file)
{
    return Size() ? WriteBytes(file, mMap.data(), Size()) : 0;
}

uint32_t CPGC_PGMAP::ReadFrom(CStdFile& file, const PGC_GI& gi)
{
    SetNumPrograms(gi.bytes[PGC_GI::kNumPrograms] & 0x7F);
    if (Size() == 0)
        return 0;
    std::vector<uint8_t> bytes(Size());
    if (const uint32_t r = ReadBytes(file, bytes.data(), Size()))
        return r;
    std::memcpy(mMap.data(), bytes.data(), mLength);
    return 0;
}

// ---- Cell tables ----

template <uint32_t RecordSize, uint32_t CountOffset>
uint32_t CPGCRecordTable<RecordSize, CountOffset>::SetNumCells(uint16_t n)
{
    try {
        if (n == 0) {
            std::vector<uint8_t>().swap(mRecords);
        } else {
            mRecords.resize(size_t(n) * RecordSize, 0);
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    mCount = n;
    return 0;
}

template <uint32_t RecordSize, uint32_t CountOffset>
uint32_t CPGCRecordTable<RecordSize, CountOffset>::WriteTo(CStdFile& file)
{
    return Size() ? WriteBytes(file, mRecords.data(), Size()) : 0;
}

template <uint32_t RecordSize, uint32_t CountOffset>
uint32_t CPGCRecordTable<RecordSize, CountOffset>::ReadFrom(CStdFile& file, const PGC_GI& gi)
{
    return ReadRecords(file, gi.bytes[CountOffset]);
}

template <uint32_t RecordSize, uint32_t CountOffset>
uint32_t CPGCRecordTable<RecordSize, CountOffset>::ReadRecords(CStdFile& file, uint16_t count)
{
    if (const uint32_t r = SetNumCells(count))
        return r;
    return Size() ? ReadBytes(file, mRecords.data(), Size()) : 0;
}

template class CPGCRecordTable<24, PGC_GI::kNumCells>;
template class CPGCRecordTable<4, PGC_GI::kNumCells>;
template class CPGCRecordTable<28, PGC_GI::kNumCells>; // the HD DVD cell playback entry

// ---- Program chain ----

CPGCI::CPGCI() : CPGCCommandInstaller(kDVDForms)
{
    mGI.bytes[PGC_GI::kPlaybackTime + 3] = mIsPALSystem ? 0x40 : 0xC0;
}

void CPGCI::SetNumPrograms(uint8_t n)
{
    uint8_t& field = mGI.bytes[PGC_GI::kNumPrograms];
    field = uint8_t((field & 0x80) | (n & 0x7F));
    mPgmap.SetNumPrograms(n & 0x7F);
}

void CPGCI::SetNumCells(uint16_t n)
{
    mGI.bytes[PGC_GI::kNumCells] = uint8_t(n);
    if (mCPosit.SetNumCells(n) == 0)
        mCPbit.SetNumCells(n);
}

uint32_t CPGCI::InitCell(uint16_t vobId, uint16_t cellId, uint16_t cellNum, const CVobuTable* vobuTable,
                         uint64_t startSCR, uint64_t endSCR, ETimeCodeFormat format, uint8_t stillTime)
{
    TSAssert(vobuTable && "vobuTable");
    TSAssert(cellNum < mCPbit.GetNumCells() && "cellNum<mCPbit.GetNumCells()");
    if (!vobuTable || cellNum >= mCPbit.GetNumCells() || cellNum >= mCPosit.GetNumCells() ||
        vobuTable->GetNumVobus() == 0)
        return kCPGCIPrecondition;
    const uint64_t endFrames = CVobuTable::SCRToFrames(endSCR, format);
    TSAssert(endFrames != 0 && "outFrame");
    if (endFrames == 0)
        return kCPGCIPrecondition;
    const uint32_t first = vobuTable->GetIndexAtSCR(startSCR);
    const uint32_t stop = vobuTable->GetStopIndexAtSCR(endSCR);
    const uint32_t last = stop < first ? first : stop;
    if (first >= vobuTable->GetNumVobus() || last >= vobuTable->GetNumVobus())
        return kCPGCIPrecondition;

    uint8_t* pbi = mCPbit.Record(cellNum);
    std::memset(pbi, 0, 24);
    CTimeCode time(format == kTimeCode25 ? kTimeCode25 : kTimeCode30);
    time.SetFromTotalFrames(int64_t(CVobuTable::SCRToFrames(CellPlaySCR(*vobuTable, first, last, endSCR), format)));
    PB_TIME_STRUCT pb;
    time.FillPBTimeStruct(&pb);
    pbi[4] = pb.hours;
    pbi[5] = pb.minutes;
    pbi[6] = pb.seconds;
    pbi[7] = pb.frames;

    bool seamless = false;
    if (cellNum > 0) {
        const uint8_t* previous = mCPbit.Record(uint16_t(cellNum - 1));
        seamless = previous[2] == 0 && previous[3] == 0;
    }
    pbi[0] = uint8_t((seamless ? 0x08 : 0) | (cellNum == 0 ? 0x02 : 0));
    pbi[2] = stillTime;
    Put32(pbi + 8, vobuTable->GetVobuStartBlock(first));
    Put32(pbi + 16, vobuTable->GetVobuStartBlock(last));
    Put32(pbi + 20, vobuTable->GetVobuEndBlock(last));

    uint8_t* posi = mCPosit.Record(cellNum);
    Put16(posi, uint16_t(vobId + 1));
    posi[2] = 0;
    posi[3] = uint8_t(cellId + 1);
    return 0;
}

void CPGCI::InitCellCommand(uint16_t cellNum, uint16_t cmdNum)
{
    if (uint8_t* pbi = mCPbit.Record(cellNum))
        pbi[3] = uint8_t(cmdNum);
}

void CPGCI::SetPlaybackTime(const PB_TIME_STRUCT& time)
{
    uint8_t* p = mGI.bytes + PGC_GI::kPlaybackTime;
    p[0] = time.hours;
    p[1] = time.minutes;
    p[2] = time.seconds;
    p[3] = time.frames;
}

void CPGCI::SetupStill(const PGC_SP_PLTSET_STRUCT& palette, const PB_TIME_STRUCT& time, uint32_t startSector,
                       uint32_t endSector, uint16_t vobId, uint8_t stillTime)
{
    SetNumCells(1);
    SetNumPrograms(1);
    SetPlaybackTime(time);
    InitPalette(palette);
    if (uint8_t* pbi = mCPbit.Record(0)) {
        std::memset(pbi, 0, 24);
        pbi[0] = 0x02;
        pbi[2] = stillTime;
        pbi[4] = time.hours;
        pbi[5] = time.minutes;
        pbi[6] = time.seconds;
        pbi[7] = time.frames;
        Put32(pbi + 8, startSector);
        Put32(pbi + 16, startSector);
        Put32(pbi + 20, endSector);
    }
    if (uint8_t* posi = mCPosit.Record(0)) {
        Put16(posi, vobId);
        posi[2] = 0;
        posi[3] = 1;
    }
}

void CPGCI::SetUOP(uint32_t mask)
{
    const uint32_t old = Get32(mGI.bytes + PGC_GI::kUOP);
    const uint32_t kept = 0x01FFFFEFu; // bits 0-3 and 5-24
    Put32(mGI.bytes + PGC_GI::kUOP, (mask & kept) | (old & 0x10u));
}

void CPGCI::SetNumAudioTracks(uint8_t numTracks, uint32_t mask)
{
    TSAssert(numTracks <= 8 && "numTracks<=8");
    numTracks = std::min<uint8_t>(numTracks, 8);
    uint8_t* entries = mGI.bytes + PGC_GI::kAudioControl;
    for (int k = 0; k < 8; ++k)
        entries[2 * k] &= uint8_t(~0x87);
    int k = 0;
    for (uint8_t i = 0; i < numTracks; ++i)
        if (mask & (1u << i))
            entries[2 * k++] |= uint8_t(0x80 | i);
}

void CPGCI::SetNumSubTitleTracks(uint8_t numTracks, uint32_t mask)
{
    TSAssert(numTracks <= 32 && "numTracks<=32");
    numTracks = std::min<uint8_t>(numTracks, 32);
    uint8_t* entries = mGI.bytes + PGC_GI::kSubpictureControl;
    for (int n = 0; n < 32; ++n)
        entries[4 * n] &= uint8_t(~0x9F);
    for (uint8_t i = 0; i < numTracks; ++i)
        if (mask & (1u << i))
            entries[4 * i] |= uint8_t(0x80 | i);
}

void CPGCI::SetSubTitleTrackStreamNumber(uint8_t trackNum, uint8_t stream4x3, uint8_t streamWide,
                                         uint8_t streamLetterbox, uint8_t streamPanScan)
{
    TSAssert(trackNum < 32 && "trackNum<32");
    if (trackNum >= 32)
        return;
    uint8_t* entry = mGI.bytes + PGC_GI::kSubpictureControl + 4 * trackNum;
    const uint8_t streams[4] = {stream4x3, streamWide, streamLetterbox, streamPanScan};
    for (int b = 0; b < 4; ++b)
        entry[b] = uint8_t((entry[b] & 0xE0) | (streams[b] & 0x1F));
}

void CPGCI::CopyTrackProps(CPGCI& other) const
{
    const uint8_t* from = mGI.bytes;
    uint8_t* to = other.mGI.bytes;
    for (int k = 0; k < 8; ++k) {
        uint8_t& b = to[PGC_GI::kAudioControl + 2 * k];
        b = uint8_t((b & ~0x87) | (from[PGC_GI::kAudioControl + 2 * k] & 0x87));
    }
    for (int n = 0; n < 32; ++n) {
        const uint32_t at = PGC_GI::kSubpictureControl + 4 * n;
        to[at] = uint8_t((to[at] & ~0x9F) | (from[at] & 0x9F));
        for (int b = 1; b < 4; ++b)
            to[at + b] = uint8_t((to[at + b] & ~0x1F) | (from[at + b] & 0x1F));
    }
}

void CPGCI::InitPalette(const PGC_SP_PLTSET_STRUCT& palette)
{
    std::memcpy(mGI.bytes + PGC_GI::kPalette, palette.entries, sizeof(palette.entries));
}

void CPGCI::CopyFrom(const CPGCI& other)
{
    mGI = other.mGI;
    mCmdt.CopyFrom(other.mCmdt);
    mPgmap.CopyFrom(other.mPgmap);
    mCPbit.CopyFrom(other.mCPbit);
    mCPosit.CopyFrom(other.mCPosit);
}

namespace {
constexpr PgcLayout kDVDPgcLayout{PGC_GI::kSize,
                                  {PGC_GI::kCommandTable, PGC_GI::kProgramMap, PGC_GI::kCellPlayback,
                                   PGC_GI::kCellPosition}};
}

uint32_t CPGCI::PreCompile()
{
    mCmdt.PreCompile();
    CDVDClass* const tables[4] = {&mCmdt, &mPgmap, &mCPbit, &mCPosit};
    PgcSubTables::PlaceOffsets(mGI.bytes, kDVDPgcLayout, tables);
    return 0;
}

uint32_t CPGCI::Size()
{
    CDVDClass* const tables[4] = {&mCmdt, &mPgmap, &mCPbit, &mCPosit};
    return PgcSubTables::ByteSize(kDVDPgcLayout, tables);
}

uint32_t CPGCI::WriteTo(CStdFile& file)
{
    CDVDClass* const tables[4] = {&mCmdt, &mPgmap, &mCPbit, &mCPosit};
    return PgcSubTables::Write(file, mGI.bytes, kDVDPgcLayout, tables);
}

uint32_t CPGCI::ReadFrom(CStdFile& file)
{
    uint64_t start = 0;
    if (file.GetPos(&start) != 0)
        return kFileWriteError;
    PGC_GI gi;
    if (const uint32_t r = ReadBytes(file, gi.bytes, PGC_GI::kSize))
        return r;
    mGI = gi;
    // Tables the record does not point at are empty.
    mCmdt.CopyFrom(CPGC_CMDT());
    mPgmap.SetNumPrograms(0);
    mCPbit.SetNumCells(0);
    mCPosit.SetNumCells(0);
    struct Table {
        uint32_t field;
        uint32_t (*read)(CPGCI&, CStdFile&);
    } const tables[] = {
        {PGC_GI::kCommandTable, [](CPGCI& p, CStdFile& f) { return p.mCmdt.ReadFrom(f, p.mGI); }},
        {PGC_GI::kProgramMap, [](CPGCI& p, CStdFile& f) { return p.mPgmap.ReadFrom(f, p.mGI); }},
        {PGC_GI::kCellPlayback, [](CPGCI& p, CStdFile& f) { return p.mCPbit.ReadFrom(f, p.mGI); }},
        {PGC_GI::kCellPosition, [](CPGCI& p, CStdFile& f) { return p.mCPosit.ReadFrom(f, p.mGI); }},
    };
    for (const Table& table : tables) {
        const uint16_t address = Get16(mGI.bytes + table.field);
        if (address == 0)
            continue;
        if (const uint32_t r = seekTo(file, start + address))
            return r;
        if (const uint32_t r = table.read(*this, file))
            return r;
    }
    return 0;
}
