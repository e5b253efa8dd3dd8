// The layout shared by the DVD-Video and the HD DVD program chain: the general information, then
// the command table, the program map, the cell playback table and the cell position table, each
// present when its Size is not 0, one after another; the general information holds each present
// table's 16-bit offset from the chain's first byte (0 for an absent table). A variant describes
// its general information's size and where the four offsets go.
#pragma once

#include "Compiler/CDVDClass.h"

#include <cstdint>

class CStdFile;

struct PgcLayout {
    uint32_t generalInfoSize;
    uint32_t offsetFields[4]; // command table, program map, cell playback table, cell position table
};

namespace PgcSubTables {

// Writes the four offsets into the general information; answers the chain's byte size.
inline uint32_t PlaceOffsets(uint8_t* generalInfo, const PgcLayout& layout, CDVDClass* const tables[4])
{
    uint32_t offset = layout.generalInfoSize;
    for (int k = 0; k < 4; ++k) {
        const uint32_t size = tables[k]->Size();
        IfoBytes::Put16(generalInfo + layout.offsetFields[k], uint16_t(size ? offset : 0));
        offset += size;
    }
    return offset;
}

inline uint32_t ByteSize(const PgcLayout& layout, CDVDClass* const tables[4])
{
    uint32_t size = layout.generalInfoSize;
    for (int k = 0; k < 4; ++k)
        size += tables[k]->Size();
    return size;
}

// The general information, then every table its offset names, in order.
inline uint32_t Write(CStdFile& file, const uint8_t* generalInfo, const PgcLayout& layout, CDVDClass* const tables[4])
{
    if (const uint32_t r = CDVDClass::WriteBytes(file, generalInfo, layout.generalInfoSize))
        return r;
    for (int k = 0; k < 4; ++k)
        if (IfoBytes::Get16(generalInfo + layout.offsetFields[k]))
            if (const uint32_t r = tables[k]->WriteTo(file))
                return r;
    return 0;
}

} // namespace PgcSubTables
