// The layer factory over the engine with the recording bundle as video output: each kind's modules,
// tags and wires as the engine holds them, the pictures that reach the output through the wires, the
// group's performing state, patch-based layers, and builds that fail leaving nothing behind.
#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "DVDUtils/Rendering/QAVLayerFactory.h"

#include "../../../../Stratel/tests/StratelFixture.h"
#include "Zephron/ZephronInternal.h"

#include <QUrl>
#include <QVariant>

#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr ZCode code(const char (&text)[5])
{
    return Z_CODE(text[0], text[1], text[2], text[3]);
}

constexpr ZCode kVideoOutput = 0x766F0001;
constexpr ZCode kStreamingVideoOutput = 0x61720100;
constexpr ZCode kImageInput = 0x696D0000;
constexpr ZCode kAlphaInput = 0x616C0000;

std::string describe(SXOpaqueLayer layer)
{
    ZephronInternal::GroupDescription group;
    if (!ZephronInternal::describeGroup(SXLayer_GetGroupHandle(layer), group))
        return "no group";
    std::ostringstream text;
    const auto fourCC = [](ZCode c) {
        return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
    };
    for (const auto& m : group.modules)
        text << fourCC(m.category) << "/" << std::hex << m.identifier << std::dec << " '" << m.tag << "'\n";
    for (const auto& w : group.wires)
        text << w.kind << " " << w.fromModule << ":" << fourCC(w.fromTerminal) << " -> " << w.toModule << ":"
             << std::hex << w.toTerminal << std::dec << "\n";
    return text.str();
}

bool performing(SXOpaqueLayer layer) { return Group_IsPerforming(SXLayer_GetGroupHandle(layer), nullptr) != 0; }

class LayerFactoryTest : public StratelTest {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        mStack = create();
        ASSERT_NE(mStack, nullptr);
        calls();
    }
    void TearDown() override
    {
        SXStack_Delete(mStack);
        StratelTest::TearDown();
    }

    std::string notes() { return callsWithoutFramePasses(); }

    SXOpaqueStack mStack = nullptr;
    const SXRect mRect{0, 0, 720, 480};
    std::vector<uint32_t> mPixels = std::vector<uint32_t>(16 * 8, 0xFF336699u);
    std::vector<uint8_t> mYUV = std::vector<uint8_t>(16 * 2 * 8, 0x80);
};

QUrl framedURL() { return QUrl::fromLocalFile(QStringLiteral(STRATEL_PATCHES "/Framed.zph")); }

} // namespace

TEST_F(LayerFactoryTest, EachKindHasItsModulesTagsAndWires)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png"));
    const std::string pictureModules = "tawv/766f0001 'vout'\ngvmm/696d6669 'mdia'\ngvmm/696d6669 'mask'\n"
                                       "imag 1:imgo -> 0:696d0000\nimag 2:imgo -> 0:616c0000\n";
    const struct {
        const char* name;
        std::function<SXOpaqueLayer()> build;
        std::string expected;
    } cases[] = {
        {"selection", [&] { return CreateSelectionLayer(mStack, -1, mRect); }, ""},
        {"colour", [&] { return CreateColorLayer(mStack, -1, mRect, Qt::red); }, ""},
        {"TV-safe", [&] { return CreateTVSafeLayer(mStack, -1, mRect); },
         "tawv/766f0001 'vout'\ntadv/74767366 'mdia'\nimag 1:iout -> 0:696d0000\n"},
        {"text", [&] { return CreateTextLayer(mStack, -1, mRect); },
         "tawv/766f0001 'vout'\ntati/74617469 'text'\nimag 1:imgo -> 0:696d0000\n"},
        {"memory", [&] { return CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), nullptr); },
         pictureModules},
        {"file", [&] { return CreateFileLayer(mStack, -1, mRect, &file, nullptr); }, pictureModules},
        {"streaming",
         [&] { return CreateStreamingMediaLayer(mStack, -1, mRect, 16, 8, 32, mYUV.data(), 0, nullptr); },
         "tawv/61720100 'vout'\ntamp/74616d70 'mdia'\ngvmm/696d6669 'mask'\n"
         "imag 1:imgo -> 0:696d0000\nimag 2:imgo -> 0:616c0000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SXOpaqueLayer layer = c.build();
        ASSERT_NE(nullptr, layer);
        EXPECT_EQ(c.expected, describe(layer));
        SXLayer_Delete(layer);
    }
    EXPECT_EQ(0, SXStack_CountLayers(mStack));
}

TEST_F(LayerFactoryTest, ModuleGettersAnswerByTag)
{
    SXOpaqueLayer selection = CreateSelectionLayer(mStack, -1, mRect);
    SXOpaqueLayer memory = CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), nullptr);
    SXOpaqueLayer text = CreateTextLayer(mStack, -1, mRect);
    const QUrl framed = framedURL();
    SXOpaqueLayer patch = CreatePatchBasedLayer(mStack, -1, mRect, &framed);
    ASSERT_TRUE(selection && memory && text && patch);
    using Getter = SXOpaqueModule (*)(SXOpaqueLayer);
    const struct {
        const char* name;
        Getter get;
        bool selection, memory, text, patch;
    } cases[] = {
        {"output", GetLayerOutputModule, false, true, true, true},
        {"image", GetImageLayerModule, false, true, false, true},
        {"selection", GetSelectionLayerModule, false, true, false, true},
        {"mask", GetMaskLayerModule, false, true, false, true},
        {"alpha", GetAlphaLayerModule, false, false, false, true}, // only a patch brings one
        {"text", GetTextLayerModule, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<SXOpaqueLayer, bool> expectations[] = {
            {selection, c.selection}, {memory, c.memory}, {text, c.text}, {patch, c.patch}};
        for (const auto& [layer, present] : expectations) {
            SXOpaqueModule module = c.get(layer);
            EXPECT_EQ(present, module != nullptr);
            SXModule_Delete(module);
        }
    }
}

// The picture and the mask reach the output's image and alpha inputs through the factory's wires.
TEST_F(LayerFactoryTest, PicturesReachTheOutputThroughTheWires)
{
    std::vector<uint32_t> mask(16 * 8, 0xFFFFFFFFu);
    ASSERT_TRUE(SXStack_PerformStart(mStack));
    SXOpaqueLayer memory = CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), nullptr);
    ASSERT_NE(nullptr, memory);
    EXPECT_NE(std::string::npos, notes().find("vout0.SetLayerAlphaMode 0 1 0 0\n"));
    SXOpaqueModule maskModule = GetMaskLayerModule(memory);
    ASSERT_TRUE(qav::composition::rendering::ZephronMediaImporterHelper(maskModule)
                    .insertFromImage(16, 8, 64, mask.data(), false));
    SXModule_Delete(maskModule);
    SXStack_PerformIdle(mStack, 0);
    EXPECT_EQ("vout0 image upload 16x8 format 32 alpha 1\nvout0 alpha upload 16x8 format 32 alpha 1\n", notes());

    SXOpaqueLayer streaming = CreateStreamingMediaLayer(mStack, -1, mRect, 16, 8, 32, mYUV.data(), 0, nullptr);
    ASSERT_NE(nullptr, streaming);
    notes();
    SXStack_PerformIdle(mStack, 0);
    EXPECT_EQ("vout1 image upload 16x8 format -1 alpha 0\n", notes()) << "\"2vuy\" from the YUV importer";
}

// Built in a performing stack, a layer performs; in one that does not, it is left stopped, and the
// text layer's group is stopped even then.
TEST_F(LayerFactoryTest, GroupsKeepTheStacksPerformingState)
{
    SXOpaqueLayer idleMemory = CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), nullptr);
    SXOpaqueLayer idleText = CreateTextLayer(mStack, -1, mRect);
    ASSERT_TRUE(idleMemory && idleText);
    EXPECT_FALSE(performing(idleMemory));
    EXPECT_FALSE(performing(idleText));
    ASSERT_TRUE(SXStack_PerformStart(mStack));
    SXOpaqueLayer memory = CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), nullptr);
    SXOpaqueLayer text = CreateTextLayer(mStack, -1, mRect);
    SXOpaqueLayer tvSafe = CreateTVSafeLayer(mStack, -1, mRect);
    ASSERT_TRUE(memory && text && tvSafe);
    EXPECT_TRUE(performing(memory));
    EXPECT_TRUE(performing(text));
    EXPECT_TRUE(performing(tvSafe));
}

// With a patch the factory adds nothing and fills the patch's modules: the picture or file into
// "mdia", "ContentVisible" (memory) or "son" (file, streaming) switched on in "rcon".
TEST_F(LayerFactoryTest, PatchLayersFillThePatchsModules)
{
    const QUrl framed = framedURL();
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png"));
    const struct {
        const char* name;
        std::function<SXOpaqueLayer()> build;
        const char* switchedOn;
    } cases[] = {
        {"memory", [&] { return CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), &framed); },
         "ContentVisible"},
        {"file", [&] { return CreateFileLayer(mStack, -1, mRect, &file, &framed); }, "son"},
        {"streaming",
         [&] { return CreateStreamingMediaLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), 1, &framed); },
         "son"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SXOpaqueLayer plain = CreatePatchBasedLayer(mStack, -1, mRect, &framed);
        SXOpaqueLayer layer = c.build();
        ASSERT_TRUE(plain && layer);
        EXPECT_EQ(describe(plain), describe(layer)) << "the patch's modules only";
        SXOpaqueModule control = SXModule_Create(layer, code("rcon"));
        ASSERT_NE(nullptr, control);
        const QString key = QString::fromLatin1(c.switchedOn);
        std::unique_ptr<QVariant> value(SXModule_CopyParameter(control, &key));
        ASSERT_TRUE(value);
        EXPECT_EQ(QVariant(true), *value);
        SXModule_Delete(control);
        SXLayer_Delete(plain);
        SXLayer_Delete(layer);
    }
    // The memory layer's picture reaches the output once the patch shows its content.
    ASSERT_TRUE(SXStack_PerformStart(mStack));
    SXOpaqueLayer memory = CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), &framed);
    ASSERT_NE(nullptr, memory);
    notes();
    SXStack_PerformIdle(mStack, 0);
    EXPECT_NE(std::string::npos, notes().find("image upload 16x8 format 32"));
}

TEST_F(LayerFactoryTest, ColourLayerCarriesItsColour)
{
    SXOpaqueLayer layer = CreateColorLayer(mStack, -1, mRect, QColor::fromRgbF(0.25f, 0.5f, 1.0f, 0.75f));
    ASSERT_NE(nullptr, layer);
    float a = 0, r = 0, g = 0, b = 0;
    ASSERT_TRUE(SXLayer_GetConstantColor(layer, &a, &r, &g, &b));
    // QColor keeps 16 bits a component.
    EXPECT_NEAR(0.75f, a, 1e-4);
    EXPECT_NEAR(0.25f, r, 1e-4);
    EXPECT_NEAR(0.5f, g, 1e-4);
    EXPECT_NEAR(1.0f, b, 1e-4);
}

// A bundle ahead of the stock ones that claims the picture importer and refuses every instance.
int32_t refusingImporterMain(ZModuleCall* call)
{
    static const ZCode types[] = {Z_CODE('i', 'm', 'f', 'i')};
    switch (call->selector) {
    case kZModuleOpen:
        call->host->category = Z_CODE('g', 'v', 'm', 'm');
        call->host->typeList = types;
        call->host->typeCount = 1;
        return 1;
    case kZInstanceOpen: return 0;
    default: return 1;
    }
}

// When the picture importer cannot be made, the builders that need it answer null and leave no layer
// (the memory and file layers fail after their video output went in, the streaming layer at its mask);
// the others still build. A stack that is gone makes nothing.
TEST_F(LayerFactoryTest, FailedBuildsLeaveNoLayer)
{
    SXStack_Delete(mStack);
    SXEngine_Close();
    ZephronRegisterModule(refusingImporterMain);
    ASSERT_TRUE(SXEngine_Open(nullptr));
    mStack = create();
    ASSERT_NE(nullptr, mStack);
    ASSERT_TRUE(SXStack_PerformStart(mStack));
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png"));
    EXPECT_EQ(nullptr, CreateMemoryLayer(mStack, -1, mRect, 16, 8, 64, mPixels.data(), nullptr));
    EXPECT_EQ(nullptr, CreateFileLayer(mStack, -1, mRect, &file, nullptr));
    EXPECT_EQ(nullptr, CreateStreamingMediaLayer(mStack, -1, mRect, 16, 8, 32, mYUV.data(), 0, nullptr));
    EXPECT_EQ(0, SXStack_CountLayers(mStack));
    SXOpaqueLayer text = CreateTextLayer(mStack, -1, mRect);
    ASSERT_NE(nullptr, text);
    EXPECT_TRUE(performing(text));
    EXPECT_EQ(1, SXStack_CountLayers(mStack));
    EXPECT_EQ(nullptr, CreateTVSafeLayer(nullptr, -1, mRect));
    EXPECT_EQ(nullptr, CreateMemoryLayer(nullptr, -1, mRect, 16, 8, 64, mPixels.data(), nullptr));
    SXStack_Delete(mStack);
    mStack = nullptr;
    SXEngine_Close();
    ZephronUnregisterModule(refusingImporterMain);
    ASSERT_TRUE(SXEngine_Open(nullptr));
}

TEST(QAVLayerFactoryUtilities, PixelFormatAndStreamConfigCodes)
{
    using qav::composition::rendering::ZephronPixelFormat;
    for (int32_t format = -1; format <= 6; ++format)
        EXPECT_EQ(format == kLayerTextureFormatYUVS, ZephronPixelFormat::decode(format)) << format;
    const struct {
        int32_t pixelFormat;
        _ELayerTextureFormat expected;
    } cases[] = {{24, kLayerTextureFormatRGB24},         {32, kLayerTextureFormatARGB32},
                 {int32_t(code("2vuy")), kLayerTextureFormat2VUY}, {int32_t(code("yuvs")), kLayerTextureFormatYUVS},
                 {16, kLayerTextureFormatUnknown},       {0, kLayerTextureFormatUnknown}};
    for (const auto& c : cases) {
        _StreamConfig config;
        config.pixelFormat = c.pixelFormat;
        EXPECT_EQ(c.expected, QAVStreamConfigReader::textureFormat(config)) << c.pixelFormat;
    }
}
