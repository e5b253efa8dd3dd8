// Checking a stored record layout field by field: each field written alone must land big-endian at
// its offset with zeros everywhere else, and read back; no two fields may share a byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// One stored field: where it lies, how wide it is, and how to set and get it in memory (as the
// 64-bit pattern that travels; doubles as their bits).
template <class T>
struct Field {
    const char* name;
    uint32_t offset;
    uint32_t width;
    std::function<void(T&, uint64_t)> set;
    std::function<uint64_t(const T&)> get;
    bool flag = false; // a boolean stored as one byte: written and read as 0 or 1
};

#define LAYOUT_FIELD(T, name, off, w, expr)                                                                  \
    Field<T>{#name, off, w, [](T& r, uint64_t v) { expr = decltype(expr)(v); },                              \
             [](const T& r) { return uint64_t(expr); }}
#define LAYOUT_FLAG(T, name, off, expr)                                                                      \
    Field<T>{#name, off, 1, [](T& r, uint64_t v) { expr = v != 0; },                                         \
             [](const T& r) { return uint64_t(expr ? 1 : 0); }, true}
#define LAYOUT_DOUBLE(T, name, off, expr)                                                                    \
    Field<T>{#name, off, 8, [](T& r, uint64_t v) { std::memcpy(&expr, &v, 8); },                             \
             [](const T& r) { uint64_t v; std::memcpy(&v, &expr, 8); return v; }}

// A pattern that fills the field's width: high bits set (sign and above 2^32) and distinct bytes.
inline uint64_t patternFor(uint32_t width)
{
    switch (width) {
    case 1: return 0xA7;
    case 2: return 0x9A5B;
    case 4: return 0x8123ABCD;
    default: return 0x89ABCDEF01234567ull;
    }
}

inline uint64_t storedValue(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v = (v << 8) | bytes[offset + i];
    return v;
}

// Writes each field alone and checks its bytes, the zeros everywhere else and the value read back.
template <class T>
void checkLayout(const std::vector<Field<T>>& fields, uint32_t size,
                 const std::function<uint32_t(const T&, uint8_t*)>& write,
                 const std::function<uint32_t(T&, const uint8_t*)>& read)
{
    std::vector<bool> covered(size, false);
    for (const Field<T>& f : fields) {
        SCOPED_TRACE(f.name);
        T record{};
        const uint64_t value = f.flag ? 1 : patternFor(f.width);
        f.set(record, value);
        std::vector<uint8_t> bytes(size, 0xEE);
        ASSERT_EQ(write(record, bytes.data()), size);
        EXPECT_EQ(storedValue(bytes, f.offset, f.width), value);
        for (uint32_t i = 0; i < size; ++i)
            if (i < f.offset || i >= f.offset + f.width)
                ASSERT_EQ(bytes[i], 0) << "byte " << i;
        T back{};
        ASSERT_EQ(read(back, bytes.data()), size);
        EXPECT_EQ(f.get(back), value);
        for (uint32_t i = f.offset; i < f.offset + f.width; ++i) {
            EXPECT_FALSE(covered[i]) << "byte " << i << " belongs to two fields";
            covered[i] = true;
        }
    }
}
