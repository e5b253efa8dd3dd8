// What the graph's tiles and lines look like: a tile of each kind drawn into an image, its body
// corners, label plate ends and badges compared with the theme's own pictures; the one-line text
// layout; and a window showing the fixture project's tiles joined by their connections, saved as
// test-output/graph-tiles.png.
#include "GraphTestSupport.h"

#include "GraphView/QAVLayoutManager.h"
#include "Runtime/Bundle.h"

#include <QTest>
#include <QTextLine>

#include <cmath>

using namespace graph_test;

namespace {

QImage themePicture(const QString& name)
{
    const QString path =
        Platform::Bundle::named(QStringLiteral("Kestrane")).pathForResource(name, QStringLiteral("png"), QStringLiteral("Theme"));
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pixels of `reference` (where it is opaque) against `image` at (x, y): the number that differ by
// more than 2 in a channel.
int differences(const QImage& image, int x, int y, const QImage& reference, const QRect& part)
{
    int bad = 0;
    for (int j = part.top(); j <= part.bottom(); ++j) {
        for (int i = part.left(); i <= part.right(); ++i) {
            const QRgb want = reference.pixel(i, j);
            if (qAlpha(want) != 255)
                continue;
            const QRgb got = image.pixel(x + i - part.left(), y + j - part.top());
            if (std::abs(qRed(got) - qRed(want)) > 2 || std::abs(qGreen(got) - qGreen(want)) > 2 ||
                std::abs(qBlue(got) - qBlue(want)) > 2)
                ++bad;
        }
    }
    return bad;
}

class GraphRenderingTest : public GraphFixture {
protected:
    // The tile alone at the canvas origin, drawn with the origin at (150, 100) of a grey image.
    QImage drawTile(QAVGraphTile* tile)
    {
        QImage image(300, 220, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(90, 90, 96));
        QPainter painter(&image);
        painter.translate(150, 100);
        painter.scale(1, -1);
        tile->drawInView(painter, *host);
        return image;
    }
};

} // namespace

// Each kind draws its own body; the body's corners, the label plate's ends and both badges are the
// theme's pictures, pixel for pixel, where the layout puts them; the thumbnail fills its place.
TEST_F(GraphRenderingTest, TilesOfEachKindDrawTheThemeArtwork)
{
    DVDMenuInterface(*project).setLayeredMenu(p.scenesMenu, true);
    drain();
    const std::pair<DVDOID, int> kinds[] = {{p.mainMenu, 0}, {p.scenesMenu, 1}, {p.slideshow, 2},
                                            {p.track, 3},    {p.story, 4},      {p.script, 5}};
    const QImage plate = themePicture(QStringLiteral("tile-plate"));
    const QImage start = themePicture(QStringLiteral("tile-badge-start"));
    const QImage transition = themePicture(QStringLiteral("tile-badge-transition"));
    ASSERT_FALSE(plate.isNull());
    ASSERT_FALSE(start.isNull());
    for (const auto& [oid, type] : kinds) {
        QAVGraphTile* tile = host->add(oid, {0, 0});
        ASSERT_EQ(tile->themeTileIndex(), type);
        tile->setStartupItem(true);
        tile->setHasTransition(true);
        const QImage image = drawTile(tile);
        image.save(outputPath(QStringLiteral("graph-tile-%1.png").arg(type)));
        const QImage body = themePicture(QStringLiteral("tile-body-%1").arg(type));
        ASSERT_EQ(body.size(), QSize(123, 73));
        // Body (-61, -39, 123, 73): device (89, 66); corners clear of thumbnail and plate (a long
        // label's plate reaches under the body's lowest rows).
        EXPECT_EQ(differences(image, 89, 66, body, QRect(0, 0, 10, 10)), 0) << "body top-left, type " << type;
        EXPECT_EQ(differences(image, 89 + 113, 66 + 55, body, QRect(113, 55, 10, 10)), 0) << "body right side";
        // Label plate (-(L + 28) / 2, -57, L + 28, 25): its 14-wide ends stay as drawn.
        const QRectF plateRect = tile->drawingRectForPart(4);
        const int plateX = 150 + int(plateRect.x()), plateY = 100 - int(plateRect.y() + plateRect.height());
        EXPECT_EQ(plateY, 132);
        EXPECT_EQ(differences(image, plateX, plateY, plate, QRect(0, 0, 14, 25)), 0) << "plate left end, type " << type;
        EXPECT_EQ(differences(image, plateX + int(plateRect.width()) - 14, plateY, plate, QRect(26, 0, 14, 25)), 0)
            << "plate right end";
        // Thumbnail (-35, -26, 71, 53): device (115, 73); the start badge in its top-left corner,
        // the transition badge in its bottom-right one.
        EXPECT_EQ(differences(image, 115, 73, start, start.rect()), 0) << "start badge, type " << type;
        EXPECT_EQ(differences(image, 115 + 71 - 18, 73 + 53 - 18, transition, transition.rect()), 0)
            << "transition badge, type " << type;
        const QImage thumbnail = tile->imageWithSize(QSizeF(71, 53));
        if (!thumbnail.isNull()) {
            const QRgb want = thumbnail.pixel(35, 26);
            const QRgb got = image.pixel(115 + 35, 73 + 26);
            EXPECT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)), 4)
                << "the thumbnail's middle, type " << type;
        }
    }
    // A tile that is not drawn: nothing at all.
    QAVGraphTile* track = host->itemWithOID(p.track);
    QAVGraphTile base(p.track, *project, host.get());
    const QImage empty = drawTile(&base);
    QImage grey(empty.size(), empty.format());
    grey.fill(QColor(90, 90, 96));
    EXPECT_EQ(empty, grey);
    EXPECT_EQ(base.displayedItemMask(), 1u << 31);
    // Selected on the screen: the label turns white on the selected plate; printed it stays black.
    track->setSelected(true);
    EXPECT_EQ(track->labelColor(host.get()), QColor(Qt::white));
    host->screen = false;
    EXPECT_EQ(track->labelColor(host.get()), QColor(Qt::black));
}

// One-line layout: nothing for an empty string, a cut 4 units inside the box, truncation with an
// ellipsis.
TEST(GraphLabelLayout, OneLineLayoutCutsAndTruncates)
{
    QFont font = QAVGraphTile::labelFont();
    QAVTextAttributes attributes{font, Qt::black, Qt::AlignLeft, false};

    QAVLayoutManager& empty = QAVLayoutManager::layoutAttributedString(QString(), attributes, {100, 12});
    float width = -1;
    QAVLayoutManager::GlyphRange range;
    empty.getStringWidth(&width, &range);
    EXPECT_EQ(width, 0);
    EXPECT_LT(range.last, range.first);
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QImage untouched = image;
    {
        QPainter painter(&image);
        drawLayoutManagerAtPointWithSize(painter, empty, {0, 0});
    }
    EXPECT_EQ(image, untouched);

    const QString text = QStringLiteral("A title much too long for its little box");
    QAVLayoutManager& cut = QAVLayoutManager::layoutAttributedString(text, attributes, {60, 12});
    cut.getStringWidth(&width, &range);
    EXPECT_EQ(width, 60) << "the used width stops at the box";
    ASSERT_GT(range.last, 0);
    const QTextLine line = cut.layout().lineAt(0);
    EXPECT_LE(line.cursorToX(range.last), 56);
    EXPECT_GT(line.cursorToX(range.last + 1), 56);
    {
        QPainter painter(&image);
        drawLayoutManagerAtPointWithSize(painter, cut, {10, 5});
    }
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                right = std::max(right, x);
    EXPECT_GT(right, 10);
    EXPECT_LT(right, 10 + 60 + 4) << "never past the glyph at the cut";

    QAVLayoutManager& truncated = QAVLayoutManager::layoutAttributedString(QStringLiteral("Holiday"), attributes, {100, 12});
    truncated.truncateAtGlyphIndex(5);
    EXPECT_EQ(truncated.string(), QStringLiteral("Holi") + QChar(0x2026));

    // With tail truncation the whole line fits in its box and ends in an ellipsis.
    attributes.truncateTail = true;
    QAVLayoutManager& tail = QAVLayoutManager::layoutAttributedString(text, attributes, {60, 12});
    EXPECT_TRUE(tail.string().endsWith(QChar(0x2026)));
    EXPECT_LE(tail.layout().lineAt(0).naturalTextWidth(), 60);
}

// All kinds joined by their links in a window, saved for looking at.
TEST_F(GraphRenderingTest, ScreenshotOfTheFixtureGraph)
{
    DVDViewInfoInterface views(*project);
    views.setViewAttentionLevel(p.script, 1);
    drain();
    const std::pair<DVDOID, QPointF> placed[] = {
        {p.mainMenu, {-260, 150}}, {p.scenesMenu, {260, 150}}, {p.track, {0, 150}},
        {p.story, {-260, -120}},   {p.slideshow, {260, -120}}, {p.script, {0, -120}},
    };
    for (const auto& [oid, at] : placed)
        ASSERT_NE(host->add(oid, at), nullptr);
    host->itemWithOID(p.mainMenu)->setStartupItem(true);
    host->itemWithOID(p.track)->setSelected(true);
    host->mask = 0x7;
    host->updateAllConnections();
    EXPECT_EQ(host->allConnections().size(), 8u);

    struct Canvas : QWidget {
        GraphHost* graph = nullptr;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(58, 58, 64));
            painter.setRenderHint(QPainter::Antialiasing);
            graph->paint(painter);
        }
    } canvas;
    canvas.graph = host.get();
    canvas.resize(760, 460);
    host->origin = {380, 220};
    host->canvasWidget = &canvas;
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    const QImage shot = canvas.grab().toImage();
    EXPECT_TRUE(shot.save(outputPath(QStringLiteral("graph-tiles.png"))));
    // Every tile's body shows at its place (the body's frame is not the background).
    for (const auto& [oid, at] : placed) {
        const QPoint body(int(380 + at.x() - 55), int(220 - at.y()));
        EXPECT_NE(shot.pixel(body), qRgb(58, 58, 64)) << oid;
    }
}
