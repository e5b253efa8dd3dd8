// The project window's graph tab: every menu, track, story, slideshow, script and group of the disc
// as a tile on one canvas (DVDGraphView), joined by the links between them. The module builds the
// tiles in folder order, follows the model's notifications (during a complex change it only notes
// what changed and applies it once at the end), writes positions, sizes, group membership, flags
// and the first play back through the adapters (the canvas never touches the model), and mirrors
// the project selection both ways; the canvas's selection is broadcast once per event-loop turn.
//
// Settings: zoom, visible centre, lock and tile size travel with the project as extended properties
// of the disc (written without undo; only a tile-size change registers an undo step of its own);
// which tiles and links show, snapping and pinning are user defaults (QAVGraphUserDefaults), and
// every open graph module follows their change notifications.
//
// Commands: delete, group / ungroup / delete group / new group, flag, first play, simulate,
// drops of files and project items (on a tile or, making new tiles at the drop point, on the
// empty canvas), the contextual menu, the keys "f", "m" and "Z", and the floating overview.
// Main thread only.
#pragma once

#include "GraphView/DVDGraphViewDelegate.h"
#include "GraphView/PlinthMacroView.h" // the overview is held in a QPointer, which needs the complete type
#include "GraphView/QAVGraphHosts.h"
#include "Modules/QAVEditorModule.h"
#include "Runtime/NotificationCenter.h"

#include <QHash>
#include <QPointer>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

class DVDGraphView;
class QAVGraphGroupTile;
class QAVGraphScrollView;
class QAbstractButton;
class QToolButton;
namespace Platform {
struct Notification;
}

inline const QString VEZIProjectGraphModuleClassName = QStringLiteral("VEZIProjectGraphModule");

class VEZIProjectGraphModule : public QAVProjectEditorModule, public QAVGraphModuleP, public DVDGraphViewDelegate {
public:
    // Extended properties of the disc and their entry keys.
    static inline const QString kZoomLevelProperty = QStringLiteral("VEZI:GraphicalView:ZoomLevel");
    static inline const QString kCenterPointProperty = QStringLiteral("VEZI:GraphicalView:CenterPoint");
    static inline const QString kLockedProperty = QStringLiteral("VEZI:GraphicalView:Locked");
    static inline const QString kTileSizeProperty = QStringLiteral("VEZI:GraphicalView:TileSize");
    // Menu item tags.
    static constexpr int kFirstPlayMenuItemTag = 999;
    static constexpr int kSimulateMenuItemTag = 13;
    static constexpr int kSmallTileSizeTag = 87;
    static constexpr int kLargeTileSizeTag = 88;
    static constexpr int kConnectionModeTagBase = 81;
    static constexpr int kHideAllTilesTag = -1;
    static constexpr int kShowAllTilesTag = -2;
    // Drag types (of the drop managers) the graph takes.
    static constexpr uint32_t kAcceptedDragTypeMask = 0x10131A2E;

    static void registerModuleClass();

    VEZIProjectGraphModule();
    ~VEZIProjectGraphModule() override;

    QString moduleClassName() const override { return VEZIProjectGraphModuleClassName; }
    bool loadView() override;
    void viewDidLoad() override;
    QWidget* tabAccessoryView() override;
    QString zoomMenuLabel() const override { return graphString(QStringLiteral("ZoomMenuLabel")); }
    QWidget* firstKeyView() override;
    QSize viewMinSize() const override;
    QStringList localModuleActions() const override;
    bool validateLocalUserInterfaceItem(QAction* item) override;
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;

    // ---- QAVGraphModuleP ----
    QAVGraphViewP* graphView() const override;
    int32_t getGraphViewTileSize() const override;
    bool isGraphViewLocked() const override;
    QAVGraphTile* itemWithOID(DVDOID oid) const override;
    QAVGraphTile* itemOrAncestorWithOID(DVDOID oid) const override;
    void displayConnectionViewForTile(QAVGraphTile* tile) override;
    void displayEditorForTile(QAVGraphTile* tile) override;
    void toggleFlagOfTile(QAVGraphTile* tile) override;
    QAVModule* module() override { return this; }

    DVDGraphView* canvas() const { return m_canvas; }
    QAVGraphScrollView* scrollView() const { return m_scrollView; }
    PlinthMacroViewWindow* macroView() const { return m_macroViewWindow; }
    QToolButton* macroViewButton() const { return m_macroViewButton; }
    QToolButton* lockButton() const { return m_lockButton; }
    QToolButton* fitButton() const { return m_fitButton; }
    QString graphString(const QString& key) const;

    // ---- Lookup ----
    QList<DVDOID> selectedObjects() const override;
    DVDOID selectedOID() const override;
    DVDOID simulateOID() const override;
    DVDOID startupOID() const { return m_startupOID; }
    QAVGraphTile* startupItem() const { return itemWithOID(m_startupOID); }
    void setStartupOID(DVDOID oid);
    // Tiles whose group is group (0: of no group), last tile first.
    std::vector<QAVGraphTile*> tilesInGroup(DVDOID group) const;
    QAVGraphGroupTile* currentGroup() const { return m_currentGroupTile; }
    void setCurrentGroup(QAVGraphGroupTile* group);

    // ---- Building and following the model ----
    void reloadProject();
    QAVGraphTile* addItemForOID(DVDOID oid);
    void removeItemWithOID(DVDOID oid);
    void complexChangeDidBegin() override;
    void complexChangeDidEnd() override;
    // How many times the complex-change work was applied (tests count the updates).
    int flushCount() const { return m_flushCount; }

    // ---- Tile operations ----
    void deleteItem(QAVGraphTile* tile);
    void setFlagForItems(bool flag, const std::vector<QAVGraphTile*>& tiles);
    // 1 all flagged, 0 none (or no tiles), -1 mixed.
    static int flaggedStateForItems(const std::vector<QAVGraphTile*>& tiles);
    bool canSelectionBeGrouped() const;
    void addTilesToGroup(const std::vector<QAVGraphTile*>& tiles, QAVGraphGroupTile* group);
    void removeTilesFromGroup(const std::vector<QAVGraphTile*>& tiles, QAVGraphGroupTile* group);

    // ---- Commands ----
    // Runs one of the module's commands as its buttons and menus do ("group:", "makeFirstPlay:" ...;
    // the window's menus reach only delete, duplicate and simulate through the responder chain).
    void runGraphAction(const QString& action, QObject* sender = nullptr);
    void deleteSelection() override;
    void newGroup();
    void group();
    void resolveGroup();
    void deleteGroup();
    void toggleTileFlag(bool senderIsOn);
    // represented: the tile of the clicked item (none beeps).
    void makeFirstPlay(QAVGraphTile* tile);
    void displayMacroView();
    // The overview follows the tab (shown again on activation when its button is on, hidden on
    // deactivation) and is forced out of sight while the split view leaves the canvas no room.
    void handleModuleActivation(const Platform::Notification& note, bool activated);
    void quadSplitViewDidResizeSubviews(const Platform::Notification& note);
    void handleAssetWasModified(const Platform::Notification& note);
    // The selection broadcast now (the canvas's change of this turn), once.
    void broadcastSelectionChange();
    void projectSelectionDidChange(const Platform::Notification& note);

    // ---- Settings (per project: extended properties of the disc) ----
    double getGraphViewZoomLevel() const;
    void setGraphViewZoomLevel(double zoom);
    QPointF getGraphViewVisibleCenterPoint() const;
    void setGraphViewVisibleCenterPoint(QPointF point);
    void setGraphViewLocked(bool locked);
    void setGraphViewTileSize(int32_t size);
    // Per user (broadcast to every module).
    uint32_t displayedItemMask() const;
    void setDisplayedItemMask(uint32_t mask);
    void revertUserDefaults();
    // tag: a tile type, -1 hide all, -2 show all; on: the menu item's state.
    void changeDisplayedTiles(int tag, bool on);
    void changeConnectionDisplayMode(int tag);
    void changeConnectionMask(int tag);
    void changeTileSize(int tag);
    void toggleTileSize();
    void toggleSnapToGrid();
    void lockSelection();
    void setTileSize(int32_t size, bool adjustLocation);
    void setLocked(bool locked, const void* sender);
    void saveVisibleRect();
    void resetVisibleRectFromDefaults();
    bool visibleRectApplied() const { return m_visibleRectApplied; }

    // ---- DVDGraphViewDelegate ----
    void graphViewWillMoveToWindow(DVDGraphView* view, QWidget* window) override;
    void graphViewDidMoveToWindow(DVDGraphView* view) override;
    void graphViewNeedsDisplayInRect(const QRectF& rect) override;
    void graphViewDidDrawRect(const QRectF&) override {}
    QString graphViewToolTipForItem(DVDGraphView* view, QAVGraphTile* item) override;
    void graphViewSelectionDidChange(DVDGraphView* view) override;
    void graphViewDidMoveItem(DVDGraphView* view, QAVGraphTile* item, QPointF location) override;
    bool graphViewKeyWasPressed(DVDGraphView* view, QKeyEvent& event, QAVGraphTile* item) override;
    void graphViewKeyWasReleased(DVDGraphView* view, QKeyEvent& event) override;
    QMenu* graphViewWillDisplayMenu(DVDGraphView* view, QMenu* menu, QAVGraphTile* item) override;
    Qt::DropAction graphViewValidateDrop(DVDGraphView* view, const QMimeData& drag, QAVGraphTile* item) override;
    bool graphViewAcceptDrop(DVDGraphView* view, const QMimeData& drag, QPointF point, QAVGraphTile* item) override;
    void graphViewDelete(DVDGraphView*) override { deleteSelection(); }
    QAVGraphTile* graphViewStartupItem(DVDGraphView*) override { return startupItem(); }
    bool graphViewWriteItems(DVDGraphView* view, const std::vector<QAVGraphTile*>& tiles, QMimeData& data) override;
    bool graphViewCanSelectionBeGrouped(DVDGraphView*) override { return canSelectionBeGrouped(); }
    bool graphViewDroppedTilesOnGroup(DVDGraphView* view, const std::vector<QAVGraphTile*>& tiles, QAVGraphTile* target) override;
    bool graphViewRenameItem(DVDGraphView* view, QAVGraphTile* item, const QString& title) override;
    bool graphViewToggleLock(DVDGraphView*) override
    {
        lockSelection();
        return true;
    }
    bool graphViewToggleGrid(DVDGraphView*) override
    {
        toggleSnapToGrid();
        return true;
    }
    void dropManagerDidAddItems(const Platform::Notification& note) override;

private:
    void registerGraphActions();
    // setFlagForItems as one undo step named "Flag".
    void flagAsOneStep(bool flag, const std::vector<QAVGraphTile*>& tiles);
    // The entry key of the disc's extended property (none without a project).
    QVariant discSetting(const QString& property, const QString& key) const;
    void setDiscSetting(const QString& property, const QString& key, const QVariant& value);
    void registerGraphAction(const QString& action, ActionHandler handler);
    QHash<QString, ActionHandler> m_graphActions;
    void buildAccessoryView();
    // The interface theme's icons on the filter cells and the fit, overview and lock buttons.
    void initializeButtonIcons();
    void resetUserInterface();
    // Lays out the tiles of items that have no place on the graph yet (made before the graph was
    // built): in a grid, below the placed ones when there are any.
    void placeTilesWithoutPlace();
    // The first look at a graph nobody has looked at (no saved centre): every tile in a grid, shown
    // from the top left; nothing moves when the author has grouped tiles.
    void layOutForFirstLook();
    // Moves the tiles into a grid from the point on, as view state: no undo step, no change.
    void layOutTilesInGrid(std::vector<QAVGraphTile*> tiles, QPointF topLeft);
    void showTilesFromTopLeft();
    void observeModel(bool on);
    void addItemsFromFolder(DVDOID folder, std::vector<std::shared_ptr<QAVGraphTile>>& tiles);
    void itemArrayChanged(const Platform::Notification& note);
    void storyArrayChanged(const Platform::Notification& note);
    void connectionArrayChanged(const Platform::Notification& note, bool commands);
    void projectItemDidChange(const Platform::Notification& note);
    void viewInfoDidChange(const Platform::Notification& note);
    void discDidChange(const Platform::Notification& note);
    void connectionPropertyDidChange(const Platform::Notification& note);
    void storyEntryArrayChanged(const Platform::Notification& note);
    bool isFirstStoryEntryChange(const Platform::Notification& note, DVDOID folder) const;
    // Whether the property a change notification carries is a link, or a marker's type that makes or
    // unmakes one (only those rebuild connections).
    bool isConnectionChange(const Platform::Notification& note) const;
    void flushComplexChanges();
    void redisplay(QAVGraphTile* tile, bool withConnections);
    void lowDeleteGroup(QAVGraphGroupTile* group);
    void updateLockButton();
    void updateFilterButtons();
    QString localizedStringForAction(const QString& action) const;
    std::vector<QAVGraphTile*> selectedTiles() const;

    QPointer<QWidget> m_view;
    QAVGraphScrollView* m_scrollView = nullptr; // owned by m_view
    DVDGraphView* m_canvas = nullptr;
    QPointer<QWidget> m_tabAccessoryView;
    std::vector<QAbstractButton*> m_tileFilter; // by tile type
    QToolButton* m_settingsPopup = nullptr;
    QToolButton* m_macroViewButton = nullptr;
    QToolButton* m_fitButton = nullptr;
    QToolButton* m_lockButton = nullptr;
    QPointer<PlinthMacroViewWindow> m_macroViewWindow;
    VEZIProject* m_observedProject = nullptr;
    VEZIProjectDocument* m_observedDocument = nullptr;

    DVDOID m_startupOID = 0;
    QAVGraphGroupTile* m_currentGroupTile = nullptr;
    std::optional<std::vector<DVDOID>> m_addedItemOIDs;
    QSet<QAVGraphTile*> m_changedItems;
    QHash<DVDOID, std::shared_ptr<QAVGraphTile>> m_deletedItems;
    QPointF m_addLocation;
    QAVGraphTile* m_lastAddedItem = nullptr;
    int m_flushCount = 0;
    uint32_t m_moveFrame = 0; // the undo step of this turn's moves
    bool m_visibleRectApplied = false;
    // Built for a project whose graph has no saved centre, and not seen since.
    bool m_awaitingFirstLook = false;
    struct {
        bool ignoreProjectItemChanges = false;
        bool disableSelectionPosting = false;
        bool broadcastSelectionPending = false;
        bool toggleMacroViewPressed = false;
        bool useLastAddedItem = false;
        bool useAddLocation = false;
        bool useDuplicateLocation = false;
    } m_flags;
    Platform::ObserverGroup m_observers{this};
    Platform::ObserverGroup m_projectObservers{this};
};
