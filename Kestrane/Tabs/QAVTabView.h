// The tab view of tab modules: a QTabBar header (with the selected tab's accessory view beside it)
// over a stack of module views. Each tab is identified by its module.
//
// Dragging a tab along the bar reorders it; dragging it off the bar tears it off: the module goes
// into a floating window that follows the mouse, and on release it is docked into the tab view
// under the mouse or stays in that window. While files, project items, text, colours or URLs are
// dragged over a tab, resting there 0.3 s switches to it; once a view has switched for a drag, it
// switches at once for the rest of that drag.
#pragma once

#include "Utilities/VEZIProjectItem.h"

#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

class NorvModule;
class QAVTabModule;
class QLayout;
class QStackedWidget;
class VEZIQuadOverlayView;

// Where a torn-off window's top-left goes relative to the mouse.
inline constexpr QPoint QAVFloatingTearOffOffset{-15, -10};

class QAVTabBar : public QTabBar {
public:
    explicit QAVTabBar(QWidget* parent = nullptr);
    // How far off the bar a tab must be dragged to tear off.
    static constexpr int kTearOffDistance = 20;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    int m_pressIndex = -1;
    bool m_tearingOff = false;
};

// Where a window moved to topLeft goes when an edge of its frame comes within gravity pixels of
// an edge of its screen's available area: onto that edge (floating windows snap at 10).
QPoint QAVSnappedToScreenEdges(const QWidget* window, const QPoint& topLeft, int gravity = 10);
// Puts a window wholly in the available area of its screen: it keeps its size where that fits and
// shrinks (no smaller than its least size) where not, and moves in only as far as it must. Where
// even its least size does not fit, its top-left corner (where the title is) stays on the screen.
void QAVFitWindowOnScreen(QWidget* window);

class QAVTabView : public QWidget {
public:
    explicit QAVTabView(QWidget* parent = nullptr);
    ~QAVTabView() override;

    QAVTabModule* delegate() const { return m_delegate; }
    void setDelegate(QAVTabModule* delegate) { m_delegate = delegate; }
    QAVTabBar* tabBar() const { return m_bar; }

    int count() const { return int(m_modules.size()); }
    NorvModule* moduleAt(int index) const;
    int indexOfModule(const NorvModule* module) const;
    void insertTab(int index, NorvModule* module, QWidget* page, const QString& label, QWidget* accessory);
    void removeTab(int index);
    int selectedIndex() const;
    NorvModule* selectedModule() const { return moduleAt(selectedIndex()); }
    void selectTab(int index);
    void setTabLabel(int index, const QString& label);
    // The selected tab's accessory view, shown right of the bar.
    void setSelectedAccessoryView(QWidget* accessory);
    QWidget* selectedAccessoryView() const { return m_accessory; }
    QSize minimumTabViewSize() const;
    // The frame size that holds a page of contentSize.
    QSize frameSizeForContentSize(const QSize& contentSize) const;
    QRect contentRect() const;
    // While a new tab is being selected: whether the keyboard was on the page that went (or nowhere
    // in the window).
    bool keyboardLeftWithPage() const { return m_keyboardLeftWithPage; }

    // ---- Drag-select ----
    void setDragSelectTypes(const QStringList& mimeTypes) { m_dragSelectTypes = mimeTypes; }
    const QStringList& dragSelectTypes() const { return m_dragSelectTypes; }
    static constexpr int kDragSelectDelayMs = 300;
    bool isDragOwner() const;

    // ---- Tearing off (driven by the bar) ----
    void beginTearOff(int index, const QPoint& globalPos);
    void continueTearOff(const QPoint& globalPos);
    void endTearOff(const QPoint& globalPos);
    // The tab view whose bar lies under the global point (other than exclude), if any.
    static QAVTabView* tabViewAtGlobalPoint(const QPoint& globalPos, const QAVTabView* exclude);
    // The quadrant drop overlay under the global point, outside the window exclude, if any.
    static VEZIQuadOverlayView* quadOverlayAtGlobalPoint(const QPoint& globalPos, const QWidget* exclude);

private:
    // The bar's tabs changed: its layout takes its new size, shown or not.
    void barChanged();
    friend class QAVTabBar;
    void barCurrentChanged(int index);
    void barTabMoved(int from, int to);
    void dragSelectMoved(const QPoint& barPos, const void* dragData);
    void dragSelectLeft();
    void becomeDragOwner();
    // Where a torn-off tab would land: a tab view's bar, else the quadrant overlay under the point.
    QAVTabView* tearOffTabViewTarget(const QPoint& globalPos) const;
    VEZIQuadOverlayView* trackTearOffOverlay(const QPoint& globalPos);

    QAVTabModule* m_delegate = nullptr;
    QAVTabBar* m_bar;
    // The bar and the selected tab's accessory beside it.
    QLayout* m_header;
    QStackedWidget* m_stack;
    QPointer<QWidget> m_accessory;
    QList<NorvModule*> m_modules;
    NorvModule* m_current = nullptr;
    bool m_changingTabs = false;
    bool m_keyboardLeftWithPage = false;
    QStringList m_dragSelectTypes;
    QTimer m_ownerTimer;
    QPoint m_lastDragPos{-1000, -1000};
    // Tearing off: the module, the window following the mouse and its offset from the mouse.
    NorvModule* m_tornModule = nullptr;
    QPointer<QWidget> m_followWindow;
    QPoint m_followOffset;
    QPointer<VEZIQuadOverlayView> m_tearOffOverlay;
};
