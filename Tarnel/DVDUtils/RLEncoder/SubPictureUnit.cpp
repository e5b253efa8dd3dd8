#include "DVDUtils/RLEncoder/SubPictureUnit.h"

#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"

#include <algorithm>
#include <cstddef>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

uint8_t Nibbles(const uint8_t values[4], int high, int low)
{
    return uint8_t((values[high] & 15) << 4 | (values[low] & 15));
}

} // namespace

uint32_t SubPictureColorInfo(const SubPictureDisplay& display)
{
    // Codes 3 and 2 (emphasis 2 and 1) in the first byte of each command, codes 1 and 0 in the second.
    return uint32_t(Nibbles(display.colours, 3, 2)) | uint32_t(Nibbles(display.colours, 1, 0)) << 8 |
           uint32_t(Nibbles(display.contrasts, 3, 2)) << 16 | uint32_t(Nibbles(display.contrasts, 1, 0)) << 24;
}

std::vector<uint8_t> MakeSubPictureUnit(const CSubPicRLEncoder& encoder, const SubPictureDisplay& display)
{
    if (encoder.encodedSize() == 0 || encoder.topFieldOffset() > 0xFFFF || encoder.bottomFieldOffset() > 0xFFFF)
        return {};
    CSPUnit unit(display.ntsc ? 1 : 0);
    unit.SetPixelData(encoder.encodedData(), encoder.encodedSize());
    _RECT area;
    area.left = int32_t(encoder.areaXStart());
    area.top = int32_t(encoder.areaYStart());
    area.right = int32_t(encoder.areaXEnd());
    area.bottom = int32_t(encoder.areaYEnd());
    const uint32_t at = display.startFrame;
    uint32_t status = unit.AddColorContrastCmd(at, SubPictureColorInfo(display));
    if (status == 0)
        status = unit.AddSetAreaCmd(at, area);
    if (status == 0)
        status = unit.AddDisplayAddressCmd(at, uint16_t(encoder.topFieldOffset()), uint16_t(encoder.bottomFieldOffset()));
    if (status == 0)
        status = unit.AddStartCmd(at);
    if (status == 0)
        status = unit.AddStopCmd(display.stopFrame);
    return status == 0 ? unit.Bytes() : std::vector<uint8_t>{};
}

std::vector<uint8_t> WrapSubPictureUnitsInProgramStream(const std::vector<TimedSubPictureUnit>& units)
{
    // Pack header: system clock 0, mux rate 25200 (10.08 Mbit/s), no stuffing.
    const uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    // Each packet's header ends with the substream number; a unit's first packet carries its time.
    const std::vector<uint8_t> nextHeader = {0x81, 0x00, 0x00, 0x20};
    constexpr size_t kChunk = 2000;
    std::vector<uint8_t> ps;
    for (const TimedSubPictureUnit& timed : units) {
        const uint64_t pts = timed.pts & ((uint64_t(1) << 33) - 1);
        const std::vector<uint8_t> firstHeader = {0x81, 0x80, 0x05,
                                                  uint8_t(0x21 | ((pts >> 29) & 0x0E)),
                                                  uint8_t(pts >> 22),
                                                  uint8_t(((pts >> 14) & 0xFE) | 1),
                                                  uint8_t(pts >> 7),
                                                  uint8_t(((pts << 1) & 0xFE) | 1),
                                                  0x20};
        const std::vector<uint8_t>& unit = timed.unit;
        for (size_t at = 0; at < unit.size(); at += kChunk) {
            const std::vector<uint8_t>& header = at == 0 ? firstHeader : nextHeader;
            const size_t count = std::min(kChunk, unit.size() - at);
            ps.insert(ps.end(), std::begin(pack), std::end(pack));
            ps.insert(ps.end(), {0x00, 0x00, 0x01, 0xBD});
            Put16(ps, uint32_t(header.size() + count));
            ps.insert(ps.end(), header.begin(), header.end());
            ps.insert(ps.end(), unit.begin() + std::ptrdiff_t(at), unit.begin() + std::ptrdiff_t(at + count));
        }
    }
    ps.insert(ps.end(), {0x00, 0x00, 0x01, 0xB9});
    return ps;
}

std::vector<uint8_t> WrapSubPictureUnitInProgramStream(const std::vector<uint8_t>& unit)
{
    return WrapSubPictureUnitsInProgramStream({TimedSubPictureUnit{0, unit}});
}
