// The base classes of every image structure object, the ECMA-167 descriptor tag with its CRC and
// checksum, and the UDF volume structures: volume recognition sequence, anchors, main and reserve
// volume descriptor sequences, integrity sequence, file set descriptor and the UDF 2.50 space bitmap.
// Every field is written at its offset in little-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CUDFBuilder;
class CUDFParameter;

class CUDFObject {
public:
    CUDFObject() = default;
    explicit CUDFObject(CUDFParameter* parameter) : m_pParameter(parameter) {}
    virtual ~CUDFObject() = default;

    // Copies the structure into the 2048-byte buffer of its sector (buffers indexed by sector).
    virtual void GetValuesIntoBuffer(uint8_t** sectors) {}
    virtual void WriteValues(CUDFBuilder* builder) {}

    // 3 in UDF 2.50 mode, else 2.
    uint16_t GetTagVersion() const;
    // 0x0250 in UDF 2.50 mode, else 0x0102.
    uint16_t GetRevision() const;
    bool IsUDF250() const;
    void SetParameter(CUDFParameter* parameter) { m_pParameter = parameter; }

    int32_t m_nLength = 0;
    uint32_t m_nLocation = 0;
    uint32_t m_nPartitionBlock = 0;
    bool m_bInPartition = false;
    CUDFParameter* m_pParameter = nullptr;
};

class CExtendedAreaDescriptor : public CUDFObject {
public:
    CExtendedAreaDescriptor();
    void SetValuesFromFiles(uint32_t location, const char* identifier);
    bool SetValuesFromData(const uint8_t* data);
    void GetValuesIntoBuffer(uint8_t** sectors) override;
    void WriteValues(CUDFBuilder* builder) override;
    const uint8_t* GetBytes() const { return m_buffer; }

private:
    uint8_t m_buffer[2048];
};

class CUDFDescriptor : public CUDFObject {
public:
    CUDFDescriptor();
    explicit CUDFDescriptor(size_t inlineBytes);

    void GetValuesIntoBuffer(uint8_t** sectors) override;
    void WriteValues(CUDFBuilder* builder) override;

    static uint16_t cksum(const uint8_t* bytes, size_t count);
    static void SetDescriptorTag(uint8_t* tag, uint16_t identifier, uint32_t crcLength, uint32_t location,
                                 uint16_t version);
    void SetDescriptorTag(uint16_t identifier, uint32_t crcLength, uint32_t location);
    bool CheckCRC() const;
    uint32_t GetLSN() const;
    // Reads a descriptor back; true when its CRC is right. The first form trusts the source to hold
    // as many bytes as the descriptor (or its tag) says; the second refuses a descriptor longer than
    // the bytes available.
    bool SetValuesFromData(const uint8_t* data);
    bool SetValuesFromData(const uint8_t* data, size_t available);

    // OSTA CS0 character set (64 bytes).
    static void SetCharspec(uint8_t* at);
    // Domain identifier "*OSTA UDF Compliant" with the revision and domain flags 3.
    void SetDomainIdentifier(uint8_t* at) const;
    // A UDF identifier with the revision as suffix.
    void SetUDFIdentifier(uint8_t* at, const char* identifier) const;
    void SetImplementationIdentifier(uint8_t* at) const;

    uint8_t* GetDescriptorBytes() const { return m_pDescriptor; }

    uint8_t* m_pDescriptor = nullptr;
    bool m_bCRCValid = false;

protected:
    // Heap descriptors (integrity, bitmap) size their array from the source tag when read back.
    virtual size_t BytesToRead(const uint8_t* data) const { return 512; }
    void AllocateHeap(size_t bytes);

    std::vector<uint8_t> m_bytes;
};

class CUDFAnchorVolumeDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, uint32_t mainSequence, uint32_t reserveSequence);
    virtual void GetValuesIntoSingleBuffer(uint8_t* out);
};

class CUDFPrimaryVolumeDescriptor : public CUDFDescriptor {
public:
    struct LTime {
        uint16_t year = 0;
        uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };
    void SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint32_t sequenceNumber);
    static void TimeStr2LTime(const char* text, LTime& out);
    static void LTime2TimeStr(const LTime& in, char* text);
    void Get_VolumeSetIdentifier_Time(LTime& out) const;
    void Set_VolumeSetIdentifier_Time(const LTime& in);
};

class CUDFImpUseVolumeDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint32_t sequenceNumber);
};

class CUDFPartitionDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint32_t sequenceNumber,
                            uint32_t partitionStart, uint32_t partitionLength);
};

class CUDFLogicalVolumeDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint32_t sequenceNumber,
                            uint32_t integritySequence);

protected:
    size_t BytesToRead(const uint8_t*) const override { return 446; }
};

class CUDFLogicalVolumeDescriptor_250 : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint32_t sequenceNumber,
                            uint32_t integritySequence, uint32_t metadataFile, uint32_t metadataMirrorFile,
                            uint32_t unused, uint32_t metadataBitmapFile);

protected:
    size_t BytesToRead(const uint8_t*) const override { return 510; }
};

class CUDFUnallocatedSpaceDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, uint32_t sequenceNumber);

protected:
    size_t BytesToRead(const uint8_t*) const override { return 24; }
};

class CUDFTerminatingDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location);
    void SetValuesFromFiles(uint32_t sector, uint32_t partitionBlock);
    virtual int GetValuesIntoBuffer0(uint8_t** sectors);
};

class CUDFLVIntegrityDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint64_t nextUniqueID, uint32_t partitionSize,
                            uint32_t numberOfFiles, uint32_t numberOfDirectories);

protected:
    size_t BytesToRead(const uint8_t* data) const override;
};

class CUDFLVIntegrityDescriptor_250 : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t location, CUDFParameter* parameter, uint64_t nextUniqueID,
                            uint32_t partition0Size, uint32_t partition1Size, uint32_t numberOfFiles,
                            uint32_t numberOfDirectories);

protected:
    size_t BytesToRead(const uint8_t* data) const override;
};

class CUDFSpaceBitmapDescriptor_250 : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t sector, uint32_t partitionBlock, CUDFParameter* parameter, uint32_t blocks);

protected:
    size_t BytesToRead(const uint8_t* data) const override;
};

class CUDFFileSetDescriptor : public CUDFDescriptor {
public:
    void SetValuesFromFiles(uint32_t sector, uint32_t partitionBlock, CUDFParameter* parameter, uint32_t rootBlock);
    virtual int GetValuesIntoBuffer0(uint8_t** sectors);
};
