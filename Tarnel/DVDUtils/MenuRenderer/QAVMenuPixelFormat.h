// The pixel format in which the multi-stream decoder delivers an asset's frames to a menu: 32-bit
// ARGB where alpha matters (patch-based content, movies with an alpha channel) or where the source
// is no MPEG or movie video, 4:2:2 "2vuy" otherwise.
#pragma once

#include <cstdint>

class DVDProject;

class QAVMenuPixelFormat {
public:
    static constexpr int32_t kARGB32 = 32;
    static constexpr int32_t k2vuy = 0x32767579; // '2vuy'
    static constexpr int32_t kYuvs = 0x79757673; // 'yuvs'

    explicit QAVMenuPixelFormat(bool useARGBForPatch) : mUseARGBForPatch(useARGBForPatch) {}
    int32_t getPixelFormat(bool patchBased, uint64_t assetOID, DVDProject* project) const;

private:
    bool mUseARGBForPatch;
};
