// The 32-bit big-endian bit writer every coding stage writes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace M2V {

struct WriteBits {};
struct CountBits {};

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
        wordPointer_ = 0;
        accumulator_ = 0;
        bitsFree_ = 32;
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
        if (n < bitsFree_) {
            bitsFree_ -= n;
            accumulator_ |= value << bitsFree_;
            return;
        }
        int rest = n - bitsFree_;
        accumulator_ |= rest ? (value >> rest) : value;
        storeWord(accumulator_);
        bitsFree_ = 32 - rest;
        accumulator_ = rest ? value << bitsFree_ : 0;
    }

    void align()
    {
        int pad = bitsFree_ & 7;
        if (pad)
            put(0, pad);
    }
    // Byte offset; a partly filled byte counts as a whole one.
    size_t byteOffset() const { return wordPointer_ + size_t(39 - bitsFree_) / 8; }
    size_t bitPosition() const { return wordPointer_ * 8 + size_t(32 - bitsFree_); }
    // Stores the partial word without advancing.
    void flush()
    {
        if (wordPointer_ + 4 <= capacity_) {
            uint8_t* p = buffer_.get() + wordPointer_;
            p[0] = uint8_t(accumulator_ >> 24); p[1] = uint8_t(accumulator_ >> 16);
            p[2] = uint8_t(accumulator_ >> 8); p[3] = uint8_t(accumulator_);
        }
    }

    struct Position {
        size_t wordPointer;
        uint32_t accumulator;
        int bitsFree;
    };
    Position position() const { return {wordPointer_, accumulator_, bitsFree_}; }
    void restore(const Position& p)
    {
        wordPointer_ = p.wordPointer;
        accumulator_ = p.accumulator;
        bitsFree_ = p.bitsFree;
    }

    // Appends whole bytes (the writer must be byte aligned).
    void putBytes(const uint8_t* bytes, size_t count)
    {
        size_t i = 0;
        // Up to a word boundary byte by byte, then whole words copied straight into the buffer while they fit.
        for (; i < count && bitsFree_ != 32; ++i)
            put(bytes[i], 8);
        const size_t words = (count - i) / 4;
        if (bitsFree_ == 32 && words > 0 && wordPointer_ + 4 * words <= capacity_) {
            std::memcpy(buffer_.get() + wordPointer_, bytes + i, 4 * words);
            wordPointer_ += 4 * words;
            i += 4 * words;
        }
        for (; i < count; ++i)
            put(bytes[i], 8);
    }

    bool overflowed() const { return overflow_; }

private:
    void storeWord(uint32_t w)
    {
        // Nothing is written past the buffer; an overflowing writer drops words and reports it.
        if (wordPointer_ + 4 > capacity_) {
            overflow_ = true;
            return;
        }
        uint8_t* p = buffer_.get() + wordPointer_;
        p[0] = uint8_t(w >> 24); p[1] = uint8_t(w >> 16); p[2] = uint8_t(w >> 8); p[3] = uint8_t(w);
        wordPointer_ += 4;
    }

    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t wordPointer_ = 0;
    uint32_t accumulator_ = 0;
    int bitsFree_ = 32;
    bool overflow_ = false;
};

} // namespace M2V
