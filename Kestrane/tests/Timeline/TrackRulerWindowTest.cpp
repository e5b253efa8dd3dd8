// The time ruler over the rows of a fixture track in a window, as the track editor shows them: a
// stream scroll view whose horizontal ruler is the time ruler and whose rows are the video, audio
// and subtitle rows. Clicks add a chapter marker, drag it and scrub the play cursor; the model and
// the undo step are checked after each, and a screenshot of ruler, thumbnails and markers is written.
#include "TimelineTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/VEZIAudioStreamView.h"
#include "Timeline/VEZISubViewContainer.h"
#include "Timeline/VEZITimescaleView.h"
#include "Timeline/VEZIVideoStreamView.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <iostream>

namespace {

// Stands where the track editor module will: the rows of each kind bound to the track's streams.
class RulerRowBinder : public QAVStreamColumnDelegate {
public:
    RulerRowBinder(VEZIProject* project, DVDOID track, std::vector<DVDOID> streams)
        : m_project(project), m_track(track), m_streams(std::move(streams))
    {
    }
    void streamColumnWillAddView(QAVStreamColumn*, QWidget* view, unsigned row) override
    {
        if (auto* stream = dynamic_cast<VEZIStreamView*>(view)) {
            stream->setProject(m_project);
            stream->initWithTrackOwnerID(m_track, row < m_streams.size() ? m_streams[row] : 0);
            rows.push_back(stream);
        } else if (auto* label = dynamic_cast<QLabel*>(view)) {
            label->setText(row == 0 ? QStringLiteral("Video") : row == 1 ? QStringLiteral("Audio") : QStringLiteral("Subtitles"));
        }
    }
    std::vector<VEZIStreamView*> rows;

private:
    VEZIProject* m_project;
    DVDOID m_track;
    std::vector<DVDOID> m_streams;
};

class TrackRulerWindow : public TimelineFixture {};

// The ruler's log detail comes from $QuenvelLogLevel read as a decimal number, 1 without a number.
TEST_F(TrackRulerWindow, LogDetailComesFromTheEnvironment)
{
    struct Case {
        const char* value;
        int level;
    } cases[] = {{"3", 3}, {"010", 10}, {nullptr, 1}, {"0", 0}, {"x", 1}};
    for (const Case& c : cases) {
        if (c.value)
            qputenv("QuenvelLogLevel", c.value);
        else
            qunsetenv("QuenvelLogLevel");
        VEZITimescaleView ruler;
        EXPECT_EQ(TSGetLogDetailLevelForAspect(QStringLiteral("TimeScaleView")), c.level) << (c.value ? c.value : "unset");
    }
    qunsetenv("QuenvelLogLevel");
}

TEST_F(TrackRulerWindow, ClicksAddDragAndScrubOnTheRulerOfAFixtureTrack)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the test X server";
    DVDTrackInterface tracks(*project);
    DVDMarkerInterface markers(*project);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    const QString movieFile = path(QStringLiteral("movie.m2v"));
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(movieFile, 600));
    DVDAsset* movie = MovieTestSupport::addParsedAsset(*project, movieFile);
    ASSERT_NE(movie, nullptr);
    drain();
    const DVDOID clip = clipAt(video, movie->getID(), 0, DVDAssetInterface(*project).getAssetDuration(movie->getID()));
    ASSERT_TRUE(isValidOID(clip));
    const DVDOID audio = tracks.getTrackAudioStreamID(track, 0);
    const DVDOID subtitles = tracks.getTrackSubtitleStreamID(track, 0);
    const DVDOID tone = importPCM(QStringLiteral("tone"), 20);
    ASSERT_TRUE(isValidOID(clipAt(audio, tone, 0, 15 * second)));
    if (tracks.getNumTrackMarkers(track) == 0)
        tracks.newTrackMarkerAt(track, 0);
    const DVDOID chapter = tracks.newTrackMarkerAt(track, 8 * second);
    ASSERT_TRUE(isValidOID(chapter));
    markers.setMarkerName(chapter, QStringLiteral("Middle"));
    drain();

    QWidget window;
    window.resize(820, 260);
    RulerRowBinder binder(project, track, {video, audio, subtitles});
    auto* controls = new QAVStreamColumn;
    auto* controlPrototype = new QLabel;
    controlPrototype->resize(145, 58);
    controls->setDelegate(&binder);
    controls->setStreamPrototype(controlPrototype, [] { return new QLabel; }, kQAVWidthSizable | kQAVHeightSizable);
    auto* container = new VEZISubViewContainer;
    auto* rowPrototype = new VEZIVideoStreamView;
    rowPrototype->resize(600, 58);
    container->setDelegate(&binder);
    int made = 0;
    container->setStreamPrototype(rowPrototype,
                                  [&made]() -> QWidget* {
                                      switch (made++) {
                                      case 0: return new VEZIVideoStreamView;
                                      case 1: return new VEZIAudioStreamView;
                                      default: return new VEZISubtitleStreamView;
                                      }
                                  },
                                  kQAVWidthSizable | kQAVHeightSizable);
    auto* scroll = new QAVStreamScrollView(controls, container, &window);
    auto* ruler = new VEZITimescaleView;
    scroll->setHorizontalRuler(ruler);
    scroll->setGeometry(window.rect());
    scroll->setStreamHeight(59);
    scroll->setNumberOfStreams(3);
    ASSERT_EQ(binder.rows.size(), 3u);
    auto* videoRow = dynamic_cast<VEZIVideoStreamView*>(binder.rows[0]);
    ASSERT_NE(videoRow, nullptr);
    ASSERT_NE(dynamic_cast<VEZIAudioStreamView*>(binder.rows[1]), nullptr);
    ASSERT_NE(dynamic_cast<VEZISubtitleStreamView*>(binder.rows[2]), nullptr);
    EXPECT_EQ(videoRow->primaryVideoStreamTimescaleView(), ruler) << "the scroll view's ruler is the row's";
    EXPECT_EQ(ruler->clientView(), videoRow);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    videoRow->zoomToFit();
    container->peerZoomChanged(videoRow);
    container->layoutSubviews();
    QTest::qWait(50);
    const auto rulerPoint = [&](uint64_t time, int y) {
        return QPoint(int(std::lround(ruler->rulerXForClientX(videoRow->markerLocationForSCR(time)))), y);
    };
    const int markerY = 6, scaleY = int(VEZITimescaleView::kRulerHeight) - 6;

    // 1. A click in the marker band adds a chapter marker there, one undo step.
    const uint32_t before = tracks.getNumTrackMarkers(track);
    QTest::mouseClick(ruler, Qt::LeftButton, {}, rulerPoint(14 * second, markerY));
    drain();
    ASSERT_EQ(tracks.getNumTrackMarkers(track), before + 1);
    const DVDOID added = tracks.getTrackMarkerID(track, before);
    const uint64_t addedAt = markers.getMarkerPos(added);
    EXPECT_NEAR(double(addedAt), double(14 * second), double(second)) << "snapped to a GOP near the click";
    EXPECT_TRUE(markers.isMarkerChapter(added));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Chapter Marker"));
    EXPECT_EQ(ruler->itemOIDForMarker(ruler->markerForOID(added)), added);

    // 2. Dragging it moves the model marker, one undo step; undo puts it back.
    QTest::mousePress(ruler, Qt::LeftButton, {}, rulerPoint(addedAt, markerY + 3));
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(ruler, rulerPoint(addedAt, markerY + 3) + QPoint(step * 10, 0));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, rulerPoint(addedAt, markerY + 3) + QPoint(60, 0));
    drain();
    const uint64_t movedAt = markers.getMarkerPos(added);
    EXPECT_GT(movedAt, addedAt) << "moved right";
    EXPECT_EQ(videoRow->draggingMarkerOID(), 0u) << "the drag ended";
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Move Marker"));
    undo->undo();
    drain();
    EXPECT_EQ(markers.getMarkerPos(added), addedAt) << "undone";
    ASSERT_NE(ruler->markerForOID(added), nullptr);
    EXPECT_EQ(ruler->markerForOID(added)->markerLocation(), videoRow->markerLocationForSCR(addedAt))
        << "the ruler follows the model";
    undo->redo();
    drain();
    EXPECT_EQ(markers.getMarkerPos(added), movedAt) << "redone";

    // 3. The first marker cannot be dragged away from the start.
    const DVDOID firstMarker = tracks.getTrackMarkerID(track, 0);
    QTest::mousePress(ruler, Qt::LeftButton, {}, rulerPoint(0, markerY + 3) + QPoint(1, 0));
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(ruler, rulerPoint(0, markerY + 3) + QPoint(1 + step * 10, 0));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, rulerPoint(0, markerY + 3) + QPoint(51, 0));
    drain();
    EXPECT_EQ(markers.getMarkerPos(firstMarker), 0u);

    // 4. Scrubbing: press in the time scale, drag, release; the play cursor follows on frames.
    NotificationLog scrub({VEZIBeginTrackScrubbingNotification, VEZIEndTrackScrubbingNotification});
    QTest::mousePress(ruler, Qt::LeftButton, {}, rulerPoint(2 * second, scaleY));
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(ruler, rulerPoint(2 * second, scaleY) + QPoint(step * 12, 0));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, rulerPoint(2 * second, scaleY) + QPoint(96, 0));
    drain();
    ASSERT_EQ(scrub.seen.size(), 2u);
    EXPECT_EQ(scrub.seen[0].name, VEZIBeginTrackScrubbingNotification);
    EXPECT_EQ(scrub.seen[1].name, VEZIEndTrackScrubbingNotification);
    const uint64_t cursor = videoRow->playCursorDVDTime();
    EXPECT_GT(cursor, 2 * second);
    EXPECT_EQ(cursor % 900900, 0u) << "on a frame";
    EXPECT_EQ(markers.getMarkerPos(added), movedAt) << "scrubbing changes no marker";

    EXPECT_TRUE(QTest::qWaitFor([&] { return videoRow->thumbnailsDrawn() > 0; }, 20000)) << "thumbnails at the chapter markers";
    const QImage shot = window.grab().toImage();
    // The ruler shows the play-cursor line (in the play cursor's dark colour) over its light face.
    const int cursorX = int(std::lround(ruler->rulerXForClientX(videoRow->playCursorLocation()))) +
                        ruler->mapTo(&window, QPoint(0, 0)).x();
    EXPECT_LT(shot.pixelColor(cursorX, ruler->mapTo(&window, QPoint(0, 0)).y() + scaleY).lightness(), 90);
    const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR", QDir::currentPath());
    const QString png = QDir(dir).filePath(QStringLiteral("track-ruler.png"));
    ASSERT_TRUE(shot.save(png));
    std::cout << "screenshot: " << png.toStdString() << std::endl;
}

} // namespace
