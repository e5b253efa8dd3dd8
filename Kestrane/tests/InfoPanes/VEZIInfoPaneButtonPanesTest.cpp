// The inspector's tabs of a menu (Advanced), a button (Style, Advanced), a drop zone and a text
// object, driven through the inspector with mouse and keys on a new project's first menu: the
// rectangle fields keep a button inside the menu's picture, the drop shadow and button offset
// values are converted and clamped, loop points land on the key frames ffprobe finds in an MPEG-2
// fixture, rotations show as dial turns and degrees, and every edit is one undo step that the saved
// project (read back with plistutil) confirms.
#include "ShellTestSupport.h"
#include "InfoPaneTestFiles.h"
#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "ColorPaneTestSupport.h"
#include "MovieTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Controls/VEZISmallControls.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneButtonModules.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/QAVXUOPList.h"
#include "InfoPanes/VEZIInfoPaneMenuModules.h"
#include "InfoPanes/VEZIInfoPaneMenuUserOpsModule.h"
#include "InfoPanes/VEZIInfoPaneLayersModules.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Controls/VEZISmallControls.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/VEZIOutlineViewForPanels.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QSplitter>
#include <QTreeView>
#include <QTest>

#include <functional>
#include <set>

namespace {

using namespace ColorPaneTest;
using Edge = VEZIButtonRectEditing::Edge;

// Types text into a spin box (a scrubber or stepper) and presses Return.
void typeNumber(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
    drainTurn();
}

// A click on a check box's square (a click beside its title misses a box stretched wide).
void clickBox(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, square.center());
    drainTurn();
}

// A click on the check box of a check-box cell of an outline or table.
void clickOutlineBox(QAbstractItemView* outline, const QModelIndex& cell)
{
    outline->scrollTo(cell);
    QStyleOptionViewItem box;
    box.initFrom(outline->viewport());
    box.rect = outline->visualRect(cell);
    box.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator = outline->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, outline->viewport());
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, indicator.center());
    drainTurn();
}

std::shared_ptr<DVDBitset> buttonPanesBits(std::initializer_list<uint32_t> on)
{
    auto set = std::make_shared<DVDBitset>();
    for (uint32_t bit : on)
        set->set(bit, true);
    return set;
}

} // namespace

class ButtonPanesTest : public ShellFixture {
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
        button = DVDMenuInterface(*project).newMenuButton(menu, -1);
        ASSERT_TRUE(isValidOID(button));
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
    KorrelUndoManager* steps() const { return project->getUndoManager()->getKorrelUndoManager(); }
    void select(DVDOID oid, int32_t sub)
    {
        VEZIProjectItem::postProjectSelectionDidChange(oid, sub, *project);
        drainTurn();
    }
    template <class Pane>
    Pane* pane(int32_t category, int32_t sub)
    {
        VEZIInspectorCategoryInfo* info = inspector->categoryController().getCategoryInfo(category);
        auto* p = info ? dynamic_cast<Pane*>(info->getSubCategoryModule(sub)) : nullptr;
        if (p) {
            p->view();
            drainTurn();
        }
        return p;
    }
    // Shows the inspector with oid's tab sub in front and the window active, so pop-ups stay open.
    template <class Pane>
    Pane* showPane(DVDOID oid, int32_t category, int32_t sub)
    {
        inspector->showWindow();
        select(oid, sub);
        Pane* p = pane<Pane>(category, sub);
        if (!p)
            return nullptr;
        QWidget* window = p->view()->window();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        drainTurn();
        return p;
    }
    void screenshot(const char* name)
    {
        EXPECT_TRUE(inspector->mainView()->window()->grab().save(inspectorTestOutput(QString::fromLatin1(name))));
    }
    QRectF rect(DVDOID oid) const { return DVDButtonInterface(*project).getButtonRect(oid); }
    // Saves the project and returns the object data as plistutil reads it.
    QString savedXml(const char* name)
    {
        if (document->fileName().isEmpty()) {
            panels->savePaths.push_back(path(QString::fromLatin1(name)));
            if (!document->saveDocumentAs())
                return QString();
        } else if (!document->saveDocument()) {
            return QString();
        }
        return inspectorTestPlistXml(DVDProjectBundle::resourceItemPath(document->fileName(), DVDProjectBundle::kObjectDataB));
    }
    void undoTo(size_t count)
    {
        while (steps()->undoCount() > count)
            steps()->undo();
        drainTurn();
    }
    // The fixture menu made layered over a picture of three named layers (bottom to top: Sky, Logo,
    // Caption) written byte by byte.
    bool makeMenuLayered()
    {
        std::vector<TestFixtures::TestLayer> layers(3);
        const char* names[] = {"Sky", "Logo", "Caption"};
        for (int i = 0; i < 3; ++i) {
            layers[size_t(i)].name = QString::fromLatin1(names[i]);
            layers[size_t(i)].rect = QRect(10 * i, 10 * i, 200, 100);
            layers[size_t(i)].pixels = TestFixtures::solid(200, 100, qRgba(40 * i, 200, 90, 255));
        }
        const QString file = path(QStringLiteral("layers.psd"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(TestFixtures::writeLayeredPicture(720, 480, layers, TestFixtures::solid(720, 480, qRgba(0, 0, 90, 255))));
        out.close();
        DVDAsset* picture = MovieTestSupport::addParsedAsset(*project, file);
        if (!picture)
            return false;
        DVDMenuInterface menus(*project);
        menus.setLayeredMenu(menu, true);
        menus.setMenuVideoAssetID(menu, picture->getID());
        drainTurn();
        return menus.isLayeredMenu(menu);
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID menu = 0, button = 0;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

TEST(ButtonPaneGroups, RotationAndLoopPointConversions)
{
    struct Shown {
        float stored;
        double degrees;
    };
    for (const Shown& c : {Shown{0.75f, 90}, Shown{0.0f, 0}, Shown{1.0f, 0}, Shown{0.5f, 180}, Shown{0.25f, 270}})
        EXPECT_DOUBLE_EQ(VEZIButtonRotationGroup::degreesForRotation(c.stored), c.degrees) << c.stored;
    EXPECT_FLOAT_EQ(VEZIButtonRotationGroup::rotationForDegrees(90), 0.75f);
    EXPECT_FLOAT_EQ(VEZIButtonRotationGroup::rotationForDegrees(0), 1.0f);
    EXPECT_FLOAT_EQ(VEZIButtonLoopPointGroup::normalizeSCRTime(5, 10), 0.5f);
    EXPECT_FLOAT_EQ(VEZIButtonLoopPointGroup::normalizeSCRTime(5, 0), 0.0f);
    for (double fraction : {0.0, 0.25, 0.5, 0.999})
        EXPECT_NEAR(VEZITurnDialFraction(VEZITurnDialValue(fraction)), fraction, 1.0 / 3600) << fraction;
}

TEST_F(ButtonPanesTest, TheRectangleFieldsKeepTheButtonInsideTheMenuAndEachEditIsOneUndoStep)
{
    auto* advanced = showPane<VEZIButtonAdvancedPIModule>(button, 3, VEZIButtonAdvancedPIModule::kSubCategoryID);
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->getLabel(), QStringLiteral("Advanced"));
    const DVDResolutionSpecPtr frame = DVDVisualContentInterface(*project).getResolutionSpec(menu);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width(), 720u);
    ASSERT_EQ(frame->height(), 480u);
    VEZIButtonGeometryGroup& geometry = advanced->geometryGroup();

    struct Case {
        const char* what;
        QRectF start;
        Edge edge;
        const char* typed;
        QRectF stored;
    };
    const Case cases[] = {
        {"left past the right edge of the menu", {600, 100, 120, 20}, Edge::kLeft, "715", {712, 100, 8, 20}},
        {"left past the button's right edge", {600, 100, 114, 20}, Edge::kLeft, "715", {706, 100, 8, 20}},
        {"left below 0", {100, 100, 50, 20}, Edge::kLeft, "-5", {0, 100, 150, 20}},
        {"right within 8 of left", {100, 100, 50, 20}, Edge::kRight, "95", {100, 100, 8, 20}},
        {"width below 8", {100, 100, 50, 20}, Edge::kWidth, "3", {100, 100, 8, 20}},
        {"width past the menu", {700, 100, 10, 20}, Edge::kWidth, "50", {700, 100, 20, 20}},
        {"bottom past the menu", {100, 400, 50, 20}, Edge::kBottom, "500", {100, 400, 50, 80}},
        {"top within 8 of bottom", {100, 400, 50, 20}, Edge::kTop, "418", {100, 412, 50, 8}},
        {"height typed", {100, 100, 50, 20}, Edge::kHeight, "60", {100, 100, 50, 60}},
    };
    for (const Case& c : cases) {
        DVDButtonInterface(*project).setButtonRect(button, c.start);
        drainTurn();
        ASSERT_EQ(geometry.scrubber(Edge::kLeft)->value(), int(c.start.x())) << c.what << ": the fields follow the model";
        const size_t before = steps()->undoCount();
        typeNumber(geometry.scrubber(c.edge), QString::fromLatin1(c.typed));
        EXPECT_EQ(rect(button), c.stored) << c.what;
        const QRectF& s = c.stored;
        const int shown[6] = {int(s.x()), int(s.right()), int(s.y()), int(s.bottom()), int(s.width()), int(s.height())};
        for (int e = 0; e < 6; ++e)
            EXPECT_EQ(geometry.scrubber(Edge(e))->value(), shown[e]) << c.what << ", field " << e;
        EXPECT_EQ(steps()->undoCount(), before + 1) << c.what;
        steps()->undo();
        drainTurn();
        EXPECT_EQ(rect(button), c.start) << c.what << ": undone";
        EXPECT_EQ(geometry.scrubber(Edge::kWidth)->value(), int(c.start.width())) << c.what << ": undone shows";
    }

    // No object: the fields and boxes are emptied; id 0 alone refreshes nothing.
    advanced->setOID(0);
    advanced->refreshAllControls();
    EXPECT_EQ(geometry.scrubber(Edge::kLeft)->text().trimmed(), QString());
    EXPECT_FALSE(advanced->invisibleCheckBox()->isChecked());
}

TEST_F(ButtonPanesTest, TheAdvancedTabEditsStreamsNavigationAndFlags)
{
    DVDMenuInterface menus(*project);
    const DVDOID right = menus.newMenuButton(menu, -1);
    DVDButtonInterface buttons(*project);
    buttons.setButtonRect(button, QRectF(100, 200, 80, 40));
    buttons.setButtonRect(right, QRectF(400, 200, 80, 40));
    drainTurn();
    auto* advanced = showPane<VEZIButtonAdvancedPIModule>(button, 3, VEZIButtonAdvancedPIModule::kSubCategoryID);
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->menuOID(), menu);
    EXPECT_FALSE(advanced->subtitleStreamCheckBox()->isEnabled()) << "no subtitle stream chosen";

    const size_t before = steps()->undoCount();
    click(advanced->autoActionCheckBox());
    EXPECT_TRUE(buttons.isButtonAutoAction(button));
    click(advanced->invisibleCheckBox());
    EXPECT_TRUE(buttons.isButtonInvisible(button));
    EXPECT_EQ(steps()->undoCount(), before + 2);

    // A neighbour chosen with the pointer; the automatic assignment links the two buttons.
    DVDPopupButton* rightPopUp = advanced->navPopUp(3);
    rightPopUp->refreshMenu();
    EXPECT_TRUE(rightPopUp->chooseItemValue(right) || rightPopUp->chooseItemValue(1)) << "the right neighbour is offered";
    drainTurn();
    EXPECT_EQ(buttons.getButtonRight(button), right);
    buttons.setButtonRight(button, 0);
    drainTurn();
    click(advanced->autoAssignButton());
    EXPECT_EQ(buttons.getButtonRight(button), right);
    EXPECT_EQ(buttons.getButtonLeft(right), button);

    // A change made elsewhere shows at once.
    buttons.setButtonAutoAction(button, false);
    drainTurn();
    EXPECT_FALSE(advanced->autoActionCheckBox()->isChecked());
    screenshot("inspector-button-advanced.png");
}

TEST_F(ButtonPanesTest, TheMenuAdvancedTabConvertsAndClampsItsValues)
{
    auto* pane = showPane<VEZIMenuEditorMenuTabModule>(menu, 2, VEZIMenuPIModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getLabel(), QStringLiteral("Advanced"));
    EXPECT_FALSE(pane->isLayered());
    DVDMenuInterface menus(*project);

    // The button offset: typed values are clamped to a byte.
    struct Offset {
        const char* typed;
        int stored;
    };
    for (const Offset& o : {Offset{"300", 255}, Offset{"-5", 0}, Offset{"17", 17}}) {
        typeInto(pane->buttonOffset(), QString::fromLatin1(o.typed));
        EXPECT_EQ(menus.getMenuButtonOffset(menu), o.stored) << o.typed;
        EXPECT_EQ(pane->buttonOffset()->text(), QString::number(o.stored));
    }

    // The shadow angle is degrees in the field and stepper, a fraction of a turn stored.
    const size_t before = steps()->undoCount();
    typeInto(pane->angleText(), QStringLiteral("90"));
    EXPECT_FLOAT_EQ(menus.getShadowAngle(menu), 0.25f);
    EXPECT_EQ(steps()->undoCount(), before + 1);
    EXPECT_DOUBLE_EQ(pane->angleStepper()->value(), 90);
    EXPECT_NEAR(VEZITurnDialFraction(pane->angleDial()->value()), 0.25, 1e-6);
    // From the dial the fraction is stored as it is.
    QTest::keyClick(pane->angleDial(), Qt::Key_PageUp);
    drainTurn();
    EXPECT_NEAR(menus.getShadowAngle(menu), VEZITurnDialFraction(pane->angleDial()->value()), 1e-6);
    EXPECT_NE(menus.getShadowAngle(menu), 0.25f);

    // Opacity, softness and distance are stored as typed.
    typeInto(pane->alphaText(), QStringLiteral("0.4"));
    EXPECT_FLOAT_EQ(menus.getShadowOpacity(menu), 0.4f);
    typeInto(pane->diffusionText(), QStringLiteral("7.5"));
    EXPECT_FLOAT_EQ(menus.getShadowRadius(menu), 7.5f);
    EXPECT_DOUBLE_EQ(pane->diffusionStepper()->value(), 7.5);
    typeInto(pane->distanceText(), QStringLiteral("12"));
    EXPECT_FLOAT_EQ(menus.getShadowOffset(menu), 12.0f);
    typeInto(pane->distanceText(), QStringLiteral("twelve"));
    EXPECT_FLOAT_EQ(menus.getShadowOffset(menu), 12.0f) << "no number, nothing stored";
    EXPECT_EQ(pane->distanceText()->text(), QStringLiteral("12"));

    // A standard-definition disc shows its resolution as text only.
    EXPECT_TRUE(pane->resolutionPopUp()->isHidden());
    EXPECT_FALSE(pane->resolutionTextField()->isHidden());
    EXPECT_FALSE(pane->resolutionTextField()->text().isEmpty());
    screenshot("inspector-menu-advanced.png");
}

// The display mode chosen in the Advanced tab is the menu's: "16:9 Letterbox" letterboxed, "16:9 Pan
// Scan" pan-and-scan.
TEST_F(ButtonPanesTest, TheDisplayModeChosenIsTheMenusDisplayMode)
{
    auto* pane = showPane<VEZIMenuEditorMenuTabModule>(menu, 2, VEZIMenuPIModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    DVDMenuInterface menus(*project);
    QComboBox* modes = pane->displayModePopUp();
    const struct {
        const char* shown;
        int32_t displayMode, aspect;
    } cases[] = {{"16:9 Letterbox", 2, 1}, {"16:9 Pan Scan", 1, 2}, {"4:3", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        chooseText(modes, QString::fromLatin1(c.shown));
        drainTurn();
        EXPECT_EQ(menus.getDisplayMode(menu), c.displayMode);
        EXPECT_EQ(menus.getMenuAspectRatio(menu), c.aspect);
        EXPECT_EQ(modes->currentText(), QString::fromLatin1(c.shown));
    }
}

TEST_F(ButtonPanesTest, ARefusedDisplayModeIsReportedAndThePopUpGoesBack)
{
    DVDMenuInterface menus(*project);
    // 19 buttons: more than a 16:9 letterbox menu may hold.
    for (int i = 0; i < 18; ++i)
        menus.newMenuButton(menu, -1);
    drainTurn();
    auto* pane = showPane<VEZIMenuEditorMenuTabModule>(menu, 2, VEZIMenuPIModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    const int32_t before = menus.getMenuAspectRatio(menu);
    ASSERT_EQ(before, 0);
    QComboBox* modes = pane->displayModePopUp();
    const int letterbox = modes->findData(QVariant::fromValue(qulonglong(1)));
    ASSERT_GE(letterbox, 0);
    panels->alerts.clear();
    choose(modes, letterbox);
    EXPECT_EQ(menus.getMenuAspectRatio(menu), 0);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts.back().title, QStringLiteral("The menu's display mode could not be changed"));
    EXPECT_FALSE(panels->alerts.back().message.isEmpty());
    EXPECT_EQ(modes->currentData().toULongLong(), 0u) << "the pop-up shows the stored mode again";
}

TEST_F(ButtonPanesTest, TheStyleTabEditsTheHighlightTextAndFlags)
{
    DVDButtonInterface buttons(*project);
    buttons.setButtonGroup(button, 2);
    buttons.setButtonTextPosition(button, QPointF(5, 9));
    drainTurn();
    auto* style = showPane<VEZIButtonStylePIModule>(button, 3, VEZIButtonStylePIModule::kSubCategoryID);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->getLabel(), QStringLiteral("Style"));
    EXPECT_EQ(style->menuOID(), menu);
    EXPECT_EQ(style->selectionColorSet(), 4);
    ASSERT_EQ(style->highlightColorPopup()->count(), 16);
    const DVDOID highlight = DVDMenuInterface(*project).getMenuHighlightInfoID(menu);
    DVDThemeInterface themes(*project);

    // Set 2: the fifth swatch is palette index 4 in field 0 of colour set 4.
    const size_t before = steps()->undoCount();
    choose(style->highlightColorPopup(), 4);
    EXPECT_EQ(themes.getHighlightColorIndex(highlight, 4, 0), 4);
    EXPECT_EQ(steps()->undoCount(), before + 1);
    struct Contrast {
        const char* typed;
        int stored;
    };
    for (const Contrast& c : {Contrast{"20", 15}, Contrast{"-3", 0}, Contrast{"9", 9}}) {
        typeInto(style->highlightContrastText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(themes.getHighlightContrastIndex(highlight, 4, 0), c.stored) << c.typed;
        EXPECT_EQ(style->highlightContrastText()->text(), QString::number(c.stored));
        EXPECT_EQ(style->highlightContrastSlider()->value(), c.stored);
    }
    // The set matrix moves the button to set 0: the pane then shows colour set 0.
    click(style->highlightSetMatrix()->button(0));
    EXPECT_EQ(buttons.getButtonGroup(button), 0);
    EXPECT_EQ(style->selectionColorSet(), 0);
    EXPECT_EQ(style->highlightContrastSlider()->value(), int(themes.getHighlightContrastIndex(highlight, 0, 0)));

    // Text: every keystroke is stored; Return starts a second line.
    const QString initialText = buttons.getButtonText(button).string();
    style->buttonTextField()->setFocus();
    QTest::keyClicks(style->buttonTextField(), QStringLiteral("Play"));
    QTest::keyClick(style->buttonTextField(), Qt::Key_Return);
    QTest::keyClicks(style->buttonTextField(), QStringLiteral("All"));
    drainTurn();
    EXPECT_EQ(buttons.getButtonText(button).string(), initialText + QStringLiteral("Play\nAll"));
    // Offsets: each keeps the other.
    typeNumber(style->xOffsetText(), QStringLiteral("30"));
    EXPECT_EQ(buttons.getButtonTextPosition(button), QPointF(30, 9));
    typeNumber(style->yOffsetText(), QStringLiteral("-4"));
    EXPECT_EQ(buttons.getButtonTextPosition(button), QPointF(30, -4));

    // Flags, one undo step each, following changes made elsewhere.
    struct Flag {
        QCheckBox* box;
        std::function<bool()> stored;
    };
    const Flag flags[] = {{style->dropShadowCheckbox(), [&] { return buttons.getButtonHasShadow(button); }},
                          {style->textDropShadowCheckbox(), [&] { return buttons.getButtonHasTextShadow(button); }},
                          {style->highlightTextCheckbox(), [&] { return buttons.getIsTextPartOfHighlight(button); }}};
    for (const Flag& f : flags) {
        const bool was = f.stored();
        const size_t count = steps()->undoCount();
        click(f.box);
        EXPECT_NE(f.stored(), was) << f.box->objectName().toStdString();
        EXPECT_EQ(steps()->undoCount(), count + 1);
        steps()->undo();
        drainTurn();
        EXPECT_EQ(f.box->isChecked(), was) << f.box->objectName().toStdString() << ": undo shows";
    }

    EXPECT_TRUE(style->activeCheckbox()->isEnabled());

    // No content asset: the loop-point group and the motion box are disabled, the preview empty.
    VEZIButtonLoopPointGroup& loop = style->loopPointGroup();
    EXPECT_FALSE(loop.loopTimecodeText()->isEnabled());
    EXPECT_FALSE(loop.loopPointSlider()->isEnabled());
    EXPECT_FALSE(loop.loopPointStepper()->isEnabled());
    EXPECT_FALSE(loop.motionCheckbox()->isEnabled());
    EXPECT_TRUE(loop.previewImageView()->pixmap().isNull());
    screenshot("inspector-button-style.png");

    // A text-only object: no active box, and its text is never part of the highlight.
    const DVDOID textOnly = DVDMenuInterface(*project).newMenuTextObject(menu, -1);
    ASSERT_TRUE(buttons.getButtonIsTextOnly(textOnly));
    style->setOID(textOnly);
    style->refreshAllControls();
    EXPECT_FALSE(style->activeCheckbox()->isEnabled());
    EXPECT_FALSE(style->highlightTextCheckbox()->isEnabled());
    EXPECT_FALSE(style->highlightTextCheckbox()->isChecked());
    style->refreshButtonShape();
    EXPECT_FALSE(style->shapePopup()->isEnabled()) << "a text object has no shape";
}

TEST_F(ButtonPanesTest, AStillPictureAndATextObjectDisableWhatTheyCannotUse)
{
    // A still picture: the loop-point group is disabled and the preview shows the picture 80 by 60.
    QImage image(720, 480, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    const QString file = path(QStringLiteral("still.png"));
    ASSERT_TRUE(image.save(file));
    DVDAsset* still = MovieTestSupport::addParsedAsset(*project, file);
    ASSERT_NE(still, nullptr);
    DVDButtonInterface buttons(*project);
    buttons.setButtonContentAsset(button, still->getID());
    drainTurn();
    auto* style = showPane<VEZIButtonStylePIModule>(button, 3, VEZIButtonStylePIModule::kSubCategoryID);
    ASSERT_NE(style, nullptr);
    VEZIButtonLoopPointGroup& loop = style->loopPointGroup();
    EXPECT_FALSE(loop.loopPointSlider()->isEnabled());
    EXPECT_FALSE(loop.motionCheckbox()->isEnabled());
    EXPECT_EQ(loop.loopPointSlider()->value(), 0);
    const QPixmap preview = loop.previewImageView()->pixmap();
    ASSERT_FALSE(preview.isNull());
    EXPECT_LE(preview.width(), 80);
    EXPECT_LE(preview.height(), 60);
    EXPECT_TRUE(preview.width() == 80 || preview.height() == 60);

    // A text object: its tab keeps the alignment to Right, Left and Center; no rotation without text.
    const DVDOID text = DVDMenuInterface(*project).newMenuTextObject(menu, -1);
    ASSERT_TRUE(isValidOID(text));
    buttons.setButtonText(text, QString());
    buttons.setTextPosition(text, 1);
    drainTurn();
    auto* pane = showPane<VEZITextObjectPIModule>(text, 24, VEZITextObjectPIModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getLabel(), QStringLiteral("Text Object"));
    expectPictureCells(pane->alignmentMatrix(), {QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("Center")});
    EXPECT_TRUE(pane->alignmentMatrix()->button(4)->isChecked()) << "Top shows as Center";
    click(pane->alignmentMatrix()->button(3));
    EXPECT_EQ(buttons.getTextPosition(text), 3);
    EXPECT_FALSE(pane->rotationGroup().rotationDial()->isEnabled()) << "no text, no rotation";
    buttons.setButtonText(text, QStringLiteral("T"));
    drainTurn();
    EXPECT_TRUE(pane->rotationGroup().rotationDial()->isEnabled()) << "the first character enables the rotation";
    typeInto(pane->rotationGroup().rotationText(), QStringLiteral("90"));
    EXPECT_FLOAT_EQ(buttons.getButtonRotation(text), 0.75f);

    // The name field renames the object in one step; an emptied field puts the stored name back;
    // a name given elsewhere shows at once.
    EXPECT_EQ(pane->nameField()->text(), buttons.getButtonName(text));
    const QString firstName = buttons.getButtonName(text);
    const size_t before = steps()->undoCount();
    typeInto(pane->nameField(), QStringLiteral("Caption"));
    EXPECT_EQ(buttons.getButtonName(text), QStringLiteral("Caption"));
    EXPECT_EQ(steps()->undoCount(), before + 1);
    typeInto(pane->nameField(), QString());
    EXPECT_EQ(buttons.getButtonName(text), QStringLiteral("Caption"));
    EXPECT_EQ(pane->nameField()->text(), QStringLiteral("Caption"));
    EXPECT_EQ(steps()->undoCount(), before + 1) << "an empty name writes nothing";
    buttons.setButtonName(text, QStringLiteral("Title line"));
    drainTurn();
    EXPECT_EQ(pane->nameField()->text(), QStringLiteral("Title line"));
    undoTo(before);
    EXPECT_EQ(buttons.getButtonName(text), firstName);
    EXPECT_EQ(pane->nameField()->text(), firstName);
    screenshot("inspector-text-object.png");

    // Shown an object without a project, the pane logs an assertion from its refresh and offers
    // no rotation.
    QStringList logged;
    const Platform::LogSink previousSink = Platform::setLogSink([&logged](const QString& line) { logged << line; });
    VEZITextObjectPIModule detached;
    ASSERT_NE(detached.view(), nullptr);
    detached.setOID(text);
    Platform::setLogSink(previousSink);
    const QStringList asserted = logged.filter(QStringLiteral("TSAssert"));
    ASSERT_EQ(asserted.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(asserted[0].contains(QStringLiteral("VEZITextObjectPIModule::refreshAllControls"))) << asserted[0].toStdString();
    EXPECT_FALSE(detached.rotationGroup().rotationDial()->isEnabled());
    EXPECT_FALSE(detached.alignmentMatrix()->checkedButton()) << "no alignment shown";
}

TEST_F(ButtonPanesTest, TheDropZoneShowsItsRotationAsDialAndDegrees)
{
    const DVDOID zone = DVDMenuInterface(*project).newMenuDropZone(menu, -1);
    ASSERT_TRUE(isValidOID(zone));
    drainTurn();
    auto* pane = showPane<VEZIDropZonePIModule>(zone, 23, VEZIDropZonePIModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getLabel(), QStringLiteral("Drop Zone"));
    VEZIButtonRotationGroup& rotation = pane->rotationGroup();
    DVDButtonInterface buttons(*project);

    // Stored elsewhere, shown in all three controls.
    struct Shown {
        float stored;
        double degrees;
        double dial;
    };
    for (const Shown& s : {Shown{0.75f, 90, 0.25}, Shown{0.0f, 0, 0}, Shown{1.0f, 0, 0}, Shown{0.5f, 180, 0.5}}) {
        buttons.setButtonRotation(zone, s.stored);
        drainTurn();
        EXPECT_DOUBLE_EQ(rotation.rotationStepper()->value(), s.degrees) << s.stored;
        EXPECT_EQ(rotation.rotationText()->text().toDouble(), s.degrees) << s.stored;
        EXPECT_NEAR(VEZITurnDialFraction(rotation.rotationDial()->value()), s.dial, 1e-6) << s.stored;
    }
    // Typed degrees; the dial's turn; the stepper stops at 359.9.
    typeInto(rotation.rotationText(), QStringLiteral("90"));
    EXPECT_FLOAT_EQ(buttons.getButtonRotation(zone), 0.75f);
    rotation.rotationDial()->setValue(VEZITurnDialValue(0.5));
    drainTurn();
    EXPECT_FLOAT_EQ(buttons.getButtonRotation(zone), 0.5f);
    buttons.setButtonRotation(zone, float(1.0 - 359.5 / 360.0));
    drainTurn();
    EXPECT_NEAR(rotation.rotationStepper()->value(), 359.5, 1e-3);
    QTest::keyClick(rotation.rotationStepper(), Qt::Key_Up);
    drainTurn();
    EXPECT_DOUBLE_EQ(rotation.rotationStepper()->maximum(), 359.9);
    EXPECT_NEAR(buttons.getButtonRotation(zone), float(1.0 - 359.9 / 360.0), 1e-6) << "the stepper stops short of a full turn";

    // The rectangle group is the button's.
    typeNumber(pane->geometryGroup().scrubber(Edge::kLeft), QStringLiteral("-5"));
    EXPECT_EQ(rect(zone).x(), 0);
    click(pane->dropShadowCheckbox());
    EXPECT_TRUE(buttons.getButtonHasShadow(zone));

    // The active box shows the stored state, stores a click as one step and follows other changes.
    QCheckBox* active = pane->activeCheckbox();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->isChecked(), buttons.getIsButton(zone));
    const bool wasActive = buttons.getIsButton(zone);
    const size_t before = steps()->undoCount();
    clickBox(active);
    EXPECT_EQ(buttons.getIsButton(zone), !wasActive);
    EXPECT_EQ(steps()->undoCount(), before + 1);
    buttons.setIsButton(zone, wasActive);
    drainTurn();
    EXPECT_EQ(active->isChecked(), wasActive) << "a change made elsewhere shows";
    clickBox(active);
    undoTo(before);
    EXPECT_EQ(buttons.getIsButton(zone), wasActive);
    EXPECT_EQ(active->isChecked(), wasActive);
    screenshot("inspector-drop-zone.png");
}

TEST_F(ButtonPanesTest, LoopPointsLandOnTheKeyFramesFfprobeListsAndUndoRestoresTheSavedProject)
{
    // 120 NTSC frames with key frames at irregular places.
    const QString movie = path(QStringLiteral("loop.m2v"));
    ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "120", "-c:v",
                                             "mpeg2video", "-g", "300", "-bf", "0", "-sc_threshold", "1000000000",
                                             "-force_key_frames", "0,0.5,1.7,2.4,3.5", "-b:v", "4M", "-maxrate", "8M",
                                             "-bufsize", "1835k", "-aspect", "4:3", movie}));
    const std::set<uint64_t> keys = MovieTestSupport::keyFrames(movie);
    ASSERT_GE(keys.size(), 4u) << "ffprobe lists the key frames";
    DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, movie);
    ASSERT_NE(asset, nullptr);
    DVDButtonInterface buttons(*project);
    buttons.setButtonContentAsset(button, asset->getID());
    drainTurn();
    const QString saved = savedXml("Loop.qavproj");
    ASSERT_FALSE(saved.isEmpty()) << "plistutil reads the saved project";
    const size_t savedSteps = steps()->undoCount();

    auto* style = showPane<VEZIButtonStylePIModule>(button, 3, VEZIButtonStylePIModule::kSubCategoryID);
    ASSERT_NE(style, nullptr);
    VEZIButtonLoopPointGroup& loop = style->loopPointGroup();
    ASSERT_TRUE(loop.loopPointSlider()->isEnabled());
    ASSERT_TRUE(loop.motionCheckbox()->isEnabled());
    EXPECT_FALSE(loop.previewImageView()->pixmap().isNull()) << "the preview shows the movie";
    constexpr uint64_t frame = 900900;
    const uint64_t duration = DVDAssetInterface(*project).getAssetDuration(asset->getID());
    ASSERT_GT(duration, 100 * frame);
    const auto frameOf = [&] { return buttons.getButtonStartFrame(button) / frame; };
    const auto isKey = [&](uint64_t f) { return keys.count(f) == 1; };
    const std::vector<uint64_t> ordered(keys.begin(), keys.end());

    // A typed time lands on the nearest key frame.
    const uint64_t target = ordered[2] - 3;
    loop.loopTimecodeText()->setFocus();
    loop.loopTimecodeText()->selectAll();
    DVDTimecodeTextField writer;
    writer.setTimecodeFormat(loop.loopTimecodeText()->getTimecodeFormat());
    writer.setFromSCR(target * frame);
    QTest::keyClicks(loop.loopTimecodeText(), writer.text());
    QTest::keyClick(loop.loopTimecodeText(), Qt::Key_Return);
    drainTurn();
    EXPECT_TRUE(isKey(frameOf())) << frameOf();
    EXPECT_EQ(frameOf(), ordered[2]);
    EXPECT_EQ(uint64_t(loop.loopPointStepper()->value()), ordered[2] * frame) << "the stepper follows";

    // One stepper click up goes to the next key frame, one down back to it.
    QTest::keyClick(loop.loopPointStepper(), Qt::Key_Up);
    drainTurn();
    EXPECT_EQ(frameOf(), ordered[3]);
    QTest::keyClick(loop.loopPointStepper(), Qt::Key_Down);
    drainTurn();
    EXPECT_EQ(frameOf(), ordered[2]);
    QTest::keyClick(loop.loopPointStepper(), Qt::Key_Down);
    drainTurn();
    EXPECT_EQ(frameOf(), ordered[1]);
    EXPECT_TRUE(isKey(frameOf()));

    // The slider's right end is the duration itself.
    loop.loopPointSlider()->setFocus();
    QTest::keyClick(loop.loopPointSlider(), Qt::Key_End);
    drainTurn();
    EXPECT_EQ(buttons.getButtonStartFrame(button), duration);
    // Motion only switches for a video asset.
    const bool motion = buttons.getButtonMotion(button);
    clickBox(loop.motionCheckbox());
    EXPECT_NE(buttons.getButtonMotion(button), motion);
    screenshot("inspector-button-loop-point.png");

    // Each edit was one undo step; undone, the project saves as it was.
    EXPECT_EQ(steps()->undoCount(), savedSteps + 6);
    undoTo(savedSteps);
    EXPECT_EQ(buttons.getButtonStartFrame(button), 0u);
    EXPECT_EQ(uint64_t(loop.loopPointStepper()->value()), 0u) << "the pane shows the undone loop point";
    EXPECT_EQ(savedXml("Loop.qavproj"), saved);
}

TEST_F(ButtonPanesTest, ALayeredMenuListsItsLayersTopFirstAndTogglesTheirVisibility)
{
    DVDMenuInterface menus(*project);
    ASSERT_TRUE(makeMenuLayered());
    ASSERT_TRUE(menus.isLayeredMenu(menu));
    const auto list = menus.getBackgroundLayerList(menu);
    ASSERT_TRUE(list);
    ASSERT_GE(list->getNumItems(), 3u) << "the layers of the background";

    auto* pane = showPane<VEZIMenuPIModule>(menu, 21, VEZIMenuPIModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isLayered());
    VEZITableViewForPanels* table = pane->backgroundTableView();
    ASSERT_NE(table, nullptr);
    const int rows = int(list->getNumItems());
    ASSERT_EQ(table->model()->rowCount(), rows);
    // Top layer first.
    for (int row = 0; row < rows; ++row)
        EXPECT_EQ(table->model()->index(row, 0).data().toString(), list->getItemName(uint32_t(rows - row - 1))) << row;
    const auto visible = [&](int layer) {
        const auto bits = menus.getSelectedBackgroundLayers(menu);
        return bits && bits->get(uint32_t(layer));
    };

    // A click in row 0's box toggles the top layer, as one undo step.
    const bool top = visible(rows - 1);
    const size_t before = steps()->undoCount();
    const QModelIndex cell = table->model()->index(0, 1);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect square = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    const QPoint at = square.isValid() ? square.center() : option.rect.center();
    ASSERT_EQ(table->indexAt(at), cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    drainTurn();
    EXPECT_NE(visible(rows - 1), top);
    EXPECT_EQ(steps()->undoCount(), before + 1);
    EXPECT_EQ(table->model()->index(0, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked, visible(rows - 1)) << "the box follows";

    // Select All and Deselect All set and clear every row's bit.
    click(pane->view()->findChild<QPushButton*>(QStringLiteral("selectAllBackgroundLayers")));
    for (int layer = 0; layer < rows; ++layer)
        EXPECT_TRUE(visible(layer)) << layer;
    click(pane->view()->findChild<QPushButton*>(QStringLiteral("deselectAllBackgroundLayers")));
    for (int layer = 0; layer < rows; ++layer)
        EXPECT_FALSE(visible(layer)) << layer;
    screenshot("inspector-layered-menu-advanced.png");
}

TEST_F(ButtonPanesTest, TheMenuUserOperationsTabWritesTheMenuSetAndItsWebLink)
{
    DVDMenuInterface menus(*project);
    DVDDiskInterface disc(*project);
    disc.setDiskTextInfo(false);
    menus.setMenuUOPs(menu, buttonPanesBits({10}));
    menus.setMenuAccessName(menu, QStringLiteral("Studio"));
    menus.setMenuAccessURL(menu, QStringLiteral("https://example.org/studio"));
    drainTurn();
    const QString saved = savedXml("uops.qavproj");
    ASSERT_TRUE(saved.contains(QStringLiteral("UserOperations"))) << "plistutil reads the saved project";
    const size_t before = steps()->undoCount();

    auto* pane = showPane<VEZIMenuEditorUserOpsTabModule>(menu, 2, VEZIMenuEditorUserOpsTabModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getLabel(), QStringLiteral("User Ops"));
    QAVXUOPOutlineModel* model = pane->userOpsModel();
    VEZIOutlineViewForPanels* outline = pane->userOpsOutlineView();
    const auto boxOf = [&](const QModelIndex& row) {
        return model->data(row.siblingAtColumn(1), Qt::CheckStateRole).value<Qt::CheckState>();
    };
    const QAVXUOPList list(QAVXUOPList::kMenuList);
    ASSERT_EQ(model->rowCount(), list.numberOfChildren());

    // One of the six menu-call operations prohibited: the header is mixed; a click on its box
    // prohibits all six in one step and the header shows on.
    const QModelIndex menuCall = model->index(2, 0);
    ASSERT_EQ(model->rowAt(menuCall)->name(), list.childAtIndex(2)->name());
    EXPECT_EQ(boxOf(menuCall), Qt::PartiallyChecked);
    clickOutlineBox(outline, menuCall.siblingAtColumn(1));
    for (uint32_t bit = 10; bit <= 15; ++bit)
        EXPECT_TRUE(menus.getMenuUOPs(menu)->get(bit)) << bit;
    EXPECT_FALSE(menus.getMenuUOPs(menu)->get(3));
    EXPECT_EQ(steps()->undoCount(), before + 1);
    EXPECT_EQ(boxOf(menuCall), Qt::Checked);

    // The space bar toggles the selected row (stop, in playback control).
    const QModelIndex stop = model->index(1, 0, model->index(0, 0));
    ASSERT_EQ(static_cast<QAVXUOPItem*>(model->rowAt(stop))->UOPEnumValue(), 3);
    outline->scrollTo(stop);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(stop).center());
    drainTurn();
    QTest::keyClick(outline, Qt::Key_Space);
    drainTurn();
    EXPECT_TRUE(menus.getMenuUOPs(menu)->get(3));
    EXPECT_EQ(boxOf(model->index(0, 0)), Qt::PartiallyChecked);
    EXPECT_EQ(steps()->undoCount(), before + 2);

    // Disable All prohibits 0 to 24, 23 (no row) included; Enable All allows everything.
    click(pane->disableAllButton());
    for (uint32_t bit = 0; bit < QAVXUOPList::kNumberOfOperations; ++bit)
        EXPECT_TRUE(menus.getMenuUOPs(menu)->get(bit)) << bit;
    for (int header = 0; header < model->rowCount(); ++header)
        EXPECT_EQ(boxOf(model->index(header, 0)), Qt::Checked) << header;
    click(pane->enableAllButton());
    for (uint32_t bit = 0; bit < QAVXUOPList::kNumberOfOperations; ++bit)
        EXPECT_FALSE(menus.getMenuUOPs(menu)->get(bit)) << bit;
    EXPECT_EQ(boxOf(menuCall), Qt::Unchecked);
    const size_t afterOperations = steps()->undoCount();
    click(pane->enableAllButton());
    EXPECT_EQ(steps()->undoCount(), afterOperations) << "an unchanged set writes nothing";

    // The web link: off, the fields show the stored strings greyed; on, the disc carries text
    // information, which stays on when the link goes off again.
    EXPECT_FALSE(pane->lintrelCheckbox()->isChecked());
    EXPECT_FALSE(pane->lintrelNameText()->isEnabled());
    EXPECT_EQ(pane->lintrelNameText()->text(), QStringLiteral("Studio"));
    EXPECT_EQ(pane->lintrelURLText()->text(), QStringLiteral("https://example.org/studio"));
    clickBox(pane->lintrelCheckbox());
    EXPECT_TRUE(menus.getMenuAccessEnabled(menu));
    EXPECT_TRUE(disc.isDiskTextInfo());
    EXPECT_TRUE(pane->lintrelNameText()->isEnabled());
    typeInto(pane->lintrelNameText(), QString(130, QLatin1Char('n')));
    EXPECT_EQ(menus.getMenuAccessName(menu), QString(128, QLatin1Char('n'))) << "the name keeps 128 characters";
    typeInto(pane->lintrelURLText(), QStringLiteral("https://example.org/menu"));
    EXPECT_EQ(menus.getMenuAccessURL(menu), QStringLiteral("https://example.org/menu"));
    clickBox(pane->lintrelCheckbox());
    EXPECT_FALSE(menus.getMenuAccessEnabled(menu));
    EXPECT_TRUE(disc.isDiskTextInfo()) << "turning the link off leaves the disc's text information";
    menus.setMenuAccessName(menu, QStringLiteral("Elsewhere"));
    drainTurn();
    EXPECT_EQ(pane->lintrelNameText()->text(), QStringLiteral("Elsewhere"));
    screenshot("inspector-menu-user-operations.png");
    const auto editedUOPs = menus.getMenuUOPs(menu);
    const QString editedURL = menus.getMenuAccessURL(menu);

    // Undone, the tab shows the first state and the project saves as it was.
    undoTo(before);
    EXPECT_EQ(boxOf(menuCall), Qt::PartiallyChecked);
    EXPECT_TRUE(menus.getMenuUOPs(menu)->isEqual(buttonPanesBits({10}).get()));
    EXPECT_EQ(pane->lintrelNameText()->text(), QStringLiteral("Studio"));
    EXPECT_FALSE(disc.isDiskTextInfo());
    EXPECT_EQ(savedXml("uops.qavproj"), saved);

    // Redone, saved and reopened, the menu holds the edited operations and link.
    while (steps()->canRedo())
        steps()->redo();
    drainTurn();
    ASSERT_TRUE(menus.getMenuUOPs(menu)->isEqual(editedUOPs.get()));
    ASSERT_TRUE(document->saveDocument());
    const QString bundle = document->fileName();
    inspector.reset();
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    document = nullptr;
    VEZIProjectDocument* again = controller().openDocumentWithContentsOfFile(bundle, true);
    ASSERT_NE(again, nullptr) << panels->titles().join(" / ").toStdString();
    document = again;
    project = again->project();
    DVDMenuInterface reopened(*project);
    const DVDOID reopenedMenu = DVDDiskInterface(*project).getDiskMenuID(0);
    EXPECT_TRUE(reopened.getMenuUOPs(reopenedMenu)->isEqual(editedUOPs.get()));
    EXPECT_EQ(reopened.getMenuAccessURL(reopenedMenu), editedURL);
    EXPECT_FALSE(reopened.getMenuAccessEnabled(reopenedMenu));
    EXPECT_TRUE(DVDDiskInterface(*project).isDiskTextInfo());
}

TEST_F(ButtonPanesTest, ALayeredMenusButtonTabClampsTheContrastAndEditsItsHighlightSet)
{
    ASSERT_TRUE(makeMenuLayered());
    auto* pane = showPane<VEZIInspectorLayeredButtonViewModule>(button, 22, VEZIInspectorLayeredButtonViewModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getLabel(), QStringLiteral("Button"));
    EXPECT_FALSE(pane->autoAssignButton()->isVisible()) << "a layered menu's buttons are linked by hand";
    DVDButtonInterface buttons(*project);
    DVDThemeInterface themes(*project);
    VEZIButtonHighlightGroup& highlight = pane->highlightGroup();
    const DVDOID info = DVDMenuInterface(*project).getMenuHighlightInfoID(menu);
    ASSERT_TRUE(isValidOID(info));
    themes.setHighlightContrastIndex(info, 4, 0, 7);
    themes.setHighlightColorIndex(info, 4, 0, 2);
    buttons.setButtonGroup(button, 0);
    drainTurn();

    // Highlight set 3 (tag 2) edits colour set 4; the contrast is a four-bit code.
    const size_t before = steps()->undoCount();
    click(highlight.highlightSetMatrix()->button(2));
    EXPECT_EQ(buttons.getButtonGroup(button), 2);
    struct Typed {
        const char* text;
        int stored;
    };
    for (const Typed& t : {Typed{"20", 15}, Typed{"-3", 0}, Typed{"9", 9}}) {
        typeInto(highlight.highlightContrastText(), QString::fromLatin1(t.text));
        EXPECT_EQ(themes.getHighlightContrastIndex(info, 4, 0), t.stored) << t.text;
        EXPECT_EQ(highlight.highlightContrastText()->text(), QString::number(t.stored)) << t.text;
        EXPECT_EQ(highlight.highlightContrastSlider()->value(), t.stored) << t.text;
    }
    choose(highlight.highlightColorPopup(), 6);
    EXPECT_EQ(themes.getHighlightColorIndex(info, 4, 0), 6);
    EXPECT_EQ(steps()->undoCount(), before + 5) << "set, three contrasts, colour: one step each";
    // The Advanced tab's controls are the same ones: a left edge past the right one keeps 8 pixels.
    const double right = rect(button).right();
    typeNumber(pane->geometryGroup().scrubber(Edge::kLeft), QStringLiteral("715"));
    EXPECT_EQ(rect(button).x(), right - 8);
    EXPECT_EQ(rect(button).width(), 8);
    screenshot("inspector-layered-button.png");
    undoTo(before);
    EXPECT_TRUE(highlight.highlightSetMatrix()->button(buttons.getButtonGroup(button))->isChecked());
    EXPECT_EQ(highlight.highlightContrastText()->text(), QString::number(themes.getHighlightContrastIndex(info, 0, 0)));
}

TEST_F(ButtonPanesTest, TheLayeredMenusGeneralTabAndItsButtonsLayersTabShowAndToggleLayers)
{
    ASSERT_TRUE(makeMenuLayered());
    DVDMenuInterface menus(*project);
    const DVDOID picture = menus.getMenuVideoAssetID(menu);
    ASSERT_TRUE(MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(menu, QStringLiteral("OverlayPicture"), picture));
    menus.setSelectedOverlayLayer(menu, 1);
    menus.setMenuPlaybackEndState(menu, 0);
    drainTurn();
    const QString saved = savedXml("layers.qavproj");
    ASSERT_FALSE(saved.isEmpty());
    const size_t before = steps()->undoCount();

    auto* pane = showPane<VEZIInspectorLayeredMenuLayersViewModule>(menu, 21, VEZIInspectorLayeredMenuLayersViewModule::kSubCategoryID);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getLabel(), QStringLiteral("General"));
    const auto background = menus.getBackgroundLayerList(menu);
    const auto overlay = menus.getOverlayLayerList(menu);
    ASSERT_TRUE(background && overlay);
    const int rows = int(background->getNumItems());
    const int overlayRows = int(overlay->getNumItems());
    ASSERT_GE(overlayRows, 3) << "the overlay picture's layers";
    QAbstractItemModel* backgroundRows = pane->backgroundTableView()->model();
    QAbstractItemModel* overlayTable = pane->overlayTableView()->model();
    ASSERT_EQ(backgroundRows->rowCount(), rows);
    for (int row = 0; row < rows; ++row)
        EXPECT_EQ(backgroundRows->index(row, 0).data().toString(), background->getItemName(uint32_t(rows - row - 1))) << "top first";

    // A click in the background table toggles the always-visible layer of that row.
    const auto alwaysVisible = [&](int layer) {
        const auto bits = menus.getSelectedBackgroundLayers(menu);
        return bits && bits->get(uint32_t(layer));
    };
    const bool top = alwaysVisible(rows - 1);
    clickOutlineBox(pane->backgroundTableView(), backgroundRows->index(0, 1));
    EXPECT_NE(alwaysVisible(rows - 1), top);
    EXPECT_EQ(steps()->undoCount(), before + 1);

    // One overlay layer: only its row is on; unchecking it changes nothing, checking another moves it.
    const auto checkedOverlayRows = [&] {
        QList<int> on;
        for (int row = 0; row < overlayTable->rowCount(); ++row)
            if (overlayTable->index(row, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                on << row;
        return on;
    };
    EXPECT_EQ(checkedOverlayRows(), QList<int>{overlayRows - 2}) << "layer 1 is the second row from the bottom";
    clickOutlineBox(pane->overlayTableView(), overlayTable->index(overlayRows - 2, 1));
    EXPECT_EQ(menus.getSelectedOverlayLayer(menu), 1u);
    EXPECT_EQ(checkedOverlayRows(), QList<int>{overlayRows - 2});
    clickOutlineBox(pane->overlayTableView(), overlayTable->index(0, 1));
    EXPECT_EQ(menus.getSelectedOverlayLayer(menu), uint32_t(overlayRows - 1));
    EXPECT_EQ(checkedOverlayRows(), QList<int>{0});

    // The time-out: its field and target only with the time-out end state; 0 to 254 seconds.
    EXPECT_FALSE(pane->timeoutSecondsText()->isEnabled());
    EXPECT_FALSE(pane->timeoutActionPopup()->isEnabled());
    choose(pane->endStatePopup(), pane->endStatePopup()->findData(1));
    EXPECT_EQ(menus.getMenuPlaybackEndState(menu), 1);
    EXPECT_TRUE(pane->timeoutSecondsText()->isEnabled());
    EXPECT_TRUE(pane->timeoutActionPopup()->isEnabled());
    struct Typed {
        const char* text;
        int stored;
    };
    for (const Typed& t : {Typed{"300", 254}, Typed{"-1", 0}, Typed{"12", 12}}) {
        typeInto(pane->timeoutSecondsText(), QString::fromLatin1(t.text));
        EXPECT_EQ(menus.getMenuTimeoutValue(menu), t.stored) << t.text;
        EXPECT_EQ(pane->timeoutSecondsText()->text(), QString::number(t.stored)) << t.text;
    }
    choose(pane->endStatePopup(), pane->endStatePopup()->findData(2));
    EXPECT_EQ(menus.getMenuPlaybackEndState(menu), 2);
    EXPECT_FALSE(pane->timeoutSecondsText()->isEnabled());

    // The divider keeps 110 points above it and 130 below.
    QSplitter* split = pane->splitView();
    const int total = split->sizes().value(0) + split->sizes().value(1);
    split->setSizes({0, total});
    EXPECT_GE(split->sizes().value(0), VEZIMenuLayersPIModule::kSplitTopMinimum);
    split->setSizes({total, 0});
    EXPECT_GE(split->sizes().value(1), VEZIMenuLayersPIModule::kSplitBottomMinimum);
    screenshot("inspector-layered-menu-general.png");

    // The button's Layers tab: per state the visible layers, top first.
    auto* layers = showPane<VEZIInspectorLayeredButtonLayersViewModule>(button, 22,
                                                                       VEZIInspectorLayeredButtonLayersViewModule::kSubCategoryID);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->getLabel(), QStringLiteral("Layers"));
    EXPECT_EQ(layers->menuOID(), menu);
    DVDButtonInterface buttons(*project);
    const auto buttonList = buttons.getButtonLayerList(button);
    ASSERT_TRUE(buttonList);
    QAbstractItemModel* table = layers->buttonLayersTableView()->model();
    const int buttonRows = int(buttonList->getNumItems());
    ASSERT_EQ(table->rowCount(), buttonRows);
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_FALSE(table->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
    // Each state column's header shows its state's image: three different ones, none on the names.
    EXPECT_FALSE(table->headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
    QList<QImage> stateImages;
    for (int state = 0; state < 3; ++state) {
        const QImage shown = table->headerData(state + 1, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().toImage();
        ASSERT_FALSE(shown.isNull()) << "state " << state;
        EXPECT_EQ(shown, KestraneTheme::image(KestraneTheme::kLayerStateColumnImages, state).toImage());
        EXPECT_FALSE(stateImages.contains(shown)) << "state " << state;
        stateImages << shown;
    }
    const size_t beforeButton = steps()->undoCount();
    const auto selectedShows = [&](uint32_t item) {
        const auto bits = buttons.getSelectedButtonLayersInSelectedMode(button);
        return bits && bits->get(item);
    };
    const uint32_t topItem = uint32_t(buttonRows - 1);
    const bool shown = selectedShows(topItem);
    clickOutlineBox(layers->buttonLayersTableView(), table->index(0, 2));
    EXPECT_NE(selectedShows(topItem), shown) << "the selected state's top layer";
    EXPECT_EQ(steps()->undoCount(), beforeButton + 1);
    EXPECT_EQ(table->index(0, 2).data(Qt::CheckStateRole).toInt() == Qt::Checked, selectedShows(topItem)) << "the box follows";
    buttons.setSelectedButtonLayersInActivatedMode(button, buttonPanesBits({topItem}));
    drainTurn();
    EXPECT_EQ(table->index(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked)) << "a change made elsewhere shows";
    screenshot("inspector-layered-button-layers.png");

    undoTo(before);
    EXPECT_EQ(menus.getSelectedOverlayLayer(menu), 1u);
    EXPECT_EQ(menus.getMenuPlaybackEndState(menu), 0);
    EXPECT_EQ(savedXml("layers.qavproj"), saved);
}
