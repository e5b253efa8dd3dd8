// The subpicture overlay: the tint table (palette, contrast, premultiplication), keying a picture by
// grey levels and by chroma, highlight rectangles of the button groups with their clipping, and the
// export tint that holds only the four key colours whatever the buttons drew.
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"

#include "DVDUtils/Rendering/QAVRendererImpl.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <set>

namespace {

// Buttons: highlight rectangles (bottom-up), optionally a picture of other values drawn first.
class Buttons : public QAVRendererImpl {
public:
    struct Mark {
        QAVRect rect;
        uint32_t group;
        bool activated;
    };
    void drawButtonsIntoContext(QPainter* context, bool, VEZISubpictureOverlayManager* manager) override
    {
        if (stray) {
            context->setCompositionMode(QPainter::CompositionMode_Source);
            context->fillRect(QRect(0, 0, 8, 8), QColor::fromRgba(0x80123456u));
        }
        for (const auto& [image, rect] : tagged)
            manager->compositeTaggedImage(image, rect);
        for (const Mark& mark : marks)
            manager->compositeRect(mark.rect, mark.group, mark.activated);
    }
    std::vector<Mark> marks;
    std::vector<std::pair<QImage, QRectF>> tagged; // top-down
    bool stray = false;
};

// Colour n of the palette: distinct for every n.
DVDPalette palette()
{
    DVDPalette p{};
    for (uint32_t n = 0; n < 16; ++n)
        p[n] = (n * 16) << 16 | (255 - n * 16) << 8 | n;
    return p;
}

// Colour codes c (pattern), c+1 (emphasis 1), c+2 (emphasis 2), c+3 (background), one contrast for all.
BColorInfo info(uint32_t c, uint32_t contrast)
{
    BColorInfo word = 0;
    word = DVDColorInfoSet(word, DVDColorInfoField::PatternColor, c);
    word = DVDColorInfoSet(word, DVDColorInfoField::Emphasis1Color, c + 1);
    word = DVDColorInfoSet(word, DVDColorInfoField::Emphasis2Color, c + 2);
    word = DVDColorInfoSet(word, DVDColorInfoField::BackgroundColor, c + 3);
    for (auto field : {DVDColorInfoField::PatternContrast, DVDColorInfoField::Emphasis1Contrast,
                       DVDColorInfoField::Emphasis2Contrast, DVDColorInfoField::BackgroundContrast})
        word = DVDColorInfoSet(word, field, contrast);
    return word;
}

class Overlay : public ::testing::Test {
protected:
    static constexpr uint32_t W = 40, H = 30, kRowBytes = 48 * 4;
    void SetUp() override
    {
        manager.configureWithOutputContext(target.data(), W, H, kRowBytes, &buttons);
        // Normal colours 0-3 at contrast 15; set s colours 4s+... at contrast 15 (set 5 wraps to 12+).
        std::array<BColorInfo, 6> sets{};
        for (uint32_t s = 0; s < 6; ++s)
            sets[s] = info(std::min(4 + 2 * s, 12u), 15);
        manager.setColorTables(palette(), info(0, 15), sets);
    }
    uint32_t at(uint32_t x, uint32_t y) const { return target[size_t(y) * (kRowBytes / 4) + x]; }
    uint32_t entry(int index) const { return manager.tintTable()[size_t(index)]; }
    // The picture top row first, as keys: 0 black, 1 red, 2 blue, 3 white.
    static QImage picture(int width, int height, const QColor& color)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    }

    std::vector<uint32_t> target = std::vector<uint32_t>(size_t(kRowBytes / 4) * H, 0);
    Buttons buttons;
    VEZISubpictureOverlayManager manager{0, nullptr};
};

} // namespace

TEST(OverlayTint, ContrastBecomesPremultipliedAlpha)
{
    struct Case {
        uint32_t contrast;
        uint32_t word;
    } cases[] = {
        {15, 0xFFC86432u},
        {8, 0x886A351Au}, // 136: 200 × 136 ÷ 255 = 106, 53, 26
        {1, 0x110D0603u},
        {0, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.word, VEZISubpictureOverlayManager::premultiplyColorRef(0xC86432u, 17 * c.contrast)) << c.contrast;
}

TEST_F(Overlay, TheTableHoldsNormalThenSixColourSets)
{
    const DVDPalette p = palette();
    for (int key = 0; key < 4; ++key)
        EXPECT_EQ(0xFF000000u | p[size_t(key)], entry(key)) << key;
    // Set 2 (group 1 selected) starts at colour 8: entries 12-15.
    for (int key = 0; key < 4; ++key)
        EXPECT_EQ(0xFF000000u | p[size_t(8 + key)], entry(12 + key)) << key;
}

TEST_F(Overlay, WithoutAPictureEveryPixelShowsTheBackground)
{
    manager.renderOverlay();
    EXPECT_EQ(entry(3), at(0, 0));
    EXPECT_EQ(entry(3), at(W - 1, H - 1));
    manager.setColorTables(palette(), DVDColorInfoSet(info(0, 15), DVDColorInfoField::BackgroundContrast, 0), {});
    manager.renderOverlay();
    EXPECT_EQ(0u, at(0, 0));
    EXPECT_EQ(0u, at(W / 2, H / 2));
}

TEST_F(Overlay, PicturesAreKeyedByGreyLevelsOrChroma)
{
    struct Case {
        QColor color;
        int32_t mapping;
        uint32_t key;
    } cases[] = {
        {QColor(200, 100, 50), VEZISubpictureOverlayManager::kGreyLevels, 1}, // average 116
        {QColor(200, 100, 50), VEZISubpictureOverlayManager::kChroma, 1},     // by its red
        {QColor(0, 200, 0), VEZISubpictureOverlayManager::kChroma, 3},
        {QColor(255, 255, 255), VEZISubpictureOverlayManager::kChroma, 3}, // green is tested first
        {QColor(0, 0, 200), VEZISubpictureOverlayManager::kChroma, 2},
        {QColor(0, 0, 0), VEZISubpictureOverlayManager::kChroma, 0},
        {QColor(0, 0, 0), VEZISubpictureOverlayManager::kGreyLevels, 0},
        {QColor(63, 63, 63), VEZISubpictureOverlayManager::kGreyLevels, 0},
        {QColor(64, 64, 64), VEZISubpictureOverlayManager::kGreyLevels, 1},
        {QColor(191, 191, 191), VEZISubpictureOverlayManager::kGreyLevels, 2},
        {QColor(192, 192, 192), VEZISubpictureOverlayManager::kGreyLevels, 3},
    };
    for (const Case& c : cases) {
        manager.setUserImage(picture(int(W), int(H), c.color), c.mapping, false, false);
        EXPECT_EQ(VEZISubpictureOverlayManager::keyWord(c.key), manager.sourcePixels()[5])
            << c.color.name().toStdString() << " mapping " << c.mapping;
    }
}

TEST_F(Overlay, APictureSitsAtItsOffsetAndTransparencyKeepsBackground)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, 10, 5, Qt::black);
    manager.setUserImage(image, VEZISubpictureOverlayManager::kChroma, VEZIPoint{5, 7});
    manager.renderOverlay();
    EXPECT_EQ(entry(0), at(5, 7));
    EXPECT_EQ(entry(0), at(14, 11));
    EXPECT_EQ(entry(3), at(4, 7));   // left of the picture
    EXPECT_EQ(entry(3), at(5, 6));   // above it
    EXPECT_EQ(entry(3), at(5, 12));  // its transparent half
    manager.setUserImage(QImage(), VEZISubpictureOverlayManager::kChroma, VEZIPoint{});
    manager.renderOverlay();
    EXPECT_EQ(entry(3), at(5, 7));
}

TEST_F(Overlay, HighlightsShowTheirGroupsColourSets)
{
    manager.setUserImage(picture(int(W), int(H), Qt::black), VEZISubpictureOverlayManager::kGreyLevels, false, false);
    // Bottom-up: y 20-30 are memory rows 0-9.
    buttons.marks = {{QAVRect{{0, 20}, {10, 10}}, 1, false}, {QAVRect{{20, 20}, {10, 10}}, 1, true},
                     {QAVRect{{0, 0}, {10, 10}}, 0, false}, {QAVRect{{20, 0}, {10, 10}}, 2, true}};
    manager.renderOverlay();
    EXPECT_EQ(entry(4 * 2 + 4), at(5, 5));   // group 1 selected: set 2
    EXPECT_EQ(entry(4 * 3 + 4), at(25, 5));  // group 1 activated: set 3
    EXPECT_EQ(entry(4 * 0 + 4), at(5, 25));  // group 0 selected: set 0
    EXPECT_EQ(entry(4 * 5 + 4), at(25, 25)); // group 2 activated: set 5
    EXPECT_EQ(entry(0), at(15, 15));         // no button
    // Highlights do not accumulate between renders.
    buttons.marks.clear();
    manager.renderOverlay();
    EXPECT_EQ(entry(0), at(5, 5));
}

// A button's highlight picture, tagged with its colour code as the button tags it, lands as that
// code's key under its opaque pixels (scaled to its rectangle); a selection stamp over it shows that
// key's colour of the selected set, the rest of the stamp the background's. Clear or untagged
// pixels and an unknown code leave the overlay's keys alone.
TEST_F(Overlay, TaggedHighlightPicturesBecomeTheirCodesKeys)
{
    struct Case {
        int32_t code;
        int key; // -1: nothing written
    };
    const Case cases[] = {{0, 2}, {1, 1}, {2, 0}, {3, 3}, {4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        QImage image(5, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(VEZIMenuRendererButton::highlightTagColor(c.code).value_or(QColor(255, 0, 77)));
        image.setPixel(0, 0, qRgba(0, 0, 0, 0));                 // clear
        image.setPixel(1, 0, qRgba(200, 200, 200, 255));         // no tag
        buttons.tagged = {{image, QRectF(10, 10, 10, 8)}};       // scaled twice over
        buttons.marks = {{QAVRect{{10, H - 18.0f}, {10, 8}}, 0, false}}; // the same place, bottom-up
        manager.renderOverlay();
        const uint32_t plain = entry(4 + 3); // set 0, background
        EXPECT_EQ(at(15, 15), c.key < 0 ? plain : entry(4 + c.key));
        EXPECT_EQ(at(10, 10), plain) << "a clear pixel";
        EXPECT_EQ(at(13, 11), plain) << "an untagged pixel";
        EXPECT_EQ(at(25, 15), entry(3)) << "outside the picture and the stamp";
    }
    // Without a stamp the key shows its normal colour.
    buttons.marks.clear();
    buttons.tagged = {{QImage(4, 4, QImage::Format_ARGB32_Premultiplied), QRectF(0, 0, 4, 4)}};
    buttons.tagged[0].first.fill(*VEZIMenuRendererButton::highlightTagColor(1));
    manager.renderOverlay();
    EXPECT_EQ(at(2, 2), entry(1));
}

TEST_F(Overlay, RectanglesAreClippedToTheOverlay)
{
    manager.setUserImage(picture(int(W), int(H), Qt::black), VEZISubpictureOverlayManager::kGreyLevels, false, false);
    buttons.marks = {{QAVRect{{30, -5}, {20, 10}}, 0, false}, {QAVRect{{100, 100}, {10, 10}}, 0, true},
                     {QAVRect{{-20, 0}, {10, 10}}, 0, true}};
    manager.renderOverlay();
    EXPECT_EQ(entry(4), at(30, H - 1));
    EXPECT_EQ(entry(4), at(W - 1, H - 5));
    EXPECT_EQ(entry(0), at(30, H - 6));
    EXPECT_EQ(entry(0), at(29, H - 1));
    std::set<uint32_t> seen(target.begin(), target.end());
    EXPECT_EQ(0u, seen.count(entry(8))); // nothing activated survived the clipping
}

TEST_F(Overlay, WordsOutsideTheTableKeepTheirKeysNormalColour)
{
    manager.setUserImage(picture(int(W), int(H), Qt::white), VEZISubpictureOverlayManager::kGreyLevels, false, false);
    // Eight activated group-2 highlights on one spot: 127 + 8 × 24 wraps the index byte far past the table.
    for (int i = 0; i < 8; ++i)
        buttons.marks.push_back({QAVRect{{0, 0}, {W, H}}, 2, true});
    buttons.stray = true;
    manager.renderOverlay();
    const std::set<uint32_t> allowed(manager.tintTable().begin(), manager.tintTable().end());
    for (uint32_t word : target)
        EXPECT_EQ(1u, allowed.count(word)) << std::hex << word;
}

TEST_F(Overlay, TheExportHoldsOnlyTheFourKeyColours)
{
    for (const int32_t encoding : {VEZISubpictureOverlayManager::kGreyLevels, VEZISubpictureOverlayManager::kChroma}) {
        QImage image(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(0, 0, 10, 30, Qt::black);
        painter.fillRect(10, 0, 10, 30, encoding == 1 ? QColor(Qt::red) : QColor(100, 100, 100));
        painter.fillRect(20, 0, 10, 30, encoding == 1 ? QColor(Qt::blue) : QColor(160, 160, 160));
        painter.end();
        manager.setUserImage(image, encoding, false, false);
        buttons.marks = {{QAVRect{{0, 0}, {25, 15}}, 1, true}, {QAVRect{{5, 5}, {25, 15}}, 2, false}};
        buttons.stray = true;
        manager.renderOverlayForExport(encoding);
        const std::set<uint32_t> keys = encoding == 1
                                            ? std::set<uint32_t>{0xFF000000u, 0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu}
                                            : std::set<uint32_t>{0xFF000000u, 0xFF4F4F4Fu, 0xFF8F8F8Fu, 0xFFFFFFFFu};
        std::set<uint32_t> seen;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                seen.insert(at(x, y));
        EXPECT_EQ(keys, seen) << "encoding " << encoding;
        EXPECT_EQ(0xFF000000u, at(2, 20)) << "black stays black, highlighted or not";
        EXPECT_EQ(0xFFFFFFFFu, at(35, 20));
    }
}
