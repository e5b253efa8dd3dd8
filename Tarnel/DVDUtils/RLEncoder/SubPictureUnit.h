// A subpicture unit around coded pixel data that shows it with a colour and a contrast per pixel
// code from one frame and stops it at a later one (written by CSPUnit), and a minimal program stream
// that carries units at given times (in packets of at most 2000 bytes); for tools and checks of the
// coded fields.
#pragma once

#include <cstdint>
#include <vector>

class CSubPicRLEncoder;

struct SubPictureDisplay {
    uint8_t colours[4] = {0, 1, 2, 3};               // palette entry of pixel codes 0 to 3
    uint8_t contrasts[4] = {15, 15, 15, 15};         // 0 transparent … 15 opaque, per pixel code
    uint32_t startFrame = 0;                         // frames after the unit's presentation time
    uint32_t stopFrame = 30;
    bool ntsc = false;                               // the frame rate of the two frames
};

// The colour-and-contrast word of the display's colours and contrasts.
uint32_t SubPictureColorInfo(const SubPictureDisplay& display);
// Empty when the encoder has no coded data or the unit cannot be written (too large, times past 16 bits).
std::vector<uint8_t> MakeSubPictureUnit(const CSubPicRLEncoder& encoder, const SubPictureDisplay& display);

struct TimedSubPictureUnit {
    uint64_t pts = 0; // 90 kHz
    std::vector<uint8_t> unit;
};
// Packs of private-stream-1 packets of substream 0x20, each unit's first packet with its time, then
// the end code.
std::vector<uint8_t> WrapSubPictureUnitsInProgramStream(const std::vector<TimedSubPictureUnit>& units);
// One unit at time 0.
std::vector<uint8_t> WrapSubPictureUnitInProgramStream(const std::vector<uint8_t>& unit);
