// Layer-break candidates of one volume, and the VOB table and VOB array of a laid-out volume (its
// CVOBLayout) through which candidates resolve to absolute sectors.
//
// A layout belongs to the formatter that laid the volume out (CUDFDVDFormatter::GetVOBLayout) and is
// handed to what reads it: that formatter's layer-break choices and its output job. Nothing is
// process-wide, so a volume laid out for one document never resolves another document's candidates.
//
// A candidate's block is relative to the first sector of VIDEO_TS.IFO (SD) or HV000I01.IFO (HD),
// except for breaks inside DVD-ROM data (kind -1), whose block is absolute. Switch-bit positions
// are (relative sector << 14) + bit index within the 2048-byte sector.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class CVOBLayout;

struct tLayerbreakRecord {
    int32_t kind = 0; // title-set number from 1, or -1 for DVD-ROM data
    uint32_t block = 0;
    bool isHD = false;
    QString trackName;
    QString name;
    bool isDefault = false;
    std::vector<uint64_t> switchBits;
};

class CLayerbreakArray {
public:
    virtual ~CLayerbreakArray() = default;

    size_t size() const { return mRecords.size(); }
    const tLayerbreakRecord& GetRecord(size_t index) const { return mRecords.at(index); }
    tLayerbreakRecord& GetRecord(size_t index) { return mRecords.at(index); }

    void AddLayerbreakEntry(int32_t kind, const QString& trackName, uint32_t block, const QString& name,
                            bool isDefault, bool isHD);
    // Adds a switch-bit position to the first record of that kind and block (none: nothing happens).
    void AddLayerbreakEntryBits(int32_t kind, uint32_t block, uint64_t position);
    void AddRecord(const tLayerbreakRecord& record);
    void ClearLayerbreakArray();
    void ClearDVDROMLayerbreakRecordsOnly();

    int GetNumVIDEO_TSLayerBreaks() const;
    int GetNumHVDVD_TSLayerBreaks() const;
    int GetNumDVDROMOnlyLayerBreaks() const;

    // The resolutions below read the given layout; without one (nothing laid out) only breaks inside
    // DVD-ROM data resolve.
    // The absolute sector of a record, 0 when its title set has no group in the VOB array.
    uint32_t GetRealSector(size_t index, const CVOBLayout* layout) const;
    // The index of the chosen candidate in [lo, hi), or -1 (see the formatter's layer-break rules).
    int32_t GetAutoSector(uint32_t lo, uint32_t hi, uint32_t& sector, bool onlyDefault, const CVOBLayout* layout) const;
    void GetSwitchBitSectors(size_t index, std::vector<uint32_t>& out, const CVOBLayout* layout) const;
    void GetSwitchBitOffsets(size_t index, std::vector<uint32_t>& out, const CVOBLayout* layout) const;

private:
    bool Resolve(const tLayerbreakRecord& record, uint32_t& sector, const CVOBLayout* layout) const;
    std::vector<tLayerbreakRecord> mRecords;
};

struct tVOBFileRecord {
    std::string name; // as in the volume, e.g. VTS_01_1.VOB
    uint32_t firstSector = 0;
    uint32_t lastSector = 0;
    uint32_t ifoSector = 0;
    bool isHD = false;
};

// One file of a VIDEO_TS or HVDVD_TS folder, in folder order, as the image's file tree lays it out.
struct tVOBTableSourceFile {
    std::string name;
    uint32_t firstSector = 0;
    uint32_t sectorCount = 0;
};

class CDirNode;

class CVOBTable {
public:
    // Clears the table and its IFO sectors, then adds the VOB and EVO files of the laid-out VIDEO_TS and HVDVD_TS folders.
    void GenerateVOBTable(CDirNode* root);

    // The two passes over one folder's files, in folder order (the table is not cleared).
    void GenerateVOBTableForVIDEO_TS(const std::vector<tVOBTableSourceFile>& files);
    void GenerateVOBTableForHVDVD_TS(const std::vector<tVOBTableSourceFile>& files);

    void AddVOBFile(const tVOBFileRecord& record) { mRecords.push_back(record); }
    void Sort();
    void ClearVOBTable() { mRecords.clear(); }
    void FixupVOBTableSectors(int32_t delta);
    const std::vector<tVOBFileRecord>& Records() const { return mRecords; }

    // The first sectors of VIDEO_TS.IFO and HV000I01.IFO, set by the generation when it meets them.
    uint32_t mVIDEO_TS_IFO_LSN = 0;
    uint32_t mHV000I01_IFO_LSN = 0;

private:
    std::vector<tVOBFileRecord> mRecords;
};

struct tVTSRecord {
    int32_t titleSet = 0; // 0 for the menu group
    uint32_t ifoSector = 0;
    uint32_t firstSector = 0;
    uint32_t lastSector = 0;
    bool isHD = false;
};

class CVOBArray {
public:
    // Sorts the table and condenses it into one group per title set and side.
    void BuildVOBArray(CVOBTable& table);
    const std::vector<tVTSRecord>& GetVOBArrayVector() const { return mGroups; }
    void FixupVOBArraySectors(int32_t delta);
    int GetUsedVOBs(uint32_t first, uint32_t count) const;
    bool FindVOBEntry(uint32_t sector, tVTSRecord& out) const;
    bool IsBuilt() const { return mBuilt; }

private:
    std::vector<tVTSRecord> mGroups;
    bool mBuilt = false;
};

// The VOB table and VOB array of one laid-out volume.
class CVOBLayout {
public:
    // Generates the table from the laid-out file tree and builds the array from it.
    void Generate(CDirNode* root);
    // The layer switch moved the files by delta sectors.
    void FixupSectors(int32_t delta);

    CVOBTable table;
    CVOBArray array;
};
