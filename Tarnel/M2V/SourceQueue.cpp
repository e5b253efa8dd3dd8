#include "M2V/SourceQueue.h"

#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <algorithm>

namespace M2V {

SourceQueue::SourceQueue(const Sequence& sequence) : sequence_(sequence)
{
    const int slots = 2 * std::max(1, sequence.settings.gopLength) + 1;
    ring_.reserve(size_t(slots));
    for (int i = 0; i < slots; ++i)
        ring_.push_back(std::make_shared<SourceBuffer>(sequence.mbWidth, sequence.mbHeight, 384, sequence.settings.progressive));
}

SourceQueue::~SourceQueue() = default;

void SourceQueue::push_back(const SourceFrame& frame, BandRunner* runner)
{
    if (count_ == int(ring_.size()))
        throw Exception("SourceQueue is full");
    ring_[size_t(writeIndex_)]->import(frame, sequence_.settings.height, runner);
    ++count_;
    writeIndex_ = (writeIndex_ + 1) % int(ring_.size());
}

void SourceQueue::pop_front(unsigned k)
{
    const int n = std::min(int(k), count_);
    count_ -= n;
    readIndex_ = (readIndex_ + n) % int(ring_.size());
}

} // namespace M2V
