// The menu editor's canvas: an OpenGL view on which the menu renderer draws one menu, shown at the
// menu's raster in 4:3 or 16:9 (or with square pixels) and centred in the editor's scroll area. The
// view owns no picture of its own; it routes what happens on it:
// - mouse presses, moves and releases go to the renderer in menu pixels (y down from the menu's top
//   edge), which selects, moves, resizes and edits; a double click on a button with a jump target
//   comes back as a registered hit that the dispatch table turns into opening the target;
// - keys: Space plays and stops the menu (on a subtitle: plays the track from the clip), the display
//   keys of the "ShortCutKeys" table switch the display states, anything else goes to the renderer
//   (arrows move, Delete deletes, Return edits);
// - the renderer's selection becomes the project's selection (VEZISelectionDidChangeNotification);
// - drags ask the menu drop target manager; the drop palette opens once the pointer rested longer
//   than the palette delay ("DropTargetPaletteDelay" microseconds, at least 100000).
//
// The renderer binds itself to this view through a QAVOpenGLViewCanvas made on it; the view's class
// name "VEZIMenuEditorView" chooses the menu viewing transform. Main thread only.
#pragma once

#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "DataObjects/DVDObjectID.h"
#include "MenuEditor/QAVMenuEventDispatch.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/NotificationCenter.h"

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QColor;
class QFont;
class QMimeData;
class QTimer;

class Aligner;
class QAVViewingTransform;
class QMenu;
class QMouseEvent;
class VEZIDragNDropManager;
class VEZIMenuDropTargetManager;
class VEZIDropTargetManager;
class VEZIMenuEditorModule;
class VEZIMenuGuideTracker;
class VEZIMenuRenderer;
class VEZIOverlayWindow;
class VEZISubtitleEditorCompositor;
class QAVEditorModule;
class VEZIProject;

class VEZIMenuEditorView : public QAVOpenGLView, public NorvActionResponderWidget {
public:
    static QString className() { return QStringLiteral("VEZIMenuEditorView"); }
    // The least rest before the drop palette opens, and the delay without a preference, in µs.
    static constexpr int32_t kMinimumDropTargetPaletteDelay = 100000;

    explicit VEZIMenuEditorView(QWidget* parent = nullptr);
    ~VEZIMenuEditorView() override;

    // ---- Binding ----
    void setEditorModule(VEZIMenuEditorModule* module);
    VEZIMenuEditorModule* editorModule() const { return m_EditorModule; }
    // The subtitle editor shows a subtitle on this canvas: its module takes the selection and the
    // steps to the adjacent clip; its compositor takes the mouse and the keys.
    void setSubtitleEditorModule(QAVEditorModule* module);
    // The editor (menu or subtitle) the canvas works for.
    QAVEditorModule* ownerModule() const { return m_OwnerModule; }
    void setSubtitle(DVDOID subtitleInfo, VEZIProject* project);
    // Called when the view goes, before its context does (the subtitle editor lets go of it then).
    void setWillBeDestroyedHandler(std::function<void()> handler) { m_WillBeDestroyed = std::move(handler); }
    VEZISubtitleEditorCompositor* subtitleCompositor() const { return m_SubtitleCompositor; }
    VEZIMenuRenderer* menuRenderer() const { return m_Renderer; }
    Aligner* aligner() const { return _aligner.get(); }
    // Drags the author's guides (pressed on the canvas or pulled from a ruler) and gives the cursor
    // areas of guides and knobs.
    VEZIMenuGuideTracker* guideTracker() const { return m_GuideTracker.get(); }
    VEZIProject* project() const { return m_Project; }
    DVDOID editorObjectID() const { return m_MenuOID; }
    // Shows the menu; nothing happens when both equal the current ones.
    void setMenu(DVDOID menu, VEZIProject* project);
    bool isDisplayingLayeredMenu() const;
    bool squarePixelDisplay() const { return m_SquarePixelDisplay; }

    // ---- What the canvas passes on from the renderer ----
    void setRenderer(QAVRendererImpl* renderer) override;
    void selectionChanged(const QVariantList& selection) override;
    // The shared font panel shows the font of the key button's text, or without a key button the
    // menu's default text-object font (menus only; shown, not chosen: nothing applies it).
    void _setupFontManagerFromSelection();
    // The shared panels' choices: the font and the colour of the selected objects' text (on a
    // subtitle, of the text the compositor edits in place).
    void changeFont(const QFont& font);
    void changeColor(const QColor& color);
    void setSquarePixelDisplay(bool square) override { m_SquarePixelDisplay = square; }
    void setNTSC(bool ntsc) override;
    // Sizes the view to the largest rectangle of the menu's shape that fits the enclosing scroll
    // area's viewport (the view centred in it).
    void resizeViewToSettings() override;
    void registerHitFor(uint64_t oid, QInputEvent* event) override;
    QColor videoBackgroundColor() const override;
    QImage readFrameBuffer() override { return {}; }
    QAVViewingTransform* viewViewingTransform() const override { return mViewingTransform.get(); }

    // ---- Sizes ----
    // The menu's raster in menu pixels (the view's size without a project).
    QSizeF _viewSize() const;
    // The rectangle fitted into the menu's video shape: the display aspect (or square pixels), no
    // larger than the raster in square pixels; origin rounded down, far edge up.
    QRect confineRectToMaximumVideoRect(const QRectF& rect) const;
    // A point of the view in menu pixels.
    QPointF menuPointFromViewPoint(const QPointF& point) const;
    // Brings the editing overlays (outlines, knobs, the author's guide lines) in line with the menu
    // shown and the zoom; nothing until the renderer shows that menu.
    void updateCanvasOverlays();

    // ---- Event dispatch ----
    QAVEventDispatchTable& mouseHandlerTable() { return mMouseHandlerTable; }
    size_t hitCount() const { return mHitList.size(); }
    void _postProcessMouseEvents();
    void _processDoubleClickWithHit(const MEVHitInfo& hit);
    // Opens the object in its editor, selects it and moves the editor's preview to its time (through
    // the editor that owns the canvas: the menu editor, or the subtitle editor).
    void _handleDoubleClickOnObject(DVDOID oid);
    // The preview time of a double-clicked object (DVD time); none for objects without one.
    static std::optional<uint64_t> previewTimeForObject(DVDOID oid, VEZIProject& project);

    // ---- Drags: the rest before the drop palette opens ----
    int32_t dropTargetPaletteDelay() const { return m_DropTargetPaletteDelay; }
    // The drag came to the point at the time (µs of the microsecond clock).
    void startDragRest(const QPointF& location, uint64_t now);
    // True when the pointer stayed at the location longer than the delay; a move restarts the rest.
    bool dragRestedAt(const QPointF& location, uint64_t now);
    static uint64_t microsecondClock();
    // Opens the drop palette for the drag at the view point once the pointer has rested there; the
    // rest timer asks again when the platform sends no moves while the pointer holds still.
    void openDropPaletteIfRested(const QMimeData& drag, const QPointF& viewPoint);
    void restartDragRestTimer(const QMimeData& drag);
    void stopDragRestTimer();

    // ---- Canvas commands and the context menu (VEZIMenuEditorCanvasCommands.cpp) ----
    // The menu for a right click at a point of the view: the object under it becomes the key
    // object (and the selection, when it was not selected). Items carry their action as their
    // action name and, for alignment, their code in the property "tag".
    std::unique_ptr<QMenu> menuForEvent(const QPointF& viewPoint);
    bool validateMenuItem(QAction* item);
    // Runs a canvas command; the sender is the menu item (its tag, its represented object).
    bool performCommand(const QString& action, QObject* sender = nullptr);
    static QStringList canvasCommands();
    bool respondsToWidgetAction(const QString& action) const override;
    bool validateWidgetAction(QAction* item) override;
    void performWidgetAction(const QString& action) override;
    // Alignment codes (1 left, 2 vertical centres, 4 right, 8 bottom, 16 horizontal centres,
    // 32 top) to the key object; other codes do nothing.
    void changeAlignment(int32_t tag);
    void makeButtonsSameSize();
    void convertButtonAction(DVDOID object);
    // The object's button (103) or text (102) style becomes the shown menu's.
    void setAsDefaultStyle(DVDOID object, int32_t styleType);
    void createStyle();
    void simulate(DVDOID object);
    void selectAdjacentSubtitleClip(bool forward) override;
    // The in-place editing window: a child of the canvas over its whole area, the subview placed
    // in menu pixels. Text typed in it undoes with the project.
    QWidget* showSubviewInOverlayWindow(QWidget* view) override;
    void removeOverlayWindow() override;
    VEZIOverlayWindow* overlayWindow() const { return m_OverlayWindow; }
    // Puts the overlay window back over the canvas at the current zoom.
    void placeOverlayWindow();

protected:
    // Called with each new context of the widget (its first showing, a move to another window).
    void initializeGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _setupMouseDispatching();
    void _teardownMouseDispatching();
    void routeMouse(QMouseEvent* event);
    void configureViewingTransform();
    void drawPending();
    void guideVisibilityPrefChanged();
    void navigationModifiersChanged(Qt::KeyboardModifiers modifiers);
    // The canvas becomes the receiver of the shared font and colour panels.
    void takeFontAndColorPanels();
    bool refusesDrags() const;
    // The application's drop palette; none outside a running application.
    static VEZIDropTargetManager* dropPalette();
    // Closes the drop palette when the screen point lies outside it.
    static void closeDropPaletteOutside(const QPoint& globalPoint);

    VEZIMenuRenderer* m_Renderer = nullptr;
    VEZIMenuEditorModule* m_EditorModule = nullptr;
    std::shared_ptr<Aligner> _aligner;
    std::unique_ptr<VEZIMenuGuideTracker> m_GuideTracker;
    QPointF m_SavedDragPoint;
    uint64_t m_StartTime = 0;
    std::shared_ptr<VEZIMenuDropTargetManager> m_MenuDropTargetManager;
    DVDOID m_MenuOID = 0;
    VEZIProject* m_Project = nullptr;
    bool m_SquarePixelDisplay = false;
    bool m_NeedRenderingEnabled = false;
    bool m_RenderingEnabled = false;
    bool m_DrawQueued = false;
    QSize m_LastWindowSize; // the window's size at the last resize: a change of it is a live resize
    bool m_IsLayered = false;
    int32_t m_DragType = 0;
    // The button, text object or drop zone highlighted as the drop's target while a drag is over it.
    bool m_OnButton = false;
    DVDOID m_CurButtonOID = 0;
    int32_t m_DropTargetPaletteDelay = 250000;
    QTimer* m_DragRestTimer = nullptr;
    QPointer<const QMimeData> m_DragData;
    QString m_ButtonDisplayShortCutKey;
    QString m_MenuDisplayShortCutKey;
    QString m_PixelDisplayShortCutKey;
    std::unique_ptr<QAVViewingTransform> mViewingTransform;
    QAVEventDispatchTable mMouseHandlerTable;
    std::vector<std::unique_ptr<MEVHitInfo>> mHitList;
    // The event the renderer is handling (its hits come without one).
    const QMouseEvent* m_CurrentEvent = nullptr;
    // The press of the click being handled (in menu pixels).
    std::unique_ptr<QMouseEvent> m_LastPress;
    bool _needsRender = false;
    VEZIOverlayWindow* m_OverlayWindow = nullptr;
    QAVEditorModule* m_OwnerModule = nullptr;
    VEZISubtitleEditorCompositor* m_SubtitleCompositor = nullptr;
    QAVRendererImpl* m_RendererImpl = nullptr;
    std::function<void()> m_WillBeDestroyed;
    Platform::ObserverGroup m_observers{this};
};
