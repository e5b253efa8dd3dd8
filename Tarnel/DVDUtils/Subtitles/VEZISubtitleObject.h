// The selectable objects of the subtitle editor's preview. VEZISubtitleObject is the generic one the
// compositor and the alignment controller handle; VEZISubtitleEditorSPButtonObject stands for one
// subpicture button of the shown subtitle's marker: it mirrors the button's rectangle, group,
// selection and visibility, draws its highlight into the subpicture overlay, answers hit tests for
// its body, eight resize handles and four navigation sockets, and selects, resizes and moves the
// button through the project.
//
// Frames are picture coordinates with the origin at the top left, y growing downwards.
//
//   VEZISubtitleEditorSPButtonObject button(host, buttonID, project);
//   if (button.processMouseDown(point, command, shift, option, clicks)) ... mouseDragged ... mouseUp();
#pragma once

#include "DVDUtils/Preview/VEZIPreviewEditorServices.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "Runtime/NotificationCenter.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class DVDMessage;
class DVDProject;
class QMouseEvent;
class QPainter;
class QWidget;
class VEZICompositeDrawing;
class VEZISubpictureOverlayManager;

// What the objects ask of the compositor that owns them.
class VEZISubtitleObjectHost {
public:
    virtual ~VEZISubtitleObjectHost() = default;
    virtual DVDProject* project() const = 0;
    virtual QSizeF hostOverlaySize() const = 0;
    virtual int32_t getRenderingState() const = 0;
    virtual DVDOID getMenuHighlightInfoID() const = 0;
    virtual DVDOID getSubtitleProperty() const = 0;
    // The menu editor's controller that snaps and outlines the objects; none outside the editor.
    virtual VEZIAlignmentController* getAlignmentController() const { return nullptr; }
    virtual void setKeyButtonOID(DVDOID) {}
    virtual void broadcastPreviewButtonClick(DVDOID) {}
    virtual void selectionChanged() {}
    virtual void deselectAllButtons() {}
    virtual void setSuspendRefresh(bool) {}
    virtual void resetCursorRects() {}
    virtual bool endTextEditSession() { return true; }
    virtual void tintOverlay() {}
    virtual void compositeOverlay() {}
    // A double click on a button with a jump target.
    virtual void registerHitFor(DVDOID) {}
    // The widget the preview draws in (none when headless).
    virtual QWidget* canvasView() const { return nullptr; }
    // Copies the selected buttons moved by offset; the copies become the selection.
    virtual bool duplicateSelectionWithOffset(QPointF offset)
    {
        (void)offset;
        return false;
    }
    // Moves every selected button.
    virtual void moveSelectionBy(double dx, double dy)
    {
        (void)dx;
        (void)dy;
    }
};

class VEZISubtitleObject : public VEZIAlignedObject {
public:
    VEZISubtitleObject(VEZISubtitleObjectHost* parent, DVDOID oid, DVDProject* project);
    ~VEZISubtitleObject() override = default;
    VEZISubtitleObject(const VEZISubtitleObject&) = delete;
    VEZISubtitleObject& operator=(const VEZISubtitleObject&) = delete;

    QRectF rect() const { return mFrame; }
    static QRectF textRect() { return {}; }
    // Asks the project; the frame follows when the change message arrives.
    void setRect(const QRectF& rect);
    // Half-open: a point on the right or bottom edge is outside.
    bool pointInObject(QPointF point) const;
    bool getVisible() const { return m_Visible; }
    void setVisible(bool visible) { m_Visible = visible; }
    DVDOID oid() const { return m_ButtonOID; }
    bool outlineIsVisible() const override { return m_OutlineVisible; }
    int32_t selectionType() const override { return 1; }
    bool isSelected() const override { return m_Selected; }
    QString getButtonDescription() const override;
    QRectF alignedFrame() const override { return mFrame; }
    // A highlight the alignment controller drew over the object; it is taken out of the drawing when
    // the object goes.
    const std::shared_ptr<VEZICompositeDrawing>& overlayHighlightObject() const { return m_OverlayHighlightObject; }
    void setOverlayHighlightObject(std::shared_ptr<VEZICompositeDrawing> highlight)
    {
        m_OverlayHighlightObject = std::move(highlight);
    }
    // Subtitle objects are never layers of a layer stack.
    void insertIntoLayerStack(void* stack, bool end);

protected:
    DVDOID m_ButtonOID;
    DVDProject* m_Project;
    VEZISubtitleObjectHost* mParent;
    bool m_Visible = true;
    QRectF mFrame;
    bool m_Selected = false;
    bool m_Activated = false;
    bool m_OutlineVisible = false;
    std::shared_ptr<VEZICompositeDrawing> m_OverlayHighlightObject;
};

class VEZISubtitleEditorSPButtonObject : public VEZISubtitleObject {
public:
    static constexpr double kBodySlop = 3;
    static constexpr double kHandleSize = 6;
    static constexpr double kSocketWidth = 10;
    static constexpr double kSocketHeight = 20;

    VEZISubtitleEditorSPButtonObject(VEZISubtitleObjectHost* parent, DVDOID oid, DVDProject* project);
    ~VEZISubtitleEditorSPButtonObject() override;

    DVDOID getOID() const { return m_ButtonOID; }
    // In overlay coordinates (y from the bottom).
    QRectF getHighlightRect() const;
    // Tells the alignment controller, which shows the outline.
    void setOutlineVisible(bool visible);
    uint32_t buttonGroup() const { return m_ButtonGroup; }
    BColorInfo selectionColorInfo() const { return m_buttonSelectionColorInfo; }
    BColorInfo actionColorInfo() const { return m_buttonActionColorInfo; }
    bool isActivated() const { return m_Activated; }

    // Marks the highlight in the overlay; answers whether it did.
    bool renderIntoOverlayContext(bool ignoreSelectSetting, VEZISubpictureOverlayManager* overlayManager) const;
    void refreshColorInfo() { _getColorInfos(); }

    bool pointInButton(QPointF point) const;
    int32_t isOnResizeHandle(QPointF point) const;
    int32_t getNavigationSocketFromPoint(QPointF point) const;
    // The four socket rectangles in test order (left, right, up, down) with their numbers.
    std::array<std::pair<int32_t, QRectF>, 4> navigationSockets() const;
    // The socket rectangles flipped into a view whose y axis grows upwards (height viewHeight).
    std::vector<QRectF> addButtonNavigationCursorRects(double viewHeight) const;

    void moveBy(double dx, double dy);
    void forceOff() { m_Selected = false, m_Activated = false; }
    void forceSelected() { m_Selected = true, m_Activated = false; }
    void forceActivated() { m_Selected = false, m_Activated = true; }

    // The tooltip: a rectangle equal to the frame (none in simulation) and its text "name > jump".
    QRectF tooltipRect() const;
    QString stringForToolTip() const;

    // Mouse handling, fed by the canvas view: a press, the drags that follow and the release.
    // processMouseDown answers whether the point hit this button. With Option away from the handles
    // the press may become a duplicating drag: the mouse-down event and the host's canvas view are
    // then watched until the drag decides; the copies are dragged by the following mouseDragged.
    // A drag that is not a resize moves the whole selection once it has gone 2 units.
    bool processMouseDown(QPointF point, bool command, bool shift, bool option, int clickCount,
                          const QMouseEvent* event = nullptr);
    void mouseDragged(QPointF point, bool command, bool shift, bool option);
    void mouseUp();
    bool isResizing() const { return m_ResizeHandle != 0; }

    // The resize rule: the frame start resized by handle for a drag from (sx, sy) to p, f = 2 with
    // Option (about the start's centre), Shift squaring by the larger side. dx0, dy0 are the pointer's
    // distances from the start's left and top edges. Sides never go below the model's smallest
    // button side, the edge opposite the handle staying where it was.
    static QRectF resizedRect(int32_t handle, const QRectF& start, QPointF s, QPointF p, bool shift, bool option);

    void _dataObjectMessageHandler(const DVDMessage* message);

    // Fills targetRect with the tint's colour (0xRRGGBB) at alpha (contrast & 15) / 15 where the
    // context already holds pixels (source-in); the painter's state is restored afterwards.
    static void _tintContext(QPainter* context, uint32_t tint, uint32_t contrast, const QRectF& targetRect);

private:
    bool _handleButtonDuplicationCommand(const QMouseEvent* event);
    VEZIAlignmentController* alignmentController() const;

    void _readFromDO();
    void _getColorInfos();

    uint32_t m_ButtonGroup = 0;
    BColorInfo m_buttonSelectionColorInfo = 0;
    BColorInfo m_buttonActionColorInfo = 0;
    // The interaction under way.
    int32_t m_ResizeHandle = 0;
    QRectF m_ResizeStart;
    QPointF m_DragStart;
    QPointF m_LastPoint;
    bool m_Pressed = false;
    bool m_Dragged = false;
    // A drag of the selection has passed its 2-unit threshold.
    bool m_SelectionMoving = false;
    bool m_PressCommandOrShift = false;
    int m_ClickCount = 0;
    Platform::ObserverGroup m_observers{this};
};
