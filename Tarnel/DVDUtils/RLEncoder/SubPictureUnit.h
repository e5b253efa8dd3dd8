// A whole subpicture unit around coded pixel data (its header, the data, and a display control
// sequence that shows it with a colour and a contrast per pixel code, then stops it), and a minimal
// program stream that carries one unit (in packets of at most 2000 bytes); for tools and checks of
// the coded fields.
#pragma once

#include <cstdint>
#include <vector>

class CSubPicRLEncoder;

struct SubPictureDisplay {
    uint8_t colours[4] = {0, 1, 2, 3};               // palette entry of pixel codes 0 to 3
    uint8_t contrasts[4] = {15, 15, 15, 15};         // 0 transparent … 15 opaque, per pixel code
    uint16_t stopDelay = 100;                        // in units of 1024 / 90000 s
};

// Empty when the encoder has no coded data or the unit would not fit its 16-bit size.
std::vector<uint8_t> MakeSubPictureUnit(const CSubPicRLEncoder& encoder, const SubPictureDisplay& display);
// Packs of private-stream-1 packets of substream 0x20, the first at time 0, then the end code.
std::vector<uint8_t> WrapSubPictureUnitInProgramStream(const std::vector<uint8_t>& unit);
