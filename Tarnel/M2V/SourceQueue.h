// Waiting source frames in display order, in a ring of source buffers.
#pragma once

#include <memory>
#include <vector>

namespace M2V {

class Sequence;
class SourceBuffer;
class BandRunner;
struct SourceFrame;

class SourceQueue {
public:
    explicit SourceQueue(const Sequence& sequence);
    ~SourceQueue();

    // Imports the frame into the next buffer (in bands on the runner's threads when there is one).
    void push_back(const SourceFrame& frame, BandRunner* runner = nullptr);
    void pop_front(unsigned count);
    int count() const { return count_; }
    int capacity() const { return int(ring_.size()); }
    // The frame at display position d (0 the oldest waiting).
    const std::shared_ptr<SourceBuffer>& at(int d) const { return ring_[size_t((readIndex_ + d) % int(ring_.size()))]; }

private:
    std::vector<std::shared_ptr<SourceBuffer>> ring_;
    const Sequence& sequence_;
    int count_ = 0;
    int readIndex_ = 0;
    int writeIndex_ = 0;
};

} // namespace M2V
