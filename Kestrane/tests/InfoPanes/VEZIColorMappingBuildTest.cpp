// The colour settings end to end: a menu's button colours and palette edited through the inspector's
// Color Settings tab with mouse and keys, the project saved, reopened and built by the Build command
// into a VIDEO_TS, which libdvdread reads back: the menu PGC's 16 palette entries are the edited
// colours in YCrCb, and the PCI's colour table holds each highlight set's selection and action colours
// and contrasts as they were edited.
#include "ShellTestSupport.h"
#include "MovieTestSupport.h"
#include "ColorPaneTestSupport.h"

#include "../../../Solvane/tests/Compiler/CompilerTestSupport.h"

#include "Commands/VEZIBuildCommands.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "InfoPanes/VEZIButtonColorMappingPIModule.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "Utilities/VEZIColorPaletteController.h"
#include "Utilities/VEZIColorWell.h"
#include "Utilities/VEZIProjectItem.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace ColorPaneTest;

namespace {

using Key = VEZIColorMappingModule::Key;

// A colour info as libdvdread reads a PCI colour word: pixel code 3's colour index in the top nibble,
// then codes 2, 1 and 0, then their contrasts in the same order. The overlay's keys are pixel codes:
// black 3, red 2, blue 1, white 0 (a black-on-white overlay puts its buttons in code 3). In the
// packed colour info (from the least significant nibble) red, black, white and blue are nibbles 0-3
// and their contrasts nibbles 4-7.
uint32_t pciWord(BColorInfo info)
{
    const auto nibble = [info](int n) { return (info >> (4 * n)) & 0xFu; };
    enum { kRed = 0, kBlack = 1, kWhite = 2, kBlue = 3, kContrast = 4 };
    return nibble(kBlack) << 28 | nibble(kRed) << 24 | nibble(kBlue) << 20 | nibble(kWhite) << 16
           | nibble(kContrast + kBlack) << 12 | nibble(kContrast + kRed) << 8 | nibble(kContrast + kBlue) << 4
           | nibble(kContrast + kWhite);
}

// An RGB colour as a palette entry: ITU-R BT.601 with video levels, 0x00YYCrCb. The compiler
// truncates each component (with coefficients given to three places), so an entry may be up to one
// step and a little below the exact value.
void expectPaletteEntry(uint32_t entry, uint32_t rgb, int index)
{
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const double y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
    const double cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
    const double cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
    SCOPED_TRACE(testing::Message() << "palette entry " << index << " rgb " << std::hex << rgb << " read " << entry);
    EXPECT_EQ(entry >> 24, 0u);
    EXPECT_NEAR(double((entry >> 16) & 0xFF), y, 1.5);
    EXPECT_NEAR(double((entry >> 8) & 0xFF), cr, 1.5);
    EXPECT_NEAR(double(entry & 0xFF), cb, 1.5);
}

class ColorMappingBuildTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        VEZIUserPreferences().setRenderingState(0);
        VEZIBuildCommands::setEntryFactory(nullptr); // the installation's own compiler
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        DVDDiskInterface(*project).setDiskName(QStringLiteral("Colours"));
        ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path(QStringLiteral("movie.m2v"))));
        menu = DVDDiskInterface(*project).getDiskMenuID(0);
        ASSERT_TRUE(isValidOID(menu));
        // Two buttons side by side; the second shows the third highlight set.
        DVDMenuInterface menus(*project);
        DVDButtonInterface buttonsOf(*project);
        const uint32_t frame = project->getUndoManager()->openUndoFrame(QStringLiteral("Buttons"));
        for (int i = 0; i < 2; ++i) {
            buttons[i] = menus.newMenuButton(menu, -1);
            ASSERT_TRUE(isValidOID(buttons[i]));
            buttonsOf.setButtonRect(buttons[i], QRectF(100 + 260 * i, 200, 200, 60));
        }
        buttonsOf.setButtonGroup(buttons[1], 2);
        project->getUndoManager()->closeUndoFrame(frame);
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        inspector->setDocument(document);
        drainTurn();
    }
    void TearDown() override
    {
        inspector.reset();
        drainTurn();
        VEZIBuildCommands::setEntryFactory(nullptr);
        ShellFixture::TearDown();
    }
    VEZIButtonColorMappingPIModule* selectButton(DVDOID button)
    {
        VEZIProjectItem::postProjectSelectionDidChange(button, VEZIButtonColorMappingPIModule::kSubCategoryID, *project);
        drainTurn();
        VEZIInspectorCategoryInfo* info = inspector->categoryController().getCategoryInfo(3);
        return info ? dynamic_cast<VEZIButtonColorMappingPIModule*>(info->getSubCategoryModule(19)) : nullptr;
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID menu = 0;
    DVDOID buttons[2] = {0, 0};
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

} // namespace

TEST_F(ColorMappingBuildTest, EditedButtonColoursAndPaletteReadBackFromTheBuiltDiscWithLibdvdread)
{
#ifndef KESTRANE_MENU_COLOUR_READ_CHECK
    GTEST_SKIP() << "libdvdread is not available";
#else
    inspector->showWindow();
    VEZIButtonColorMappingPIModule* colors = selectButton(buttons[0]);
    ASSERT_NE(colors, nullptr);
    ASSERT_TRUE(colors->isViewLoaded());
    QWidget* window = colors->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(colors->selectionColorSet(), 0);
    click(colors->modeButtons()->button(0)); // advanced

    // One edit per key and state across both highlight sets in use: a palette pop-up choice and a
    // typed contrast (20 stores 15).
    struct Edit {
        int button;
        int state; // 1 selected, 2 activated
        Key key;
        int paletteIndex;
        const char* contrast;
    };
    const Edit edits[] = {
        {0, 1, Key::kRed, 9, "20"},   {0, 1, Key::kWhite, 4, "6"},  {0, 2, Key::kBlue, 12, "13"},
        {0, 2, Key::kBlack, 2, "1"},  {1, 1, Key::kBlack, 7, "11"}, {1, 1, Key::kBlue, 14, "3"},
        {1, 2, Key::kWhite, 5, "9"},  {1, 2, Key::kRed, 10, "-4"},
    };
    int shown = 0;
    for (const Edit& e : edits) {
        SCOPED_TRACE(testing::Message() << "button " << e.button << " state " << e.state << " key " << int(e.key));
        if (e.button != shown) {
            colors = selectButton(buttons[e.button]);
            ASSERT_NE(colors, nullptr);
            shown = e.button;
        }
        click(colors->stateButtons()->button(e.state));
        ASSERT_NO_FATAL_FAILURE(choose(colors->keyPopUp(e.key), e.paletteIndex));
        typeInto(colors->keyTextField(e.key), QString::fromLatin1(e.contrast));
    }
    EXPECT_EQ(colors->selectionColorSet(), 4) << "the second button shows the third highlight set";

    // The palette sheet: two wells get colours typed into the colour panel.
    click(colors->editPaletteButton());
    VEZIColorPaletteController* sheet = colors->colorPaletteController();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const std::pair<int, QString> wells[] = {{9, QStringLiteral("#C04020")}, {12, QStringLiteral("#2080E0")}};
    for (const auto& [well, colour] : wells) {
        click(sheet->colorWell(well));
        QColorDialog* panel = VEZIColorWell::sharedColorPanel();
        ASSERT_TRUE(panel->isVisible());
        QLineEdit* html = nullptr;
        for (QLineEdit* field : panel->findChildren<QLineEdit*>())
            if (field->isVisible() && field->text().startsWith(u'#'))
                html = field;
        ASSERT_NE(html, nullptr) << "the panel's HTML field";
        html->setFocus();
        html->selectAll();
        QTest::keyClicks(html, colour);
        drainTurn();
    }
    click(sheet->findChild<QPushButton*>(QStringLiteral("close")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // What was edited, in the model: the edited nibbles of colour sets 0, 1, 4 and 5 and the wells.
    const DVDOID highlight = DVDMenuInterface(*project).getMenuHighlightInfoID(menu);
    const DVDOID paletteID = DVDMenuInterface(*project).getMenuColorPaletteID(menu);
    const auto colourSet = [&](DVDProject& p, DVDOID info, int set) {
        BColorInfo word = 0;
        DVDThemeInterface(p).getHighlightColorInfo(info, set, &word);
        return word;
    };
    for (const Edit& e : edits) {
        const int set = 4 * e.button + (e.state - 1);
        const int field = e.key == Key::kRed ? 0 : e.key == Key::kBlack ? 1 : e.key == Key::kWhite ? 2 : 3;
        const int contrast = std::clamp(QByteArray(e.contrast).toInt(), 0, 15);
        const BColorInfo word = colourSet(*project, highlight, set);
        EXPECT_EQ((word >> (4 * field)) & 0xF, uint32_t(e.paletteIndex)) << "set " << set << " field " << field;
        EXPECT_EQ((word >> (16 + 4 * field)) & 0xF, uint32_t(contrast)) << "set " << set << " field " << field;
    }
    const DVDColorPaletteInterface palettes(*project);
    EXPECT_EQ(palettes.getPaletteColor(paletteID, 9), 0xC04020u);
    EXPECT_EQ(palettes.getPaletteColor(paletteID, 12), 0x2080E0u);
    BColorInfo editedSets[6];
    uint32_t editedPalette[16];
    for (int set = 0; set < 6; ++set)
        editedSets[set] = colourSet(*project, highlight, set);
    for (int i = 0; i < 16; ++i)
        editedPalette[i] = palettes.getPaletteColor(paletteID, uint8_t(i));

    // Saved, closed and opened again: the build reads the project as it was saved.
    const QString bundle = path(QStringLiteral("Colours.qavproj"));
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(document->saveDocumentAs());
    inspector.reset();
    drainTurn();
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    VEZIProjectDocument* reopened = controller().openDocumentWithContentsOfFile(bundle, true);
    ASSERT_NE(reopened, nullptr) << panels->titles().join(" / ").toStdString();
    VEZIProject& saved = *reopened->project();
    const DVDOID savedMenu = DVDDiskInterface(saved).getDiskMenuID(0);
    const DVDOID savedHighlight = DVDMenuInterface(saved).getMenuHighlightInfoID(savedMenu);
    const DVDOID savedPalette = DVDMenuInterface(saved).getMenuColorPaletteID(savedMenu);
    project = nullptr;
    for (int set = 0; set < 6; ++set)
        EXPECT_EQ(colourSet(saved, savedHighlight, set), editedSets[set]) << "colour set " << set << " as saved";
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(DVDColorPaletteInterface(saved).getPaletteColor(savedPalette, uint8_t(i)), editedPalette[i])
            << "palette entry " << i << " as saved";

    const QString target = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->filePanelResults.push_back({{target}, target});
    panels->alerts.clear();
    VEZIBuildCommands(*reopened).build();
    ASSERT_FALSE(panels->alerts.empty());
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) << panels->titles().join(" / ").toStdString();
    CompilerTest::expectSoundDiscStructure(target);

    QProcess reader;
    reader.start(QStringLiteral(KESTRANE_MENU_COLOUR_READ_CHECK), {target});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    ASSERT_EQ(reader.exitCode(), 0) << out.toStdString() << reader.readAllStandardError().toStdString();

    // The menu with the two buttons: its highlight information, then its PGC's palette.
    const QRegularExpression hliLine(QStringLiteral("^hli (\\d+ \\d+ \\d+) \\d+ btn_ns 2 coli((?: [0-9a-f]{8}){6})$"),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch hli = hliLine.match(out);
    ASSERT_TRUE(hli.hasMatch()) << out.toStdString();
    const QStringList words = hli.captured(2).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(words.size(), 6);
    for (int set = 0; set < 6; ++set)
        EXPECT_EQ(words[set].toUInt(nullptr, 16), pciWord(editedSets[set]))
            << "colour set " << set << " (highlight set " << set / 2 << (set % 2 ? " action" : " selection") << ")";
    const QRegularExpression paletteLine(QStringLiteral("^palette %1((?: [0-9a-f]{8}){16})$").arg(hli.captured(1)),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch palette = paletteLine.match(out);
    ASSERT_TRUE(palette.hasMatch()) << out.toStdString();
    const QStringList entries = palette.captured(1).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 16);
    for (int i = 0; i < 16; ++i)
        expectPaletteEntry(entries[i].toUInt(nullptr, 16), editedPalette[i], i);
#endif
}
