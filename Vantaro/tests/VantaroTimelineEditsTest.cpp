// Edits of the open track's timeline in the program's window: what the rows and the ruler show on the
// screen right after a clip or a marker moved (nothing may wait for the next mouse event), and subtitle
// clips dragged, trimmed, deleted, undone and redone with the model's notifications read as they were
// posted, and dropped onto each other; and a click on the ruler and a new marker of a movie with long
// groups of pictures, which show before the viewer's still and the chapter's picture are decoded.
#include "ProgramWindowFixture.h"
#include "../../Kestrane/tests/MovieTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIAssetRefreshCheck.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Log.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZITimescaleView.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZITrackDropTargetManager.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QDateTime>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

namespace {

constexpr uint64_t kSecond = 27000000;

class ProgramTimelineEditsTest : public ProgramWindowFixture {
protected:
    VEZIProjectTimelineEditorModule* editor() const
    {
        return dynamic_cast<VEZIProjectTimelineEditorModule*>(
            workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    }
    // A PAL track of a 10 s movie (of the lavfi source, testsrc when none) with two subtitle clips on
    // its first subtitle row (1 to 3 s and 5 to 7 s), opened in the track editor with its rows in
    // sight and the window active.
    void SetUpTrack(const QString& source = {})
    {
        track = movieTrack(250, true, source);
        ASSERT_TRUE(isValidOID(track));
        VEZIProject& project = *document->project();
        subtitles = DVDTrackInterface(project).getTrackSubtitleStreamID(track, 0);
        ASSERT_TRUE(isValidOID(subtitles));
        DVDStreamInterface streams(project);
        first = streams.newStreamClipAt(subtitles, 0, 1 * kSecond, 2 * kSecond);
        second = streams.newStreamClipAt(subtitles, 0, 5 * kSecond, 2 * kSecond);
        ASSERT_TRUE(isValidOID(first) && isValidOID(second));
        programRunUntilIdle();
        ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
        e = editor();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(programWaitFor([&] { return e->view()->isVisible() && e->primaryRow()->visibleRect().width() > 300; }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        programRunUntilIdle();
    }
    // What the screen shows of the widget.
    static QImage onScreen(QWidget* w)
    {
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        return w->screen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The parts of the timeline whose pixels on the screen change when they are drawn again whole:
    // what an edit left for a later event to draw. Empty when the screen is up to date.
    std::string staleParts()
    {
        const std::pair<const char*, QWidget*> parts[] = {
            {"ruler", e->ruler()}, {"video row", e->primaryRow()}, {"audio row", e->audioRow(0)}, {"subtitle row", e->subtitleRow(0)}};
        // The paints the edit asked for: the screen is read once it has stayed the same over three
        // looks a fifth of a second apart (under load a paint the edit asked for can take a while to
        // land; a part left for a later event stays as it is however long the loop runs).
        std::vector<QImage> shown;
        const auto look = [&] {
            std::vector<QImage> images;
            for (const auto& [name, w] : parts)
                images.push_back(onScreen(w));
            return images;
        };
        programRunUntilIdle();
        shown = look();
        for (int same = 0, tries = 0; same < 3 && tries < 50; ++tries) {
            programRunUntilIdle();
            std::vector<QImage> again = look();
            same = again == shown ? same + 1 : 0;
            shown = std::move(again);
        }
        for (const auto& [name, w] : parts)
            w->repaint();
        programRunUntilIdle();
        // A stale part is named with the columns that changed, and its two pictures are kept in the
        // test output folder (timeline-stale-<n>-<part>-shown.png and -redrawn.png).
        std::string stale;
        for (size_t i = 0; i < std::size(parts); ++i) {
            const QImage now = onScreen(parts[i].second);
            int pixels = 0, left = now.width(), right = -1;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    if (now.pixel(x, y) != shown[i].pixel(x, y)) {
                        ++pixels;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            if (pixels) {
                stale += std::string(stale.empty() ? "" : ", ") + parts[i].first + " (" + std::to_string(pixels) +
                         " pixels in columns " + std::to_string(left) + "-" + std::to_string(right) + ")";
                const QString stem = QStringLiteral("%1/timeline-stale-%2-%3")
                                         .arg(programTestOutputFolder())
                                         .arg(++staleCount)
                                         .arg(QString::fromLatin1(parts[i].first).replace(u' ', u'-'));
                shown[i].save(stem + QStringLiteral("-shown.png"));
                now.save(stem + QStringLiteral("-redrawn.png"));
            }
        }
        return stale;
    }
    // Where the rows and the ruler draw a marker and the play cursor: what a stale column is matched
    // against.
    std::string placesOf(DVDOID marker)
    {
        const uint64_t time = DVDMarkerInterface(*document->project()).getMarkerPos(marker);
        const QAVTimelineMarker* onRuler = e->ruler()->markerForOID(marker);
        std::string places = "marker at x " + (onRuler ? std::to_string(onRuler->markerLocation()) : std::string("(none on the ruler)"));
        const std::pair<const char*, VEZIStreamView*> rows[] = {
            {"video row", e->primaryRow()}, {"audio row", e->audioRow(0)}, {"subtitle row", e->subtitleRow(0)}};
        for (const auto& [name, row] : rows)
            places += std::string("; ") + name + ": marker " + std::to_string(row->markerLocationForSCR(time)) +
                      ", play cursor " + std::to_string(row->playCursorLocation());
        return places;
    }
    // One run of xdotool: the left button pressed at from (in the widget), the pointer moved to to in
    // steps, and let go there.
    static bool mouseDrag(QWidget* w, QPoint from, QPoint to)
    {
        const QPoint f = w->mapToGlobal(from), t = w->mapToGlobal(to);
        QStringList steps{"mousemove", QString::number(f.x()), QString::number(f.y()), "sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
        for (int i = 1; i <= 10; ++i) {
            const QPoint p = f + (t - f) * i / 10;
            steps << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.05";
        }
        steps << "sleep" << "0.2" << "mouseup" << "1";
        QProcess run;
        run.start(QStringLiteral("xdotool"), steps);
        return programWaitFor([&] { return run.state() == QProcess::NotRunning; }) && run.exitCode() == 0;
    }

    DVDOID track = 0, subtitles = 0, first = 0, second = 0;
    VEZIProjectTimelineEditorModule* e = nullptr;
    int staleCount = 0;
};

} // namespace

// Clips and chapter markers moved with the window system's mouse, by the model as the inspector and
// the editor's fields move them, and the rows scrolled: each time the screen shows the timeline as a
// full redraw would, with no mouse event after the edit. A marker's thumbnail on the video row and the
// clip's label beside it, a marker whose drag was refused, and the ruler of scrolled rows waited for
// the next event before; the rows kept a marker's old colour when its kind changed while the ruler
// was to make its markers again.
TEST_F(ProgramTimelineEditsTest, EveryMoveOfAClipOrAMarkerShowsOnTheScreenAtOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NO_FATAL_FAILURE(SetUpTrack());
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDMarkerInterface markers(project);
    DVDClipInterface clips(project);
    const DVDOID chapter = tracks.newTrackMarkerAt(track, 4 * kSecond);
    ASSERT_TRUE(isValidOID(chapter));
    ASSERT_EQ(staleParts(), "") << "the opened track";
    VEZITimescaleView* ruler = e->ruler();
    VEZIStreamView* row = e->subtitleRow(0);
    const auto markerX = [&](DVDOID m) {
        return int(std::lround(ruler->rulerXForClientX(ruler->markerForOID(m)->markerLocation())));
    };
    const int rowY = row->height() / 2;

    struct Case {
        const char* what;
        std::function<void()> edit;
        std::function<bool()> done;
    } cases[] = {
        {"the chapter moved by the model next to the movie clip's head (its thumbnail pushes the label on)",
         [&] { markers.setMarkerPos(chapter, kSecond / 2); }, [&] { return markers.getMarkerPos(chapter) < kSecond; }},
        {"the chapter moved by the model away from the head again",
         [&] { markers.setMarkerPos(chapter, 3 * kSecond); }, [&] { return markers.getMarkerPos(chapter) > 2 * kSecond; }},
        {"the chapter dragged in the ruler",
         [&] { EXPECT_TRUE(mouseDrag(ruler, QPoint(markerX(chapter), 9), QPoint(markerX(chapter) + 60, 9))); },
         [&] { return markers.getMarkerPos(chapter) > 4 * kSecond; }},
        {"the chapter dragged past the movie's end (refused: it stays)",
         [&] {
             EXPECT_TRUE(mouseDrag(ruler, QPoint(markerX(chapter), 9), QPoint(ruler->width() - 3, 9)));
             // The window says why; its box is put away.
             QMessageBox* said = nullptr;
             EXPECT_TRUE(programWaitFor([&] {
                 for (QMessageBox* box : window->findChildren<QMessageBox*>())
                     if (box->isVisible())
                         said = box;
                 return said != nullptr;
             }));
             if (said)
                 said->accept();
         },
         [&] {
             for (QMessageBox* box : window->findChildren<QMessageBox*>())
                 if (box->isVisible())
                     return false;
             return markers.getMarkerPos(chapter) < 10 * kSecond;
         }},
        {"the chapter made a plain marker (no thumbnail)", [&] { markers.setMarkerChapter(chapter, false); },
         [&] { return !markers.isMarkerChapter(chapter); }},

        {"a subtitle clip dragged on its row",
         [&] {
             const QRect r = row->getMediaClipRect(second).toRect();
             EXPECT_TRUE(mouseDrag(row, QPoint(r.center().x(), rowY), QPoint(r.center().x() + 40, rowY)));
         },
         [&] { return clips.getClipStartTime(second) > 5 * kSecond; }},
        {"a subtitle clip's start typed into the editor's start field",
         [&] {
             const QRect r = row->getMediaClipRect(first).toRect();
             QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(r.center().x(), rowY));
             programRunUntilIdle();
             DVDTimecodeTextField* field = e->startField();
             DVDTimecodeTextField writer;
             writer.setTimecodeFormat(field->getTimecodeFormat());
             writer.setFromSCR(2 * kSecond);
             field->setFocus();
             field->selectAll();
             QTest::keyClicks(field, writer.text());
             QTest::keyClick(field, Qt::Key_Return);
         },
         [&] { return clips.getClipStartTime(first) == 2 * kSecond; }},
        {"the rows zoomed in and scrolled",
         [&] {
             e->setZoomValue(0.5f, nullptr);
             programRunUntilIdle();
             QScrollBar* scroller = e->streamTable(3)->horizontalScrollBar();
             scroller->setValue(scroller->maximum() / 2);
         },
         [&] { return e->streamTable(0)->horizontalScrollBar()->value() > 0; }},
        {"the chapter moved by the model in the scrolled rows",
         [&] { markers.setMarkerPos(chapter, 5 * kSecond); }, [&] { return markers.getMarkerPos(chapter) > 4 * kSecond; }},
        // Any change of the rows' scale (a resize, a zoom) has the ruler make its markers again at its
        // next paint; a marker's kind changed before that paint still reaches every row.
        {"the marker made a chapter again while the ruler's markers wait for its next paint",
         [&] {
             ruler->invalidateMarkers();
             markers.setMarkerChapter(chapter, true);
         },
         [&] { return markers.isMarkerChapter(chapter); }},
    };
    for (const Case& c : cases) {
        c.edit();
        ASSERT_TRUE(programWaitFor(c.done)) << c.what;
        EXPECT_EQ(staleParts(), "") << c.what << " (" << placesOf(chapter) << ")";
    }
}

// The movie behind the track replaced in place by one of another colour (the same name, a later
// modification time) and refreshed as the program does when it becomes active again: the video row's
// chapter thumbnail shows the new picture. The row kept the one it had made of the old file.
TEST_F(ProgramTimelineEditsTest, AMovieChangedInPlaceAndRefreshedShowsItsNewPictureOnTheVideoRow)
{
    ASSERT_NO_FATAL_FAILURE(SetUpTrack(QStringLiteral("color=c=red")));
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDMarkerInterface markers(project);
    ASSERT_GT(tracks.getNumTrackMarkers(track), 0u);
    const uint64_t chapter = markers.getMarkerPos(tracks.getTrackMarkerID(track, 0));
    VEZIVideoStreamView* row = e->primaryRow();
    const QSizeF size = row->thumbnailSize();
    const QPoint middle(int(row->markerLocationForSCR(chapter) + 4 + size.width() / 2), int(4 + size.height() / 2));
    // The row drawn afresh until its thumbnail (made after a paint) is of the colour.
    const auto shows = [&](QColor wanted) {
        return programWaitFor([&] {
            const QColor seen = row->grab().toImage().pixelColor(middle);
            return std::abs(seen.red() - wanted.red()) < 40 && std::abs(seen.green() - wanted.green()) < 40 &&
                   std::abs(seen.blue() - wanted.blue()) < 40;
        });
    };
    ASSERT_TRUE(shows(Qt::red)) << "the first movie's picture";

    const QString file = home.filePath(QStringLiteral("pal.m2v"));
    const QString other = home.filePath(QStringLiteral("other.m2v"));
    ASSERT_TRUE(writeMovie(other, 250, true, QStringLiteral("color=c=blue")));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(other, file));
    {
        QFile moved(file);
        ASSERT_TRUE(moved.open(QIODevice::ReadWrite));
        ASSERT_TRUE(moved.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    VEZIAssetRefreshCheck* check = project.getAssetRefreshCheck();
    ASSERT_NE(check, nullptr);
    const DVDOID asset = DVDClipInterface(project).getClipAssetID(
        DVDStreamInterface(project).getStreamClipID(row->streamID(), 0));
    uint32_t before = 0, after = 0;
    DVDAssetInterface(project).assetObj(asset)->getSavedFileInfo(nullptr, &before);
    check->applicationDidBecomeActiveHandler();
    ASSERT_TRUE(programWaitFor([&] { return !check->isScheduled(); }));
    check->waitForThread();
    ASSERT_TRUE(programWaitFor([&] {
        DVDAssetInterface(project).assetObj(asset)->getSavedFileInfo(nullptr, &after);
        return after != before;
    })) << "the asset refreshed";
    MovieTestSupport::waitUntilParsed(*DVDAssetInterface(project).assetObj(asset));
    EXPECT_TRUE(shows(Qt::blue)) << "the new movie's picture";
}

// Subtitle clips dragged onto each other (the dropped one takes the gap before its neighbour and is
// shortened to fit), trimmed, deleted with the Delete key, and the lot undone and redone: the rows read
// each notification of the model as it was posted, and no check of a notification's recorded argument
// types fails (the derived duration a clip posts after its length changed carries no old value).
TEST_F(ProgramTimelineEditsTest, SubtitleClipsDraggedTrimmedDeletedUndoneAndRedoneKeepTheirNotificationsWhole)
{
    ASSERT_NO_FATAL_FAILURE(SetUpTrack());
    VEZIProject& project = *document->project();
    DVDStreamInterface streams(project);
    DVDClipInterface clips(project);
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    VEZIStreamView* row = e->subtitleRow(0);
    ASSERT_EQ(row->streamID(), subtitles);
    const int y = row->height() / 2;
    // The row's clips as start+length in seconds.
    const auto placed = [&] {
        QStringList out;
        for (uint32_t i = 0; i < streams.getNumStreamClips(subtitles); ++i) {
            const DVDOID c = streams.getStreamClipID(subtitles, i);
            out << QStringLiteral("%1+%2").arg(double(clips.getClipStartTime(c)) / kSecond).arg(double(clips.getClipDuration(c)) / kSecond);
        }
        return out.join(u' ').toStdString();
    };
    ASSERT_EQ(placed(), "1+2 5+2");
    QStringList log;
    const Platform::LogSink previous = Platform::setLogSink([&](const QString& text) { log << text; });

    // The second clip dragged onto the first: it goes into the second before it, one second long.
    QRect from = row->getMediaClipRect(second).toRect(), onto = row->getMediaClipRect(first).toRect();
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(from.center().x(), y));
    QTest::mouseMove(row, QPoint(from.center().x() - 10, y));
    QTest::mouseMove(row, QPoint(onto.center().x(), y));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(onto.center().x(), y));
    programRunUntilIdle();
    EXPECT_EQ(placed(), "0+1 1+2") << "the dragged clip in the gap before its neighbour, shortened";
    // The first clip's tail dragged out to 4 s.
    onto = row->getMediaClipRect(first).toRect();
    const int four = int(row->convertDVDTimeToPixel(4 * kSecond));
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(onto.right() - 1, y));
    QTest::mouseMove(row, QPoint(onto.right() + 5, y));
    QTest::mouseMove(row, QPoint(four, y));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(four, y));
    programRunUntilIdle();
    const std::string trimmed = placed();
    EXPECT_NE(trimmed, "0+1 1+2") << "the trim";
    // The dragged clip clicked and deleted with the Delete key.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->getMediaClipRect(second).toRect().center());
    programRunUntilIdle();
    QTest::keyClick(row, Qt::Key_Delete);
    programRunUntilIdle();
    ASSERT_EQ(streams.getNumStreamClips(subtitles), 1u) << "Delete deleted it";
    const std::string deleted = placed();

    // Undone step by step back to the start, and redone.
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(placed(), trimmed) << "undo brings the deleted clip back";
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(placed(), "0+1 1+2") << "undo takes the trim back";
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(placed(), "1+2 5+2") << "undo takes the drag back";
    undo->redo();
    undo->redo();
    programRunUntilIdle();
    EXPECT_EQ(placed(), trimmed);
    undo->redo();
    programRunUntilIdle();
    EXPECT_EQ(placed(), deleted);
    Platform::setLogSink(previous);

    const QString all = log.join(QLatin1Char('\n'));
    EXPECT_EQ(all.count(QStringLiteral("TSAssert:")), 0) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("numberWithRecordedType"))) << all.toStdString();
}

// Subtitle clips dropped onto other subtitle clips, on their own row (moved, or copied with Alt) and
// from the next subtitle row (moved, or with Shift at the time they had): a subtitle row never holds
// clips over each other. The clip goes into the free span nearest the drop, shortened to it when it is
// longer. Undo takes each drop back.
TEST_F(ProgramTimelineEditsTest, ASubtitleClipDroppedOnAnotherLeavesNoClipsOverEachOther)
{
    ASSERT_NO_FATAL_FAILURE(SetUpTrack());
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDStreamInterface streams(project);
    DVDClipInterface clips(project);
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    const DVDOID other = tracks.getTrackSubtitleStreamID(track, 1);
    ASSERT_TRUE(isValidOID(other));
    const DVDOID third = streams.newStreamClipAt(other, 0, 4 * kSecond, 3 * kSecond);
    ASSERT_TRUE(isValidOID(third));
    programRunUntilIdle();
    VEZIStreamView* row = e->subtitleRow(0);
    ASSERT_EQ(row->streamID(), subtitles);
    const int y = row->height() / 2;
    // Every clip of both rows as start+length in seconds, and whether any two of a row overlap.
    const auto placed = [&] {
        QStringList out;
        for (const DVDOID s : {subtitles, other}) {
            QStringList one;
            for (uint32_t i = 0; i < streams.getNumStreamClips(s); ++i) {
                const DVDOID c = streams.getStreamClipID(s, i);
                one << QStringLiteral("%1+%2").arg(double(clips.getClipStartTime(c)) / kSecond).arg(double(clips.getClipDuration(c)) / kSecond);
            }
            out << one.join(u' ');
        }
        return out.join(QStringLiteral(" | ")).toStdString();
    };
    const auto overlap = [&] {
        for (const DVDOID s : {subtitles, other})
            for (uint32_t i = 0; i + 1 < streams.getNumStreamClips(s); ++i) {
                const DVDOID a = streams.getStreamClipID(s, i), b = streams.getStreamClipID(s, i + 1);
                if (clips.getClipStartTime(a) + clips.getClipDuration(a) > clips.getClipStartTime(b))
                    return true;
            }
        return false;
    };
    const std::string start = placed();
    ASSERT_EQ(start, "1+2 5+2 | 4+3");
    const auto dragOnRow = [&](DVDOID clip, DVDOID onto, Qt::KeyboardModifiers modifiers) {
        const QRect from = row->getMediaClipRect(clip).toRect(), to = row->getMediaClipRect(onto).toRect();
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(from.center().x(), y));
        QTest::mouseMove(row, QPoint(from.center().x() - 10, y));
        QTest::mouseMove(row, QPoint(to.center().x(), y));
        QTest::mouseRelease(row, Qt::LeftButton, modifiers, QPoint(to.center().x(), y));
    };
    // The payload a clip dragged off its row carries, dropped on the first row at x.
    const auto dropFromOtherRow = [&](DVDOID clip, int x, Qt::KeyboardModifiers modifiers) {
        QMimeData items;
        VEZIProjectItem::writeToMimeData(items, {*VEZIProjectItem::projectItemFromOID(clip, project)});
        QMimeData drag;
        drag.setData(VEZIDragDropTrackItemsPboardType, items.data(VEZIDragDropProjectItemsPboardType));
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        const QPoint at(x, y);
        QDragEnterEvent enter(at, actions, &drag, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(row, &enter);
        QDragMoveEvent over(at, actions, &drag, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(row, &over);
        QDropEvent drop(QPointF(at), actions, &drag, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(row, &drop);
    };
    const int onFirst = row->getMediaClipRect(first).toRect().center().x();
    struct Case {
        const char* what;
        std::function<void()> drop;
        const char* expected;
    } cases[] = {
        {"the second clip dragged onto the first", [&] { dragOnRow(second, first, {}); }, "0+1 1+2 | 4+3"},
        {"the second clip copied with Alt onto the first", [&] { dragOnRow(second, first, Qt::AltModifier); }, "0+1 1+2 5+2 | 4+3"},
        {"the next row's clip dropped onto the first", [&] { dropFromOtherRow(third, onFirst, {}); }, "1+2 3+2 5+2 | "},
        {"the next row's clip dropped with Shift at its own time, over the second", [&] { dropFromOtherRow(third, onFirst, Qt::ShiftModifier); },
         "1+2 3+2 5+2 | "},
    };
    for (const Case& c : cases) {
        c.drop();
        programRunUntilIdle();
        EXPECT_FALSE(overlap()) << c.what << ": " << placed();
        EXPECT_EQ(placed(), c.expected) << c.what;
        if (placed() != start)
            undo->undo();
        programRunUntilIdle();
        ASSERT_EQ(placed(), start) << c.what << ": undo takes it back";
    }
}
