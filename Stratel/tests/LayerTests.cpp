#include "StratelFixture.h"

#include "SXLayer.h"
#include "SXModule.h"
#include "SXPatchFile.h"
#include "SXStack.h"

#include "Runtime/PropertyList.h"

#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr ZCode kVideoOutput = 0x766F0001;
constexpr ZCode kImageInput = 0x696D0000;
constexpr ZCode kAlphaInput = 0x616C0000;

constexpr SXModuleTag tag(const char (&text)[5])
{
    return Z_CODE(text[0], text[1], text[2], text[3]);
}

// ---- An in-process bundle whose media record notes the arguments it receives ----------------------

std::vector<std::string> gMediaNotes;

template <typename... Args>
void mediaNote(const char* format, Args... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    gMediaNotes.emplace_back(buffer);
}

struct RecordingMedia {
    ZMediaControlAPI api {};
    ZMediaChangeGlue glue = nullptr;
    void* word = nullptr;
};

int32_t recordingMediaMain(ZModuleCall* call)
{
    static const ZCode types[] = {Z_CODE('m', 'd', 'c', 't'), Z_CODE('n', 'o', 'n', 'e')};
    switch (call->selector) {
    case kZModuleOpen:
        call->host->category = Z_CODE('r', 'e', 'c', ' ');
        call->host->typeList = types;
        call->host->typeCount = 2;
        return 1;
    case kZInstanceOpen: {
        if (call->host->code == Z_CODE('n', 'o', 'n', 'e'))
            return 1; // a module without interfaces
        auto* media = new RecordingMedia;
        media->api.header = {Z_CODE('c', 't', 'r', 'l'), Z_CODE('m', 'd', 'c', 't'), 3, 0};
        media->api.instance = media;
        media->api.InsertMediaFromImage = [](void*, int32_t index, const void* pixels, int32_t rowBytes,
                                             int32_t width, int32_t height, float factor, ZBool flag) -> ZBool {
            mediaNote("InsertMediaFromImage %d %p %d %d %d %g %d", index, pixels, rowBytes, width, height, factor,
                      flag);
            return 1;
        };
        media->api.SetMediaDurations = [](void*, int32_t index, double a, double b, double c) -> ZBool {
            mediaNote("SetMediaDurations %d %g %g %g", index, a, b, c);
            return 1;
        };
        media->api.SetImageLayout = [](void*, float x, float y, float w, float h, uint32_t color, ZBool) -> ZBool {
            mediaNote("SetImageLayout %g %g %g %g %08x", x, y, w, h, color);
            return 1;
        };
        media->api.EnableLayer = [](void*, int32_t media, int32_t layer, ZBool flag, double alpha) {
            mediaNote("EnableLayer %d %d %d %.17g", media, layer, flag, alpha);
        };
        media->api.SetMediaChangeCallback = [](void* instance, ZMediaChangeGlue glue, void* word) {
            static_cast<RecordingMedia*>(instance)->glue = glue;
            static_cast<RecordingMedia*>(instance)->word = word;
            mediaNote("SetMediaChangeCallback %s", glue ? "glue" : "null");
        };
        // A change of the media tells whoever listens.
        media->api.UpdateMedia = [](void* instance, int32_t index) {
            auto* self = static_cast<RecordingMedia*>(instance);
            mediaNote("UpdateMedia %d", index);
            if (self->glue)
                self->glue(self->word, 1, &self->api);
        };
        call->services->Publish(call, &media->api.header);
        *call->objectWord = media;
        return 1;
    }
    case kZInstanceClose:
        delete static_cast<RecordingMedia*>(*call->objectWord);
        return 1;
    default:
        return 1;
    }
}

ZModule* addModule(SXOpaqueLayer layer, ZCode category, ZCode identifier, const char* moduleTag)
{
    ZModule* module = Group_NewModule(SXLayer_GetGroupHandle(layer), nullptr, category, identifier);
    if (module)
        Module_SetTag(module, nullptr, moduleTag);
    return module;
}

void wire(SXOpaqueLayer layer, ZModule* from, ZCode fromTerminal, ZModule* to, ZCode toTerminal)
{
    ZWire* w = Group_NewWire(SXLayer_GetGroupHandle(layer), nullptr, "imag");
    ASSERT_TRUE(Wire_Connect(w, nullptr, Module_GetTerminalBySignature(from, nullptr, fromTerminal)));
    ASSERT_TRUE(Wire_Connect(w, nullptr, Module_GetTerminalBySignature(to, nullptr, toTerminal)));
}

class LayerTest : public StratelTest {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        SXEngine_Close();
        gMediaNotes.clear();
        ZephronRegisterModule(recordingMediaMain);
        ASSERT_TRUE(SXEngine_Open(nullptr));
        mStack = create();
        ASSERT_NE(mStack, nullptr);
        calls();
    }
    void TearDown() override
    {
        SXStack_Delete(mStack);
        StratelTest::TearDown();
        ZephronUnregisterModule(recordingMediaMain);
    }

    SXOpaqueLayer layer(int32_t index = -1, const QUrl* url = nullptr, SXRect rect = {0, 0, 720, 480})
    {
        return SXLayer_Create(mStack, rect, url, index);
    }

    // A layer as the layer factory builds it: video output, a source and a mask importer, wired.
    SXOpaqueLayer pictureLayer(ZCode sourceCategory, ZCode sourceType, ZCode sourceOutput)
    {
        SXOpaqueLayer l = layer();
        ZModule* vout = addModule(l, Z_CODE('t', 'a', 'w', 'v'), kVideoOutput, "vout");
        ZModule* source = addModule(l, sourceCategory, sourceType, "mdia");
        ZModule* mask = addModule(l, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'), "mask");
        wire(l, source, sourceOutput, vout, kImageInput);
        wire(l, mask, 0, vout, kAlphaInput);
        return l;
    }

    void idle(int passes = 1)
    {
        for (int i = 0; i < passes; ++i)
            SXStack_PerformIdle(mStack, 0);
    }

    std::string uploads() { return callsWithoutFramePasses(); }

    SXOpaqueStack mStack = nullptr;
};

QUrl framedURL()
{
    return QUrl::fromLocalFile(QStringLiteral(STRATEL_PATCHES "/Framed.zph"));
}

TEST_F(LayerTest, OrderIndicesAndRenumbering)
{
    SXOpaqueLayer a = layer();
    SXOpaqueLayer b = layer();
    SXOpaqueLayer c = layer(5); // past the end: appended
    EXPECT_EQ(SXLayer_GetIndex(c), 2);
    EXPECT_EQ(SXLayer_GetIndex(b), 1);
    SXLayer_SetIndex(b, 0);
    EXPECT_EQ(SXLayer_GetIndex(b), 0);
    EXPECT_EQ(SXLayer_GetIndex(a), 1);
    calls();
    // Removing the middle one renumbers the last, for the caller and for its video output.
    SXLayer_Delete(a);
    EXPECT_EQ(SXLayer_GetIndex(c), 1);
    EXPECT_EQ(calls(), "layer1.SetLayerIndex 0\nlayer2.SetLayerIndex 1\nsel 2002\n");
    EXPECT_EQ(SXLayer_GetIndex(a), -1); // stale
    EXPECT_EQ(SXStack_CountLayers(mStack), 2);
}

TEST_F(LayerTest, SettersStoreAndHandOver)
{
    SXOpaqueLayer l = layer(-1, nullptr, {0, 0, 720, 240});
    EXPECT_EQ(calls(), "sel 2001\nlayer0.SetLayerIndex 0\nlayer0.SetMouseGlue\nlayer0.SetRect 0 0.997917 0.00138889 "
                       "0.00208333\nlayer0.SetRect 0 0.5 1 0.5\n");
    const float axis[3] {0, 0, 1};
    struct Case {
        std::function<void()> call;
        const char* note;
    } cases[] = {
        {[&] { SXLayer_SetPosition(l, 360, 120); }, "layer0.SetRect 0.5 0.25 1 0.5"},
        {[&] { SXLayer_SetRotationCenter(l, 1, 2, 3); }, "layer0.SetRotationCenter 1 2 3"},
        {[&] { SXLayer_SetRotation1(l, 0.25f, axis); }, "layer0.SetRotation1 0.25 0 0 1"},
        {[&] { SXLayer_SetRotation2(l, 4, 5, 6); }, "layer0.SetRotation2 4 5 6"},
        {[&] { SXLayer_SetRotation3(l, 0.5f, axis); }, "layer0.SetRotation3 0.5 0 0 1"},
        {[&] { SXLayer_SetScale(l, 2); }, "layer0.SetScale 2"},
        {[&] { SXLayer_SetZ(l, -1); }, "layer0.SetZ -1"},
        {[&] { SXLayer_SetVisible(l, 0); }, "layer0.SetVisible 0"},
        {[&] { SXLayer_SetFreezeFrame(l, 1); }, "layer0.SetFreezeFrame 1"},
        {[&] { SXLayer_SetConstantColor(l, 0.5f, 1, 1, 1); }, "layer0.SetConstantColor 0.5 1 1 1"},
        // Not performing: the restart flag restarts nothing.
        {[&] { SXLayer_SetSize(l, 360, 480, 1); }, "layer0.SetRect 0.5 -0.25 0.5 1"},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(calls(), std::string(c.note) + "\n");
    }
    EXPECT_FALSE(SXLayer_GetVisible(l));
    EXPECT_TRUE(SXLayer_GetFreezeFrame(l));
    float color[4] {};
    EXPECT_TRUE(SXLayer_GetConstantColor(l, &color[0], &color[1], &color[2], &color[3]));
    EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float> {0.5f, 1, 1, 1}));
    // The getters answer caller units, also after the axis scale changed; null places are skipped.
    SXStack_SetAxisScale(mStack, 1, 1);
    float x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(SXLayer_GetPosition(l, &x, nullptr));
    EXPECT_TRUE(SXLayer_GetPosition(l, nullptr, &y));
    EXPECT_TRUE(SXLayer_GetSize(l, &w, &h));
    EXPECT_EQ(std::vector<float>({x, y, w, h}), (std::vector<float> {360, 120, 360, 480}));
    EXPECT_EQ(SXLayer_GetGroupHandle(l), Stratel::importLayer(l)->GetGroup());
    EXPECT_EQ(SXLayer::RetrieveLayer(SXLayer_GetGroupHandle(l)), Stratel::importLayer(l));
    EXPECT_EQ(SXLayer::RetrieveLayer(nullptr), nullptr);

    // The time control is the group's own.
    auto* clock = reinterpret_cast<ZGroupTimeAPI*>(Group_GetExportedAPI(
        SXLayer_GetGroupHandle(l), nullptr, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('g', 't', 'i', 'm'), 1, 0));
    ASSERT_NE(clock, nullptr);
    SXLayer_SetTime(l, 2.5);
    EXPECT_EQ(clock->CurrentTime(clock->instance), 2.5);
    SXStack_SetTime(mStack, 9.0);
    EXPECT_EQ(clock->CurrentTime(clock->instance), 2.5);
    SXLayer_StopTime(l);
    SXLayer_StartTime(l);
}

TEST_F(LayerTest, CreationFailuresLeaveNothingBehind)
{
    QTemporaryDir dir;
    QFile garbage(dir.filePath(QStringLiteral("Garbage.zph")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a property list");
    garbage.close();
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("Missing.zph")));
    const QUrl notAList = QUrl::fromLocalFile(garbage.fileName());
    const QUrl remote(QStringLiteral("http://example.invalid/Framed.zph"));
    struct Case {
        const QUrl* url;
        const char* log;
    } cases[] = {
        {&missing, "Layer: could not open file."},
        {&remote, "Layer: could not open file."},
        {&notAList, "Layer: could not read file."},
    };
    for (const Case& c : cases) {
        mSystemLog.clear();
        CaptureStdout();
        EXPECT_EQ(layer(-1, c.url), nullptr);
        GetCapturedStdout();
        ASSERT_EQ(mSystemLog.size(), 1u);
        EXPECT_EQ(mSystemLog[0].toStdString(), c.log);
        EXPECT_EQ(calls(), "sel 2001\nsel 2002\n"); // the group was made and deleted again
        EXPECT_EQ(SXStack_CountLayers(mStack), 0);
    }
}

// Patch files that cannot be read report why and leave the group as it was.
TEST_F(LayerTest, UnreadablePatchFilesLeaveTheGroupEmpty)
{
    QTemporaryDir dir;
    auto bundle = [&](const QString& name, const QVariant& contents) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path + QStringLiteral("/Contents"));
        if (contents.isValid())
            EXPECT_TRUE(Platform::writePropertyListFile(contents, path + QStringLiteral("/Contents/Patch.plist"),
                                                        Platform::PropertyListFormat::XML));
        return path;
    };
    auto module = [](const QVariant& category, const QVariant& identifier, const char* moduleTag) {
        return QVariantMap {{QStringLiteral("Category"), category},
                            {QStringLiteral("Identifier"), identifier},
                            {QStringLiteral("Tag"), QString::fromLatin1(moduleTag)}};
    };
    const QVariantMap good = module(QStringLiteral("gvmm"), QStringLiteral("imfi"), "mdia");
    auto file = [&](int version, const QVariantList& modules, const QVariantList& wires = {}) {
        return QVariantMap {{QStringLiteral("FormatVersion"), version},
                            {QStringLiteral("Group"),
                             QVariantMap {{QStringLiteral("Modules"), modules}, {QStringLiteral("Wires"), wires}}}};
    };
    const QVariantMap badWire {{QStringLiteral("Kind"), QStringLiteral("imag")},
                               {QStringLiteral("From"), QVariantList {0, QStringLiteral("imgo")}},
                               {QStringLiteral("To"), QVariantList {7, QStringLiteral("imgi")}}};
    const QVariantMap escaping {{QStringLiteral("Category"), QStringLiteral("gvmm")},
                                {QStringLiteral("Identifier"), QStringLiteral("imfi")},
                                {QStringLiteral("Media"), QVariantList {QStringLiteral("../../etc/passwd")}}};
    struct Case {
        const char* what;
        QString path;
        const char* report;
    } cases[] = {
        {"no property list", bundle(QStringLiteral("Empty.zph"), {}), "Error: File format is unknown."},
        {"unknown version", bundle(QStringLiteral("V2.zph"), file(2, {good})), "Error: File format is unknown."},
        {"unknown kind", bundle(QStringLiteral("Kind.zph"), file(1, {good, module(QStringLiteral("zzzz"), 7, "x")})),
         "Missing Module:  (zzzz/"},
        {"wire to nowhere", bundle(QStringLiteral("Wire.zph"), file(1, {good}, {badWire})),
         "Error: File format is unknown."},
        {"medium outside", bundle(QStringLiteral("Media.zph"), file(1, {good, escaping})),
         "Error: File format is unknown."},
    };
    SXOpaqueLayer l = layer();
    ZGroup* group = SXLayer_GetGroupHandle(l);
    SXStack* stack = Stratel::importStack(mStack);
    for (const Case& c : cases) {
        UReadPackage package(SXEngine::sFilePackageAPI);
        ASSERT_TRUE(package.Open(QUrl::fromLocalFile(c.path))) << c.what;
        CaptureStdout();
        EXPECT_FALSE(FPatchFileParser::ReadFromFile(&gErrorReporter, package, SXEngine::sFileChunkAPI, nullptr,
                                                    stack->GetPatch(), group, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr))
            << c.what;
        EXPECT_NE(GetCapturedStdout().find(c.report), std::string::npos) << c.what;
        EXPECT_EQ(Group_FindModule(group, nullptr, "mdia", 1), nullptr) << c.what;
    }
    EXPECT_EQ(uploads().find("sel 3001\nsel 3002"), std::string::npos); // no video output was ever made
    EXPECT_STREQ(GetActionName(kWritePatchInterfaceInformation), "Write Patch Interface Information");
    EXPECT_STREQ(GetErrorMessage(kErrorUnknownFormat), "File format is unknown.");
    EXPECT_EQ(GetErrorMessage(4), nullptr);
}

std::vector<std::string> gActions;

TEST_F(LayerTest, ParserActionsPatchInfoAndNullPatch)
{
    const CErrorHandler handler {
        nullptr, [](void*, const char* name) { gActions.push_back(std::string("begin ") + name); },
        [](void*) { gActions.push_back("end"); }, nullptr, nullptr};
    SXOpaqueLayer l = layer();
    const QUrl url = framedURL();
    FPatchInfo info;
    info.words[2] = 9;
    info.flags[1] = 0;
    std::strcpy(info.texts[3], "old");
    {
        UReadPackage package(SXEngine::sFilePackageAPI);
        ASSERT_TRUE(package.Open(url));
        gActions.clear();
        // No patch: the engine is not asked, and the answer is true.
        EXPECT_TRUE(FPatchFileParser::ReadFromFile(&handler, package, SXEngine::sFileChunkAPI, &info, nullptr,
                                                   SXLayer_GetGroupHandle(l), nullptr, nullptr, nullptr, nullptr,
                                                   nullptr));
        EXPECT_EQ(gActions, (std::vector<std::string> {"begin Read Patch File", "end"}));
        EXPECT_EQ(Group_FindModule(SXLayer_GetGroupHandle(l), nullptr, "vout", 1), nullptr);
    }
    EXPECT_EQ(info.words[2], 0);
    EXPECT_EQ(info.flags[1], 1);
    EXPECT_STREQ(info.texts[3], "");
    // A null handler reads all the same.
    UReadPackage package(SXEngine::sFilePackageAPI);
    ASSERT_TRUE(package.Open(url));
    EXPECT_TRUE(FPatchFileParser::ReadFromFile(nullptr, package, SXEngine::sFileChunkAPI, nullptr,
                                               Stratel::importStack(mStack)->GetPatch(), SXLayer_GetGroupHandle(l),
                                               nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(Group_FindModule(SXLayer_GetGroupHandle(l), nullptr, "vout", 1), nullptr);
}

TEST_F(LayerTest, FramedPatchGatesTheContentAndTheMask)
{
    ASSERT_TRUE(SXStack_PerformStart(mStack));
    const QUrl url = framedURL();
    SXOpaqueLayer l = layer(-1, &url);
    ASSERT_NE(l, nullptr);
    // Created in a performing stack, the patch's modules start.
    EXPECT_NE(calls().find("sel 3301\nsel 3200\nsel 3201\n"), std::string::npos);
    for (const char* t : {"vout", "mdia", "mask", "alfa", "rcon"})
        EXPECT_NE(Group_FindModule(SXLayer_GetGroupHandle(l), nullptr, t, 1), nullptr) << t;
    SXOpaqueModule media = SXModule_Create(l, tag("mdia"));
    SXOpaqueModule mask = SXModule_Create(l, tag("mask"));
    SXOpaqueModule gate = SXModule_Create(l, tag("rcon"));
    SXOpaqueModule alpha = SXModule_Create(l, tag("alfa"));
    ASSERT_TRUE(media && mask && gate && alpha);
    EXPECT_EQ(SXModule_Create(l, tag("text")), nullptr);

    std::vector<uint32_t> pixels(16 * 8, 0xFF336699u);
    std::vector<uint32_t> maskPixels(16 * 8, 0xFFFFFFFFu);
    EXPECT_TRUE(SXModule_Media_InsertMediaFromImage(media, -1, 16, 8, 64, pixels.data(), 1.0f, 0));
    EXPECT_TRUE(SXModule_Media_InsertMediaFromImage(mask, -1, 16, 8, 64, maskPixels.data(), 1.0f, 0));
    const QString visible = QStringLiteral("ContentVisible");
    const QString bypass = QStringLiteral("byps");
    std::unique_ptr<QVariant> stored(SXModule_CopyParameter(gate, &visible));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, QVariant(false));
    calls();

    const QVariant yes(true), no(false);
    struct Step {
        std::function<void()> change;
        const char* uploads;
    } steps[] = {
        {[] {}, "vout0 alpha upload 16x8 format 32 alpha 1\n"}, // the content is hidden by the patch
        {[&] { SXModule_SetParameter(gate, &visible, &yes); }, "vout0 image upload 16x8 format 32 alpha 1\n"},
        {[] {}, ""},
        {[&] { SXModule_SetParameter(gate, &visible, &no); }, "vout0 image none\n"},
        {[&] { SXModule_SetParameter(alpha, &bypass, &yes); }, "vout0 alpha none\n"},
        {[&] { SXModule_SetParameter(alpha, &bypass, &no); }, "vout0 alpha upload 16x8 format 32 alpha 1\n"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        idle();
        EXPECT_EQ(uploads(), steps[i].uploads) << i;
    }
}

TEST_F(LayerTest, FramedPatchRoundTrips)
{
    const QUrl url = framedURL();
    SXOpaqueLayer l = layer(-1, &url);
    ASSERT_NE(l, nullptr);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Out é.zph"));
    for (int pass = 0; pass < 2; ++pass) { // the second pass replaces the first bundle
        UWritePackage package(SXEngine::sFilePackageAPI);
        ASSERT_TRUE(package.Open(QUrl::fromLocalFile(out)));
        EXPECT_TRUE(FPatchFileParser::WriteToFile(&gErrorReporter, package, SXEngine::sFileChunkAPI, nullptr,
                                                  Stratel::importStack(mStack)->GetPatch(), SXLayer_GetGroupHandle(l),
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, 0));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList {QStringLiteral("Out é.zph")});
    const QString plist = out + QStringLiteral("/Contents/Patch.plist");
    auto original = Platform::readPropertyListFile(QStringLiteral(STRATEL_PATCHES "/Framed.zph/Contents/Patch.plist"));
    auto written = Platform::readPropertyListFile(plist);
    ASSERT_TRUE(original && written);
    // Same modules, tags, parameters and wires, in the same order.
    EXPECT_EQ(written->toMap().value(QStringLiteral("Group")), original->toMap().value(QStringLiteral("Group")));
    EXPECT_EQ(written->toMap().value(QStringLiteral("FormatVersion")).toInt(), 1);

    // Outside readers accept the file.
    EXPECT_EQ(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), plist}), 0);
    const QString binary = dir.filePath(QStringLiteral("Patch.bin"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("plistutil"), {QStringLiteral("-i"), plist, QStringLiteral("-o"), binary}),
              0);
    auto converted = Platform::readPropertyListFile(binary);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->toMap().value(QStringLiteral("Group")), original->toMap().value(QStringLiteral("Group")));

    // And it reads back into a layer.
    const QUrl back = QUrl::fromLocalFile(out);
    SXOpaqueLayer again = layer(-1, &back);
    ASSERT_NE(again, nullptr);
    for (const char* t : {"vout", "mdia", "mask", "alfa", "rcon"})
        EXPECT_NE(Group_FindModule(SXLayer_GetGroupHandle(again), nullptr, t, 1), nullptr) << t;

    // A filter leaves out the modules it refuses, with their wires.
    const QString filtered = dir.filePath(QStringLiteral("Filtered.zph"));
    {
        UWritePackage package(SXEngine::sFilePackageAPI);
        ASSERT_TRUE(package.Open(QUrl::fromLocalFile(filtered)));
        const ZPatchFilterProc refuseWord = [](ZPatch*, ZGroup*, ZModule* module, ZWire*, void* word) -> ZBool {
            return module != word;
        };
        ZModule* mask = Group_FindModule(SXLayer_GetGroupHandle(l), nullptr, "mask", 1);
        EXPECT_TRUE(FPatchFileParser::WriteToFile(nullptr, package, SXEngine::sFileChunkAPI, nullptr,
                                                  Stratel::importStack(mStack)->GetPatch(), SXLayer_GetGroupHandle(l),
                                                  reinterpret_cast<void*>(refuseWord), mask, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, 0));
    }
    auto less = Platform::readPropertyListFile(filtered + QStringLiteral("/Contents/Patch.plist"));
    ASSERT_TRUE(less);
    const QVariantMap lessGroup = less->toMap().value(QStringLiteral("Group")).toMap();
    EXPECT_EQ(lessGroup.value(QStringLiteral("Modules")).toList().size(), 4);
    EXPECT_EQ(lessGroup.value(QStringLiteral("Wires")).toList().size(), 3);

    // A folder that does not exist takes no package.
    UWritePackage nowhere(SXEngine::sFilePackageAPI);
    EXPECT_FALSE(nowhere.Open(QUrl::fromLocalFile(dir.filePath(QStringLiteral("no/such/Out.zph")))));
}

// A patch written where someone who may write the folder put a link (to another of the user's folders)
// replaces the link: the old bundle goes by its name, and what the link led to keeps its files.
TEST_F(LayerTest, APatchWrittenOverALinkRemovesOnlyTheLink)
{
    const QUrl url = framedURL();
    SXOpaqueLayer l = layer(-1, &url);
    ASSERT_NE(l, nullptr);
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(victim + QStringLiteral("/Letters")));
    for (const QString& name : {QStringLiteral("/thesis.txt"), QStringLiteral("/Letters/mother.txt")}) {
        QFile f(victim + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    const QString out = dir.filePath(QStringLiteral("Shared.zph"));
    ASSERT_TRUE(QFile::link(victim, out));
    {
        UWritePackage package(SXEngine::sFilePackageAPI);
        ASSERT_TRUE(package.Open(QUrl::fromLocalFile(out)));
        EXPECT_TRUE(FPatchFileParser::WriteToFile(&gErrorReporter, package, SXEngine::sFileChunkAPI, nullptr,
                                                  Stratel::importStack(mStack)->GetPatch(), SXLayer_GetGroupHandle(l),
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, 0));
    }
    for (const QString& name : {QStringLiteral("/thesis.txt"), QStringLiteral("/Letters/mother.txt")}) {
        QFile f(victim + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), "the user's own");
    }
    EXPECT_FALSE(QFileInfo(out).isSymLink());
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/Contents/Patch.plist")).isFile());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              (QStringList {QStringLiteral("Documents"), QStringLiteral("Shared.zph")}));
}

TEST_F(LayerTest, FramesUploadOnlyWhenTheirSeedMoves)
{
    ASSERT_TRUE(SXStack_PerformStart(mStack));
    SXOpaqueLayer picture = pictureLayer(Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'), 0);
    SXOpaqueModule media = SXModule_Create(picture, tag("mdia"));
    std::vector<uint32_t> pixels(720 * 480, 0x80FF0000u);
    ASSERT_TRUE(SXModule_Media_InsertMediaFromImage(media, -1, 720, 480, 2880, pixels.data(), 1.0f, 1));
    EXPECT_EQ(SXModule_Media_GetNumOfLayers(media, 0), 1);
    calls();
    idle(2);
    EXPECT_EQ(uploads(), "vout0 image upload 720x480 format 32 alpha 1\n");
    SXModule_Media_UpdateMedia(media, 0);
    idle(2);
    EXPECT_EQ(uploads(), "vout0 image upload 720x480 format 32 alpha 1\n");
    // Pixels stay the caller's: the module reads them in place.
    SXModule* module = Stratel::importModule(media);
    ZFrame* frame = Module_GetInputFrame(Group_FindModule(SXLayer_GetGroupHandle(picture), nullptr, "vout", 1),
                                         nullptr, kImageInput);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ZephronImageServices()->FramePixelMap(frame)->baseAddress, pixels.data());
    ZephronImageServices()->ReleaseFrame(frame);
    (void)module;
    // A layout other than the whole picture composes a new frame, once.
    EXPECT_TRUE(SXModule_Media_SetImageLayout(media, 0, 0, 1, 0.5f, 0xFF000000u, 0));
    idle(2);
    EXPECT_EQ(uploads(), "vout0 image upload 720x480 format 32 alpha 2\n");

    SXOpaqueLayer yuv = pictureLayer(Z_CODE('t', 'a', 'm', 'p'), Z_CODE('t', 'a', 'm', 'p'), Z_CODE('i', 'm', 'g', 'o'));
    SXOpaqueModule importer = SXModule_Create(yuv, tag("mdia"));
    std::vector<uint8_t> frameBytes(16 * 2, 0x80);
    calls();
    struct Step {
        std::function<void()> change;
        const char* uploads;
    } steps[] = {
        // Small sizes restart the layer too: the video output stops and starts.
        {[&] { SXModule_YUVImporter_SetFrameBuffer(importer, frameBytes.data(), 8, 2, 16); },
         "sel 3202\nsel 3301\nsel 3200\nsel 3201\nvout1 image upload 8x2 format -1 alpha 0\n"},
        {[] {}, ""},
        {[&] { SXModule_YUVImporter_FrameChanged(importer); }, "vout1 image upload 8x2 format -1 alpha 0\n"},
        {[&] { SXModule_YUVImporter_SetYUVFrameBuffer(importer, frameBytes.data(), 8, 2, 16, 1); },
         "sel 3202\nsel 3301\nsel 3200\nsel 3201\nvout1 image upload 8x2 format -2 alpha 0\n"},
        // A null buffer with zero sizes detaches and restarts nothing.
        {[&] { SXModule_YUVImporter_SetFrameBuffer(importer, nullptr, 0, 0, 0); }, "vout1 image none\n"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        idle();
        EXPECT_EQ(uploads(), steps[i].uploads) << i;
    }
    EXPECT_FALSE(SXModule_YUVImporter_SetFrameBuffer(importer, frameBytes.data(), 8, 2, 8)); // rows too short
}

TEST_F(LayerTest, MediaCallsReachTheModuleInTheirShape)
{
    SXOpaqueLayer l = layer();
    addModule(l, Z_CODE('r', 'e', 'c', ' '), Z_CODE('m', 'd', 'c', 't'), "mdia");
    SXOpaqueModule media = SXModule_Create(l, tag("mdia"));
    ASSERT_NE(media, nullptr);
    SXOpaqueStack plainStack = create(kSXStackCoordinatesEngine);
    SXOpaqueLayer plainLayer = SXLayer_Create(plainStack, {0, 0, 1, 1}, nullptr, -1);
    addModule(plainLayer, Z_CODE('r', 'e', 'c', ' '), Z_CODE('m', 'd', 'c', 't'), "mdia");
    SXOpaqueModule plainMedia = SXModule_Create(plainLayer, tag("mdia"));
    static int changes = 0;
    changes = 0;
    const uint32_t pixel = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(&pixel));
    struct Case {
        std::function<void()> call;
        std::string note;
    } cases[] = {
        {[&] { SXModule_Media_InsertMediaFromImage(media, -1, 720, 480, 2880, &pixel, 1.0f, 0); },
         std::string("InsertMediaFromImage -1 ") + text + " 2880 720 480 1 0"},
        {[&] { SXModule_Media_SetMediaDuration(media, 0, 3.0); }, "SetMediaDurations 0 0 3 0"},
        {[&] { SXModule_Media_SetImageLayout(media, 0, 0.1f, 1, 0.5f, 0xFF000000u, 0); },
         "SetImageLayout 0 0.4 1 0.5 ff000000"},
        {[&] { SXModule_Media_SetImageLayout(plainMedia, 0, 0.1f, 1, 0.5f, 0xFF000000u, 0); },
         "SetImageLayout 0 0.1 1 0.5 ff000000"},
        {[&] { SXModule_Media_EnableLayer(media, 1, 2, 1, 0.25f); }, "EnableLayer 1 2 1 0.25"},
        {[&] {
             SXModule_Media_SetMediaChangeCallback(
                 media, [](SXOpaqueModule, uint8_t changed, void* word) { changes += changed * (word ? 1 : 100); },
                 &changes);
         },
         "SetMediaChangeCallback glue"},
        {[&] { SXModule_Media_UpdateMedia(media, 0); }, "UpdateMedia 0"},
        {[&] { SXModule_Media_SetMediaChangeCallback(media, nullptr, nullptr); }, "SetMediaChangeCallback null"},
        {[&] { SXModule_Media_UpdateMedia(media, 0); }, "UpdateMedia 0"},
    };
    for (const Case& c : cases) {
        gMediaNotes.clear();
        c.call();
        EXPECT_EQ(gMediaNotes, std::vector<std::string> {c.note});
    }
    EXPECT_EQ(changes, 1); // once while the callback was set
    SXStack_Delete(plainStack);
}

TEST_F(LayerTest, ModuleHandlesAndMissingInterfaces)
{
    SXOpaqueLayer l = layer();
    addModule(l, Z_CODE('r', 'e', 'c', ' '), Z_CODE('n', 'o', 'n', 'e'), "bare");
    addModule(l, Z_CODE('t', 'a', 'w', 'v'), kVideoOutput, "vout");
    addModule(l, Z_CODE('t', 'a', 't', 'i'), Z_CODE('t', 'a', 't', 'i'), "text");
    EXPECT_EQ(SXModule_Create(l, tag("none")), nullptr);
    SXOpaqueModule bare = SXModule_Create(l, tag("bare"));
    SXOpaqueModule vout = SXModule_Create(l, tag("vout"));
    SXOpaqueModule text = SXModule_Create(l, tag("text"));
    SXOpaqueModule second = SXModule_Create(l, tag("text")); // a second handle on one module
    ASSERT_TRUE(bare && vout && text && second);
    EXPECT_NE(text, second);

    const QString hello = QStringLiteral("Hello");
    EXPECT_TRUE(SXModule_Text_AssignText(text, &hello));
    std::unique_ptr<QString> copy(SXModule_Text_CreateCopyText(second));
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, hello);
    EXPECT_EQ(SXModule_VideoOutput_GetTaggedLayerIndex(vout, tag("mdia")), 0);
    int32_t index = -5;
    SXModule_VideoOutput_SetModuleIndex(vout, 3);
    EXPECT_TRUE(SXModule_VideoOutput_GetModuleIndex(vout, &index));
    EXPECT_EQ(index, 3);
    calls();
    SXModule_VideoOutput_SetLayerAlphaMode(vout, 0, 1, 0, 0);
    SXModule_VideoOutput_SetLayerConstantColor(vout, 1, 0.5f, 1, 1, 1);
    EXPECT_EQ(calls(), "vout0.SetLayerAlphaMode 0 1 0 0\nvout0.SetLayerConstantColor 1 0.5 1 1 1\n");

    // Without the interface (the sound one is never offered): the defaults.
    const QString key = QStringLiteral("son");
    const QVariant value(true);
    SXModule_SetParameter(bare, &key, &value);
    EXPECT_EQ(SXModule_CopyParameter(bare, &key), nullptr);
    EXPECT_FALSE(SXModule_Text_AssignText(bare, &hello));
    EXPECT_EQ(SXModule_Text_CreateCopyText(bare), nullptr);
    EXPECT_FALSE(SXModule_Sound_SetDuration(text, 5.0));
    EXPECT_FALSE(SXModule_Media_InsertMediaFromImage(bare, -1, 1, 1, 4, &index, 1.0f, 0));
    EXPECT_EQ(SXModule_Media_GetTotalDuration(bare), 0.0);
    EXPECT_EQ(SXModule_VideoOutput_GetTaggedLayerIndex(bare, tag("mdia")), -1);
    EXPECT_FALSE(SXModule_VideoOutput_GetLayerVisible(bare, 0));
    EXPECT_FALSE(SXModule_YUVImporter_SetFrameBuffer(bare, &index, 0, 0, 0));

    // Deleting the layer ends every handle made on it.
    SXLayer_Delete(l);
    for (SXOpaqueModule m : {bare, vout, text, second})
        EXPECT_EQ(Stratel::importModule(m), nullptr);
}

TEST_F(LayerTest, NullAndStaleHandlesAnswerDefaults)
{
    SXOpaqueLayer l = layer();
    addModule(l, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'), "mdia");
    SXOpaqueModule staleModule = SXModule_Create(l, tag("mdia"));
    SXModule_Delete(staleModule);
    SXOpaqueLayer staleLayer = layer();
    SXLayer_Delete(staleLayer);
    calls();
    for (SXOpaqueLayer handle : {SXOpaqueLayer(nullptr), staleLayer}) {
        float x = 7;
        EXPECT_EQ(SXLayer_GetIndex(handle), -1);
        EXPECT_EQ(SXLayer_GetUserPtr(handle), nullptr);
        EXPECT_FALSE(SXLayer_GetPosition(handle, &x, &x));
        EXPECT_FALSE(SXLayer_GetSize(handle, &x, &x));
        EXPECT_FALSE(SXLayer_GetConstantColor(handle, &x, &x, &x, &x));
        EXPECT_EQ(x, 7);
        EXPECT_FALSE(SXLayer_GetVisible(handle));
        EXPECT_FALSE(SXLayer_GetFreezeFrame(handle));
        EXPECT_EQ(SXLayer_GetGroupHandle(handle), nullptr);
        EXPECT_EQ(SXModule_Create(handle, tag("mdia")), nullptr);
        SXLayer_SetVisible(handle, 0);
        SXLayer_Delete(handle);
    }
    const QString key = QStringLiteral("k");
    for (SXOpaqueModule handle : {SXOpaqueModule(nullptr), staleModule}) {
        int32_t index = 7;
        EXPECT_EQ(SXModule_GetUserPtr(handle), nullptr);
        EXPECT_EQ(SXModule_CopyParameter(handle, &key), nullptr);
        EXPECT_EQ(SXModule_Text_CreateCopyText(handle), nullptr);
        EXPECT_FALSE(SXModule_Media_InsertMediaFromImage(handle, -1, 1, 1, 4, &index, 1.0f, 0));
        EXPECT_EQ(SXModule_Media_GetCurrentMedia(handle), 0);
        EXPECT_EQ(SXModule_Media_GetNumOfLayers(handle, 0), 0);
        EXPECT_EQ(SXModule_Media_GetTotalDuration(handle), 0.0);
        EXPECT_EQ(SXModule_VideoOutput_GetTaggedLayerIndex(handle, tag("mdia")), -1);
        EXPECT_FALSE(SXModule_VideoOutput_GetModuleIndex(handle, &index));
        EXPECT_EQ(index, 7);
        EXPECT_FALSE(SXModule_YUVImporter_SetFrameBuffer(handle, &index, 1, 1, 2));
        SXModule_Delete(handle);
    }
    EXPECT_EQ(calls(), "");
}

SXOpaqueLayer gClicked = nullptr;

TEST_F(LayerTest, MouseReportsReachTheLayersCallback)
{
    SXOpaqueLayer l = layer();
    gClicked = nullptr;
    static int action = 0;
    SXLayer_SetMouseCallback(l, [](SXOpaqueLayer layer, int32_t a, void* argument) {
        gClicked = layer;
        action = a;
        EXPECT_STREQ(static_cast<const char*>(argument), "arg");
    });
    char argument[] = "arg";
    SXStack_ProcessMouse(mStack, 10, 10, 1, argument);
    EXPECT_EQ(gClicked, l);
    EXPECT_EQ(action, 1);
    SXLayer_SetMouseCallback(l, nullptr);
    gClicked = nullptr;
    SXStack_ProcessMouse(mStack, 10, 10, 0, argument);
    EXPECT_EQ(gClicked, nullptr);
}

TEST_F(LayerTest, LogLinesNameTheirObjects)
{
    const QString name = QStringLiteral("menu");
    SXStack_SetName(mStack, &name);
    SXEngine_SetLogging(1, 0, 0);
    CaptureStdout();
    SXOpaqueLayer l = layer(3, nullptr, {1, 2, 3, 4});
    std::string out = GetCapturedStdout();
    char expected[400];
    std::snprintf(expected, sizeof expected,
                  "Stratel: SXLayer_Create at 1.000000 2.000000 3.000000 4.000000 from URL 0 at index 3 - menu\n"
                  "Stratel: result is %p\n",
                  static_cast<void*>(l));
    EXPECT_EQ(out, expected);
    const QString layerName = QStringLiteral("button");
    CaptureStdout();
    SXLayer_SetName(l, &layerName);
    SXLayer_SetZ(l, 2);
    SXOpaqueModule none = SXModule_Create(l, tag("mdia"));
    out = GetCapturedStdout();
    SXEngine_SetLogging(0, 0, 0);
    std::snprintf(expected, sizeof expected,
                  "Stratel: SXLayer_SetName layer %p\nStratel: SXLayer_SetZ to 2.000000 - button\n"
                  "Stratel: SXModule_Create from tag mdia in layer %p - button\nStratel: result is (nil)\n",
                  static_cast<void*>(l), static_cast<void*>(l));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(none, nullptr);

    // The plain frame-buffer call writes the line of the call it makes; parameters show key and value.
    addModule(l, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('r', 'c', 'o', 'n'), "rcon");
    SXOpaqueModule gate = SXModule_Create(l, tag("rcon"));
    const QString key = QStringLiteral("son");
    const QVariant value(true);
    SXEngine_SetLogging(1, 0, 0);
    CaptureStdout();
    SXModule_YUVImporter_SetFrameBuffer(gate, nullptr, 0, 0, 0);
    SXModule_SetParameter(gate, &key, &value);
    out = GetCapturedStdout();
    SXEngine_SetLogging(0, 0, 0);
    EXPECT_EQ(out, "Stratel: SXModule_YUVImporter_SetFrameBuffer to width 0 height 0 rowbytes 0, pointer 0\n"
                   "Stratel: SXModule_SetParameter\nQVariant(QString, son)\nQVariant(bool, true)\n");
}

} // namespace

namespace {

TEST_F(LayerTest, OnlyPerformingLayersStartAndRestart)
{
    const QUrl url = framedURL();
    SXOpaqueLayer l = layer(-1, &url);
    ASSERT_NE(l, nullptr);
    const std::string made = calls();
    EXPECT_NE(made.find("sel 3001\n"), std::string::npos);
    EXPECT_EQ(made.find("sel 3201\n"), std::string::npos); // not started in a stack that does not perform
    SXLayer_SetSize(l, 720, 480, 1);
    SXLayer_Restart(l);
    EXPECT_EQ(calls(), "layer0.SetRect 0 0 1 1\n");

    ASSERT_TRUE(SXStack_PerformStart(mStack));
    EXPECT_EQ(calls(), "sel 3301\nsel 3200\nsel 3201\nptpf.Start\n");
    SXLayer_SetSize(l, 360, 480, 1);
    EXPECT_EQ(calls(), "layer0.SetRect 0 0 0.5 1\nsel 3202\nsel 3301\nsel 3200\nsel 3201\n");
    SXLayer_Restart(l);
    EXPECT_EQ(calls(), "sel 3202\nsel 3301\nsel 3200\nsel 3201\n");
    SXLayer_SetSize(l, 360, 480, 0);
    EXPECT_EQ(calls(), "layer0.SetRect 0 0 0.5 1\n");
}

} // namespace

namespace {

TEST_F(LayerTest, PatchMediaComeFromInsideTheBundle)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("Still.zph"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/Pictures")));
    QImage still(6, 4, QImage::Format_ARGB32);
    still.fill(QColor(10, 20, 30));
    ASSERT_TRUE(still.save(bundle + QStringLiteral("/Contents/Pictures/still.png")));
    const QVariantMap module {{QStringLiteral("Category"), QStringLiteral("gvmm")},
                              {QStringLiteral("Identifier"), QStringLiteral("imfi")},
                              {QStringLiteral("Tag"), QStringLiteral("mdia")},
                              {QStringLiteral("Media"), QVariantList {QStringLiteral("Contents/Pictures/still.png")}}};
    const QVariantMap contents {{QStringLiteral("FormatVersion"), 1},
                                {QStringLiteral("Group"), QVariantMap {{QStringLiteral("Modules"), QVariantList {module}}}}};
    ASSERT_TRUE(Platform::writePropertyListFile(contents, bundle + QStringLiteral("/Contents/Patch.plist"),
                                                Platform::PropertyListFormat::XML));
    const QUrl url = QUrl::fromLocalFile(bundle);
    SXOpaqueLayer l = layer(-1, &url);
    ASSERT_NE(l, nullptr);
    SXOpaqueModule media = SXModule_Create(l, tag("mdia"));
    EXPECT_EQ(SXModule_Media_GetNumOfLayers(media, 0), 1);
    EXPECT_EQ(SXModule_Media_GetNumOfLayers(media, 1), 0);
}

} // namespace
