// Chapter indexes: the layout window (its lists, its OK button, its kept frame) and the pages the
// palette's "Create Chapter Index" builds for a track with chapters, driven as the author does: the
// choice picked in the palette, a thumbnail clicked in the window and OK pressed.
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "../../../Solvane/tests/Compiler/CompilerTestSupport.h"

#include "Commands/VEZIBuildCommands.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "MenuEditor/VEZISceneIndexLayoutController.h"
#include "Palettes/VEZIContentMatrix.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZIMenuDropTargetManager.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QDrag>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

class MenuSceneIndexTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        project = document->project();
        project->setPath(path("Fixture.vproj"));
        QAVThemeManager::getSharedThemeManager().setProjectPath(project->path(), false);
        Platform::UserDefaults::standard().removeObjectForKey(VEZISceneIndexLayoutController::savedFrameKey());
    }
    void TearDown() override
    {
        QAVThemeManager::getSharedThemeManager().clearProjectPath();
        WorkspaceFixture::TearDown();
    }

    // A theme saved in the project whose layout has the named buttons, captured from a menu made for it.
    QAVThemePtr saveTheme(const QString& name, const QStringList& buttonNames)
    {
        DVDMenuInterface menus(*project);
        DVDButtonInterface buttons(*project);
        const DVDOID source = menus.newMenu(~0u);
        for (int i = 0; i < buttonNames.size(); ++i) {
            const DVDOID b = menus.newMenuButton(source, -1);
            buttons.setButtonName(b, buttonNames[i]);
            buttons.setButtonRect(b, QRectF(60 + 200 * (i % 3), 60 + 100 * (i / 3), 160, 60));
        }
        Platform::EndOfTurnQueue::instance().drain();
        const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(
            static_cast<DVDMenu*>(project->getObjectByID(source))->createThemeDictionary());
        QImage thumbnail(120, 80, QImage::Format_RGB32);
        thumbnail.fill(QColor(60, 90 + 10 * int(buttonNames.size()), 160));
        QAVThemeManager& manager = QAVThemeManager::getSharedThemeManager();
        EXPECT_EQ(manager.saveAndAddThemeToThemeManager(theme, name, thumbnail, false, false),
                  QAVThemeManager::kSaveSucceeded);
        // The capture's menu is no part of what the tests count.
        DVDDiskInterface(*project).deleteMenu(source);
        Platform::EndOfTurnQueue::instance().drain();
        for (uint32_t i = 0, n = manager.getNumOfThemeStyle(101, kQAVThemeLocationProject, true); i < n; ++i)
            if (const QAVThemePtr t = manager.getNthOfThemeStyle(101, kQAVThemeLocationProject, i, true);
                t && t->getUserName() == name)
                return t;
        ADD_FAILURE() << "theme " << name.toStdString() << " was not listed";
        return nullptr;
    }
    QAVThemePtr sixPerPage()
    {
        return saveTheme(QStringLiteral("Six"), {"One", "Two", "Three", "Four", "Five", "Six", "_NEXT_", "_PREV_", "_UP_"});
    }

    // The first track holds a movie with that many chapters.
    DVDOID trackWithChapters(int chapters)
    {
        MovieTestSupport::addMovieToFirstTrack(*project, path("Tour.m2v"), 15 * (chapters + 1));
        DVDTrackInterface tracks(*project);
        const DVDOID track = tracks.getDiskTrackID(0);
        for (int i = 1; i < chapters; ++i)
            EXPECT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, uint64_t(15 * i) * 900900)));
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(tracks.getNumTrackChapters(track), uint32_t(chapters));
        return track;
    }

    static VEZISceneIndexLayoutController* openLayoutWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sheet = dynamic_cast<VEZISceneIndexLayoutController*>(w); sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // Once the layout window runs: the source button of the first tab clicked, the thumbnail at
    // the index clicked and OK (or Cancel) pressed. shot: where a picture of the window goes.
    void answerLayoutWindow(const char* source, int cell, bool ok, const QString& shot = QString())
    {
        auto* timer = new QTimer(&answerer);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [=, this] {
            VEZISceneIndexLayoutController* sheet = openLayoutWindow();
            if (!sheet)
                return;
            timer->stop();
            timer->deleteLater();
            ++windowRuns;
            if (auto* button = sheet->findChild<QPushButton*>(QString::fromLatin1(source)))
                QTest::mouseClick(button, Qt::LeftButton);
            if (VEZIContentMatrix* matrix = sheet->themeContentMatrix())
                if (VEZIContentImageCell* c = matrix->cellAtIndex(cell))
                    QTest::mouseClick(matrix, Qt::LeftButton, {}, c->geometry().center());
            chosen = sheet->theme();
            if (!shot.isEmpty())
                EXPECT_TRUE(sheet->grab().save(shot));
            // Never left waiting: without a choice OK cannot end the window.
            const bool accept = ok && sheet->okButton()->isEnabled();
            QTest::mouseClick(accept ? sheet->okButton() : sheet->findChild<QPushButton*>("m_CancelButton"),
                              Qt::LeftButton);
        });
        timer->start();
    }
    // "Create Chapter Index" (or the variant chosen by its main text) chosen in the palette for a
    // drag of the item over the menu (or one of its buttons).
    void chooseInPalette(DVDOID menu, DVDOID item, const QString& mainText, DVDOID subTarget = 0)
    {
        QMimeData drag;
        VEZIProjectItem::writeToMimeData(drag, {*VEZIProjectItem::projectItemFromOID(item, *project)});
        const auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(menu, *project);
        VEZIDropTargetManager palette;
        palette.setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
        manager->createDropTargetWindow(drag, QPoint(300, 300), subTarget, QPointF(200, 300), &palette);
        VEZIDropTargetView* picked = nullptr;
        for (VEZIDropTargetView* target : palette.targets())
            if (target->choice().mainText == mainText)
                picked = target;
        ASSERT_NE(picked, nullptr) << mainText.toStdString();
        picked->performDrop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowRuns == 1; }, 20000)) << windowRuns;
        palette.destroyTargetWindow();
        Platform::EndOfTurnQueue::instance().drain();
    }
    QString nameOf(DVDOID button) const { return DVDButtonInterface(*project).getButtonName(button); }
    DVDOID special(DVDOID menu, const QString& name) const
    {
        DVDMenuInterface menus(*project);
        for (uint32_t i = 0; i < menus.getNumMenuDVDButtons(menu); ++i)
            if (nameOf(menus.getMenuDVDButtonID(menu, i)) == name)
                return menus.getMenuDVDButtonID(menu, i);
        return 0;
    }
    std::vector<DVDOID> normalButtons(DVDOID menu) const
    {
        std::vector<DVDOID> normal;
        DVDMenuInterface menus(*project);
        for (uint32_t i = 0; i < menus.getNumMenuDVDButtons(menu); ++i)
            if (!nameOf(menus.getMenuDVDButtonID(menu, i)).startsWith(u'_'))
                normal.push_back(menus.getMenuDVDButtonID(menu, i));
        return normal;
    }

    VEZIProject* project = nullptr;
    QObject answerer;
    int windowRuns = 0;
    QAVThemePtr chosen;
};

} // namespace

// The window lists only themes whose layout has normal buttons (from the stock source first: the
// factory ones); OK follows the choice, which follows the visible tab; the frame is kept and the
// next window opens where the last one was.
TEST_F(MenuSceneIndexTest, TheLayoutWindowListsUsableThemesAndKeepsItsFrame)
{
    const QAVThemePtr six = sixPerPage();
    saveTheme(QStringLiteral("OnlyUp"), {"_UP_"});
    ASSERT_TRUE(six);

    VEZISceneIndexLayoutController sheet(true, nullptr);
    sheet.show();
    EXPECT_EQ(sheet.themeSourceLocation(), kQAVThemeLocationStock);
    EXPECT_EQ(sheet.themeSourceMatrix()->checkedId(), kQAVThemeLocationStock);
    // What the window offers first: the factory themes, each with a layout of buttons.
    QStringList factory;
    for (const QAVThemePtr& theme : sheet.themeArray())
        factory << theme->getUserName();
    EXPECT_EQ(factory, (QStringList{"Ember", "Meadow", "Slate"}));
    ASSERT_NE(sheet.themeContentMatrix(), nullptr);
    EXPECT_EQ(sheet.themeContentMatrix()->numberOfCells(), 3);
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    // No frame kept: the window opens in the middle of the screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((sheet.geometry().center() - available.center()).manhattanLength(), 2);

    QTest::mouseClick(sheet.findChild<QPushButton*>("ThemeSourceProject"), Qt::LeftButton);
    EXPECT_EQ(sheet.themeSourceLocation(), kQAVThemeLocationProject);
    ASSERT_EQ(sheet.themeArray().size(), 1) << "a theme without normal buttons is not listed";
    EXPECT_EQ(sheet.themeArray()[0]->getUserName(), QStringLiteral("Six"));
    VEZIContentMatrix* matrix = sheet.themeContentMatrix();
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->numberOfCells(), 1);
    EXPECT_EQ(matrix->cellAtIndex(0)->title(), QStringLiteral("Six"));
    EXPECT_EQ(matrix->cellAtIndex(0)->width(), VEZIContentMatrix::cellSide());
    EXPECT_EQ(VEZIContentMatrix::cellSide(), 66);
    VEZIUserPreferences().setContentPaletteImageSize(1);
    EXPECT_EQ(VEZIContentMatrix::cellSide(), 106) << "large images";
    VEZIUserPreferences().setContentPaletteImageSize(0);
    EXPECT_FALSE(sheet.okButton()->isEnabled()) << "nothing chosen yet";

    QTest::mouseClick(matrix, Qt::LeftButton, {}, matrix->cellAtIndex(0)->geometry().center());
    EXPECT_EQ(sheet.theme(), sheet.themeArray()[0]);
    EXPECT_TRUE(sheet.okButton()->isEnabled());
    // Dragged, the thumbnail stays in the window: nothing is carried out and the choice holds.
    const QPoint onCell = matrix->cellAtIndex(0)->geometry().center();
    const QPoint away = onCell + QPoint(QApplication::startDragDistance() + 5, 0);
    QTest::mousePress(matrix, Qt::LeftButton, {}, onCell);
    QTest::mouseMove(matrix, away);
    QTest::mouseRelease(matrix, Qt::LeftButton, {}, away);
    EXPECT_EQ(matrix->findChild<QDrag*>(), nullptr);
    EXPECT_EQ(sheet.theme(), sheet.themeArray()[0]);
    // Clicking the source already shown changes nothing.
    QTest::mouseClick(sheet.findChild<QPushButton*>("ThemeSourceProject"), Qt::LeftButton);
    EXPECT_EQ(sheet.theme(), sheet.themeArray()[0]);

    // The Layout tab has nothing selected: no choice; back on Theme the theme is chosen again.
    sheet.tabView()->setCurrentIndex(1);
    EXPECT_EQ(sheet.theme(), nullptr);
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    EXPECT_EQ(sheet.layoutContentMatrix(), nullptr) << "no layout styles in the project";
    EXPECT_EQ(sheet.layoutScrollView()->widget(), nullptr);
    sheet.tabView()->setCurrentIndex(0);
    EXPECT_EQ(sheet.theme(), sheet.themeArray()[0]);
    // A selection beyond the list clears the choice; a new source does too.
    matrix->selectCellAtIndex(-1);
    EXPECT_EQ(sheet.theme(), nullptr);
    matrix->selectCellAtIndex(0);
    QTest::mouseClick(sheet.findChild<QPushButton*>("ThemeSourceShared"), Qt::LeftButton);
    EXPECT_EQ(sheet.theme(), nullptr);
    EXPECT_TRUE(sheet.themeArray().isEmpty());
    EXPECT_EQ(sheet.themeScrollView()->widget(), nullptr);

    // Moved and cancelled: the frame is kept, and the next window opens there.
    sheet.setGeometry(QRect(40, 60, 600, 470));
    const QRect moved = sheet.geometry();
    QTimer::singleShot(0, &sheet, [&] { QTest::mouseClick(sheet.findChild<QPushButton*>("m_CancelButton"), Qt::LeftButton); });
    EXPECT_EQ(sheet.exec(), 0);
    EXPECT_FALSE(Platform::UserDefaults::standard().stringForKey(VEZISceneIndexLayoutController::savedFrameKey()).isEmpty());
    VEZISceneIndexLayoutController next(true, nullptr);
    EXPECT_EQ(next.geometry(), moved);
    next.show();

    // The layout tab's current-theme source without a current theme lists what the manager has there.
    QTest::mouseClick(next.findChild<QPushButton*>("LayoutSourceCurrentTheme"), Qt::LeftButton);
    EXPECT_EQ(next.layoutSourceLocation(), VEZISceneIndexLayoutController::kLocationCurrentTheme);
    EXPECT_TRUE(next.layoutArray().isEmpty());
}

// 14 chapters at 6 a page: pages of 6, 6 and 2 chained by "_NEXT_" and "_PREV_"; 12 give two full
// pages, 4 one page without either. The dropped-on menu gets a button to the first page, every
// way up leads back to it, and one undo takes the whole index.
TEST_F(MenuSceneIndexTest, ChaptersFillPagesThatLeadToEachOther)
{
    ASSERT_TRUE(sixPerPage());
    struct Case {
        int chapters;
        std::vector<size_t> pages;
    };
    const DVDOID track = trackWithChapters(14);
    DVDTrackInterface tracks(*project);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    const DVDOID menu = DVDDiskInterface(*project).getDiskMenuID(0);
    ASSERT_TRUE(isValidOID(menu));
    const DVDOID existing = menus.newMenuButton(menu, -1);
    buttons.setButtonName(existing, QStringLiteral("Play"));
    Platform::EndOfTurnQueue::instance().drain();
    const std::vector<DVDOID> markers = tracks.getTrackChapterMarkerArray(track);
    ASSERT_EQ(markers.size(), 14u);
    const DVDOID menuTarget = tracks.getTrackMenuTarget(track, false);

    for (const Case& c : {Case{14, {6, 6, 2}}, Case{12, {6, 6}}, Case{4, {4}}}) {
        SCOPED_TRACE(c.chapters);
        // Chapters beyond the case's count go for the round.
        const uint32_t frame = project->getUndoManager()->openUndoFrame(QStringLiteral("Fewer"));
        for (int i = 13; i >= c.chapters; --i)
            tracks.deleteTrackMarker(track, markers[size_t(i)]);
        project->getUndoManager()->closeUndoFrame(frame);
        Platform::EndOfTurnQueue::instance().drain();
        undo->endAutoGroup();
        ASSERT_EQ(tracks.getNumTrackChapters(track), uint32_t(c.chapters));
        const uint32_t menusBefore = DVDDiskInterface(*project).getNumDiskMenus();
        windowRuns = 0;
        answerLayoutWindow("ThemeSourceProject", 0, true);
        ASSERT_NO_FATAL_FAILURE(chooseInPalette(menu, track, QStringLiteral("Create Button and Chapter Index")));
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), menusBefore + c.pages.size());
        std::vector<DVDOID> pages;
        for (size_t p = 0; p < c.pages.size(); ++p)
            pages.push_back(menus.getDiskMenuID(uint32_t(menusBefore + p)));

        size_t chapter = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p);
            const std::vector<DVDOID> normal = normalButtons(pages[p]);
            ASSERT_EQ(normal.size(), c.pages[p]) << "surplus buttons of the last page are deleted";
            for (DVDOID b : normal)
                EXPECT_EQ(buttons.getButtonTarget(b), markers[chapter++]);
            const DVDOID next = special(pages[p], "_NEXT_"), prev = special(pages[p], "_PREV_");
            if (p + 1 < pages.size())
                EXPECT_EQ(buttons.getButtonTarget(next), pages[p + 1]);
            else
                EXPECT_FALSE(isValidOID(next)) << "the last page has no way on";
            if (p > 0)
                EXPECT_EQ(buttons.getButtonTarget(prev), pages[p - 1]);
            else
                EXPECT_FALSE(isValidOID(prev)) << "the first page has no way back";
            EXPECT_EQ(buttons.getButtonTarget(special(pages[p], "_UP_")), menu);
        }
        EXPECT_EQ(chapter, size_t(c.chapters));
        // The link on the dropped-on menu, at the drop point.
        ASSERT_EQ(menus.getNumMenuButtons(menu), 2u);
        const DVDOID link = menus.getMenuButtonID(menu, 1);
        EXPECT_EQ(buttons.getButtonTarget(link), pages[0]);
        EXPECT_EQ(buttons.getButtonRect(link).topLeft(), QPointF(200, 300));
        EXPECT_EQ(buttons.getButtonContentAsset(link), tracks.getTrackFirstVideoAsset(track));
        EXPECT_EQ(tracks.getTrackMenuTarget(track, false), menuTarget) << "a track's own menu target stays";

        // One undo takes the pages and the link.
        Platform::EndOfTurnQueue::instance().drain();
        undo->endAutoGroup();
        undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), menusBefore);
        EXPECT_EQ(menus.getNumMenuButtons(menu), 1u);
        EXPECT_EQ(tracks.getNumTrackChapters(track), uint32_t(c.chapters)) << "the undo went no further";
    }
}

// An empty standard menu becomes the first page: no link button, no way up on any page. Cancelling
// the window changes nothing.
TEST_F(MenuSceneIndexTest, AnEmptyMenuBecomesTheFirstPageAndCancelMakesNothing)
{
    ASSERT_TRUE(sixPerPage());
    const DVDOID track = trackWithChapters(8);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const DVDOID menu = DVDDiskInterface(*project).getDiskMenuID(0);
    ASSERT_EQ(menus.getNumMenuButtons(menu), 0u);
    const uint32_t menusBefore = DVDDiskInterface(*project).getNumDiskMenus();

    answerLayoutWindow("ThemeSourceProject", 0, false);
    ASSERT_NO_FATAL_FAILURE(chooseInPalette(menu, track, QStringLiteral("Create Chapter Index")));
    EXPECT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), menusBefore);
    EXPECT_EQ(menus.getNumMenuButtons(menu), 0u);

    // A track without targets gets the first chapter button as its menu target and comes back here.
    DVDTrackInterface tracks(*project);
    tracks.setTrackMenuTarget(track, 0);
    tracks.setTrackEndTarget(track, 0);
    ASSERT_FALSE(isValidOID(tracks.getTrackMenuTarget(track, false)));
    windowRuns = 0;
    answerLayoutWindow("ThemeSourceProject", 0, true);
    ASSERT_NO_FATAL_FAILURE(chooseInPalette(menu, track, QStringLiteral("Create Chapter Index")));
    ASSERT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), menusBefore + 1);
    EXPECT_EQ(tracks.getTrackMenuTarget(track, false), normalButtons(menu)[0]);
    EXPECT_EQ(tracks.getTrackEndTarget(track), menu);
    const DVDOID second = menus.getDiskMenuID(menusBefore);
    ASSERT_EQ(normalButtons(menu).size(), 6u);
    ASSERT_EQ(normalButtons(second).size(), 2u);
    EXPECT_EQ(buttons.getButtonTarget(special(menu, "_NEXT_")), second);
    EXPECT_EQ(buttons.getButtonTarget(special(second, "_PREV_")), menu);
    for (DVDOID page : {menu, second})
        EXPECT_FALSE(isValidOID(special(page, "_UP_"))) << "the index is the menu itself: no way up";
    for (uint32_t i = 0; i < menus.getNumMenuButtons(menu); ++i)
        EXPECT_NE(buttons.getButtonTarget(menus.getMenuButtonID(menu, i)), menu) << "no link button";
}

// Dropped on a button: that button leads to the first page; "Create Chapter Index Set Asset" shows the
// track's first video on it, "Create Chapter Index" leaves it without a picture. No new button is made.
TEST_F(MenuSceneIndexTest, ADropOnAButtonMakesItTheLinkWithOrWithoutThePicture)
{
    ASSERT_TRUE(sixPerPage());
    const DVDOID track = trackWithChapters(3);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    DVDTrackInterface tracks(*project);
    const DVDOID menu = DVDDiskInterface(*project).getDiskMenuID(0);
    const DVDOID button = menus.newMenuButton(menu, -1);
    buttons.setButtonRect(button, QRectF(100, 100, 160, 60));
    Platform::EndOfTurnQueue::instance().drain();
    for (const char* choice : {"Create Chapter Index", "Create Chapter Index Set Asset"}) {
        SCOPED_TRACE(choice);
        const uint32_t menusBefore = DVDDiskInterface(*project).getNumDiskMenus();
        windowRuns = 0;
        answerLayoutWindow("ThemeSourceProject", 0, true);
        ASSERT_NO_FATAL_FAILURE(chooseInPalette(menu, track, QString::fromLatin1(choice), button));
        ASSERT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), menusBefore + 1);
        const DVDOID page = menus.getDiskMenuID(menusBefore);
        EXPECT_EQ(normalButtons(page).size(), 3u);
        EXPECT_EQ(menus.getNumMenuButtons(menu), 1u) << "the button dropped on is the link";
        EXPECT_EQ(buttons.getButtonTarget(button), page);
        EXPECT_EQ(buttons.getButtonTarget(special(page, "_UP_")), menu);
        const bool withPicture = QByteArray(choice).endsWith("Set Asset");
        EXPECT_EQ(buttons.getButtonContentAsset(button), withPicture ? tracks.getTrackFirstVideoAsset(track) : 0);
    }
}

// A video from the bin: it fills the empty first track, which comes back to the menu, and its one
// chapter gets a page of one button; one undo takes the page, the link and the track's video.
TEST_F(MenuSceneIndexTest, ADroppedVideoBecomesTheTrackItIndexes)
{
    ASSERT_TRUE(sixPerPage());
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(path("Walk.m2v"), 45));
    DVDAsset* video = MovieTestSupport::addParsedAsset(*project, path("Walk.m2v"));
    ASSERT_NE(video, nullptr);
    DVDTrackInterface tracks(*project);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    const DVDOID menu = DVDDiskInterface(*project).getDiskMenuID(0);
    const DVDOID play = menus.newMenuButton(menu, -1);
    Platform::EndOfTurnQueue::instance().drain();
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    undo->endAutoGroup();
    const uint32_t menusBefore = DVDDiskInterface(*project).getNumDiskMenus();

    answerLayoutWindow("ThemeSourceProject", 0, true);
    ASSERT_NO_FATAL_FAILURE(chooseInPalette(menu, video->getID(), QStringLiteral("Create Button and Chapter Index")));
    EXPECT_EQ(tracks.getNumDiskTracks(), 1u) << "the empty first track takes the video";
    EXPECT_EQ(tracks.getTrackFirstVideoAsset(track), video->getID());
    EXPECT_EQ(tracks.getTrackEndTarget(track), menu);
    ASSERT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), menusBefore + 1);
    const DVDOID page = menus.getDiskMenuID(menusBefore);
    ASSERT_EQ(normalButtons(page).size(), 1u);
    EXPECT_EQ(buttons.getButtonTarget(normalButtons(page)[0]), tracks.getTrackChapterMarkerArray(track).at(0));
    EXPECT_FALSE(isValidOID(special(page, "_NEXT_")) || isValidOID(special(page, "_PREV_")));
    ASSERT_EQ(menus.getNumMenuButtons(menu), 2u);
    EXPECT_EQ(buttons.getButtonTarget(menus.getMenuButtonID(menu, 1)), page);

    Platform::EndOfTurnQueue::instance().drain();
    undo->endAutoGroup();
    undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), menusBefore);
    EXPECT_EQ(menus.getNumMenuButtons(menu), 1u);
    EXPECT_EQ(menus.getMenuButtonID(menu, 0), play);
    EXPECT_FALSE(isValidOID(tracks.getTrackFirstVideoAsset(track))) << "the track is empty again";
}

// Built into a VIDEO_TS, the index reads back through libdvdread as three more menus with their
// buttons: the first page 6 chapters, "_NEXT_" and "_UP_"; the second 6 and all three; the last 2,
// "_PREV_" and "_UP_". lsdvd reads the title with its 14 chapters. The window, as the author saw it,
// goes to a picture.
TEST_F(MenuSceneIndexTest, TheBuiltDiscHoldsTheIndexPages)
{
#ifndef KESTRANE_MENU_COLOUR_READ_CHECK
    GTEST_SKIP() << "libdvdread is not available";
#else
    VEZIUserPreferences().setRenderingState(0);
    VEZIBuildCommands::setEntryFactory(nullptr); // the installation's own compiler
    ASSERT_TRUE(sixPerPage());
    const DVDOID track = trackWithChapters(14);
    DVDDiskInterface(*project).setDiskName(QStringLiteral("Chapters"));
    ASSERT_TRUE(DVDDiskInterface(*project).deleteLanguage(language2)) << "one disc language for the build";
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const DVDOID menu = DVDDiskInterface(*project).getDiskMenuID(0);
    const DVDOID play = menus.newMenuButton(menu, -1);
    buttons.setButtonName(play, QStringLiteral("Play"));
    buttons.setButtonRect(play, QRectF(60, 60, 160, 60));
    buttons.setButtonTarget(play, track);
    Platform::EndOfTurnQueue::instance().drain();

    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(shots);
    answerLayoutWindow("ThemeSourceProject", 0, true, shots + QStringLiteral("/scene-index-layout.png"));
    ASSERT_NO_FATAL_FAILURE(chooseInPalette(menu, track, QStringLiteral("Create Button and Chapter Index")));
    ASSERT_EQ(DVDDiskInterface(*project).getNumDiskMenus(), 4u);

    const QString target = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->filePanelResults.push_back({{target}, target});
    panels->alerts.clear();
    VEZIBuildCommands(*document).build();
    QStringList said;
    for (const VEZIAlert& alert : panels->alerts)
        said << alert.title + QStringLiteral(": ") + alert.message;
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) << said.join(" / ").toStdString();
    CompilerTest::expectSoundDiscStructure(target);

    QProcess reader;
    reader.start(QStringLiteral(KESTRANE_MENU_COLOUR_READ_CHECK), {target});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    ASSERT_EQ(reader.exitCode(), 0) << out.toStdString() << reader.readAllStandardError().toStdString();
    QList<int> counts;
    const QRegularExpression hli(QStringLiteral("^hli \\d+ \\d+ \\d+ \\d+ btn_ns (\\d+) "), QRegularExpression::MultilineOption);
    for (auto it = hli.globalMatch(out); it.hasNext();)
        counts << it.next().captured(1).toInt();
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (QList<int>{2, 4, 8, 9})) << out.toStdString();

    if (QStandardPaths::findExecutable(QStringLiteral("lsdvd")).isEmpty())
        return;
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {target});
    ASSERT_TRUE(lsdvd.waitForFinished(30000));
    const QString listing = QString::fromUtf8(lsdvd.readAllStandardOutput());
    EXPECT_EQ(lsdvd.exitCode(), 0) << lsdvd.readAllStandardError().toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("Title: 01.*Chapters: 14")))) << listing.toStdString();
#endif
}
