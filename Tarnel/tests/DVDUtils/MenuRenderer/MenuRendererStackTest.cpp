// The menu renderer building a menu's layer stack from the model, over the engine with the recording
// bundle as video output: the stack's background colour, every layer of a test menu in order with its
// rectangle in engine units, its modules and its visibility, a second load giving the same stack, the
// same menu loaded again keeping its layers, unloading and tear-down leaving no engine object alive,
// a button whose content cannot be read, and the button's layout arithmetic.
#include "MenuRendererTestProject.h"

#include "DVDUtils/MenuRenderer/SXStackHandleClass.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererLayer.h"
#include "CoreUtils/VEZIUserPreferences.h"

#include "../../../../Stratel/tests/StratelFixture.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "SXStack.h"
#include "Zephron/ZephronInternal.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using namespace menu_render_test;

std::string fourCC(ZCode c) { return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)}; }

// One layer as the engine holds it: its place, visibility and modules by tag.
std::string describeLayer(VEZIMenuRendererLayer* layer)
{
    std::string text = describePlacement(layer);
    ZephronInternal::GroupDescription group;
    if (ZephronInternal::describeGroup(SXLayer_GetGroupHandle(layer->layerHandle()), group))
        for (const auto& m : group.modules)
            text += " " + fourCC(m.category) + "'" + m.tag + "'";
    return text;
}

std::string describeStack(const VEZIMenuRenderer& renderer)
{
    std::string text;
    for (const NamedLayer& l : layersOf(renderer))
        text += l.name + ": " + describeLayer(l.layer) + "\n";
    return text;
}

class MenuRendererStack : public StratelTest {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(makeTestMenu(QDir(dir.path()), *disc.project, pictures, menu));
    }

    ScopedGuiApplication app;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()}}};
    QTemporaryDir dir;
    TestPictures pictures;
    DiscFixture disc;
    TestMenu menu;
};

} // namespace

TEST_F(MenuRendererStack, TheBackgroundColourIsTheDefaultColourPackedByTruncation)
{
    // 0.999 × 255 = 254.7: truncated, not rounded.
    VEZIUserPreferences().setMenuDefaultBackgroundColor(VEZIColor{0.2, 0.4, 0.999, 1.0});
    EXPECT_EQ(VEZIMenuRenderer::packedMenuBackgroundColor(), 0xFF3366FEu);
    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    uint32_t colour = 0;
    ASSERT_TRUE(SXStack_GetBackgroundColor(renderer.getStackHandleClass()->getStackHandle(), &colour));
    EXPECT_EQ(colour, 0xFF3366FEu);
    // Unset, the preference's own default (51, 54, 59).
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("DefaultMenuCanvasBGColor"));
    EXPECT_EQ(VEZIMenuRenderer::packedMenuBackgroundColor(), 0xFF33363Bu);
}

TEST_F(MenuRendererStack, EveryLayerOfTheMenuInOrderWithItsRectangleModulesAndVisibility)
{
    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    ASSERT_EQ(renderer.menu(), menu.menu);
    EXPECT_EQ(renderer.size(), (VEZISize{720, 480}));
    EXPECT_EQ(renderer.frameDuration(), 900900u);
    ASSERT_EQ(renderer.getContents().size(), 5u);
    EXPECT_EQ(renderer.getContents()[3]->selectionType(), VEZIMenuRendererButton::kSelectionTextObject);
    EXPECT_EQ(renderer.getContents()[4]->selectionType(), VEZIMenuRendererButton::kSelectionDropZone);
    const std::string stack = describeStack(renderer);
    // Shadows: radius 4, moved by (6 sin 0.375 turn, −6 cos 0.375 turn) = (4.24264, 4.24264).
    // Memory layers without a patch: the video output, the picture importer and the mask importer.
    const std::string memory = " tawv'vout' gvmm'mdia' gvmm'mask'";
    const std::string expected =
        "background: 0 (0, 0, 720, 480) shown" + memory + "\n"
        "element0 shadow: 1 (60.2426, 300.243, 168, 108) shown" + memory + "\n"
        "element0 content: 2 (60, 300, 160, 100) shown" + memory + "\n"
        "element0 shape: 3 (60, 300, 160, 100) shown" + memory + "\n"
        "element0 selection: 4 (60, 300, 160, 100) hidden\n"
        "element1 shadow: 5 (280.243, 300.243, 168, 108) shown" + memory + "\n"
        "element1 content: 6 (280, 300, 160, 100) shown" + memory + "\n"
        "element1 shape: 7 (280, 300, 160, 100) shown" + memory + "\n"
        "element1 selection: 8 (280, 300, 160, 100) hidden\n"
        "element2 shadow: 9 (500.243, 300.243, 168, 108) shown" + memory + "\n"
        "element2 content: 10 (500, 300, 160, 100) shown" + memory + "\n"
        "element2 shape: 11 (500, 300, 160, 100) shown" + memory + "\n"
        "element2 selection: 12 (500, 300, 160, 100) hidden\n"
        // The text object's "Main menu" in the default font (DejaVu Sans here), grown by the radius.
        "element3 text: 13 (311, 76, 98, 28) shown" + memory + "\n"
        "element3 selection: 14 (200, 60, 320, 60) hidden\n"
        "element4 shape: 15 (560, 40, 120, 120) shown" + memory + "\n"
        "element4 selection: 16 (560, 40, 120, 120) hidden\n"
        "overlay: 17 (0, 0, 720, 480) shown" + memory + "\n";
    EXPECT_EQ(stack, expected);
    EXPECT_EQ(SXStack_CountLayers(renderer.getStackHandleClass()->getStackHandle()), 18);
    EXPECT_EQ(renderer.getMaxLayerIndex(), 17);
    EXPECT_TRUE(renderer.isActive());

    // Moving a button to −1 puts its selection layer on top with its other layers right beneath it.
    VEZIMenuRendererButton& first = *renderer.getContents()[0];
    first.insertBehindLayerIndex(-1);
    EXPECT_EQ(first.selectionLayer()->getLayerIndex(), 17);
    EXPECT_EQ(first.shapeLayer()->getLayerIndex(), 16);
    EXPECT_EQ(first.contentLayer()->getLayerIndex(), 15);
    EXPECT_EQ(first.shadowLayer()->getLayerIndex(), 14);
    EXPECT_EQ(renderer.overlayLayer()->getLayerIndex(), 13);
}

TEST_F(MenuRendererStack, LoadingAgainGivesTheSameStackAndTheSameMenuKeepsItsLayers)
{
    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    const std::string first = describeStack(renderer);
    const SXOpaqueLayer overlay = renderer.overlayLayer()->layerHandle();
    // The same menu again only shows its start point: no layer is rebuilt.
    renderer.setMenu(menu.menu, disc.project.get());
    EXPECT_EQ(renderer.overlayLayer()->layerHandle(), overlay);
    EXPECT_EQ(describeStack(renderer), first);

    renderer.setMenu(0, disc.project.get());
    EXPECT_EQ(renderer.menu(), 0u);
    EXPECT_TRUE(renderer.getContents().empty());
    EXPECT_EQ(renderer.overlayLayer(), nullptr);
    EXPECT_EQ(renderer.backgroundLayer(), nullptr);
    EXPECT_EQ(renderer.keyButtonOID(), 0u);
    renderer.setMenu(menu.menu, disc.project.get());
    EXPECT_EQ(describeStack(renderer), first);
}

TEST_F(MenuRendererStack, TearDownLeavesNoEngineObjectAlive)
{
    std::vector<const void*> objects;
    {
        auto renderer = std::make_unique<VEZIMenuRenderer>();
        renderer->setMenu(menu.menu, disc.project.get());
        objects.push_back(renderer->getStackHandleClass()->getStackHandle());
        for (const NamedLayer& l : layersOf(*renderer)) {
            objects.push_back(l.layer->layerHandle());
            if (l.layer->getLayerModule())
                objects.push_back(l.layer->getLayerModule());
        }
        // The text object's text image adds a layer and its module.
        ASSERT_EQ(objects.size(), 1u + 18u + 13u);
        for (const void* object : objects)
            ASSERT_TRUE(Stratel::isLiveObject(object));
        // Unloading deletes the menu's layers; the stack itself goes with the renderer.
        renderer->setMenu(0, disc.project.get());
        for (size_t i = 1; i < objects.size(); ++i)
            EXPECT_FALSE(Stratel::isLiveObject(objects[i])) << i;
        EXPECT_TRUE(Stratel::isLiveObject(objects[0]));
    }
    EXPECT_FALSE(Stratel::isLiveObject(objects[0]));

    // An export renderer holding a whole menu leaves nothing either.
    objects.clear();
    {
        auto exporter = VEZIMenuRenderer::initWithForExport();
        exporter->setMenu(menu.menu, disc.project.get());
        EXPECT_EQ(exporter->getRenderingState(), QAVRendererImpl::kRenderingExport);
        EXPECT_EQ(exporter->getDisplayState(), QAVRendererImpl::kDisplayBackgroundOnly);
        objects.push_back(exporter->getStackHandleClass()->getStackHandle());
        for (const NamedLayer& l : layersOf(*exporter))
            objects.push_back(l.layer->layerHandle());
    }
    for (const void* object : objects)
        EXPECT_FALSE(Stratel::isLiveObject(object));
}

TEST_F(MenuRendererStack, AButtonWhoseContentCannotBeReadShowsEmptyContentAndTheMenuStillLoads)
{
    // The second button's picture goes away after import.
    const QString lost = disc.project ? DVDAssetInterface(*disc.project).getAssetFileName(menu.contents[1]) : QString();
    ASSERT_TRUE(QFile::remove(lost));
    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    ASSERT_EQ(renderer.getContents().size(), 5u);
    const VEZIMenuRendererButton& broken = *renderer.getContents()[1];
    ASSERT_NE(broken.contentLayer(), nullptr);
    const QImage& empty = broken.contentImage();
    ASSERT_FALSE(empty.isNull());
    bool allClear = true;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            allClear = allClear && empty.pixel(x, y) == 0;
    EXPECT_TRUE(allClear);
    const bool logged = std::any_of(mSystemLog.begin(), mSystemLog.end(), [&](const QString& line) {
        return line.contains(QStringLiteral("content asset %1 of button %2 cannot be read")
                                 .arg(menu.contents[1])
                                 .arg(menu.buttons[1]));
    });
    EXPECT_TRUE(logged);
    // The others read theirs: the first button's content is its red picture.
    const QColor red(renderer.getContents()[0]->contentImage().pixel(10, 10));
    EXPECT_NEAR(red.red(), 0xc0, 3);
    EXPECT_NEAR(red.green(), 0x30, 3);
    EXPECT_NEAR(red.blue(), 0x20, 3);
}

TEST(VEZIMenuRendererButton, ContentIsShrunkToCoverTheMenuAndLaidOutByItsOffset)
{
    const VEZISize menu{720, 480};
    const struct {
        VEZISize image, expected;
    } shrink[] = {
        {{1440, 480}, {1440, 480}},  // wider, not taller than the menu: kept
        {{1920, 1080}, {853.333f, 480}}, // wider and taller: to the menu's height
        {{480, 960}, {480, 960}},    // narrower, not wider: kept
        {{900, 1200}, {720, 960}},   // narrower and wider: to the menu's width
        {{320, 200}, {320, 200}},    // smaller: never grown
    };
    for (const auto& c : shrink) {
        const VEZISize got = VEZIMenuRendererButton::shrinkToMenu(c.image, menu);
        EXPECT_NEAR(got.width, c.expected.width, 0.01) << c.image.width;
        EXPECT_NEAR(got.height, c.expected.height, 0.01) << c.image.width;
    }
    // A picture twice as wide as the area (relative): width 2, slid by the offset across its overflow.
    const struct {
        float xr, yr, offset;
        QAVRect expected;
    } layouts[] = {
        {4, 2, -1, {{-1, 0}, {2, 1}}},
        {4, 2, 0, {{-0.5f, 0}, {2, 1}}},
        {4, 2, 1, {{0, 0}, {2, 1}}},
        {1, 3, -1, {{0, -2}, {1, 3}}},
        {1, 3, 1, {{0, 0}, {1, 3}}},
        {0, 3, 0, {{0, 0}, {1, 1}}}, // no extent: shown as it is
    };
    for (const auto& c : layouts)
        EXPECT_EQ(VEZIMenuRendererButton::contentLayout(c.xr, c.yr, {c.offset, c.offset}), c.expected)
            << c.xr << " " << c.yr << " " << c.offset;
    // The mask's place on the menu: a 200 × 100 shape shown at 100 × 50, mask (20, 10, 160, 80).
    EXPECT_EQ(VEZIMenuRendererButton::scaledMaskRect({{300, 200}, {100, 50}}, {200, 100}, {{20, 10}, {160, 80}}),
              (QAVRect{{310, 205}, {80, 40}}));
    const VEZIPoint v = VEZIMenuRendererButton::shadowOffsetVector(10, 0.25f);
    EXPECT_NEAR(v.x, 10, 1e-4);
    EXPECT_NEAR(v.y, 0, 1e-4);
}

TEST_F(MenuRendererStack, ARadiusOfZeroStillShadowsAndAPlainButtonHasOnlyItsSelectionLayer)
{
    DVDMenuInterface menus(*disc.project);
    DVDButtonInterface buttons(*disc.project);
    menus.setShadowRadius(menu.menu, 0);
    const DVDOID plain = menus.newMenuButton(menu.menu, -1);
    ASSERT_TRUE(isValidOID(plain));
    buttons.setButtonShapeAsset(plain, 0);
    buttons.setButtonContentAsset(plain, 0);
    buttons.setButtonRect(plain, QRectF(300, 180, 60, 40));
    Platform::EndOfTurnQueue::instance().drain();

    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    ASSERT_EQ(renderer.getContents().size(), 6u);
    // The shadow keeps the shape's size, moved by the shadow vector only.
    EXPECT_EQ(describePlacement(renderer.getContents()[0]->shadowLayer()), "1 (64.2426, 304.243, 160, 100) shown");
    const VEZIMenuRendererButton& last = *renderer.getContents()[5];
    EXPECT_EQ(last.getOID(), plain);
    ASSERT_EQ(last.layers().size(), 1u);
    EXPECT_EQ(last.layers()[0], last.selectionLayer());
    EXPECT_EQ(describePlacement(last.selectionLayer()), "17 (300, 180, 60, 40) hidden");
    EXPECT_EQ(renderer.getMaxLayerIndex(), 18);
}

TEST_F(MenuRendererStack, LoadingPutsTheRefreshSuspensionBackAsItFoundIt)
{
    VEZIMenuRenderer renderer;
    for (const bool suspended : {true, false}) {
        renderer.setSuspendRefresh(suspended);
        renderer.setMenu(suspended ? menu.menu : 0, disc.project.get());
        EXPECT_EQ(renderer.suspendRefresh(), suspended);
    }
}

TEST_F(MenuRendererStack, DisplayStatesShowAndHideTheBackgroundLayersAndTheOverlay)
{
    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    const auto shown = [&](const std::string& name) {
        for (const NamedLayer& l : layersOf(renderer))
            if (l.name == name)
                return bool(SXLayer_GetVisible(l.layer->layerHandle()));
        ADD_FAILURE() << "no layer " << name;
        return false;
    };
    const std::vector<std::string> background = {"background", "element0 shadow", "element0 content",
                                                  "element0 shape", "element4 shape"};
    const struct {
        int32_t state;
        bool background, overlay;
    } cases[] = {{QAVRendererImpl::kDisplayOverlayOnly, false, true},
                 {QAVRendererImpl::kDisplayBackgroundOnly, true, false},
                 {QAVRendererImpl::kDisplayBackgroundAndOverlay, true, true}};
    for (const auto& c : cases) {
        renderer.setDisplayState(c.state);
        EXPECT_EQ(renderer.getDisplayState(), c.state);
        EXPECT_EQ(renderer.getBackgroundLayersVisible(), c.background);
        for (const std::string& name : background)
            EXPECT_EQ(shown(name), c.background) << name << " in state " << c.state;
        EXPECT_EQ(shown("overlay"), c.overlay) << c.state;
        EXPECT_FALSE(shown("element0 selection"));
    }
}

TEST_F(MenuRendererStack, AButtonWritesItsRectangleAndMovesThroughTheModel)
{
    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    VEZIMenuRendererButton& first = *renderer.getContents()[0];
    EXPECT_EQ(first.rect(), (QAVRect{{60, 300}, {160, 100}}));
    EXPECT_EQ(first.getButtonDescription(), DVDButtonInterface(*disc.project).getButtonName(menu.buttons[0]));
    EXPECT_TRUE(renderer.getContents()[3]->getButtonDescription().isEmpty()); // a text object
    first.setRect({{100, 120}, {80, 50}});
    EXPECT_EQ(DVDButtonInterface(*disc.project).getButtonRect(menu.buttons[0]), QRectF(100, 120, 80, 50));
    first.moveBy({10, -20});
    EXPECT_EQ(DVDButtonInterface(*disc.project).getButtonRect(menu.buttons[0]), QRectF(110, 100, 80, 50));
}
