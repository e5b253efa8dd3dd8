// A block of 32-bit pixels sized for a content object's resolution, with one spare row below the
// picture (the transition export reads a field pair one row ahead). It keeps its block while the
// size stays the same; a new block is not cleared.
#pragma once

#include <cstdint>
#include <memory>

class DVDProject;

class QAVPixelArray {
public:
    QAVPixelArray() = default;
    QAVPixelArray(const QAVPixelArray&) = delete;
    QAVPixelArray& operator=(const QAVPixelArray&) = delete;

    // Sizes the block for the content's resolution; clears without a project, a valid id or a
    // resolution.
    void allocate(uint64_t oid, DVDProject* project);
    // Frees the block; every size goes to 0.
    void clear();

    uint32_t* getPixels() { return mPixels.get(); }
    const uint32_t* getPixels() const { return mPixels.get(); }
    uint32_t getWidth() const { return mWidth; }
    uint32_t getHeight() const { return mHeight; }
    uint32_t getRowBytes() const { return mRowBytes; }
    // The block's size in bytes: row bytes × (height + 1).
    uint64_t getByteCount() const { return uint64_t(mRowBytes) * (uint64_t(mHeight) + (mPixels ? 1 : 0)); }

private:
    std::unique_ptr<uint32_t[]> mPixels;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mRowBytes = 0;
};
