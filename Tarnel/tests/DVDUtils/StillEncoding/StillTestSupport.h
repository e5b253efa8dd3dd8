// What ffprobe sees in a one-frame still stream.
#pragma once

#include "../../M2V/M2VTestSupport.h"

#include <string>

namespace StillTest {

// "codec,width,height,display aspect,decoded frames".
inline std::string probe(const std::string& path)
{
    std::string line = M2VTest::runCapture("ffprobe -v error -f mpegvideo -count_frames -show_entries "
                                           "stream=codec_name,width,height,display_aspect_ratio,nb_read_frames "
                                           "-of csv=p=0 '" + path + "'");
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && line.back() == ',')
        line.pop_back();
    return line;
}

} // namespace StillTest
