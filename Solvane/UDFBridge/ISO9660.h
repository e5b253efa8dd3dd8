// The ISO 9660 (ECMA-119) side of the bridge image, with its Joliet supplement: volume descriptors,
// the set terminator, path tables in both byte orders and the directory records of each directory.
#pragma once

#include "Support/RecordingDate.h"
#include "UDFBridge/UDFDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

class CDirNode;
class CFileNode;

class C9660PrimaryVolumeDescriptor : public CUDFObject {
public:
    C9660PrimaryVolumeDescriptor();
    virtual void SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter, uint32_t volumeSpaceSize,
                                    uint32_t pathTableSize, uint32_t typeLSector, uint32_t typeMSector,
                                    uint32_t rootSector, uint32_t rootSize);
    void GetValuesIntoBuffer(uint8_t** sectors) override;
    void WriteValues(CUDFBuilder* builder) override;
    bool SetValuesFromData(const uint8_t* data);
    const uint8_t* GetBytes() const { return mDescriptor; }

protected:
    uint8_t mDescriptor[2048];
};

class C9660PrimaryVolumeDescriptorJoliet : public C9660PrimaryVolumeDescriptor {
public:
    void SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter, uint32_t volumeSpaceSize,
                            uint32_t pathTableSize, uint32_t typeLSector, uint32_t typeMSector, uint32_t rootSector,
                            uint32_t rootSize) override;
};

class C9660VDSTerminator : public CUDFObject {
public:
    C9660VDSTerminator();
    void SetValuesFromFiles(uint32_t sector);
    void GetValuesIntoBuffer(uint8_t** sectors) override;
    void WriteValues(CUDFBuilder* builder) override;
    const uint8_t* GetBytes() const { return mDescriptor; }

private:
    uint8_t mDescriptor[2048];
};

class C9660PathTable : public CUDFObject {
public:
    C9660PathTable(uint32_t size, uint8_t bigEndian);
    virtual void SetValuesFromFiles(uint32_t sector, uint8_t bigEndian, CDirNode* root);
    static uint32_t CalcPathTableSize(CDirNode* root);
    void SetPathTableRecord(uint32_t& cursor, uint8_t nameLength, uint32_t extent, uint16_t parentNumber,
                            const uint8_t* name);
    static bool SetValuesForNode(CFileNode* node, void* context, int32_t parentNumber, int32_t ownNumber);

    void GetValuesIntoBuffer(uint8_t** sectors) override;
    void WriteValues(CUDFBuilder* builder) override;
    int GetValuesIntoBuffer0(uint8_t** sectors);
    bool SetValuesFromData(const uint8_t* data);
    bool SetValuesFromData(uint8_t** sectors, uint32_t firstIndex);
    const uint8_t* GetFirstPathTableRecord() const { return mTableSize ? mTable.data() : nullptr; }
    const uint8_t* GetNextPathTableRecord(const uint8_t* record) const;
    uint32_t GetLSN() const { return m_nLocation; }
    const std::vector<uint8_t>& GetTable() const { return mTable; }

protected:
    uint8_t mBigEndian;
    std::vector<uint8_t> mTable;
    uint32_t mTableSize;
    uint32_t mCursor = 0;
};

class C9660JolietPathTable : public C9660PathTable {
public:
    C9660JolietPathTable(uint32_t size, uint8_t bigEndian) : C9660PathTable(size, bigEndian) {}
    void SetValuesFromFiles(uint32_t sector, uint8_t bigEndian, CDirNode* root) override;
    static uint32_t CalcPathTableSize(CDirNode* root);
    static bool SetJolietValuesForNode(CFileNode* node, void* context, int32_t parentNumber, int32_t ownNumber);
};

class C9660Directory : public CUDFObject {
public:
    C9660Directory(uint32_t size, uint32_t sector);
    virtual void SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter, CDirNode* dir);
    // moreFlags are ORed into the file flags (the multi-extent flag of a file section but the last).
    virtual void SetDirectoryRecord(uint32_t& cursor, uint32_t extent, uint32_t dataLength, const timestamp& date,
                                    uint8_t gmtOffset, uint8_t nameLength, const uint8_t* name, bool isDirectory,
                                    uint8_t moreFlags = 0);
    // Sectors of the directory's records (a file of more than 4 GiB - 1 bytes has a record for each of
    // its sections of 4 GiB - 2048 bytes).
    static uint32_t calcDirectoryRecordSize(CDirNode* dir);
    static uint32_t calcJolietDirectoryRecordSize(CDirNode* dir);

    void GetValuesIntoBuffer(uint8_t** sectors) override;
    void WriteValues(CUDFBuilder* builder) override;
    int GetValuesIntoBuffer0(uint8_t** sectors);
    bool SetValuesFromData(const uint8_t* data);
    bool SetValuesFromData(uint8_t** sectors, uint32_t firstIndex);
    const uint8_t* GetFirstDirectoryRecord() const { return mRecordsSize ? mRecords.data() : nullptr; }
    const uint8_t* GetNextDirectoryRecord(const uint8_t* record) const;
    uint32_t GetLSN() const { return mSector; }
    static bool IsDirectory(const uint8_t* record) { return record[25] & 2; }
    const std::vector<uint8_t>& GetRecords() const { return mRecords; }

protected:
    void FillRecords(CDirNode* dir, bool joliet);
    void PutRecord(uint32_t& cursor, uint32_t extent, uint32_t dataLength, const timestamp& date, uint8_t gmtOffset,
                   uint8_t nameLength, const uint8_t* name, bool isDirectory, bool versionSuffix,
                   uint8_t moreFlags);

    uint32_t mSector;
    std::vector<uint8_t> mRecords;
    uint32_t mRecordsSize;
};

class C9660JolietDirectory : public C9660Directory {
public:
    C9660JolietDirectory(uint32_t size, uint32_t sector) : C9660Directory(size, sector) {}
    void SetValuesFromFiles(uint32_t sector, CUDFParameter& parameter, CDirNode* dir) override;
    void SetDirectoryRecord(uint32_t& cursor, uint32_t extent, uint32_t dataLength, const timestamp& date,
                            uint8_t gmtOffset, uint8_t nameLength, const uint8_t* name, bool isDirectory,
                            uint8_t moreFlags = 0) override;
};

// The Joliet form of a display name: cleaned, composed, big-endian UCS-2, at most 128 bytes.
std::string JolietNameBytes(const std::u16string& displayName);
