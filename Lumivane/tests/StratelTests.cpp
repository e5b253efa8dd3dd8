// The real bundle loaded by the engine in place of the recording one, driven through Stratel.
#include "FakeHost.h"
#include "ModuleKit.h"
#include "SXEngine.h"
#include "SXPatchFile.h"
#include "SXStack.h"
#include "Stratel.h"

#include "Runtime/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>

namespace {

// An in-process bundle whose one module fetches its picture input through the kit when it starts.
constexpr ZCode kProbeCategory = Z_CODE('p', 'r', 'o', 'b');
constexpr ZCode kProbeInput = Z_CODE('i', 'm', 0, 0);
const ZCode kProbeTypes[] = {kProbeCategory};
const ZTerminalInfo kProbeTerminals[] = {{kProbeInput, kZTerminalInput, Z_CODE('i', 'm', 'a', 'g')}};

struct ProbeNotes {
    int32_t connections = -1;
    bool accepted = false;
    bool picture = false;
    int32_t width = 0;
} gProbe;

int32_t probeMain(ZModuleCall* call)
{
    switch (call->selector) {
    case kZModuleOpen:
        call->host->category = kProbeCategory;
        call->host->typeList = kProbeTypes;
        call->host->typeCount = 1;
        return 1;
    case kZInstanceOpen:
        call->host->terminalTable = kProbeTerminals;
        call->host->terminalCount = 1;
        *call->objectWord = call->module;
        return 1;
    case kZInstanceStartPerforming: {
        const ZModuleServicesAPI* services = call->moduleServices;
        if (!services)
            return 0;
        Lumivane::MBitmapInputTerminal terminal(call, kProbeInput);
        gProbe.connections = services->ConnectionCount(services->context, kProbeInput);
        Lumivane::ImageDescription in {}, out {};
        gProbe.accepted = Lumivane::DescribeImageConnection(terminal, services, 0, in, 1, out) != 0;
        Lumivane::MBitmapInputFrame frame(terminal, 0, services, {1, 0.0, 0});
        gProbe.picture = frame.hasPicture();
        if (frame.hasPicture())
            gProbe.width = static_cast<const ZPixelMap*>(frame.pictureDescription)->width;
        return 1;
    }
    default:
        return 1;
    }
}

class ThroughStratel : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        ASSERT_TRUE(SXEngine_Open(nullptr));
        mStack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
        ASSERT_NE(mStack, nullptr);
    }
    void TearDown() override
    {
        if (mStack)
            SXStack_Delete(mStack);
        SXEngine_Close();
        qunsetenv("ZEPHRON_MODULES_DIR");
    }

    SXOpaqueLayer layer(const QUrl* url = nullptr, SXOpaqueStack stack = nullptr)
    {
        return SXLayer_Create(stack ? stack : mStack, {0, 0, 720, 480}, url, -1);
    }

    SXOpaqueStack mStack = nullptr;
};

QStringList plistKeys(const QVariantMap& map)
{
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

} // namespace

// The engine's entry, and the transition drawing that the engine's transition library looks up.
TEST(LumivaneBundle, ExportsModuleMainAndTheTransitionDrawingOnly)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(LUMIVANE_BUNDLE)});
    ASSERT_TRUE(nm.waitForFinished());
    const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" T ModuleMain"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" T ZTTransitionDrawingEntry"))) << lines[1].toStdString();
}

TEST_F(ThroughStratel, ModuleTakesAndAnswersValues)
{
    SXOpaqueLayer l = layer();
    ASSERT_NE(l, nullptr);
    ZGroup* group = SXLayer_GetGroupHandle(l);
    ZModule* module = Group_NewModule(group, nullptr, Z_CODE('t', 'a', 'w', 'v'), kThreeLayers);
    ASSERT_NE(module, nullptr);
    Module_SetTag(module, nullptr, "vout");
    SXOpaqueModule vout = SXModule_Create(l, Z_CODE('v', 'o', 'u', 't'));
    ASSERT_NE(vout, nullptr);

    SXModule_VideoOutput_SetModuleIndex(vout, 4);
    int32_t index = 0;
    EXPECT_TRUE(SXModule_VideoOutput_GetModuleIndex(vout, &index));
    EXPECT_EQ(index, 4);
    SXModule_VideoOutput_SetLayerPosition(vout, 2, 0.25f, 0.5f, 0.5f, 0.25f);
    float x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(SXModule_VideoOutput_GetLayerPosition(vout, 2, &x, &y, &w, &h));
    EXPECT_EQ(std::vector<float>({x, y, w, h}), std::vector<float>({0.25f, 0.5f, 0.5f, 0.25f}));
    EXPECT_FALSE(SXModule_VideoOutput_GetLayerPosition(vout, 3, &x, &y, &w, &h)); // three layers: 0 to 2
    SXModule_VideoOutput_SetLayerRotation(vout, 1, 0.25f, 0);
    float turns = 0;
    EXPECT_TRUE(SXModule_VideoOutput_GetLayerRotation(vout, 1, &turns, nullptr));
    EXPECT_FLOAT_EQ(turns, 0.25f);
    SXModule_VideoOutput_SetLayerVisible(vout, 0, 0);
    EXPECT_FALSE(SXModule_VideoOutput_GetLayerVisible(vout, 0));
    EXPECT_TRUE(SXModule_VideoOutput_GetLayerVisible(vout, 1));
    SXModule_VideoOutput_SetLayerFreezeFrame(vout, 2, 1);
    EXPECT_TRUE(SXModule_VideoOutput_GetLayerFreezeFrame(vout, 2));
    EXPECT_EQ(SXModule_VideoOutput_GetTaggedLayerIndex(vout, Z_CODE('n', 'o', 'n', 'e')), -1);
    EXPECT_EQ(SXModule_VideoOutput_GetTaggedLayerIndex(vout, 0), 0); // every tag starts at 0

    // The layer's own placement goes to its group node.
    SXLayer_SetPosition(l, 90, 120); // pixels of the stack's 720 × 480 axes
    auto* groupAPI = reinterpret_cast<ZGroupVideoOutputControlAPI*>(
        Group_GetExportedAPI(group, nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1));
    ASSERT_NE(groupAPI, nullptr);
    EXPECT_TRUE(groupAPI->GetRect(nullptr, &x, &y, &w, &h, groupAPI->instance));
    EXPECT_EQ(x, 0.125f);
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(h, 1.0f);

    SXStack_SetBackgroundColor(mStack, 0xFF112233);
    uint32_t color = 0;
    EXPECT_TRUE(SXStack_GetBackgroundColor(mStack, &color));
    EXPECT_EQ(color, 0xFF112233u);

    // A performing stack runs the instance selectors and the frame entry.
    ASSERT_TRUE(SXStack_PerformStart(mStack));
    SXStack_PerformIdle(mStack, 1);
    SXStack_PerformStop(mStack);
    SXModule_Delete(vout);
}

// The engine answers the kit's requests: connections, offers and pictures pulled through the wire.
TEST(EngineModuleServices, KitFetchesAWiredPicture)
{
    qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
    ZephronRegisterModule(probeMain);
    gProbe = ProbeNotes {};
    ASSERT_TRUE(SXEngine_Open(nullptr));
    SXOpaqueStack stack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
    SXOpaqueLayer l = SXLayer_Create(stack, {0, 0, 720, 480}, nullptr, -1);
    ZGroup* group = SXLayer_GetGroupHandle(l);
    ZModule* media = Group_NewModule(group, nullptr, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'));
    ZModule* probe = Group_NewModule(group, nullptr, kProbeCategory, kProbeCategory);
    ASSERT_TRUE(media && probe);
    ZWire* wire = Group_NewWire(group, nullptr, "imag");
    ASSERT_TRUE(Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(media, nullptr, 0)));
    ASSERT_TRUE(Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(probe, nullptr, kProbeInput)));
    auto* mediaAPI = reinterpret_cast<ZMediaControlAPI*>(
        Module_GetExportedAPI(media, nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('m', 'd', 'c', 't'), 3, 0));
    ASSERT_NE(mediaAPI, nullptr);
    std::vector<uint32_t> pixels(12 * 4, 0xFF808080u);
    ASSERT_TRUE(mediaAPI->InsertMediaFromImage(mediaAPI->instance, -1, pixels.data(), 48, 12, 4, 1.0f, 0));
    ASSERT_TRUE(SXStack_PerformStart(stack));
    EXPECT_EQ(gProbe.connections, 1);
    EXPECT_TRUE(gProbe.accepted);
    EXPECT_TRUE(gProbe.picture);
    EXPECT_EQ(gProbe.width, 12);
    SXStack_PerformStop(stack);
    SXStack_Delete(stack);
    SXEngine_Close();
    ZephronUnregisterModule(probeMain);
    qunsetenv("ZEPHRON_MODULES_DIR");
}

TEST_F(ThroughStratel, FramedPatchKeepsItsSetup)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral(LUMIVANE_PATCHES "/Framed.zph"));
    SXOpaqueLayer l = layer(&url);
    ASSERT_NE(l, nullptr);
    SXOpaqueModule vout = SXModule_Create(l, Z_CODE('v', 'o', 'u', 't'));
    ASSERT_NE(vout, nullptr);
    SXModule_VideoOutput_SetModuleIndex(vout, 2);
    SXModule_VideoOutput_SetLayerRotation(vout, 0, -0.125f, 0);
    SXModule_VideoOutput_SetLayerConstantColor(vout, 0, 0.5f, 1, 0.25f, 1);
    SXModule_VideoOutput_SetLayerAlphaMode(vout, 0, 1, 0, 1);
    SXLayer_SetConstantColor(l, 0.5f, 0.25f, 1, 0.75f);
    SXStack_SetBackgroundColor(mStack, 0xFF405060);

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Framed.zph"));
    {
        UWritePackage package(SXEngine::sFilePackageAPI);
        ASSERT_TRUE(package.Open(QUrl::fromLocalFile(out)));
        ASSERT_TRUE(FPatchFileParser::WriteToFile(&gErrorReporter, package, SXEngine::sFileChunkAPI, nullptr,
                                                  Stratel::importStack(mStack)->GetPatch(), SXLayer_GetGroupHandle(l),
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, 0));
    }
    // An outside reader takes the file; its binary form holds every setup key.
    const QString plist = out + QStringLiteral("/Contents/Patch.plist");
    const QString binary = dir.filePath(QStringLiteral("Patch.bin"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("plistutil"), {QStringLiteral("-i"), plist, QStringLiteral("-o"), binary}), 0);
    auto converted = Platform::readPropertyListFile(binary);
    ASSERT_TRUE(converted);
    const QVariantMap contents = converted->toMap();
    EXPECT_EQ(contents.value(QStringLiteral("PatchSettings")).toMap().value(QStringLiteral("VideoOutput")).toMap()
                  .value(QStringLiteral("BackgroundColor")).toLongLong(),
              0xFF405060LL);
    const QVariantMap group = contents.value(QStringLiteral("Group")).toMap();
    const QStringList nodeKeys = {QStringLiteral("FilterAlpha"),   QStringLiteral("FilterBlue"),
                                  QStringLiteral("FilterGreen"),   QStringLiteral("FilterRed"),
                                  QStringLiteral("Muted"),         QStringLiteral("PositionBottom"),
                                  QStringLiteral("PositionLeft"),  QStringLiteral("PositionRight"),
                                  QStringLiteral("PositionTop"),   QStringLiteral("Rotation")};
    EXPECT_EQ(plistKeys(group.value(QStringLiteral("Settings")).toMap()), nodeKeys);
    const QVariantMap vout0 = group.value(QStringLiteral("Modules")).toList().value(0).toMap();
    const QVariantMap settings = vout0.value(QStringLiteral("Settings")).toMap();
    EXPECT_EQ(plistKeys(settings), (QStringList {QStringLiteral("2DLayers"), QStringLiteral("ModuleIndex")}));
    const QVariantList layers = settings.value(QStringLiteral("2DLayers")).toList();
    ASSERT_EQ(layers.size(), 1);
    QStringList layerKeys = nodeKeys;
    layerKeys << QStringLiteral("AlphaThresholdForClick") << QStringLiteral("AlphaThresholdForMouse")
              << QStringLiteral("PremultipliedAlpha") << QStringLiteral("UseAlphaChannel")
              << QStringLiteral("UseAlphaController") << QStringLiteral("UseAlphaLayer")
              << QStringLiteral("UseMipMapping") << QStringLiteral("UseRotationController")
              << QStringLiteral("UseScissoring") << QStringLiteral("UserTag");
    layerKeys.sort();
    EXPECT_EQ(plistKeys(layers[0].toMap()), layerKeys);
    EXPECT_FLOAT_EQ(static_cast<float>(layers[0].toMap().value(QStringLiteral("Rotation")).toDouble()), 0.125f);

    // Read back into a fresh stack: the values come back through the getters.
    SXOpaqueStack other = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
    ASSERT_NE(other, nullptr);
    const QUrl back = QUrl::fromLocalFile(out);
    SXOpaqueLayer again = layer(&back, other);
    ASSERT_NE(again, nullptr);
    SXOpaqueModule reread = SXModule_Create(again, Z_CODE('v', 'o', 'u', 't'));
    ASSERT_NE(reread, nullptr);
    int32_t index = 0;
    EXPECT_TRUE(SXModule_VideoOutput_GetModuleIndex(reread, &index));
    EXPECT_EQ(index, 2);
    float turns = 0;
    EXPECT_TRUE(SXModule_VideoOutput_GetLayerRotation(reread, 0, &turns, nullptr));
    EXPECT_FLOAT_EQ(turns, -0.125f);
    uint32_t color = 0;
    EXPECT_TRUE(SXStack_GetBackgroundColor(other, &color));
    EXPECT_EQ(color, 0xFF405060u);
    auto* groupAPI = reinterpret_cast<ZGroupVideoOutputControlAPI*>(Group_GetExportedAPI(
        SXLayer_GetGroupHandle(again), nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1));
    ASSERT_NE(groupAPI, nullptr);
    // The layer's placement is set anew when it is made; its colour comes from the file.
    float argb[4] = {};
    EXPECT_TRUE(groupAPI->GetConstantColor(nullptr, &argb[0], &argb[1], &argb[2], &argb[3], groupAPI->instance));
    EXPECT_EQ(std::vector<float>(argb, argb + 4), std::vector<float>({0.5f, 0.25f, 1, 0.75f}));
    SXModule_Delete(reread);
    SXModule_Delete(vout);
    SXStack_Delete(other);
}
