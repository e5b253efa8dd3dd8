// Files dragged with the mouse from a file list onto the project outline, as from a file manager:
// the platform's drag loop carries text/uri-list to the outline, whose drop goes to the drop manager
// of the row. A movie with its AC-3 beside it becomes a track, five pictures (and a broken one, named
// in an alert) a slideshow, a folder without pictures nothing; each drop is one undo step.
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "OutlineView/QAVOutlineModule.h"
#include "VEZIProjectHierarchyModule.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDrag>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QUrl>

namespace {

using MovieTestSupport::runFFmpeg;

// A list of files that drags the selected ones as file URLs, the way a file manager does.
class FileList : public QListWidget {
public:
    QStringList dragged;

protected:
    void startDrag(Qt::DropActions) override
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& file : dragged)
            urls << QUrl::fromLocalFile(file);
        data->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::LinkAction);
    }
};

class DropDragTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        project = document->project();
        host = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(host.get());
        files = new FileList;
        files->setDragEnabled(true);
        layout->addWidget(files);
        outline = new QAVOutlineModule;
        outline->setProjectDocument(document);
        layout->addWidget(outline->view(), 3);
        host->resize(1000, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        drain();
    }
    void TearDown() override
    {
        outline->setProjectDocument(nullptr);
        delete outline;
        host.reset();
        WorkspaceFixture::TearDown();
    }
    static void drain()
    {
        auto& queue = Platform::EndOfTurnQueue::instance();
        for (int turn = 0; turn < 8 && queue.pendingCount() > 0; ++turn)
            queue.drain();
    }
    // Turns of the event loop (the drop's 10 ms timer among them) until cond holds.
    static bool waitFor(const std::function<bool()>& cond)
    {
        QDeadlineTimer deadline(20000);
        while (!cond() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            drain();
        }
        return cond();
    }
    VEZIProjectHierarchyModule* hier() const { return outline->hierarchyModule(); }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }
    QModelIndex rowOf(DVDOID oid) const { return hier()->outlineModel()->indexForOID(oid); }

    // Drags the files from the list onto the middle of the outline's row with the mouse: pressed on
    // the list and moved until it starts its drag; the moves and the release over the row are queued
    // for the platform's drag loop before it starts (an Escape behind them ends a drag nobody took).
    void dragFiles(const QStringList& paths, const QModelIndex& row)
    {
        files->clear();
        for (const QString& p : paths)
            files->addItem(QFileInfo(p).fileName());
        files->dragged = paths;
        QWidget* viewport = files->viewport();
        const QPoint from = files->visualItemRect(files->item(0)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, from);
        NorvExtendedOutlineView* target = hier()->outlineView();
        target->scrollTo(row);
        const QPoint at = target->viewport()->mapToGlobal(target->visualRect(row).center());
        QObject queue;
        for (const QPoint& step : {at + QPoint(0, 1), at})
            QCoreApplication::postEvent(&queue, new QMouseEvent(QEvent::MouseMove, QPointF(), QPointF(step), Qt::NoButton,
                                                                Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&queue, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(), QPointF(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(&queue, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int step = QApplication::startDragDistance() + 1;
        send(QEvent::MouseMove, from + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(2 * step, 0), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::removePostedEvents(&queue);
    }
    QList<DVDOID> clipAssets(DVDOID stream) const
    {
        DVDStreamInterface streams(*project);
        QList<DVDOID> assets;
        for (uint32_t i = 0; i < streams.getNumStreamClips(stream); ++i)
            assets << DVDClipInterface(*project).getClipAssetID(streams.getStreamClipID(stream, i));
        return assets;
    }

    VEZIProject* project = nullptr;
    std::unique_ptr<QWidget> host;
    FileList* files = nullptr;
    QAVOutlineModule* outline = nullptr;
};

TEST_F(DropDragTest, FilesDraggedOntoTheDiscBecomeATrackAndASlideshow)
{
    // Fixtures: an MPEG-2 stream with the AC-3 of its short name beside it, five pictures, a
    // folder without pictures.
    const QString movie = path("intro_NTSC_.m2v"), ac3 = path("intro.ac3");
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(movie, 30));
    ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:duration=1", "-ar", "48000", "-ac", "2", "-c:a",
                           "ac3", "-b:a", "192k", ac3}));
    QStringList pictures;
    const char* colours[] = {"red", "orange", "yellow", "green", "blue"};
    for (int i = 0; i < 5; ++i) {
        pictures << path(QStringLiteral("slide%1.png").arg(i + 1));
        ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=720x480").arg(colours[i]),
                               "-frames:v", "1", pictures.last()}));
    }
    {
        QFile broken(path("broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, '\x5a'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("notes"));
    ASSERT_TRUE(QFile(path("notes/readme.txt")).open(QIODevice::WriteOnly));

    DVDTrackInterface tracks(*project);
    DVDClipInterface clips(*project);
    DVDAssetFolderInterface bin(*project);
    const DVDOID disc = tracks.getDiskID();
    const uint32_t tracksBefore = tracks.getNumDiskTracks(), showsBefore = tracks.getNumDiskSlideShows();
    const uint32_t assetsBefore = bin.getNumChildren(bin.getMainAssetFolderID());
    hier()->setExpandedOID(hier()->folderOID(eDVDTrackFolder_CLASSID), true);
    hier()->setExpandedOID(hier()->folderOID(eDVDSlideShowFolder_CLASSID), true);
    drain();

    // 1. The movie onto the disc: a track named by its short name, video and audio at 0.
    dragFiles({movie}, rowOf(disc));
    ASSERT_TRUE(waitFor([&] { return tracks.getNumDiskTracks() == tracksBefore + 1; }));
    const DVDOID track = tracks.getDiskTrackID(tracksBefore);
    EXPECT_EQ(tracks.getPropertyName(track), QStringLiteral("intro"));
    const DVDOID video = tracks.getTrackVideoStreamID(track, 0), audio = tracks.getTrackAudioStreamID(track, 0);
    ASSERT_EQ(clipAssets(video).size(), 1);
    ASSERT_EQ(clipAssets(audio).size(), 1);
    EXPECT_EQ(bin.getPropertyName(clipAssets(video)[0]), QStringLiteral("intro_NTSC_.m2v"));
    EXPECT_EQ(bin.getPropertyName(clipAssets(audio)[0]), QStringLiteral("intro.ac3"));
    EXPECT_EQ(clips.getClipStartTime(DVDStreamInterface(*project).getStreamClipID(video, 0)), 0u);
    EXPECT_EQ(clips.getClipStartTime(DVDStreamInterface(*project).getStreamClipID(audio, 0)), 0u);

    // 2. Five pictures and a broken one onto the disc: the broken one is named in an alert (answered
    // OK), the others make a slideshow of five 5-second slides in drag order.
    dragFiles(QStringList(pictures) << path("broken.jpg"), rowOf(disc));
    ASSERT_TRUE(waitFor([&] { return tracks.getNumDiskSlideShows() == showsBefore + 1; }));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("Import Error"));
    EXPECT_TRUE(panels->alerts[0].message.contains(QStringLiteral("broken.jpg")));
    const DVDOID slideshow = tracks.getDiskSlideShowID(showsBefore);
    const DVDOID slides = tracks.getTrackVideoStreamID(slideshow, 0);
    const QList<DVDOID> slideAssets = clipAssets(slides);
    ASSERT_EQ(slideAssets.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bin.getPropertyName(slideAssets[i]), QFileInfo(pictures[i]).fileName());
        const DVDOID clip = DVDStreamInterface(*project).getStreamClipID(slides, uint32_t(i));
        EXPECT_EQ(clips.getClipDuration(clip), 5 * tracks.getDVDTimePerSecond());
    }

    // 3. A folder without pictures onto the slideshows: refused, nothing is made.
    dragFiles({path("notes")}, rowOf(hier()->folderOID(eDVDSlideShowFolder_CLASSID)));
    drain(); // a refused drop schedules nothing
    EXPECT_EQ(tracks.getNumDiskSlideShows(), showsBefore + 1);
    EXPECT_EQ(panels->alerts.size(), 1u);

    drain();
    QApplication::processEvents();
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(out);
    EXPECT_TRUE(host->grab().save(out + QStringLiteral("/drop-files-on-disc.png")));
    // The rows the drops made are in the outline.
    EXPECT_TRUE(rowOf(track).isValid());
    EXPECT_TRUE(rowOf(slideshow).isValid());

    // One undo for each drop: the slideshow with its pictures, then the track with its two files.
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Images to Slideshow"));
    undo().undo();
    drain();
    EXPECT_EQ(tracks.getNumDiskSlideShows(), showsBefore);
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore + 2);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add to Track"));
    undo().undo();
    drain();
    EXPECT_EQ(tracks.getNumDiskTracks(), tracksBefore);
    EXPECT_EQ(project->getObjectByID(track), nullptr);
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore);
}

} // namespace
