// The menu drop target manager's answer to a proposed drop, over every drag type, for a standard menu,
// its button, text object and drop zone, and a layered menu and its button; the actions of plain drops
// and the palette's choices; plain drops run through the project.
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZIMenuDropTargetManager.h"

#include <QFile>
#include <QFont>
#include <QUrl>

#include <QImage>
#include <QMimeData>
#include <QTest>

namespace {

class MenuDropTargetsTest : public WorkspaceFixture {};

} // namespace

TEST_F(MenuDropTargetsTest, EachKindOfTargetTakesItsOwnDragTypes)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.newMenu(~0u);
    const DVDOID button = menus.newMenuButton(menu, -1);
    const DVDOID text = menus.newMenuTextObject(menu, -1);
    const DVDOID zone = menus.newMenuDropZone(menu, -1);
    ASSERT_TRUE(isValidOID(menu) && isValidOID(button) && isValidOID(text) && isValidOID(zone));
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);

    const std::vector<int32_t> layered{1, 3, 5, 6, 8, 10, 12, 17, 25, 26, 28};
    const auto in = [](const std::vector<int32_t>& set, int32_t t) { return std::find(set.begin(), set.end(), t) != set.end(); };
    for (int32_t t = 0; t <= 33; ++t) {
        SCOPED_TRACE(t);
        const auto takes = [&](DVDOID target, bool isLayered) { return manager->validateDrop(t, target, isLayered) != 0; };
        EXPECT_EQ(takes(menu, false), t != 0) << "a standard menu takes every drag";
        EXPECT_EQ(takes(menu, true), in(layered, t)) << "a layered menu takes the layered set";
        EXPECT_EQ(takes(button, true), in(layered, t)) << "so does a layered button";
        EXPECT_EQ(takes(text, false), t == 23) << "a text object takes only text styles";
        EXPECT_EQ(takes(zone, false), in({1, 3, 4, 5, 24}, t)) << "a drop zone";
        EXPECT_EQ(takes(button, false), t != 0 && !in({9, 11, 16, 21, 24}, t)) << "a standard button";
    }
    // Anything but a menu or one of its objects takes nothing.
    EXPECT_EQ(manager->validateDrop(3, DVDDiskInterface(project).getDiskID(), false), 0);
    EXPECT_EQ(manager->validateDrop(3, 0, false), 0);
}

// The default action of a plain drop, and the palette the same drag opens over each kind of target,
// named by their actions and texts, the default first.
TEST_F(MenuDropTargetsTest, APlainDropAndThePaletteOfferTheActionsOfTheTargetKind)
{
    using A = VEZIMenuDropAction;
    using K = VEZIMenuDropTargetKind;
    using M = VEZIMenuDropTargetManager;
    const auto mains = [](K kind, int32_t t, bool buttons = false, bool audio = false) {
        QStringList texts;
        for (const VEZIMenuDropChoice& c : M::paletteChoices(M::paletteKind(kind, t), t, buttons, audio))
            texts << QString::fromLatin1(c.mainKey) + (*c.subKey ? QStringLiteral("/") + QString::fromLatin1(c.subKey) : QString());
        return texts;
    };
    struct Case { K kind; int32_t type; A plain; QStringList palette; };
    const Case cases[] = {
        {K::standardMenu, eDT_GRAPHIC, A::setBackground,
         {"Set Background", "Set Overlay", "Create Button", "Create Drop Zone", "Create Button and Menu"}},
        {K::dropZone, eDT_GRAPHIC, A::setGraphic, {"Set Asset", "Create Button"}},
        {K::textObject, eDT_GRAPHIC, A::none, {}},
        {K::layeredButton, eDT_LAYEREDGRAPHIC, A::setLink, {"Create Standard Menu", "Create Layered Menu"}},
        {K::layeredButton, eDT_DIRECTORY, A::setLink, {"Create Button and Slideshow/Connect to Slideshow"}},
        {K::standardButton, eDT_BUTTONSTYLE, A::applyStyleToButton, {"Apply to Button"}},
        {K::standardMenu, eDT_SUBTITLECLIP, A::none, {}},
        {K::standardMenu, eDT_TRACKS, A::createButtonsWithLink, {"Create Buttons/Connect to Tracks"}},
        {K::layeredMenu, eDT_THEME, A::none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.type);
        EXPECT_EQ(M::defaultAction(c.kind, c.type), c.plain);
        EXPECT_EQ(mains(c.kind, c.type), c.palette);
    }
    // The palette's default is the plain drop's action wherever both exist.
    for (K kind : {K::standardMenu, K::standardButton, K::textObject, K::dropZone, K::layeredMenu, K::layeredButton})
        for (int32_t t = 1; t <= 28; ++t) {
            if (M::paletteKind(kind, t) != kind)
                continue;
            const auto choices = M::paletteChoices(kind, t, false, false);
            if (!choices.empty())
                EXPECT_EQ(choices.front().action, M::defaultAction(kind, t)) << int(kind) << " " << t;
        }
    // The menu's audio adds a choice; its buttons name the chapter index.
    EXPECT_EQ(mains(K::standardMenu, eDT_AUDIO), QStringList{"Set Audio"});
    EXPECT_EQ(mains(K::standardMenu, eDT_AUDIO, false, true), (QStringList{"Set Audio", "AddAudioKey"}));
    EXPECT_EQ(mains(K::standardMenu, eDT_VIDEO).last(), "CreateChapterIndex/Make Connections");
    EXPECT_EQ(mains(K::standardMenu, eDT_VIDEO, true).last(), "Create Button and Chapter Index/Make Connections");
    // A drop on a menu shown in another module.
    EXPECT_EQ(M::moduleAction(true, eDT_GRAPHIC), A::setOverlay);
    EXPECT_EQ(M::moduleAction(false, eDT_TRACK), A::none);
}

// A picture dragged from the bin onto a menu: the plain drop sets the background 0.01 s later as one
// undo step; a drag the menu has no action for is refused and changes nothing; a drop on no menu makes
// one only for a drag that a menu takes.
TEST_F(MenuDropTargetsTest, APlainDropOfAPictureSetsTheBackgroundAsOneUndoStep)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.newMenu(~0u);
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 60));
    const QString file = path(QStringLiteral("Backdrop.png"));
    ASSERT_TRUE(picture.save(file));
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
    ASSERT_TRUE(isValidOID(asset));
    QMimeData drag;
    VEZIProjectItem::writeToMimeData(drag, {*VEZIProjectItem::projectItemFromOID(asset, project)});

    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
    ASSERT_TRUE(manager->performDefaultDragOperation(drag, 0, QPointF()));
    EXPECT_EQ(manager->dropPoint(), QPointF(100, 100)) << "the zero point stands for a point inside the menu";
    EXPECT_NE(menus.getMenuVideoAssetID(menu), asset) << "nothing changes inside the drop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getMenuVideoAssetID(menu) == asset; }, 20000)) << menus.getMenuVideoAssetID(menu);
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(isValidOID(menus.getMenuVideoAssetID(menu)));

    QMimeData nothing;
    nothing.setText(QStringLiteral("plain text"));
    EXPECT_FALSE(manager->performDefaultDragOperation(nothing, 0, QPointF()));

    const uint32_t before = DVDDiskInterface(project).getNumDiskMenus();
    const auto noMenu = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(0, project);
    QMimeData subtitle;
    EXPECT_FALSE(noMenu->performDefaultDragOperation(subtitle, 0, QPointF(5, 5)));
    EXPECT_EQ(DVDDiskInterface(project).getNumDiskMenus(), before) << "no stray menu for a refused drag";
    ASSERT_TRUE(noMenu->performDefaultDragOperation(drag, 0, QPointF(5, 5)));
    EXPECT_EQ(DVDDiskInterface(project).getNumDiskMenus(), before + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getMenuVideoAssetID(noMenu->targetOID()) == asset; }, 20000)) << menus.getMenuVideoAssetID(noMenu->targetOID());
}

// A 10-second track dropped near the menu's bottom-right corner: a 180 x 120 button moved inside the
// menu, showing the track 4 seconds in, named after it and leading to it, and the track comes back to
// it. Dropped on a button reading "Play", the button leads to the track and is named "Intro"; its text
// stays. Each drop is one step to undo. A clip that starts later in its movie than 4 s shows its own
// start, and a button dropped near the top-left corner keeps its place.
TEST_F(MenuDropTargetsTest, ATrackDroppedOnAMenuMakesALinkedButtonOrLinksTheButtonUnderIt)
{
    VEZIProject& project = *document->project();
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(project, path("Intro.m2v"), 300));
    DVDTrackInterface tracks(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    tracks.setTrackName(track, QStringLiteral("Intro"));
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    const DVDOID menu = menus.newMenu(~0u);
    const DVDOID play = menus.newMenuButton(menu, -1);
    const QFont font(QStringLiteral("Helvetica"), 20);
    buttons.setButtonText(play, DVDStyledText(QStringLiteral("Play"), {{kDVDFontAttribute, font}}));
    buttons.setButtonRect(play, QRectF(50, 50, 100, 40));
    QMimeData drag;
    VEZIProjectItem::writeToMimeData(drag, {*VEZIProjectItem::projectItemFromOID(track, project)});
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
    Platform::EndOfTurnQueue::instance().drain();
    project.getUndoManager()->getKorrelUndoManager()->endAutoGroup();

    ASSERT_TRUE(manager->performDefaultDragOperation(drag, 0, QPointF(650, 400)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 2u; }, 20000)) << menus.getNumMenuButtons(menu);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID made = menus.getMenuButtonID(menu, 1);
    const auto spec = DVDVisualContentInterface(project).getResolutionSpec(menu);
    ASSERT_TRUE(spec);
    EXPECT_EQ(buttons.getButtonRect(made), QRectF(spec->width() - 180.0, spec->height() - 120.0, 180, 120));
    EXPECT_EQ(buttons.getButtonTarget(made), track);
    EXPECT_EQ(buttons.getButtonName(made), QStringLiteral("Intro"));
    const uint64_t startFrame = buttons.getButtonStartFrame(made);
    const DVDOID shown = buttons.getButtonContentAsset(made);
    EXPECT_TRUE(isValidOID(buttons.getButtonContentAsset(made)));
    EXPECT_EQ(tracks.getTrackEndTarget(track), made) << "the track comes back to its button";

    ASSERT_TRUE(manager->performDefaultDragOperation(drag, play, QPointF(60, 60)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons.getButtonTarget(play) == uint64_t(track); }, 20000)) << buttons.getButtonTarget(play);
    EXPECT_TRUE(buttons.getButtonName(play).startsWith(QStringLiteral("Intro"))) << "named after the track";
    EXPECT_EQ(buttons.getButtonText(play).string(), QStringLiteral("Play")) << "linking keeps the button's text";
    EXPECT_EQ(tracks.getTrackEndTarget(track), made) << "a track's end target is never replaced";

    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Set Asset"));
    undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_NE(buttons.getButtonTarget(play), uint64_t(track));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Button"));
    undo->undo();
    EXPECT_EQ(menus.getNumMenuButtons(menu), 1u);

    // The button showed the frame 4 s in, as the model keeps a start frame (on a picture it can show).
    const uint64_t second = DVDDiskInterface(project).getDVDTimePerSecond();
    const DVDOID probe = menus.newMenuButton(menus.newMenu(~0u), -1);
    buttons.setButtonContentAsset(probe, shown);
    buttons.setButtonStartFrame(probe, 4 * second);
    EXPECT_EQ(startFrame, buttons.getButtonStartFrame(probe));
    EXPECT_GT(startFrame, 0u);

    // A clip of 4.2 s that starts 5.5 s into its movie shows its own start; a drop near the top-left
    // corner keeps its place.
    const DVDOID clip = tracks.getTrackFirstVideoClip(track);
    DVDClipInterface(project).setClipDuration(clip, second * 21 / 5);
    auto* clipObject = dynamic_cast<DVDClip*>(MethodsFromInterfaceLayer(project).getDataObject(clip));
    ASSERT_NE(clipObject, nullptr);
    clipObject->setAssetOffset(second * 11 / 2);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_GT(DVDClipInterface(project).getClipDuration(clip), 4 * second);
    const uint64_t clipStart = DVDClipInterface(project).getClipAssetOffset(clip);
    ASSERT_GT(clipStart, 5 * second);
    const uint32_t count = menus.getNumMenuButtons(menu);
    ASSERT_TRUE(manager->performDefaultDragOperation(drag, 0, QPointF(5, 5)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == count + 1; }, 20000)) << menus.getNumMenuButtons(menu);
    const DVDOID corner = menus.getMenuButtonID(menu, count);
    EXPECT_EQ(buttons.getButtonRect(corner), QRectF(5, 5, 180, 120));
    buttons.setButtonStartFrame(probe, clipStart);
    EXPECT_EQ(buttons.getButtonStartFrame(corner), buttons.getButtonStartFrame(probe)) << "the clip's own start";
    EXPECT_NE(buttons.getButtonStartFrame(corner), startFrame);
}

// "Create Button and Menu" chosen in the palette for a picture: the picture becomes a new menu's
// background and a new button leads to that menu; one undo removes both.
TEST_F(MenuDropTargetsTest, ThePalettesCreateButtonAndMenuMakesTheMenuAndItsButton)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.newMenu(~0u);
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(QColor(200, 180, 40));
    ASSERT_TRUE(picture.save(path("Gallery.png")));
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(path("Gallery.png"))});
    const uint32_t menusBefore = DVDDiskInterface(project).getNumDiskMenus();
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
    Platform::EndOfTurnQueue::instance().drain();
    VEZIDropTargetManager palette;
    palette.setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    manager->createDropTargetWindow(drag, QPoint(300, 300), 0, QPointF(200, 150), &palette);
    ASSERT_EQ(palette.targets().size(), 5u);
    VEZIDropTargetView* choice = palette.targets()[4];
    ASSERT_EQ(choice->choice().mainText, QStringLiteral("Create Button and Menu"));
    choice->performDrop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 1u; }, 20000)) << menus.getNumMenuButtons(menu);
    ASSERT_EQ(DVDDiskInterface(project).getNumDiskMenus(), menusBefore + 1);
    const DVDOID made = menus.getDiskMenuID(menusBefore);
    EXPECT_EQ(DVDButtonInterface(project).getButtonTarget(menus.getMenuButtonID(menu, 0)), made);
    EXPECT_TRUE(isValidOID(menus.getMenuVideoAssetID(made)));

    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(project.getUndoManager()->getKorrelUndoManager()->undoActionName(), QStringLiteral("Create Button"));
    project.getUndoManager()->getKorrelUndoManager()->undo();
    EXPECT_EQ(menus.getNumMenuButtons(menu), 0u);
    EXPECT_EQ(DVDDiskInterface(project).getNumDiskMenus(), menusBefore);
}

// Linked buttons for dropped media: a video file fills the new project's empty first track, named
// after the video, and the button leads to it; three pictures become a slideshow of three slides of
// the default length, and the button leads to that; 120 pictures are cut to 99 once the author agrees.
TEST_F(MenuDropTargetsTest, DroppedMediaBecomeATrackOrASlideshowForTheLinkedButton)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    DVDTrackInterface tracks(project);
    const DVDOID menu = menus.newMenu(~0u);
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(path("Holiday.m2v"), 45));
    const uint32_t tracksBefore = tracks.getNumDiskTracks();
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
    VEZIDropTargetManager palette;
    palette.setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    const auto choose = [&](const QMimeData& drag, const QString& text) {
        manager->createDropTargetWindow(drag, QPoint(300, 300), 0, QPointF(100, 100), &palette);
        for (VEZIDropTargetView* target : palette.targets())
            if (target->choice().mainText == text) {
                target->performDrop();
                return true;
            }
        palette.destroyTargetWindow();
        return false;
    };

    QMimeData video;
    video.setUrls({QUrl::fromLocalFile(path("Holiday.m2v"))});
    ASSERT_TRUE(choose(video, QStringLiteral("Create Button and Track")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 1u; }, 20000)) << menus.getNumMenuButtons(menu);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getNumDiskTracks(), tracksBefore) << "the empty first track is filled";
    const DVDOID track = tracks.getDiskTrackID(0);
    EXPECT_EQ(buttons.getButtonTarget(menus.getMenuButtonID(menu, 0)), track);
    EXPECT_EQ(tracks.getTrackName(track), QStringLiteral("Holiday"));
    EXPECT_EQ(tracks.getTrackEndTarget(track), menu) << "the track comes back to the menu";

    QMimeData pictures;
    QList<QUrl> urls;
    for (int i = 0; i < 3; ++i) {
        QImage picture(720, 480, QImage::Format_RGB32);
        picture.fill(QColor(40 * i, 90, 160));
        const QString file = path(QStringLiteral("Slide%1.png").arg(i));
        ASSERT_TRUE(picture.save(file));
        urls << QUrl::fromLocalFile(file);
    }
    pictures.setUrls(urls);
    ASSERT_TRUE(choose(pictures, QStringLiteral("Create Button and Slideshow")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 2u; }, 20000)) << menus.getNumMenuButtons(menu);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID slideshow = buttons.getButtonTarget(menus.getMenuButtonID(menu, 1));
    ASSERT_EQ(MethodsFromInterfaceLayer(project).getClassID(slideshow), eDVDSlideShow_CLASSID);
    const DVDOID stream = tracks.getTrackVideoStreamID(slideshow, 0);
    EXPECT_EQ(DVDStreamInterface(project).getNumStreamClips(stream), 3u);
    EXPECT_EQ(DVDStreamInterface(project).getStreamLength(stream),
              3 * VEZIDragNDropManager::defaultSlideDuration(project));

    // 120 pictures for one slideshow: asked once; Cancel makes nothing, Continue a slideshow of the
    // first 99, 5 seconds each (135,135,000 on an NTSC disc).
    QList<VEZIProjectItem> many;
    for (int i = 0; i < 120; ++i) {
        const DVDOID clip = DVDStreamInterface(project).getStreamClipID(stream, uint32_t(i % 3));
        many << *VEZIProjectItem::projectItemFromOID(DVDClipInterface(project).getClipAssetID(clip), project);
    }
    QMimeData manyDrag;
    VEZIProjectItem::writeToMimeData(manyDrag, many);
    const uint32_t showsBefore = tracks.getNumDiskSlideShows();
    panels->answers = {1};
    ASSERT_TRUE(choose(manyDrag, QStringLiteral("Create Button and Slideshow")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels->alerts.size() == size_t(1); }, 20000)) << panels->alerts.size();
    QTest::qWait(50);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getNumDiskSlideShows(), showsBefore) << "declined: no slideshow";
    EXPECT_EQ(menus.getNumMenuButtons(menu), 2u) << "and no button";
    panels->answers = {0};
    ASSERT_TRUE(choose(manyDrag, QStringLiteral("Create Button and Slideshow")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 3u; }, 20000)) << menus.getNumMenuButtons(menu);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(panels->alerts.size(), 2u) << "asked once for the drop";
    ASSERT_EQ(DVDDiskInterface(project).getDVDTimePerSecond(), 27027000u);
    const DVDOID cut = tracks.getTrackVideoStreamID(buttons.getButtonTarget(menus.getMenuButtonID(menu, 2)), 0);
    ASSERT_EQ(DVDStreamInterface(project).getNumStreamClips(cut), 99u);
    for (uint32_t i = 0; i < 99; i += 49)
        EXPECT_EQ(DVDClipInterface(project).getClipDuration(DVDStreamInterface(project).getStreamClipID(cut, i)),
                  135135000u);
}

// A file that is neither picture nor video makes no menu, and the author is told which file it was.
TEST_F(MenuDropTargetsTest, AFileThatMakesNoMenuIsNamedInAnError)
{
    VEZIProject& project = *document->project();
    QFile notes(path("Notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    const uint32_t before = DVDDiskInterface(project).getNumDiskMenus();
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(0, project);
    EXPECT_FALSE(manager->createMenuFromPath(path("Notes.txt")));
    QCoreApplication::processEvents();
    EXPECT_EQ(DVDDiskInterface(project).getNumDiskMenus(), before);
    ASSERT_FALSE(panels->alerts.empty());
    EXPECT_TRUE(panels->alerts.back().message.contains(QStringLiteral("Notes.txt")));
}

// A story dropped on a menu: the new button leads to the story, shows where its first entry starts,
// and the story comes back to it. A story without an entry makes no button, and the author is told
// why. A theme chosen as "Create Button and Menu": a new menu in the theme, a button leading to it and
// the theme's "_UP_" button leading back; one undo takes all of it.
TEST_F(MenuDropTargetsTest, StoriesAndThemesGiveLinkedButtons)
{
    VEZIProject& project = *document->project();
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(project, path("Tour.m2v"), 150));
    DVDTrackInterface tracks(project);
    DVDStoryInterface stories(project);
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, 3 * 15 * 900900)));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(tracks.getNumTrackChapters(track), 2u);
    const DVDOID story = tracks.newTrackStory(track);
    const DVDOID empty = tracks.newTrackStory(track);
    ASSERT_TRUE(isValidOID(story) && isValidOID(empty));
    stories.setStoryName(story, QStringLiteral("Highlights"));
    const DVDOID entry = stories.newStoryEntry(story, -1);
    const DVDOID chapter = tracks.getTrackChapterID(track, 1);
    stories.setEntryMarkerRef(entry, chapter);
    const DVDOID menu = menus.newMenu(~0u);
    // A new project's Menu key shows its first menu, where the story would go back to; with none set
    // the story's comes to the button made for it.
    DVDDiskInterface(project).setDiskMenuTarget(0);
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    const auto dragOf = [&](DVDOID oid) {
        auto drag = std::make_unique<QMimeData>();
        VEZIProjectItem::writeToMimeData(*drag, {*VEZIProjectItem::projectItemFromOID(oid, project)});
        return drag;
    };

    ASSERT_TRUE(manager->performDefaultDragOperation(*dragOf(story), 0, QPointF(40, 40)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 1u; }, 20000)) << menus.getNumMenuButtons(menu);
    const DVDOID made = menus.getMenuButtonID(menu, 0);
    EXPECT_EQ(buttons.getButtonTarget(made), story);
    EXPECT_EQ(buttons.getButtonName(made), QStringLiteral("Highlights"));
    EXPECT_EQ(stories.getStoryEndTarget(story, false), made);
    EXPECT_EQ(stories.getStoryMenuTarget(story, false), made);
    uint64_t offset = 0;
    const DVDOID asset = tracks.GetTrackMarkerClipAssetIDAndOffset(track, chapter, &offset);
    ASSERT_TRUE(isValidOID(asset));
    EXPECT_EQ(buttons.getButtonContentAsset(made), asset);
    EXPECT_GT(offset, 0u);
    EXPECT_EQ(buttons.getButtonStartFrame(made), offset) << "the button shows where the story starts";

    ASSERT_TRUE(manager->performDefaultDragOperation(*dragOf(empty), 0, QPointF(300, 40)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels->alerts.size() == size_t(1); }, 20000)) << panels->alerts.size();
    EXPECT_EQ(panels->alerts.back().title, QStringLiteral("Connection failed."));
    EXPECT_EQ(panels->alerts.back().buttons, QStringList{"OK"});
    EXPECT_EQ(menus.getNumMenuButtons(menu), 1u) << "no button for a story without an entry";

    // A theme captured from a menu with a way up.
    const DVDOID source = menus.newMenu(~0u);
    for (const char* name : {"Play", "_UP_"}) {
        const DVDOID b = menus.newMenuButton(source, -1);
        buttons.setButtonName(b, QString::fromLatin1(name));
        buttons.setButtonRect(b, QRectF(name[0] == 'P' ? 100 : 400, 300, 120, 60));
    }
    Platform::EndOfTurnQueue::instance().drain();
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(
        static_cast<DVDMenu*>(project.getObjectByID(source))->createThemeDictionary());
    ASSERT_TRUE(theme);
    QMimeData themeDrag;
    VEZIProjectItem::writeToMimeData(themeDrag, {VEZIProjectItem::projectItemFromTheme(theme, false)});
    ASSERT_EQ(VEZIDragNDropManager::determineDragTypeFromSender(themeDrag, project), eDT_THEME);
    Platform::EndOfTurnQueue::instance().drain();
    undo->endAutoGroup();
    const uint32_t menusBefore = DVDDiskInterface(project).getNumDiskMenus();
    VEZIDropTargetManager palette;
    palette.setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    manager->createDropTargetWindow(themeDrag, QPoint(300, 300), 0, QPointF(200, 200), &palette);
    ASSERT_EQ(palette.targets().size(), 3u);
    ASSERT_EQ(palette.targets()[2]->choice().mainText, QStringLiteral("Create Button and Menu"));
    palette.targets()[2]->performDrop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 2u; }, 20000)) << menus.getNumMenuButtons(menu);
    ASSERT_EQ(DVDDiskInterface(project).getNumDiskMenus(), menusBefore + 1);
    const DVDOID themed = menus.getDiskMenuID(menusBefore);
    const DVDOID link = menus.getMenuButtonID(menu, 1);
    EXPECT_EQ(buttons.getButtonTarget(link), themed);
    // The theme's buttons came with it; its way up now leads back, named after this menu.
    ASSERT_EQ(menus.getNumMenuDVDButtons(themed), 2u);
    EXPECT_EQ(buttons.getButtonName(menus.getMenuDVDButtonID(themed, 0)), QStringLiteral("Play"));
    const DVDOID up = menus.getMenuDVDButtonID(themed, 1);
    EXPECT_EQ(buttons.getButtonTarget(up), menu);
    EXPECT_EQ(buttons.getButtonName(up), MethodsFromInterfaceLayer(project).getPropertyName(menu));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Button"));
    undo->undo();
    EXPECT_EQ(menus.getNumMenuButtons(menu), 1u);
    EXPECT_EQ(DVDDiskInterface(project).getNumDiskMenus(), menusBefore);
}

// Several dropped items make several buttons: three videos chosen as "Create Buttons and Tracks"
// become three tracks and three linked buttons stepping 10 pixels down from the drop point, one undo
// step; pictures as "Create Buttons and Menus" become a menu each. A menu that has room for fewer
// buttons asks once: Cancel makes nothing, Continue as many as fit.
TEST_F(MenuDropTargetsTest, SeveralItemsMakeSeveralButtonsWithinTheMenusLimit)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    DVDTrackInterface tracks(project);
    QList<VEZIProjectItem> videos, pictures;
    for (int i = 0; i < 3; ++i) {
        const QString movie = path(QStringLiteral("Clip%1.m2v").arg(i));
        ASSERT_TRUE(MovieTestSupport::makeMPEG2(movie, 20));
        DVDAsset* asset = MovieTestSupport::addParsedAsset(project, movie);
        ASSERT_NE(asset, nullptr);
        videos << *VEZIProjectItem::projectItemFromOID(asset->getID(), project);
        QImage picture(720, 480, QImage::Format_RGB32);
        picture.fill(QColor(60 * i, 40, 200));
        const QString file = path(QStringLiteral("Page%1.png").arg(i));
        ASSERT_TRUE(picture.save(file));
        DVDOID still = 0, unused = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(file, &still, &unused, 0, 0, true);
        ASSERT_TRUE(isValidOID(still));
        pictures << *VEZIProjectItem::projectItemFromOID(still, project);
    }
    const DVDOID menu = menus.newMenu(~0u);
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    VEZIDropTargetManager palette;
    palette.setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    const auto choose = [&](const QList<VEZIProjectItem>& items, const QString& main, const QString& sub) {
        QMimeData drag;
        VEZIProjectItem::writeToMimeData(drag, items);
        manager->createDropTargetWindow(drag, QPoint(300, 300), 0, QPointF(100, 100), &palette);
        for (VEZIDropTargetView* target : palette.targets())
            if (target->choice().mainText == main && target->choice().subText == sub) {
                target->performDrop();
                return true;
            }
        palette.destroyTargetWindow();
        return false;
    };
    Platform::EndOfTurnQueue::instance().drain();
    undo->endAutoGroup();
    const uint32_t tracksBefore = tracks.getNumDiskTracks();

    ASSERT_TRUE(choose(videos, QStringLiteral("Create Buttons and Tracks"), QStringLiteral("Connect to Tracks")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 3u; }, 20000)) << menus.getNumMenuButtons(menu);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(panels->alerts.empty()) << "counts that fit ask nothing";
    // The first video fills the project's empty first track.
    EXPECT_EQ(tracks.getNumDiskTracks(), tracksBefore + 2);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DVDOID button = menus.getMenuButtonID(menu, i);
        const DVDOID track = buttons.getButtonTarget(button);
        ASSERT_EQ(MethodsFromInterfaceLayer(project).getClassID(track), eDVDTrack_CLASSID);
        EXPECT_EQ(tracks.getTrackName(track), QStringLiteral("Clip%1").arg(i));
        EXPECT_EQ(buttons.getButtonRect(button).topLeft(), QPointF(110 + 10 * i, 110 + 10 * i));
        EXPECT_EQ(tracks.getTrackEndTarget(track), menu);
        EXPECT_TRUE(isValidOID(buttons.getButtonContentAsset(button)));
    }
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Buttons and Items"));
    undo->undo();
    EXPECT_EQ(menus.getNumMenuButtons(menu), 0u);
    EXPECT_EQ(tracks.getNumDiskTracks(), tracksBefore);

    const uint32_t menusBefore = DVDDiskInterface(project).getNumDiskMenus();
    ASSERT_TRUE(choose(pictures, QStringLiteral("Create Buttons and Menus"), QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 3u; }, 20000)) << menus.getNumMenuButtons(menu);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(DVDDiskInterface(project).getNumDiskMenus(), menusBefore + 3);
    for (uint32_t i = 0; i < 3; ++i) {
        const DVDOID made = menus.getDiskMenuID(menusBefore + i);
        EXPECT_EQ(menus.getMenuVideoAssetID(made), pictures[int(i)].itemOID());
        EXPECT_EQ(buttons.getButtonTarget(menus.getMenuButtonID(menu, i)), made);
    }
    undo->undo();
    EXPECT_EQ(DVDDiskInterface(project).getNumDiskMenus(), menusBefore);

    // Room for two more buttons only.
    const uint32_t room = menus.getMenuSpec(menu)->maxButtonCount();
    for (uint32_t i = 0; i + 2 < room; ++i)
        ASSERT_TRUE(isValidOID(menus.newMenuButton(menu, -1)));
    Platform::EndOfTurnQueue::instance().drain();
    undo->endAutoGroup();
    panels->answers = {1};
    ASSERT_TRUE(choose(pictures, QStringLiteral("Create Buttons"), QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels->alerts.size() == size_t(1); }, 20000)) << panels->alerts.size();
    QTest::qWait(50);
    EXPECT_EQ(menus.getNumMenuDVDButtons(menu), room - 2) << "Cancel makes nothing";
    panels->answers = {0};
    ASSERT_TRUE(choose(pictures, QStringLiteral("Create Buttons"), QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuDVDButtons(menu) == room; }, 20000)) << menus.getNumMenuDVDButtons(menu);
    ASSERT_EQ(panels->alerts.size(), 2u);
    EXPECT_EQ(panels->alerts[1].buttons, (QStringList{"Continue", "Cancel"}));
    const DVDOID last = menus.getMenuDVDButtonID(menu, room - 1);
    EXPECT_EQ(buttons.getButtonContentAsset(last), pictures[1].itemOID()) << "the first pictures, showing";
    EXPECT_FALSE(isValidOID(buttons.getButtonTarget(last))) << "unlinked";
}

// Ten videos for linked buttons on a disc of 95 tracks: asked once; Cancel makes nothing, Continue 4
// tracks and 4 buttons. With the automatic navigation off, the menu's buttons keep their links.
TEST_F(MenuDropTargetsTest, SeveralVideosStayWithinTheDiscsTracksAndKeepTheNavigation)
{
    VEZIProject& project = *document->project();
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(project, path("First.m2v"), 20));
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(path("Short.m2v"), 20));
    DVDAsset* video = MovieTestSupport::addParsedAsset(project, path("Short.m2v"));
    ASSERT_NE(video, nullptr);
    DVDTrackInterface tracks(project);
    DVDDiskInterface disc(project);
    while (tracks.getNumDiskTracks() < 95) {
        const DVDOID track = disc.createTrack();
        ASSERT_TRUE(isValidOID(track));
        tracks.createEmptyStreamsForTrack(track);
        disc.addCreatedTrack(track, ~0u);
    }
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    const DVDOID menu = menus.newMenu(~0u);
    const DVDOID left = menus.newMenuButton(menu, -1), right = menus.newMenuButton(menu, -1);
    buttons.setButtonRect(left, QRectF(50, 300, 100, 50));
    buttons.setButtonRect(right, QRectF(500, 300, 100, 50));
    buttons.setButtonDown(left, right);
    Platform::EndOfTurnQueue::instance().drain();
    const auto links = [&] {
        std::vector<DVDOID> all;
        for (DVDOID b : {left, right})
            all.insert(all.end(), {buttons.getButtonUp(b), buttons.getButtonDown(b), buttons.getButtonLeft(b),
                                   buttons.getButtonRight(b)});
        return all;
    };
    const std::vector<DVDOID> linked = links();
    VEZIUserPreferences().setMenuAutoAssignNavigation(false);
    QList<VEZIProjectItem> ten;
    for (int i = 0; i < 10; ++i)
        ten << *VEZIProjectItem::projectItemFromOID(video->getID(), project);
    QMimeData drag;
    VEZIProjectItem::writeToMimeData(drag, ten);
    const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, project);
    VEZIDropTargetManager palette;
    palette.setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    const auto chooseDefault = [&] {
        manager->createDropTargetWindow(drag, QPoint(300, 300), 0, QPointF(100, 100), &palette);
        ASSERT_FALSE(palette.targets().empty());
        ASSERT_EQ(palette.targets()[0]->choice().mainText, QStringLiteral("Create Buttons and Tracks"));
        palette.targets()[0]->performDrop();
    };

    panels->answers = {1};
    ASSERT_NO_FATAL_FAILURE(chooseDefault());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels->alerts.size() == size_t(1); }, 20000)) << panels->alerts.size();
    QTest::qWait(50);
    EXPECT_EQ(panels->alerts[0].title, QStringLiteral("There is not room for a track for every item."));
    EXPECT_EQ(tracks.getNumDiskTracks(), 95u);
    EXPECT_EQ(menus.getNumMenuButtons(menu), 2u);
    panels->answers = {0};
    ASSERT_NO_FATAL_FAILURE(chooseDefault());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.getNumMenuButtons(menu) == 6u; }, 20000)) << menus.getNumMenuButtons(menu);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(panels->alerts.size(), 2u) << "asked once";
    EXPECT_EQ(tracks.getNumDiskTracks(), 99u);
    for (uint32_t i = 2; i < 6; ++i)
        EXPECT_EQ(buttons.getButtonTarget(menus.getMenuButtonID(menu, i)), tracks.getDiskTrackID(93 + i));
    EXPECT_EQ(links(), linked) << "the navigation was left alone";
    EXPECT_EQ(buttons.getButtonDown(left), right);
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("DefaultMenuAutoAssignNavigation"));
}
