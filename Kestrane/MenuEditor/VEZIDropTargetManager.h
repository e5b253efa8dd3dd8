// The drop palette: a small frameless window of drop choices that opens under the pointer while the
// author drags files or project items over a menu and holds still. Each choice is one target with a
// main text, a smaller sub text and the operation of the drop manager that offered it; releasing the
// drag over a target closes the palette and hands the operation to that manager as its delayed action.
// Leaving the palette, Escape, the end of the drag or the mouse button let go anywhere else close it.
// One manager serves the application (the application delegate's dropTargetManager).
//
//   manager.showDropTargetWindowWithLocation(screenPoint, {{action, dropManager, "Set Background", "…"}, …});
//   ... the drag enters a target, is dropped there: dropManager->setupDelayedAction(choice) ...
//
// Main thread only.
#pragma once

#include "Utilities/VEZIDragNDropManager.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <memory>
#include <vector>

class QTimer;
class VEZIDropTargetManager;

// One choice of the palette: the operation and the manager it is offered for.
struct VEZIDropTargetChoice : VEZISelector {
    std::weak_ptr<VEZIDragNDropManager> selectorTarget;
    QString mainText;
    QString subText;
};

// One target of the palette (the content view, its background, has no operation and no receiver).
class VEZIDropTargetView : public QWidget {
public:
    VEZIDropTargetView(VEZIDropTargetManager& manager, QWidget* parent);
    void setChoice(const VEZIDropTargetChoice& choice) { m_choice = choice; }
    const VEZIDropTargetChoice& choice() const { return m_choice; }
    void setIsDefault(bool isDefault) { m_isDefault = isDefault; }
    bool isDefault() const { return m_isDefault; }
    void setHighlightState(bool highlighted);
    bool highlightState() const { return m_highlighted; }

    // The drag over the target: entering highlights it and stops the manager's closing check; leaving
    // it for another target of the palette only moves the highlight, leaving the palette (or Escape)
    // closes it, and so does the drag's end over it (a leave no enter follows); a drop closes the
    // palette and hands the operation to its receiver.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The same for callers that hold no Qt event (the pointer in global coordinates).
    void dragEntered();
    void dragExited(const QPoint& globalPointer);
    void performDrop();

protected:
    void paintEvent(QPaintEvent* event) override;
    VEZIDropTargetManager& m_manager;

private:
    VEZIDropTargetChoice m_choice;
    bool m_isDefault = false;
    bool m_highlighted = false;
};

// The palette's background and the parent of its targets.
class VEZIDropTargetWindowContentView : public VEZIDropTargetView {
public:
    VEZIDropTargetWindowContentView(VEZIDropTargetManager& manager, QWidget* parent);
    // Leaving the background closes the palette once the pointer is outside the window's frame inset
    // by 3 points left and right and 6 top and bottom (moved up by 2).
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dragExited(const QPoint& globalPointer);
    static QRect leaveBounds(const QRect& windowFrame);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class VEZIDropTargetManager {
public:
    VEZIDropTargetManager();
    ~VEZIDropTargetManager();
    VEZIDropTargetManager(const VEZIDropTargetManager&) = delete;
    VEZIDropTargetManager& operator=(const VEZIDropTargetManager&) = delete;

    // Opens the palette with its top-left corner 30 points left of and 30 above the drag location
    // (screen coordinates), so that the pointer lies over choice 0, the default, which starts
    // highlighted. Nothing happens while a palette is up or without choices.
    void showDropTargetWindowWithLocation(const QPoint& location, const std::vector<VEZIDropTargetChoice>& choices);
    bool windowIsShowing() const { return m_window != nullptr; }
    // The palette's frame on the screen; the zero rectangle when none is up.
    QRect dropTargetWindowFrame() const;
    void destroyTargetWindow();
    void invalidateDestructionTimer();
    // The repeating check (every 0.2 s from the show): once the mouse button is up, the palette closes
    // 0.4 s later.
    void destroyTargetWindowIfNotDragging();
    // The drag's end over the palette: a target or the background left with the pointer still inside
    // and no target entered after it closes the palette once the current events are handled.
    void noteDragEntered() { ++m_dragEntries; }
    void closeUnlessEnteredAgain();
    bool destructionTimerIsRunning() const;

    // The width of every target: 176, or the widest main text in bold 12-point type plus 14.
    static float _determineWellWidth(const QStringList& mainTexts);
    // The palette's size for n choices of that well width, and target i's rectangle in it.
    static QSize paletteSize(float wellWidth, int choices);
    static QRect targetRect(float wellWidth, int index);

    QWidget* window() const { return m_window; }
    std::vector<VEZIDropTargetView*> targets() const;
    // The mouse buttons the closing check reads (tests replace it).
    void setMouseButtonsProvider(std::function<Qt::MouseButtons()> provider) { m_mouseButtons = std::move(provider); }

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<QTimer> m_destructionTimer;
    std::function<Qt::MouseButtons()> m_mouseButtons;
    uint64_t m_dragEntries = 0;
    // Held by the manager alone: a queued close whose window outlives the manager (a closed palette
    // waits for its deferred deletion) sees it gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
