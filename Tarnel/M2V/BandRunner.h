// Work split into bands that may run at the same time.
#pragma once

namespace M2V {

// Runs body(context, k) for k = 0 .. count - 1, possibly at the same time on other threads, and returns
// when every call has.
class BandRunner {
public:
    virtual void run_bands(int count, void (*body)(void* context, int k), void* context) = 0;

protected:
    ~BandRunner() = default;
};

} // namespace M2V
