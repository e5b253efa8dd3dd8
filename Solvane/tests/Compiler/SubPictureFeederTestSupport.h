// Helpers of the subtitle feeders' tests: a subtitle picture and property, and a reader of written
// subpicture units (the DVD-Video layout of CSPUnit and the HD layout of CHDSPUnit) that lists each
// display-control sequence with its command codes and contrast word.
#pragma once

#include "Compiler/DVDCompileProjectInMemory.h"
#include "CoreUtils/ImageUtils/DrellImageRep.h"
#include "DVDUtils/Compositing/ImageConverters.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace SubPictureFeederTest {

// One decoded display-control sequence: its start time field and its command codes; the contrast word
// of its colour-and-contrast command, when it has one.
struct Sequence {
    uint16_t startTime = 0;
    std::vector<uint8_t> codes;
    int32_t contrast = -1;
    bool has(uint8_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

inline size_t readBig(const std::vector<uint8_t>& unit, size_t at, int bytes)
{
    size_t value = 0;
    for (int i = 0; i < bytes && at + size_t(i) < unit.size(); ++i)
        value = value << 8 | unit[at + size_t(i)];
    return value;
}

// Reads the control sequences of a unit as written. DVD-Video: 16-bit size and sequence table address,
// 16-bit next-sequence addresses. HD: 0x0000, 32-bit size and table address, 32-bit next addresses.
inline std::vector<Sequence> decodeSequences(const std::vector<uint8_t>& unit, bool hd = false)
{
    const int word = hd ? 4 : 2;
    std::vector<Sequence> result;
    size_t at = readBig(unit, hd ? 6 : 2, word);
    for (size_t guard = 0; at + 2 + size_t(word) <= unit.size() && guard < 1000; ++guard) {
        Sequence seq;
        seq.startTime = uint16_t(readBig(unit, at, 2));
        const size_t next = readBig(unit, at + 2, word);
        size_t p = at + 2 + size_t(word);
        while (p < unit.size() && unit[p] != 0xFF) {
            const uint8_t code = unit[p];
            seq.codes.push_back(code);
            if (code == 0x04)
                seq.contrast = int32_t(readBig(unit, p + 1, 2));
            int params = -1;
            if (code <= 2)
                params = 0;
            else if (code == 3 || code == 4)
                params = 2;
            else if (code == 5)
                params = 6;
            else if (code == 6 && !hd)
                params = 4;
            else if (code == 0x86 && hd)
                params = 8;
            if (params < 0) {
                ADD_FAILURE() << "unexpected command " << int(code);
                break;
            }
            p += 1 + size_t(params);
        }
        result.push_back(seq);
        if (next == at)
            break;
        at = next;
    }
    return result;
}

inline std::shared_ptr<Platform::Image> subtitlePicture()
{
    auto picture = std::make_shared<QImage>(40, 12, QImage::Format_ARGB32_Premultiplied);
    picture->fill(Qt::transparent);
    QPainter p(picture.get());
    p.fillRect(4, 2, 30, 8, QColor(255, 255, 255));
    p.end();
    auto rep = std::make_shared<DrellImageRep>(std::shared_ptr<const QImage>(picture));
    rep->setSize(QSizeF(40, 12));
    auto image = std::make_shared<Platform::Image>(QSizeF(40, 12));
    image->addRepresentation(rep);
    return image;
}

inline DVDCompileProjectInMemory::SubtitleProp prop(uint32_t fadeIn = 0, uint32_t fadeOut = 0, bool forced = false)
{
    DVDCompileProjectInMemory::SubtitleProp p;
    p.image = subtitlePicture();
    p.xOffset = 100;
    p.yOffset = 400;
    p.fadeIn = fadeIn;
    p.fadeOut = fadeOut;
    p.forced = forced;
    p.colorInfo = 0xFFFF0123; // contrast 15 15 15 15
    return p;
}

constexpr uint8_t kForcedStart = 0x00, kStart = 0x01, kStop = 0x02;

} // namespace SubPictureFeederTest
