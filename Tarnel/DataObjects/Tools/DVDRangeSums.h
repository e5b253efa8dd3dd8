// Sums of range times that stop at kRangeNoTime instead of wrapping.
#pragma once

#include "DataObjects/Tools/DVDRangeList.h"

// a + b, or kRangeNoTime where the sum would pass it.
inline uint64_t rangeSaturatingAdd(uint64_t a, uint64_t b)
{
    return b > kRangeNoTime - a ? kRangeNoTime : a + b;
}
