// Big-endian fields read back from a unit's bytes by the sub-picture tests, independently of the
// encoders' own helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline uint32_t be16(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 8 | b[at + 1];
}
