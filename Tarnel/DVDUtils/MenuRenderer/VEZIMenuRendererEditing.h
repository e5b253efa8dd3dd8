// Editing a menu in the renderer's view: the mouse events the view hands on, the gestures that follow a
// mouse-down until its release, the rectangle constraint of a live resize and the simulator's hook.
//
// A gesture replaces a modal tracking loop: the press starts it, every left-button move is fed to
// its drag and the release to its release, which ends it. A gesture may hand over to another one (a
// press on a button that turns into moving the selection); the renderer keeps the current gesture
// alive for the whole call that feeds it.
//
// Modifiers: Shift extends and keeps proportions, Alt (option) duplicates, resizes about the centre
// and draws drop zones, Ctrl (command) draws the marquee and toggles the selection.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/Menus/DVDButton.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <optional>

class DVDProject;
class DVDUndoManager;
class QKeyEvent;
class QMouseEvent;

struct VEZIMenuEvent {
    enum Type : int32_t { kLeftMouseDown = 1, kLeftMouseUp = 2, kLeftMouseDragged = 6 };

    Type type = kLeftMouseDown;
    QPointF location; // in the view, y down
    Qt::KeyboardModifiers modifiers;
    int32_t clickCount = 1;
    qint64 timestamp = 0; // milliseconds

    bool shift() const { return modifiers.testFlag(Qt::ShiftModifier); }
    bool option() const { return modifiers.testFlag(Qt::AltModifier); }
    bool command() const { return modifiers.testFlag(Qt::ControlModifier); }
    bool isDrag() const { return type == kLeftMouseDragged; }
    bool isUp() const { return type == kLeftMouseUp; }

    // A left-button press, double click, move with the left button held or release; nothing for other
    // buttons and moves without a button.
    static std::optional<VEZIMenuEvent> fromQt(const QMouseEvent& event);
};

// One undo step for everything an editing command or gesture changes in the model: the project's undo
// manager keeps a frame open while the object lives.
class VEZIMenuUndoFrame {
public:
    explicit VEZIMenuUndoFrame(DVDProject* project);
    ~VEZIMenuUndoFrame();
    VEZIMenuUndoFrame(const VEZIMenuUndoFrame&) = delete;
    VEZIMenuUndoFrame& operator=(const VEZIMenuUndoFrame&) = delete;

private:
    std::weak_ptr<DVDUndoManager> m_manager;
    uint32_t m_frame = 0;
};

// The undo step of a gesture, from the press to the release: what it changes in any of its turns
// joins one step under a key of its own. No frame stays open between the turns, so whatever the author
// does meanwhile (the release lost to a window that took the mouse, the inspector, a key) is a step
// of its own and never joins the gesture's.
class VEZIMenuGestureUndoStep {
public:
    explicit VEZIMenuGestureUndoStep(DVDProject* project);
    // The frame of one turn's changes, joining the gesture's earlier ones.
    DVDUndoFrameScope join() const;

private:
    std::weak_ptr<DVDUndoManager> m_manager;
    uint64_t m_key = 0;
};

class VEZIMenuGesture {
public:
    virtual ~VEZIMenuGesture() = default;
    virtual void drag(const VEZIMenuEvent& event) = 0;
    virtual void release(const VEZIMenuEvent& event) = 0;

    // The undo step of the whole gesture, handed on to a gesture that takes over.
    std::shared_ptr<VEZIMenuGestureUndoStep> undoStep;
};

// Keeps a rectangle being resized at least 8 × 8; a side pulled from the west or north keeps the
// east or south edge where it was.
class ButtonResizeConstraint : public DVDButtonRectConstraint {
public:
    static constexpr double kMinimumSide = 8.0;

    void setFromWest(bool fromWest, bool fromNorth)
    {
        mFromWest = fromWest;
        mFromNorth = fromNorth;
    }
    bool fromWest() const { return mFromWest; }
    bool fromNorth() const { return mFromNorth; }
    QRectF validRectFromTarget(const QRectF& target, const QRectF& current) const override;

private:
    bool mFromWest = false;
    bool mFromNorth = false;
};

// The simulator's side of a menu shown in its view: keys go to it instead of editing.
class VEZIMenuPreviewController {
public:
    virtual ~VEZIMenuPreviewController() = default;
    virtual void keyDown(QKeyEvent* event) = 0;
    virtual void keyUp(QKeyEvent* event) = 0;
    virtual void buttonClicked(uint64_t buttonOID) = 0;
};

namespace menu_editing {
// The text with one attribute set over its whole length.
inline DVDStyledText withAttribute(const DVDStyledText& source, const QString& key, const QVariant& value)
{
    DVDStyledText text = source;
    for (const DVDStyledText::Run& run : source.runs()) {
        QVariantMap attributes = run.attributes;
        attributes.insert(key, value);
        text.setAttributes(run.start, run.length, attributes);
    }
    if (text.runs().empty() && !text.isEmpty())
        text.setAttributes(0, text.length(), {{key, value}});
    return text;
}

// Movement before a drag on empty space draws (both axes) and before a drag moves the selection (either).
constexpr double kCreateThreshold = 8;
constexpr double kDragThreshold = 2;
// How long a press on a button's text waits for a drag before it counts as a click on the text.
constexpr qint64 kTextClickWaitMs = 300;
constexpr float kGridPitch = 20;
// A resize handle's square and a hit test's margin around a button.
constexpr float kHandleSize = 6;
constexpr float kHandleMargin = 1;
constexpr float kHitMargin = 3;
} // namespace menu_editing
