// A tile of the graph view: one project item (menu, track, slideshow, story or script) drawn as a
// body with its thumbnail, a label plate with the item's name, badges and an attention flag, in a
// regular or a small size. It knows its model object by id, where it stands on the canvas (canvas
// coordinates grow upward), and the connections (QAVGraphConnection) that join it to other tiles,
// which it keeps up to date from the model's links. It answers the geometry of its parts (1 body,
// 2 flag, 3 thumbnail, 4 label plate, 5 label text, 6 focus area), hit tests, where a line meets
// its outline, draws itself with the interface theme's artwork, starts the editing of its label
// and says which drags it accepts. The graph module makes tiles (tileWithOID), the canvas holds,
// draws and moves them.
//
//   auto tile = QAVGraphTile::tileWithOID(trackID, project, module);
//   tile->setLocation({200, 100});
//   tile->updateConnectionList();              // one connection per linked tile
//   tile->drawInView(painter, canvas);
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAVGraphConnection;
class QAVGraphModuleP;
class QAVGraphViewP;
class QColor;
class QFont;
class QImage;
class QLineEdit;
class QMimeData;
class QMouseEvent;
class QPainter;
class VEZIProject;

class QAVGraphTile {
public:
    enum Part { kNoPart = 0, kBody = 1, kFlag = 2, kThumbnail = 3, kLabelPlate = 4, kLabelText = 5, kFocusArea = 6 };
    // The widest label text; the plate is 28 wider.
    static constexpr float kMaxLabelTextWidth = 131.0f;

    // The tile that stands for the object: menus (and the menu folder), slideshows, tracks, stories
    // and scripts (and their folders) by class id; none for any other object.
    static std::unique_ptr<QAVGraphTile> tileWithOID(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);

    // Reads the location, group, size, lock, flag and transition of the object. Subclasses read
    // their aspect (updateAspectRatio) at the end of their own construction.
    QAVGraphTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);
    virtual ~QAVGraphTile();
    QAVGraphTile(const QAVGraphTile&) = delete;
    QAVGraphTile& operator=(const QAVGraphTile&) = delete;

    // ---- Identity ----
    DVDOID oid() const { return _oid; }
    DVDOID groupOID() const { return _groupOID; }
    void setGroupOID(DVDOID group) { _groupOID = group; }
    VEZIProject& project() const { return *_project; }
    QAVGraphModuleP* graphModule() const { return _graphModule; }
    QPointF location() const { return _location; }
    void setLocation(QPointF location);
    virtual bool canBeGrouped() const { return true; }
    // The object's name; setTitle ignores an empty name and renames the object (undoable).
    QString title() const;
    void setTitle(const QString& title);
    int32_t toolTipTag() const { return _toolTipTag; }
    void setToolTipTag(int32_t tag) { _toolTipTag = tag; }

    // ---- State ----
    int tileSize() const { return _flags.tileSize; }
    void setTileSize(int size);
    bool isSmall() const { return _flags.tileSize == 1; }
    bool isLocked() const { return _flags.isLocked; }
    void setLocked(bool locked) { _flags.isLocked = locked; }
    bool isSelected() const { return _flags.isSelected; }
    void setSelected(bool selected) { _flags.isSelected = selected; }
    bool isEditing() const { return _flags.isEditing; }
    bool isDropTarget() const { return _flags.isDropTarget; }
    void setIsDropTarget(bool target) { _flags.isDropTarget = target; }
    bool beingDragged() const { return _flags.beingDragged; }
    void beginDrag() { _flags.beingDragged = true; }
    void endDrag() { _flags.beingDragged = false; }
    bool isStartupItem() const { return _flags.isStartupItem; }
    void setStartupItem(bool startup) { _flags.isStartupItem = startup; }
    bool isWideAspect() const { return _flags.isWideAspect; }
    void setWideAspectRatio(bool wide) { _flags.isWideAspect = wide; }
    bool isFlagged() const { return _flags.isFlagged; }
    // A change redraws the flag and updates the tooltip rectangle.
    void setFlagged(bool flagged);
    void updateIsFlagged();
    bool hasTransition() const { return _flags.hasTransition; }
    // A change redraws the tile.
    void setHasTransition(bool transition);
    void updateHasTransition();
    virtual void updateAspectRatio() {}
    // The model's stored size of the object changed (a group keeps its area's size).
    virtual void setViewSize(QSizeF) {}

    // ---- Label ----
    // At most 131, rounded up; the plate is redrawn before and after, the tooltip rectangle updated.
    void setLabelTextWidth(float width);
    // Measured on first use.
    float labelTextWidth();
    float calculateLabelTextWidth() const;
    static QFont labelFont();
    QColor labelColor(const QAVGraphViewP* view) const;

    // ---- Geometry (canvas coordinates) ----
    // The body's size for a tile size index (0 regular, 1 small).
    static QSizeF sizeOfTileSize(int tileSize);
    QRectF drawingRectForPart(int part);
    QRectF hitRectForPart(int part);
    virtual QRectF drawingBounds();
    QRectF drawingBoundsForLocation(QPointF location);
    void setDrawingBoundsTopLeftPoint(QPointF point);
    int partUnderPoint(QPointF point);
    virtual bool pointInItem(QPointF point);
    virtual bool intersectsRect(const QRectF& rect);
    // Where a line from point towards the location leaves the tile's outline.
    QPointF intersectionPointForLineFromPoint(QPointF point);
    // Every change of what a tile covers (its place, its size, its label's width, its flag) is
    // counted, and the tiles of the latest kGeometryLogSize changes are kept in order, so that an
    // index of where tiles stand can bring those tiles up to date instead of being made again (one
    // that has missed more changes than the log keeps makes itself again). Main thread only.
    static constexpr uint64_t kGeometryLogSize = 256;
    static uint64_t geometryChangeCount();
    // The tile of change number index (one of the latest kGeometryLogSize); it may have gone since.
    static const QAVGraphTile* geometryChangeAt(uint64_t index);

    // ---- Drawing ----
    // -1 (not drawn) for the base; 0 menu, 1 layered menu, 2 slideshow, 3 track, 4 story, 5 script.
    virtual int themeTileIndex() const { return -1; }
    uint32_t displayedItemMask() const { return 1u << (uint32_t(themeTileIndex()) & 31u); }
    uint32_t themeAtomForPart(int part, const QAVGraphViewP* view) const;
    uint32_t badgeAtom(const QAVGraphViewP* view) const;
    uint32_t themeState(const QAVGraphViewP* view) const;
    virtual void drawInView(QPainter& painter, const QAVGraphViewP& view);
    void drawFocusRingInView(QPainter& painter);
    // The object's thumbnail at size; null while there is none.
    QImage imageWithSize(QSizeF size) const;

    // ---- Mouse and label editing ----
    // True when the tile handled the press (a double click on the body, the flag, a double click
    // on the label plate).
    bool mouseDown(QPointF point, int clickCount, Qt::KeyboardModifiers modifiers, QAVGraphViewP& view);
    void toggleFlag();
    // An editor for the label over the label text, in the canvas's widget; the canvas owns it and
    // stores the text through setTitle when the editing ends (endEditing).
    QLineEdit* editInView(QAVGraphViewP& view, bool select);
    void endEditing(QLineEdit* editor);

    // ---- Connections ----
    const std::vector<std::shared_ptr<QAVGraphConnection>>& connections() const { return _connections; }
    bool hasConnections() const { return !_connections.empty(); }
    void addConnection(const std::shared_ptr<QAVGraphConnection>& connection);
    void removeConnection(const QAVGraphConnection* connection);
    QAVGraphConnection* connectionToTile(const QAVGraphTile* tile) const;
    QAVGraphConnection* addConnectionToTile(QAVGraphTile* tile, int type);
    virtual void updateConnectionList();
    void addConnectionsFromOID(DVDOID oid);
    void removeFromConnections();
    void removeAllConnections();
    void addItemConnections(QAVGraphTile* other);

    // ---- Drops (drag-type codes of the drop managers) ----
    virtual bool acceptsDropForDragType(int32_t dragType) const;
    virtual bool performDragOperation(const QMimeData& drag);

    // ---- Sorting ----
    // By tile type (menus, layered menus, tracks, stories, slideshows, scripts), then by title with
    // digit runs compared by value. True when this tile sorts before other.
    bool orderByTypeAndName(const QAVGraphTile* other) const;

protected:
    // Runs draw with r turned upright when the painter's y axis points up (text and pictures).
    static void drawUpright(QPainter& painter, const QRectF& r, const std::function<void(const QRectF&)>& draw);
    QRectF offsetRect(double x, double y, double w, double h) const;
    void redraw(const QRectF& rect) const;
    // Enters the tile in the log of geometry changes.
    void noteGeometryChange() const;

private:
    void _drawDebugRectangles(QPainter& painter);

    QPointF _location;
    float _labelTextWidth = -1;
    int32_t _toolTipTag = 0;
    std::vector<std::shared_ptr<QAVGraphConnection>> _connections;
    struct Flags {
        unsigned tileSize : 1 = 0;
        unsigned isLocked : 1 = 0;
        unsigned isSelected : 1 = 0;
        unsigned isEditing : 1 = 0;
        unsigned isDropTarget : 1 = 0;
        unsigned beingDragged : 1 = 0;
        unsigned isStartupItem : 1 = 0;
        unsigned hasTransition : 1 = 0;
        unsigned isWideAspect : 1 = 0;
        unsigned isFlagged : 1 = 0;
    } _flags;
    DVDOID _oid;
    DVDOID _groupOID = 0;
    VEZIProject* _project;
    QAVGraphModuleP* _graphModule;
};

// The sort rank of a tile type index: menus 1, layered menus 2, tracks 3, stories 4, slideshows 5,
// scripts 6; anything else after them.
int QAVSortOrderForTileType(int tileType);

class QAVGraphMenuTile : public QAVGraphTile {
public:
    QAVGraphMenuTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);
    int themeTileIndex() const override;
    void updateAspectRatio() override;
    bool acceptsDropForDragType(int32_t dragType) const override;
    bool performDragOperation(const QMimeData& drag) override;
};

class QAVGraphSlideshowTile : public QAVGraphTile {
public:
    QAVGraphSlideshowTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);
    int themeTileIndex() const override { return 2; }
    void updateAspectRatio() override;
    bool acceptsDropForDragType(int32_t dragType) const override;
    bool performDragOperation(const QMimeData& drag) override;
};

class QAVGraphTrackTile : public QAVGraphTile {
public:
    QAVGraphTrackTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);
    int themeTileIndex() const override { return 3; }
    // A change of aspect is passed on to the tiles of the track's stories.
    void updateAspectRatio() override;
    bool acceptsDropForDragType(int32_t dragType) const override;
    bool performDragOperation(const QMimeData& drag) override;
};

class QAVStoryTile : public QAVGraphTile {
public:
    QAVStoryTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);
    int themeTileIndex() const override { return 4; }
    void updateAspectRatio() override;
};

class QAVGraphScriptTile : public QAVGraphTile {
public:
    QAVGraphScriptTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);
    int themeTileIndex() const override { return 5; }
    // A script's links are its commands' targets (graph type 0).
    void updateConnectionList() override;
    void addConnectionsFromCommandOID(DVDOID command);
};
