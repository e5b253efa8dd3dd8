// The virtual video asset the menu renderer plays for a motion background or button: the asset from a
// start for a duration, repeated as needed.
#pragma once

#include <cstdint>
#include <memory>

class DVDProject;
class DVDVideoAsset;

// A virtual video asset filled with the asset from the start for the duration (repeated as needed);
// none when it cannot be covered.
std::shared_ptr<DVDVideoAsset> VEZIMenuMotionAsset(DVDProject* project, uint64_t assetOID, uint64_t start,
                                                   uint64_t duration);
