// Graph connections: the link-type mapping, counters by direction until the line goes, arrowhead
// and dot geometry, which ends a drawn line gets, and rectangles meeting the segment.
#include "GraphTestSupport.h"

#include <QPainterPath>

using namespace graph_test;

namespace {

class GraphConnectionTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        a = host->add(p.mainMenu, {0, 0});
        b = host->add(p.scenesMenu, {300, 0});
    }
    // Draws the connection alone (no tiles) into an image with the canvas origin at (20, 100), y up.
    QImage drawn(QAVGraphConnection* c)
    {
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(20, 100);
        painter.scale(1, -1);
        c->drawInView(painter, *host);
        return image;
    }
    static bool inked(const QImage& image, int x, int y) { return image.pixel(x, y) != qRgb(255, 255, 255); }

    QAVGraphTile* a = nullptr;
    QAVGraphTile* b = nullptr;
};

} // namespace

TEST(GraphConnectionTypes, ModelLinkTypesMapToGraphTypes)
{
    const std::pair<int32_t, int> rows[] = {{1, 0}, {2, 1}, {3, 2}, {0, 2}, {-1, 2}, {7, 2}};
    for (const auto& [model, graph] : rows)
        EXPECT_EQ(QAVConnectionTypeForDVDType(model), graph) << model;
}

// Arrowheads are 1.2 w + 11 long and w + 7 wide, the line stops at the notch; dots have a radius
// of 3.5 and the line stops at their centre.
TEST(GraphConnectionEnds, ArrowheadAndDotGeometry)
{
    struct Row {
        float width;
        bool start;
        QPointF at;
        QRectF box;
        QPointF lineEnd;
    };
    const Row rows[] = {
        {1, false, {100, 0}, {87.8, -4, 12.2, 8}, {89.3, 0}},
        {1, true, {0, 0}, {0, -4, 12.2, 8}, {10.7, 0}},
        {3, false, {50, 0}, {50 - 14.6, -5, 14.6, 10}, {50 - 12.1, 0}},
    };
    for (const Row& row : rows) {
        const QRectF box = QAVGraphConnection::arrowPath(row.at, row.start, row.width).boundingRect();
        EXPECT_NEAR(box.x(), row.box.x(), 1e-9);
        EXPECT_NEAR(box.y(), row.box.y(), 1e-9);
        EXPECT_NEAR(box.width(), row.box.width(), 1e-9);
        EXPECT_NEAR(box.height(), row.box.height(), 1e-9);
        QImage scratch(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        const QPointF end = QAVGraphConnection::drawArrowAtPoint(painter, row.at, row.start, row.width);
        EXPECT_NEAR(end.x(), row.lineEnd.x(), 1e-9);
        EXPECT_EQ(end.y(), row.lineEnd.y());
    }
    QImage scratch(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    EXPECT_EQ(QAVGraphConnection::drawBallAtPoint(painter, {0, 0}, true), QPointF(3.5, 0));
    EXPECT_EQ(QAVGraphConnection::drawBallAtPoint(painter, {80, 0}, false), QPointF(76.5, 0));
    EXPECT_EQ(QAVEndPointWidth, 7.0f);
    EXPECT_EQ(QAVArrowLength, 11.0f);
}

// Counters by type and direction; the connection stays while either direction has a link and,
// when the last goes, leaves both tiles and redraws the area it covered.
TEST_F(GraphConnectionTest, CountersUntilTheLineDisappears)
{
    QAVGraphConnection* c = a->addConnectionToTile(b, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->addConnectionToTile(b, 1), c) << "one connection between two tiles";
    EXPECT_EQ(b->addConnectionToTile(a, 2), c);
    EXPECT_EQ(a->addConnectionToTile(a, 0), nullptr);
    EXPECT_EQ(a->addConnectionToTile(nullptr, 0), nullptr);
    EXPECT_EQ(c->numConnectionsOfType(0x7, a), 2u);
    EXPECT_EQ(c->numConnectionsOfType(0x1, a), 1u);
    EXPECT_EQ(c->numConnectionsOfType(0x4, b), 1u);
    EXPECT_EQ(c->numConnectionsOfType(0x7, host->add(p.track, {0, 300})), 0u);
    EXPECT_EQ(c->connectionMask(), 0x7u);
    EXPECT_EQ(c->connectedToItem(a), b);
    EXPECT_EQ(c->connectedToItem(b), a);
    EXPECT_TRUE(c->containsItem(a));

    c->removeConnectionFromItem(b, 2);
    EXPECT_FALSE(c->hasConnectionsFromItem(b));
    EXPECT_EQ(a->connections().size(), 1u) << "a's links keep it";
    c->removeConnectionFromItem(a, 0);
    EXPECT_EQ(c->connectionMask(), 0x2u);
    host->dirty.clear();
    const QRectF covered = c->drawingBounds();
    c->removeConnectionFromItem(a, 1);
    EXPECT_TRUE(a->connections().empty());
    EXPECT_TRUE(b->connections().empty());
    ASSERT_EQ(host->dirty.size(), 1u);
    EXPECT_EQ(host->dirty[0], covered);
    drain();

    // Removing all links from one side keeps the other side's.
    QAVGraphConnection* again = a->addConnectionToTile(b, 0);
    b->addConnectionToTile(a, 0);
    a->removeFromConnections();
    EXPECT_EQ(b->connectionToTile(a), again);
    EXPECT_EQ(again->numConnectionsOfType(0x7, b), 1u);
    b->removeAllConnections();
    EXPECT_FALSE(a->hasConnections());
    drain();

    // A tile taking over another's connections; a tile going away leaves none behind.
    QAVGraphTile* c3 = host->add(p.track, {0, 300});
    a->addConnectionToTile(b, 0);
    c3->addItemConnections(a);
    EXPECT_FALSE(a->hasConnections());
    ASSERT_NE(c3->connectionToTile(b), nullptr);
    EXPECT_EQ(b->connectionToTile(c3), c3->connectionToTile(b));
    host->tiles.erase(std::find_if(host->tiles.begin(), host->tiles.end(), [&](const auto& t) { return t.get() == c3; }));
    EXPECT_FALSE(b->hasConnections());
}

// Arrowheads where the other end links back, dots where it does not, nothing on short lines, no
// line at all when its only links are of hidden types.
TEST_F(GraphConnectionTest, EndsFollowTheShownLinks)
{
    QAVGraphConnection* c = a->addConnectionToTile(b, 0);
    QPointF start, end;
    const float length = c->getConnectionPoints(&start, &end);
    EXPECT_NEAR(length, (300 - 59) - 60, 1e-4);
    EXPECT_EQ(start, QPointF(60.5, 0.5));
    // Device rows: canvas y 0.5 is device y 99.5.
    const int y = 99;
    const int startX = 20 + 60;
    const int endX = 20 + 241;
    QImage image = drawn(c);
    EXPECT_TRUE(inked(image, startX + 3, y + 2)) << "a dot at the source end";
    EXPECT_FALSE(inked(image, endX - 3, y + 3)) << "no dot at the target end";
    EXPECT_TRUE(inked(image, endX - 11, y + 3)) << "an arrowhead at the target end";
    EXPECT_TRUE(inked(image, (startX + endX) / 2, y)) << "the line";

    b->addConnectionToTile(a, 1);
    image = drawn(c);
    EXPECT_TRUE(inked(image, startX + 11, y + 3)) << "an arrowhead at both ends";
    EXPECT_TRUE(inked(image, endX - 11, y + 3));

    host->mask = 0x1; // type 1 hidden: b's link no longer counts
    image = drawn(c);
    EXPECT_TRUE(inked(image, startX + 3, y + 2));
    EXPECT_FALSE(inked(image, startX + 11, y + 3));
    host->mask = 0x4;
    image = drawn(c);
    EXPECT_FALSE(inked(image, (startX + endX) / 2, y)) << "only hidden types: not drawn";

    // Outlines 21 apart: a bare line.
    host->mask = 0x3;
    b->setLocation({140, 0});
    image = drawn(c);
    EXPECT_TRUE(inked(image, 20 + 70, y));
    EXPECT_FALSE(inked(image, 20 + 63, y + 2));
    // Overlapping outlines whose ends coincide: nothing.
    b->setLocation({0, 0});
    image = drawn(c);
    int ink = 0;
    for (int x = 0; x < image.width(); ++x)
        ink += inked(image, x, y);
    EXPECT_EQ(ink, 0);
    // Printing: black.
    b->setLocation({300, 0});
    host->screen = false;
    image = drawn(c);
    EXPECT_EQ(image.pixel((startX + endX) / 2, y), qRgb(0, 0, 0));
}

TEST_F(GraphConnectionTest, RectanglesMeetTheSegment)
{
    QAVGraphConnection* c = a->addConnectionToTile(b, 0);
    b->setLocation({300, 300});
    const std::pair<QRectF, bool> rows[] = {
        {{140, 140, 20, 20}, true},   // on the diagonal
        {{200, 0, 50, 50}, false},    // below it
        {{-5, -5, 10, 10}, true},     // holds a location
        {{400, 400, 10, 10}, false},  // beyond the segment
        {{0, 250, 40, 40}, false},    // above it
    };
    for (const auto& [r, meets] : rows)
        EXPECT_EQ(c->intersectsRect(r), meets) << r.x() << "," << r.y();
    b->setLocation({0, 300});
    EXPECT_TRUE(c->intersectsRect({-5, 1000, 10, 10})) << "a vertical segment is tested on x only";
}
