#include "HDDVDMuxer/HDMuxAlloc.h"

std::atomic<int>& HDMuxAlloc::FailureCountdown()
{
    static std::atomic<int> countdown{0};
    return countdown;
}
