// Button text in the menu renderer: where the text rectangle lies for each alignment, and the text drawn
// into the test menu's export still with bold, italic and a shadow, checked by region against the
// background and against the same text drawn plain.
#include "MenuRendererTestProject.h"

#include "../../../../Stratel/tests/StratelFixture.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Compositing/CompositingTestSupport.h"

#include <QFont>
#include <QTemporaryDir>

namespace {

using namespace menu_render_test;

QAVRect R(float x, float y, float w, float h) { return QAVRect{{x, y}, {w, h}}; }

std::string str(const QAVRect& r)
{
    std::ostringstream s;
    s << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
    return s.str();
}

TEST(MenuButtonTextRect, PlacesTheTextByAlignmentGrowsItByTheRadiusAndPinsItToTheMenu)
{
    const QAVRect bounds = R(100, 50, 200, 40);
    const QAVRect shape = R(100, 200, 160, 100);
    const VEZIPoint none{0, 0};
    const VEZIPoint shift{5, -7};
    struct Case {
        const char* name;
        VEZISize size;
        bool textObject;
        int32_t position;
        VEZIPoint shift;
        float radius;
        QAVRect expected;
    };
    const Case cases[] = {
        // Text objects in their bounds; the shift is a button's only.
        {"object right", {60, 20}, true, 2, shift, 0, R(240, 60, 60, 20)},
        {"object left", {60, 20}, true, 3, none, 0, R(100, 60, 60, 20)},
        {"object centred", {60, 20}, true, 4, none, 0, R(170, 60, 60, 20)},
        {"object below is centred", {60, 20}, true, 0, none, 0, R(170, 60, 60, 20)},
        {"object unknown", {60, 20}, true, 9, none, 0, R(0, 60, 60, 20)},
        // Buttons beside their shape, moved by the shift.
        {"below", {60, 20}, false, 0, shift, 0, R(155, 293, 60, 20)},
        {"above", {60, 20}, false, 1, shift, 0, R(155, 173, 60, 20)},
        {"right", {60, 20}, false, 2, shift, 0, R(265, 233, 60, 20)},
        {"left", {60, 20}, false, 3, shift, 0, R(45, 233, 60, 20)},
        {"centred", {60, 20}, false, 4, none, 0, R(150, 240, 60, 20)},
        {"unknown", {60, 20}, false, 7, shift, 0, R(0, 0, 60, 20)},
        // The radius on every side, whole pixels enclosing the box.
        {"radius", {60, 20}, false, 0, none, 4, R(146, 296, 68, 28)},
        {"fractions", {59.5f, 20}, false, 4, none, 0, R(150, 240, 60, 20)},
        // Too small to measure: 3 × 3, centred at a half pixel, so 4 whole pixels.
        {"tiny", {0.5f, 0}, false, 4, none, 0, R(178, 248, 4, 4)},
        {"not a number", {std::nanf(""), 20}, false, 4, none, 0, R(178, 240, 4, 20)},
        // Left of and above the menu: pinned to 0 (then grown by the radius).
        {"pinned", {60, 20}, false, 3, {-200, -300}, 0, R(0, 0, 60, 20)},
        {"pinned with radius", {60, 20}, false, 1, {0, -400}, 2, R(148, -2, 64, 24)},
    };
    for (const Case& c : cases) {
        const QAVRect got =
            VEZIMenuRendererButton::calcTextRect(c.size, c.textObject, c.position, bounds, shape, c.shift, c.radius);
        EXPECT_EQ(str(got), str(c.expected)) << c.name;
    }
}

// The test menu made in a fresh disc, over the fixture Base.
template <class Base>
class WithTestMenu : public Base {
protected:
    void makeMenu()
    {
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

// The test menu with the first button's text set below it, drawn as the export still.
class MenuButtonText : public WithTestMenu<::testing::Test> {
protected:
    void SetUp() override
    {
        Platform::HeadlessGLContext probe(16, 16);
        if (!probe.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        makeMenu();
    }
    void TearDown() override { qunsetenv("ZEPHRON_MODULES_DIR"); }

    void setText(const QString& string, bool bold, bool italic, bool shadow)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(28);
        font.setBold(bold);
        font.setItalic(italic);
        DVDButtonInterface buttons(*disc.project);
        buttons.setButtonText(menu.buttons[0], DVDStyledText(string, {{kDVDFontAttribute, font},
                                                                     {kDVDForegroundColorAttribute, QColor(Qt::white)}}));
        buttons.setTextPosition(menu.buttons[0], 0);
        buttons.setButtonTextPosition(menu.buttons[0], QPointF(0, 0));
        buttons.setButtonHasTextShadow(menu.buttons[0], shadow);
        Platform::EndOfTurnQueue::instance().drain();
    }

    struct Drawn {
        QImage still;
        QAVRect textRect;
        bool hasTextLayer = false;
        bool hasShadowLayer = false;
        float textLayerRotation = 0;
    };
    Drawn draw()
    {
        Drawn d;
        auto exporter = VEZIMenuRenderer::initWithForExport();
        exporter->setMenu(menu.menu, disc.project.get());
        for (const auto& button : exporter->getContents())
            if (button->getOID() == menu.buttons[0]) {
                d.textRect = button->textArea();
                d.hasTextLayer = button->textImageLayer() != nullptr;
                d.hasShadowLayer = button->textShadowLayer() != nullptr;
            }
        d.still = exporter->exportStillImage(0).convertToFormat(QImage::Format_ARGB32);
        return d;
    }
};

const QColor kBackground(0x30, 0x60, 0xa0);

// Pixels of the region that are near white (glyphs) and clearly darker than the background (shadow).
struct Ink {
    int white = 0;
    int dark = 0;
    int left = 1 << 30, right = -1;
};
Ink inkIn(const QImage& image, const QRect& region)
{
    Ink ink;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) {
                ++ink.white;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
            if (qBlue(p) < kBackground.blue() - 40 && qRed(p) < kBackground.red() + 5)
                ++ink.dark;
        }
    return ink;
}

QRect toRect(const QAVRect& r)
{
    return QRect(int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height)) & QRect(0, 0, 720, 480);
}

TEST_F(MenuButtonText, BoldItalicTextWithAShadowIsDrawnBelowTheButton)
{
    setText(QStringLiteral("Play"), true, true, true);
    const Drawn styled = draw();
    ASSERT_EQ(styled.still.size(), QSize(720, 480));
    ASSERT_TRUE(styled.hasTextLayer);
    EXPECT_TRUE(styled.hasShadowLayer);
    // Below the first button (60, 300, 160, 100), centred on it, grown by the menu's radius of 4.
    const QRect r = toRect(styled.textRect);
    EXPECT_EQ(r.top(), 400 - 4);
    EXPECT_NEAR(r.center().x(), 140, 2);
    EXPECT_GT(r.height(), 28);

    const Ink ink = inkIn(styled.still, r);
    EXPECT_GT(ink.white, 150) << "the glyphs are drawn in white";
    EXPECT_GT(ink.dark, 50) << "the shadow darkens the background";
    // Away from the text the background is untouched.
    EXPECT_TRUE(regionIs(styled.still, QRect(10, 440, 40, 30), kBackground, 3, "text-beside"));
    EXPECT_TRUE(regionIs(styled.still, QRect(236, 404, 30, 40), kBackground, 3, "text-right"));

    // The same text plain and without shadow: less ink, no shadow, upright.
    setText(QStringLiteral("Play"), false, false, false);
    const Drawn plain = draw();
    ASSERT_TRUE(plain.hasTextLayer);
    EXPECT_FALSE(plain.hasShadowLayer);
    const Ink plainInk = inkIn(plain.still, toRect(plain.textRect));
    EXPECT_GT(plainInk.white, 100);
    EXPECT_GT(ink.white, plainInk.white * 11 / 10) << "bold strokes are wider";
    EXPECT_EQ(plainInk.dark, 0) << "no shadow without the button's text shadow";

    // Italic alone slants the same glyphs: the same text differs from the upright one.
    setText(QStringLiteral("Play"), false, true, false);
    const Drawn italic = draw();
    const QRect both = toRect(italic.textRect) | toRect(plain.textRect);
    EXPECT_NE(italic.still.copy(both), plain.still.copy(both)) << "italic glyphs differ from upright ones";
}

TEST_F(MenuButtonText, EmptyTextHasNoTextLayersAndTheTextObjectShowsItsText)
{
    setText(QString(), false, false, true);
    const Drawn empty = draw();
    EXPECT_FALSE(empty.hasTextLayer);
    EXPECT_FALSE(empty.hasShadowLayer);
    EXPECT_TRUE(regionIs(empty.still, QRect(60, 404, 160, 60), kBackground, 3, "no-text"));

    // The text object "Main menu" (black by default) is centred in its rectangle (200, 60, 320, 60) and
    // its bounds on screen are those of the text.
    auto exporter = VEZIMenuRenderer::initWithForExport();
    exporter->setMenu(menu.menu, disc.project.get());
    for (const auto& button : exporter->getContents()) {
        if (button->getOID() != menu.text)
            continue;
        ASSERT_NE(button->textImageLayer(), nullptr);
        const QAVRect bounds = button->rect();
        EXPECT_LT(bounds.size.width, 320);
        EXPECT_NEAR(bounds.origin.x + bounds.size.width / 2, 360, 1);
        EXPECT_NEAR(bounds.origin.y + bounds.size.height / 2, 90, 1);
    }
    const QImage still = exporter->exportStillImage(0).convertToFormat(QImage::Format_ARGB32);
    int black = 0;
    for (int y = 60; y < 120; ++y)
        for (int x = 200; x < 520; ++x)
            black += qRed(still.pixel(x, y)) < 30 && qBlue(still.pixel(x, y)) < 60;
    EXPECT_GT(black, 40) << "the text object's glyphs";
}

} // namespace

// ---- Model messages, over the engine with the recording bundle (no OpenGL) ----

namespace {

class MenuButtonMessages : public WithTestMenu<StratelTest> {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        makeMenu();
    }

    VEZIMenuRendererButton* find(const VEZIMenuRenderer& renderer, DVDOID oid)
    {
        for (const auto& button : renderer.getContents())
            if (button->getOID() == oid)
                return button.get();
        return nullptr;
    }
    static void drain() { Platform::EndOfTurnQueue::instance().drain(); }
};

TEST_F(MenuButtonMessages, AMovedButtonMovesItsLayersAndChangedTextIsDrawnAgain)
{
    VEZIMenuRenderer renderer;
    renderer.setMenu(menu.menu, disc.project.get());
    DVDButtonInterface buttons(*disc.project);
    buttons.setButtonText(menu.buttons[0], QStringLiteral("Chapters"));
    drain();
    VEZIMenuRendererButton* button = find(renderer, menu.buttons[0]);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->textImageLayer(), nullptr) << "the text message drew the text";
    EXPECT_EQ(button->text().string(), QStringLiteral("Chapters"));
    const QAVRect textBefore = button->textArea();
    const uchar* contentBits = button->contentImage().constBits();

    // A move of the same size: the layers follow, the content bitmap stays.
    buttons.setButtonRect(menu.buttons[0], QRectF(100, 250, 160, 100));
    drain();
    EXPECT_EQ(button->shapeRect().origin.x, 100);
    EXPECT_EQ(button->shapeRect().origin.y, 250);
    float x = 0, y = 0;
    SXLayer_GetPosition(button->shapeLayer()->layerHandle(), &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 250);
    EXPECT_EQ(button->textArea().origin.x, textBefore.origin.x + 40);
    EXPECT_EQ(button->textArea().origin.y, textBefore.origin.y - 50);
    SXLayer_GetPosition(button->textImageLayer()->layerHandle(), &x, &y);
    EXPECT_EQ(x, button->textArea().origin.x);
    EXPECT_EQ(y, button->textArea().origin.y);
    EXPECT_EQ(button->contentImage().constBits(), contentBits) << "a move does not rebuild the content";

    // A new size rebuilds the content at that size.
    buttons.setButtonRect(menu.buttons[0], QRectF(100, 250, 200, 120));
    drain();
    EXPECT_EQ(button->shapeRect().size.width, 200);
    SXLayer_GetPosition(button->shapeLayer()->layerHandle(), &x, &y);
    float w = 0, h = 0;
    SXLayer_GetSize(button->shapeLayer()->layerHandle(), &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 120);

    // The text shadow switched on adds the shadow layer under the text; emptied text removes both.
    buttons.setButtonHasTextShadow(menu.buttons[0], true);
    drain();
    ASSERT_NE(button->textShadowLayer(), nullptr);
    EXPECT_LT(button->textShadowLayer()->getLayerIndex(), button->textImageLayer()->getLayerIndex());
    EXPECT_LT(button->textImageLayer()->getLayerIndex(), button->selectionLayer()->getLayerIndex());
    buttons.setButtonText(menu.buttons[0], QString());
    drain();
    EXPECT_EQ(button->textImageLayer(), nullptr);
    EXPECT_EQ(button->textShadowLayer(), nullptr);
}

TEST_F(MenuButtonMessages, WhileRefreshIsSuspendedTheButtonStillFollowsAndAGoneRendererHearsNothing)
{
    DVDButtonInterface buttons(*disc.project);
    {
        VEZIMenuRenderer renderer;
        renderer.setMenu(menu.menu, disc.project.get());
        renderer.setSuspendRefresh(true);
        buttons.setButtonRect(menu.buttons[1], QRectF(300, 320, 160, 100));
        drain();
        VEZIMenuRendererButton* button = find(renderer, menu.buttons[1]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->shapeRect().origin.x, 300);
        EXPECT_EQ(button->shapeRect().origin.y, 320);
        renderer.setSuspendRefresh(false);
    }
    // The renderer and its buttons are gone: the model's messages reach nothing (the sanitizer would
    // report a freed button).
    buttons.setButtonRect(menu.buttons[1], QRectF(310, 320, 160, 100));
    buttons.setButtonText(menu.buttons[1], QStringLiteral("After"));
    drain();

    // An export renderer follows nothing: its picture is the model as it was loaded.
    auto exporter = VEZIMenuRenderer::initWithForExport();
    exporter->setMenu(menu.menu, disc.project.get());
    buttons.setButtonRect(menu.buttons[1], QRectF(320, 320, 160, 100));
    drain();
    VEZIMenuRendererButton* exported = find(*exporter, menu.buttons[1]);
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->shapeRect().origin.x, 310);
}

} // namespace
