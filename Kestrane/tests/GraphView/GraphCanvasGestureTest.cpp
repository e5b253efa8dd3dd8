// The graph canvas under the mouse and the keys, with QTest's events on a shown canvas of four
// tiles at full size: the click square and the hold, the selection rules of clicks, Shift-clicks
// and the marquee, moving tiles (snapping, the canvas's limits, autoscroll, the temporary zoom-out
// on z), dragging tiles out with the count badge, the editor modes with their cursors and which of
// their combinations act, and the keys (zoom shortcuts, lock, Return).
#include "GraphCanvasTestSupport.h"

#include "GraphView/QAVGraphTile.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QTest>

using namespace graph_test;

namespace {

class GraphCanvasGestureTest : public GraphCanvasFixture {
protected:
    GraphCanvasGestureTest() : GraphCanvasFixture({720, 520}) {}
    void SetUp() override
    {
        GraphCanvasFixture::SetUp();
        menu = module->add(p.mainMenu, {0, 0});
        scenes = module->add(p.scenesMenu, {200, 0});
        track = module->add(p.track, {400, 0});
        script = module->add(p.script, {0, -200});
        canvas->setZoomValue(1.0);
        canvas->scrollRectToVisibleCenter(canvas->contentBounds());
        scroll->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(scroll.get()));
        canvas->setFocus();
        drain();
    }
    // The widget point of a tile's body centre.
    QPoint at(QAVGraphTile* tile) const
    {
        return canvas->canvasToWidget().map(tile->hitRectForPart(QAVGraphTile::kBody).center()).toPoint();
    }
    // A widget point of the canvas with no tile: right of the track and above the script.
    QPoint empty() const { return canvas->canvasToWidget().map(QPointF(300, -180)).toPoint(); }
    std::vector<QAVGraphTile*> selection() const { return canvas->selectedItems(); }
    void press(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(canvas, Qt::LeftButton, modifiers, point);
    }
    void move(QPoint point) { QTest::mouseMove(canvas, point); }
    void release(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, point);
    }
    void dragFromTo(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        press(from, modifiers);
        move(from + (to - from) / 2);
        move(to);
        release(to, modifiers);
    }
    // Answers drags out instead of the platform; counts them.
    void catchDrags()
    {
        canvas->setDragRunner([this](QDrag& drag) {
            ++drags;
            dragText = drag.mimeData()->text();
            dragPixmapSize = drag.pixmap().size();
            return Qt::CopyAction;
        });
    }

    QAVGraphTile *menu = nullptr, *scenes = nullptr, *track = nullptr, *script = nullptr;
    int drags = 0;
    QString dragText;
    QSize dragPixmapSize;
};

} // namespace

TEST(GraphCanvasClickSquareTest, TenByTenAroundThePressFromFiveLeftAndBelow)
{
    // Widget y grows downward: "below" the press is +y.
    struct Case {
        QPointF offset;
        bool click;
    };
    const Case cases[] = {
        {{0, 0}, true},      {{-5, 0}, true},   {{4.9, 0}, true},  {{5, 0}, false},  {{-5.1, 0}, false},
        {{0, 5}, true},      {{0, -4.9}, true}, {{0, -5}, false},  {{0, 5.1}, false}, {{-5, 5}, true},
        {{4.9, -4.9}, true}, {{5, 5}, false},   {{-5, -5}, false},
    };
    const QPointF press(100, 100);
    for (const Case& c : cases)
        EXPECT_EQ(DVDGraphView::isInClickSquare(press, press + c.offset), c.click) << c.offset.x() << ", " << c.offset.y();
}

TEST(GraphCanvasBadgeTest, BadgeNameByCount)
{
    const std::pair<int, const char*> cases[] = {{1, ""},          {2, "badge1&2"},  {99, "badge1&2"}, {100, "badge3"},
                                                 {999, "badge3"},  {1000, "badge4"}, {9999, "badge4"}, {10000, "badge5"}};
    for (const auto& [count, name] : cases)
        EXPECT_EQ(DVDGraphView::badgeNameForCount(count), QString::fromLatin1(name)) << count;
}

TEST_F(GraphCanvasGestureTest, ClickSquareAndHoldTellClicksFromMovesAndDragsOut)
{
    catchDrags();
    const QPointF menuAt = menu->location();
    // Drags that stay in the square: a click (the tile is selected, nothing moves).
    const QPoint m = at(menu);
    press(m);
    move(m + QPoint(4, 5));
    move(m + QPoint(-5, -4));
    release(m + QPoint(-5, -4));
    EXPECT_EQ(selection(), std::vector<QAVGraphTile*>{menu});
    EXPECT_EQ(menu->location(), menuAt);
    EXPECT_TRUE(module->moves.empty()) << "a click moves nothing";
    // Leaving the square starts the move from the press: the tile follows the whole way.
    press(m);
    move(m + QPoint(5, 0));
    move(m + QPoint(30, 0));
    release(m + QPoint(30, 0));
    EXPECT_EQ(menu->location(), menuAt + QPointF(30, 0));
    ASSERT_EQ(module->moves.size(), 1u);
    EXPECT_EQ(module->moves[0].second, menuAt + QPointF(30, 0));
    EXPECT_FALSE(menu->beingDragged());

    // The hold: held still over half a second on a tile drags the selection out; released at once
    // it is a click; on the empty canvas nothing starts; in another mode the waiting goes on.
    struct Hold {
        const char* name;
        bool onTile;
        int mode;
        bool hold;
        int drags;
    };
    const Hold holds[] = {{"held on a tile", true, 0, true, 1},
                          {"released at once", true, 0, false, 0},
                          {"held on the empty canvas", false, 0, true, 0},
                          {"held in scroll mode", true, DVDGraphView::kScrollMode, true, 0}};
    for (const Hold& h : holds) {
        drags = 0;
        canvas->setEditorModeState(h.mode);
        const QPoint where = h.onTile ? at(menu) : empty();
        press(where);
        if (h.hold && h.drags)
            EXPECT_TRUE(waitFor([&] { return drags > 0; })) << h.name;
        else if (h.hold)
            QTest::qWait(DVDGraphView::kHoldMilliseconds + 200);
        release(where);
        canvas->setEditorModeState(0);
        EXPECT_EQ(drags, h.drags) << h.name;
    }
    EXPECT_EQ(dragText, menu->title()) << "the pressed tile alone when it is the only one selected";
}

TEST_F(GraphCanvasGestureTest, ShiftClickAndPlainClickOnSelectedTiles)
{
    struct Case {
        const char* name;
        QAVGraphTile** clicked;
        Qt::KeyboardModifiers modifiers;
        std::vector<QAVGraphTile**> selected; // afterwards, anchor last
    };
    const Case cases[] = {
        {"plain click on a selected tile keeps the others and makes it the anchor", &menu, {}, {&scenes, &menu}},
        {"Shift-click on a selected tile deselects only it", &menu, Qt::ShiftModifier, {&scenes}},
        {"Shift-click on another tile adds it", &track, Qt::ShiftModifier, {&menu, &scenes, &track}},
        {"Ctrl-click adds as Shift does", &script, Qt::ControlModifier, {&menu, &scenes, &script}},
        {"plain click on an unselected tile selects it alone", &track, {}, {&track}},
    };
    for (const Case& c : cases) {
        canvas->deselectAll();
        canvas->selectItem(menu, true);
        canvas->selectItem(scenes, true);
        const int changes = module->selectionChanges;
        QTest::mouseClick(canvas, Qt::LeftButton, c.modifiers, at(*c.clicked));
        std::vector<QAVGraphTile*> expected;
        for (QAVGraphTile** tile : c.selected)
            expected.push_back(*tile);
        std::vector<QAVGraphTile*> got = selection();
        std::sort(expected.begin(), expected.end() - 1);
        std::sort(got.begin(), got.end() - (got.empty() ? 0 : 1));
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(canvas->selectedItem(), expected.back()) << c.name;
        EXPECT_GT(module->selectionChanges, changes) << c.name;
    }
    // A click on the empty canvas clears the selection.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, empty());
    EXPECT_TRUE(selection().empty());
}

TEST_F(GraphCanvasGestureTest, MarqueeSelectsWhatItMeetsAndShiftKeepsTheSelection)
{
    canvas->selectItem(script, false);
    // From the empty canvas above right of the track to the scenes menu's body.
    const QRectF trackBounds = track->drawingBounds();
    const QPoint from = canvas->canvasToWidget().map(QPointF(trackBounds.right() + 40, trackBounds.bottom() + 30)).toPoint();
    const QPoint to = at(scenes);
    press(from);
    move(from + (to - from) / 2);
    move(to);
    EXPECT_FALSE(canvas->selectionRect().isEmpty()) << "the marquee shows while dragging";
    release(to);
    EXPECT_TRUE(canvas->selectionRect().isEmpty());
    std::vector<QAVGraphTile*> got = selection();
    std::sort(got.begin(), got.end());
    std::vector<QAVGraphTile*> expected{scenes, track};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // With Shift the selection stays and the marquee adds to it.
    const QRectF scriptBounds = script->drawingBounds();
    const QPoint low = canvas->canvasToWidget().map(QPointF(scriptBounds.left() - 30, scriptBounds.top() - 30)).toPoint();
    dragFromTo(low, at(script), Qt::ShiftModifier);
    EXPECT_EQ(selection().size(), 3u);
    EXPECT_TRUE(script->isSelected());
    EXPECT_EQ(canvas->selectedItem(), script) << "the last tile the marquee took is the anchor";
}

TEST_F(GraphCanvasGestureTest, MovingSnapsStaysInsideTheCanvasAndAutoscrolls)
{
    // With snapping the selection moves in whole grid steps.
    canvas->setSnapsToGrid(true);
    const QPoint m = at(menu);
    dragFromTo(m, m + QPoint(23, -18));
    EXPECT_EQ(menu->location(), QPointF(20, 20));
    canvas->setSnapsToGrid(false);

    // Pinned to the top-left corner: dragged past the left edge, the tile's bounds stop 10 units
    // inside it while the pointer goes on.
    canvas->setTopLeftCorner(QPointF(-60, 400));
    const QPoint s = at(script);
    press(s);
    move(s + QPoint(-20, 0));
    move(s + QPoint(-200, 0));
    release(s + QPoint(-200, 0));
    EXPECT_DOUBLE_EQ(script->drawingBounds().left(), -50.0);

    // Held beyond the right edge, the canvas scrolls and the tile comes along.
    module->clearRecords();
    const double startX = canvas->visibleRect().x();
    const QPoint t = at(track);
    const QPointF trackAt = track->location();
    press(t);
    move(t + QPoint(30, 0));
    move(QPoint(canvas->width() + 30, t.y()));
    ASSERT_TRUE(waitFor([&] { return canvas->visibleRect().x() > startX + 60; }));
    EXPECT_TRUE(canvas->isDraggingItems());
    release(QPoint(canvas->width() + 30, t.y()));
    EXPECT_FALSE(canvas->isDraggingItems());
    EXPECT_GT(track->location().x(), trackAt.x() + 60);
    ASSERT_EQ(module->moves.size(), 1u);
    EXPECT_EQ(module->moves[0].second, track->location());
}

TEST_F(GraphCanvasGestureTest, ZDuringAMoveZoomsOutUntilReleasedAndTheMoveWaitsForIt)
{
    // Far enough apart that fitting needs a smaller scale.
    canvas->moveItemToLocation(track, QPointF(1600, 0));
    module->clearRecords();
    canvas->setZoomValue(1.0);
    canvas->scrollRectToVisibleCenter(menu->drawingBounds());
    const double scale = canvas->zoomValue();
    const QPoint m = at(menu);
    press(m);
    move(m + QPoint(10, 0));
    QTest::keyPress(canvas, Qt::Key_Z);
    EXPECT_LT(canvas->zoomValue(), scale) << "zoomed out to fit while z is down";
    release(m + QPoint(10, 0));
    EXPECT_TRUE(canvas->isDraggingItems()) << "the move goes on until z is released";
    QTest::keyRelease(canvas, Qt::Key_Z);
    EXPECT_DOUBLE_EQ(canvas->zoomValue(), scale);
    EXPECT_FALSE(canvas->isDraggingItems());
    EXPECT_EQ(module->moves.size(), 1u);
}

TEST_F(GraphCanvasGestureTest, LockTurnsAMoveIntoADragOutAndAltLiftsIt)
{
    catchDrags();
    canvas->selectItem(menu, false);
    canvas->selectItem(scenes, true);
    canvas->setLocked(true);
    const QPointF menuAt = menu->location();
    const QPoint m = at(menu);
    dragFromTo(m, m + QPoint(40, 0));
    EXPECT_EQ(menu->location(), menuAt) << "locked: nothing moves";
    EXPECT_EQ(drags, 1) << "the selection is dragged out instead";
    EXPECT_EQ(dragText.split(QLatin1Char('\n')).size(), 2);
    // The picture: the tile with a badge reaching past its body's top-right corner.
    EXPECT_GT(dragPixmapSize.width(), int(menu->drawingBounds().width()));
    // With Alt the locked view moves the tiles.
    dragFromTo(m, m + QPoint(40, 0), Qt::AltModifier);
    EXPECT_EQ(menu->location(), menuAt + QPointF(40, 0));
    EXPECT_EQ(drags, 1);
    canvas->setLocked(false);
    // Unlocked, Alt turns the move into a drag out.
    dragFromTo(m + QPoint(40, 0), m, Qt::AltModifier);
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(menu->location(), menuAt + QPointF(40, 0));
}

TEST_F(GraphCanvasGestureTest, DragImageIsTheFadedTileWithItsCountBadge)
{
    const QPoint m = at(menu);
    QPoint hotSpot;
    const QImage single = canvas->dragImageForItem(menu, 1, m, &hotSpot);
    EXPECT_EQ(single.size(), menu->drawingBounds().size().toSize());
    // Faded: nothing in the picture is more than 60 % opaque.
    int maxAlpha = 0;
    for (int y = 0; y < single.height(); ++y)
        for (int x = 0; x < single.width(); ++x)
            maxAlpha = std::max(maxAlpha, qAlpha(single.pixel(x, y)));
    EXPECT_GT(maxAlpha, 100);
    EXPECT_LE(maxAlpha, 154);
    // The pointer stays where it pressed, 3 units up and left of the picture's place.
    const QPointF pressed = canvas->convertPointFromWidget(m);
    const QRectF d = menu->drawingBounds();
    EXPECT_EQ(hotSpot, QPoint(int(std::rint(pressed.x() - d.x())) - 3, int(std::rint(d.bottom() - pressed.y())) - 3));
    // With a count the badge sits on the body's top-right corner, drawn opaque.
    const QImage badged = canvas->dragImageForItem(menu, 12, m, nullptr);
    EXPECT_GT(badged.width(), single.width());
    const QRectF body = menu->hitRectForPart(QAVGraphTile::kBody);
    const int badgeX = int(body.right() - d.x()) + 4;
    bool opaqueRed = false;
    for (int y = 0; y < badged.height(); ++y) {
        const QColor c = badged.pixelColor(std::min(badgeX, badged.width() - 1), y);
        opaqueRed = opaqueRed || (c.alpha() == 255 && c.red() > 150 && c.green() < 120);
    }
    EXPECT_TRUE(opaqueRed);
    EXPECT_TRUE(badged.save(outputPath(QStringLiteral("graph-drag-image.png"))));
}

TEST_F(GraphCanvasGestureTest, EditorModeCombinationsAndTheirCursors)
{
    // Only 0, 1, 2 and 4 act on a press.
    struct Case {
        int mode;
        bool selects, scrolls, zooms;
        int cursor;
    };
    const Case cases[] = {
        {0, true, false, false, 0}, {1, false, true, false, 10}, {2, false, false, true, 6},
        {4, false, false, true, 7}, {3, false, false, false, 0}, {5, false, false, false, 0},
        {6, false, false, false, 0}, {7, false, false, false, 0},
    };
    for (const Case& c : cases) {
        canvas->setZoomValue(0.5);
        canvas->scrollRectToVisibleCenter(canvas->contentBounds());
        canvas->deselectAll();
        canvas->setEditorModeState(c.mode);
        EXPECT_EQ(canvas->cursorIDForEditorMode(), c.cursor) << c.mode;
        EXPECT_EQ(canvas->cursor().shape(), c.cursor ? Qt::BitmapCursor : Qt::ArrowCursor) << c.mode;
        const QRectF visible = canvas->visibleRect();
        const QPoint m = at(menu);
        dragFromTo(m, m + QPoint(40, 30));
        canvas->setEditorModeState(0);
        EXPECT_EQ(!selection().empty(), c.selects) << c.mode;
        EXPECT_EQ(canvas->visibleRect().size() != visible.size(), c.zooms) << c.mode;
        EXPECT_EQ(!c.zooms && canvas->visibleRect().topLeft() != visible.topLeft(), c.scrolls) << c.mode;
    }
    // The hand moves the canvas with the pointer: right and down shows what lay left and above.
    canvas->setEditorModeState(DVDGraphView::kScrollMode);
    const QRectF before = canvas->visibleRect();
    dragFromTo(QPoint(300, 300), QPoint(340, 320));
    EXPECT_NEAR(canvas->visibleRect().x(), before.x() - 40 / canvas->zoomValue(), 1e-6);
    EXPECT_NEAR(canvas->visibleRect().y(), before.y() + 20 / canvas->zoomValue(), 1e-6);
    canvas->setEditorModeState(0);
    // Zoom in: a click zooms one step about the pointer, Shift-click to 1.0, where the cursor
    // says no further; zoom out with Shift goes to the smallest zoom.
    canvas->setZoomValue(0.5);
    canvas->setEditorModeState(DVDGraphView::kZoomInMode);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(menu));
    EXPECT_NEAR(canvas->zoomValue(), 0.6, 1e-9);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, at(menu));
    EXPECT_DOUBLE_EQ(canvas->zoomValue(), 1.0);
    EXPECT_EQ(canvas->cursorIDForEditorMode(), 8);
    canvas->setEditorModeState(DVDGraphView::kZoomOutMode);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, at(menu));
    EXPECT_DOUBLE_EQ(canvas->zoomValue(), canvas->minZoomValue());
    canvas->setEditorModeState(0);
}

TEST_F(GraphCanvasGestureTest, KeysSetTheModesZoomLockAndEditTitles)
{
    // Space held: scroll mode; z: zoom in, Alt switches to zoom out and back; space and z together
    // make a combination that does nothing; releases clear their bits (z also with Shift held).
    QTest::keyPress(canvas, Qt::Key_Space);
    EXPECT_EQ(canvas->editorModeState(), 1);
    QTest::keyRelease(canvas, Qt::Key_Space);
    EXPECT_EQ(canvas->editorModeState(), 0);
    QTest::keyPress(canvas, Qt::Key_Z);
    EXPECT_EQ(canvas->editorModeState(), 2);
    QTest::keyPress(canvas, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(canvas->editorModeState(), 4);
    QTest::keyRelease(canvas, Qt::Key_Alt);
    EXPECT_EQ(canvas->editorModeState(), 2);
    QTest::keyRelease(canvas, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(canvas->editorModeState(), 0);
    QTest::keyPress(canvas, Qt::Key_Space);
    QTest::keyPress(canvas, Qt::Key_Z);
    EXPECT_EQ(canvas->editorModeState(), 3);
    EXPECT_EQ(canvas->cursorIDForEditorMode(), 0);
    // Another window taking the keys resets the mode.
    {
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_EQ(canvas->editorModeState(), 0);
    }
    scroll->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(scroll.get()));
    canvas->setFocus();

    // Zoom shortcuts: Ctrl+= in, Ctrl+- out, one step each.
    canvas->setZoomValue(0.5);
    QTest::keyClick(canvas, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(canvas->zoomValue(), 0.6, 1e-9);
    QTest::keyClick(canvas, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(canvas->zoomValue(), 0.5, 1e-9);
    // Shift-z fits; "l" toggles the lock, "L" does not.
    canvas->setZoomValue(1.0);
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_TRUE(canvas->visibleRect().adjusted(-1, -1, 1, 1).contains(canvas->contentBounds()));
    QTest::keyClick(canvas, Qt::Key_L);
    EXPECT_TRUE(canvas->isLocked());
    QTest::keyClick(canvas, Qt::Key_L, Qt::ShiftModifier);
    EXPECT_TRUE(canvas->isLocked());
    QTest::keyClick(canvas, Qt::Key_L);
    EXPECT_FALSE(canvas->isLocked());

    // Return edits the anchor's title; Tab commits and keeps the keys with the canvas; Escape
    // leaves the title as it was.
    canvas->selectItem(script, false);
    const QString title = script->title();
    QTest::keyClick(canvas, Qt::Key_Return);
    QLineEdit* editor = canvas->currentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(canvas->editingItem(), script);
    EXPECT_EQ(editor->selectedText(), title);
    QTest::keyClicks(editor, QStringLiteral("Intro"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(canvas->currentEditor(), nullptr);
    EXPECT_EQ(script->title(), QStringLiteral("Intro"));
    EXPECT_TRUE(canvas->hasFocus());
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_NE(canvas->currentEditor(), nullptr);
    QTest::keyClicks(canvas->currentEditor(), QStringLiteral("Nothing"));
    QTest::keyClick(canvas->currentEditor(), Qt::Key_Escape);
    EXPECT_EQ(script->title(), QStringLiteral("Intro"));
    EXPECT_TRUE(canvas->hasFocus());
    // Without an anchor Return only beeps.
    canvas->deselectAll();
    EXPECT_FALSE(canvas->insertNewline());
}

TEST_F(GraphCanvasGestureTest, OutsideDragHighlightsTheTileUnderItAndAsksOncePerPlace)
{
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    canvas->setAcceptDrops(true);
    const auto send = [&](QEvent::Type type, QPoint point) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(canvas, &enter);
            return enter.isAccepted();
        }
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        return move.isAccepted();
    };
    EXPECT_TRUE(send(QEvent::DragEnter, at(menu)));
    EXPECT_EQ(canvas->dropTarget(), menu);
    EXPECT_TRUE(menu->isDropTarget());
    const int asked = module->dropValidations;
    // Hovering without moving repeats the answer without asking again.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(send(QEvent::DragMove, at(menu)));
    EXPECT_EQ(module->dropValidations, asked);
    // Over another tile the highlight follows; over the empty canvas it goes.
    EXPECT_TRUE(send(QEvent::DragMove, at(scenes)));
    EXPECT_EQ(canvas->dropTarget(), scenes);
    EXPECT_FALSE(menu->isDropTarget());
    EXPECT_FALSE(send(QEvent::DragMove, empty()));
    EXPECT_EQ(canvas->dropTarget(), nullptr);
    EXPECT_EQ(module->dropValidations, asked + 2);
    QDragLeaveEvent leave;
    QApplication::sendEvent(canvas, &leave);
    EXPECT_FALSE(scenes->isDropTarget());
}
