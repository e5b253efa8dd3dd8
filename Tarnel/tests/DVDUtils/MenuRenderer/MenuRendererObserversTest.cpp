// The menu renderer following the model through its adapters: a moved button, changed text, a new
// button shape (and none), a replaced background, a button added and deleted, the loaded menu deleted;
// a complex change of several properties drawn exactly once at its end; nothing drawn while the editor
// holds refresh off; and a text object's alignment written back to the model as text and an anchor
// rectangle; a highlight colour changed in any colour set below the menu's highlight information; and a
// layered menu's picture following the selection, the state viewed and the buttons' layer choices.
#include "MenuRendererTestFixture.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

#include "../../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Compositing/CompositingTestSupport.h"

#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace {

using namespace menu_render_test;

const QColor kBackground(0x30, 0x60, 0xa0);

class MenuRendererObservers : public MenuCanvasFixture {
protected:
    void SetUp() override
    {
        MenuCanvasFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        renderer = std::make_unique<VEZIMenuRenderer>(canvas);
        renderer->setMenu(menu.menu, disc.project.get());
        renderer->setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    }
    void TearDown() override
    {
        renderer.reset();
        MenuCanvasFixture::TearDown();
    }
    VEZIMenuRendererButton* element(DVDOID oid) const
    {
        for (const auto& button : renderer->getContents())
            if (button->getOID() == oid)
                return button.get();
        return nullptr;
    }

    std::unique_ptr<VEZIMenuRenderer> renderer;
};

} // namespace

TEST_F(MenuRendererObservers, ChangesThroughTheAdaptersAreDrawnAndTheirLayersFollow)
{
    DVDButtonInterface buttons(*disc.project);
    DVDMenuInterface menus(*disc.project);

    // Moved: the layers go along and the old place shows the background.
    uint64_t before = renderer->refreshCount();
    buttons.setButtonRect(menu.buttons[0], QRectF(60, 100, 160, 100));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_GT(renderer->refreshCount(), before);
    ASSERT_NE(element(menu.buttons[0]), nullptr);
    EXPECT_EQ(100.f, element(menu.buttons[0])->shapeRect().origin.y);
    EXPECT_TRUE(regionIs(memory(), QRect(80, 320, 120, 60), kBackground, 3, "the button's old place"));
    EXPECT_FALSE(regionIs(memory(), QRect(80, 120, 120, 60), kBackground, 3, "the button's new place"));

    // Text changed: the text object draws the new text.
    buttons.setButtonText(menu.text, QStringLiteral("Chapters and more"));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(QStringLiteral("Chapters and more"), element(menu.text)->text().string());

    // Background replaced by another picture: the still follows.
    const DVDOID red = importPicture(*disc.project, pictures.contents[0]);
    ASSERT_TRUE(isValidOID(red));
    menus.setMenuVideoAssetID(menu.menu, red);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(regionIs(memory(), QRect(10, 200, 40, 40), QColor(0xc0, 0x30, 0x20), 3, "the new background"));

    // A button added, then deleted.
    const size_t count = renderer->getContents().size();
    const DVDOID added = menus.newMenuButton(menu.menu, -1);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(count + 1, renderer->getContents().size());
    EXPECT_NE(element(added), nullptr);
    ASSERT_TRUE(menus.deleteMenuButton(added));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(count, renderer->getContents().size());
    EXPECT_EQ(element(added), nullptr);

    // The loaded menu deleted: the renderer is empty.
    MethodsFromInterfaceLayer(*disc.project).sendDeleteChildWithOID(disc.project->getDVDMenuArray()->getID(), menu.menu);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(0u, renderer->menu());
    EXPECT_TRUE(renderer->getContents().empty());
}

TEST_F(MenuRendererObservers, AComplexChangeIsDrawnOnceAtItsEndAndNothingWhileHeldOff)
{
    DVDButtonInterface buttons(*disc.project);
    DVDNotificationInterface notes(*disc.project);

    uint64_t before = renderer->refreshCount();
    notes.sendComplexChangeNotification(menu.menu);
    EXPECT_TRUE(renderer->isComplexNotificationInProgress());
    buttons.setButtonRect(menu.buttons[1], QRectF(280, 120, 160, 100));
    buttons.setButtonHasShadow(menu.buttons[1], false);
    buttons.setButtonRect(menu.buttons[2], QRectF(500, 120, 200, 120));
    buttons.setButtonText(menu.text, QStringLiteral("Grouped"));
    EXPECT_EQ(before, renderer->refreshCount()) << "nothing drawn during the change";
    EXPECT_EQ(300.f, element(menu.buttons[1])->shapeRect().origin.y) << "applied only at the end";
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(renderer->isComplexNotificationInProgress());
    EXPECT_EQ(before + 1, renderer->refreshCount()) << "exactly one refresh for the whole change";
    EXPECT_EQ(120.f, element(menu.buttons[1])->shapeRect().origin.y);
    EXPECT_EQ(nullptr, element(menu.buttons[1])->shadowLayer());
    EXPECT_EQ(200.f, element(menu.buttons[2])->shapeRect().size.width);
    EXPECT_EQ(QStringLiteral("Grouped"), element(menu.text)->text().string());

    // A complex change announced for another object is not this renderer's.
    notes.sendComplexChangeNotification(menu.buttons[0] + 100000);
    EXPECT_FALSE(renderer->isComplexNotificationInProgress());
    Platform::EndOfTurnQueue::instance().drain();

    // Held off by the editor: the model is followed, nothing is drawn until it is allowed again.
    Platform::NotificationCenter& centre = Platform::NotificationCenter::defaultCenter();
    centre.postNotification(MenuRenderHoldOffFlushNotification);
    before = renderer->refreshCount();
    buttons.setButtonRect(menu.buttons[0], QRectF(40, 40, 160, 100));
    buttons.setButtonText(menu.text, QStringLiteral("Held"));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(before, renderer->refreshCount());
    EXPECT_EQ(40.f, element(menu.buttons[0])->shapeRect().origin.y) << "the layers follow all the same";
    centre.postNotification(MenuRenderAllowFlushNotification);
    EXPECT_EQ(before + 1, renderer->refreshCount());
    EXPECT_FALSE(renderer->suspendRefresh());
}

TEST_F(MenuRendererObservers, ATextObjectsAlignmentIsWrittenBackAsAlignedTextAndAnAnchorRectangle)
{
    DVDButtonInterface buttons(*disc.project);
    const QRectF before = buttons.getButtonRect(menu.text);
    buttons.setTextPosition(menu.text, 2); // right
    Platform::EndOfTurnQueue::instance().drain();
    const QRectF anchored = buttons.getButtonRect(menu.text);
    EXPECT_EQ(8.0, anchored.width()) << "an 8-pixel anchor at the alignment point";
    // Right-aligned text ends at the right edge of the text box: the anchor's right edge is there.
    EXPECT_EQ(before.x() + before.width(), anchored.x() + anchored.width());
    const DVDStyledText written = buttons.getButtonText(menu.text);
    ASSERT_FALSE(written.runs().empty());
    for (const DVDStyledText::Run& run : written.runs())
        EXPECT_EQ(int(kDVDAlignRight), run.attributes.value(kDVDParagraphAlignmentAttribute).toInt())
            << "the text carries its alignment";
}

TEST_F(MenuRendererObservers, ANewShapeRebuildsTheButtonsShapeAndMaskAndNoShapeShowsTheWholeContent)
{
    DVDButtonInterface buttons(*disc.project);
    const DVDOID b = menu.buttons[0];
    const QColor content(0xc0, 0x30, 0x20);
    // The fixture's shape is clear in a 10-pixel border: there the background shows; 15 to 25 pixels in,
    // the content shows under the shape's veil.
    const QRect border(62, 305, 6, 90);
    const QRect ring(75, 330, 10, 40);
    ASSERT_TRUE(regionIs(memory(), border, kBackground, 3, "shape-border-before"));
    ASSERT_FALSE(regionIs(memory(), ring, kBackground, 3, "shape-ring-before"));

    // No shape: the content fills the button's rectangle, unveiled, and the shape layer goes.
    uint64_t before = renderer->refreshCount();
    buttons.setButtonShapeAsset(b, 0);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_NE(element(b), nullptr);
    EXPECT_EQ(0u, element(b)->shapeOID());
    EXPECT_EQ(nullptr, element(b)->shapeLayer());
    EXPECT_NE(nullptr, element(b)->contentLayer());
    EXPECT_GT(renderer->refreshCount(), before);
    EXPECT_TRUE(regionIs(memory(), border, content, 4, "no-shape-border"));
    EXPECT_TRUE(regionIs(memory(), ring, content, 4, "no-shape-ring"));

    // A shape with a 30-pixel clear border: its mask now cuts the content back further.
    QImage wide(160, 100, QImage::Format_ARGB32);
    wide.fill(Qt::transparent);
    {
        QPainter painter(&wide);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(30, 30, 100, 40), QColor(255, 255, 255, 128));
    }
    const QString widePath = dir.filePath(QStringLiteral("wide-border.png"));
    ASSERT_TRUE(wide.save(widePath));
    const DVDOID wideShape = DVDThemeInterface(*disc.project).importShape(widePath, false);
    ASSERT_TRUE(isValidOID(wideShape));
    buttons.setButtonShapeAsset(b, wideShape);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(wideShape, element(b)->shapeOID());
    EXPECT_NE(nullptr, element(b)->shapeLayer());
    EXPECT_TRUE(regionIs(memory(), border, kBackground, 3, "wide-shape-border"));
    EXPECT_TRUE(regionIs(memory(), ring, kBackground, 3, "wide-shape-ring"));
    EXPECT_FALSE(regionIs(memory(), QRect(120, 340, 40, 20), kBackground, 3, "wide-shape-middle"));

    // The fixture's shape again: as loaded.
    buttons.setButtonShapeAsset(b, menu.shape);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(menu.shape, element(b)->shapeOID());
    EXPECT_TRUE(regionIs(memory(), border, kBackground, 3, "shape-border-after"));
    EXPECT_FALSE(regionIs(memory(), ring, kBackground, 3, "shape-ring-after"));

    // Within a complex change the shape waits for the re-read at its end.
    DVDNotificationInterface(*disc.project).sendComplexChangeNotification(menu.menu);
    buttons.setButtonShapeAsset(b, 0);
    EXPECT_EQ(menu.shape, element(b)->shapeOID());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(0u, element(b)->shapeOID());
    EXPECT_TRUE(regionIs(memory(), border, content, 4, "complex-no-shape-border"));
}

TEST_F(MenuRendererObservers, ADropZoneTurnsItsShapeWithItsRotationAndAButtonDoesNot)
{
    DVDButtonInterface buttons(*disc.project);
    // The drop zone's shape veils the background from 7 to 12 pixels inside its 120-pixel square.
    const QRect corner(570, 55, 5, 5);
    const QRect centre(610, 90, 20, 20);
    ASSERT_FALSE(regionIs(memory(), corner, kBackground, 3, "drop-zone-corner-before"));
    ASSERT_FALSE(regionIs(memory(), centre, kBackground, 3, "drop-zone-centre-before"));

    // An eighth of a turn: the shape's corner swings out of the square's corner; the middle stays veiled.
    buttons.setButtonRotation(menu.dropZone, 0.125f);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_NE(element(menu.dropZone), nullptr);
    EXPECT_NEAR(0.125, element(menu.dropZone)->rotation(), 0.02);
    EXPECT_TRUE(regionIs(memory(), corner, kBackground, 3, "drop-zone-corner-turned"));
    EXPECT_FALSE(regionIs(memory(), centre, kBackground, 3, "drop-zone-centre-turned"));

    // A button keeps its shape upright whatever its rotation.
    const QRect border(282, 305, 6, 90);
    const QRect ring(295, 330, 10, 40);
    buttons.setButtonRotation(menu.buttons[1], 0.125f);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(regionIs(memory(), border, kBackground, 3, "button-border-turned"));
    EXPECT_FALSE(regionIs(memory(), ring, kBackground, 3, "button-ring-turned"));

    // Back to upright.
    buttons.setButtonRotation(menu.dropZone, 0.0f);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(regionIs(memory(), corner, kBackground, 3, "drop-zone-corner-after"));
}

// The highlight colours live in the colour sets below the highlight information: a colour or an
// opacity changed in any of the six (as the button inspector's highlight group changes them) tints
// the open menu's overlay with it at once.
TEST_F(MenuRendererObservers, AHighlightColourChangedInAnyColourSetRetintsTheOverlay)
{
    DVDMenuInterface menus(*disc.project);
    DVDThemeInterface themes(*disc.project);
    const DVDOID highlight = menus.getMenuHighlightInfoID(menu.menu);
    ASSERT_TRUE(isValidOID(highlight));
    ASSERT_NE(renderer->overlayManager(), nullptr);
    const auto tableOfTheModel = [&] {
        VEZISubpictureOverlayManager fresh(menu.menu, disc.project.get());
        fresh.setColorTables(disc.project.get(), menus.getMenuColorPaletteID(menu.menu),
                             menus.getMenuColorInfoID(menu.menu), highlight);
        return fresh.tintTable();
    };
    ASSERT_EQ(tableOfTheModel(), renderer->overlayManager()->tintTable());
    for (int32_t set = 0; set < 6; ++set) {
        SCOPED_TRACE(set);
        const auto before = tableOfTheModel();
        const uint8_t contrast = themes.getHighlightContrastIndex(highlight, set, 0);
        themes.setHighlightContrastIndex(highlight, set, 0, contrast == 15 ? 7 : 15);
        const uint8_t color = themes.getHighlightColorIndex(highlight, set, 1);
        themes.setHighlightColorIndex(highlight, set, 1, uint8_t((color + 5) % 16));
        Platform::EndOfTurnQueue::instance().drain();
        const auto expected = tableOfTheModel();
        ASSERT_NE(before, expected) << "the change does not show in the tints";
        EXPECT_EQ(expected, renderer->overlayManager()->tintTable()) << "the open menu kept the old colours";
    }
}

// A layered menu's background shows, besides the menu's own layers, the layers each button names for
// the state it is seen in: the picture follows a button selected in the model, the editor's switch
// between the normal, selected and activated views, and a button's layer choices changed afterwards.
TEST_F(MenuRendererObservers, ALayeredMenusBackgroundFollowsTheSelectionTheViewedStateAndTheButtonsLayers)
{
    using TestFixtures::TestLayer;
    using TestFixtures::solid;
    const QRect place(300, 300, 100, 80);
    const QColor green(40, 200, 90);
    const std::vector<TestLayer> layers{
        {QStringLiteral("Glow"), place, solid(place.width(), place.height(), qRgba(40, 200, 90, 255))}};
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Layers.psd"));
    {
        QFile psd(file);
        ASSERT_TRUE(psd.open(QIODevice::WriteOnly));
        psd.write(TestFixtures::writeLayeredPicture(720, 480, layers, solid(720, 480, qRgba(10, 10, 60, 255))));
    }
    const DVDOID picture = importPicture(*disc.project, file);
    ASSERT_TRUE(isValidOID(picture));
    DVDMenuInterface menus(*disc.project);
    DVDButtonInterface buttons(*disc.project);
    MethodsFromInterfaceLayer model(*disc.project);
    const DVDOID button = menu.buttons[0];
    menus.setMenuVideoAssetID(menu.menu, picture);
    menus.setLayeredMenu(menu.menu, true);
    menus.setSelectedBackgroundLayers(menu.menu, DVDBitset::createDVDBitsetWithBits(0));
    buttons.setSelectedButtonLayersInNormalMode(button, DVDBitset::createDVDBitsetWithBits(0));
    buttons.setSelectedButtonLayersInSelectedMode(button, DVDBitset::createDVDBitsetWithBits(1));
    for (const DVDOID b : menu.buttons)
        model.setSelected(b, false);
    renderer->setMenu(0, disc.project.get());
    renderer->setRenderingState(QAVRendererImpl::kRenderingSelected);
    renderer->setMenu(menu.menu, disc.project.get());
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(renderer->isLayeredMenu());
    const auto glowing = [&] { return regionIs(memory(), place.adjusted(10, 10, -10, -10), green, 6, "the glow"); };
    EXPECT_FALSE(glowing()) << "no button is selected";

    const auto click = [&](QPointF at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            renderer->handleMouseEvent(&e);
        }
        Platform::EndOfTurnQueue::instance().drain();
    };
    // A click on the button (inside its rectangle, away from the layer) selects it.
    click(QPointF(140, 350));
    ASSERT_TRUE(model.isSelected(button));
    EXPECT_TRUE(glowing()) << "the clicked button's layer for the selected view";

    model.setSelected(button, false);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(glowing()) << "deselected in the model";
    model.setSelected(button, true);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(glowing()) << "selected in the model";

    renderer->setRenderingState(QAVRendererImpl::kRenderingNormal);
    EXPECT_FALSE(glowing()) << "the normal view shows the button's normal layers";
    renderer->setRenderingState(QAVRendererImpl::kRenderingSelected);
    EXPECT_TRUE(glowing());

    // A click on empty space deselects every button.
    click(QPointF(100, 200));
    ASSERT_FALSE(model.isSelected(button));
    EXPECT_FALSE(glowing()) << "nothing is selected after a click on empty space";

    // A Ctrl-drag from empty space into the button selects it with the marquee.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::ControlModifier);
        renderer->handleMouseEvent(&e);
    };
    send(QEvent::MouseButtonPress, QPointF(100, 200), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(120, 260), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(150, 330), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(150, 330), Qt::NoButton);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(model.isSelected(button));
    EXPECT_TRUE(glowing()) << "the button the marquee took";

    buttons.setSelectedButtonLayersInSelectedMode(button, DVDBitset::createDVDBitsetWithBits(0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(glowing()) << "the button no longer names the layer";

    // The simulator forces the highlight of one button at a time: the picture shows the layers of the
    // state each button is forced into (here the button names its layer for the selected state only).
    buttons.setSelectedButtonLayersInSelectedMode(button, DVDBitset::createDVDBitsetWithBits(1));
    renderer->setRenderingState(QAVRendererImpl::kRenderingSimulation);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(glowing()) << "the simulator starts on the selected button";
    renderer->setButtonActive(button);
    EXPECT_FALSE(glowing()) << "activated: the button names no layer for that state";
    renderer->setButtonSelect(menu.buttons[1]);
    EXPECT_FALSE(glowing()) << "another button highlighted";
    renderer->setButtonSelect(button);
    EXPECT_TRUE(glowing()) << "navigated back onto the button";
}
