// Test support: the first subpicture unit of a DVD subpicture stream, read by hand from the unit's
// bytes as the DVD-Video subpicture format lays them out.
#pragma once

#include <QByteArray>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

namespace TestSubpictures {

// The pixels (2-bit values 0 to 3) and the normal contrasts (a nibble per value, value 0 lowest) of the first subpicture unit of a stream of them, read from the unit's bytes as the
// DVD-Video subpicture format lays them out: the display area, both fields' run-length lines.
struct SubpictureUnit {
    QRect area;
    std::vector<uint8_t> pixels; // area.width() × area.height()
    uint16_t contrast = 0;
    int at(int x, int y) const
    {
        return area.contains(x, y) ? pixels[size_t(y - area.top()) * size_t(area.width()) + size_t(x - area.left())] : 0;
    }
};

inline std::optional<SubpictureUnit> readSubpictureUnit(const QByteArray& data)
{
    const auto be16 = [&](int at) { return at + 1 < data.size() ? (uint8_t(data[at]) << 8 | uint8_t(data[at + 1])) : -1; };
    const int size = be16(0), control = be16(2);
    if (size <= 4 || size > data.size() || control < 4 || control >= size)
        return std::nullopt;
    SubpictureUnit unit;
    int fieldOffset[2] = {-1, -1};
    for (int at = control + 4; at < size;) {
        const uint8_t command = uint8_t(data[at++]);
        if (command == 0xFF)
            break;
        if (command == 0x03) {
            at += 2;
        } else if (command == 0x04) {
            unit.contrast = uint16_t(be16(at));
            at += 2;
        } else if (command == 0x05) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(data.constData() + at);
            const int x0 = b[0] << 4 | b[1] >> 4, x1 = (b[1] & 0xF) << 8 | b[2];
            const int y0 = b[3] << 4 | b[4] >> 4, y1 = (b[4] & 0xF) << 8 | b[5];
            unit.area = QRect(QPoint(x0, y0), QPoint(x1, y1));
            at += 6;
        } else if (command == 0x06) {
            fieldOffset[0] = be16(at);
            fieldOffset[1] = be16(at + 2);
            at += 4;
        } else if (command > 0x02) {
            return std::nullopt;
        }
    }
    if (unit.area.isEmpty() || fieldOffset[0] < 4 || fieldOffset[1] < 4)
        return std::nullopt;
    unit.pixels.assign(size_t(unit.area.width()) * size_t(unit.area.height()), 0);
    for (int field = 0; field < 2; ++field) {
        int nibble = fieldOffset[field] * 2;
        const auto next = [&] {
            const int byte = nibble / 2 < data.size() ? uint8_t(data[nibble / 2]) : 0;
            const int value = nibble % 2 ? byte & 0xF : byte >> 4;
            ++nibble;
            return value;
        };
        for (int y = field; y < unit.area.height(); y += 2) {
            for (int x = 0; x < unit.area.width();) {
                // 4, 8, 12 or 16 bits: a code of n nibbles has a run of at least 4^(n-1).
                int code = next();
                if (code < 0x4) {
                    code = code << 4 | next();
                    if (code < 0x10) {
                        code = code << 4 | next();
                        if (code < 0x40)
                            code = code << 4 | next();
                    }
                }
                const int colour = code & 3;
                int run = code >> 2;
                if (run == 0)
                    run = unit.area.width() - x; // to the end of the line
                for (int i = 0; i < run && x < unit.area.width(); ++i, ++x)
                    unit.pixels[size_t(y) * size_t(unit.area.width()) + size_t(x)] = uint8_t(colour);
            }
            if (nibble % 2)
                ++nibble; // lines start on a byte
        }
    }
    return unit;
}

} // namespace TestSubpictures
