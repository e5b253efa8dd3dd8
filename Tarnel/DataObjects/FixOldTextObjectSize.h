// The horizontal correction of text objects placed by styles of old versions: those styles stored
// positions for a text box 100 units narrower than the boxes of today, so a box that is not
// left-aligned sits off by half the difference. The menu-style application adds the answer to the
// text object's stored horizontal position.
#pragma once

#include <cstdint>

// What the correction needs of a text object.
class DVDTextboxAlignmentP {
public:
    virtual ~DVDTextboxAlignmentP() = default;
    // 2 and 3 are the two alignments that move with the box's width; the others stay put.
    virtual int32_t getTextboxAlignment() const = 0;
};

class FixOldTextObjectSize {
public:
    // Styles up to version 0.6 placed their text objects in the old way.
    static bool _isOldVersion(float version);
    // correctionDeltaFor(object, 100) for an old version, else 0.
    static int32_t correctionDeltaFor(const DVDTextboxAlignmentP& object, float version);
    // d = (8 - width) / 2: -d for alignment 2, d for 3, 0 otherwise (and for width 8); truncated
    // toward zero.
    static int32_t correctionDeltaFor(const DVDTextboxAlignmentP& object, int32_t width);
};
