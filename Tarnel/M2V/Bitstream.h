// The big-endian bit writer every coding stage writes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace M2V {

struct WriteBits {};
struct CountBits {};

// The writer's state by value: a coder that appends many codes in a row (a macroblock's) takes it into
// locals with Bitstream::cursor() and hands it back with Bitstream::update(), so that the pending bits
// stay in registers (the buffer's byte stores could alias the writer's own members).
//
// The pending bits are the low fill() bits of `pending` (fill() < 32 between calls); the bits above them are
// already stored or stale. A code is appended with one shift and or, and every 32 bits go to the buffer
// as one big-endian word. The cursor keeps the count less 32, so that the addition of a code's length
// itself tells whether a word is full (its sign), with no comparison.
struct BitCursor {
    uint8_t* next = nullptr; // where the next word goes
    uint8_t* end = nullptr;  // the end of the buffer's whole words
    uint64_t pending = 0;
    int room = -32; // fill() - 32
    bool overflow = false;

    int fill() const { return room + 32; }

    // Appends `code` (below 2^length, length 0..32).
    [[gnu::always_inline]] void append(uint32_t code, int length)
    {
        pending = pending << length | code;
        room += length;
        if (room >= 0) {
            storeWord(uint32_t(pending >> room));
            room -= 32;
        }
    }

    // A bit count whose differences are the bits appended in between (its origin is arbitrary).
    size_t bitPosition() const { return size_t(reinterpret_cast<uintptr_t>(next)) * 8 + size_t(fill()); }

    [[gnu::always_inline]] void storeWord(uint32_t w)
    {
        // Nothing is written past the buffer; an overflowing writer drops words and reports it.
        if (end - next < 4) [[unlikely]] {
            overflow = true;
            return;
        }
        const uint32_t bigEndian = __builtin_bswap32(w);
        std::memcpy(next, &bigEndian, 4);
        next += 4;
    }
};

template <typename Mode> class Bitstream;

template <> class Bitstream<WriteBits> {
public:
    Bitstream() = default;
    explicit Bitstream(size_t capacity) { allocate(capacity); }

    void allocate(size_t capacity)
    {
        capacity_ = capacity & ~size_t(3);
        buffer_.reset(new uint8_t[capacity_ + 8]);
        reset();
    }
    void reset()
    {
        c_.next = buffer_ ? buffer_.get() : &noBuffer_;
        c_.end = c_.next + capacity_;
        c_.pending = 0;
        c_.room = -32;
    }

    uint8_t* start() { return buffer_.get(); }
    const uint8_t* start() const { return buffer_.get(); }
    size_t capacity() const { return capacity_; }

    // Writes the low n bits of value (n <= 32), most significant first.
    void put(uint32_t value, int n)
    {
        if (n <= 0)
            return;
        if (n < 32)
            value &= (uint32_t(1) << n) - 1;
        c_.append(value, n);
    }

    BitCursor cursor() const { return c_; }
    void update(const BitCursor& c) { c_ = c; }

    void align()
    {
        const int pad = -c_.fill() & 7;
        if (pad)
            put(0, pad);
    }
    // Byte offset; a partly filled byte counts as a whole one.
    size_t byteOffset() const { return wordPointer() + size_t(c_.fill() + 7) / 8; }
    size_t bitPosition() const { return wordPointer() * 8 + size_t(c_.fill()); }
    // Stores the partial word without advancing.
    void flush()
    {
        if (c_.end - c_.next >= 4) {
            const uint32_t bigEndian = __builtin_bswap32(uint32_t(c_.pending << (32 - c_.fill())));
            std::memcpy(c_.next, &bigEndian, 4);
        }
    }

    struct Position {
        size_t wordPointer;
        uint64_t pending;
        int fill;
    };
    Position position() const { return {wordPointer(), c_.pending, c_.fill()}; }
    void restore(const Position& p)
    {
        c_.next = (buffer_ ? buffer_.get() : &noBuffer_) + p.wordPointer;
        c_.pending = p.pending;
        c_.room = p.fill - 32;
    }

    // Appends whole bytes (the writer must be byte aligned).
    void putBytes(const uint8_t* bytes, size_t count)
    {
        size_t i = 0;
        // Up to a word boundary byte by byte, then whole words copied straight into the buffer while they fit.
        for (; i < count && c_.fill() != 0; ++i)
            put(bytes[i], 8);
        const size_t words = (count - i) / 4;
        if (c_.fill() == 0 && words > 0 && size_t(c_.end - c_.next) >= 4 * words) {
            std::memcpy(c_.next, bytes + i, 4 * words);
            c_.next += 4 * words;
            i += 4 * words;
        }
        for (; i < count; ++i)
            put(bytes[i], 8);
    }

    bool overflowed() const { return c_.overflow; }

private:
    size_t wordPointer() const { return buffer_ ? size_t(c_.next - buffer_.get()) : 0; }

    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    // Without a buffer every word overflows: the cursor points at this byte with no room.
    static inline uint8_t noBuffer_ = 0;
    BitCursor c_{&noBuffer_, &noBuffer_};
};

} // namespace M2V
