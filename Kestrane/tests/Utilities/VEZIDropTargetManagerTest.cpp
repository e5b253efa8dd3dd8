// Tracks and menus made from dropped items through the project editor: project items of assets
// made by ffmpeg at test time, and the files themselves, imported first.
#include "DragTestSupport.h"
#include "MovieTestSupport.h"
#include "ShellTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Modules/QAVEditorModule.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZIMenuDropTargetManager.h"
#include "Utilities/VEZISlideShowDropTargetManager.h"
#include "Utilities/VEZITrackDropTargetManager.h"
#include "Utilities/VEZIVideoAudioPair.h"

#include <QDir>
#include <QTest>
#include <QWidget>

#include <QDeadlineTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

namespace {

class DropEditor : public QAVProjectEditorModule {
public:
    void dropManagerDidAddItems(const Platform::Notification& note) override
    {
        ++heard;
        QAVProjectEditorModule::dropManagerDidAddItems(note);
    }
    int heard = 0;
};

using MovieTestSupport::runFFmpeg;

class DropTargetManagerTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        editor.setProjectDocument(document);
        m_observers.add(QAVDropManagerWillAddItemsNotification, nullptr, [this](const Platform::Notification&) {
            ++willAdd;
            stoppedWhileAdding = document->projectNotificationsStopped();
        });
        m_observers.add(QAVDropManagerDidAddItemsNotification, nullptr, [this](const Platform::Notification& n) {
            ++didAdd;
            lastManager = n.object;
            added = static_cast<const VEZIDragNDropManager*>(n.object)->addedItems();
        });
    }
    void TearDown() override
    {
        m_observers.clear();
        editor.setProjectDocument(nullptr);
        Platform::EndOfTurnQueue::instance().drain();
        ShellFixture::TearDown();
    }

    QString makeVideo(const QString& name)
    {
        const QString file = path(name);
        return MovieTestSupport::makeMPEG2(file, 15) ? file : QString();
    }
    QString makePicture(const QString& name, const char* colour)
    {
        const QString file = path(name);
        return runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=720x480").arg(colour), "-frames:v", "1",
                          file})
                   ? file
                   : QString();
    }
    DVDOID importAsset(const QString& file)
    {
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        return isValidOID(asset) ? asset : 0;
    }
    // n video (picture) assets of the bin.
    QList<DVDOID> videoAssets(int n)
    {
        QList<DVDOID> assets;
        for (int i = 0; i < n; ++i)
            assets << importAsset(makeVideo(QStringLiteral("clip%1.m2v").arg(i)));
        return assets;
    }
    QList<DVDOID> pictureAssets(int n)
    {
        static const char* colours[] = {"red", "green", "blue", "yellow"};
        QList<DVDOID> assets;
        for (int i = 0; i < n; ++i)
            assets << importAsset(makePicture(QStringLiteral("picture%1.jpg").arg(i), colours[i % 4]));
        return assets;
    }
    std::unique_ptr<QMimeData> itemDrag(const QList<DVDOID>& oids)
    {
        QList<VEZIProjectItem> items;
        for (DVDOID oid : oids)
            if (const auto item = VEZIProjectItem::projectItemFromOID(oid, *project))
                items << *item;
        auto drag = std::make_unique<QMimeData>();
        VEZIProjectItem::writeToMimeData(*drag, items);
        return drag;
    }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }
    QString makeAC3(const QString& name)
    {
        const QString file = path(name);
        return runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:duration=1", "-ar", "48000", "-ac", "2", "-c:a",
                          "ac3", "-b:a", "192k", file})
                   ? file
                   : QString();
    }
    // One movie file with picture and sound.
    QString makeMovie(const QString& name)
    {
        const QString file = path(name);
        return runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i",
                          "sine=frequency=500:duration=1", "-frames:v", "15", "-c:v", "mjpeg", "-q:v", "5",
                          "-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2", file})
                   ? file
                   : QString();
    }
    QString makeFolder(const QString& name)
    {
        QDir(dir.path()).mkpath(name);
        return path(name);
    }
    // Every turn's delayed work (the 10 ms timers of drops, the end-of-turn queue) until cond holds.
    static bool waitFor(const std::function<bool()>& cond)
    {
        QDeadlineTimer deadline(15000);
        while (!cond() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Platform::EndOfTurnQueue::instance().drain();
        }
        return cond();
    }
    uint64_t secondsOfDVDTime(uint64_t seconds) const { return seconds * DVDDiskInterface(*project).getDVDTimePerSecond(); }
    // The assets of the clips of a stream.
    QList<DVDOID> clipAssets(DVDOID stream) const
    {
        DVDStreamInterface streams(*project);
        QList<DVDOID> assets;
        for (uint32_t i = 0; i < streams.getNumStreamClips(stream); ++i)
            assets << DVDClipInterface(*project).getClipAssetID(streams.getStreamClipID(stream, i));
        return assets;
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DropEditor editor;
    int willAdd = 0, didAdd = 0;
    bool stoppedWhileAdding = false;
    QList<DVDOID> added;
    const void* lastManager = nullptr;
    Platform::ObserverGroup m_observers{this};
};

// Three video assets make three tracks at the end of the disc, one video clip each and named after
// it, in one undo step; the project's notifications are stopped meanwhile, and each notification
// comes once. The editor stops listening to its manager once it heard of the added items.
TEST_F(DropTargetManagerTest, VideoAssetsMakeOneTrackEachInOneUndoStep)
{
    const QList<DVDOID> videos = videoAssets(3);
    ASSERT_FALSE(videos.contains(0));
    DVDTrackInterface tracks(*project);
    const uint32_t before = tracks.getNumDiskTracks();
    const DVDOID firstTrack = tracks.getDiskTrackID(0);
    Platform::EndOfTurnQueue::instance().drain();

    EXPECT_TRUE(editor.makeMultipleTracks(*itemDrag(videos)));
    ASSERT_EQ(tracks.getNumDiskTracks(), before + 3);
    EXPECT_EQ(tracks.getDiskTrackID(0), firstTrack);
    QList<DVDOID> made;
    for (int i = 0; i < 3; ++i) {
        const DVDOID track = tracks.getDiskTrackID(before + i);
        made << track;
        EXPECT_EQ(clipAssets(tracks.getTrackVideoStreamID(track, 0)), QList<DVDOID>{videos[i]});
        EXPECT_EQ(tracks.getPropertyName(track), QStringLiteral("clip%1").arg(i));
    }
    EXPECT_EQ(added, made);
    EXPECT_EQ(willAdd, 1);
    EXPECT_EQ(didAdd, 1);
    EXPECT_EQ(editor.heard, 1);
    EXPECT_TRUE(stoppedWhileAdding);
    EXPECT_FALSE(document->projectNotificationsStopped());

    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Create Tracks"));
    undo().undo();
    EXPECT_EQ(tracks.getNumDiskTracks(), before);
    EXPECT_EQ(tracks.getDiskTrackID(0), firstTrack);
    for (DVDOID track : made)
        EXPECT_EQ(project->getObjectByID(track), nullptr);
    // The editor listens to its manager no longer (the manager itself is gone by now).
    m_observers.clear();
    Platform::NotificationCenter::defaultCenter().postNotification(QAVDropManagerDidAddItemsNotification, lastManager);
    EXPECT_EQ(editor.heard, 1);
}

// Three pictures make three menus at the end of the disc with the picture as background, undone in
// one step; dropped picture files become menus 0.01 s later, after their import.
TEST_F(DropTargetManagerTest, PicturesMakeMenusWithTheirBackground)
{
    const QList<DVDOID> pictures = pictureAssets(3);
    ASSERT_FALSE(pictures.contains(0));
    DVDMenuInterface menus(*project);
    const uint32_t before = menus.getNumDiskMenus();
    Platform::EndOfTurnQueue::instance().drain();

    EXPECT_TRUE(editor.makeMultipleMenus(*itemDrag(pictures)));
    ASSERT_EQ(menus.getNumDiskMenus(), before + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menus.getMenuVideoAssetID(menus.getDiskMenuID(before + i)), pictures[i]);
    EXPECT_EQ(added.size(), 3);
    EXPECT_EQ(willAdd, 1);
    EXPECT_EQ(didAdd, 1);
    EXPECT_EQ(editor.heard, 1);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Create Menus"));
    undo().undo();
    EXPECT_EQ(menus.getNumDiskMenus(), before);

    const QString a = makePicture("a.jpg", "white"), b = makePicture("b.jpg", "black");
    ASSERT_FALSE(a.isEmpty() || b.isEmpty());
    const uint32_t assetsBefore = DVDAssetFolderInterface(*project).getNumChildren(
        DVDAssetFolderInterface(*project).getMainAssetFolderID());
    EXPECT_TRUE(editor.makeMultipleMenus(*fileDrag({a, b})));
    EXPECT_EQ(menus.getNumDiskMenus(), before);
    QDeadlineTimer deadline(10000);
    while (menus.getNumDiskMenus() < before + 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(menus.getNumDiskMenus(), before + 2);
    DVDAssetFolderInterface bin(*project);
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore + 2);
    for (uint32_t i = 0; i < 2; ++i) {
        const DVDOID background = menus.getMenuVideoAssetID(menus.getDiskMenuID(before + i));
        EXPECT_EQ(bin.getPropertyName(background), i == 0 ? QStringLiteral("a.jpg") : QStringLiteral("b.jpg"));
    }
    EXPECT_EQ(editor.heard, 2);
    EXPECT_TRUE(panels->alerts.empty());
    // The delayed menus and their imports are one undo step of their own, complete once their turn
    // has ended (a new menu's default button style is a complex change, closed then).
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Create Menus"));
    undo().undo();
    EXPECT_EQ(menus.getNumDiskMenus(), before);
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore);
}

// A mixed drop stops at the first item that makes nothing: what was made stays, the answer is NO
// and the notifications still come once each. A track is made before its item is looked at, so the
// track of the unusable item stays, empty.
TEST_F(DropTargetManagerTest, MixedDropStopsAtTheFirstUnusableItem)
{
    const QList<DVDOID> videos = videoAssets(3);
    const QList<DVDOID> pictures = pictureAssets(3);
    ASSERT_FALSE(videos.contains(0) || pictures.contains(0));
    DVDTrackInterface tracks(*project);
    DVDMenuInterface menus(*project);
    const DVDOID existingTrack = tracks.getDiskTrackID(0);
    const DVDOID existingMenu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(existingMenu));

    const uint32_t tracksBefore = tracks.getNumDiskTracks();
    EXPECT_FALSE(editor.makeMultipleTracks(*itemDrag({videos[0], videos[1], existingMenu, videos[2]})));
    ASSERT_EQ(tracks.getNumDiskTracks(), tracksBefore + 3);
    EXPECT_EQ(clipAssets(tracks.getTrackVideoStreamID(tracks.getDiskTrackID(tracksBefore), 0)), QList<DVDOID>{videos[0]});
    EXPECT_EQ(clipAssets(tracks.getTrackVideoStreamID(tracks.getDiskTrackID(tracksBefore + 1), 0)), QList<DVDOID>{videos[1]});
    EXPECT_TRUE(clipAssets(tracks.getTrackVideoStreamID(tracks.getDiskTrackID(tracksBefore + 2), 0)).isEmpty());
    EXPECT_EQ(willAdd, 1);
    EXPECT_EQ(didAdd, 1);

    const uint32_t menusBefore = menus.getNumDiskMenus();
    EXPECT_FALSE(editor.makeMultipleMenus(*itemDrag({pictures[0], pictures[1], existingTrack, pictures[2]})));
    ASSERT_EQ(menus.getNumDiskMenus(), menusBefore + 2);
    EXPECT_EQ(menus.getMenuVideoAssetID(menus.getDiskMenuID(menusBefore)), pictures[0]);
    EXPECT_EQ(menus.getMenuVideoAssetID(menus.getDiskMenuID(menusBefore + 1)), pictures[1]);
    EXPECT_EQ(willAdd, 2);
    EXPECT_EQ(didAdd, 2);
    EXPECT_EQ(editor.heard, 2);
}

// Dropped files are imported at the end of the turn, then made into tracks: a video next to an
// audio file of its short name gets that audio too; one without stays silent.
TEST_F(DropTargetManagerTest, DroppedFilesAreImportedThenMadeIntoTracksAfterTheTurn)
{
    const QString intro = makeVideo("intro_NTSC_.m2v"), outro = makeVideo("outro.m2v");
    ASSERT_FALSE(intro.isEmpty() || outro.isEmpty());
    ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:duration=1", "-ar", "48000", "-ac", "2", "-c:a",
                           "ac3", "-b:a", "192k", path("intro.ac3")}));
    DVDTrackInterface tracks(*project);
    DVDAssetFolderInterface bin(*project);
    const uint32_t before = tracks.getNumDiskTracks();
    const uint32_t assetsBefore = bin.getNumChildren(bin.getMainAssetFolderID());

    EXPECT_TRUE(editor.makeMultipleTracks(*fileDrag({intro, outro})));
    EXPECT_EQ(tracks.getNumDiskTracks(), before);
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore);
    EXPECT_EQ(willAdd, 0);

    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore + 3);
    ASSERT_EQ(tracks.getNumDiskTracks(), before + 2);
    const DVDOID first = tracks.getDiskTrackID(before), second = tracks.getDiskTrackID(before + 1);
    const QList<DVDOID> introVideo = clipAssets(tracks.getTrackVideoStreamID(first, 0));
    ASSERT_EQ(introVideo.size(), 1);
    EXPECT_EQ(bin.getPropertyName(introVideo[0]), QStringLiteral("intro_NTSC_.m2v"));
    EXPECT_EQ(tracks.getPropertyName(first), QStringLiteral("intro"));
    const QList<DVDOID> introAudio = clipAssets(tracks.getTrackAudioStreamID(first, 0));
    ASSERT_EQ(introAudio.size(), 1);
    EXPECT_EQ(bin.getPropertyName(introAudio[0]), QStringLiteral("intro.ac3"));
    EXPECT_EQ(clipAssets(tracks.getTrackVideoStreamID(second, 0)).size(), 1);
    EXPECT_TRUE(clipAssets(tracks.getTrackAudioStreamID(second, 0)).isEmpty());
    EXPECT_EQ(willAdd, 1);
    EXPECT_EQ(didAdd, 1);
    EXPECT_EQ(editor.heard, 1);
    EXPECT_TRUE(panels->alerts.empty());
}

// A video whose name is as long as the file system allows, dropped as a file: the import waits for its
// parse, whose record beside it gets a name that fits, and the track is made.
TEST_F(DropTargetManagerTest, AVideoWithTheLongestNameIsImportedAndParsed)
{
    const QString name = QString(251, 'v') + ".m2v";
    const QString video = makeVideo(name);
    ASSERT_FALSE(video.isEmpty());
    DVDTrackInterface tracks(*project);
    const uint32_t before = tracks.getNumDiskTracks();
    EXPECT_TRUE(editor.makeMultipleTracks(*fileDrag({video})));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(tracks.getNumDiskTracks(), before + 1);
    const QList<DVDOID> assets = clipAssets(tracks.getTrackVideoStreamID(tracks.getDiskTrackID(before), 0));
    ASSERT_EQ(assets.size(), 1);
    EXPECT_EQ(DVDAssetFolderInterface(*project).getPropertyName(assets[0]), name);
    const QStringList records = QDir(path("PAR")).entryList({"*.par"}, QDir::Files);
    ASSERT_EQ(records.size(), 1) << records.join(", ").toStdString();
    EXPECT_LE(QFile::encodeName(records[0]).size(), 255);
    EXPECT_GT(QFileInfo(path("PAR/" + records[0])).size(), 0);
}

// Tracks, stories and slideshows share the disc's limit (99): near it the author is asked and
// Continue makes as many as fit, Cancel none; at it nothing happens and nobody is asked.
TEST_F(DropTargetManagerTest, TrackLimitAsksNearItAndRefusesAtIt)
{
    const QList<DVDOID> videos = videoAssets(1);
    ASSERT_NE(videos[0], 0u);
    const QList<DVDOID> five(5, videos[0]);
    DVDTrackInterface tracks(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    while (tracks.getNumDiskTracks() + tracks.getNumTrackStories(track) < 97)
        ASSERT_TRUE(isValidOID(tracks.newTrackStory(track)));

    panels->answers = {1}; // Cancel
    EXPECT_FALSE(editor.makeMultipleTracks(*itemDrag(five)));
    EXPECT_EQ(tracks.getNumDiskTracks(), 1u);
    panels->answers = {0}; // Continue
    EXPECT_TRUE(editor.makeMultipleTracks(*itemDrag(five)));
    EXPECT_EQ(tracks.getNumDiskTracks(), 3u);
    ASSERT_EQ(panels->alerts.size(), 2u);
    EXPECT_EQ(panels->alerts[1].buttons, (QStringList{"Continue", "Cancel"}));

    EXPECT_FALSE(editor.makeMultipleTracks(*itemDrag(five)));
    EXPECT_EQ(tracks.getNumDiskTracks(), 3u);
    EXPECT_EQ(panels->alerts.size(), 2u);
}

// What a drag is: the kinds of its files or items, mixed kinds are nothing, and a project-items
// payload that does not read is no drag at all (nothing is made of it).
TEST_F(DropTargetManagerTest, DragTypesOfFilesAndItems)
{
    const QString v1 = makeVideo("v1.m2v"), v2 = makeVideo("v2.m2v");
    const QString p1 = makePicture("p1.jpg", "red"), p2 = makePicture("p2.jpg", "blue");
    const QString text = path("notes.txt");
    ASSERT_TRUE(QFile(text).open(QIODevice::WriteOnly));
    ASSERT_FALSE(v1.isEmpty() || v2.isEmpty() || p1.isEmpty() || p2.isEmpty());
    struct Case {
        QStringList files;
        int32_t type;
    };
    const Case fileCases[] = {
        {{v1}, eDT_VIDEO},         {{v1, v2}, eDT_VIDEOS},       {{p1}, eDT_GRAPHIC},
        {{p1, p2}, eDT_GRAPHICS},  {{p1, text, p2}, eDT_GRAPHICS}, {{text, p1, p2}, eDT_NONE},
        {{v1, p1}, eDT_NONE},      {{text}, eDT_NONE},
    };
    for (const Case& c : fileCases) {
        SCOPED_TRACE(c.files.join(", ").toStdString());
        EXPECT_EQ(VEZIDragNDropManager::determineDragTypeFromSender(*fileDrag(c.files), *project), c.type);
    }

    const DVDOID video = importAsset(v1), picture = importAsset(p1), picture2 = importAsset(p2);
    const DVDOID track = DVDTrackInterface(*project).getDiskTrackID(0);
    struct ItemCase {
        QList<DVDOID> items;
        int32_t type;
    };
    const ItemCase itemCases[] = {
        {{video}, eDT_VIDEO}, {{picture, picture2}, eDT_GRAPHICS}, {{track}, eDT_TRACK}, {{video, picture}, eDT_NONE},
    };
    for (const ItemCase& c : itemCases)
        EXPECT_EQ(VEZIDragNDropManager::determineDragTypeFromSender(*itemDrag(c.items), *project), c.type);

    QMimeData garbage;
    garbage.setData(VEZIDragDropProjectItemsPboardType, "not a property list");
    garbage.setUrls({QUrl::fromLocalFile(v1)});
    EXPECT_EQ(VEZIDragNDropManager::determineDragTypeFromSender(garbage, *project), eDT_NONE);
    const uint32_t before = DVDTrackInterface(*project).getNumDiskTracks();
    EXPECT_FALSE(editor.makeMultipleTracks(garbage));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(DVDTrackInterface(*project).getNumDiskTracks(), before);
    EXPECT_EQ(willAdd, 0);
}

// The combined mask is read from the drag and must be the one of the items it carries: two menus
// that claim to be videos (a drag that would make tracks of them), or that give no mask, are refused,
// in the base classification and in the track editor's for its own clips alike.
TEST_F(DropTargetManagerTest, TheDragsCombinedMaskMustBeThatOfItsItems)
{
    DVDDiskInterface disk(*project);
    QList<VEZIProjectItem> items;
    for (int i = 0; i < 2; ++i)
        items << *VEZIProjectItem::projectItemFromOID(disk.newMenu(~0u), *project);
    const auto dragClaiming = [&](std::optional<uint64_t> mask, const QString& type) {
        QVariantMap form = VEZIProjectItem::propertyListRepresentationFromArray(items);
        if (mask)
            form.insert(VEZICombinedItemsDataTypeBitMaskKey, QVariant::fromValue<qulonglong>(*mask));
        else
            form.remove(VEZICombinedItemsDataTypeBitMaskKey);
        auto drag = std::make_unique<QMimeData>();
        drag->setData(type, Platform::dataFromPropertyList(form, Platform::PropertyListFormat::Binary).value());
        return drag;
    };
    struct Case {
        std::optional<uint64_t> mask;
        int32_t type;
    };
    const Case cases[] = {
        {kDVDMenu_ProjectItem, eDT_MENUS},
        {kDVDVideoAsset_ProjectItem, eDT_NONE},
        {kDVDMenu_ProjectItem | kDVDVideoAsset_ProjectItem, eDT_NONE},
        {std::nullopt, eDT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.value_or(0));
        EXPECT_EQ(VEZIDragNDropManager::determineDragTypeFromSender(*dragClaiming(c.mask, VEZIDragDropProjectItemsPboardType),
                                                                    *project),
                  c.type);
    }
    // The track editor's clip drags: menus claiming to be video clips are no clips.
    EXPECT_EQ(VEZITrackDropTargetManager::determineDragTypeFromSender(
                  *dragClaiming(kDVDVideoClip_ProjectItem, VEZIDragDropTrackItemsPboardType), *project),
              eDT_NONE);
}

// Held still over a track, the drag goes to the track drop manager's palette hooks: the marker one for
// a picture, video, track, menu or slideshow over a stream or clip, the track one otherwise (neither
// opens a palette); an unusable drag reaches neither.
TEST_F(DropTargetManagerTest, HoveringOverATrackChoosesItsPaletteHook)
{
    class HookRecorder : public VEZITrackDropTargetManager {
    public:
        HookRecorder(DVDOID track, VEZIProject& project) : VEZITrackDropTargetManager(track, project) {}
        QStringList chosen;

    protected:
        void setupTrackDropTargetWindow(int32_t type, const QPoint&) override { chosen << QStringLiteral("track %1").arg(type); }
        void setupMarkerDropTargetWindow(int32_t type, const QPoint&) override { chosen << QStringLiteral("marker %1").arg(type); }
    };
    const QString video = makeVideo("v.m2v"), audio = makeAC3("a.ac3");
    ASSERT_FALSE(video.isEmpty() || audio.isEmpty());
    const QString text = path("notes.txt");
    ASSERT_TRUE(QFile(text).open(QIODevice::WriteOnly));
    DVDTrackInterface tracks(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    tracks.createEmptyStreamsForTrack(track);
    const DVDOID stream = tracks.getTrackVideoStreamID(track, 0);
    ASSERT_TRUE(isValidOID(stream));
    struct Case {
        QString file;
        DVDOID subTarget;
        QString chosen;
    };
    const Case cases[] = {
        {video, stream, QStringLiteral("marker %1").arg(eDT_VIDEO)},
        {video, 0, QStringLiteral("track %1").arg(eDT_VIDEO)},
        {audio, stream, QStringLiteral("track %1").arg(eDT_AUDIO)},
        {text, stream, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        HookRecorder manager(track, *project);
        VEZIDragNDropManager& hooks = manager;
        hooks.createDropTargetWindow(*fileDrag({c.file}), QPoint(10, 20), c.subTarget, QPointF(3, 4));
        EXPECT_EQ(manager.chosen, c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen});
        EXPECT_EQ(manager.subTargetOID(), c.subTarget);
        EXPECT_EQ(manager.dropPoint(), QPointF(3, 4));
    }
}

// The drag types of one table: files (a movie with sound, a video and an audio in either order,
// folders) and the kind of manager the factory makes for them without a target or for a target.
TEST_F(DropTargetManagerTest, ClassificationAndFactoryTable)
{
    const QString movie = makeMovie("movie.avi"), video = makeVideo("v.m2v"), audio = makeAC3("a.ac3");
    const QString picture = makePicture("p.jpg", "red"), text = path("notes.txt");
    ASSERT_TRUE(QFile(text).open(QIODevice::WriteOnly));
    const QString pictures = makeFolder("pictures"), notes = makeFolder("notes");
    ASSERT_FALSE(movie.isEmpty() || video.isEmpty() || audio.isEmpty() || picture.isEmpty());
    ASSERT_TRUE(QFile::copy(picture, pictures + "/a.jpg"));
    ASSERT_TRUE(QFile::copy(text, notes + "/a.txt"));
    ASSERT_TRUE(QFile::copy(picture, notes + "/b.jpg"));
    struct Case {
        QStringList files;
        bool quick, pairCheck;
        int32_t type;
    };
    const Case cases[] = {
        {{movie}, true, false, eDT_VIDEO},
        {{movie}, true, true, eDT_VIDEOAUDIOPAIR},
        {{video}, true, true, eDT_VIDEO},
        {{audio}, true, false, eDT_AUDIO},
        {{video, audio}, true, false, eDT_VIDEOAUDIOPAIR},
        {{audio, video}, true, false, eDT_VIDEOAUDIOPAIR},
        {{video, audio, picture}, true, false, eDT_NONE},
        {{movie, audio}, true, false, eDT_NONE}, // the movie is audio too: no pair, and kinds differ
        {{picture, text, picture}, true, false, eDT_GRAPHICS},
        {{text, picture, picture}, true, false, eDT_NONE},
        {{notes}, true, false, eDT_DIRECTORY},   // the quick check does not look inside
        {{pictures}, false, false, eDT_DIRECTORY},
        {{notes}, false, false, eDT_NONE},       // its first visible entry is no picture
        {{pictures, notes}, true, false, eDT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(", ").toStdString() + (c.quick ? " quick" : "") + (c.pairCheck ? " pair" : ""));
        EXPECT_EQ(VEZIDragNDropManager::determineDragTypeFromSender(*fileDrag(c.files), *project, c.quick, c.pairCheck),
                  c.type);
    }

    // Without a target the drag type decides: 0x30206 tracks, 0x100028 menus, 0x10001000 slideshows.
    enum Kind { None, Track, Menu, Slides };
    const auto kindOf = [](const std::shared_ptr<VEZIDragNDropManager>& m) {
        if (!m)
            return None;
        if (dynamic_cast<VEZITrackDropTargetManager*>(m.get()))
            return Track;
        if (dynamic_cast<VEZIMenuDropTargetManager*>(m.get()))
            return Menu;
        return dynamic_cast<VEZISlideShowDropTargetManager*>(m.get()) ? Slides : None;
    };
    for (int32_t type = 0; type <= 34; ++type) {
        SCOPED_TRACE(type);
        const uint32_t bit = type < 32 ? 1u << type : 0;
        const Kind expected = bit & 0x30206 ? Track : bit & 0x100028 ? Menu : bit & 0x10001000 ? Slides : None;
        const auto manager = VEZIDragNDropManager::dragAndDropManagerForTargetOID(0, type, project);
        EXPECT_EQ(kindOf(manager), expected);
        if (manager)
            EXPECT_EQ(manager->targetOID(), 0u);
    }
    DVDTrackInterface tracks(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    const DVDOID slideshow = tracks.createSlideShow();
    ASSERT_TRUE(isValidOID(slideshow));
    tracks.addCreatedSlideShow(slideshow, ~0u);
    const DVDOID script = DVDDiskInterface(*project).newScript(~0u);
    struct TargetCase {
        DVDOID target;
        int32_t type;
        Kind kind;
        DVDOID managerTarget;
    };
    const TargetCase targets[] = {
        {track, eDT_NONE, Track, track},
        {slideshow, eDT_VIDEO, Slides, slideshow},
        {tracks.getParentID(track), eDT_GRAPHICS, Track, 0},
        {tracks.getParentID(slideshow), eDT_VIDEO, Slides, 0},
        {tracks.getDiskID(), eDT_GRAPHICS, Slides, 0},
        {tracks.getDiskID(), eDT_VIDEOCLIP, None, 0},
        {script, eDT_GRAPHICS, None, 0},
    };
    for (const TargetCase& c : targets) {
        SCOPED_TRACE(c.type);
        const auto manager = VEZIDragNDropManager::dragAndDropManagerForTargetOID(c.target, c.type, project);
        EXPECT_EQ(kindOf(manager), c.kind);
        if (manager)
            EXPECT_EQ(manager->targetOID(), c.managerTarget);
    }
    EXPECT_EQ(VEZIDragNDropManager::dragAndDropManagerForTargetOID(track, eDT_VIDEO, nullptr), nullptr);
}

// The audio of a video: a file of the video's short name beside it ("intro_PAL_.m2v" finds
// "intro.ac3"), never a movie file that holds video too; Ctrl inverts "FindMatchingAudio".
TEST_F(DropTargetManagerTest, PairingFindsTheAudioBesideTheVideo)
{
    const QString intro = makeVideo("intro_PAL_.m2v"), ac3 = makeAC3("intro.ac3");
    const QString scene = makeVideo("scene_NTSC_.m2v"), sceneMovie = makeMovie("scene.avi");
    ASSERT_FALSE(intro.isEmpty() || ac3.isEmpty() || scene.isEmpty() || sceneMovie.isEmpty());
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto holdCtrl = [&](bool held) {
        if (held)
            QTest::keyPress(window.windowHandle(), Qt::Key_Control, Qt::ControlModifier);
        else
            QTest::keyRelease(window.windowHandle(), Qt::Key_Control, Qt::NoModifier);
    };
    struct Case {
        QVariant preference; // "FindMatchingAudio"; none: unset
        bool ctrl;
        QString video, audio;
    };
    const Case cases[] = {
        {QVariant(), false, intro, ac3}, {QVariant(), true, intro, QString()}, {false, false, intro, QString()},
        {false, true, intro, ac3},       {QVariant(), false, scene, QString()},
    };
    VEZIUserPreferences preferences;
    for (const Case& c : cases) {
        SCOPED_TRACE((QFileInfo(c.video).fileName() + (c.ctrl ? " ctrl " : " ") + c.preference.toString()).toStdString());
        if (c.preference.isNull())
            Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("FindMatchingAudio"));
        else
            preferences.setFindMatchingAudio(c.preference.toBool());
        holdCtrl(c.ctrl);
        EXPECT_EQ(VEZIVideoAudioPair::findMatchingAudioPathForVideoPath(c.video, *project), c.audio);
        holdCtrl(false);
    }
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("FindMatchingAudio"));

    // A movie with sound pairs its own two assets; the imported pair of the video and its audio file.
    const auto movie = VEZIVideoAudioPair::pairWithVideoPath(sceneMovie, *project);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(VEZIDroppedFile::isAssetOfType(movie->videoID(), *project, DVDAsset::eASSETTYPE_VIDEO));
    EXPECT_TRUE(VEZIDroppedFile::isAssetOfType(movie->audioID(), *project, DVDAsset::eASSETTYPE_AUDIO));
    const auto pair = VEZIVideoAudioPair::pairWithVideoPath(intro, *project);
    ASSERT_TRUE(pair);
    EXPECT_EQ(DVDTrackInterface(*project).getPropertyName(pair->audioID()), QStringLiteral("intro.ac3"));
    EXPECT_EQ(VEZIVideoAudioPair::shortNameForAssetID(pair->videoID(), *project), QStringLiteral("intro"));
}

// Slides take "SlideLength" seconds of the disc's time (27027000 a second on NTSC), 5 when unset or
// not positive; a drop of pictures on the disc makes one new slideshow of them in drag order, one
// undo step; near 99 slides the author is asked, and Continue fills the slideshow to 99.
TEST_F(DropTargetManagerTest, PicturesBecomeSlidesOfTheSlideLength)
{
    const QList<DVDOID> pictures = pictureAssets(4);
    ASSERT_FALSE(pictures.contains(0));
    ASSERT_EQ(DVDDiskInterface(*project).getDVDTimePerSecond(), 27027000u);
    DVDTrackInterface tracks(*project);
    DVDClipInterface clips(*project);
    const uint32_t before = tracks.getNumDiskSlideShows();
    struct Case {
        QVariant seconds;
        uint64_t expected;
    };
    const Case cases[] = {{QVariant(), 5}, {3, 3}, {0, 5}, {-2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds.toString().toStdString());
        if (c.seconds.isNull())
            Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("SlideLength"));
        else
            VEZIUserPreferences().setSlideLength(c.seconds.toInt());
        auto manager = VEZIDragNDropManager::dragAndDropManagerForTargetOID(tracks.getDiskID(), eDT_GRAPHICS, project);
        ASSERT_TRUE(manager);
        EXPECT_TRUE(manager->performDefaultDragOperation(*itemDrag(pictures), 0, QPointF()));
        ASSERT_EQ(tracks.getNumDiskSlideShows(), before + 1);
        const DVDOID slideshow = tracks.getDiskSlideShowID(before);
        EXPECT_EQ(manager->addedItems(), QList<DVDOID>{slideshow});
        const DVDOID stream = tracks.getTrackVideoStreamID(slideshow, 0);
        EXPECT_EQ(clipAssets(stream), pictures);
        for (uint32_t i = 0; i < 4; ++i) {
            const DVDOID clip = DVDStreamInterface(*project).getStreamClipID(stream, i);
            EXPECT_EQ(clips.getClipDuration(clip), c.expected * 27027000u);
            EXPECT_EQ(clips.getClipStartTime(clip), i * c.expected * 27027000u);
        }
        EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Images to Slideshow"));
        undo().undo();
        EXPECT_EQ(tracks.getNumDiskSlideShows(), before);
        EXPECT_EQ(project->getObjectByID(slideshow), nullptr);
    }
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("SlideLength"));
    EXPECT_EQ(willAdd, 4);
    EXPECT_EQ(didAdd, 4);

    // 95 slides and 10 pictures: Cancel adds none, Continue the first 4.
    const DVDOID slideshow = tracks.createSlideShow();
    ASSERT_TRUE(isValidOID(slideshow));
    tracks.createEmptyStreamsForTrack(slideshow);
    tracks.addCreatedSlideShow(slideshow, ~0u);
    const DVDOID stream = tracks.getTrackVideoStreamID(slideshow, 0);
    for (int i = 0; i < 95; ++i)
        ASSERT_TRUE(isValidOID(tracks.newSlideshowClip(slideshow, pictures[0], DVDStreamInterface(*project).getStreamLength(stream))));
    QList<DVDOID> ten;
    for (int i = 0; i < 10; ++i)
        ten << pictures[1 + i % 3];
    const auto drop = [&] {
        return VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(slideshow, *project)
            ->performDefaultDragOperation(*itemDrag(ten), 0, QPointF());
    };
    panels->answers = {1};
    EXPECT_FALSE(drop());
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(stream), 95u);
    panels->answers = {0};
    EXPECT_TRUE(drop());
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(stream), 99u);
    EXPECT_EQ(clipAssets(stream).mid(95), ten.mid(0, 4));
    ASSERT_EQ(panels->alerts.size(), 2u);
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("There is not room for a slide for every picture."));
    EXPECT_EQ(panels->alerts[0].buttons, (QStringList{"Continue", "Cancel"}));
    // Full: Continue leaves no room, and nothing is added.
    panels->answers = {0};
    EXPECT_FALSE(drop());
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(stream), 99u);
}

// What a slideshow drop makes of folders and of drags that are no pictures: a folder of pictures
// becomes an asset folder of its name with its visible pictures, and a slideshow of them; a folder
// without pictures, audio or a movie make no slideshow at all and answer NO (audio unannounced).
TEST_F(DropTargetManagerTest, SlideshowDropsOfFoldersAndOtherKinds)
{
    const QString holiday = makeFolder("Holiday"), empty = makeFolder("Empty");
    const QString picture = makePicture("p.jpg", "green");
    ASSERT_FALSE(picture.isEmpty());
    for (const char* name : {"b.jpg", "a.jpg", "c.jpg", ".hidden.jpg"})
        ASSERT_TRUE(QFile::copy(picture, holiday + "/" + name));
    ASSERT_TRUE(QFile(holiday + "/readme.txt").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(holiday).mkdir("more"));
    ASSERT_TRUE(QFile(empty + "/readme.txt").open(QIODevice::WriteOnly));
    const QString audio = makeAC3("a.ac3"), movie = makeVideo("m.m2v");
    DVDTrackInterface tracks(*project);
    DVDAssetFolderInterface bin(*project);
    const uint32_t before = tracks.getNumDiskSlideShows();
    const uint32_t binBefore = bin.getNumChildren(bin.getMainAssetFolderID());
    struct Case {
        QString file;
        bool result;
        int slides;
        int alerts;
        int notes;
    };
    const Case cases[] = {
        {empty, false, 0, 1, 1}, {audio, false, 0, 0, 0}, {movie, false, 0, 0, 1}, {holiday, true, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        panels->alerts.clear();
        willAdd = didAdd = 0;
        auto manager = VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(0, *project);
        EXPECT_EQ(manager->performDefaultDragOperation(*fileDrag({c.file}), 0, QPointF()), c.result);
        EXPECT_EQ(int(panels->alerts.size()), c.alerts);
        EXPECT_EQ(willAdd, c.notes);
        EXPECT_EQ(didAdd, c.notes);
        EXPECT_EQ(tracks.getNumDiskSlideShows(), before + (c.slides ? 1 : 0));
    }
    ASSERT_EQ(tracks.getNumDiskSlideShows(), before + 1);
    const DVDOID slideshow = tracks.getDiskSlideShowID(before);
    const QList<DVDOID> assets = clipAssets(tracks.getTrackVideoStreamID(slideshow, 0));
    ASSERT_EQ(assets.size(), 3);
    const DVDOID assetFolder = bin.getParentID(assets[0]);
    EXPECT_EQ(bin.getPropertyName(assetFolder), QStringLiteral("Holiday"));
    EXPECT_EQ(bin.getParentID(assetFolder), bin.getMainAssetFolderID());
    // Nothing else came into the bin: no folder for the folder without pictures, no refused file.
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), binBefore + 1);
    QStringList names;
    for (DVDOID asset : assets)
        names << bin.getPropertyName(asset);
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    undo().undo();
    EXPECT_EQ(tracks.getNumDiskSlideShows(), before);
    EXPECT_EQ(project->getObjectByID(assetFolder), nullptr);

    // With 99 tracks, stories and slideshows on the disc a drop makes no slideshow and imports nothing.
    const DVDOID track = tracks.getDiskTrackID(0);
    while (tracks.getNumDiskTracks() + tracks.getNumTrackStories(track) + tracks.getNumDiskSlideShows() < 99)
        ASSERT_TRUE(isValidOID(tracks.newTrackStory(track)));
    const uint32_t binFull = bin.getNumChildren(bin.getMainAssetFolderID());
    EXPECT_FALSE(VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(0, *project)
                     ->performDefaultDragOperation(*fileDrag({picture}), 0, QPointF()));
    EXPECT_EQ(tracks.getNumDiskSlideShows(), before);
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), binFull);
}

// Drops on a track answer what happened: a video on the audio stream adds nothing (NO), a video on
// a clip replaces the clip's asset (YES), a locked stream refuses (NO, "TrackAddAssetsError"), an
// audio file is appended to the first audio stream after the drop returned.
TEST_F(DropTargetManagerTest, DropsOnATrackAnswerWhatHappened)
{
    const QList<DVDOID> videos = videoAssets(2);
    ASSERT_FALSE(videos.contains(0));
    const QString audio = makeAC3("music.ac3");
    ASSERT_FALSE(audio.isEmpty());
    DVDTrackInterface tracks(*project);
    DVDStreamInterface streams(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    tracks.createEmptyStreamsForTrack(track);
    const DVDOID videoStream = tracks.getTrackVideoStreamID(track, 0), audioStream = tracks.getTrackAudioStreamID(track, 0);
    const auto drop = [&](const QMimeData& drag, DVDOID subTarget) {
        return VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(track, *project)
            ->performDefaultDragOperation(drag, subTarget, QPointF());
    };
    ASSERT_TRUE(drop(*itemDrag({videos[0]}), 0));
    ASSERT_EQ(clipAssets(videoStream), QList<DVDOID>{videos[0]});
    const DVDOID clip = streams.getStreamClipID(videoStream, 0);

    struct Case {
        const char* what;
        DVDOID video, subTarget;
        bool locked, result;
        QList<DVDOID> videoClips;
    };
    const Case cases[] = {
        {"video on the audio stream", videos[1], audioStream, false, false, {videos[0]}},
        {"video on a clip", videos[1], clip, false, true, {videos[1]}},
        {"video on a locked stream", videos[0], videoStream, true, false, {videos[1]}},
        {"video appended", videos[0], videoStream, false, true, {videos[1], videos[0]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        streams.setStreamLocked(videoStream, c.locked);
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_EQ(drop(*itemDrag({c.video}), c.subTarget), c.result);
        EXPECT_EQ(clipAssets(videoStream), c.videoClips);
        const DVDErrorPtr error = DVDErrorContext::currentErrorContext().currentError();
        EXPECT_EQ(error ? error->message() : QString(),
                  c.result ? QString() : QStringLiteral("Some of the dropped items could not be added to the track."));
        streams.setStreamLocked(videoStream, false);
    }
    DVDErrorContext::currentErrorContext().clear();
    EXPECT_TRUE(clipAssets(audioStream).isEmpty());
    EXPECT_TRUE(drop(*fileDrag({audio}), 0));
    EXPECT_TRUE(clipAssets(audioStream).isEmpty());
    ASSERT_TRUE(waitFor([&] { return !clipAssets(audioStream).isEmpty(); }));
    EXPECT_EQ(tracks.getPropertyName(clipAssets(audioStream)[0]), QStringLiteral("music.ac3"));
    EXPECT_TRUE(panels->alerts.empty());

    // Through an outline (the module's drop): what could not be added is shown, titled.
    streams.setStreamLocked(audioStream, true);
    EXPECT_TRUE(editor.performDropOnTarget(*fileDrag({audio}), track, eDT_AUDIO));
    ASSERT_TRUE(waitFor([&] { return !panels->alerts.empty(); }));
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("The dropped items could not be added"));
    EXPECT_EQ(panels->alerts[0].message, QStringLiteral("Some of the dropped items could not be added to the track."));
    EXPECT_EQ(clipAssets(audioStream).size(), 1);
    EXPECT_FALSE(DVDErrorContext::currentErrorContext().currentError());
}

// A dropped file that passes the quick type test but does not import is named in the one alert;
// what did import is made into slides, and one undo takes back the drop with its imports. A drag
// that is nothing usable makes no tracks and says so.
TEST_F(DropTargetManagerTest, AFailedImportIsNamedAndTheRestIsMade)
{
    const QString red = makePicture("red.png", "red"), blue = makePicture("blue.png", "blue"), bad = path("broken.jpg");
    ASSERT_FALSE(red.isEmpty() || blue.isEmpty());
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    }
    ASSERT_TRUE(VEZIDroppedFile::isPicture(bad, *project));
    DVDTrackInterface tracks(*project);
    DVDAssetFolderInterface bin(*project);
    const uint32_t before = tracks.getNumDiskSlideShows();
    const uint32_t assetsBefore = bin.getNumChildren(bin.getMainAssetFolderID());
    auto manager = VEZIDragNDropManager::dragAndDropManagerForTargetOID(0, eDT_GRAPHICS, project);
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->performDefaultDragOperation(*fileDrag({red, bad, blue}), 0, QPointF()));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("Import Error"));
    EXPECT_TRUE(panels->alerts[0].message.contains(QStringLiteral("broken.jpg"))) << panels->alerts[0].message.toStdString();
    EXPECT_FALSE(panels->alerts[0].message.contains(QStringLiteral("red.png")));
    ASSERT_EQ(tracks.getNumDiskSlideShows(), before + 1);
    QStringList names;
    for (DVDOID asset : clipAssets(tracks.getTrackVideoStreamID(tracks.getDiskSlideShowID(before), 0)))
        names << bin.getPropertyName(asset);
    EXPECT_EQ(names, (QStringList{"red.png", "blue.png"}));
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore + 2);
    undo().undo();
    EXPECT_EQ(tracks.getNumDiskSlideShows(), before);
    EXPECT_EQ(bin.getNumChildren(bin.getMainAssetFolderID()), assetsBefore);

    const uint32_t tracksBefore = tracks.getNumDiskTracks();
    EXPECT_FALSE(editor.makeMultipleTracks(*fileDrag({path("notes.txt"), red})));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getNumDiskTracks(), tracksBefore);
}

} // namespace
