// Subpicture colour mapping: the packed colour records and colour readers, the colour-mapping panes
// of a menu and of a button driven through the inspector with mouse and keys, the menu's tabs in
// their order, the palette sheet, the defaults with a restart, and the panel outline view.
#include "ShellTestSupport.h"
#include "ColorPaneTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "InfoPanes/VEZIButtonColorMappingPIModule.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneLayersModules.h"
#include "InfoPanes/VEZIInfoPaneMenuModules.h"
#include "InfoPanes/VEZIInfoPaneMenuPlaybackModule.h"
#include "InfoPanes/VEZIInfoPaneMenuUserOpsModule.h"
#include "InfoPanes/VEZIInfoPaneTransitionModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZIColorPaletteController.h"
#include "Utilities/VEZIColorUtilities.h"
#include "Utilities/VEZIColorWell.h"
#include "Utilities/VEZIOutlineViewForPanels.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTest>

namespace {

using Key = VEZIColorMappingModule::Key;
using namespace ColorPaneTest;

QString plistutilXml(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("xml")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString testOutput(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

TEST(ColorRecords, FactoryColourInfosDecodeFieldByField)
{
    Platform::UserDefaults defaults(QDir::temp().filePath(QStringLiteral("vantaro-colour-%1.plist").arg(QCoreApplication::applicationPid())));
    VEZIUserPreferences prefs(defaults);
    uint8_t menu[4], subtitle[4];
    prefs.getMenuDefaultNormalColorInfo(menu);
    prefs.getSubtitleDefaultNormalColorInfo(subtitle);
    struct Row {
        BColorInfo word;
        uint32_t red, black, white, blue, redC, blackC, whiteC, blueC;
    };
    const Row rows[] = {{0x00002310, 0, 1, 3, 2, 0, 0, 0, 0}, {0xA0FF1331, 1, 3, 3, 1, 15, 15, 0, 10}};
    EXPECT_EQ(DVDColorInfoFromBytes(menu), rows[0].word);
    EXPECT_EQ(DVDColorInfoFromBytes(subtitle), rows[1].word);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.word);
        using F = DVDColorInfoField;
        EXPECT_EQ(DVDColorInfoGet(r.word, F::Emphasis1Color), r.red);
        EXPECT_EQ(DVDColorInfoGet(r.word, F::PatternColor), r.black);
        EXPECT_EQ(DVDColorInfoGet(r.word, F::BackgroundColor), r.white);
        EXPECT_EQ(DVDColorInfoGet(r.word, F::Emphasis2Color), r.blue);
        EXPECT_EQ(DVDColorInfoGet(r.word, F::Emphasis1Contrast), r.redC);
        EXPECT_EQ(DVDColorInfoGet(r.word, F::PatternContrast), r.blackC);
        EXPECT_EQ(DVDColorInfoGet(r.word, F::BackgroundContrast), r.whiteC);
        EXPECT_EQ(DVDColorInfoGet(r.word, F::Emphasis2Contrast), r.blueC);
    }
    QFile::remove(defaults.filePath());
}

TEST(ColorUtilities, TheTwoReadersTruncationAndSwatches)
{
    using namespace VEZIColorUtilities;
    EXPECT_FALSE(colorWithIntValue(0).isValid());
    EXPECT_FALSE(colorWithIntValue(0xFF000000).isValid()) << "the top byte is not part of the colour";
    EXPECT_EQ(colorWithIntValueEx(0).rgba(), qRgba(0, 0, 0, 255));
    EXPECT_EQ(colorWithIntValueEx(0xFF000000).rgba(), qRgba(0, 0, 0, 255));
    const QColor red = colorWithIntValue(0x00E60000);
    ASSERT_TRUE(red.isValid());
    EXPECT_FLOAT_EQ(float(red.redF()), 230.0f / 255.0f);
    EXPECT_EQ(red.green(), 0);
    EXPECT_EQ(red.alpha(), 255);
    EXPECT_EQ(intValue(QColor::fromRgbF(0.999f, 0.5f, 1.0f)), 0xFE7FFFu) << "truncated, not rounded";
    EXPECT_EQ(intValue(colorWithIntValueEx(0x9B67A7)), 0x9B67A7u);

    const QImage none = createSwatchForColor(QColor());
    EXPECT_EQ(none.size(), QSize(18, 9));
    EXPECT_EQ(qAlpha(none.pixel(9, 4)), 0) << "no colour: the frame only";
    EXPECT_NE(qAlpha(none.pixel(0, 0)), 0);
    const QImage blue = createSwatchForColor(colorWithIntValueEx(0x0000E6));
    EXPECT_EQ(blue.pixel(9, 4), qRgb(0, 0, 0xE6));

    QComboBox menu;
    for (uint32_t tag : {0u, 0xE60000u}) {
        menu.addItem(QString());
        menu.setItemData(menu.count() - 1, tag, kTagRole);
    }
    configureColorMenu(&menu);
    EXPECT_FALSE(menu.itemData(0, kColorRole).isValid()) << "tag 0 has no represented colour";
    EXPECT_FALSE(menu.itemIcon(0).isNull());
    EXPECT_EQ(menu.itemData(1, kColorRole).value<QColor>().red(), 230);
    configureColorMenu(&menu, QRect(0, 0, 12, 12));
    EXPECT_EQ(menu.itemData(0, kColorRole).value<QColor>().rgba(), qRgba(0, 0, 0, 255)) << "the Ex reader gives black";
}

class ColorMappingTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        VEZIUserPreferences().setRenderingState(0);
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        menu = DVDDiskInterface(*project).getDiskMenuID(0);
        ASSERT_TRUE(isValidOID(menu));
        DVDMenuInterface menus(*project);
        button = menus.newMenuButton(menu, -1);
        ASSERT_TRUE(isValidOID(button));
        highlight = menus.getMenuHighlightInfoID(menu);
        paletteID = menus.getMenuColorPaletteID(menu);
        ASSERT_TRUE(isValidOID(highlight) && isValidOID(paletteID));
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        inspector->setDocument(document);
        drainTurn();
    }
    void TearDown() override
    {
        inspector.reset();
        drainTurn();
        ShellFixture::TearDown();
    }
    void select(DVDOID oid, int32_t sub)
    {
        VEZIProjectItem::postProjectSelectionDidChange(oid, sub, *project);
        drainTurn();
    }
    template <class Pane>
    Pane* pane(int32_t category, int32_t sub) const
    {
        VEZIInspectorCategoryInfo* info = inspector->categoryController().getCategoryInfo(category);
        return info ? dynamic_cast<Pane*>(info->getSubCategoryModule(sub)) : nullptr;
    }
    BColorInfo normal() const
    {
        BColorInfo info = 0;
        DVDMenuInterface(*project).getMenuColorInfo(menu, &info);
        return info;
    }
    // The button moved to another highlight set by a change made elsewhere, as one undo step.
    void moveButtonToSet(uint8_t set)
    {
        DVDUndoManager* undo = project->getUndoManager();
        const uint32_t frame = undo->openUndoFrame(QStringLiteral("Group"));
        DVDButtonInterface(*project).setButtonGroup(button, set);
        undo->closeUndoFrame(frame);
        drainTurn();
    }
    BColorInfo highlightSet(int32_t set) const
    {
        BColorInfo info = 0;
        DVDThemeInterface(*project).getHighlightColorInfo(highlight, set, &info);
        return info;
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID menu = 0, button = 0, highlight = 0, paletteID = 0;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

TEST_F(ColorMappingTest, AButtonsColorSettingsEditTheMenuByMouseAndKeysAndUndoRestoresTheSavedProject)
{
    const QString bundle = path(QStringLiteral("Colours.qavproj"));
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(document->saveDocumentAs());
    const QString objectData = DVDProjectBundle::resourceItemPath(document->fileName(), DVDProjectBundle::kObjectDataB);
    const QString savedXml = plistutilXml(objectData);
    ASSERT_FALSE(savedXml.isEmpty()) << "plistutil could not read the saved project";

    DVDUndoManager* undo = project->getUndoManager();
    KorrelUndoManager* steps = undo->getKorrelUndoManager();
    const size_t savedSteps = steps->undoCount();
    moveButtonToSet(2);
    inspector->showWindow();
    select(button, VEZIButtonColorMappingPIModule::kSubCategoryID);
    auto* colors = pane<VEZIButtonColorMappingPIModule>(3, 19);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->getLabel(), QStringLiteral("Color Settings"));
    ASSERT_TRUE(colors->isViewLoaded());
    QWidget* window = colors->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The inspector has the keyboard before any pop-up opens: the application going inactive
    // (focus settling late on the display) closes open pop-ups.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(colors->menuOID(), menu);
    EXPECT_EQ(colors->highlightSetNumber(), 2);
    EXPECT_EQ(colors->selectionColorSet(), 4);
    EXPECT_EQ(colors->actionColorSet(), 5);

    // Advanced mode, normal state: palette entry 5 on the white key changes bits 8-11 only.
    click(colors->modeButtons()->button(0));
    EXPECT_EQ(colors->modeTabView()->currentIndex(), 0);
    click(colors->stateButtons()->button(0));
    const BColorInfo before = normal();
    const size_t stepsBefore = steps->undoCount();
    choose(colors->keyPopUp(Key::kWhite), 5);
    EXPECT_EQ(normal(), (before & ~0xF00u) | 0x500u);
    EXPECT_EQ(colors->keyPopUp(Key::kWhite)->currentIndex(), 5);
    EXPECT_EQ(steps->undoCount(), stepsBefore + 1) << "one action, one undo step";

    // Selected state of set 2: typed contrasts land clamped in field 1 (red) of colour set 4.
    click(colors->stateButtons()->button(1));
    EXPECT_EQ(VEZIUserPreferences().getRenderingState(), 1);
    const BColorInfo set5 = highlightSet(5);
    struct Typed {
        const char* text;
        uint8_t stored;
    };
    for (const Typed& t : {Typed{"20", 15}, Typed{"-3", 0}, Typed{"7", 7}}) {
        typeInto(colors->keyTextField(Key::kRed), QString::fromLatin1(t.text));
        EXPECT_EQ(DVDThemeInterface(*project).getHighlightContrastIndex(highlight, 4, kPartEmphasis1), t.stored) << t.text;
        EXPECT_EQ(colors->keyTextField(Key::kRed)->text(), QString::number(t.stored));
        EXPECT_EQ(colors->keySlider(Key::kRed)->value(), int(t.stored));
    }
    EXPECT_EQ(highlightSet(5), set5) << "the activated colours are untouched";
    // The slider by keyboard: one step right.
    colors->keySlider(Key::kBlack)->setFocus();
    const uint8_t black = DVDThemeInterface(*project).getHighlightContrastIndex(highlight, 4, kPartPattern);
    QTest::keyClick(colors->keySlider(Key::kBlack), black < 15 ? Qt::Key_Right : Qt::Key_Left);
    drainTurn();
    EXPECT_EQ(DVDThemeInterface(*project).getHighlightContrastIndex(highlight, 4, kPartPattern), black < 15 ? black + 1 : black - 1);

    // Moving the button to set 1 elsewhere switches the pane to colour sets 2 and 3.
    moveButtonToSet(1);
    EXPECT_EQ(colors->selectionColorSet(), 2);
    EXPECT_EQ(colors->actionColorSet(), 3);
    EXPECT_TRUE(colors->setMatrix()->button(1)->isChecked());
    // Choosing the first set in the pane edits colour set 0 and leaves the button in its set.
    click(colors->setMatrix()->button(0));
    EXPECT_EQ(colors->selectionColorSet(), 0);
    EXPECT_TRUE(colors->setMatrix()->button(0)->isChecked());
    EXPECT_FALSE(colors->setMatrix()->button(1)->isChecked());
    const BColorInfo set0 = highlightSet(0), set2 = highlightSet(2);
    const int blue = int((set0 >> 12) + 3) % 16;
    choose(colors->keyPopUp(Key::kBlue), blue);
    EXPECT_EQ(highlightSet(0), (set0 & ~0xF000u) | (uint32_t(blue) << 12)) << "blue is field 2, bits 12-15";
    EXPECT_EQ(highlightSet(2), set2);
    EXPECT_EQ(DVDButtonInterface(*project).getButtonGroup(button), 1);

    // The palette sheet: the first click on a well chooses it, a colour from the panel writes entry 3.
    click(colors->editPaletteButton());
    VEZIColorPaletteController* sheet = colors->colorPaletteController();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    const DVDColorPaletteInterface palettes(*project);
    const uint32_t entry3 = palettes.getPaletteColor(paletteID, 3);
    click(sheet->colorWell(3));
    EXPECT_EQ(palettes.getPaletteColor(paletteID, 3), entry3) << "choosing a well writes nothing";
    EXPECT_TRUE(sheet->colorWell(3)->isActive());
    // The user types the colour into the panel's HTML field.
    QColorDialog* panel = VEZIColorWell::sharedColorPanel();
    EXPECT_TRUE(panel->isVisible()) << "choosing a well opens the colour panel";
    QLineEdit* html = nullptr;
    for (QLineEdit* field : panel->findChildren<QLineEdit*>())
        if (field->isVisible() && field->text().startsWith(u'#'))
            html = field;
    ASSERT_NE(html, nullptr) << "the panel's HTML field";
    // The panel takes the colour as it is typed (no Return: that would press a button of the panel).
    html->setFocus();
    html->selectAll();
    QTest::keyClicks(html, QStringLiteral("#123456"));
    drainTurn();
    EXPECT_EQ(palettes.getPaletteColor(paletteID, 3), 0x123456u);
    EXPECT_EQ(sheet->colorWell(3)->color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(colors->keyPopUp(Key::kRed)->itemData(3, VEZIColorUtilities::kColorRole).value<QColor>(), QColor(0x12, 0x34, 0x56))
        << "the pane's pop-ups follow the palette";
    for (int i = 0; i < 16; ++i) {
        if (i != 3) {
            EXPECT_EQ(sheet->colorWell(i)->color(), VEZIColorUtilities::colorWithIntValueEx(palettes.getPaletteColor(paletteID, uint8_t(i))));
        }
    }

    // The screenshot: the tab, and beside it the sheet above the colour panel.
    const QPixmap left = window->grab();
    const QPixmap right = sheet->grab();
    const QPixmap below = panel->grab();
    QImage shot(left.width() + std::max(right.width(), below.width()) + 10,
                std::max(left.height(), right.height() + 10 + below.height()), QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width() + 10, 0, right);
    painter.drawPixmap(left.width() + 10, right.height() + 10, below);
    painter.end();
    EXPECT_TRUE(shot.save(testOutput(QStringLiteral("colour-settings.png"))));

    click(sheet->findChild<QPushButton*>(QStringLiteral("close")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(colors->colorPaletteController(), nullptr);

    // Undo takes every step back (the group change made outside the pane too); the project then
    // saves as it was.
    while (steps->undoCount() > savedSteps)
        steps->undo();
    drainTurn();
    EXPECT_EQ(palettes.getPaletteColor(paletteID, 3), entry3);
    ASSERT_TRUE(document->saveDocument());
    const QString undoneXml = plistutilXml(objectData);
    EXPECT_FALSE(undoneXml.contains(QStringLiteral("<integer>1193046</integer>")));
    EXPECT_EQ(undoneXml, savedXml);

    // No object: the five ids are cleared and the set is the first.
    colors->setOID(0);
    EXPECT_EQ(colors->menuOID() | colors->colorMappingObjectID() | colors->colorPaletteID() | colors->highlightInfoID()
                  | colors->normalColorInfoID(),
              0u);
    EXPECT_EQ(colors->highlightSetNumber(), 0);
    EXPECT_EQ(colors->selectionColorSet(), 0);
}

// A contrast slider dragged over several codes writes each code as it moves, and the whole drag is
// one undo step that takes the contrast back to where the drag began.
TEST_F(ColorMappingTest, ADraggedContrastSliderIsOneUndoStep)
{
    inspector->showWindow();
    select(button, VEZIButtonColorMappingPIModule::kSubCategoryID);
    auto* colors = pane<VEZIButtonColorMappingPIModule>(3, 19);
    ASSERT_NE(colors, nullptr);
    ASSERT_TRUE(colors->isViewLoaded());
    click(colors->modeButtons()->button(0));
    click(colors->stateButtons()->button(0));
    KorrelUndoManager* steps = project->getUndoManager()->getKorrelUndoManager();
    QSlider* slider = colors->keySlider(Key::kRed);
    const uint32_t before = DVDColorInfoGet(normal(), DVDColorInfoField::Emphasis1Contrast);
    const size_t stepsBefore = steps->undoCount();
    slider->setSliderDown(true);
    for (int code : {3, 9, 12}) {
        slider->setValue(code);
        drainTurn();
        EXPECT_EQ(DVDColorInfoGet(normal(), DVDColorInfoField::Emphasis1Contrast), uint32_t(code)) << "stored as it moves";
    }
    slider->setSliderDown(false);
    drainTurn();
    EXPECT_EQ(steps->undoCount(), stepsBefore + 1) << "one drag, one undo step";
    steps->undo();
    drainTurn();
    EXPECT_EQ(DVDColorInfoGet(normal(), DVDColorInfoField::Emphasis1Contrast), before);
    EXPECT_EQ(slider->value(), int(before));
}

TEST_F(ColorMappingTest, TheMenuTabSimpleModeAndGrayscaleAndDefaultsSurviveARestart)
{
    inspector->showWindow();
    select(menu, VEZIMenuEditorColorMappingTabModule::kSubCategoryID);
    auto* colors = pane<VEZIMenuEditorColorMappingTabModule>(2, 13);
    ASSERT_NE(colors, nullptr);
    ASSERT_TRUE(colors->isViewLoaded());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(colors->view()->window()));
    colors->view()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(colors->view()->window()));
    EXPECT_EQ(colors->menuOID(), menu);

    // Simple mode: the selected pop-up writes field 0 (pattern) of colour set 0 only.
    click(colors->modeButtons()->button(1));
    EXPECT_TRUE(DVDMenuInterface(*project).isMenuSimpleColorMapping(menu));
    EXPECT_EQ(colors->modeTabView()->currentIndex(), 1);
    const BColorInfo set0 = highlightSet(0);
    choose(colors->simplePopUp(1), 9);
    EXPECT_EQ(highlightSet(0), (set0 & ~0xF0u) | 0x90u);
    EXPECT_EQ(colors->simplePopUp(1)->currentIndex(), 9);
    // The simple normal pop-up writes the pattern colour of the normal colour info only.
    const BColorInfo normalBefore = normal();
    choose(colors->simplePopUp(0), 6);
    EXPECT_EQ(normal(), (normalBefore & ~0xF0u) | 0x60u);

    // Grayscale keys: overlay encoding 0, grey wells.
    click(colors->modeButtons()->button(0));
    click(colors->mappingButtons()->button(1));
    EXPECT_EQ(DVDMenuInterface(*project).getMenuOverlayEncoding(menu), 0);
    EXPECT_EQ(colors->keyColorWell(Key::kRed)->color().red(), qRound(0.33 * 255));
    EXPECT_EQ(colors->keyColorWell(Key::kBlue)->color().red(), qRound(0.67 * 255));
    EXPECT_FALSE(colors->setMatrix()->button(0)->isEnabled()) << "the normal state has no highlight set";
    EXPECT_TRUE(colors->view()->window()->grab().save(testOutput(QStringLiteral("colour-settings-menu.png"))));
    DVDMenuInterface(*project).setMenuOverlayEncoding(menu, 1);
    drainTurn();
    EXPECT_TRUE(colors->mappingButtons()->button(0)->isChecked()) << "a change made elsewhere refreshes the pane";

    // Save as default, then a restart reads the keys back; restore on another menu copies them.
    // The other menu is made first: a new menu takes the defaults of its time.
    DVDMenuInterface menus(*project);
    const DVDOID other = DVDDiskInterface(*project).newMenu(uint32_t(-1));
    ASSERT_TRUE(isValidOID(other));
    DVDColorPaletteInterface(*project).setPaletteColor(paletteID, 15, 0x010203);
    drainTurn();
    click(colors->view()->findChild<QPushButton*>(QStringLiteral("setDefaults")));
    Platform::UserDefaults::standard().synchronize();
    {
        Platform::UserDefaults restarted(Platform::UserDefaults::standard().filePath());
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(restarted.objectForKey(QStringLiteral("DefaultMenuPaletteColor%1").arg(i)).isValid()) << i;
        EXPECT_TRUE(restarted.objectForKey(QStringLiteral("DefaultMenuNormalColorInfo")).isValid());
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(restarted.objectForKey(QStringLiteral("DefaultMenuHighlightColorInfo%1").arg(i)).isValid()) << i;
        VEZIUserPreferences prefs(restarted);
        DVDPalette palette{};
        prefs.getMenuDefaultColorPalette(palette.data());
        EXPECT_EQ(palette[15], 0x010203u);
        uint8_t bytes[4];
        prefs.getMenuDefaultNormalColorInfo(bytes);
        EXPECT_EQ(DVDColorInfoFromBytes(bytes), normal());
        prefs.getMenuDefaultHighlightColorInfo(bytes, 0);
        EXPECT_EQ(DVDColorInfoFromBytes(bytes), highlightSet(0));
    }
    // The third set chosen on this menu; the next menu starts on its first set, and the cells say so.
    click(colors->stateButtons()->button(1));
    click(colors->setMatrix()->button(2));
    EXPECT_EQ(colors->selectionColorSet(), 4);
    select(other, VEZIMenuEditorColorMappingTabModule::kSubCategoryID);
    ASSERT_EQ(colors->menuOID(), other);
    EXPECT_EQ(colors->selectionColorSet(), 0);
    EXPECT_EQ(colors->highlightSetNumber(), 0);
    EXPECT_TRUE(colors->setMatrix()->button(0)->isChecked());
    EXPECT_FALSE(colors->setMatrix()->button(2)->isChecked());
    const auto otherSet = [&](int32_t set) {
        BColorInfo info = 0;
        DVDThemeInterface(*project).getHighlightColorInfo(menus.getMenuHighlightInfoID(other), set, &info);
        return info;
    };
    BColorInfo copied = 0;
    menus.getMenuColorInfo(other, &copied);
    ASSERT_NE(copied, normal()) << "the other menu starts from other colours";
    ASSERT_NE(otherSet(0), highlightSet(0));
    ASSERT_NE(DVDColorPaletteInterface(*project).getPaletteColor(menus.getMenuColorPaletteID(other), 15), 0x010203u);
    KorrelUndoManager* steps = project->getUndoManager()->getKorrelUndoManager();
    const size_t stepsBefore = steps->undoCount();
    click(colors->view()->findChild<QPushButton*>(QStringLiteral("restoreDefaults")));
    menus.getMenuColorInfo(other, &copied);
    EXPECT_EQ(copied, normal());
    for (int32_t set = 0; set < 6; ++set)
        EXPECT_EQ(otherSet(set), highlightSet(set)) << set;
    EXPECT_EQ(DVDColorPaletteInterface(*project).getPaletteColor(menus.getMenuColorPaletteID(other), 15), 0x010203u);
    EXPECT_EQ(steps->undoCount(), stepsBefore + 1) << "restore is one undo step";
}

// A menu shows its five tabs in the order of their numbers, each number its own (a torn-off tab is
// found by it). The colour tab given its menu again keeps what the user chose in it, and a button
// moved from the first highlight set to the third makes the button's colour tab edit sets 4 and 5.
TEST_F(ColorMappingTest, TheMenusTabsComeInNumberOrderAndTheColourTabsFollowTheirMenuAndButton)
{
    inspector->showWindow();
    select(menu, VEZIMenuEditorPlaybackTabModule::kSubCategoryID);
    VEZIInspectorTabView* tabs = inspector->mainView()->tabView();
    ASSERT_EQ(tabs->numberOfTabViewItems(), 5);
    const auto tab = [&](int i) { return static_cast<VEZIInspectorSubCategoryViewModule*>(tabs->tabViewItemAtIndex(i).module()); };
    const struct {
        int32_t number;
        const char* label;
        bool (*isClass)(VEZIInspectorSubCategoryViewModule*);
    } expected[] = {
        {10, "General", [](VEZIInspectorSubCategoryViewModule* p) { return dynamic_cast<VEZIMenuEditorPlaybackTabModule*>(p) != nullptr; }},
        {11, "Advanced", [](VEZIInspectorSubCategoryViewModule* p) { return dynamic_cast<VEZIMenuEditorMenuTabModule*>(p) != nullptr; }},
        {12, "Transition", [](VEZIInspectorSubCategoryViewModule* p) { return dynamic_cast<VEZIInspectorMenuTransitionModule*>(p) != nullptr; }},
        {13, "Colors", [](VEZIInspectorSubCategoryViewModule* p) { return dynamic_cast<VEZIMenuEditorColorMappingTabModule*>(p) != nullptr; }},
        {14, "User Ops", [](VEZIInspectorSubCategoryViewModule* p) { return dynamic_cast<VEZIMenuEditorUserOpsTabModule*>(p) != nullptr; }},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tab(i)->getSubCategoryID(), expected[i].number) << i;
        EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(expected[i].label)) << i;
        EXPECT_TRUE(expected[i].isClass(tab(i))) << i;
        EXPECT_EQ(getCategoryID(uint32_t(expected[i].number)), 2) << "the number leads back to the menu's tabs";
    }

    // The colour tab: the third set chosen, then the same menu given again; the stored preference
    // changed meanwhile (without its notification) is not read again either.
    select(menu, VEZIMenuEditorColorMappingTabModule::kSubCategoryID);
    auto* colors = pane<VEZIMenuEditorColorMappingTabModule>(2, 13);
    ASSERT_NE(colors, nullptr);
    ASSERT_TRUE(colors->isViewLoaded());
    click(colors->stateButtons()->button(1));
    click(colors->setMatrix()->button(2));
    ASSERT_EQ(colors->selectionColorSet(), 4);
    const int32_t state = colors->selectionState();
    Platform::UserDefaults::standard().setInteger(state == 1 ? 2 : 1, QStringLiteral("Rendering"));
    colors->setOID(menu);
    EXPECT_EQ(colors->selectionState(), state);
    EXPECT_EQ(colors->selectionColorSet(), 4);
    EXPECT_EQ(colors->actionColorSet(), 5);
    EXPECT_EQ(colors->menuOID(), menu);
    VEZIUserPreferences().setRenderingState(1);

    // The button's colour tab on set 0, then the button moved to set 2 elsewhere.
    DVDButtonInterface buttons(*project);
    ASSERT_EQ(buttons.getButtonGroup(button), 0);
    select(button, VEZIButtonColorMappingPIModule::kSubCategoryID);
    auto* buttonColors = pane<VEZIButtonColorMappingPIModule>(3, VEZIButtonColorMappingPIModule::kSubCategoryID);
    ASSERT_NE(buttonColors, nullptr);
    ASSERT_TRUE(buttonColors->isViewLoaded());
    EXPECT_EQ(buttonColors->selectionColorSet(), 0);
    EXPECT_EQ(buttonColors->actionColorSet(), 1);
    moveButtonToSet(2);
    EXPECT_EQ(buttonColors->selectionColorSet(), 4);
    EXPECT_EQ(buttonColors->actionColorSet(), 5);
    EXPECT_TRUE(buttonColors->setMatrix()->button(2)->isChecked());
    // An edit in the selected state lands in set 4 and leaves set 0.
    click(buttonColors->modeButtons()->button(0));
    click(buttonColors->stateButtons()->button(1));
    const BColorInfo set0 = highlightSet(0), set4 = highlightSet(4);
    const int red = (buttonColors->keyPopUp(Key::kRed)->currentIndex() + 5) % 16;
    choose(buttonColors->keyPopUp(Key::kRed), red);
    EXPECT_NE(highlightSet(4), set4);
    EXPECT_EQ(highlightSet(0), set0);
    buttonColors->setOID(button);
    EXPECT_EQ(buttonColors->selectionColorSet(), 4) << "the same button again changes nothing";
}

// The menu editor's two tabs of a button. The Colors tab edits the menu that holds the button, on
// the colour sets of the button's highlight set, and follows the button and the menu; the Layers tab
// is the button layers pane under its own label.
TEST_F(ColorMappingTest, TheMenuEditorsButtonTabsFollowTheButtonsMenuAndHighlightSet)
{
    VEZIMenuEditorButtonColorMappingTabModule colors;
    VEZIMenuEditorButtonLayersTabModule layers;
    const struct {
        VEZIInspectorSubCategoryViewModule* tab;
        int32_t number;
        const char* label;
    } labels[] = {{&colors, 18, "Colors"}, {&layers, 19, "Layers"}};
    for (const auto& l : labels) {
        EXPECT_EQ(l.tab->getSubCategoryID(), l.number);
        EXPECT_EQ(l.tab->getLabel(), QString::fromLatin1(l.label));
    }
    layers.setProject(project);
    layers.setOID(button);
    EXPECT_EQ(layers.menuOID(), menu);

    DVDMenuInterface menus(*project);
    colors.setProject(project);
    colors.setOID(button);
    EXPECT_EQ(colors.menuOID(), menu);
    EXPECT_EQ(colors.colorMappingObjectID(), menu);
    EXPECT_EQ(colors.colorPaletteID(), paletteID);
    EXPECT_EQ(colors.highlightInfoID(), highlight);
    EXPECT_EQ(colors.normalColorInfoID(), menus.getMenuColorInfoID(menu));
    QWidget* view = colors.view();
    ASSERT_NE(view, nullptr);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    drainTurn();
    EXPECT_EQ(colors.selectionColorSet(), 0);
    EXPECT_EQ(colors.actionColorSet(), 1);

    // The button moved from set 0 to set 2 elsewhere: the tab edits sets 4 and 5.
    moveButtonToSet(2);
    EXPECT_EQ(colors.selectionColorSet(), 4);
    EXPECT_EQ(colors.actionColorSet(), 5);
    EXPECT_TRUE(colors.setMatrix()->button(2)->isChecked());
    click(colors.modeButtons()->button(0));
    click(colors.stateButtons()->button(1));
    const BColorInfo set0 = highlightSet(0), set4 = highlightSet(4), set5 = highlightSet(5);
    choose(colors.keyPopUp(Key::kRed), (colors.keyPopUp(Key::kRed)->currentIndex() + 5) % 16);
    EXPECT_NE(highlightSet(4), set4) << "the selected colours of set 2";
    EXPECT_EQ(highlightSet(0), set0);
    EXPECT_EQ(highlightSet(5), set5);

    // The same button again changes nothing: not the set chosen in the tab, nor the selection state
    // (the stored preference changed meanwhile without its notification).
    click(colors.setMatrix()->button(0));
    ASSERT_EQ(colors.selectionColorSet(), 0);
    // Another property of the button leaves the tab as it is too.
    DVDButtonInterface(*project).setButtonName(button, QStringLiteral("Renamed"));
    drainTurn();
    EXPECT_EQ(colors.selectionColorSet(), 0);
    const int32_t state = colors.selectionState();
    Platform::UserDefaults::standard().setInteger(state == 1 ? 2 : 1, QStringLiteral("Rendering"));
    colors.setOID(button);
    drainTurn();
    EXPECT_EQ(colors.selectionState(), state);
    EXPECT_EQ(colors.selectionColorSet(), 0);
    EXPECT_EQ(colors.menuOID(), menu);
    VEZIUserPreferences().setRenderingState(state);
    drainTurn();

    // The menu's overlay encoding changed elsewhere refreshes the tab.
    click(colors.setMatrix()->button(0));
    ASSERT_EQ(colors.selectionColorSet(), 0);
    const int32_t encoding = menus.getMenuOverlayEncoding(menu);
    ASSERT_TRUE(encoding == 0 || encoding == 1);
    EXPECT_TRUE(colors.mappingButtons()->button(encoding == 1 ? 0 : 1)->isChecked());
    menus.setMenuOverlayEncoding(menu, encoding == 1 ? 0 : 1);
    drainTurn();
    EXPECT_TRUE(colors.mappingButtons()->button(encoding == 1 ? 1 : 0)->isChecked());
    EXPECT_EQ(colors.selectionColorSet(), 4) << "the refresh takes the button's set again";

    // No button: the colour object ids are cleared, the selection state stays.
    colors.setOID(0);
    EXPECT_EQ(colors.oid() | colors.menuOID() | colors.colorMappingObjectID() | colors.colorPaletteID()
                  | colors.highlightInfoID() | colors.normalColorInfoID(),
              0u);
    EXPECT_EQ(colors.selectionState(), state);
    menus.setMenuOverlayEncoding(menu, encoding);
    drainTurn();
}

TEST_F(ColorMappingTest, ADetachedPaletteSheetPostsItsPaletteAndRestoresTheTrackDefaults)
{
    VEZIColorPaletteController sheet(nullptr, 0, 1);
    DVDPalette factory{};
    VEZIUserPreferences().getTrackDefaultColorPalette(factory.data());
    EXPECT_EQ(sheet.palette(), factory);
    std::optional<DVDPalette> posted;
    int key = 0;
    auto keyObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        &key, VEZIColorPaletteChangedNotification, nullptr, [&](const Platform::Notification& note) {
            posted = static_cast<const VEZIColorPalette*>(note.object)->dvdPalette();
        });
    // A panel change without a chosen well writes nothing.
    VEZIColorWell::sharedColorPanel()->setCurrentColor(QColor(1, 2, 3));
    EXPECT_EQ(sheet.palette(), factory);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    click(sheet.colorWell(7));
    VEZIColorWell::sharedColorPanel()->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
    ASSERT_TRUE(posted.has_value());
    EXPECT_EQ((*posted)[7], 0xABCDEFu);
    DVDPalette expected = factory;
    expected[7] = 0xABCDEF;
    EXPECT_EQ(*posted, expected);
    click(sheet.findChild<QPushButton*>(QStringLiteral("restoreDefaults")));
    EXPECT_EQ(*posted, factory);
    keyObservation.reset();
}

TEST(PanelOutlineView, TheFirstClickInAToolPanelGivesTheViewTheKeyboard)
{
    QWidget main;
    main.resize(200, 100);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QWidget panel(nullptr, Qt::Tool);
    auto* view = new VEZIOutlineViewForPanels(&panel);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Title Play")));
    model.appendRow(new QStandardItem(QStringLiteral("Chapter Search")));
    view->setModel(&model);
    view->resize(200, 120);
    panel.resize(200, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(view->needsPanelToBecomeKey());
    EXPECT_FALSE(view->shouldDelayWindowOrderingForEvent(nullptr));
    EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);
    const QRect row = view->visualRect(model.index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 1) << "the keyboard reaches the list after one click";
}
