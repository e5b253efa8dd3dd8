// Clips edited with the mouse in the track editor's rows, through the rows' own event handlers:
// presses select, Shift extends, Ctrl toggles, a drag moves after four pixels and Alt copies, a
// clip dragged off the row leaves it as a drag, the rubber band selects what it covers, the edges
// trim, and drops place assets and clips from other rows. Each gesture is one undo step.
#include "TimelineTestSupport.h"

#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Timeline/VEZIAudioStreamView.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "Utilities/VEZITrackDropTargetManager.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// An audio row that notes the clips it drags out instead of starting a real drag.
class DragOutRecordingRow : public VEZIAudioStreamView {
public:
    using VEZIAudioStreamView::VEZIAudioStreamView;
    void dragClipFromStream(DVDOID clip, QPointF origin) override { draggedOut.push_back({clip, origin}); }
    std::vector<std::pair<DVDOID, QPointF>> draggedOut;
};

class StreamEditing : public TimelineFixture {
protected:
    static void mouse(QWidget* w, QEvent::Type type, QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, p, w->mapToGlobal(p), button, buttons, modifiers);
        QCoreApplication::sendEvent(w, &event);
    }
    // A press, moves through the points and a release at the last one.
    static void drag(QWidget* w, std::initializer_list<QPointF> points, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF* p = points.begin();
        mouse(w, QEvent::MouseButtonPress, *p, modifiers);
        for (++p; p != points.end(); ++p)
            mouse(w, QEvent::MouseMove, *p, modifiers);
        mouse(w, QEvent::MouseButtonRelease, *(points.end() - 1), modifiers);
        drain();
    }
    static void click(QWidget* w, QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { drag(w, {p}, modifiers); }
    QPointF centreOf(const VEZIStreamView* row, DVDOID clip) const { return {row->getMediaClipRect(clip).center().x(), 10}; }
    double xOf(const VEZIStreamView* row, double seconds) const
    {
        return row->convertDVDTimeToPixel(uint64_t(seconds * double(second)));
    }
    bool selected(DVDOID clip) const { return MethodsFromInterfaceLayer(*project).isSelected(clip); }
    uint64_t startOf(DVDOID clip) const { return DVDClipInterface(*project).getClipStartTime(clip); }
    uint32_t clipCount(DVDOID stream) const { return DVDStreamInterface(*project).getNumStreamClips(stream); }
    void undo()
    {
        project->getUndoManager()->getKorrelUndoManager()->undo();
        drain();
    }
    // A drag, a move over the row and the drop at the point, as the window system sends them.
    static bool dropOn(QWidget* row, const QMimeData& data, QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                       QRectF* shadow = nullptr)
    {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(p.toPoint(), actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(row, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(p.toPoint(), actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(row, &move);
        if (shadow)
            *shadow = static_cast<VEZIStreamView*>(row)->selectionRect();
        QDropEvent drop(p, actions, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(row, &drop);
        drain();
        return drop.isAccepted();
    }
    // The clips of a stream as a drag between rows carries them.
    QMimeData* trackItemsOf(DVDOID clip) const
    {
        QMimeData items;
        VEZIProjectItem::writeToMimeData(items, {*VEZIProjectItem::projectItemFromOID(clip, *project)});
        auto* data = new QMimeData;
        data->setData(VEZIDragDropTrackItemsPboardType, items.data(VEZIDragDropProjectItemsPboardType));
        return data;
    }
    DVDOID audioStream(uint32_t n) const { return DVDTrackInterface(*project).getTrackAudioStreamID(track, n); }
    // Three two-second sounds at 0, 4 and 8 s on the first audio row, which shows 30 s.
    std::unique_ptr<QScrollArea> threeClips(VEZIAudioStreamView*& row)
    {
        const DVDOID sound = importPCM(QStringLiteral("tone"), 4);
        const DVDOID stream = audioStream(0);
        for (int i = 0; i < 3; ++i)
            clips3[i] = clipAt(stream, sound, uint64_t(4 * i) * second, 2 * second);
        auto area = host(row, stream);
        row->zoomToDVDRange({0, 30 * second});
        return area;
    }
    DVDOID clips3[3] = {};
};

// A press that wanders 3 pixels and comes back only selects; 4 pixels start a move, which the
// release commits as one undo step; with Alt the release copies: the original stays, the copy is
// the selection.
TEST_F(StreamEditing, AClipMovesAfterFourPixelsAndAltDragCopiesIt)
{
    const DVDOID sound = importPCM(QStringLiteral("tone"), 4);
    ASSERT_TRUE(isValidOID(sound));
    const DVDOID stream = audioStream(0);
    const DVDOID x = clipAt(stream, sound, 0, 2 * second);
    const DVDOID y = clipAt(stream, sound, 10 * second, 2 * second);
    ASSERT_TRUE(isValidOID(x) && isValidOID(y));
    VEZIAudioStreamView* row = nullptr;
    auto area = host(row, stream);
    row->zoomToDVDRange({0, 30 * second});
    const QString undoBefore = lastUndoName();

    const QPointF p = centreOf(row, x);
    drag(row, {p, p + QPointF(3, 0), p});
    EXPECT_TRUE(selected(x));
    EXPECT_FALSE(selected(y));
    EXPECT_EQ(startOf(x), 0u) << "three pixels are not a move";
    EXPECT_EQ(lastUndoName(), undoBefore);
    EXPECT_TRUE(row->selectionRect().isEmpty());

    mouse(row, QEvent::MouseButtonPress, p);
    mouse(row, QEvent::MouseMove, p + QPointF(4, 0));
    mouse(row, QEvent::MouseMove, p + QPointF(xOf(row, 5), 0));
    EXPECT_FALSE(row->selectionRect().isEmpty()) << "the shadow of the move";
    mouse(row, QEvent::MouseButtonRelease, p + QPointF(xOf(row, 5), 0));
    drain();
    EXPECT_NEAR(double(startOf(x)) / double(second), 5.0, 0.1);
    EXPECT_TRUE(row->selectionRect().isEmpty());
    KorrelUndoManager* steps = project->getUndoManager()->getKorrelUndoManager();
    EXPECT_EQ(lastUndoName(), QStringLiteral("Move Clip")) << "Edit > Undo names the move";
    undo();
    EXPECT_EQ(startOf(x), 0u) << "undo takes the move back";
    EXPECT_EQ(steps->redoActionName(), QStringLiteral("Move Clip")) << "and Edit > Redo names it as well";
    steps->redo();
    drain();
    EXPECT_NEAR(double(startOf(x)) / double(second), 5.0, 0.1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Move Clip"));
    undo();
    EXPECT_EQ(startOf(x), 0u);

    drag(row, {p, p + QPointF(xOf(row, 2), 0), p + QPointF(xOf(row, 15), 0)}, Qt::AltModifier);
    ASSERT_EQ(clipCount(stream), 3u);
    EXPECT_EQ(startOf(x), 0u) << "the original stays";
    const DVDOID copy = DVDStreamInterface(*project).getStreamClipID(stream, 2);
    EXPECT_NEAR(double(startOf(copy)) / double(second), 15.0, 0.1);
    EXPECT_TRUE(selected(copy));
    EXPECT_FALSE(selected(x));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Duplicate Clip"));
    undo();
    EXPECT_EQ(clipCount(stream), 2u);
}

// Shift selects the range from the previously pressed clip, Ctrl toggles one clip, a plain click
// on one of several selected clips leaves only it.
TEST_F(StreamEditing, ShiftExtendsCtrlTogglesAndAPlainClickLeavesOne)
{
    VEZIAudioStreamView* row = nullptr;
    auto area = threeClips(row);
    const DVDOID p = clips3[0], q = clips3[1], r = clips3[2];

    click(row, centreOf(row, p));
    click(row, centreOf(row, r), Qt::ShiftModifier);
    EXPECT_TRUE(selected(p) && selected(q) && selected(r));
    click(row, centreOf(row, q), Qt::ControlModifier);
    EXPECT_TRUE(selected(p) && !selected(q) && selected(r));
    click(row, centreOf(row, r));
    EXPECT_TRUE(!selected(p) && !selected(q) && selected(r));
}

// The rubber band takes the clips it reaches; dragged back past its start it deselects what it
// left behind.
TEST_F(StreamEditing, TheRubberBandDeselectsWhatItLeaves)
{
    VEZIAudioStreamView* row = nullptr;
    auto area = threeClips(row);
    const DVDOID p = clips3[0], q = clips3[1], r = clips3[2];

    const QPointF start(xOf(row, 15), 10);
    mouse(row, QEvent::MouseButtonPress, start);
    mouse(row, QEvent::MouseMove, QPointF(xOf(row, 9), 10));
    EXPECT_TRUE(!selected(p) && !selected(q) && selected(r));
    mouse(row, QEvent::MouseMove, QPointF(xOf(row, 5), 10));
    EXPECT_TRUE(!selected(p) && selected(q) && selected(r));
    EXPECT_FALSE(row->selectionRect().isEmpty());
    mouse(row, QEvent::MouseMove, QPointF(xOf(row, 20), 10));
    EXPECT_TRUE(!selected(p) && !selected(q) && !selected(r)) << "back past its start";
    mouse(row, QEvent::MouseMove, QPointF(xOf(row, 1), 10));
    EXPECT_TRUE(selected(p) && selected(q) && selected(r));
    mouse(row, QEvent::MouseButtonRelease, QPointF(xOf(row, 1), 10));
    drain();
    EXPECT_TRUE(row->selectionRect().isEmpty());
}

// A clip dragged up or down off its row leaves as a drag, from its own place, and stays where it
// is until something takes it; outside the program the drag only links.
TEST_F(StreamEditing, AClipDraggedOffTheRowLeavesAsADrag)
{
    const DVDOID sound = importPCM(QStringLiteral("tone"), 4);
    const DVDOID stream = audioStream(0);
    const DVDOID x = clipAt(stream, sound, 2 * second, 2 * second);
    DragOutRecordingRow* row = nullptr;
    auto area = host(row, stream);
    row->zoomToDVDRange({0, 30 * second});
    const QPointF p = centreOf(row, x);
    drag(row, {p, p + QPointF(10, 0), p + QPointF(12, -200)});
    ASSERT_EQ(row->draggedOut.size(), 1u);
    EXPECT_EQ(row->draggedOut[0].first, x);
    EXPECT_EQ(startOf(x), 2 * second) << "the clip stays until the drop";
    EXPECT_TRUE(row->selectionRect().isEmpty());
    EXPECT_EQ(VEZIStreamView::draggingSourceOperationMaskForLocal(false), Qt::LinkAction);
    EXPECT_EQ(VEZIStreamView::draggingSourceOperationMaskForLocal(true), Qt::CopyAction);
}

// The tail dragged left past the clip's start leaves the minimum duration; a head drag that never
// gave a place (the pointer stayed outside the row) commits nothing.
TEST_F(StreamEditing, TrimmingTheTailStopsAtTheMinimumAndAHeadWithoutAPlaceCommitsNothing)
{
    const DVDOID sound = importPCM(QStringLiteral("tone"), 8);
    const DVDOID stream = audioStream(0);
    // On the audio grid (1/300 s), as a drop puts a clip.
    const uint64_t kStart = 4 * 27000000, kLength = 4 * 27000000;
    const DVDOID x = clipAt(stream, sound, kStart, kLength);
    VEZIAudioStreamView* row = nullptr;
    auto area = host(row, stream);
    row->zoomToDVDRange({0, 30 * second});
    DVDClipInterface clips(*project);
    const QRectF r = row->getMediaClipRect(x);
    ASSERT_GT(r.width(), 12) << "six-pixel handles";
    DVDOID handled = 0;
    EXPECT_EQ(row->resizeEdgeAtPoint(QPointF(r.right() - 2, 10), &handled), 1);
    EXPECT_EQ(handled, x);

    mouse(row, QEvent::MouseButtonPress, QPointF(r.right() - 2, 10));
    mouse(row, QEvent::MouseMove, QPointF(r.right() - 20, 10));
    EXPECT_TRUE(row->isTrimming());
    EXPECT_LT(row->selectionRect().width(), r.width()) << "the shadow follows the tail";
    mouse(row, QEvent::MouseMove, QPointF(r.left() - 30, 10));
    mouse(row, QEvent::MouseButtonRelease, QPointF(r.left() - 30, 10));
    drain();
    // The minimum (a frame), on the stream's grid.
    const double minimum = double(clips.minDurationForMediaClip(x));
    EXPECT_NEAR(double(clips.getClipDuration(x)), minimum, minimum * 0.01);
    EXPECT_EQ(startOf(x), kStart);
    undo();
    EXPECT_EQ(clips.getClipDuration(x), kLength);

    const QString before = lastUndoName();
    drag(row, {QPointF(r.left() + 2, 10), QPointF(row->visibleRect().right() + 40, 10)});
    EXPECT_EQ(startOf(x), kStart);
    EXPECT_EQ(clips.getClipDuration(x), kLength);
    EXPECT_EQ(lastUndoName(), before);

    // Handles by clip width: none up to 6 pixels, 3 pixels up to 12, else 6.
    const struct {
        double width, handle;
    } widths[] = {{6, 0}, {7, 3}, {12, 3}, {13, 6}};
    for (const auto& w : widths)
        EXPECT_EQ(row->resizeHandlesForClipRect(QRectF(100, 0, w.width, 30)).head.width(), w.handle) << w.width;
}

// The head of a video clip snaps to the asset's GOPs: its in-point lands on a GOP start.
TEST_F(StreamEditing, AVideoHeadSnapsToGOPs)
{
    const DVDOID movie = importMPEG2(QStringLiteral("movie"), 120);
    ASSERT_TRUE(isValidOID(movie));
    const DVDOID x = clipAt(video, movie, 0, DVDAssetInterface(*project).getAssetDuration(movie));
    ASSERT_TRUE(isValidOID(x));
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, video);
    row->zoomToDVDRange({0, 8 * second});
    const QRectF r = row->getMediaClipRect(x);
    drag(row, {QPointF(r.left() + 2, 10), QPointF(xOf(row, 0.4), 10), QPointF(xOf(row, 0.7), 10)});
    DVDClipInterface clips(*project);
    const uint64_t offset = clips.getClipAssetOffset(x);
    EXPECT_GT(offset, 0u) << "the head moved";
    uint64_t gopStart = offset;
    DVDAssetInterface(*project).getAssetGOPAdjustedSCR(movie, &gopStart, 0, false);
    EXPECT_EQ(gopStart, offset) << "the in-point is a GOP start of the parsed stream";
    EXPECT_EQ(clips.getClipStartTime(x), 0u) << "the first clip of the primary row keeps starting the track";
    undo();
    EXPECT_EQ(clips.getClipAssetOffset(x), 0u);
}

// Three pictures dropped at a time lie end to end from there, one undo step; the shadow shows
// while the drag is over the row and goes with the drop.
TEST_F(StreamEditing, ThreeDroppedAssetsLieEndToEnd)
{
    const DVDOID a = importPicture(QStringLiteral("a"), Qt::red);
    const DVDOID b = importPicture(QStringLiteral("b"), Qt::green);
    const DVDOID c = importPicture(QStringLiteral("c"), Qt::blue);
    VEZIVideoStreamView* row = nullptr;
    auto area = host(row, video);
    row->zoomToDVDRange({0, 60 * second});
    QMimeData data;
    VEZIProjectItem::writeToMimeData(data, {*VEZIProjectItem::projectItemFromOID(a, *project),
                                            *VEZIProjectItem::projectItemFromOID(b, *project),
                                            *VEZIProjectItem::projectItemFromOID(c, *project)});
    QRectF shadow;
    ASSERT_TRUE(dropOn(row, data, QPointF(xOf(row, 0), 10), Qt::NoModifier, &shadow));
    EXPECT_FALSE(shadow.isEmpty());
    EXPECT_TRUE(row->selectionRect().isEmpty());
    ASSERT_EQ(clipCount(video), 3u);
    DVDStreamInterface streams(*project);
    DVDClipInterface clips(*project);
    for (uint32_t i = 1; i < 3; ++i)
        EXPECT_EQ(clips.getClipStartTime(streams.getStreamClipID(video, i)),
                  clips.getClipEndTime(streams.getStreamClipID(video, i - 1)));
    undo();
    EXPECT_EQ(clipCount(video), 0u) << "the drop is one undo step";
}

// A clip dropped from another row moves there; with Shift it keeps its start, with Alt it is
// copied and the source keeps its clip.
TEST_F(StreamEditing, AClipFromAnotherRowMovesOrIsCopied)
{
    const DVDOID sound = importPCM(QStringLiteral("tone"), 4);
    DVDTrackInterface tracks(*project);
    const DVDOID from = audioStream(0);
    const DVDOID to = isValidOID(audioStream(1)) ? audioStream(1) : tracks.newTrackAudioStream(track);
    ASSERT_TRUE(isValidOID(to));
    const DVDOID x = clipAt(from, sound, 6 * second, 2 * second);
    VEZIAudioStreamView* row = nullptr;
    auto area = host(row, to);
    row->zoomToDVDRange({0, 30 * second});
    std::unique_ptr<QMimeData> data(trackItemsOf(x));

    ASSERT_TRUE(dropOn(row, *data, QPointF(xOf(row, 12), 10), Qt::ShiftModifier));
    ASSERT_EQ(clipCount(to), 1u);
    EXPECT_EQ(clipCount(from), 0u) << "moved";
    EXPECT_NEAR(double(DVDClipInterface(*project).getClipStartTime(DVDStreamInterface(*project).getStreamClipID(to, 0))),
                double(6 * second), double(row->scrPerFrame()))
        << "Shift keeps its start (on the stream's grid)";
    undo();
    EXPECT_EQ(clipCount(to), 0u);
    EXPECT_EQ(clipCount(from), 1u) << "one undo step puts it back";

    const DVDOID back = DVDStreamInterface(*project).getStreamClipID(from, 0);
    std::unique_ptr<QMimeData> again(trackItemsOf(back));
    ASSERT_TRUE(dropOn(row, *again, QPointF(xOf(row, 12), 10), Qt::AltModifier));
    EXPECT_EQ(clipCount(to), 1u);
    EXPECT_EQ(clipCount(from), 1u) << "a copy leaves the source";
}

} // namespace
