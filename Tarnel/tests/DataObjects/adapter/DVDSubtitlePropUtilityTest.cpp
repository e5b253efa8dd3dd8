// Subtitle layout and overlay pictures: the ring passes around text pixels, where a bottom-aligned
// centred subtitle sits in the frame, an overlay that holds only its four colours, and pictures
// returned cropped or as a full frame.
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"

#include "DataObjects/Tracks/DVDSubtitleInfo.h"

#include "../../support/ScopedGuiApplication.h"
#include "../Tracks/ClipTestSupport.h"
#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"

#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using Sub = DVDSubtitlePropInterface;

struct SubtitleFixture : ClipFixture {
    SubtitleFixture() : props(*project)
    {
        disk->setNTSC(true);
        track->resolution = DVDResolutionSpec::initWithWidth(720, 480, 30000.0 / 1001.0);
        Platform::EndOfTurnQueue::instance().drain();
        auto* clip = dynamic_cast<DVDSubtitleClip*>(this->ClipFixture::clip(newClip(ClipFixture::subtitles(), 0, 0, 27000000)));
        info = clip ? clip->getSubtitleProp() : nullptr;
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    DVDOID id() const { return info->getID(); }
    void setText(const QString& text, int alignment)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(28);
        props.setSubPropAttribString(
            id(), DVDStyledText(text, {{kDVDFontAttribute, QVariant::fromValue(font)},
                                       {kDVDParagraphAlignmentAttribute, alignment}}));
        props.setSubPropTextAlignment(id(), alignment);
    }

    ScopedGuiApplication app;
    DVDSubtitlePropInterface props;
    DVDSubtitleInfo* info = nullptr;
};

int count(const QImage& image, QRgb pixel)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == pixel;
    return n;
}

TEST(DVDSubtitlePropUtility, RingsAroundTextPixels)
{
    // One text pixel in the middle: 8 inner and 16 outer pixels around it.
    QImage bitmap(9, 9, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    bitmap.setPixel(4, 4, Sub::kTextPixel);
    Sub::_ringTextPixels(bitmap, Sub::kGrayInnerRing, Sub::kGrayOuterRing);
    EXPECT_EQ(count(bitmap, Sub::kTextPixel), 1);
    EXPECT_EQ(count(bitmap, Sub::kGrayInnerRing), 8);
    EXPECT_EQ(count(bitmap, Sub::kGrayOuterRing), 16);
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            EXPECT_NE(bitmap.pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(bitmap.pixel(1, 1), 0u);

    // Text at the edge: the first and last rows and columns never take a ring colour.
    QImage edge(5, 4, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    edge.setPixel(0, 0, Sub::kTextPixel);
    edge.setPixel(4, 3, Sub::kTextPixel);
    Sub::_ringTextPixels(edge, Sub::kChromaInnerRing, Sub::kChromaOuterRing);
    for (int x = 0; x < 5; ++x)
        for (int y : {0, 3})
            EXPECT_TRUE(edge.pixel(x, y) == 0u || edge.pixel(x, y) == Sub::kTextPixel) << x << "," << y;
    for (int y = 0; y < 4; ++y)
        for (int x : {0, 4})
            EXPECT_TRUE(edge.pixel(x, y) == 0u || edge.pixel(x, y) == Sub::kTextPixel) << x << "," << y;
    EXPECT_EQ(edge.pixel(1, 1), Sub::kChromaInnerRing);
    EXPECT_EQ(edge.pixel(3, 2), Sub::kChromaInnerRing);
    EXPECT_EQ(edge.pixel(2, 2), Sub::kChromaOuterRing);
}

TEST(DVDSubtitlePropUtility, RingsFollowTheNeighbourRuleOnDrawnText)
{
    // Drawn text (without anti-aliasing, as the subtitles draw it) with a few pixels of the ring colours
    // already there, ringed as the rule says: a pass looks at the 8 neighbours of each pixel as the
    // bitmap was before the pass.
    ScopedGuiApplication app;
    QImage bitmap(96, 40, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    {
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        QFont font;
        font.setPixelSize(22);
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setPen(QColor::fromRgba(Sub::kTextPixel));
        p.drawText(QRect(0, 0, 96, 40), Qt::AlignCenter, QStringLiteral("Rg|&"));
        p.fillRect(QRect(0, 0, 3, 40), QColor::fromRgba(Sub::kTextPixel)); // text along the edge
    }
    bitmap.setPixel(10, 5, Sub::kGrayInnerRing);
    bitmap.setPixel(80, 30, Sub::kGrayOuterRing);
    ASSERT_GT(count(bitmap, Sub::kTextPixel), 150);

    QImage expected = bitmap;
    const auto pass = [&](QRgb around, QRgb colour, bool keepAround) {
        const QImage before = expected;
        for (int y = 1; y < expected.height() - 1; ++y)
            for (int x = 1; x < expected.width() - 1; ++x) {
                const QRgb pixel = before.pixel(x, y);
                if (pixel == Sub::kTextPixel || (keepAround && pixel == around))
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near |= (dx || dy) && before.pixel(x + dx, y + dy) == around;
                if (near)
                    expected.setPixel(x, y, colour);
            }
    };
    pass(Sub::kTextPixel, Sub::kGrayInnerRing, false);
    pass(Sub::kGrayInnerRing, Sub::kGrayOuterRing, true);

    Sub::_ringTextPixels(bitmap, Sub::kGrayInnerRing, Sub::kGrayOuterRing);
    EXPECT_GT(count(bitmap, Sub::kGrayOuterRing), 100);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            ASSERT_EQ(bitmap.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

TEST(DVDSubtitlePropUtility, BottomCentredSubtitleSitsAboveTheMargin)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    f.setText(QStringLiteral("Where is the station?"), kDVDAlignCenter);
    f.props.setSubPropVertTextAlignment(f.id(), DVDSubtitleInfo::kBottom);
    const QRect bounds = f.props.calcTextBounds(f.id());
    // 480 / 10 = 48 lines of margin below; centred on 720.
    EXPECT_EQ(bounds.y(), 48);
    EXPECT_GT(bounds.height(), 20);
    EXPECT_LE(std::abs((bounds.x() + bounds.width() / 2.0) - 360.0), 1.0);
    // Drawn, the text lies within those rows of the frame (origin at the top).
    int16_t x = -1, y = -1;
    const QImage overlay = f.props.getSubPropImage(f.id(), &x, &y, false);
    ASSERT_EQ(overlay.size(), QSize(720, 480));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    int lowest = -1, highest = 480;
    for (int row = 0; row < 480; ++row)
        for (int col = 0; col < 720; ++col)
            if (overlay.pixel(col, row) == Sub::kTextPixel) {
                lowest = std::max(lowest, row);
                highest = std::min(highest, row);
            }
    ASSERT_GE(lowest, 0);
    EXPECT_LT(lowest, 480 - 48);
    EXPECT_GE(highest, 480 - 48 - bounds.height());

    // Empty text: nothing drawn, bounds at least 1 wide.
    f.props.setSubPropString(f.id(), QString());
    EXPECT_GE(f.props.calcTextBounds(f.id()).width(), 1);
    EXPECT_EQ(count(f.props.getSubPropImage(f.id(), nullptr, nullptr, true), 0xFFFFFFFFu), 720 * 480);
}

// The frame is the track's, raised to full D1 for the disc's video system: a half-size track's
// subtitles are laid out, pictured and painted on a full-size frame; a frame already that large stays.
TEST(DVDSubtitlePropUtility, TheFrameIsTheTracksRaisedToFullD1)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    f.setText(QStringLiteral("Half"), kDVDAlignCenter);
    f.props.setSubPropVertTextAlignment(f.id(), DVDSubtitleInfo::kBottom);
    const struct {
        bool ntsc;
        int width, height;
        QSize frame;
    } cases[] = {{true, 352, 240, {720, 480}}, {true, 704, 480, {720, 480}}, {false, 352, 576, {720, 576}},
                 {false, 720, 480, {720, 576}}, {true, 1920, 1080, {1920, 1080}}};
    for (const auto& c : cases) {
        f.disk->setNTSC(c.ntsc);
        f.track->resolution = DVDResolutionSpec::initWithWidth(uint32_t(c.width), uint32_t(c.height), 25.0);
        const QString label = QStringLiteral("%1x%2 %3").arg(c.width).arg(c.height).arg(c.ntsc ? "NTSC" : "PAL");
        EXPECT_EQ(f.props.getSubPropImage(f.id(), nullptr, nullptr, true).size(), c.frame) << qPrintable(label);
        EXPECT_EQ(f.props.calcTextBounds(f.id()).y(), c.frame.height() / 10) << qPrintable(label);
        // Painted: the whole frame is filled, nothing beyond it.
        QImage painted(c.frame + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::black);
        QPainter p(&painted);
        f.props.renderSubPropImage(f.id(), &p);
        p.end();
        EXPECT_EQ(painted.pixel(c.frame.width() - 1, c.frame.height() - 1), 0xFFFFFFFFu) << qPrintable(label);
        EXPECT_EQ(painted.pixel(c.frame.width(), c.frame.height()), 0xFF000000u) << qPrintable(label);
    }
}

TEST(DVDSubtitlePropUtility, OverlayHoldsOnlyFourColours)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    f.setText(QStringLiteral("Gently, Jo – 42!\nSecond line"), kDVDAlignLeft);
    const QImage overlay = f.props.getSubPropImage(f.id(), nullptr, nullptr, true);
    ASSERT_EQ(overlay.format(), QImage::Format_ARGB32_Premultiplied);
    QSet<QRgb> colours;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            colours.insert(overlay.pixel(x, y));
    EXPECT_EQ(colours, (QSet<QRgb>{0xFFFFFFFFu, Sub::kTextPixel, Sub::kGrayInnerRing, Sub::kGrayOuterRing}));
    // Every text pixel is ringed: no text pixel touches the white background.
    for (int y = 1; y < overlay.height() - 1; ++y)
        for (int x = 1; x < overlay.width() - 1; ++x) {
            if (overlay.pixel(x, y) != Sub::kTextPixel)
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    ASSERT_NE(overlay.pixel(x + dx, y + dy), 0xFFFFFFFFu) << x << "," << y;
        }

    // The same through a painter on the frame.
    QImage painted(720, 480, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::black);
    QPainter p(&painted);
    f.props.renderSubPropImage(f.id(), &p);
    p.end();
    EXPECT_EQ(painted, overlay);
}

TEST(DVDSubtitlePropUtility, ChromaTracksRingInRedAndBlue)
{
    ScopedGuiApplication app;
    track_test::InterfaceFixture f(true);
    DVDSubtitlePropInterface props(*f.project);
    const DVDOID track = f.track->getID();
    auto* stream = dynamic_cast<DVDStream*>(f.project->getObjectPtr(props.getNthChildID(props.getSubtitleStreamFolderID(track), 0)));
    ASSERT_NE(stream, nullptr);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, stream->getClipFolder()->getID());
    m->appendUInt64Value(0);
    m->appendUInt64Value(0);
    m->appendUInt64Value(f.second);
    f.project->getDataDispatcher()->sendMessage(m.get());
    auto* clip = dynamic_cast<DVDSubtitleClip*>(f.project->getObjectPtr(m->getUInt64Value(uint16_t(m->getCountValues() - 1))));
    ASSERT_NE(clip, nullptr);
    const DVDOID info = clip->getSubtitleProp()->getID();
    props.setSubPropString(info, QStringLiteral("Chroma"));
    props.setTrackOverlayEncoding(track, 1);
    AssertionCapture log;
    const QImage overlay = props.getSubPropImage(info, nullptr, nullptr, true);
    ASSERT_EQ(overlay.size(), QSize(720, 480));
    QSet<QRgb> colours;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            colours.insert(overlay.pixel(x, y));
    EXPECT_EQ(colours, (QSet<QRgb>{0xFFFFFFFFu, Sub::kTextPixel, Sub::kChromaInnerRing, Sub::kChromaOuterRing}));
    EXPECT_EQ(log.count(), 0);
}

TEST(DVDSubtitlePropUtility, ThreeContextsGetFillStrokeAndOutline)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    f.setText(QStringLiteral("Ringed"), kDVDAlignCenter);
    QImage text(720, 480, QImage::Format_ARGB32_Premultiplied), border(text), outline(text);
    for (QImage* image : {&text, &border, &outline})
        image->fill(Qt::transparent);
    {
        QPainter t(&text), b(&border), o(&outline);
        f.props.renderSubPropIntoTextCGContext(&t, &b, &o, f.id(), 720, 480);
    }
    // Without anti-aliasing: opaque black or nothing, and the wider stroke covers more.
    const int filled = count(text, Sub::kTextPixel), wide = count(border, Sub::kTextPixel),
              thin = count(outline, Sub::kTextPixel);
    EXPECT_GT(filled, 0);
    EXPECT_GT(wide, thin);
    EXPECT_GT(thin, 0);
    for (const QImage* image : {&text, &border, &outline})
        EXPECT_EQ(count(*image, Sub::kTextPixel) + count(*image, 0u), 720 * 480);
}

TEST(DVDSubtitlePropUtility, PicturesCroppedOrFullFrame)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    const QString file = f.dir.filePath(QStringLiteral("sub.png"));
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(file));
    f.props.setSubPropBitmapFileName(f.id(), file);
    f.props.setSubPropImageOffset(f.id(), QPointF(100, 50));
    ASSERT_TRUE(f.props.isSubPropGraphicOnly(f.id()));

    int16_t x = 0, y = 0;
    const QImage cropped = f.props.getSubPropImage(f.id(), &x, &y, false);
    EXPECT_EQ(cropped.size(), QSize(40, 20));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    const QImage full = f.props.getSubPropImage(f.id(), &x, &y, true);
    EXPECT_EQ(full.size(), QSize(720, 480));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(full.pixelColor(110, 55), QColor(0, 0, 255));
    EXPECT_EQ(full.pixelColor(90, 55), QColor(Qt::white));

    // Above the top: a full frame with zero offsets.
    f.props.setSubPropImageOffset(f.id(), QPointF(100, -5));
    x = y = 9;
    EXPECT_EQ(f.props.getSubPropImage(f.id(), &x, &y, false).size(), QSize(720, 480));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

} // namespace
