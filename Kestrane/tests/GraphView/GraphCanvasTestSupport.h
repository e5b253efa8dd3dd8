// The graph canvas's tests: a small graph module over the fixture project that makes tiles for the
// canvas, is the canvas's delegate and records what the canvas tells it.
#pragma once

#include "GraphTestSupport.h"

#include "DataObjects/adapter/DVDDiskInterface.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/DVDGraphViewDelegate.h"
#include "GraphView/QAVGraphScrollView.h"

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTest>

namespace graph_test {

class CanvasModule : public QAVGraphModuleP, public DVDGraphViewDelegate {
public:
    CanvasModule(VEZIProject& project, DVDGraphView* canvas) : m_project(project), canvas(canvas)
    {
        canvas->setDelegate(this);
    }

    // ---- Module ----
    QAVGraphViewP* graphView() const override { return canvas; }
    int32_t getGraphViewTileSize() const override { return canvas->tileSize(); }
    bool isGraphViewLocked() const override { return canvas->isLocked(); }
    QAVGraphTile* itemWithOID(DVDOID oid) const override
    {
        for (const auto& tile : canvas->items())
            if (tile->oid() == oid)
                return tile.get();
        return nullptr;
    }
    QAVGraphTile* itemOrAncestorWithOID(DVDOID oid) const override { return tileOfOrAbove(m_project, oid, *this); }
    void displayConnectionViewForTile(QAVGraphTile*) override {}
    void displayEditorForTile(QAVGraphTile*) override {}
    void toggleFlagOfTile(QAVGraphTile*) override {}

    // ---- Delegate ----
    void graphViewWillMoveToWindow(DVDGraphView*, QWidget*) override { ++windowMoves; }
    void graphViewDidMoveToWindow(DVDGraphView*) override { ++windowMoves; }
    void graphViewNeedsDisplayInRect(const QRectF& rect) override { invalidated.push_back(rect); }
    void graphViewDidDrawRect(const QRectF& rect) override { drawn.push_back(rect); }
    QString graphViewToolTipForItem(DVDGraphView*, QAVGraphTile* item) override
    {
        return item ? item->title() : QStringLiteral("(canvas)");
    }
    void graphViewSelectionDidChange(DVDGraphView*) override { ++selectionChanges; }
    void graphViewDidMoveItem(DVDGraphView*, QAVGraphTile* item, QPointF location) override
    {
        moves.emplace_back(item, location);
    }
    // Drags from outside: tiles take them, the empty canvas does not; the questions are counted.
    Qt::DropAction graphViewValidateDrop(DVDGraphView*, const QMimeData&, QAVGraphTile* item) override
    {
        ++dropValidations;
        return item ? Qt::CopyAction : Qt::IgnoreAction;
    }
    // Tiles dragged out of the canvas: their titles, one a line.
    bool graphViewWriteItems(DVDGraphView*, const std::vector<QAVGraphTile*>& tiles, QMimeData& data) override
    {
        QStringList titles;
        for (QAVGraphTile* tile : tiles)
            titles << tile->title();
        data.setText(titles.join(QLatin1Char('\n')));
        written = tiles;
        return true;
    }

    std::shared_ptr<QAVGraphTile> make(DVDOID oid, QPointF location = {})
    {
        std::shared_ptr<QAVGraphTile> tile = QAVGraphTile::tileWithOID(oid, m_project, this);
        if (tile)
            tile->setLocation(location);
        return tile;
    }
    QAVGraphTile* add(DVDOID oid, QPointF location)
    {
        auto tile = make(oid, location);
        canvas->addItem(tile);
        return tile.get();
    }
    void updateAllConnections()
    {
        for (const auto& tile : canvas->items())
            tile->updateConnectionList();
    }
    void clearRecords()
    {
        invalidated.clear();
        drawn.clear();
        moves.clear();
        selectionChanges = 0;
    }

    VEZIProject& m_project;
    DVDGraphView* canvas;
    std::vector<QRectF> invalidated, drawn;
    std::vector<std::pair<QAVGraphTile*, QPointF>> moves;
    std::vector<QAVGraphTile*> written;
    int dropValidations = 0;
    int selectionChanges = 0;
    int windowMoves = 0;
};

// More menus, tracks and scripts beside the fixture's, n in all with the fixture's eight kinds of
// objects; each new menu's first button jumps to the track made before it.
inline std::vector<DVDOID> makeManyGraphObjects(VEZIProject& project, const GraphProject& p, int n)
{
    std::vector<DVDOID> oids = {p.mainMenu, p.scenesMenu, p.track, p.story, p.slideshow, p.script};
    DVDDiskInterface discs(project);
    DVDMenuInterface menus(project);
    MethodsFromInterfaceLayer ui(project);
    DVDOID lastTrack = p.track;
    for (int i = 0; int(oids.size()) < n; ++i) {
        DVDOID made = 0;
        switch (i % 3) {
        case 0:
            made = discs.newTrack(~0u, false);
            lastTrack = made;
            break;
        case 1: {
            made = discs.newMenu(~0u);
            const DVDOID button = menus.newMenuButton(made, -1);
            ui.setSingleChoiceProperty(button, QStringLiteral("JumpWhenActivated"), lastTrack);
            break;
        }
        default:
            made = discs.newScript(~0u);
            break;
        }
        ui.setPropertyName(made, QStringLiteral("Item %1").arg(i + 1));
        oids.push_back(made);
    }
    drain();
    return oids;
}

// A shown graph scroll view of the given size with its canvas, and the module over the fixture
// project.
class GraphCanvasFixture : public GraphFixture {
protected:
    explicit GraphCanvasFixture(QSize size) : m_size(size) {}
    void SetUp() override
    {
        GraphFixture::SetUp();
        scroll = std::make_unique<QAVGraphScrollView>();
        scroll->resize(m_size);
        canvas = scroll->graphView();
        module = std::make_unique<CanvasModule>(*project, canvas);
        scroll->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scroll.get()));
    }
    void TearDown() override
    {
        scroll.reset();
        drain();
        module.reset();
        GraphFixture::TearDown();
    }
    // Waits for a condition, with a limit far beyond what a loaded machine needs.
    template <typename F>
    bool waitFor(F condition)
    {
        for (int i = 0; i < 3000 && !condition(); ++i)
            QTest::qWait(5);
        return condition();
    }

    std::unique_ptr<QAVGraphScrollView> scroll;
    DVDGraphView* canvas = nullptr;
    std::unique_ptr<CanvasModule> module;

private:
    QSize m_size;
};

} // namespace graph_test
