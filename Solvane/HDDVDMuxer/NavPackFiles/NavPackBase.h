// The common base of the navigation-pack records. A record keeps the bytes of its disc structure in
// disc order (multi-byte fields big-endian) and nothing else on disc; setters and getters convert at
// explicit offsets. Dump writes the bytes and answers the position behind them; Size is their count.
//
// Times are 90 kHz counts, addresses counts of 2048-byte blocks. Records take no locks: they belong to
// the engine's worker once built.
#pragma once

#include "HDDVDMuxer/HDMuxerDefs.h"
#include "UDFBridge/ByteFields.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CTimeCode;

class CNavPackBase {
public:
    CNavPackBase() = default;
    CNavPackBase(const CNavPackBase&) = delete;
    CNavPackBase& operator=(const CNavPackBase&) = delete;
    virtual ~CNavPackBase() = default;

    virtual void Init() = 0;
    virtual uint32_t Size() const { return 0; }
    virtual uint8_t* Dump(void*) const { return nullptr; }
};

namespace NavBytes {

using DiscBytes::GetBE16;
using DiscBytes::GetBE32;
using DiscBytes::PutBE16;
using DiscBytes::PutBE32;

// Copies n record bytes to out and answers the position behind them; a null buffer is logged.
inline uint8_t* DumpBytes(void* out, const uint8_t* bytes, size_t n)
{
    if (!out) {
        HDMuxAssertText("FALSE");
        return nullptr;
    }
    std::memcpy(out, bytes, n);
    return static_cast<uint8_t*>(out) + n;
}

// Reads n record bytes from source and answers the position behind them; a null source is logged.
inline const uint8_t* CopyBytes(uint8_t* bytes, const void* source, size_t n)
{
    if (!source) {
        HDMuxAssertText("FALSE");
        return nullptr;
    }
    std::memcpy(bytes, source, n);
    return static_cast<const uint8_t*>(source) + n;
}

// C_ELTM (hours, minutes, seconds, frames as the time code gives them) into its 4 record bytes; nothing
// without a time code.
void PutElapsedTime(uint8_t* out, const CTimeCode* time);

// Private stream 2 packet headers: start code, packet length and substream id.
inline void PutPacketHeader(uint8_t* header, uint16_t length, uint8_t substream)
{
    header[0] = 0x00;
    header[1] = 0x00;
    header[2] = 0x01;
    header[3] = 0xBF;
    PutBE16(header + 4, length);
    header[6] = substream;
}
constexpr uint32_t kPacketHeaderSize = 7;

} // namespace NavBytes
