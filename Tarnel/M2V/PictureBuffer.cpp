#include "M2V/PictureBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace M2V {

PictureBuffer::PictureBuffer(int mbWidth, int mbHeight, int bytesPerMacroblock, bool zeroed)
    : mbWidth_(mbWidth), mbHeight_(mbHeight)
{
    size_t bytes = size_t(mbWidth) * mbHeight * size_t(bytesPerMacroblock);
    // A zeroed picture comes from calloc: fresh pages from the system are zero already, so a large
    // picture is not cleared byte by byte.
    void* storage = zeroed ? std::calloc(bytes + 64, 1) : std::malloc(bytes + 64);
    if (!storage)
        throw std::bad_alloc();
    storage_.reset(static_cast<uint8_t*>(storage));
    auto address = reinterpret_cast<uintptr_t>(storage_.get());
    origin_ = storage_.get() + ((64 - (address & 63)) & 63);
}

void PictureBuffer::Release::operator()(uint8_t* storage) const
{
    std::free(storage);
}

PictureBuffer::~PictureBuffer() = default;

void PictureBuffer::exportPlanar(uint8_t* y, uint8_t* cb, uint8_t* cr, int width, int height) const
{
    for (int row = 0; row < height; ++row)
        std::memcpy(y + size_t(row) * width, lumaAt(0, row), size_t(width));
    for (int row = 0; row < height / 2; ++row)
        for (int x = 0; x < width / 2; ++x) {
            cb[size_t(row) * (width / 2) + x] = *chromaAt(0, x, row);
            cr[size_t(row) * (width / 2) + x] = *chromaAt(1, x, row);
        }
}

} // namespace M2V
