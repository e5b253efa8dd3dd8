// Drops that change the menu itself: its background from a track or a layered picture (all layers
// shown or none), its audio set or added, background and audio together, a layered menu with a button
// that leads to it, and themes and styles for the menu, its objects and new objects.
#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "Runtime/Log.h"
#include "Utilities/VEZIMenuDropTargetManager.h"

#include <QFile>
#include <QFont>
#include <QMimeData>
#include <QUrl>

namespace {

class MenuDropMenuActionsTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        project = document->project();
        menu = DVDMenuInterface(*project).newMenu(~0u);
        ASSERT_TRUE(isValidOID(menu));
        manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, *project);
        palette.setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    }
    void TearDown() override
    {
        palette.destroyTargetWindow();
        manager.reset();
        WorkspaceFixture::TearDown();
    }
    // The drag held over the menu (or the object) as when the palette opens; then the action runs.
    void run(const QMimeData& drag, VEZIMenuDropAction action, DVDOID subTarget = 0, QPointF at = QPointF(100, 100))
    {
        Platform::EndOfTurnQueue::instance().drain();
        undo().endAutoGroup();
        manager->createDropTargetWindow(drag, QPoint(300, 300), subTarget, at, &palette);
        palette.destroyTargetWindow();
        manager->performDropAction(action);
        Platform::EndOfTurnQueue::instance().drain();
    }
    std::unique_ptr<QMimeData> items(const QList<DVDOID>& oids) const
    {
        QList<VEZIProjectItem> list;
        for (DVDOID oid : oids)
            list << *VEZIProjectItem::projectItemFromOID(oid, *project);
        auto drag = std::make_unique<QMimeData>();
        VEZIProjectItem::writeToMimeData(*drag, list);
        return drag;
    }
    static std::unique_ptr<QMimeData> themeDrag(const QAVThemePtr& theme, bool isStyle)
    {
        auto drag = std::make_unique<QMimeData>();
        VEZIProjectItem::writeToMimeData(*drag, {VEZIProjectItem::projectItemFromTheme(theme, isStyle)});
        return drag;
    }
    DVDOID importAsset(const QString& file) const
    {
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        return asset;
    }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }

    VEZIProject* project = nullptr;
    DVDOID menu = 0;
    std::shared_ptr<VEZIMenuDropTargetManager> manager;
    VEZIDropTargetManager palette;
};

} // namespace

// A track gives its first clip's movie as background; a picture of five layers shows all of them, or
// none; audio files are added after the menu's own audio or replace it; a movie with its audio as
// background and audio replaces the menu's audio. Each is one undo step.
TEST_F(MenuDropMenuActionsTest, BackgroundsLayersAndAudio)
{
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path("Loop.m2v"), 30));
    DVDMenuInterface menus(*project);
    DVDTrackInterface tracks(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    const DVDOID movie = DVDClipInterface(*project).getClipAssetID(tracks.getTrackFirstVideoClip(track));
    ASSERT_TRUE(isValidOID(movie));
    run(*items({track}), VEZIMenuDropAction::setBackground);
    EXPECT_EQ(menus.getMenuVideoAssetID(menu), movie);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Set Background"));

    using TestFixtures::TestLayer;
    using TestFixtures::solid;
    std::vector<TestLayer> layers(5);
    for (int i = 0; i < 5; ++i)
        layers[size_t(i)] = {QStringLiteral("Layer %1").arg(i), QRect(10 * i, 10, 40, 30),
                             solid(40, 30, qRgba(40 * i, 200, 90, 255))};
    QFile psd(path("Layers.psd"));
    ASSERT_TRUE(psd.open(QIODevice::WriteOnly));
    psd.write(TestFixtures::writeLayeredPicture(720, 480, layers, solid(720, 480, qRgba(10, 10, 60, 255))));
    psd.close();
    const DVDOID layered = importAsset(path("Layers.psd"));
    ASSERT_TRUE(isValidOID(layered));
    const auto bits = [&] {
        QString shown;
        const auto set = menus.getSelectedBackgroundLayers(menu);
        for (uint32_t i = 0; i < 5; ++i)
            shown += set && set->get(i) ? u'1' : u'0';
        return shown;
    };
    run(*items({layered}), VEZIMenuDropAction::setBackgroundAllLayers);
    EXPECT_EQ(menus.getMenuVideoAssetID(menu), layered);
    EXPECT_EQ(bits(), QStringLiteral("11111"));
    run(*items({layered}), VEZIMenuDropAction::setBackgroundNoLayers);
    EXPECT_EQ(bits(), QStringLiteral("00000"));

    QStringList sounds;
    for (int i = 0; i < 3; ++i) {
        sounds << path(QStringLiteral("Tune%1.ac3").arg(i));
        ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=1").arg(400 + 200 * i),
                                                 "-ar", "48000", "-ac", "2", "-c:a", "ac3", "-b:a", "192k", sounds.last()}));
    }
    const DVDOID own = importAsset(sounds[0]);
    ASSERT_TRUE(isValidOID(own));
    ASSERT_TRUE(menus.addMenuAudioAsset(menu, own));
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(sounds[1]), QUrl::fromLocalFile(sounds[2])});
    const auto audioNames = [&] {
        QStringList names;
        for (uint32_t i = 0; i < menus.getNumMenuAudioAssets(menu); ++i)
            names << menus.getPropertyName(menus.getMenuAudioAssetID(menu, i));
        return names;
    };
    run(two, VEZIMenuDropAction::addAudio);
    EXPECT_EQ(audioNames(), (QStringList{"Tune0.ac3", "Tune1.ac3", "Tune2.ac3"}));
    undo().undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(audioNames(), QStringList{"Tune0.ac3"});
    run(two, VEZIMenuDropAction::setAudio);
    EXPECT_EQ(audioNames(), (QStringList{"Tune1.ac3", "Tune2.ac3"}));

    // The movie with an audio beside it: the background, and the only audio.
    const DVDOID tune = menus.getMenuAudioAssetID(menu, 0);
    run(*items({movie, tune}), VEZIMenuDropAction::setVideoAndAudio);
    EXPECT_EQ(menus.getMenuVideoAssetID(menu), movie);
    EXPECT_EQ(audioNames(), QStringList{"Tune1.ac3"});
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Set Background and Audio"));

    // A layered picture becomes a layered menu with every layer shown, and a button on this menu
    // leads to it; two pictures make nothing.
    const uint32_t before = menus.getNumDiskMenus();
    run(*items({layered, layered}), VEZIMenuDropAction::createLayeredMenu);
    EXPECT_EQ(menus.getNumDiskMenus(), before);
    run(*items({layered}), VEZIMenuDropAction::createLayeredMenu, 0, QPointF(200, 150));
    ASSERT_EQ(menus.getNumDiskMenus(), before + 1);
    const DVDOID made = menus.getDiskMenuID(before);
    EXPECT_TRUE(menus.isLayeredMenu(made));
    EXPECT_EQ(menus.getMenuVideoAssetID(made), layered);
    ASSERT_EQ(menus.getNumMenuButtons(menu), 1u);
    const DVDOID button = menus.getMenuButtonID(menu, 0);
    EXPECT_EQ(DVDButtonInterface(*project).getButtonTarget(button), made);
    EXPECT_EQ(DVDButtonInterface(*project).getButtonRect(button).topLeft(), QPointF(200, 150));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Create Button and Layered Menu"));
    undo().undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(menus.getNumDiskMenus(), before);
    EXPECT_EQ(menus.getNumMenuButtons(menu), 0u);
}

// Styles and themes: a text style makes a text object at the drop point and leaves the menu's default
// text style alone; a drop-zone style makes a 120 x 80 zone and is never a default; a style goes onto
// an object only of a kind that takes it; a theme adds its buttons to a menu without any.
TEST_F(MenuDropMenuActionsTest, StylesAndThemes)
{
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const DVDOID source = menus.newMenu(~0u);
    for (const char* name : {"Play", "Scenes"}) {
        const DVDOID b = menus.newMenuButton(source, -1);
        buttons.setButtonName(b, QString::fromLatin1(name));
        buttons.setButtonRect(b, QRectF(100, name[0] == 'P' ? 100 : 250, 160, 60));
    }
    const DVDOID caption = menus.newMenuTextObject(source, -1);
    buttons.setButtonText(caption, DVDStyledText(QStringLiteral("Title"), {{kDVDFontAttribute, QFont("Helvetica", 30)}}));
    Platform::EndOfTurnQueue::instance().drain();
    const QAVThemePtr theme =
        QAVTheme::createTempQAVThemeWithDictionary(static_cast<DVDMenu*>(project->getObjectByID(source))->createThemeDictionary());
    ASSERT_TRUE(theme);
    const QAVThemePtr textStyle = theme->makeStyleFromTheme(kQAVStyleText);
    const QAVThemePtr buttonStyle = theme->makeStyleFromTheme(kQAVStyleButton);
    ASSERT_TRUE(textStyle && buttonStyle);
    QAVThemePtr zoneStyle = QAVTheme::createTempQAVThemeWithDictionary(QVariantMap{});
    ASSERT_TRUE(zoneStyle && zoneStyle->addEmptyStyle(kQAVStyleDropZone));
    zoneStyle = zoneStyle->makeStyleFromTheme(kQAVStyleDropZone);
    ASSERT_TRUE(zoneStyle);

    // The theme's buttons join a menu without any.
    run(*themeDrag(theme, false), VEZIMenuDropAction::applyThemeAddButtons);
    EXPECT_EQ(menus.getNumMenuDVDButtons(menu), 2u);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Apply Theme"));
    undo().undo();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menus.getNumMenuButtons(menu), 0u);

    const auto defaultTextStyle = [&] {
        const QAVThemePtr style = DVDThemeInterface(*project).getTheme(menu, kQAVStyleText);
        return style ? style->getDictionary() : QVariantMap();
    };
    const QVariantMap textDefault = defaultTextStyle();
    run(*themeDrag(textStyle, true), VEZIMenuDropAction::createButtonWithStyle, 0, QPointF(300, 200));
    ASSERT_EQ(menus.getNumMenuButtons(menu), 1u);
    const DVDOID text = menus.getMenuButtonID(menu, 0);
    EXPECT_TRUE(buttons.getButtonIsTextOnly(text));
    EXPECT_EQ(buttons.getButtonRect(text).topLeft(), QPointF(300, 200));
    EXPECT_EQ(defaultTextStyle(), textDefault) << "the menu's own default text style comes back";
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Create Text Object"));

    run(*themeDrag(zoneStyle, true), VEZIMenuDropAction::setDefaultStyle);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Create Text Object")) << "a zone style is no default";
    run(*themeDrag(zoneStyle, true), VEZIMenuDropAction::createButtonWithStyle, 0, QPointF(50, 60));
    ASSERT_EQ(menus.getNumMenuButtons(menu), 2u);
    const DVDOID zone = menus.getMenuButtonID(menu, 1);
    EXPECT_TRUE(buttons.getButtonIsDropZone(zone));
    EXPECT_EQ(buttons.getButtonRect(zone), QRectF(50, 60, 120, 80));

    const DVDOID button = menus.newMenuButton(menu, -1);
    buttons.setButtonRect(button, QRectF(400, 300, 100, 50));
    Platform::EndOfTurnQueue::instance().drain();
    undo().endAutoGroup();
    const QString last = undo().undoActionName();
    run(*themeDrag(buttonStyle, true), VEZIMenuDropAction::applyStyleToButton, text);
    EXPECT_EQ(undo().undoActionName(), last) << "a text object takes no button style";
    run(*themeDrag(textStyle, true), VEZIMenuDropAction::applyStyleToButton, button);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Apply Style")) << "a button takes a text style";
}

// A button is made only on a menu from dropped project items; each failed precondition is logged as a
// failed assertion naming the button routine, and nothing is made.
TEST_F(MenuDropMenuActionsTest, AButtonDropWithAFailedPreconditionLogsItAndMakesNothing)
{
    DVDMenuInterface menus(*project);
    const DVDOID other = menus.newMenu(~0u);
    const DVDOID button = menus.newMenuButton(other, -1);
    ASSERT_TRUE(isValidOID(other) && isValidOID(button));
    struct Case {
        const char* name;
        QList<DVDOID> items;
        DVDOID target; // 0: the manager's menu
        bool invalidTarget;
        int logged;
    };
    const Case cases[] = {
        {"a menu dropped on the menu", {other}, 0, false, 0},
        {"a target that is no menu", {other}, button, false, 1},
        {"no target", {other}, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->setTargetOID(menu);
        const uint32_t before = menus.getNumMenuButtons(menu);
        QStringList lines;
        const Platform::LogSink previous = Platform::setLogSink([&lines](const QString& line) { lines << line; });
        const auto drag = items(c.items);
        Platform::EndOfTurnQueue::instance().drain();
        manager->createDropTargetWindow(*drag, QPoint(300, 300), 0, QPointF(100, 100), &palette);
        palette.destroyTargetWindow();
        if (c.invalidTarget || isValidOID(c.target))
            manager->setTargetOID(c.invalidTarget ? DVDOID(0) : c.target);
        manager->performDropAction(VEZIMenuDropAction::createButton);
        Platform::EndOfTurnQueue::instance().drain();
        Platform::setLogSink(previous);
        int failed = 0;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("TSAssert:")) && line.contains(QStringLiteral("_createButton(")))
                ++failed;
        EXPECT_EQ(failed, c.logged) << lines.join('\n').toStdString();
        EXPECT_EQ(menus.getNumMenuButtons(menu), before + (c.logged ? 0 : 1));
        EXPECT_EQ(menus.getNumMenuButtons(other), 1u);
    }
}
