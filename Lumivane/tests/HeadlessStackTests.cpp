// The real plug-in in the engine, driven through Stratel, drawing two overlapping picture layers into a
// headless EGL framebuffer: the copied pixels, the frame and the layer under a point.
#include "GLPictures.h"
#include "ModuleInstance.h"
#include "ModuleEntry.h"
#include "SXStack.h"
#include "Stratel.h"

#include "Graphics/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariant>

#include <vector>

using namespace Lumivane;
using glpictures::Frame;
using glpictures::RegionIs;

namespace {

ModuleInstance* headlessInstanceOf(ZModule* module)
{
    auto* control = reinterpret_cast<ZModuleVideoOutputAPI*>(
        Module_GetExportedAPI(module, nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1));
    return control ? static_cast<ModuleInstance*>(control->instance) : nullptr;
}

// A media module holding one ARGB picture, wired into the terminal.
bool wirePicture(ZGroup* group, ZModule* target, ZCode terminal, std::vector<uint32_t>& pixels, int32_t width,
                 int32_t height)
{
    ZModule* media = Group_NewModule(group, nullptr, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'));
    ZWire* wire = Group_NewWire(group, nullptr, "imag");
    if (!media || !wire || !Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(media, nullptr, 0)) ||
        !Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(target, nullptr, terminal)))
        return false;
    auto* api = reinterpret_cast<ZMediaControlAPI*>(
        Module_GetExportedAPI(media, nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('m', 'd', 'c', 't'), 3, 0));
    return api && api->InsertMediaFromImage(api->instance, -1, pixels.data(), width * 4, width, height, 1.0f, 0);
}

} // namespace

// A 720x480 headless context with only the plug-in linked into this program (its own OpenGL renderer)
// and one stack drawing into it; the engine is closed again after each test.
class HeadlessStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!context.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", noBundles.path().toLocal8Bit());
        ZephronRegisterModule(ModuleMain);
        ASSERT_TRUE(SXEngine_Open(nullptr));
        opened = true;
        stack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
        ASSERT_NE(stack, nullptr);
        SXStack_SetOutputContext(stack, &context, {0, 0, 720, 480}, {0, 0, 720, 480}, 1.0f, 0, 0);
    }
    void TearDown() override
    {
        if (stack) {
            SXStack_PerformStop(stack);
            SXStack_Delete(stack);
        }
        if (opened)
            SXEngine_Close();
        ZephronUnregisterModule(ModuleMain);
        qunsetenv("ZEPHRON_MODULES_DIR");
    }

    // A full-frame layer whose video output shows a red picture over the stack's blue background; the
    // stack performing.
    void startRedLayerOverBlue(SXOpaqueLayer& layer)
    {
        SXStack_SetBackgroundColor(stack, 0xFF0000FFu);
        layer = SXLayer_Create(stack, {0, 0, 720, 480}, nullptr, -1);
        ASSERT_NE(layer, nullptr);
        ZGroup* group = SXLayer_GetGroupHandle(layer);
        ZModule* vout = Group_NewModule(group, nullptr, Z_CODE('t', 'a', 'w', 'v'), Z_CODE('v', 'o', 0x00, 0x01));
        ASSERT_NE(vout, nullptr);
        ASSERT_TRUE(wirePicture(group, vout, TerminalCode('i', 'm', 0), red, 64, 64));
        ASSERT_TRUE(SXStack_PerformStart(stack));
    }

    Platform::HeadlessGLContext context{720, 480};
    std::vector<uint32_t> red = std::vector<uint32_t>(64 * 64, 0xFFFF0000u);
    QTemporaryDir noBundles;
    SXOpaqueStack stack = nullptr;
    bool opened = false;
};

TEST_F(HeadlessStack, TwoOverlappingLayersDrawCopyAndPick)
{
    SXStack_SetBackgroundColor(stack, 0xFF000000u);

    // Below: red over the whole output. Above: blue over the middle, its mask clear on its left half.
    std::vector<uint32_t> red(64 * 64, 0xFFFF0000u), blue(64 * 64, 0xFF0000FFu), mask(32 * 32, 0xFF000000u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            mask[y * 32 + x] = 0;
    const SXRect places[2] = {{0, 0, 720, 480}, {180, 120, 360, 240}};
    std::vector<SXOpaqueLayer> layers;
    std::vector<MGraphicLayer*> drawn;
    for (int n = 0; n < 2; ++n) {
        SXOpaqueLayer l = SXLayer_Create(stack, places[n], nullptr, -1);
        ASSERT_NE(l, nullptr);
        layers.push_back(l);
        ZGroup* group = SXLayer_GetGroupHandle(l);
        ZModule* vout = Group_NewModule(group, nullptr, Z_CODE('t', 'a', 'w', 'v'), Z_CODE('v', 'o', 0x00, 0x01));
        ASSERT_NE(vout, nullptr);
        ASSERT_TRUE(wirePicture(group, vout, TerminalCode('i', 'm', 0), n == 0 ? red : blue, 64, 64));
        if (n == 1) {
            ASSERT_TRUE(wirePicture(group, vout, TerminalCode('a', 'l', 0), mask, 32, 32));
        }
        ModuleInstance* instance = headlessInstanceOf(vout);
        ASSERT_NE(instance, nullptr);
        MGraphicLayer* layer = instance->layers[0].get();
        layer->record->AlphaThresholdForClick = layer->record->AlphaThresholdForMouse = 0.5f;
        layer->record->UserTag = 100 + n;
        drawn.push_back(layer);
    }

    ASSERT_TRUE(SXStack_PerformStart(stack));
    SXStack_PerformIdle(stack, 1);

    // What Stratel copies is what OpenGL holds.
    ASSERT_TRUE(context.makeCurrent());
    const Frame frame {context.readPixels(), 720, 480};
    std::vector<uint32_t> copy(720 * 480);
    ASSERT_TRUE(SXStack_CopyOutputPixels(stack, 720, 480, 720 * 4, copy.data(), 0));
    EXPECT_TRUE(copy == frame.pixels);
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 720, 110), 0xFF0000, 0, "stack"));
    EXPECT_TRUE(RegionIs(frame, QRect(186, 126, 160, 228), 0xFF0000, 2, "stack")); // under the clear mask
    EXPECT_TRUE(RegionIs(frame, QRect(374, 126, 160, 228), 0x0000FF, 2, "stack"));

    // Picks in stack pixels (flipped: y from the top).
    struct Pick {
        float x, y;
        int layer; // -1: none
        uint32_t tag;
    };
    const Pick picks[] = {
        {450, 240, 1, 101}, // over the upper layer's opaque half
        {250, 240, 0, 100}, // the upper layer is clear there
        {50, 50, 0, 100},   // outside the upper layer
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        uint32_t tag = 0;
        SXPoint at {-1, -1};
        EXPECT_EQ(SXStack_FindHitLayer(stack, p.x, p.y, 0, &tag, &at), layers[size_t(p.layer)]);
        EXPECT_EQ(tag, p.tag);
    }
    // The point comes back in the hit layer's picture pixels: (450, 240) is (270, 120) of the upper
    // layer's 360 × 240, or (48, 32) of its 64 × 64 picture.
    SXPoint at {};
    SXStack_FindHitLayer(stack, 450, 240, 0, nullptr, &at);
    EXPECT_NEAR(at.x, 48, 1);
    EXPECT_NEAR(at.y, 32, 1);

    // A layer whose threshold nothing passes is never hit.
    drawn[0]->record->AlphaThresholdForClick = 1;
    uint32_t untouched = 7;
    SXPoint none {5, 5};
    EXPECT_EQ(SXStack_FindHitLayer(stack, 50, 50, 0, &untouched, &none), nullptr);
    EXPECT_EQ(untouched, 7u);
    EXPECT_EQ(none.x, 0.0f);
}

TEST_F(HeadlessStack, HitInANestedGroupAnswersTheLayerOrItsOwnGroup)
{
    SXOpaqueLayer layer = SXLayer_Create(stack, {0, 0, 720, 480}, nullptr, -1);
    ASSERT_NE(layer, nullptr);
    // The picture's module sits in a group inside the layer's group.
    ZGroup* inner = Group_NewGroup(SXLayer_GetGroupHandle(layer), nullptr);
    ASSERT_NE(inner, nullptr);
    ZModule* vout = Group_NewModule(inner, nullptr, Z_CODE('t', 'a', 'w', 'v'), Z_CODE('v', 'o', 0x00, 0x01));
    ASSERT_NE(vout, nullptr);
    std::vector<uint32_t> green(16 * 16, 0xFF00FF00u);
    ASSERT_TRUE(wirePicture(inner, vout, TerminalCode('i', 'm', 0), green, 16, 16));
    ModuleInstance* instance = headlessInstanceOf(vout);
    ASSERT_NE(instance, nullptr);
    instance->layers[0]->record->AlphaThresholdForMouse = 0.5f;
    ASSERT_TRUE(SXStack_PerformStart(stack));
    SXStack_PerformIdle(stack, 1);

    EXPECT_EQ(SXStack_FindHitLayer(stack, 360, 240, 1, nullptr, nullptr), layer);
    auto* output = reinterpret_cast<ZOutputContextAPI*>(Patch_GetExportedAPI(
        Stratel::importStack(stack)->GetPatch(), nullptr, Z_CODE('v', 'm', 'g', 'r'), Z_CODE('s', 'c', 'r', 'm'), 1, 1));
    ASSERT_NE(output, nullptr);
    int innermost = 1;
    EXPECT_EQ(output->HitTest(output->instance, 0.5f, 0.5f, 1, &innermost, nullptr, nullptr, nullptr), inner);
    EXPECT_EQ(output->HitTest(output->instance, 0.5f, 0.5f, 1, nullptr, nullptr, nullptr, nullptr),
              SXLayer_GetGroupHandle(layer));
    // The click threshold stayed at 1: nothing passes it.
    EXPECT_EQ(output->HitTest(output->instance, 0.5f, 0.5f, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// A wipe played as a client plays it: capture the picture, change the patch, start, step the value
// from 0 to 1 over 30 frames; the copied frames at the start, half way and the end.
TEST_F(HeadlessStack, WipePlaysFromTheCapturedPictureToThePatchsNewOne)
{
    SXOpaqueLayer layer = nullptr;
    ASSERT_NO_FATAL_FAILURE(startRedLayerOverBlue(layer));
    SXStack_PerformIdle(stack, 1);

    SXStack_Transition_CaptureNextFrame(stack);
    SXStack_PerformIdle(stack, 1);
    SXLayer_SetVisible(layer, 0); // the patch now shows its blue background
    const QVariant wipe(QVariantMap {{"TransitionEffect", "Wipe"}, {"Direction", "Left"}});
    SXStack_Transition_Start(stack, &wipe, 0);

    std::vector<uint32_t> pixels(720 * 480);
    auto copied = [&] {
        EXPECT_TRUE(SXStack_CopyOutputPixels(stack, 720, 480, 720 * 4, pixels.data(), 0));
        return Frame {pixels, 720, 480};
    };
    for (int step = 0; step <= 30; ++step) {
        SXStack_Transition_SetValue(stack, float(step) / 30);
        SXStack_PerformIdle(stack, 1);
        if (step == 0) {
            EXPECT_TRUE(RegionIs(copied(), QRect(0, 0, 720, 480), 0xFF0000, 1, "wipe-0"));
        } else if (step == 15) {
            // The boundary moves left: blue on the right, a soft edge 0.1 each side of the middle.
            const Frame half = copied();
            EXPECT_TRUE(RegionIs(half, QRect(0, 0, 318, 480), 0xFF0000, 1, "wipe-half"));
            EXPECT_TRUE(RegionIs(half, QRect(402, 0, 318, 480), 0x0000FF, 1, "wipe-half"));
            EXPECT_TRUE(RegionIs(half, QRect(359, 0, 2, 480), 0x800080, 8, "wipe-half"));
        } else if (step == 30) {
            EXPECT_TRUE(RegionIs(copied(), QRect(0, 0, 720, 480), 0x0000FF, 1, "wipe-1"));
        }
    }
    SXStack_Transition_Stop(stack);
    SXStack_PerformIdle(stack, 1);
    EXPECT_TRUE(RegionIs(copied(), QRect(0, 0, 720, 480), 0x0000FF, 0, "wipe-stopped"));
}

// Every transition of the catalogue played through Stratel half way from a red picture to the blue
// background, each against what it must show there.
TEST_F(HeadlessStack, EveryTransitionPlaysHalfWay)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QRect, uint32_t>> regions;
    };
    const QRect left(20, 20, 200, 440), right(500, 20, 200, 440), all(0, 0, 720, 480);
    const uint32_t red = 0xFF0000, blue = 0x0000FF;
    const Case cases[] = {
        {"Crossfade", {{all, 0x800080}}},
        {"Wipe", {{left, blue}, {right, red}}},
        {"Move", {{left, blue}, {right, red}}},
        {"Mosaic", {{QRect(0, 80, 160, 60), blue}, {QRect(640, 420, 80, 60), red}}},
        {"MatrixZoom", {{QRect(0, 0, 720, 150), 0xFFFFFF}, {QRect(0, 330, 720, 150), 0xFFFFFF}}},
        {"PageFlip", {{QRect(4, 4, 60, 472), blue}, {right, red}}},
        {"PageRoll", {{QRect(20, 300, 200, 160), red}, {QRect(560, 20, 140, 80), blue}}},
        {"PageRollCone", {{QRect(20, 330, 200, 130), red}, {QRect(600, 20, 100, 60), blue}}},
        {"PageCurl", {{QRect(4, 20, 60, 440), red}, {QRect(680, 200, 36, 80), blue}}},
        // Edge-on: only the frame cleared to transparent black.
        {"Flip", {{left, 0}, {right, 0}}},
        // Both faces at brightness 0.65.
        {"Cube", {{QRect(40, 200, 280, 80), 0x0000A6}, {QRect(400, 200, 280, 80), 0xA60000}}},
        {"Spring", {{QRect(380, 0, 340, 480), blue}}},
        // The default droplet: the old picture at alpha 1 − c ≈ 0.707, its ripple faint in the corners.
        {"MotionDissolve", {{QRect(0, 0, 20, 20), 0xB4004B}, {QRect(700, 460, 20, 20), 0xB4004B}}},
        // A quarter size, the old picture at alpha ≈ 0.485.
        {"Twirl", {{QRect(4, 4, 200, 150), 0}, {QRect(300, 200, 120, 80), 0x7C0083}}},
    };
    SXOpaqueLayer layer = nullptr;
    ASSERT_NO_FATAL_FAILURE(startRedLayerOverBlue(layer));
    std::vector<uint32_t> pixels(720 * 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SXLayer_SetVisible(layer, 1);
        SXStack_PerformIdle(stack, 1);
        SXStack_Transition_CaptureNextFrame(stack);
        SXStack_PerformIdle(stack, 1);
        SXLayer_SetVisible(layer, 0);
        const QVariant effect(QVariantMap {{"TransitionEffect", c.name}});
        SXStack_Transition_Start(stack, &effect, 0);
        SXStack_Transition_SetValue(stack, 0.5f);
        SXStack_PerformIdle(stack, 1);
        ASSERT_TRUE(SXStack_CopyOutputPixels(stack, 720, 480, 720 * 4, pixels.data(), 0));
        const Frame frame {pixels, 720, 480};
        for (const auto& [rect, rgb] : c.regions)
            EXPECT_TRUE(RegionIs(frame, rect, rgb, 4, std::string("stratel-") + c.name));
        SXStack_Transition_Stop(stack);
    }
}
