// The plug-in in the engine, driven through Stratel, drawing into a recording renderer: no GL anywhere.
#include "Stage.h"
#include "Stratel.h"
#include "Zephron/GLContextInterface.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

using namespace stage;

namespace {

// The canvas side of an output context; the recording renderer never draws into it.
class NoContext : public Platform::GLContextInterface {
public:
    bool makeCurrent() override { return true; }
    void flush() override {}
};

// The instance behind a module, found through the control record it publishes.
ModuleInstance* instanceOf(ZModule* module)
{
    auto* control = reinterpret_cast<ZModuleVideoOutputAPI*>(
        Module_GetExportedAPI(module, nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1));
    return control ? static_cast<ModuleInstance*>(control->instance) : nullptr;
}

// Asks the module for one of its outputs' values with the selector the engine uses.
float outputValue(ModuleInstance* instance, ZCode terminal)
{
    float value = -1;
    ZInputRequest request {};
    request.replyA = &value;
    ZHostContext host {};
    host.code = terminal;
    host.request = &request;
    void* word = instance;
    ZModuleCall call {};
    call.selector = 3210;
    call.host = &host;
    call.objectWord = &word;
    EXPECT_EQ(ModuleMain(&call), 1);
    return value;
}

} // namespace

TEST(ThroughTheEngine, TwoLayersDrawInOrderAndTrackThePointer)
{
    // Only the plug-in linked into this program: no bundle from disk.
    QTemporaryDir noBundles;
    qputenv("ZEPHRON_MODULES_DIR", noBundles.path().toLocal8Bit());
    ZephronRegisterModule(ModuleMain);
    const RendererFactory previous = SetRendererFactory(makeRecording);
    ASSERT_TRUE(SXEngine_Open(nullptr));
    SXOpaqueStack stack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
    ASSERT_NE(stack, nullptr);
    NoContext context;
    SXStack_SetOutputContext(stack, &context, {0, 0, 720, 480}, {0, 0, 720, 480}, 1.0f, 0, 0);

    // Two layers, each a picture wired into a one-layer video output; the second is placed below.
    std::vector<uint32_t> pixels(8 * 8, 0xFF808080u);
    std::vector<ModuleInstance*> instances;
    std::vector<SXOpaqueLayer> layers;
    for (int n = 0; n < 2; ++n) {
        SXOpaqueLayer l = SXLayer_Create(stack, {0, 0, 720, 480}, nullptr, -1);
        ASSERT_NE(l, nullptr);
        layers.push_back(l);
        ZGroup* group = SXLayer_GetGroupHandle(l);
        ZModule* media = Group_NewModule(group, nullptr, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'));
        ZModule* vout = Group_NewModule(group, nullptr, Z_CODE('t', 'a', 'w', 'v'), Z_CODE('v', 'o', 0x00, 0x01));
        ASSERT_TRUE(media && vout);
        ZWire* wire = Group_NewWire(group, nullptr, "imag");
        ASSERT_TRUE(Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(media, nullptr, 0)));
        ASSERT_TRUE(Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(vout, nullptr, TerminalCode('i', 'm', 0))));
        auto* mediaAPI = reinterpret_cast<ZMediaControlAPI*>(
            Module_GetExportedAPI(media, nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('m', 'd', 'c', 't'), 3, 0));
        ASSERT_NE(mediaAPI, nullptr);
        ASSERT_TRUE(mediaAPI->InsertMediaFromImage(mediaAPI->instance, -1, pixels.data(), 32, 8, 8, 1.0f, 0));
        instances.push_back(instanceOf(vout));
        ASSERT_NE(instances.back(), nullptr);
    }
    SXLayer_SetIndex(layers[1], 0); // the later layer moves to the bottom
    ASSERT_EQ(SXLayer_GetIndex(layers[0]), 1);
    auto* top = instances[0]->layers[0].get();
    auto* below = instances[1]->layers[0].get();
    top->record->AlphaThresholdForMouse = 0;

    ASSERT_TRUE(SXStack_PerformStart(stack));
    ASSERT_NE(gRenderer, nullptr);
    SXStack_PerformIdle(stack, 1);
    EXPECT_EQ(gRenderer->updates, 2);
    EXPECT_EQ(gRenderer->takeDraws(), (std::vector<float> {below->pickId, top->pickId}));
    EXPECT_EQ(gRenderer->calls.back(), "end");

    // A pointer at (180, 120) of the flipped 720 × 480 stack: a quarter across, three quarters down.
    SXStack_ProcessMouse(stack, 180, 120, 0, nullptr);
    EXPECT_FLOAT_EQ(outputValue(instances[0], TerminalCode('m', 'x', 0)), 0.25f);
    EXPECT_FLOAT_EQ(outputValue(instances[0], TerminalCode('m', 'y', 0)), 0.75f);
    EXPECT_EQ(top->mouseOverOutput.state, 1);

    SXStack_PerformStop(stack);
    EXPECT_EQ(gRenderer->live, 0); // stopping drops every cached picture
    SXStack_Delete(stack);
    SXEngine_Close();
    SetRendererFactory(previous);
    ZephronUnregisterModule(ModuleMain);
    qunsetenv("ZEPHRON_MODULES_DIR");
}
