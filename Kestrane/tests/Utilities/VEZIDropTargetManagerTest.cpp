// Tracks and menus made from dropped items through the project editor: project items of assets
// made by ffmpeg at test time, and the files themselves, imported first.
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
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIMenuDropTargetManager.h"
#include "Utilities/VEZITrackDropTargetManager.h"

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
        Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
        center.addObserver(this, QAVDropManagerWillAddItemsNotification, nullptr, [this](const Platform::Notification&) {
            ++willAdd;
            stoppedWhileAdding = document->projectNotificationsStopped();
        });
        center.addObserver(this, QAVDropManagerDidAddItemsNotification, nullptr, [this](const Platform::Notification& n) {
            ++didAdd;
            lastManager = n.object;
            added = static_cast<const VEZIDragNDropManager*>(n.object)->addedItems();
        });
    }
    void TearDown() override
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(this);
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
    static std::unique_ptr<QMimeData> fileDrag(const QStringList& files)
    {
        auto drag = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        drag->setUrls(urls);
        return drag;
    }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }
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
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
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

} // namespace
