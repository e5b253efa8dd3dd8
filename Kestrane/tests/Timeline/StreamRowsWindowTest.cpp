// The stream rows of a fixture track in a window, as the track editor will host them: a stream
// scroll view with its control column, a column of rows made from a prototype and bound by the
// column's delegate, the play-cursor overlay above them. Clips in the normal, moving, missing and
// ghost states and a locked row; scrolling the control column moves the rows; an edit and its undo
// through the adapter each redraw the row; a screenshot of the rows is written.
#include "TimelineTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/VEZISubViewContainer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <iostream>

namespace {

// Stands where the track editor module will: it binds each new row to the next stream.
class RowBinder : public QAVStreamColumnDelegate {
public:
    RowBinder(VEZIProject* project, DVDOID track, std::vector<DVDOID> streams)
        : m_project(project), m_track(track), m_streams(std::move(streams))
    {
    }
    void streamColumnWillAddView(QAVStreamColumn*, QWidget* view, unsigned row) override
    {
        if (auto* stream = dynamic_cast<VEZIStreamView*>(view)) {
            stream->setProject(m_project);
            stream->initWithTrackOwnerID(m_track, row < m_streams.size() ? m_streams[row] : 0);
            rows.push_back(static_cast<RecordingStreamView*>(stream));
        } else if (auto* label = dynamic_cast<QLabel*>(view)) {
            label->setText(QStringLiteral("Stream %1").arg(row + 1));
        }
    }
    std::vector<RecordingStreamView*> rows;

private:
    VEZIProject* m_project;
    DVDOID m_track;
    std::vector<DVDOID> m_streams;
};

class StreamRowsWindow : public TimelineFixture {};

// Runs the event loop until the condition holds (window paints arrive when the server exposes).
template <class Condition>
bool waitFor(Condition condition, int milliseconds = 20000)
{
    for (int waited = 0; !condition(); waited += 10) {
        if (waited >= milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

TEST_F(StreamRowsWindow, RowsOfAFixtureTrackScrollRedrawAndShowTheirStates)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the test X server";
    DVDTrackInterface tracks(*project);
    DVDStreamInterface streams(*project);
    const DVDOID picture = importPicture(QStringLiteral("still"));
    const DVDOID gone = importPicture(QStringLiteral("gone"), Qt::darkRed);
    const DVDOID sound = importPCM(QStringLiteral("tone"), 8);
    ASSERT_TRUE(isValidOID(picture) && isValidOID(gone) && isValidOID(sound));
    const DVDOID audio = tracks.getTrackAudioStreamID(track, 0);
    const DVDOID locked = tracks.getTrackAudioStreamID(track, 1);
    ASSERT_TRUE(isValidOID(audio) && isValidOID(locked));

    const DVDOID normal = clipAt(video, picture, 0, 4 * second);
    const DVDOID moving = clipAt(video, picture, 5 * second, 4 * second);
    const DVDOID missing = clipAt(video, gone, 10 * second, 4 * second);
    const DVDOID tone = clipAt(audio, sound, 0, 6 * second);
    const DVDOID lockedTone = clipAt(locked, sound, 2 * second, 6 * second);
    ASSERT_TRUE(isValidOID(normal) && isValidOID(moving) && isValidOID(missing) && isValidOID(tone) &&
                isValidOID(lockedTone));
    streams.setStreamLocked(locked, true);
    // The missing picture: its file goes away and the bin notices.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("gone.png"))));
    MethodsFromInterfaceLayer(*project).recheckValidity(gone);
    drain();
    ASSERT_FALSE(MethodsFromInterfaceLayer(*project).isValid(gone));
    tracks.newTrackMarkerAt(track, 3 * second);
    drain();

    // The window: a control column of labels and a column of rows, both from prototypes.
    QWidget window;
    window.resize(640, 110);
    RowBinder binder(project, track, {video, audio, locked});
    auto* controls = new QAVStreamColumn;
    auto* controlPrototype = new QLabel(QStringLiteral("Stream"));
    controlPrototype->resize(145, 38);
    controls->setDelegate(&binder);
    controls->setStreamPrototype(controlPrototype, [] { return new QLabel; }, kQAVWidthSizable | kQAVHeightSizable);
    auto* container = new VEZISubViewContainer;
    auto* rowPrototype = new RecordingStreamView;
    rowPrototype->resize(400, 38);
    container->setDelegate(&binder);
    container->setStreamPrototype(rowPrototype, [] { return new RecordingStreamView; },
                                  kQAVWidthSizable | kQAVHeightSizable);
    auto* scroll = new QAVStreamScrollView(controls, container, &window);
    scroll->setGeometry(window.rect());
    scroll->setStreamHeight(39);
    scroll->setNumberOfStreams(3);
    ASSERT_EQ(binder.rows.size(), 3u);
    RecordingStreamView* videoRow = binder.rows[0];
    RecordingStreamView* toneRow = binder.rows[1];
    RecordingStreamView* lockedRow = binder.rows[2];

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Zoom as the module does: row 0 fits the track, the others follow it.
    const QRectF visibleBeforeZoom = videoRow->visibleRect();
    videoRow->zoomToFit();
    EXPECT_GT(visibleBeforeZoom.width(), 0) << "the rows are as wide as the scroll view shows";
    container->peerZoomChanged(videoRow);
    container->layoutSubviews();
    EXPECT_EQ(toneRow->scrPerPixel(), videoRow->scrPerPixel());
    EXPECT_FALSE(lockedRow->isEditable());
    EXPECT_TRUE(toneRow->isEditable());

    // States: moving (2) by the captured clip, missing (4) by the asset, ghost (5) by a drag shadow.
    videoRow->setCapturedMediaClipOID(moving);
    videoRow->setDraggingClip(true);
    toneRow->setDraggedClipOID(tone);
    toneRow->setSelectionRect(toneRow->getMediaClipRectFromStartTime(8 * second, 12 * second));
    // One play-cursor line across the rows, drawn by the overlay.
    for (RecordingStreamView* r : binder.rows)
        r->setOverlayingToSpeedPreview(true);
    gCachedPlayCursor = 7 * second;
    container->setClientView(videoRow);
    container->showPlayCursorWindow();
    EXPECT_TRUE(container->orderedIn());
    for (RecordingStreamView* r : binder.rows)
        r->clearRecords(), r->update();
    ASSERT_TRUE(waitFor([&] { return !videoRow->drawn.empty() && !toneRow->drawn.empty(); }))
        << "rows painted " << videoRow->drawn.size() << " and " << toneRow->drawn.size();

    const auto stateOf = [](RecordingStreamView* r, DVDOID clip) {
        for (const auto& d : r->drawn)
            if (d.clip == clip)
                return d.state;
        return -1;
    };
    EXPECT_EQ(stateOf(videoRow, normal), 0);
    EXPECT_EQ(stateOf(videoRow, moving), 2);
    EXPECT_EQ(stateOf(videoRow, missing), 4);
    const auto drewIn = [](RecordingStreamView* r, DVDOID clip, int32_t state) {
        return std::any_of(r->drawn.begin(), r->drawn.end(),
                           [&](const auto& d) { return d.clip == clip && d.state == state; });
    };
    EXPECT_TRUE(drewIn(toneRow, tone, 0));
    EXPECT_TRUE(drewIn(toneRow, tone, 5)) << "the drag shadow, as the ghost";
    EXPECT_EQ(videoRow->indexForOID(normal), 1);
    EXPECT_EQ(toneRow->indexForOID(tone), 3) << "PCM";

    // The locked row draws its pattern over the background; the unlocked one does not.
    const QImage shot = window.grab().toImage();
    const QPoint toneAt = toneRow->mapTo(&window, QPoint(toneRow->width() - 30, 10));
    const QPoint lockedAt = lockedRow->mapTo(&window, QPoint(lockedRow->width() - 30, 10));
    if (lockedAt.y() + 10 < shot.height()) {
        EXPECT_NE(shot.copy(QRect(lockedAt, QSize(16, 8))), shot.copy(QRect(toneAt, QSize(16, 8))));
    }

    // The overlay covers the rows' visible area and draws the cursor at the client's pixel.
    VEZIPlayCursorView* overlay = container->playCursorView();
    EXPECT_EQ(overlay->parentWidget(), &window);
    const QRectF line = overlay->markerRectForLocation(videoRow->playCursorLocation());
    EXPECT_EQ(line.x(), videoRow->playCursorLocation() - videoRow->visibleRect().x());
    EXPECT_EQ(line.height(), overlay->height());

    const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR", QDir::currentPath());
    const QString png = QDir(dir).filePath(QStringLiteral("StreamRows.png"));
    ASSERT_TRUE(window.grab().save(png));
    std::cout << "screenshot: " << png.toStdString() << std::endl;

    // Scrolling the control column scrolls the rows to the same y and keeps their x.
    QScrollBar* vertical = scroll->verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 0) << "three rows do not fit";
    const int x = scroll->horizontalScrollBar()->value();
    const QPoint over = scroll->controlClipView()->rect().center();
    QWheelEvent wheel(over, scroll->controlClipView()->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->controlClipView(), &wheel);
    EXPECT_GT(vertical->value(), 0);
    EXPECT_EQ(container->y(), -vertical->value());
    EXPECT_EQ(controls->y(), container->y());
    EXPECT_EQ(scroll->horizontalScrollBar()->value(), x);

    // An edit through the adapter redraws the clip, and so does its undo.
    const auto drewWidth = [&](DVDOID clip) {
        for (const auto& d : toneRow->drawn)
            if (d.clip == clip && d.state == 0)
                return d.rect.width();
        return -1.0;
    };
    const QRectF before = toneRow->getMediaClipRect(tone);
    toneRow->takeInvalidatedRect();
    toneRow->clearRecords();
    DVDClipInterface(*project).trimClipEnd(tone, 3 * second);
    drain();
    ASSERT_LT(DVDClipInterface(*project).getClipDuration(tone), 4 * second) << "trimmed (to an audio frame)";
    EXPECT_TRUE(toneRow->takeInvalidatedRect().contains(before));
    ASSERT_TRUE(waitFor([&] { return drewWidth(tone) >= 0; }));
    EXPECT_LT(drewWidth(tone), before.width());
    toneRow->clearRecords();
    project->getUndoManager()->getKorrelUndoManager()->undo();
    drain();
    ASSERT_EQ(DVDClipInterface(*project).getClipDuration(tone), 6 * second) << "undone";
    EXPECT_TRUE(toneRow->takeInvalidatedRect().contains(before));
    ASSERT_TRUE(waitFor([&] { return drewWidth(tone) >= 0; }));
    EXPECT_EQ(drewWidth(tone), before.width());

    container->hidePlayCursorWindow();
    EXPECT_FALSE(container->orderedIn());
}

} // namespace
