// Buffer Zone 1: the memory area of whole 2048-byte blocks that a recorder writes ahead of the
// volume on discs for authoring. It holds the header files of a CMF master at fixed offsets; the CMF
// tape writer fills it through CMemorySAD, a sequential-access device whose files and records go into
// the area. Every write stays inside the area: one that would pass its end is refused.
#pragma once

#include "Burning/Devices/CSequentialAccessDevice.h"

#include <cstdint>

class CHardOutputJob;

#pragma pack(push, 2)
struct BrennExternalBufferZone1Info {
    uint16_t lengthInBlocks; // 2048-byte blocks
    uint8_t* area;           // owned by the recorder
};
#pragma pack(pop)

class CBufferZone1Writer {
public:
    static constexpr uint32_t kBlockSize = 2048;
    static constexpr uint16_t kStandardBlocks = 448;

    explicit CBufferZone1Writer(BrennExternalBufferZone1Info* info) : mInfo(info) {}
    virtual ~CBufferZone1Writer();

    // Zeroes the area and marks its first byte (0x80); the position goes to its start.
    void IBufferZone1Writer();
    // name: a counted string; the position goes to the offset of the file it names.
    void StartFileAccess(const unsigned char* name, int16_t);
    virtual void WriteRecord(long length, void* data);
    virtual void WriteBlocks(long length, void* data, unsigned long count);
    // Writes the CMF volume header of the job into the area.
    void WriteBufferZone1(CHardOutputJob* job);

    // The byte offset of the position inside the area.
    size_t GetPosition() const { return size_t(mPosition - mInfo->area); }

private:
    size_t AreaLength() const { return size_t(mInfo->lengthInBlocks) * kBlockSize; }

    BrennExternalBufferZone1Info* mInfo;
    uint8_t* mPosition = nullptr;
};

// A sequential-access device without a drive whose files and records go into Buffer Zone 1.
class CMemorySAD : public CDrivelessSequentialDevice {
public:
    explicit CMemorySAD(CBufferZone1Writer* writer);

    void StartFileAccess(const unsigned char* name, int16_t layer) override { mWriter->StartFileAccess(name, layer); }
    void WriteRecord(long length, void* data) override { mWriter->WriteRecord(length, data); }
    void WriteBlocks(long length, void* data, unsigned long count) override
    {
        mWriter->WriteBlocks(length, data, count);
    }
    void GetDescriptor(unsigned char* out) override;

private:
    CBufferZone1Writer* mWriter;
};
