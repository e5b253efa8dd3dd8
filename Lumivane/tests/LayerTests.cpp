// Module instances' terminals and 2D layers, the group-node tree and the video output, on a stage with a
// recording renderer.
#include "PickIds.h"
#include "Stage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace stage;

namespace {

constexpr ZCode kYuvTwoLayers = Z_CODE('a', 'r', 0x01, 0x01);

std::string codeText(ZCode code)
{
    return {char(code >> 24), char(code >> 16)};
}

// Asks an instance for a mouse output's value the way the engine does.
float layerOutputValue(ModuleInstance& instance, ZCode terminal, int32_t* result = nullptr)
{
    float value = -99;
    ZInputRequest request {};
    request.replyA = &value;
    ZHostContext host {};
    host.code = terminal;
    host.request = &request;
    const int32_t answer = instance.GetOutputValue(host);
    if (result)
        *result = answer;
    return value;
}

int32_t sendEnable(Stage& s, ModuleInstance& instance, uint32_t layer, uint32_t state)
{
    uint32_t value[3] = {state, 0, 0};
    ZDataRecord data {};
    data.dataType = Z_CODE('d', 'd', 'e', 's');
    data.value = value;
    ZHostContext host {};
    host.code = TerminalCode('e', 'n', layer);
    host.request = &data;
    return instance.SetInputValue(&s.services.api, host);
}

} // namespace

TEST(ModuleInstance, TerminalsAndPlacements)
{
    Stage s;
    s.group(1);
    ModuleInstance* one = s.instance(1, kOneLayer);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->terminals.size(), 9u);
    EXPECT_EQ(s.host.context.terminalCount, 9);
    const struct {
        const char* code;
        int32_t direction;
        ZCode type;
        const char* name;
        int32_t x, kind;
    } rows[] = {
        {"im", 0, Z_CODE('i', 'm', 'a', 'g'), "Image Input", 17, 1},
        {"al", 0, Z_CODE('i', 'm', 'a', 'g'), "Alpha Layer Input", 30, 2},
        {"en", 0, Z_CODE('d', 'd', 'e', 's'), "Enable Layer", 51, 1},
        {"ac", 0, Z_CODE('c', 't', 'r', 'l'), "Layer Translucency", 84, 2},
        {"ar", 0, Z_CODE('c', 't', 'r', 'l'), "Rotation Input", 94, 2},
        {"mo", 1, Z_CODE('d', 'd', 'e', 's'), "Mouse Over", 133, 1},
        {"md", 1, Z_CODE('d', 'd', 'e', 's'), "Mouse Down", 167, 1},
        {"mx", 1, Z_CODE('c', 't', 'r', 'l'), "Mouse X", 177, 1},
        {"my", 1, Z_CODE('c', 't', 'r', 'l'), "Mouse Y", 187, 1},
    };
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(codeText(one->terminals[i].code), rows[i].code) << i;
        EXPECT_EQ(one->terminals[i].code & 0xFFFF, 0u) << i;
        EXPECT_EQ(one->terminals[i].direction, rows[i].direction) << i;
        EXPECT_EQ(one->terminals[i].type, rows[i].type) << i;
        EXPECT_STREQ(one->placements[i].name, rows[i].name) << i;
        EXPECT_STREQ(one->placements[i].help, "") << i;
        EXPECT_EQ(one->placements[i].x, rows[i].x) << i;
        EXPECT_EQ(one->placements[i].y, 34) << i;
        EXPECT_EQ(one->placements[i].width, 10) << i;
        EXPECT_EQ(one->placements[i].kind, rows[i].kind) << i;
    }
    EXPECT_EQ(one->layout.count, 9);
    EXPECT_STREQ(one->layout.kind, "VideoOutput");
    EXPECT_EQ(one->instanceInfo.terminalLayout, &one->layout);

    // Only the last layer of a YUV type has its picture input lower.
    ModuleInstance* yuv = s.instance(1, kYuvTwoLayers);
    ASSERT_NE(yuv, nullptr);
    ASSERT_EQ(yuv->terminals.size(), 18u);
    EXPECT_EQ(yuv->placements[0].y, 34);
    EXPECT_EQ(yuv->placements[9].x, 17);
    EXPECT_EQ(yuv->placements[9].y, 54);
    EXPECT_EQ(yuv->placements[10].y, 51);
    EXPECT_EQ(yuv->terminals[9].code, TerminalCode('i', 'm', 1));

    // Pick identifiers are consecutive across instances and exact.
    EXPECT_EQ(one->layers[0]->pickId, 1.0f);
    EXPECT_EQ(yuv->layers[0]->pickId, 2.0f);
    EXPECT_EQ(yuv->layers[1]->pickId, 3.0f);
}

TEST(MLayer2DWithAlpha, FilterAlphaDecidesDrawing)
{
    const struct {
        float filterAlpha;
        size_t draws;
    } cases[] = {{0.0005f, 0}, {0.002f, 1}, {1.0f, 1}};
    for (const auto& c : cases) {
        Stage s;
        s.group(1);
        ModuleInstance* instance = s.instance(1);
        s.attach();
        s.start({instance});
        instance->setup->layers[0].FilterAlpha = c.filterAlpha;
        EXPECT_EQ(s.frame().size(), c.draws) << c.filterAlpha;
        EXPECT_EQ(gRenderer->live, int(c.draws)) << c.filterAlpha;
    }
}

TEST(MLayer2DWithAlpha, ControllersScaleAlphaAndTurn)
{
    Stage s;
    s.group(1);
    ModuleInstance* instance = s.instance(1);
    MLayerSetupData& record = instance->setup->layers[0];
    record.UseAlphaController = 1;
    record.UseRotationController = 1;
    s.services.connections[TerminalCode('a', 'c', 0)] = 1;
    s.services.controllerValues[TerminalCode('a', 'c', 0)] = 0.25f;
    s.attach();
    s.start({instance});
    ++gFrame;
    s.output()->Perform();
    ASSERT_EQ(gRenderer->draws.size(), 1u);
    EXPECT_FLOAT_EQ(gRenderer->draws[0].alpha, 0.25f);
    // An unconnected rotation controller answers 1.0: a full turn, so the matrix is the identity again.
    const float* m = gRenderer->draws[0].transform.m;
    EXPECT_NEAR(m[0], 1, 1e-5f);
    EXPECT_NEAR(m[1], 0, 1e-5f);
    EXPECT_FALSE(gRenderer->draws[0].transform.isIdentity);
}

TEST(MLayer2DWithAlpha, MouseOutputsAndCallbacks)
{
    Stage s;
    GroupNode* top = s.group(1);
    ModuleInstance* instance = s.instance(1);
    instance->setup->layers[0].SetRect(0.5f, 0, 0.5f, 1); // the right half
    instance->setup->layers[0].AlphaThresholdForClick = 0;
    instance->setup->layers[0].AlphaThresholdForMouse = 0;
    s.attach();
    s.start({instance});
    static std::vector<std::string>* log = &gLog;
    top->mouseGlue = [](int32_t event, void*) { log->push_back("callback " + std::to_string(event)); };

    EXPECT_FLOAT_EQ(layerOutputValue(*instance, TerminalCode('m', 'y', 0)), 1.0f); // before any event
    int32_t answer = -1;
    layerOutputValue(*instance, TerminalCode('i', 'm', 0), &answer);
    EXPECT_EQ(answer, 0);

    const struct {
        float x, y;
        int32_t buttons;
        std::vector<std::string> log;
        float mouseX;
    } steps[] = {
        {0.25f, 0.5f, 0, {}, 0.0f},                                    // left of the layer: clamps to 0
        {0.5f, 0.5f, 0, {"callback 0", "send mo 1"}, 0.0f},             // the left edge is inside
        {0.75f, 0.5f, 1, {"callback 2", "send md 1"}, 0.5f},
        {0.75f, 0.5f, 0, {"callback 3", "send md 0"}, 0.5f},
        {1.0f, 0.5f, 0, {"callback 1", "send mo 0"}, 1.0f},             // the right edge is outside
    };
    for (const auto& step : steps) {
        gLog.clear();
        s.output()->ProcessMouse(step.x, step.y, step.buttons);
        EXPECT_EQ(gLog, step.log) << step.x << " " << step.buttons;
        EXPECT_FLOAT_EQ(layerOutputValue(*instance, TerminalCode('m', 'x', 0)), step.mouseX) << step.x;
    }
}

TEST(MLayer2DWithAlpha, EnableInputSwitchesAndSuspends)
{
    Stage s;
    s.group(1);
    ModuleInstance* instance = s.instance(1);
    s.services.connections[TerminalCode('e', 'n', 0)] = 1;
    s.services.connections[TerminalCode('a', 'c', 0)] = 1;
    s.attach();
    s.start({instance});
    MGraphicLayer& layer = *instance->layers[0];
    EXPECT_FALSE(layer.enabled); // an event source decides
    EXPECT_EQ(s.frame().size(), 0u);
    const struct {
        uint32_t value;
        bool enabled;
        int32_t suspended;
    } events[] = {{1, true, 0}, {2, false, 1}, {1, true, 0}, {0, false, 1}};
    for (const auto& e : events) {
        EXPECT_EQ(sendEnable(s, *instance, 0, e.value), 1);
        EXPECT_EQ(layer.enabled, e.enabled) << e.value;
        EXPECT_EQ(s.services.suspended[TerminalCode('a', 'c', 0)], e.suspended) << e.value;
        EXPECT_EQ(s.services.suspended[TerminalCode('i', 'm', 0)], e.suspended) << e.value;
    }
    EXPECT_EQ(sendEnable(s, *instance, 5, 1), 1); // no such layer: still taken
    ZHostContext empty {};
    EXPECT_EQ(instance->SetInputValue(&s.services.api, empty), 0);
}

TEST(GroupNode, DrawingOrderFollowsIndexes)
{
    Stage s;
    s.group(1);
    // Four child groups with one single-layer module each; indexes 2, 0, 1 and -1.
    const int32_t indexes[] = {2, 0, 1, -1};
    std::vector<ModuleInstance*> instances;
    for (uintptr_t n = 0; n < 4; ++n) {
        GroupNode* node = s.group(10 + n, 1);
        node->control.SetLayerIndex(nullptr, indexes[n], node);
        instances.push_back(s.instance(10 + n));
    }
    s.attach();
    s.start(instances);
    const std::vector<float> order = s.frame();
    auto id = [&](int n) { return instances[n]->layers[0]->pickId; };
    EXPECT_EQ(order, (std::vector<float> {id(1), id(2), id(0), id(3)}));
    EXPECT_EQ(gRenderer->calls.front(), "start");

    // Within one group modules draw by ModuleIndex, each from its last layer to layer 0.
    Stage t;
    t.group(1);
    ModuleInstance* a = t.instance(1, kYuvTwoLayers);
    ModuleInstance* b = t.instance(1);
    a->control.SetModuleIndex(3, a);
    b->control.SetModuleIndex(1, b);
    t.attach();
    t.start({a, b});
    EXPECT_EQ(t.frame(), (std::vector<float> {b->layers[0]->pickId, a->layers[1]->pickId, a->layers[0]->pickId}));
}

TEST(GroupNode, MutedSubtreesAndChanges)
{
    Stage s;
    s.group(1);
    GroupNode* child = s.group(2, 1);
    ModuleInstance* inside = s.instance(2);
    s.attach();
    s.start({inside});
    EXPECT_EQ(s.frame().size(), 1u);

    child->setup.Muted = 1;
    EXPECT_EQ(s.frame().size(), 0u);
    EXPECT_EQ(gRenderer->calls.back(), "end"); // muting is a change: the frame is drawn without it
    const int updates = gRenderer->updates;
    gRenderer->calls.clear();
    s.frame();
    EXPECT_EQ(gRenderer->updates, updates); // a muted subtree rests
    EXPECT_TRUE(gRenderer->calls.empty() || gRenderer->calls == std::vector<std::string>({"begin"}));

    child->setup.Muted = 0;
    EXPECT_EQ(s.frame().size(), 1u);
}

TEST(GroupNode, ZeroWidthNodeIgnoresTheMouse)
{
    Stage s;
    s.group(1);
    GroupNode* child = s.group(2, 1);
    ModuleInstance* inside = s.instance(2);
    inside->setup->layers[0].AlphaThresholdForMouse = 0;
    s.attach();
    s.start({inside});
    child->setup.PositionRight = child->setup.PositionLeft;
    s.output()->ProcessMouse(0.5f, 0.5f, 0);
    EXPECT_TRUE(gLog.empty());
    EXPECT_FLOAT_EQ(layerOutputValue(*inside, TerminalCode('m', 'y', 0)), 1.0f);
    child->setup.PositionRight = 1;
    s.output()->ProcessMouse(0.5f, 0.5f, 0);
    EXPECT_EQ(gLog, std::vector<std::string>({"send mo 1"}));
}

TEST(GroupNode, OutputSizeScalesDownTheTree)
{
    Stage s;
    s.group(1);
    GroupNode* right = s.group(2, 1);
    right->setup.PositionLeft = 0.5;
    ModuleInstance* inside = s.instance(2);
    s.attach(720, 480);
    EXPECT_EQ(inside->Configure(&s.services.api), 1);
    EXPECT_EQ(s.services.offeredWidth[TerminalCode('i', 'm', 0)], 360u);
    OutputFormat format;
    right->GetOutputFormat(format);
    EXPECT_FLOAT_EQ(format.width, 360);
    EXPECT_FLOAT_EQ(format.height, 480);
    EXPECT_EQ(format.frameRate, 30.0);
}

TEST(GroupNode, LateParentTakesItsChildren)
{
    Stage s;
    s.group(1);
    GroupNode* orphan = s.group(3, 2); // its parent group's node is not there yet
    ModuleInstance* inside = s.instance(3);
    EXPECT_EQ(orphan->parent, nullptr);
    GroupNode* parent = s.group(2, 1);
    EXPECT_EQ(orphan->parent, parent);
    EXPECT_EQ(parent->parent, s.groups[1]);
    s.attach();
    s.start({inside});
    EXPECT_EQ(s.frame().size(), 1u);
}

TEST(VideoOutput, SettersMarkRedrawsAndWaitForAContext)
{
    Stage s;
    s.group(1);
    VideoOutput* output = s.output();
    ASSERT_NE(gRenderer, nullptr);
    output->PerformStart(nullptr);
    gRenderer->calls.clear();
    const std::vector<std::function<void()>> setters = {
        [&] { output->SetBackgroundColor(0xFF102030); },  [&] { output->SetClippingEnabled(true); },
        [&] { output->SetScissorRect(1, 2, 3, 4); },       [&] { output->SetCameraDistance(7); },
        [&] { output->SetBackgroundUsesScissoring(true); }, [&] { output->SetTVSafeAreaEnabled(true); },
    };
    for (const auto& set : setters) {
        output->Perform(); // clears the mark
        EXPECT_FALSE(output->redrawRequested());
        set();
        EXPECT_TRUE(output->redrawRequested());
    }
    EXPECT_TRUE(gRenderer->calls.empty()); // nothing drawn without a context
    EXPECT_EQ(s.patchData()->settings.BackgroundColor, 0xFF102030u);

    output->SetOutputContext(&s, 1.0f, 30.0, nullptr, false, false);
    output->Perform(); // the mark was cleared without drawing; the frame moved on anyway
    EXPECT_EQ(gRenderer->calls, (std::vector<std::string> {"begin", "view", "clear", "end"}));
}

TEST(VideoOutput, RestartDrawsTheSameFrameAgain)
{
    Stage s;
    s.group(1);
    s.attach();
    s.output()->PerformStart(nullptr);
    gFrame = 100;
    s.output()->Perform();
    EXPECT_EQ(s.output()->frameNumber(), 100);
    gRenderer->calls.clear();
    s.output()->Perform(); // the same frame: nothing
    EXPECT_TRUE(gRenderer->calls.empty());
    s.output()->PerformStop();
    s.output()->PerformStart(nullptr);
    gRenderer->calls.clear();
    s.output()->Perform(); // not taken for a repeat: the cycle runs (with nothing changed it draws nothing)
    EXPECT_EQ(gRenderer->calls, std::vector<std::string> {"begin"});
}

TEST(VideoOutput, ForwardsAndReports)
{
    {
        Stage s;
        s.group(1);
        uint32_t pixel = 0;
        EXPECT_TRUE(s.output()->CopyOutputPixels(1, 1, 4, &pixel, 7));
        EXPECT_TRUE(gRenderer->lastCopyYCbCr);
        EXPECT_TRUE(s.output()->CopyOutputPixels(1, 1, 4, &pixel, 0));
        EXPECT_FALSE(gRenderer->lastCopyYCbCr);
        EXPECT_TRUE(s.reports.reports.empty());
    }
    Stage s(false);
    s.group(1);
    ASSERT_EQ(s.reports.reports.size(), 2u);
    EXPECT_EQ(s.reports.reports[0],
              std::make_pair(CErrorType(1), std::string("The video output did not find the image services. It will be disabled.")));
    EXPECT_EQ(s.reports.reports[1], std::make_pair(CErrorType(2), std::string("Could not open the video output renderer")));
    EXPECT_EQ(s.output()->renderer(), nullptr);
    uint32_t pixel = 0;
    EXPECT_FALSE(s.output()->CopyOutputPixels(1, 1, 4, &pixel, 1));
    s.output()->ProcessMouse(0.5f, 0.5f, 1); // nothing to reach
}

TEST(MLayer2DWithAlpha, FrozenLayerKeepsItsPicture)
{
    Stage s;
    s.group(1);
    ModuleInstance* instance = s.instance(1);
    s.attach();
    s.start({instance});
    instance->setup->layers[0].FreezeFrame = 1;
    EXPECT_EQ(s.frame().size(), 1u);
    EXPECT_EQ(gRenderer->updates, 1); // no picture yet: fetched once
    for (int i = 0; i < 3; ++i) {
        s.output()->RequestRedraw();
        EXPECT_EQ(s.frame().size(), 1u);
    }
    EXPECT_EQ(gRenderer->updates, 1); // drawn every frame, never fetched again
    instance->setup->layers[0].FreezeFrame = 0;
    s.frame();
    EXPECT_EQ(gRenderer->updates, 2);
}

TEST(MLayer2DWithAlpha, HitThresholds)
{
    Stage s;
    s.group(1);
    ModuleInstance* instance = s.instance(1);
    MGraphicLayer& layer = *instance->layers[0];
    MLayerSetupData& record = *layer.record;
    const struct {
        float click, mouse, alpha;
        bool mouseOver, passes;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, false, false}, // the defaults never hit
        {0.0f, 1.0f, 0.1f, false, true},  // no threshold: always
        {0.5f, 1.0f, 0.4f, false, false}, // the colour alone is too faint
        {0.5f, 1.0f, 0.6f, false, true},
        {1.0f, 0.3f, 0.6f, true, true},   // the mouse-over threshold for hovering
        {0.3f, 1.0f, 0.6f, true, false},
    };
    for (const auto& c : cases) {
        record.AlphaThresholdForClick = c.click;
        record.AlphaThresholdForMouse = c.mouse;
        layer.color[0] = c.alpha;
        EXPECT_EQ(layer.PassesHitThreshold(nullptr, 3, 4, c.mouseOver), c.passes) << c.click << " " << c.alpha;
    }
    EXPECT_EQ(FindLayerByPickId(layer.pickId), &layer);
}

TEST(GroupNode, PatchClosedFirstTakesThePicturesWithIt)
{
    // Closed in the wrong order: the patch (and its renderer) before the instance that drew.
    FakeHost host;
    Services services;
    ZRecordHeader imageServices {Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 1};
    host.published.push_back(&imageServices);
    ZPatchTimeManagerAPI clock {};
    clock.header = {Z_CODE('s', 'a', 'p', 'i'), Z_CODE('p', 't', 'i', 'm'), 4, 0};
    clock.CurrentTime = [](void*, double) { return 0.0; };
    host.published.push_back(&clock.header);
    const RendererFactory previous = SetRendererFactory(makeRecording);
    void *patch = nullptr, *group = nullptr, *word = nullptr;
    ASSERT_EQ(host.call(kZPatchOpen, &patch), 1);
    ASSERT_EQ(host.call(kZGroupOpen, &group, groupHandle(1)), 1);
    ASSERT_EQ(host.call(kZInstanceOpen, &word, groupHandle(1), kOneLayer, &services.api), 1);
    auto* instance = static_cast<ModuleInstance*>(word);
    auto* output = static_cast<PatchData*>(patch)->videoOutput.get();
    const ZSize32 size {720, 480};
    output->SetOutputContext(&host, 1, 0, &size, false, false); // no nominal rate: frames are counted
    instance->Configure(&services.api);
    instance->ResetEnables();
    instance->StartPerforming(&services.api);
    output->PerformStart(nullptr);
    output->Perform();
    EXPECT_EQ(gRenderer->live, 1);
    host.call(kZPatchClose, &patch);
    EXPECT_EQ(instance->layers[0]->cachedImage, nullptr);
    host.call(kZInstanceClose, &word); // must not reach the renderer that is gone
    host.call(kZGroupClose, &group);
    SetRendererFactory(previous);
}
