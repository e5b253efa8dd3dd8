// Big-endian fields of the stored parse-info records, written and read at their byte offsets
// whatever the machine's byte order (never by laying a structure over the bytes).
#pragma once

#include <cstdint>
#include <cstring>

namespace ParseInfoBytes {

inline void putU8(uint8_t* b, uint32_t at, uint64_t v) { b[at] = uint8_t(v & 0xFF); }
inline void putU16(uint8_t* b, uint32_t at, uint64_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
inline void putU32(uint8_t* b, uint32_t at, uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}
inline void putU64(uint8_t* b, uint32_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = uint8_t(v >> (56 - 8 * i));
}
inline void putDouble(uint8_t* b, uint32_t at, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    putU64(b, at, bits);
}
inline void putZero(uint8_t* b, uint32_t at, uint32_t count) { std::memset(b + at, 0, count); }

inline uint8_t getU8(const uint8_t* b, uint32_t at) { return b[at]; }
inline uint16_t getU16(const uint8_t* b, uint32_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }
inline uint32_t getU32(const uint8_t* b, uint32_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | b[at + i];
    return v;
}
inline uint64_t getU64(const uint8_t* b, uint32_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[at + i];
    return v;
}
inline double getDouble(const uint8_t* b, uint32_t at)
{
    const uint64_t bits = getU64(b, at);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace ParseInfoBytes
