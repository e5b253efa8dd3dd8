// The graph view's tests: a project built through the model's adapters (a track with chapter and
// cell markers, a marker button and a story; a slideshow; two menus with buttons; a script), links
// between them, and a small graph host that stands for the graph module and the canvas: it makes
// a tile for every menu, track, story, slideshow and script, finds a tile for an object or its
// nearest ancestor, records redraw requests and paints tiles and connections y-up.
#pragma once

#include "ShellTestSupport.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "GraphView/QAVGraphConnection.h"
#include "GraphView/QAVGraphHosts.h"
#include "GraphView/QAVGraphTile.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <vector>

namespace graph_test {

inline QString outputPath(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

inline void drain()
{
    Platform::EndOfTurnQueue::instance().drain();
}

// The tile of the object, else of its nearest ancestor with one, as module knows them.
inline QAVGraphTile* tileOfOrAbove(VEZIProject& project, DVDOID oid, const QAVGraphModuleP& module)
{
    const MethodsFromInterfaceLayer ui(project);
    for (DVDOID id = oid; isValidOID(id); id = ui.getParentID(id))
        if (QAVGraphTile* tile = module.itemWithOID(id))
            return tile;
    return nullptr;
}

// Stands for the graph module and its canvas.
class GraphHost : public QAVGraphModuleP, public QAVGraphViewP {
public:
    explicit GraphHost(VEZIProject& project) : m_project(project) {}

    // ---- Module ----
    QAVGraphViewP* graphView() const override { return const_cast<GraphHost*>(this); }
    int32_t getGraphViewTileSize() const override { return tileSize; }
    bool isGraphViewLocked() const override { return locked; }
    QAVGraphTile* itemWithOID(DVDOID oid) const override
    {
        for (const auto& tile : tiles)
            if (tile->oid() == oid)
                return tile.get();
        return nullptr;
    }
    QAVGraphTile* itemOrAncestorWithOID(DVDOID oid) const override { return tileOfOrAbove(m_project, oid, *this); }
    void displayConnectionViewForTile(QAVGraphTile* tile) override { connectionViews.push_back(tile); }
    void displayEditorForTile(QAVGraphTile* tile) override { editors.push_back(tile); }
    void toggleFlagOfTile(QAVGraphTile* tile) override { flagToggles.push_back(tile); }

    // ---- Canvas ----
    void setNeedsDisplayInRect(const QRectF& rect) override { dirty.push_back(rect); }
    void setNeedsDisplayForItem(QAVGraphTile* item) override { redrawnItems.push_back(item); }
    void updateToolTipRectForItem(QAVGraphTile* item) override { toolTipUpdates.push_back(item); }
    uint32_t connectionMask() const override { return mask; }
    bool isDrawingToScreen() const override { return screen; }
    bool isScaled() const override { return scaled; }
    void editItem(QAVGraphTile* item, bool select) override
    {
        edited = item;
        editSelects = select;
    }
    QWidget* widget() const override { return canvasWidget; }
    // The canvas's y-up coordinates in the widget: origin at the widget's (originX, originY).
    QRect widgetRectForRect(const QRectF& rect) const override
    {
        return QRectF(origin.x() + rect.x(), origin.y() - rect.y() - rect.height(), rect.width(), rect.height())
            .toAlignedRect();
    }

    // A tile for the object, at a location.
    QAVGraphTile* add(DVDOID oid, QPointF location)
    {
        auto tile = QAVGraphTile::tileWithOID(oid, m_project, this);
        if (!tile)
            return nullptr;
        tile->setLocation(location);
        tiles.push_back(std::move(tile));
        return tiles.back().get();
    }
    void updateAllConnections()
    {
        for (const auto& tile : tiles)
            tile->updateConnectionList();
    }
    // Every connection once.
    std::vector<QAVGraphConnection*> allConnections() const
    {
        std::vector<QAVGraphConnection*> all;
        for (const auto& tile : tiles)
            for (const auto& c : tile->connections())
                if (std::find(all.begin(), all.end(), c.get()) == all.end())
                    all.push_back(c.get());
        return all;
    }
    // Paints connections, then tiles, with the canvas origin at `origin` of the device and y up.
    void paint(QPainter& painter)
    {
        painter.save();
        painter.translate(origin);
        painter.scale(zoom, -zoom);
        for (QAVGraphConnection* c : allConnections())
            c->drawInView(painter, *this);
        for (const auto& tile : tiles)
            tile->drawInView(painter, *this);
        painter.restore();
    }

    std::vector<std::unique_ptr<QAVGraphTile>> tiles;
    int32_t tileSize = 0;
    bool locked = false;
    uint32_t mask = 0x3;
    bool screen = true;
    bool scaled = false;
    double zoom = 1.0;
    QPointF origin{0, 0};
    QWidget* canvasWidget = nullptr;
    std::vector<QRectF> dirty;
    std::vector<QAVGraphTile*> redrawnItems, toolTipUpdates, connectionViews, editors, flagToggles;
    QAVGraphTile* edited = nullptr;
    bool editSelects = true;

private:
    VEZIProject& m_project;
};

// The fixture project's objects.
struct GraphProject {
    DVDOID disc = 0;
    DVDOID track = 0, chapter = 0, cell = 0, markerButton = 0, story = 0, entry = 0;
    DVDOID slideshow = 0;
    DVDOID mainMenu = 0, playButton = 0, slidesButton = 0, scenesMenu = 0, backButton = 0;
    DVDOID script = 0;
};

// Main menu: "Play" jumps to the track's chapter, "Slides" to the slideshow. The track ends in the
// scenes menu, runs the script first, and its cell marker's end jump (not a link: a cell marker)
// names the main menu. The chapter marker's end jump goes to the main menu, its button to the
// slideshow. The scenes menu's "Back" goes to the main menu; the script jumps to the story; the
// story's entry ends in the scenes menu; the slideshow ends in the main menu.
inline GraphProject makeGraphProject(VEZIProject& project)
{
    GraphProject p;
    DVDDiskInterface discs(project);
    DVDTrackInterface tracks(project);
    DVDMarkerInterface markers(project);
    DVDMenuInterface menus(project);
    DVDStoryInterface stories(project);
    DVDScriptCmdInterface commands(project);
    DVDScriptInterface scripts(project);
    MethodsFromInterfaceLayer ui(project);

    p.disc = discs.getDiskID();
    p.track = discs.getDiskTrackID(0);
    ui.setPropertyName(p.track, QStringLiteral("Main"));
    p.chapter = tracks.getTrackMarkerID(p.track, 0);
    ui.setPropertyName(p.chapter, QStringLiteral("Intro"));
    p.cell = tracks.newTrackMarkerAt(p.track, 5 * tracks.getDVDTimePerSecond(), 1u << DVDMarker::kCellBit);
    ui.setPropertyName(p.cell, QStringLiteral("Cut"));
    p.markerButton = markers.newMarkerButton(p.chapter, -1);
    ui.setPropertyName(p.markerButton, QStringLiteral("Extra"));
    p.story = tracks.newTrackStory(p.track);
    ui.setPropertyName(p.story, QStringLiteral("Short Cut"));
    p.entry = stories.newStoryEntry(p.story, -1);

    p.slideshow = discs.newTrack(~0u, true);
    ui.setPropertyName(p.slideshow, QStringLiteral("Holiday Pictures"));

    p.mainMenu = discs.newMenu(~0u);
    ui.setPropertyName(p.mainMenu, QStringLiteral("Main Menu"));
    p.playButton = menus.newMenuButton(p.mainMenu, -1);
    ui.setPropertyName(p.playButton, QStringLiteral("Play"));
    p.slidesButton = menus.newMenuButton(p.mainMenu, -1);
    ui.setPropertyName(p.slidesButton, QStringLiteral("Slides"));
    p.scenesMenu = discs.newMenu(~0u);
    ui.setPropertyName(p.scenesMenu, QStringLiteral("Scenes"));
    p.backButton = menus.newMenuButton(p.scenesMenu, -1);
    ui.setPropertyName(p.backButton, QStringLiteral("Back"));

    p.script = discs.newScript(~0u);
    ui.setPropertyName(p.script, QStringLiteral("Start"));
    while (scripts.getNumScriptCommands(p.script))
        scripts.deleteScriptCommand(p.script, scripts.getScriptCommandID(p.script, 0));
    const DVDOID jump = scripts.newScriptCommand(p.script, -1);
    commands.setScriptCmdType(jump, DVDScriptCommand::kJump);
    commands.setScriptCmdJumpTarget(jump, p.story);

    for (DVDOID made : {p.track, p.chapter, p.cell, p.markerButton, p.story, p.entry, p.slideshow, p.mainMenu,
                        p.playButton, p.slidesButton, p.scenesMenu, p.backButton, p.script, jump})
        EXPECT_TRUE(isValidOID(made));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.playButton, QStringLiteral("JumpWhenActivated"), p.chapter));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.slidesButton, QStringLiteral("JumpWhenActivated"), p.slideshow));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.backButton, QStringLiteral("JumpWhenActivated"), p.mainMenu));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.track, QStringLiteral("JumpWhenFinished"), p.scenesMenu));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.track, QStringLiteral("PreScript"), p.script));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.chapter, QStringLiteral("EndJump"), p.mainMenu));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.cell, QStringLiteral("EndJump"), p.mainMenu));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.markerButton, QStringLiteral("JumpWhenActivated"), p.slideshow));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.entry, QStringLiteral("EndJump"), p.scenesMenu));
    EXPECT_TRUE(ui.setSingleChoiceProperty(p.slideshow, QStringLiteral("JumpWhenFinished"), p.mainMenu));
    drain();
    return p;
}

// A new document's project made into the fixture project, with a graph host over it.
class GraphFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        ASSERT_NE(controller().currentDocument(), nullptr);
        project = controller().currentDocument()->project();
        host = std::make_unique<GraphHost>(*project);
        p = makeGraphProject(*project);
    }
    void TearDown() override
    {
        host.reset();
        drain();
        ShellFixture::TearDown();
    }

    VEZIProject* project = nullptr;
    std::unique_ptr<GraphHost> host;
    GraphProject p;
};

} // namespace graph_test
