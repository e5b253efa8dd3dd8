#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include <algorithm>
#include <strings.h>

namespace {

bool hasPrefixNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool equalsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

int twoDigits(const std::string& s, size_t pos)
{
    if (s.size() < pos + 2 || !isdigit(static_cast<unsigned char>(s[pos])) || !isdigit(static_cast<unsigned char>(s[pos + 1])))
        return 0;
    return (s[pos] - '0') * 10 + (s[pos + 1] - '0');
}

} // namespace

// ---- CLayerbreakArray ----

void CLayerbreakArray::AddLayerbreakEntry(int32_t kind, const QString& trackName, uint32_t block, const QString& name,
                                          bool isDefault, bool isHD)
{
    tLayerbreakRecord r;
    r.kind = kind;
    r.block = block;
    r.isHD = isHD;
    r.trackName = trackName;
    r.name = name;
    r.isDefault = isDefault;
    mRecords.push_back(std::move(r));
}

void CLayerbreakArray::AddLayerbreakEntryBits(int32_t kind, uint32_t block, uint64_t position)
{
    for (tLayerbreakRecord& r : mRecords) {
        if (r.kind == kind && r.block == block) {
            r.switchBits.push_back(position);
            return;
        }
    }
}

void CLayerbreakArray::AddRecord(const tLayerbreakRecord& record)
{
    mRecords.push_back(record);
}

void CLayerbreakArray::ClearLayerbreakArray()
{
    mRecords.clear();
}

void CLayerbreakArray::ClearDVDROMLayerbreakRecordsOnly()
{
    std::erase_if(mRecords, [](const tLayerbreakRecord& r) { return r.kind == -1; });
}

int CLayerbreakArray::GetNumVIDEO_TSLayerBreaks() const
{
    return int(std::count_if(mRecords.begin(), mRecords.end(), [](auto& r) { return r.kind != -1 && !r.isHD; }));
}

int CLayerbreakArray::GetNumHVDVD_TSLayerBreaks() const
{
    return int(std::count_if(mRecords.begin(), mRecords.end(), [](auto& r) { return r.kind != -1 && r.isHD; }));
}

int CLayerbreakArray::GetNumDVDROMOnlyLayerBreaks() const
{
    return int(std::count_if(mRecords.begin(), mRecords.end(), [](auto& r) { return r.kind == -1; }));
}

bool CLayerbreakArray::Resolve(const tLayerbreakRecord& record, uint32_t& sector, const CVOBLayout* layout) const
{
    if (record.kind == -1) {
        sector = record.block;
        return true;
    }
    if (!layout)
        return false;
    for (const tVTSRecord& g : layout->array.GetVOBArrayVector()) {
        if (g.isHD == record.isHD && g.titleSet == record.kind) {
            sector = record.block + (record.isHD ? layout->table.mHV000I01_IFO_LSN : layout->table.mVIDEO_TS_IFO_LSN);
            return true;
        }
    }
    return false;
}

uint32_t CLayerbreakArray::GetRealSector(size_t index, const CVOBLayout* layout) const
{
    uint32_t sector = 0;
    return Resolve(mRecords.at(index), sector, layout) ? sector : 0;
}

int32_t CLayerbreakArray::GetAutoSector(uint32_t lo, uint32_t hi, uint32_t& sector, bool onlyDefault,
                                        const CVOBLayout* layout) const
{
    int32_t result = -1;
    for (size_t i = 0; i < mRecords.size(); ++i) {
        const tLayerbreakRecord& r = mRecords[i];
        if (onlyDefault && !r.isDefault)
            continue;
        uint32_t s = 0;
        if (!Resolve(r, s, layout) || s < lo || s >= hi)
            continue;
        sector = s;
        result = int32_t(i);
        if (r.kind == -1) // a break inside DVD-ROM data ends the walk at once
            break;
    }
    return result;
}

void CLayerbreakArray::GetSwitchBitSectors(size_t index, std::vector<uint32_t>& out, const CVOBLayout* layout) const
{
    const tLayerbreakRecord& r = mRecords.at(index);
    uint32_t sector = 0;
    if (r.kind == -1 || !Resolve(r, sector, layout))
        return;
    const uint32_t base = r.isHD ? layout->table.mHV000I01_IFO_LSN : layout->table.mVIDEO_TS_IFO_LSN;
    for (uint64_t position : r.switchBits)
        out.push_back(uint32_t(position >> 14) + base);
}

void CLayerbreakArray::GetSwitchBitOffsets(size_t index, std::vector<uint32_t>& out, const CVOBLayout* layout) const
{
    const tLayerbreakRecord& r = mRecords.at(index);
    if (!layout)
        return;
    const auto& groups = layout->array.GetVOBArrayVector();
    // A group that stands for the record's title set, on either side.
    if (std::none_of(groups.begin(), groups.end(), [&](const tVTSRecord& g) { return g.titleSet == r.kind; }))
        return;
    for (uint64_t position : r.switchBits)
        out.push_back(uint32_t(position & 0x3FFF));
}

// ---- CVOBTable ----

void CVOBTable::GenerateVOBTableForVIDEO_TS(const std::vector<tVOBTableSourceFile>& files)
{
    uint32_t currentIFO = 0;
    for (const tVOBTableSourceFile& f : files) {
        const std::string ext = extensionOf(f.name);
        if (equalsNoCase(ext, "IFO")) {
            currentIFO = f.firstSector;
            if (hasPrefixNoCase(f.name, "VIDEO_TS"))
                mVIDEO_TS_IFO_LSN = f.firstSector;
        } else if (equalsNoCase(ext, "VOB") && f.name.size() == 12 && hasPrefixNoCase(f.name, "VTS_") &&
                   mVIDEO_TS_IFO_LSN != 0) {
            AddVOBFile({f.name, f.firstSector, f.firstSector + f.sectorCount - 1, currentIFO, false});
        }
    }
}

void CVOBTable::GenerateVOBTableForHVDVD_TS(const std::vector<tVOBTableSourceFile>& files)
{
    uint32_t currentIFO = 0;
    for (const tVOBTableSourceFile& f : files) {
        const std::string ext = extensionOf(f.name);
        if (equalsNoCase(ext, "IFO")) {
            currentIFO = f.firstSector;
            if (hasPrefixNoCase(f.name, "HV000I01"))
                mHV000I01_IFO_LSN = f.firstSector;
        } else if (equalsNoCase(ext, "EVO") && f.name.size() == 12 && hasPrefixNoCase(f.name, "HV") &&
                   (toupper(static_cast<unsigned char>(f.name[5])) == 'M' ||
                    toupper(static_cast<unsigned char>(f.name[5])) == 'T') &&
                   !equalsNoCase(f.name, "HV000M02.EVO") && mHV000I01_IFO_LSN != 0) {
            AddVOBFile({f.name, f.firstSector, f.firstSector + f.sectorCount - 1, currentIFO, true});
        }
    }
}

void CVOBTable::Sort()
{
    std::sort(mRecords.begin(), mRecords.end(),
              [](const tVOBFileRecord& a, const tVOBFileRecord& b) { return a.firstSector < b.firstSector; });
}

void CVOBTable::FixupVOBTableSectors(int32_t delta)
{
    for (tVOBFileRecord& r : mRecords) {
        r.firstSector += uint32_t(delta);
        r.lastSector += uint32_t(delta);
        r.ifoSector += uint32_t(delta);
    }
}

// ---- CVOBArray ----

void CVOBArray::BuildVOBArray(CVOBTable& table)
{
    mGroups.clear();
    table.Sort();
    tVTSRecord pending;
    pending.titleSet = -1;
    bool seenHD = false;
    auto push = [&] {
        if (pending.titleSet >= 0)
            mGroups.push_back(pending);
    };
    for (const tVOBFileRecord& f : table.Records()) {
        int g = 0;
        if (hasPrefixNoCase(f.name, "VIDEO_TS") || hasPrefixNoCase(f.name, "HV000M02"))
            g = 0;
        else if (!f.name.empty() && f.name[0] == 'V')
            g = twoDigits(f.name, 4);
        else if (!f.name.empty() && f.name[0] == 'H')
            g = twoDigits(f.name, 3);
        if (!seenHD && !f.name.empty() && f.name[0] == 'H') {
            // An HD group never merges with an SD group.
            seenHD = true;
            push();
            pending = tVTSRecord();
            pending.titleSet = -1;
        }
        if (g == pending.titleSet) {
            pending.lastSector = f.lastSector;
        } else {
            push();
            pending = tVTSRecord{g, f.ifoSector, f.firstSector, f.lastSector, f.isHD};
        }
    }
    push();
    mBuilt = true;
}

void CVOBArray::FixupVOBArraySectors(int32_t delta)
{
    for (tVTSRecord& g : mGroups) {
        g.firstSector += uint32_t(delta);
        g.lastSector += uint32_t(delta);
        g.ifoSector += uint32_t(delta);
    }
}

int CVOBArray::GetUsedVOBs(uint32_t first, uint32_t count) const
{
    return int(std::count_if(mGroups.begin(), mGroups.end(), [&](const tVTSRecord& g) {
        return g.lastSector >= first && uint64_t(g.firstSector) <= uint64_t(first) + count;
    }));
}

bool CVOBArray::FindVOBEntry(uint32_t sector, tVTSRecord& out) const
{
    for (const tVTSRecord& g : mGroups) {
        if (g.firstSector <= sector && sector <= g.lastSector) {
            out = g;
            return true;
        }
    }
    return false;
}

// ---- CVOBLayout ----

void CVOBLayout::Generate(CDirNode* root)
{
    table.GenerateVOBTable(root);
    array.BuildVOBArray(table);
}

void CVOBLayout::FixupSectors(int32_t delta)
{
    array.FixupVOBArraySectors(delta);
    table.FixupVOBTableSectors(delta);
}
