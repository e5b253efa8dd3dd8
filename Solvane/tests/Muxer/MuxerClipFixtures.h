// Media made by ffmpeg for the multiplexer's independent checks.
#pragma once

#include "../ToolRunner.h"

#include <string>
#include <vector>

namespace MuxerTest {

// 36 NTSC pictures of MPEG-2 video in GOPs of 12 with two B pictures; 0 when ffmpeg made it.
inline int makeTestClip(const std::string& path, const std::string& aspect)
{
    return DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=size=720x480:rate=30000/1001", "-frames:v", "36", "-c:v", "mpeg2video", "-g",
                              "12", "-bf", "2", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect",
                              aspect, path});
}

// A stereo 48 kHz sine tone of the given length, coded bit-exactly with an ffmpeg audio encoder and
// extra options (a bit rate); 0 when ffmpeg made it.
inline int makeTestTone(const std::string& path, int frequency, const std::string& seconds, const std::string& codec,
                        std::vector<std::string> options = {})
{
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=" + std::to_string(frequency) + ":sample_rate=48000:duration=" + seconds,
                                     "-ac", "2", "-c:a", codec};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-bitexact", path});
    return DiscTest::RunTool(args);
}

} // namespace MuxerTest
