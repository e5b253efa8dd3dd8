// UDF file entries (ECMA-167 4/14.9), extended file entries (4/14.17) and the file identifier
// descriptors (4/14.4) that name a directory's children, as OSTA UDF 1.02 and 2.50 restrict them.
#pragma once

#include "Support/RecordingDate.h"
#include "UDFBridge/UDFDescriptor.h"

#include <cstdint>
#include <string>

class CDirNode;
class CFileNode;

// What a file entry is for; decides file type, permissions, extended attributes and descriptors.
enum EUDFEntryKind : int32_t {
    kEntryRoot = 1,
    kEntryDVDFolderItem = 2,
    kEntryDiskFolder = 3,
    kEntryOtherFile = 4,
    kEntryResourceForkEA = 5,
    kEntryOtherFolder = 6,
    kEntryMetadataFile = 7,
    kEntryMetadataMirror = 8,
    kEntryMetadataBitmap = 9,
    kEntryStreamDirectory = 10,
    kEntryResourceForkStream = 11,
};

// The longest extent one allocation descriptor describes (524287 blocks).
constexpr uint64_t kMaxExtentLength = 1073739776ULL;

class CUDFFileEntry : public CUDFDescriptor {
public:
    explicit CUDFFileEntry(int32_t kind);

    void SetValuesFromFiles(uint32_t partitionStart, uint32_t block, uint32_t unused, CUDFParameter* parameter,
                            bool isDirectory, bool withCopyright, uint16_t childDirectories, uint32_t firstDataBlock,
                            uint64_t informationLength, const timestamp& time, CFileNode* node,
                            uint32_t extraICBBlock, uint32_t uniqueIDBase);
    uint64_t GenerateUniqueID(uint32_t block) const { return m_nEntryKind == kEntryRoot ? 0 : uint64_t(block) + 16; }
    uint64_t GetFileExtent() const;
    virtual int GetValuesIntoBuffer0(uint8_t** sectors);

    int32_t m_nEntryKind;

protected:
    virtual bool IsExtended() const { return false; }
    size_t BytesToRead(const uint8_t*) const override { return 2048; }
};

class CUDFExtendedFileEntry : public CUDFFileEntry {
public:
    explicit CUDFExtendedFileEntry(int32_t kind) : CUDFFileEntry(kind) {}

protected:
    bool IsExtended() const override { return true; }
};

class CUDFFileIdentifierDescriptor : public CUDFDescriptor {
public:
    explicit CUDFFileIdentifierDescriptor(uint32_t areaLength);

    static uint32_t calcFileIdentifierSize(CDirNode* dir);
    void SetValuesFromFiles(uint32_t sector, uint32_t block, CUDFParameter* parameter, CDirNode* dir);
    void SetValuesForStreamDirectory(uint32_t sector, uint32_t block, CUDFParameter* parameter, CFileNode* file);
    void SetFileIdentifierDescriptor(uint32_t& cursor, uint8_t characteristics, const std::u16string& name,
                                     uint32_t icbBlock, uint32_t uniqueIDBase);
    static uint32_t GenerateUniqueID(uint32_t block) { return block + 16; }

    const uint8_t* GetFirstFileIdentifier() const { return m_pDescriptor; }
    const uint8_t* GetNextFileIdentifier(const uint8_t* identifier) const;
    static const uint8_t* GetNameFromFileIdentifier(const uint8_t* identifier, uint8_t& compressionID, uint8_t& lengthFI);
    static bool IsParent(const uint8_t* identifier) { return identifier[18] & 8; }
    static bool IsDirectory(const uint8_t* identifier) { return identifier[18] & 2; }

    bool SetValuesFromData(const uint8_t* data);
    bool SetValuesFromData(uint8_t** sectors, uint32_t firstIndex);
    // Copies the area into consecutive sector buffers; with none, the sectors it needs.
    int GetValuesIntoBuffer0(uint8_t** sectors);
    void GetValuesIntoBuffer(uint8_t** sectors) override;
    void WriteValues(CUDFBuilder* builder) override;

    uint32_t m_nAreaLength;
};

// The name a child gets in the UDF identifier (its display name), compressed; L_FI in bytes.
uint32_t UDFIdentifierLength(const std::u16string& name);
