// The automatic layout: places on a ring (radius, direction, multiplier, refusals), and a laid-out
// graph on a canvas: the start tile in the middle of the view, its linked tiles on their ring
// directions, unlinked tiles in one row in type-and-name order below, every move told to the
// delegate on whole units.
#include "GraphCanvasTestSupport.h"

#include "GraphView/QAVAutoLayoutGraph.h"
#include "GraphView/QAVGraphConnection.h"

#include <QLineF>
#include <cmath>

using namespace graph_test;

namespace {

class AutoLayoutTest : public GraphCanvasFixture {
protected:
    AutoLayoutTest() : GraphCanvasFixture({720, 520}) {}
};

// The radius as the places on the ring are spread: arcs of f·sqrt(area), at least eight of them.
double autoLayoutTestRadius(const QRectF& r, unsigned count, double multiplier)
{
    const double f = multiplier >= 1 ? 1.2 * multiplier : 1.2;
    return f * std::sqrt(r.width() * r.height()) * std::max(count, 8u) / (2 * M_PI);
}

} // namespace

TEST_F(AutoLayoutTest, PlacesOnARingGoCounterClockwiseFromTheRight)
{
    const QRectF square(0, 0, 100, 100), wide(-50, 20, 200, 50);
    struct Case {
        QRectF centre;
        unsigned index, count;
        float multiplier;
    };
    const Case cases[] = {
        {square, 0, 4, 1.0f},  {square, 1, 4, 1.0f}, {square, 3, 4, 1.0f},   {square, 4, 16, 1.0f},
        {square, 5, 16, 1.0f}, {wide, 2, 8, 1.0f},   {square, 1, 4, 0.5f},   {square, 1, 4, 2.5f},
        {wide, 0, 1, 1.0f},    {wide, 7, 9, 1.75f},
    };
    for (const Case& c : cases) {
        const double r = autoLayoutTestRadius(c.centre, c.count, c.multiplier);
        const double a = c.index * 2 * M_PI / c.count;
        const QPointF expected(c.centre.center().x() + r * std::cos(a), c.centre.center().y() + r * std::sin(a));
        const QPointF got = QAVAutoLayoutGraph::calculateLayoutLocation(c.centre, c.index, c.count, c.multiplier);
        EXPECT_NEAR(got.x(), expected.x(), 1e-3) << c.index << "/" << c.count << " k " << c.multiplier;
        EXPECT_NEAR(got.y(), expected.y(), 1e-3) << c.index << "/" << c.count << " k " << c.multiplier;
    }
    // Index 1 of 4 lies straight above the centre (y grows upward), 152.79 away.
    const QPointF up = QAVAutoLayoutGraph::calculateLayoutLocation(square, 1, 4);
    EXPECT_NEAR(up.x(), 50, 1e-3);
    EXPECT_NEAR(up.y(), 50 + 1.2 * 100 * 8 / (2 * M_PI), 1e-3);
    // Out of range, or around nothing: the origin.
    EXPECT_EQ(QAVAutoLayoutGraph::calculateLayoutLocation(square, 4, 4), QPointF());
    EXPECT_EQ(QAVAutoLayoutGraph::calculateLayoutLocation(QRectF(10, 10, 0, 40), 0, 4), QPointF());
}

TEST_F(AutoLayoutTest, LinkedTilesRingTheirHubAndUnlinkedOnesRowUpBelowByTypeAndName)
{
    DVDDiskInterface disc(*project);
    DVDMenuInterface menus(*project);
    MethodsFromInterfaceLayer ui(*project);
    const auto named = [&](DVDOID oid, const char* name) {
        ui.setPropertyName(oid, QString::fromLatin1(name));
        return oid;
    };
    const auto link = [&](DVDOID menu, DVDOID target) {
        ui.setSingleChoiceProperty(menus.newMenuButton(menu, -1), QStringLiteral("JumpWhenActivated"), target);
    };
    // A hub menu jumping to three scripts, a second menu jumping to a fourth, and three tiles linked
    // to nothing: two scripts and an empty menu.
    const DVDOID hub = named(disc.newMenu(~0u), "Hub"), other = named(disc.newMenu(~0u), "Other");
    std::vector<DVDOID> spokes;
    for (const char* name : {"One", "Two", "Three"}) {
        spokes.push_back(named(disc.newScript(~0u), name));
        link(hub, spokes.back());
    }
    const DVDOID fourth = named(disc.newScript(~0u), "Four");
    link(other, fourth);
    const DVDOID zeta = named(disc.newScript(~0u), "Zeta"), alpha = named(disc.newScript(~0u), "Alpha");
    const DVDOID lone = named(disc.newMenu(~0u), "Lone Menu");
    drain();
    DVDGraphView::TileList tiles;
    for (DVDOID oid : {hub, zeta, spokes[0], other, alpha, spokes[1], fourth, lone, spokes[2]})
        tiles.push_back(module->make(oid, QPointF(0, 0)));
    canvas->setItems(tiles);
    module->updateAllConnections();
    const auto tileOf = [&](DVDOID oid) { return module->itemWithOID(oid); };
    ASSERT_EQ(tileOf(hub)->connections().size(), 3u);

    const QPointF middle = canvas->visibleRect().center();
    module->clearRecords();
    ASSERT_TRUE(canvas->autoLayout()) << "nothing selected: every shown tile, around the first";
    // The hub in the middle of the view; each spoke on the ray of its place in the hub's list, at
    // least the ring's radius out (further when pushed clear). The same around the second cluster.
    EXPECT_EQ(tileOf(hub)->location(), QPointF(std::round(float(middle.x())), std::round(float(middle.y()))));
    for (DVDOID centreOID : {hub, other}) {
        QAVGraphTile* centreTile = tileOf(centreOID);
        const QRectF centre = centreTile->drawingBounds();
        const auto& links = centreTile->connections();
        for (size_t i = 0; i < links.size(); ++i) {
            QAVGraphTile* spoke = links[i]->connectedToItem(centreTile);
            ASSERT_NE(spoke, nullptr);
            const QLineF ray(centre.center(), spoke->location());
            EXPECT_GE(ray.length(), autoLayoutTestRadius(centre, unsigned(links.size()), 1) - 1) << spoke->title().toStdString();
            const double angle = std::atan2(ray.dy(), ray.dx()), wanted = i * 2 * M_PI / links.size();
            EXPECT_NEAR(std::remainder(angle - wanted, 2 * M_PI), 0, 0.01) << spoke->title().toStdString();
        }
    }
    // The second cluster stands clear of the first.
    QRectF first = tileOf(hub)->drawingBounds();
    for (DVDOID spoke : spokes)
        first |= tileOf(spoke)->drawingBounds();
    EXPECT_FALSE(first.intersects(tileOf(other)->drawingBounds()));
    // The unlinked tiles: one row, the menu first and the scripts by name, below everything.
    EXPECT_EQ(tileOf(lone)->location().y(), tileOf(alpha)->location().y());
    EXPECT_EQ(tileOf(alpha)->location().y(), tileOf(zeta)->location().y());
    EXPECT_LT(tileOf(lone)->location().x(), tileOf(alpha)->location().x());
    EXPECT_LT(tileOf(alpha)->location().x(), tileOf(zeta)->location().x());
    EXPECT_LT(tileOf(lone)->drawingBounds().bottom(), first.top());
    // Every tile that moved was reported, on whole units.
    for (const auto& [tile, at] : module->moves) {
        EXPECT_EQ(at.x(), std::round(at.x()));
        EXPECT_EQ(at.y(), std::round(at.y()));
    }
    EXPECT_GE(module->moves.size(), tiles.size() - 1);
}

TEST_F(AutoLayoutTest, WithoutLinksEveryOtherTileLinesUpBelowTheStart)
{
    DVDDiskInterface disc(*project);
    DVDGraphView::TileList tiles;
    for (int i = 0; i < 5; ++i)
        tiles.push_back(module->make(disc.newScript(~0u), QPointF(40.0 * i, 0)));
    drain();
    canvas->setItems(tiles);
    module->updateAllConnections();
    const QPointF middle = canvas->visibleRect().center();
    ASSERT_TRUE(canvas->autoLayout());
    QAVGraphTile* start = tiles[0].get();
    EXPECT_EQ(start->location(), QPointF(std::round(float(middle.x())), std::round(float(middle.y()))));
    // Four in a 2 x 2 block (the first ones in the bottom row), all below the start tile.
    std::vector<QPointF> places;
    for (size_t i = 1; i < tiles.size(); ++i) {
        places.push_back(tiles[i]->location());
        EXPECT_LT(tiles[i]->drawingBounds().bottom(), start->drawingBounds().top()) << i;
    }
    std::sort(places.begin(), places.end(), [](QPointF a, QPointF b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    EXPECT_EQ(places[0].y(), places[1].y());
    EXPECT_EQ(places[2].y(), places[3].y());
    EXPECT_EQ(places[0].x(), places[2].x());
    EXPECT_EQ(places[1].x(), places[3].x());
    EXPECT_EQ(places[1].x() - places[0].x(), tiles[1]->drawingBounds().width() + 30);
    // Nothing to lay out: a beep and no change.
    canvas->setItems({});
    EXPECT_FALSE(canvas->autoLayout());
}
