// Comparing a file read out of a formatted image with the built file it came from.
#pragma once

#include "../ToolRunner.h"

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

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

// The 2048-byte sectors in which two images differ (every sector past the shorter one's end
// included). Two runs over the same folder differ only where the volume records its recording date
// and unique identifier, all of them in front of the first file's data.
inline std::vector<uint32_t> differingSectors(const std::string& a, const std::string& b)
{
    std::vector<uint32_t> sectors;
    const size_t count = (std::max(a.size(), b.size()) + 2047) / 2048;
    for (size_t s = 0; s < count; ++s) {
        const size_t at = s * 2048;
        const bool inA = at < a.size(), inB = at < b.size();
        if (inA != inB || (inA && a.compare(at, 2048, b, at, 2048) != 0))
            sectors.push_back(uint32_t(s));
    }
    return sectors;
}

// The sector where VIDEO_TS.IFO begins, as isoinfo lists the image; 0 when it is not listed.
inline uint32_t videoTSSector(const std::string& image)
{
    std::string listing;
    DiscTest::RunTool({"isoinfo", "-l", "-i", image}, &listing);
    std::smatch m;
    static const std::regex line(R"(\[\s*(\d+)\s+\d+\]\s+VIDEO_TS\.IFO;1)");
    return std::regex_search(listing, m, line) ? uint32_t(std::stoul(m[1])) : 0;
}

// Whether two images of the same folder hold the same bytes from the first file on.
inline bool sameFromTheFirstFile(const std::string& a, const std::string& b, const std::string& image,
                                 std::string& why)
{
    const uint32_t first = videoTSSector(image);
    if (first == 0) {
        why = "isoinfo lists no VIDEO_TS.IFO";
        return false;
    }
    for (uint32_t sector : differingSectors(a, b))
        if (sector >= first) {
            why = "sector " + std::to_string(sector) + " differs (the first file begins at " + std::to_string(first) + ")";
            return false;
        }
    return true;
}

} // namespace FormatterImageCompare
