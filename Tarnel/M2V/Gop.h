// The pictures of one group of pictures: types, coding order, temporal references and references, and
// the fade / scene-change / still marks of the transition detection.
#pragma once

#include "M2V/EncoderParams.h"

#include <memory>
#include <vector>

namespace M2V {

class Sequence;
class SourceQueue;
class Picture;
struct FrameStats;

struct GopPattern {
    int count = 0;
    int spacing = 3;
    GopType type = kGopClosedIBB;
};

class Gop {
public:
    Gop(const Sequence& sequence, const GopPattern& pattern, const SourceQueue& queue);
    ~Gop();

    void detect_transitions(int& fadeCarry, FrameStats* saved);

    int attempt = 0;
    int byteCount = 0;
    std::vector<std::shared_ptr<Picture>> pictures; // coding order
    int count, spacing;
    GopType type;
    int pCount = 0, bCount = 0, backwardOnlyBCount = 0;
    std::shared_ptr<Picture> lastReference;
    int displayToCoding[30] = {};
};

} // namespace M2V
