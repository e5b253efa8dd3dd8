// Media made by ffmpeg for the multiplexer's independent checks.
#pragma once

#include "../ToolRunner.h"

#include <string>

namespace MuxerTest {

// 36 NTSC pictures of MPEG-2 video in GOPs of 12 with two B pictures; 0 when ffmpeg made it.
inline int makeTestClip(const std::string& path, const std::string& aspect)
{
    return DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=size=720x480:rate=30000/1001", "-frames:v", "36", "-c:v", "mpeg2video", "-g",
                              "12", "-bf", "2", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect",
                              aspect, path});
}

} // namespace MuxerTest
