// The real bundle loaded by the engine in place of the recording one, driven through Stratel.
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

constexpr ZCode kThreeLayers = Z_CODE('v', 'o', 0x01, 0x02);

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

TEST(LumivaneBundle, ExportsOnlyModuleMain)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(LUMIVANE_BUNDLE)});
    ASSERT_TRUE(nm.waitForFinished());
    const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" T ModuleMain"))) << lines[0].toStdString();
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
