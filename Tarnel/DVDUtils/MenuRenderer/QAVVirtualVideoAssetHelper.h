// Fills a virtual video asset with repeats of a video asset from a start time until a duration is
// covered, so that a motion menu longer than its background (or a button's video) loops it. Each
// repeat starts again at the GOP that holds the start; appends are whole GOPs, so the covered duration
// may exceed the one asked for by part of a GOP.
#pragma once

#include <cstdint>

class DVDProject;
class DVDVirtualVideoAsset;

class QAVVirtualVideoAssetHelper {
public:
    // What the filling reads and does; the project's assets in production, a stand-in in tests.
    class Source {
    public:
        virtual ~Source() = default;
        virtual uint64_t assetDuration() = 0;
        virtual uint64_t gopAt(uint64_t time) = 0;
        // Appends GOPs [from, to) at the time; 0 on success.
        virtual int32_t append(uint64_t from, uint64_t to, uint64_t at) = 0;
        virtual uint64_t filledDuration() = 0;
    };

    explicit QAVVirtualVideoAssetHelper(DVDVirtualVideoAsset* asset) : mAsset(asset) {}
    // Times in 27 MHz units. True when the duration is covered.
    bool fillWithAsset(uint64_t assetOID, DVDProject* project, uint64_t start, uint64_t duration);
    static bool fill(Source& source, uint64_t start, uint64_t duration);

private:
    DVDVirtualVideoAsset* mAsset;
};
