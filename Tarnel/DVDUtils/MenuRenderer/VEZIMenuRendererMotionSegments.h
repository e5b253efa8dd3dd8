// The spans of a filled virtual video asset as the menu renderer hands them to its decoder: each a
// window of a source asset laid at a place of the virtual time line (27 MHz counts). Kept apart from
// the asset's own segment record so that the decoder's headers and the asset's never meet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DVDProject;
class DVDVideoAsset;

struct VEZIMenuMotionSpan {
    std::shared_ptr<DVDVideoAsset> source;
    uint64_t sourceStart = 0;
    uint64_t sourceEnd = 0;
    uint64_t start = 0;
    uint64_t end = 0;
};

// The spans of the asset when it is a virtual video asset (gaps left out); nothing for any other.
std::optional<std::vector<VEZIMenuMotionSpan>> VEZIMenuMotionSpansOf(const DVDVideoAsset* asset);

// A virtual video asset filled with the asset from the start for the duration (repeated as needed);
// none when it cannot be covered.
std::shared_ptr<DVDVideoAsset> VEZIMenuMotionAsset(DVDProject* project, uint64_t assetOID, uint64_t start,
                                                   uint64_t duration);
