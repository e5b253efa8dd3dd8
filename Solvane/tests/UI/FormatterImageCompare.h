// Comparing a file read out of a formatted image with the built file it came from.
#pragma once

#include <algorithm>
#include <string>

namespace FormatterImageCompare {

// Where two files differ first (npos: nowhere). The video manager's region byte (VMG_CAT) is the
// disc's, which the formatter writes into VIDEO_TS.IFO and its backup.
inline size_t firstDifference(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return std::min(a.size(), b.size());
    const bool manager = a.compare(0, 12, "DVDVIDEO-VMG") == 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(manager && i == 0x23))
            return i;
    return std::string::npos;
}

} // namespace FormatterImageCompare
