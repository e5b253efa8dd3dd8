#include "DVDUtils/RLEncoder/SubPictureUnit.h"

#include "DVDUtils/RLEncoder/RLEncoders.h"

#include <algorithm>
#include <cstddef>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

} // namespace

std::vector<uint8_t> MakeSubPictureUnit(const CSubPicRLEncoder& encoder, const SubPictureDisplay& display)
{
    const uint32_t dataSize = encoder.encodedSize();
    if (dataSize == 0)
        return {};
    const uint32_t sequenceStart = 4 + dataSize;
    std::vector<uint8_t> commands;
    commands.push_back(0x01); // start display
    commands.push_back(0x03); // colours of codes 3, 2, 1, 0
    commands.push_back(uint8_t((display.colours[3] & 15) << 4 | (display.colours[2] & 15)));
    commands.push_back(uint8_t((display.colours[1] & 15) << 4 | (display.colours[0] & 15)));
    commands.push_back(0x04); // contrasts of codes 3, 2, 1, 0
    commands.push_back(uint8_t((display.contrasts[3] & 15) << 4 | (display.contrasts[2] & 15)));
    commands.push_back(uint8_t((display.contrasts[1] & 15) << 4 | (display.contrasts[0] & 15)));
    commands.push_back(0x05); // display area: x start, x end, y start, y end in 12 bits each
    const uint32_t xs = encoder.areaXStart(), xe = encoder.areaXEnd();
    const uint32_t ys = encoder.areaYStart(), ye = encoder.areaYEnd();
    commands.push_back(uint8_t(xs >> 4));
    commands.push_back(uint8_t((xs & 15) << 4 | ((xe >> 8) & 15)));
    commands.push_back(uint8_t(xe));
    commands.push_back(uint8_t(ys >> 4));
    commands.push_back(uint8_t((ys & 15) << 4 | ((ye >> 8) & 15)));
    commands.push_back(uint8_t(ye));
    commands.push_back(0x06); // where the two fields' lines start, from the unit's first byte
    Put16(commands, 4 + encoder.topFieldOffset());
    Put16(commands, 4 + encoder.bottomFieldOffset());
    commands.push_back(0xFF);

    const uint32_t stopSequence = sequenceStart + 4 + uint32_t(commands.size());
    const uint32_t total = stopSequence + 4 + 2;
    if (total > 0xFFFF)
        return {};
    std::vector<uint8_t> unit;
    unit.reserve(total);
    Put16(unit, total);
    Put16(unit, sequenceStart);
    unit.insert(unit.end(), encoder.encodedData(), encoder.encodedData() + dataSize);
    Put16(unit, 0);
    Put16(unit, stopSequence);
    unit.insert(unit.end(), commands.begin(), commands.end());
    Put16(unit, display.stopDelay);
    Put16(unit, stopSequence); // the last sequence points at itself
    unit.push_back(0x02);      // stop display
    unit.push_back(0xFF);
    return unit;
}

std::vector<uint8_t> WrapSubPictureUnitInProgramStream(const std::vector<uint8_t>& unit)
{
    // Pack header: system clock 0, mux rate 25200 (10.08 Mbit/s), no stuffing.
    const uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    // The first packet carries a presentation time of 0; each ends its header with the substream number.
    const std::vector<uint8_t> firstHeader = {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01, 0x20};
    const std::vector<uint8_t> nextHeader = {0x81, 0x00, 0x00, 0x20};
    constexpr size_t kChunk = 2000;
    std::vector<uint8_t> ps;
    for (size_t at = 0; at < unit.size(); at += kChunk) {
        const std::vector<uint8_t>& header = at == 0 ? firstHeader : nextHeader;
        const size_t count = std::min(kChunk, unit.size() - at);
        ps.insert(ps.end(), std::begin(pack), std::end(pack));
        ps.insert(ps.end(), {0x00, 0x00, 0x01, 0xBD});
        Put16(ps, uint32_t(header.size() + count));
        ps.insert(ps.end(), header.begin(), header.end());
        ps.insert(ps.end(), unit.begin() + std::ptrdiff_t(at), unit.begin() + std::ptrdiff_t(at + count));
    }
    ps.insert(ps.end(), {0x00, 0x00, 0x01, 0xB9});
    return ps;
}
