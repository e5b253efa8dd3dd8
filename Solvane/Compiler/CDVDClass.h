// The base of every IFO table of the compiler. A table is filled by the compile steps, finalised by
// PreCompile (counts, offsets, end addresses, sub-table pointers), measured by Size and written by
// WriteTo at the file's current position; ReadFrom reads it back. Tables keep their multi-byte fields
// in the file's big-endian order; a table addressed by a sector pointer starts on a 2048-byte
// boundary, reports its size in whole sectors and pads the file to the next boundary after its last
// byte. A table of Size 0 is absent: nothing is written for it and its pointer is 0.
//
// Status codes: 0 for success; WriteTo and ReadFrom pass on the file's failure (a short write on a
// full disk ends the build instead of leaving a truncated IFO that counts as written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CStdFile;

class CDVDClass {
public:
    static constexpr uint32_t kSectorSize = 2048;
    // Status of a failed file write or read.
    static constexpr uint32_t kFileWriteError = 0xC1030005u; // COMP_FILE_ERR
    static constexpr uint32_t kOutOfMemory = 8;

    CDVDClass() = default;
    virtual ~CDVDClass() = default;

    virtual uint32_t ReadFrom(CStdFile& file);
    virtual uint32_t WriteTo(CStdFile& file);
    virtual uint32_t PreCompile();
    virtual uint32_t Size();

    // n rounded up to a whole number of sectors (0 stays 0).
    static uint32_t RoundRlbn(uint32_t n);
    // Zero bytes from the file's position up to the next sector boundary, in pieces of at most 256.
    static uint32_t WriteFillRlbn(CStdFile& file);
    // Writes bytes; kFileWriteError when the file takes fewer.
    static uint32_t WriteBytes(CStdFile& file, const void* data, uint32_t count);
    // Reads exactly count bytes; kFileWriteError when the file has fewer.
    static uint32_t ReadBytes(CStdFile& file, void* data, uint32_t count);
    // A read that a table refuses (cut short, or a count past what the table can hold): the reason,
    // naming table, field, value and bound, is kept for the calling thread; answers kFileWriteError.
    static uint32_t RefuseRead(std::string reason);
    // The reason of this thread's last refused read (empty when none was refused).
    static const std::string& LastReadError();

    // The sector layout of a container: the MAT takes sector 0 and firstSector - 1 more; each member
    // in the container's fixed order whose Size is not 0 takes the next free sector. The answers are
    // the members' sector pointers (0 for an absent member); lastSector gets the container's last
    // sector. Call after the members' PreCompile.
    static std::vector<uint32_t> LayOutMembers(uint32_t firstSector, const std::vector<CDVDClass*>& members,
                                               uint32_t* lastSector = nullptr);
    // Writes the present members in order, each padded to its sector boundary.
    static uint32_t WriteMembers(CStdFile& file, const std::vector<CDVDClass*>& members);
};

// Big-endian fields at explicit offsets of a byte buffer.
namespace IfoBytes {
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
} // namespace IfoBytes
