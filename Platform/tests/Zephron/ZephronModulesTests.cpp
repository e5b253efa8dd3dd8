// Terminals and wires, image services and the stock modules, on an engine with no bundle folder.
#include "Zephron/ZephronSDK.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gReports;

const CErrorHandler kReporter = {
    nullptr, nullptr, nullptr,
    [](void*, CErrorType, const char* message, const char*, const char*, long) { gReports.emplace_back(message); },
    [](void*, ZCode, ZCode, const char*, const char*, long) { gReports.emplace_back("missing module"); }};

const ZImageServicesAPI& images()
{
    return *ZephronImageServices();
}

constexpr ZCode kGvmm = Z_CODE('g', 'v', 'm', 'm');
constexpr ZCode kImageIn = Z_CODE('i', 'm', 'g', 'i');
constexpr ZCode kImageOut = Z_CODE('i', 'm', 'g', 'o');

class StockModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZEPHRON_MODULES_DIR", mEmpty.path().toLocal8Bit());
        gReports.clear();
        mEngine = Engine_Open(&kReporter, 1024, "unused path", nullptr, nullptr);
        ASSERT_NE(mEngine, nullptr);
        mPatch = Engine_NewPatch(mEngine, &kReporter, nullptr);
        mTop = Patch_NewTopGroup(mPatch, &kReporter);
        mGroup = Group_NewGroup(mTop, &kReporter);
        ASSERT_NE(mGroup, nullptr);
    }
    void TearDown() override
    {
        Engine_Close(&kReporter, &mEngine);
        qunsetenv("ZEPHRON_MODULES_DIR");
    }

    ZModule* module(ZCode identifier, ZGroup* group = nullptr)
    {
        return Group_NewModule(group ? group : mGroup, &kReporter, kGvmm, identifier);
    }
    bool connect(ZModule* from, ZCode fromCode, ZModule* to, ZCode toCode, ZGroup* group = nullptr)
    {
        ZWire* wire = Group_NewWire(group ? group : mGroup, &kReporter, "imag");
        return Wire_Connect(wire, &kReporter, Module_GetTerminalBySignature(from, &kReporter, fromCode)) &&
               Wire_Connect(wire, &kReporter, Module_GetTerminalBySignature(to, &kReporter, toCode));
    }
    template <typename Record>
    Record* record(ZModule* m, ZCode type, uint16_t major, uint16_t minor)
    {
        return reinterpret_cast<Record*>(
            Module_GetExportedAPI(m, &kReporter, Z_CODE('c', 't', 'r', 'l'), type, major, minor));
    }
    void set(ZModule* m, const char* key, bool value)
    {
        auto* parameters = record<ZParameterAPI>(m, Z_CODE('i', 'p', 'r', 'm'), 2, 1);
        const QString k = QString::fromLatin1(key);
        const QVariant v(value);
        parameters->SetParameter(parameters->instance, &k, &v);
    }
    ZMediaControlAPI* media(ZModule* m) { return record<ZMediaControlAPI>(m, Z_CODE('m', 'd', 'c', 't'), 3, 0); }
    // The frame arriving at the probe's input, as a pixel map copy (the frame is released again).
    bool arrives(ZModule* probe, ZPixelMap* out = nullptr)
    {
        ZFrame* frame = Module_GetInputFrame(probe, &kReporter, kImageIn);
        if (frame && out)
            *out = *images().FramePixelMap(frame);
        if (frame)
            images().ReleaseFrame(frame);
        return frame != nullptr;
    }

    QTemporaryDir mEmpty;
    ZEngine* mEngine = nullptr;
    ZPatch* mPatch = nullptr;
    ZGroup* mTop = nullptr;
    ZGroup* mGroup = nullptr;
};

TEST_F(StockModulesTest, WiresRunFromOutputsToFreeInputs)
{
    ZModule* source = module(Z_CODE('i', 'm', 'f', 'i'));
    ZModule* gate = module(Z_CODE('r', 'c', 'o', 'n'));
    ZModule* other = module(Z_CODE('a', 'l', 'f', 'a'));
    ZGroup* elsewhere = Group_NewGroup(mTop, &kReporter);
    ZModule* far = module(Z_CODE('a', 'l', 'f', 'a'), elsewhere);
    ASSERT_TRUE(source && gate && other && far);
    EXPECT_EQ(Module_GetTerminalBySignature(source, &kReporter, 0),
              Module_GetTerminalBySignature(source, &kReporter, kImageOut));
    EXPECT_EQ(Module_GetTerminalBySignature(source, &kReporter, kImageIn), nullptr);
    EXPECT_EQ(Group_NewModule(mGroup, &kReporter, kGvmm, Z_CODE('n', 'o', 'p', 'e')), nullptr);
    EXPECT_EQ(gReports, std::vector<std::string> {"missing module"});

    struct Case {
        const char* what;
        ZModule *from, *to;
        ZCode fromCode, toCode;
        ZGroup* group;
        bool connects;
    } cases[] = {
        {"output to input", source, gate, 0, kImageIn, nullptr, true},
        {"input as source", gate, other, kImageIn, kImageIn, nullptr, false},
        {"output as target", source, gate, 0, kImageOut, nullptr, false},
        {"input taken", other, gate, kImageOut, kImageIn, nullptr, false},
        {"other group", source, far, 0, kImageIn, nullptr, false},
    };
    for (const Case& c : cases) {
        gReports.clear();
        EXPECT_EQ(connect(c.from, c.fromCode, c.to, c.toCode, c.group), c.connects) << c.what;
        EXPECT_EQ(gReports.empty(), c.connects) << c.what;
    }
    ZWire* full = Group_NewWire(mGroup, &kReporter, "imag");
    EXPECT_TRUE(Wire_Connect(full, &kReporter, Module_GetTerminalBySignature(gate, &kReporter, kImageOut)));
    EXPECT_TRUE(Wire_Connect(full, &kReporter, Module_GetTerminalBySignature(other, &kReporter, kImageIn)));
    EXPECT_FALSE(Wire_Connect(full, &kReporter, Module_GetTerminalBySignature(other, &kReporter, kImageIn)));
}

TEST_F(StockModulesTest, GatesPassOrDropTheirInput)
{
    ZModule* source = module(Z_CODE('i', 'm', 'f', 'i'));
    ZModule* content = module(Z_CODE('r', 'c', 'o', 'n'));
    ZModule* alpha = module(Z_CODE('a', 'l', 'f', 'a'));
    ZModule* probe = module(Z_CODE('r', 'c', 'o', 'n')); // its input shows what arrives
    ASSERT_TRUE(connect(source, 0, content, kImageIn));
    ASSERT_TRUE(connect(content, kImageOut, alpha, kImageIn));
    ASSERT_TRUE(connect(alpha, kImageOut, probe, kImageIn));
    EXPECT_FALSE(arrives(probe)); // no medium yet
    const uint32_t pixels[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    ASSERT_TRUE(media(source)->InsertMediaFromImage(media(source)->instance, -1, pixels, 8, 2, 2, 1.0f, 0));
    struct Step {
        ZModule* module;
        const char* key;
        bool value;
        bool arrives;
    } steps[] = {
        {nullptr, nullptr, false, true}, {content, "ContentVisible", false, false}, {content, "son", true, true},
        {content, "son", false, false},  {content, "ContentVisible", true, true},   {alpha, "byps", true, false},
        {alpha, "byps", false, true},
    };
    for (const Step& step : steps) {
        if (step.module)
            set(step.module, step.key, step.value);
        EXPECT_EQ(arrives(probe), step.arrives) << (step.key ? step.key : "start") << " " << step.value;
    }
    // Wires round in a circle answer no picture rather than asking for ever.
    ZModule* a = module(Z_CODE('r', 'c', 'o', 'n'));
    ZModule* b = module(Z_CODE('r', 'c', 'o', 'n'));
    ASSERT_TRUE(connect(a, kImageOut, b, kImageIn));
    ASSERT_TRUE(connect(b, kImageOut, a, kImageIn));
    EXPECT_FALSE(arrives(a));
}

TEST_F(StockModulesTest, SeedsMoveExactlyWithThePixels)
{
    std::vector<uint32_t> pixels(8 * 4, 0xFF102030u);
    EXPECT_EQ(ZFrame_NewWithPixels(nullptr, 32, 8, 4, kZPixelARGB32, kZAlphaStraight), nullptr);
    EXPECT_EQ(ZFrame_NewWithPixels(pixels.data(), 16, 8, 4, kZPixelARGB32, kZAlphaStraight), nullptr); // short rows
    ZFrame* yuv = ZFrame_NewWithPixels(pixels.data(), 16, 8, 4, kZPixel2vuy, kZAlphaNone); // two bytes a pixel
    ASSERT_NE(yuv, nullptr);
    images().ReleaseFrame(yuv);
    ZFrame* frame = ZFrame_NewWithPixels(pixels.data(), 32, 8, 4, kZPixelARGB32, kZAlphaStraight);
    ASSERT_NE(frame, nullptr);
    const ZPixelMap* map = images().FramePixelMap(frame);
    EXPECT_EQ(map->baseAddress, pixels.data());
    EXPECT_EQ(images().IsByteSwapped(map), 0);
    EXPECT_EQ(images().AlphaKind(map), kZAlphaStraight);
    const uint32_t first = images().Seed(map);
    EXPECT_EQ(images().Seed(images().FramePixelMap(frame)), first); // reading moves nothing
    ZFrame_Changed(frame);
    const uint32_t second = images().Seed(map);
    EXPECT_NE(second, first);
    images().WritablePixelMap(frame);
    EXPECT_NE(images().Seed(map), second);

    // A bitmap reference keeps the frame alive past its maker's release.
    ZBitmapRef* ref = images().InitBitmapRef(frame);
    images().ReleaseFrame(frame);
    ASSERT_NE(images().BitmapRefPixelMap(ref), nullptr);
    EXPECT_EQ(images().BitmapRefPixelMap(ref)->width, 8);
    images().ReleaseBitmapRef(&ref);
    EXPECT_EQ(ref, nullptr);
    // Gone now: a stale frame answers nothing.
    EXPECT_EQ(images().FramePixelMap(frame), nullptr);
    EXPECT_EQ(images().InitBitmapRef(frame), nullptr);
    images().ReleaseFrame(frame);
}

QImage picture(const ZPixelMap& map)
{
    return QImage(static_cast<const uchar*>(map.baseAddress), map.width, map.height, map.rowBytes,
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

TEST_F(StockModulesTest, PicturesFromFilesAndImageLayouts)
{
    ZModule* source = module(Z_CODE('i', 'm', 'f', 'i'));
    ZModule* probe = module(Z_CODE('r', 'c', 'o', 'n'));
    ASSERT_TRUE(connect(source, 0, probe, kImageIn));
    ZMediaControlAPI* api = media(source);

    // A half-transparent red picture, premultiplied by the engine.
    QTemporaryDir dir;
    QImage file(4, 4, QImage::Format_ARGB32);
    file.fill(QColor(255, 0, 0, 128));
    const QString path = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(file.save(path));
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
    EXPECT_FALSE(api->InsertMediaFromFile(api->instance, -1, QUrl::fromLocalFile(dir.filePath("none.png")).toEncoded().constData()));
    ASSERT_TRUE(api->InsertMediaFromFile(api->instance, -1, url.constData()));
    ZPixelMap map {};
    ASSERT_TRUE(arrives(probe, &map));
    EXPECT_EQ(map.alphaKind, kZAlphaPremultiplied);
    EXPECT_EQ(picture(map).pixel(1, 1), qRgba(128, 0, 0, 128));

    // Layout (0, 0, 1, 0.5) with y upwards: the picture fills the lower half, the background the upper.
    std::vector<uint32_t> green(4 * 4, 0xFF00FF00u);
    api->RemoveMedia(api->instance, 0);
    ASSERT_TRUE(api->InsertMediaFromImage(api->instance, -1, green.data(), 16, 4, 4, 1.0f, 0));
    ASSERT_TRUE(api->SetImageLayout(api->instance, 0, 0, 1, 0.5f, 0xFF0000FFu, 0));
    ASSERT_TRUE(arrives(probe, &map));
    const QImage composed = picture(map);
    EXPECT_NE(map.baseAddress, green.data());
    EXPECT_EQ(composed.pixel(2, 0), 0xFF0000FFu);
    EXPECT_EQ(composed.pixel(2, 3), 0xFF00FF00u);
    const uint32_t seed = map.seed;
    ASSERT_TRUE(arrives(probe, &map));
    EXPECT_EQ(map.seed, seed); // composed once
    // A half-transparent background lands premultiplied.
    ASSERT_TRUE(api->SetImageLayout(api->instance, 0, 0, 1, 0.5f, 0x800000FFu, 0));
    ASSERT_TRUE(arrives(probe, &map));
    EXPECT_NE(map.seed, seed);
    EXPECT_EQ(picture(map).pixel(2, 0), 0x80000080u);
    EXPECT_FALSE(api->SetImageLayout(api->instance, 0, 0, 0, 1, 0, 0)); // empty
    ASSERT_TRUE(api->SetImageLayout(api->instance, 0, 0, 1, 1, 0, 0));
    ASSERT_TRUE(arrives(probe, &map));
    EXPECT_EQ(map.baseAddress, green.data()); // whole: the caller's pixels as they are

    // Durations add up over the media; out-of-range indices are refused.
    ASSERT_TRUE(api->SetMediaDurations(api->instance, 0, 0.5, 3.0, 0.5));
    EXPECT_FALSE(api->SetMediaDurations(api->instance, 1, 1, 1, 1));
    EXPECT_DOUBLE_EQ(api->GetTotalDuration(api->instance), 4.0);
}

TEST_F(StockModulesTest, TextIsDrawnAtItsStandardSize)
{
    ZModule* text = Group_NewModule(mGroup, &kReporter, Z_CODE('t', 'a', 't', 'i'), Z_CODE('t', 'a', 't', 'i'));
    ZModule* probe = module(Z_CODE('r', 'c', 'o', 'n'));
    ASSERT_TRUE(text && probe);
    ASSERT_TRUE(connect(text, Z_CODE('i', 'm', 'g', 'o'), probe, kImageIn));
    auto* plain = record<ZTextControlAPI>(text, Z_CODE('t', 'x', 'c', 't'), 0, 1);
    auto* native = record<ZNativeTextControlAPI>(text, Z_CODE('c', 't', 'x', 'c'), 2, 1);
    ASSERT_TRUE(plain && native);
    native->SetStandardSize(native->instance, 200, 60);
    plain->SetBackgroundColor(plain->instance, 0xFF000000u);
    plain->SetTextColor(plain->instance, 0xFFFFFFFFu);
    EXPECT_FALSE(plain->AssignText(plain->instance, nullptr));
    const QString words = QStringLiteral("Menu");
    ASSERT_TRUE(plain->AssignText(plain->instance, &words));
    QString* copy = plain->CreateCopyText(plain->instance);
    EXPECT_EQ(*copy, words);
    delete copy;

    // Glyphs need the GUI application's fonts.
    int argc = 1;
    char name[] = "ZephronTests";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ZPixelMap map {};
    ASSERT_TRUE(arrives(probe, &map));
    EXPECT_EQ(map.width, 200);
    EXPECT_EQ(map.height, 60);
    const QImage drawn = picture(map);
    int lit = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            lit += qRed(drawn.pixel(x, y)) > 128;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(drawn.pixel(199, 59), 0xFF000000u); // the background far from the text
    const uint32_t seed = map.seed;
    ASSERT_TRUE(arrives(probe, &map));
    EXPECT_EQ(map.seed, seed); // drawn again only after a change

    QTextDocument document;
    document.setPlainText(QStringLiteral("Styled"));
    ASSERT_TRUE(native->SetText(native->instance, &document));
    ASSERT_TRUE(arrives(probe, &map));
    EXPECT_NE(map.seed, seed);
    copy = plain->CreateCopyText(plain->instance);
    EXPECT_EQ(*copy, QStringLiteral("Styled"));
    delete copy;
}

} // namespace
