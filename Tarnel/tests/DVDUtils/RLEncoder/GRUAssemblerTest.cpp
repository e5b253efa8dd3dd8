// The HD graphic unit: its header and body for a unit without buttons, the times, levels and colour
// tables, and a three-button overlay on a marker whose masks and graphic, read back with the
// run-length decoder, are the button rectangles and the picture's levels and colour sets.
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "SubPictureTestBytes.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/RLEncoder/CGRUAssembler.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 160, kHeight = 96;

// The level of the picture's pixel colours: white 0, grey 128 1, grey 64 2, black 3.
QColor levelColor(int level)
{
    static const QColor colors[4] = {QColor(255, 255, 255), QColor(128, 128, 128), QColor(64, 64, 64),
                                     QColor(0, 0, 0)};
    return colors[level];
}

struct Area {
    QRect rect;
    int level;
};

// A black overlay with coloured rectangles; the level picture it should give.
struct Overlay {
    explicit Overlay(const std::vector<Area>& areas)
        : image(int(kWidth), int(kHeight), QImage::Format_ARGB32_Premultiplied), levels(size_t(kWidth) * kHeight, 3)
    {
        image.fill(Qt::black);
        QPainter p(&image);
        for (const Area& a : areas) {
            p.fillRect(a.rect, levelColor(a.level));
            for (int y = a.rect.top(); y <= a.rect.bottom(); ++y)
                for (int x = a.rect.left(); x <= a.rect.right(); ++x)
                    levels[size_t(y) * kWidth + size_t(x)] = uint8_t(a.level);
        }
    }
    QImage image;
    Bytes levels;
};

Bytes decode(const uint8_t* data, uint32_t length, int bits)
{
    Bytes pixels(size_t(kWidth) * kHeight, 0xEE);
    RGBImageInfo info;
    info.width = kWidth;
    info.height = kHeight;
    info.bitsPerPixel = 8;
    info.bytesPerPixel = 1;
    info.rowBytes = kWidth;
    info.pixels = pixels.data();
    info.dataSize = uint32_t(pixels.size());
    CRLDecoder decoder;
    EXPECT_EQ(decoder.DoDecode(data, length, bits, &info, true, false), 0);
    return pixels;
}

struct GRUFixture : track_test::InterfaceFixture {
    GRUFixture() : buttons(*project), markers(*project)
    {
        marker = addMarker(10 * second, track_test::kChapterCell | track_test::kHighlight);
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDOID addButton(const QRectF& rect, uint8_t group)
    {
        const DVDOID b = markers.newMarkerButton(marker->getID(), -1);
        buttons.setButtonRect(b, rect);
        buttons.setButtonGroup(b, group);
        Platform::EndOfTurnQueue::instance().drain();
        return b;
    }
    std::shared_ptr<DVDResolutionSpec> resolution() const
    {
        return DVDResolutionSpec::initWithWidth(kWidth, kHeight, kFrameRate_25i);
    }
    DVDButtonInterface buttons;
    DVDMarkerInterface markers;
    DVDMarker* marker = nullptr;
};

} // namespace

TEST(GRUAssembler, UnitWithoutButtonsAndItsTimes)
{
    GRUFixture f;
    CGRUAssembler gru(*f.project);
    ASSERT_EQ(gru.SetNumButtons(0), 0u);
    gru.SetGRUResolution(f.resolution());
    gru.SetTime(27000000, 27000000);
    gru.SetNumSelectButtons(0);
    gru.SetButtonOffset(7);
    Bytes unit;
    ASSERT_EQ(gru.GenerateGRU(unit), 0u);
    ASSERT_GT(unit.size(), 3104u);
    EXPECT_EQ(be16(unit, 0), 0u);
    EXPECT_EQ(be32(unit, 2), unit.size());
    EXPECT_EQ(be16(unit, 6), 14u);
    EXPECT_EQ(be16(unit, 8), 0u);      // no mask area
    EXPECT_EQ(be32(unit, 10), 3104u);  // the graphic follows the 3090-byte body
    EXPECT_EQ(be32(unit, 14), 90000u); // one second in 90 kHz
    EXPECT_EQ(be32(unit, 18), 0xFFFFFFFFu);
    EXPECT_EQ(be32(unit, 22), 0xFFFFFFFFu);
    EXPECT_EQ(unit[14 + 12], 7);
    EXPECT_EQ(unit[14 + 13], 0);
    // Without an image the overlay is white: level 0 everywhere, no colour set.
    EXPECT_EQ(decode(unit.data() + 3104, uint32_t(unit.size() - 3104), 8), Bytes(size_t(kWidth) * kHeight, 0));

    gru.SetTime(27000000, 54000000 + 299);
    ASSERT_EQ(gru.GenerateGRU(unit), 0u);
    EXPECT_EQ(be32(unit, 18), 180000u);
    EXPECT_EQ(be32(unit, 22), 180000u);

    // Without a resolution there is nothing to draw at.
    CGRUAssembler bare(*f.project);
    EXPECT_EQ(bare.GenerateGRU(unit), GRUnit::kGraphicErr);
    EXPECT_TRUE(unit.empty());
}

TEST(GRUAssembler, LevelsOfThePicture)
{
    const struct {
        uint32_t argb;
        uint8_t level0, level1;
    } cases[] = {
        {0xFFFFFFFF, 0, 0},                   // white
        {0xFFC8C8AF, 1, 0},                   // R + G + B = 575: 3 - 2
        {0xFFC0C0C0, 0, 0},                   // 576: 3 - 3
        {0xFF000000, 3, 3},                   // black
        {0xFF7F00FF, 2, 1},                   // mode 1: red below 128 only
        {0xFFFF007F, 2, 2},                   // mode 1: blue below 128 only
    };
    std::vector<uint32_t> words;
    for (const auto& c : cases)
        words.push_back(c.argb);
    RGBImageInfo info;
    info.width = uint32_t(words.size());
    info.height = 1;
    info.bitsPerPixel = 32;
    info.bytesPerPixel = 4;
    info.rowBytes = info.width * 4;
    info.pixels = reinterpret_cast<uint8_t*>(words.data());
    info.dataSize = info.rowBytes;
    CGRUColorMapper mapper(&info);
    const RGBImageInfo* mode0 = mapper.TransformTo2Bit(0);
    ASSERT_TRUE(mode0 && mode0->pixels);
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(mode0->pixels[i], cases[i].level0) << i;
    const RGBImageInfo* mode1 = mapper.TransformTo2Bit(1);
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(mode1->pixels[i], cases[i].level1) << i;

    // An 8-bit input is not a colour picture: logged, no output; no input at all gives none.
    info.bitsPerPixel = 8;
    EXPECT_EQ(mapper.TransformTo2Bit(0)->pixels, nullptr);
    CGRUColorMapper none(nullptr);
    EXPECT_EQ(none.TransformTo2Bit(0), nullptr);
}

TEST(GRUAssembler, ColourTablesInYCbCr)
{
    GRUFixture f;
    CGRUAssembler gru(*f.project);
    gru.SetGRUResolution(f.resolution());
    DVDPalette palette{};
    palette[0] = 0x000000;
    palette[1] = 0xFF0000;
    palette[2] = 0x00FF00;
    palette[3] = 0x0000FF;
    // Bytes 0-3: colours 1 and 2, colours 3 and 0, contrasts 15 and 8, contrasts 4 and 0.
    const BColorInfo info = 0x40F83012u;
    const BColorSet set1{0x00000033u, 0x00F00011u};
    gru.SetSDColorInfo(&info, nullptr, &set1, nullptr, &palette);
    Bytes unit;
    ASSERT_EQ(gru.GenerateGRU(unit), 0u);
    // Y/Cb/Cr by 0.257R + 0.504G + 0.098B + 16 and so on, truncated: black 16/128/128, red 81/90/239,
    // green 144/53/34, blue 40/239/109.
    const Bytes normal = {15, 81, 90, 239, 8, 144, 53, 34, 4, 40, 239, 109, 0, 16, 128, 128};
    const size_t body = 14, normalTable = body + 18, selectedTable = normalTable + 1024, activated = selectedTable + 1024;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Bytes(unit.begin() + std::ptrdiff_t(normalTable + 16 * k),
                        unit.begin() + std::ptrdiff_t(normalTable + 16 * k + 16)),
                  normal)
            << k;
    EXPECT_EQ(Bytes(unit.begin() + std::ptrdiff_t(normalTable + 48), unit.begin() + std::ptrdiff_t(normalTable + 1024)),
              Bytes(1024 - 48, 0));
    // Set 1 selected: colours 3, 3, 0, 0 at contrast 0; activated: colours 1, 1 at contrasts 15, 0.
    const Bytes selected = {0, 40, 239, 109, 0, 40, 239, 109, 0, 16, 128, 128, 0, 16, 128, 128};
    EXPECT_EQ(Bytes(unit.begin() + std::ptrdiff_t(selectedTable + 16), unit.begin() + std::ptrdiff_t(selectedTable + 32)),
              selected);
    const Bytes action = {15, 81, 90, 239, 0, 81, 90, 239, 0, 16, 128, 128, 0, 16, 128, 128};
    EXPECT_EQ(Bytes(unit.begin() + std::ptrdiff_t(activated + 16), unit.begin() + std::ptrdiff_t(activated + 32)),
              action);
}

// A marker's three-button overlay: masks are the button rectangles, the graphic carries each pixel's
// level and the colour set of the button over it; records hold mask offsets, neighbours and commands.
TEST(GRUAssembler, ThreeButtonOverlayDecodesToItsPictures)
{
    for (bool invisibleThird : {false, true}) {
        SCOPED_TRACE(invisibleThird ? "third button invisible" : "all visible");
        GRUFixture f;
        const QRect rects[3] = {QRect(10, 10, 40, 20), QRect(60, 10, 40, 20), QRect(10, 50, 40, 20)};
        const uint8_t groups[3] = {1, 2, 0};
        DVDOID ids[3];
        for (int i = 0; i < 3; ++i)
            ids[i] = f.addButton(QRectF(rects[i]), groups[i]);
        ASSERT_TRUE(ids[0] && ids[1] && ids[2]);
        // New marker buttons come linked to each other: only these two links are kept.
        for (DVDOID id : ids) {
            f.buttons.setButtonUp(id, 0);
            f.buttons.setButtonDown(id, 0);
            f.buttons.setButtonLeft(id, 0);
            f.buttons.setButtonRight(id, 0);
        }
        f.buttons.setButtonUp(ids[0], ids[2]);
        f.buttons.setButtonRight(ids[0], ids[1]);
        f.buttons.setButtonAutoAction(ids[1], true);
        if (invisibleThird)
            f.buttons.setButtonInvisible(ids[2], true);
        Platform::EndOfTurnQueue::instance().drain();

        // Levels 0, 1 and 2 in the buttons (the second half-covered), white outside any button.
        Overlay overlay({{rects[0], 0}, {QRect(60, 10, 20, 20), 1}, {rects[2], 2}, {QRect(120, 60, 20, 20), 0}});

        CGRUAssembler gru(*f.project);
        ASSERT_EQ(gru.SetNumButtons(3), 0u);
        gru.SetGRUResolution(f.resolution());
        gru.SetTime(0, 27000000);
        gru.SetNumSelectButtons(3);
        gru.SetGraphicImage(overlay.image);
        const uint64_t commands[3] = {0x2001000000000001ull, 0x2001000000000002ull, 0x0102030405060708ull};
        for (uint8_t i = 0; i < 3; ++i)
            ASSERT_TRUE(gru.SetButton(ids[i], commands[i], i));
        EXPECT_FALSE(gru.SetButton(ids[0], 0, 3));
        Bytes unit;
        ASSERT_EQ(gru.GenerateGRU(unit), 0u);

        const uint32_t maskArea = 14 + 3090 + 3 * 72;
        EXPECT_EQ(be16(unit, 8), maskArea);
        EXPECT_EQ(unit[14 + 13], 3);
        EXPECT_EQ(unit[14 + 14], 3);
        uint32_t offset = 0;
        Bytes colorSets(size_t(kWidth) * kHeight, 0);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const size_t record = 14 + 3090 + 72 * size_t(i);
            const uint32_t word = be32(unit, record);
            EXPECT_EQ(word & 0x3FFFFFFFu, offset);
            EXPECT_EQ((word >> 30) & 1, i == 1 ? 1u : 0u); // auto action
            EXPECT_EQ(word >> 31, 0u);
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(unit[record + 8 + size_t(k)], uint8_t(commands[i] >> (56 - 8 * k)));
            EXPECT_EQ(Bytes(unit.begin() + std::ptrdiff_t(record + 16), unit.begin() + std::ptrdiff_t(record + 72)),
                      Bytes(56, 0));

            const uint32_t length = uint32_t(gru.Button(uint32_t(i))->MaskData().size());
            const Bytes mask = decode(unit.data() + maskArea + offset, length, 1);
            Bytes expected(size_t(kWidth) * kHeight, 0);
            if (!(invisibleThird && i == 2)) {
                for (int y = rects[i].top(); y <= rects[i].bottom(); ++y)
                    for (int x = rects[i].left(); x <= rects[i].right(); ++x) {
                        expected[size_t(y) * kWidth + size_t(x)] = 1;
                        colorSets[size_t(y) * kWidth + size_t(x)] = groups[i];
                    }
            }
            EXPECT_EQ(mask, expected);
            offset += length;
        }
        // Neighbours: 1-based numbers, the button's own where there is none.
        const size_t first = 14 + 3090;
        EXPECT_EQ(Bytes(unit.begin() + std::ptrdiff_t(first + 4), unit.begin() + std::ptrdiff_t(first + 8)),
                  (Bytes{3, 1, 1, 2}));
        EXPECT_EQ(Bytes(unit.begin() + std::ptrdiff_t(first + 72 + 4), unit.begin() + std::ptrdiff_t(first + 72 + 8)),
                  (Bytes{2, 2, 2, 2}));

        const uint32_t graphicAt = be32(unit, 10);
        EXPECT_EQ(graphicAt, maskArea + offset);
        const Bytes graphic = decode(unit.data() + graphicAt, uint32_t(unit.size() - graphicAt), 8);
        Bytes expected(size_t(kWidth) * kHeight);
        for (size_t p = 0; p < expected.size(); ++p)
            expected[p] = uint8_t(overlay.levels[p] + 4 * colorSets[p]);
        EXPECT_EQ(graphic, expected);
    }
}

TEST(GRUAssembler, MoreButtonsThanTheTableHoldsAreRefused)
{
    GRUFixture f;
    CGRUAssembler gru(*f.project);
    ASSERT_EQ(gru.SetNumButtons(24), 0u);
    EXPECT_EQ(gru.NumButtons(), 24u);
    EXPECT_EQ(gru.SetNumButtons(25), GRUnit::kTooManyButtons);
    EXPECT_EQ(gru.NumButtons(), 0u);
    EXPECT_EQ(gru.SetNumButtons(255), GRUnit::kTooManyButtons);
}
