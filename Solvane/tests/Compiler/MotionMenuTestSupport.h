// What the motion menu tests (DVD-Video and HD DVD) read of a laid-out background.
#pragma once

#include "DataObjects/DVDVirtualVideoAsset.h"

#include <vector>

// The spans of a virtual asset, without its empty placeholder at 0.
inline std::vector<_VirtualVideoSegment> VirtualVideoSpans(const DVDVirtualVideoAsset& video)
{
    std::vector<_VirtualVideoSegment> out;
    for (size_t i = 0; i < video.segmentCount(); ++i) {
        _VirtualVideoSegment s;
        if (video.getVideoSegmentAtIndex(i, &s) == 0 && s.asset)
            out.push_back(s);
    }
    return out;
}
