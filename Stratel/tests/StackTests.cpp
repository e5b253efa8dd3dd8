#include "StratelFixture.h"

#include "SXLayer.h"
#include "SXStack.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST_F(StratelTest, SelectorSequences)
{
    EXPECT_EQ(calls(), "sel 1\n");
    struct Step {
        const char* what;
        std::function<void(SXOpaqueStack&)> action;
        const char* expected;
    };
    SXOpaqueStack stack = nullptr;
    const Step steps[] = {
        {"create", [&](SXOpaqueStack& s) { s = create(); }, "sel 1001\nsel 2001\n"},
        {"start", [](SXOpaqueStack& s) { EXPECT_TRUE(SXStack_PerformStart(s)); }, "ptpf.Start\n"},
        {"start again", [](SXOpaqueStack& s) { EXPECT_TRUE(SXStack_PerformStart(s)); }, ""},
        {"idle with redraw", [](SXOpaqueStack& s) { SXStack_PerformIdle(s, 1); }, "scrm.PrepareIdle\nptpf.Frame\n"},
        {"idle", [](SXOpaqueStack& s) { SXStack_PerformIdle(s, 0); }, "ptpf.Frame\n"},
        {"stop", [](SXOpaqueStack& s) { SXStack_PerformStop(s); }, "ptpf.Stop\n"},
        {"idle stopped", [](SXOpaqueStack& s) { SXStack_PerformIdle(s, 0); }, ""},
        {"restart", [](SXOpaqueStack& s) { SXStack_PerformStart(s); }, "ptpf.Start\n"},
        {"update with restart", [](SXOpaqueStack& s) { SXStack_UpdateOutputContext(s, {}, {}, 1); },
         "ptpf.Stop\nptpf.Start\n"},
        {"delete while performing", [](SXOpaqueStack& s) { SXStack_Delete(s); }, "ptpf.Stop\nsel 2002\nsel 1002\n"},
    };
    for (const Step& step : steps) {
        step.action(stack);
        EXPECT_EQ(calls(), step.expected) << step.what;
    }
    SXEngine_Close();
    EXPECT_EQ(calls(), "sel 2\n");
}

TEST_F(StratelTest, CreationFailsWithoutTheVideoOutputRecords)
{
    struct Case {
        const char* publish; // null: no bundle at all
        const char* text;
    } cases[] = {
        {nullptr, "ZephronLayer: Stack creation failed: No video output control API"},
        {"vocn,ptpf", "ZephronLayer: Stack creation failed: No context API"},
    };
    QTemporaryDir empty;
    for (const Case& c : cases) {
        SXEngine_Close();
        if (c.publish) {
            qputenv("ZEPHRON_MODULES_DIR", STRATEL_TEST_MODULES);
            qputenv("RECORDING_BUNDLE_PUBLISH", c.publish);
        } else {
            qputenv("ZEPHRON_MODULES_DIR", empty.path().toLocal8Bit());
        }
        ASSERT_TRUE(SXEngine_Open(nullptr));
        calls();
        mSystemLog.clear();
        SXEngine_SetLogging(1, 0, 0);
        CaptureStdout();
        EXPECT_EQ(create(), nullptr);
        EXPECT_EQ(GetCapturedStdout(), "Stratel: SXStack_Create\nStratel: result is (nil)\n");
        SXEngine_SetLogging(0, 0, 0);
        ASSERT_EQ(mSystemLog.size(), 1u);
        EXPECT_EQ(mSystemLog[0].toStdString(), c.text);
        // Nothing left behind: the patch was closed again.
        EXPECT_EQ(calls(), c.publish ? "sel 1001\nsel 2001\nsel 2002\nsel 1002\n" : "");
    }
}

TEST_F(StratelTest, LogLines)
{
    SXOpaqueStack stack = create();
    const QString name = QStringLiteral("menu 1");
    SXStack_SetName(stack, &name);

    struct Case {
        uint8_t normal, periodical;
        std::function<void()> call;
        std::string expected;
    } cases[] = {
        {0, 0, [&] { SXStack_SetTimeMode(stack, 1); }, ""},
        {1, 0, [&] { SXStack_SetTimeMode(stack, 1); }, "Stratel: SXStack_SetTimeMode to 1 - menu 1\n"},
        {1, 0, [&] { SXStack_SetAxisScale(stack, 720, 480); },
         "Stratel: SXStack_SetAxisScale to 720.000000 480.000000 - menu 1\n"},
        {1, 0, [&] { SXStack_SetTime(stack, 1.5); }, "Stratel: SXStack_SetTime to 1.500000 - menu 1\n"},
        {1, 0, [&] { SXStack_PerformIdle(stack, 0); }, ""},
        {0, 1, [&] { SXStack_PerformIdle(stack, 0); }, "Stratel: SXStack_PerformIdle\n"},
        {0, 1, [&] { SXStack_ProcessMouse(stack, 1, 2, 1, nullptr); },
         "Stratel: SXStack_ProcessMouse at 1.000000 2.000000, button state 1\n"},
        {0, 1, [&] { SXStack_SetTimeMode(stack, 0); }, ""},
        {1, 0, [&] { SXStack_CountLayers(nullptr); }, "Stratel: SXStack_CountLayers\n"},
        {1, 0, [&] { SXStack_UpdateOutputContext(stack, {}, {}, 0); }, "Stratel: SXStack_UpdateOutputSurface - menu 1\n"},
        {1, 0, [&] { SXEngine_ListUsedModules(); },
         "Module bundle: StratelRecordingBundle.so\nModule bundle: stock\nModule bundle: stock\n"
         "Module bundle: stock\nModule bundle: stock\n"},
    };
    for (const Case& c : cases) {
        SXEngine_SetLogging(c.normal, c.periodical, 0);
        CaptureStdout();
        c.call();
        EXPECT_EQ(GetCapturedStdout(), c.expected);
    }
    SXEngine_SetLogging(0, 0, 0);

    // Names longer than 255 bytes are cut at a character boundary.
    const QString longName = QString(200, QChar(0x00E9)); // 400 bytes of UTF-8
    SXStack_SetName(stack, &longName);
    SXEngine_SetLogging(1, 0, 0);
    CaptureStdout();
    SXStack_StartTime(stack);
    const std::string line = GetCapturedStdout();
    SXEngine_SetLogging(0, 0, 0);
    EXPECT_EQ(line, "Stratel: SXStack_StartTime - " + QString(127, QChar(0x00E9)).toStdString() + "\n");
    SXStack_SetName(stack, nullptr);

    // Stack traces go to the system log, after the line.
    mSystemLog.clear();
    SXEngine_SetLogging(1, 0, 1);
    CaptureStdout();
    SXStack_TimeStep(stack);
    EXPECT_EQ(GetCapturedStdout(), "Stratel: SXStack_TimeStep\n");
    SXEngine_SetLogging(0, 0, 0);
    ASSERT_EQ(mSystemLog.size(), 1u);
    EXPECT_FALSE(mSystemLog[0].isEmpty());
    SXStack_Delete(stack);
}

TEST_F(StratelTest, NullAndStaleHandlesGiveDefaults)
{
    SXOpaqueStack stack = create();
    SXOpaqueStack stale = stack;
    SXStack_Delete(stack);
    calls();
    for (SXOpaqueStack handle : {SXOpaqueStack(nullptr), stale}) {
        EXPECT_EQ(SXStack_GetUserPtr(handle), nullptr);
        EXPECT_EQ(SXStack_CountLayers(handle), 0);
        EXPECT_EQ(SXStack_GetTime(handle), 0.0);
        EXPECT_FALSE(SXStack_PerformStart(handle));
        uint32_t color = 5;
        EXPECT_FALSE(SXStack_GetBackgroundColor(handle, &color));
        EXPECT_EQ(color, 5u);
        SXStack_PerformIdle(handle, 1);
        SXStack_Delete(handle);
    }
    EXPECT_EQ(calls(), "");
}

TEST_F(StratelTest, CoordinateConversion)
{
    SXStack* flipped = Stratel::importStack(create(kSXStackCoordinatesFlipped, {720, 480}));
    SXStack* plain = Stratel::importStack(create(kSXStackCoordinatesEngine, {720, 480}));
    SXStack* unscaled = Stratel::importStack(create(kSXStackCoordinatesFlipped, {0, 480}));
    ASSERT_TRUE(flipped && plain && unscaled);
    struct Case {
        SXStack* stack;
        SXPoint point, pointOut;
        SXRect rect, rectOut;
    } cases[] = {
        {flipped, {360, 120}, {0.5f, 0.75f}, {0, 0, 720, 240}, {0, 0.5f, 1, 0.5f}},
        {plain, {360, 120}, {0.5f, 0.25f}, {0, 0, 720, 240}, {0, 0, 1, 0.5f}},
        {unscaled, {360, 120}, {360, 120}, {0, 0, 720, 240}, {0, 0, 720, 240}},
    };
    for (const Case& c : cases) {
        SXPoint point = c.point;
        c.stack->ConvertToZephronCoordinates(point);
        EXPECT_FLOAT_EQ(point.x, c.pointOut.x);
        EXPECT_FLOAT_EQ(point.y, c.pointOut.y);
        SXRect rect = c.rect;
        c.stack->ConvertToZephronCoordinates(rect);
        EXPECT_FLOAT_EQ(rect.x, c.rectOut.x);
        EXPECT_FLOAT_EQ(rect.y, c.rectOut.y);
        EXPECT_FLOAT_EQ(rect.width, c.rectOut.width);
        EXPECT_FLOAT_EQ(rect.height, c.rectOut.height);
    }
    calls();
    SXStack_ProcessMouse(Stratel::exportStack(flipped), 360, 120, 2, nullptr);
    SXStack_SetScissorRect(Stratel::exportStack(flipped), {0, 0, 720, 240}); // passed unconverted
    EXPECT_EQ(calls(), "scrm.MouseEvent 0.5 0.75 1\nvocn.SetScissorRect 0 0 720 240\n");
    for (SXStack* stack : {flipped, plain, unscaled})
        SXStack_Delete(Stratel::exportStack(stack));
}

TEST_F(StratelTest, TimeModesSpeedAndSteps)
{
    SXOpaqueStack stack = create();
    const double frame = 1001.0 / 30000.0;
    ASSERT_TRUE(SXStack_PerformStart(stack));

    SXStack_SetTimeMode(stack, kSXTimeModeManual);
    SXStack_PerformIdle(stack, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SXStack_PerformIdle(stack, 0);
    EXPECT_EQ(SXStack_GetTime(stack), 0.0);
    SXStack_TimeStep(stack);
    EXPECT_NEAR(SXStack_GetTime(stack), frame, 1e-12);
    SXStack_SetTimeSpeed(stack, 0.5);
    SXStack_TimeStep(stack);
    EXPECT_NEAR(SXStack_GetTime(stack), 1.5 * frame, 1e-12);
    SXStack_StopTime(stack);
    SXStack_TimeStep(stack);
    EXPECT_NEAR(SXStack_GetTime(stack), 1.5 * frame, 1e-12);
    SXStack_SetTime(stack, 4.0);
    EXPECT_EQ(SXStack_GetTime(stack), 4.0);
    SXStack_StartTime(stack);
    SXStack_SetTimeSpeed(stack, 1.0);

    // Any mode other than 1 follows the clock.
    for (SXTimeMode mode : {0, 2}) {
        SXStack_SetTimeMode(stack, mode);
        const double before = SXStack_GetTime(stack);
        SXStack_PerformIdle(stack, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SXStack_PerformIdle(stack, 0);
        EXPECT_GE(SXStack_GetTime(stack) - before, 0.019) << mode;
    }
    SXStack_SetBufferAllocationScheme(stack, 2);
    EXPECT_EQ(Patch_GetPreference(Stratel::importStack(stack)->GetPatch(), nullptr, Z_CODE('p', 'r', 'b', 'm')), 2);
    SXStack_Delete(stack);
}

TEST_F(StratelTest, OutputContextAndVideoOutputControls)
{
    SXOpaqueStack stack = create();
    calls();
    int context = 0;
    SXStack_SetOutputContext(stack, &context, {0, 0, 720, 480}, {0, 0, 720, 480}, 2.0f, 1, 1);
    SXStack_SetCalculationSize(stack, 720, 480);
    SXStack_SetNominalFrameRate(stack, 25.0);
    SXStack_SetFlipVertical(stack, 1);
    SXStack_SetAxisScale(stack, 1, 1); // stored only
    EXPECT_EQ(calls(), "scrm.SetOutputContext ctx 2 0 0x0 0 1\n"
                       "scrm.SetOutputContext ctx 2 0 720x480 0 1\n"
                       "scrm.SetOutputContext ctx 2 25 720x480 0 1\n"
                       "scrm.SetOutputContext ctx 2 25 720x480 1 1\n");

    SXStack_SetBackgroundColor(stack, 0xFF102030);
    uint32_t color = 0;
    EXPECT_TRUE(SXStack_GetBackgroundColor(stack, &color));
    EXPECT_EQ(color, 0xFF102030u);
    SXStack_SetClippingEnabled(stack, 1);
    SXStack_SetCameraDistance(stack, 3.5f);
    SXStack_SetUseBackgroundScissoring(stack, 1);
    SXStack_SetTVSafeAreaEnabled(stack, 0);
    SXStack_Transition_CaptureNextFrame(stack);
    SXStack_Transition_Start(stack, &context, 1);
    SXStack_Transition_SetValue(stack, 0.25f);
    SXStack_Transition_Stop(stack);
    EXPECT_EQ(calls(), "vocn.SetBackgroundColor ff102030\nvocn.GetBackgroundColor\nvocn.SetClippingEnabled 1\n"
                       "vocn.SetCameraDistance 3.5\nvocn.SetUseBackgroundScissoring 1\nvocn.SetTVSafeAreaEnabled 0\n"
                       "vocn.TransitionCaptureNextFrame\nvocn.TransitionStart dict 1\nvocn.TransitionSetValue 0.25\n"
                       "vocn.TransitionStop\n");

    std::vector<uint32_t> pixels(4 * 2, 0);
    EXPECT_TRUE(SXStack_CopyOutputPixels(stack, 4, 2, 16, pixels.data(), 0));
    EXPECT_EQ(pixels[7], 0x80808080u);
    EXPECT_FALSE(SXStack_CopyOutputPixels(stack, 4, 2, 8, pixels.data(), 0));
    SXStack_Delete(stack);
}

// Layers made directly on a stack, as the layer calls will make them.
struct Layers {
    explicit Layers(SXOpaqueStack handle) : stack(Stratel::importStack(handle)) {}
    SXLayer* add(int32_t index) { return SXLayer::Create(stack, {0, 0, 1, 1}, nullptr, index); }
    SXStack* stack;
};

TEST_F(StratelTest, LayerOrderRenumbersEveryLayer)
{
    SXOpaqueStack handle = create();
    Layers layers(handle);
    SXLayer* a = layers.add(-1);
    SXLayer* b = layers.add(5);
    calls();
    SXLayer* c = layers.add(0);
    // Joined at its index, renumbered with the others, then told its rectangle (position, then size).
    EXPECT_EQ(calls(), "sel 2001\nlayer2.SetLayerIndex 0\nlayer0.SetLayerIndex 1\nlayer1.SetLayerIndex 2\n"
                       "layer2.SetMouseGlue\nlayer2.SetRect 0 0.997917 0.00138889 0.00208333\n"
                       "layer2.SetRect 0 0.997917 0.00138889 0.00208333\n");
    EXPECT_EQ(layers.stack->FetchIndexOf(a), 1);
    EXPECT_EQ(layers.stack->FetchIndexOf(b), 2);
    EXPECT_EQ(SXStack_CountLayers(handle), 3);

    layers.stack->SetIndexOf(c, 0); // already there
    EXPECT_EQ(calls(), "");
    layers.stack->SetIndexOf(c, 7); // to the end
    EXPECT_EQ(calls(), "layer0.SetLayerIndex 0\nlayer1.SetLayerIndex 1\nlayer2.SetLayerIndex 2\n");

    // Removing the middle layer renumbers the ones behind it at once.
    layers.stack->RemoveLayer(b);
    EXPECT_EQ(layers.stack->FetchIndexOf(c), 1);
    EXPECT_EQ(layers.stack->FetchIndexOf(b), -1);
    EXPECT_EQ(calls(), "layer0.SetLayerIndex 0\nlayer2.SetLayerIndex 1\n");
    layers.stack->SetIndexOf(b, 0); // not in the list
    EXPECT_EQ(calls(), "");
    delete b;
    EXPECT_EQ(calls(), "sel 2002\n");
    SXStack_Delete(handle); // deletes the remaining layers, last first
    EXPECT_EQ(calls(), "sel 2002\nsel 2002\nsel 2002\nsel 1002\n");
}

SXStack* gMouseStack = nullptr;
SXOpaqueLayer gMouseLayers[2] {};
std::vector<std::string> gCallbacks;

void mouseCallback(SXOpaqueLayer layer, int32_t action, void* argument)
{
    gCallbacks.push_back(std::to_string(layer == gMouseLayers[0] ? 0 : 1) + ":" + std::to_string(action) + ":" +
                         static_cast<const char*>(argument));
    // Calling back into the same stack from a callback must not deadlock.
    SXStack_SetUserPtr(Stratel::exportStack(gMouseStack), argument);
}

void reportActions(float, float, int)
{
    gMouseStack->RegisterMouseCallbackInvocation(mouseCallback, gMouseLayers[0], 1);
    gMouseStack->RegisterMouseCallbackInvocation(mouseCallback, gMouseLayers[1], 2);
    gMouseStack->RegisterMouseCallbackInvocation(nullptr, gMouseLayers[1], 3);
}

TEST_F(StratelTest, MouseCallbacksRunInReverseAfterTheEvent)
{
    SXOpaqueStack handle = create();
    Layers layers(handle);
    gMouseStack = layers.stack;
    gMouseLayers[0] = Stratel::exportLayer(layers.add(-1));
    gMouseLayers[1] = Stratel::exportLayer(layers.add(-1));
    gCallbacks.clear();
    mSetMouseHook(reportActions);
    char argument[] = "arg";
    SXStack_ProcessMouse(handle, 10, 10, 0, argument);
    EXPECT_EQ(gCallbacks, (std::vector<std::string> {"1:2:arg", "0:1:arg"}));
    EXPECT_EQ(SXStack_GetUserPtr(handle), argument);
    // Reports made outside an event are dropped when the next event begins.
    mSetMouseHook(nullptr);
    gMouseStack->RegisterMouseCallbackInvocation(mouseCallback, gMouseLayers[0], 9);
    gCallbacks.clear();
    SXStack_ProcessMouse(handle, 10, 10, 0, argument);
    EXPECT_TRUE(gCallbacks.empty());
    SXStack_Delete(handle);
}

TEST_F(StratelTest, HitTestAnswersTheLayerOfTheHitGroup)
{
    SXOpaqueStack handle = create(kSXStackCoordinatesEngine, {720, 480});
    Layers layers(handle);
    layers.add(-1);
    SXLayer* top = layers.add(-1);
    calls();
    uint32_t word = 0;
    SXPoint point {9, 9};
    EXPECT_EQ(SXStack_FindHitLayer(handle, 540, 240, 1, &word, &point), Stratel::exportLayer(top));
    EXPECT_EQ(word, 7u);
    EXPECT_FLOAT_EQ(point.x, 0.75f);
    EXPECT_FLOAT_EQ(point.y, 0.5f);
    EXPECT_EQ(SXStack_FindHitLayer(handle, 540, 240, 2, nullptr, nullptr), Stratel::exportLayer(top));
    EXPECT_EQ(SXStack_FindHitLayer(handle, 100, 240, 1, nullptr, &point), nullptr);
    EXPECT_EQ(calls(), "scrm.HitTest 0.75 0.5 1\nscrm.HitTest 0.75 0.5 0\nscrm.HitTest 0.138889 0.5 1\n");
    SXStack_Delete(handle);
}

void splash(const QString& text, void* user)
{
    static_cast<std::vector<QString>*>(user)->push_back(text);
}

TEST_F(StratelTest, EngineOpensOnceAndPassesSplashMessages)
{
    EXPECT_TRUE(SXEngine_Open(nullptr)); // already open: at once
    SXEngine_Close();
    std::vector<QString> messages;
    const _SXSplashScreenCallbacks callbacks {splash, &messages};
    SXEngine_SetLogging(1, 0, 0);
    CaptureStdout();
    EXPECT_TRUE(SXEngine_Open(&callbacks));
    EXPECT_EQ(GetCapturedStdout(), "Stratel: SXEngine_Open\n");
    SXEngine_SetLogging(0, 0, 0);
    EXPECT_EQ(messages, (std::vector<QString> {QStringLiteral("Loading modules")}));
    EXPECT_NE(SXEngine::sFilePackageAPI, nullptr);
    EXPECT_NE(SXEngine::sFileChunkAPI, nullptr);
    EXPECT_EQ(StratelVersionNumber, 425.0);
}

} // namespace

namespace {

// The kernel's name for this process's file (" (deleted)" at its end once the file is gone).
QString programFile()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

// A program built again while it runs has its file replaced on disk: the kernel's name for it then ends in
// " (deleted)" and no longer resolves. The engine still finds the bundles in the folder beside it, and stacks
// are made (they were not: "Stack creation failed: No video output control API", and every layer after it was
// made on no stack). A copy of this test program, with the recording bundle's folder beside it, deletes its
// own file and makes a stack.
TEST(StratelProgramFile, StacksAreMadeOnceTheProgramsFileIsReplaced)
{
    if (qEnvironmentVariableIsSet("STRATEL_TEST_DELETE_OWN_FILE")) {
        const QString file = programFile();
        ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0) << file.toStdString();
        ASSERT_TRUE(programFile().endsWith(QLatin1String(" (deleted)"))) << programFile().toStdString();
        ASSERT_TRUE(SXEngine_Open(nullptr));
        const SXOpaqueStack stack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
        EXPECT_NE(stack, nullptr) << "no stack";
        if (stack)
            SXStack_Delete(stack);
        SXEngine_Close();
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("StratelTests"));
    ASSERT_TRUE(QFile::copy(programFile(), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::link(QStringLiteral(STRATEL_TEST_MODULES), folder.filePath(QStringLiteral("ZephronModules"))));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZEPHRON_MODULES_DIR"));
    env.insert(QStringLiteral("STRATEL_TEST_DELETE_OWN_FILE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("--gtest_filter=StratelProgramFile.StacksAreMadeOnceTheProgramsFileIsReplaced")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}
