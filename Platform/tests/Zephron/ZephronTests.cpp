#include "Zephron/ZephronSDK.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// Slot of an operation counted from the record's first operation; a 32-bit engine kept slot k at byte base + 4k.
template <typename Record>
int slotAt(size_t fieldOffset, size_t firstOffset)
{
    return static_cast<int>((fieldOffset - firstOffset) / sizeof(void*));
}

#define EXPECT_SLOT(Record, first, field, base, byte) \
    EXPECT_EQ(slotAt<Record>(offsetof(Record, field), offsetof(Record, first)), ((byte) - (base)) / 4) << #field

TEST(ZephronRecords, OperationsSitInTheirSlots)
{
    EXPECT_EQ(sizeof(ZRecordHeader), 12u);
    EXPECT_EQ(offsetof(ZRecordHeader, major), 8u);
    EXPECT_EQ(offsetof(ZRecordHeader, minor), 10u);

    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, SetBackgroundColor, 16, 16);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, GetBackgroundColor, 16, 20);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, SetClippingEnabled, 16, 24);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, SetScissorRect, 16, 28);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, SetCameraDistance, 16, 32);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, SetUseBackgroundScissoring, 16, 36);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, TransitionCaptureNextFrame, 16, 40);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, TransitionStop, 16, 44);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, TransitionStart, 16, 48);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, TransitionSetValue, 16, 52);
    EXPECT_SLOT(ZVideoOutputControlAPI, SetBackgroundColor, SetTVSafeAreaEnabled, 16, 56);

    EXPECT_SLOT(ZOutputContextAPI, SetOutputContext, SetOutputContext, 16, 16);
    EXPECT_SLOT(ZOutputContextAPI, SetOutputContext, PrepareIdle, 16, 20);
    EXPECT_SLOT(ZOutputContextAPI, SetOutputContext, MouseEvent, 16, 24);
    EXPECT_SLOT(ZOutputContextAPI, SetOutputContext, HitTest, 16, 28);
    EXPECT_SLOT(ZOutputContextAPI, SetOutputContext, CopyPixels, 16, 32);

    EXPECT_SLOT(ZPatchTimeControlAPI, reserved16, SetMode, 16, 28);
    EXPECT_SLOT(ZPatchTimeControlAPI, reserved16, Step, 16, 32);
    EXPECT_SLOT(ZTimeControlAPI, SetTime, SetTime, 16, 16);
    EXPECT_SLOT(ZTimeControlAPI, SetTime, StopTime, 16, 28);
    EXPECT_SLOT(ZTimeControlAPI, SetTime, StartTime, 16, 32);
    EXPECT_SLOT(ZTimeControlAPI, SetTime, SetSpeed, 16, 36);
    EXPECT_SLOT(ZGroupTimeAPI, CurrentTime, CurrentTime, 16, 16);
    // The time manager is described by words: word 4 is byte 16.
    EXPECT_SLOT(ZPatchTimeManagerAPI, CurrentTime, CurrentFrame, 16, 24);
    EXPECT_SLOT(ZPatchTimeManagerAPI, CurrentTime, TimeOfFrame, 16, 32);

    EXPECT_SLOT(ZFilePackageAPI, OpenRead, OpenRead, 12, 12);
    EXPECT_SLOT(ZFilePackageAPI, OpenRead, FileReference, 12, 28);
    EXPECT_SLOT(ZFilePackageAPI, OpenRead, WriteFileReference, 12, 32);
    EXPECT_SLOT(ZFilePackageAPI, OpenRead, Close, 12, 40);
    EXPECT_SLOT(ZFilePackageAPI, OpenRead, SetOption, 12, 48);
    EXPECT_SLOT(ZFileChunkAPI, reserved12, FindChunk, 12, 20);

    EXPECT_SLOT(ZGroupVideoOutputControlAPI, SetLayerIndex, SetMouseGlue, 16, 24);
    EXPECT_SLOT(ZGroupVideoOutputControlAPI, SetLayerIndex, SetRect, 16, 28);
    EXPECT_SLOT(ZGroupVideoOutputControlAPI, SetLayerIndex, SetRotationCenter, 16, 36);
    EXPECT_SLOT(ZGroupVideoOutputControlAPI, SetLayerIndex, SetScale, 16, 52);
    EXPECT_SLOT(ZGroupVideoOutputControlAPI, SetLayerIndex, SetVisible, 16, 60);
    EXPECT_SLOT(ZGroupVideoOutputControlAPI, SetLayerIndex, SetFreezeFrame, 16, 68);
    EXPECT_SLOT(ZGroupVideoOutputControlAPI, SetLayerIndex, SetConstantColor, 16, 76);
    EXPECT_SLOT(ZParameterAPI, SetParameter, CopyParameter, 16, 20);
    EXPECT_SLOT(ZTextControlAPI, AssignText, SetWrapping, 16, 52);
    EXPECT_SLOT(ZNativeTextControlAPI, SetText, SetTextRectangle, 16, 36);
    EXPECT_SLOT(ZMediaControlAPI, InsertMediaFromFile, InsertMediaFromImage, 16, 20);
    EXPECT_SLOT(ZMediaControlAPI, InsertMediaFromFile, SetMediaDurations, 16, 52);
    EXPECT_SLOT(ZMediaControlAPI, InsertMediaFromFile, SetImageLayout, 16, 72);
    EXPECT_SLOT(ZMediaControlAPI, InsertMediaFromFile, SetMediaChangeCallback, 16, 88);
    EXPECT_SLOT(ZMediaControlAPI, InsertMediaFromFile, SetAspectRatioMode, 16, 108);
    EXPECT_SLOT(ZSoundControlAPI, SetSoundTrack, SetVolume, 16, 28);
    EXPECT_SLOT(ZModuleVideoOutputAPI, SetModuleIndex, GetTaggedLayerIndex, 16, 24);
    EXPECT_SLOT(ZModuleVideoOutputAPI, SetModuleIndex, SetLayerVisible, 16, 48);
    EXPECT_SLOT(ZModuleVideoOutputAPI, SetModuleIndex, SetLayerConstantColor, 16, 64);
    EXPECT_SLOT(ZModuleVideoOutputAPI, SetModuleIndex, SetLayerAlphaMode, 16, 72);
    EXPECT_SLOT(ZModuleVideoOutputAPI, SetModuleIndex, SetLayerPremultipliedAlpha, 16, 88);
    EXPECT_SLOT(ZModuleVideoOutputAPI, SetModuleIndex, SetLayerUseNearestFiltering, 16, 108);
    EXPECT_SLOT(ZYUVImporterAPI, SetFrameBuffer, SetImageLayout, 16, 24);
    // Image services have no instance word: operations from byte 12.
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, ReleaseBitmapRef, 12, 16);
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, AcquireFrame, 12, 28);
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, FramePixelMap, 12, 36);
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, WritablePixelMap, 12, 40);
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, Seed, 12, 48);
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, IsByteSwapped, 12, 76);
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, AlphaKind, 12, 80);
    EXPECT_SLOT(ZImageServicesAPI, InitBitmapRef, BitmapRefPixelMap, 12, 88);

    // The instance word comes right after the header, before the first operation.
    EXPECT_LT(offsetof(ZVideoOutputControlAPI, instance), offsetof(ZVideoOutputControlAPI, SetBackgroundColor));
    EXPECT_EQ(offsetof(ZFilePackageAPI, OpenRead), sizeof(void*) == 8 ? 16u : 12u);
}

TEST(ZephronRecords, VersionMatchingKeepsMajorAndAcceptsNewerMinor)
{
    const ZRecordHeader record {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1};
    struct Case {
        ZCode category, type;
        uint16_t major, minor;
        bool match;
    } cases[] = {
        {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1, true},
        {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 0, true},
        {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 2, false},
        {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 3, 1, false},
        {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 5, 0, false},
        {Z_CODE('c', 't', 'r', 'l'), Z_CODE('y', 'u', 'v', 'i'), 4, 1, false},
        {Z_CODE('s', 'a', 'p', 'i'), Z_CODE('v', 'o', 'c', 'n'), 4, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZephronVersionMatches(&record, c.category, c.type, c.major, c.minor) != 0, c.match)
            << c.major << "." << c.minor;
    EXPECT_FALSE(ZephronVersionMatches(nullptr, record.category, record.type, 4, 1));
}

// Collects the reporter's errors.
std::vector<std::string> gErrors;
void collectError(void*, CErrorType, const char* message, const char* context, const char*, long)
{
    gErrors.push_back(std::string(message) + " in " + context);
}
std::vector<std::string> gMissing;
void collectMissing(void*, ZCode category, ZCode identifier, const char*, const char*, long)
{
    gMissing.push_back(std::to_string(category) + "/" + std::to_string(identifier));
}
const CErrorHandler kZephronReporter = {nullptr, nullptr, nullptr, collectError, collectMissing};

constexpr ZCode kTestCategory = Z_CODE('t', 'e', 's', 't');
const ZCode kTestTypes[] = {Z_CODE('g', 'o', 'o', 'd'), Z_CODE('f', 'a', 'i', 'l')};

// An in-process bundle that publishes one record on every group it opens and notes the closes.
struct Published {
    ZRecordHeader header;
    void* instance;
};
std::vector<int32_t> gSelectors;
int32_t publishingBundle(ZModuleCall* call)
{
    gSelectors.push_back(call->selector);
    if (call->selector == kZModuleOpen) {
        call->host->category = kTestCategory;
        call->host->typeList = kTestTypes;
        call->host->typeCount = 2;
    } else if (call->selector == kZInstanceOpen) {
        if (call->host->code == Z_CODE('f', 'a', 'i', 'l'))
            return 0;
        auto* record = new Published {{Z_CODE('c', 't', 'r', 'l'), Z_CODE('i', 'p', 'r', 'm'), 2, 1}, nullptr};
        call->services->Publish(call, &record->header);
        *call->objectWord = record;
    } else if (call->selector == kZInstanceClose) {
        EXPECT_NE(*call->objectWord, nullptr) << "closed twice";
        delete static_cast<Published*>(*call->objectWord);
    } else if (call->selector == kZGroupOpen) {
        auto* record = new Published {{Z_CODE('t', 'e', 's', 't'), Z_CODE('r', 'e', 'c', 'd'), 2, 3}, nullptr};
        call->services->Publish(call, &record->header);
        *call->objectWord = record;
    } else if (call->selector == kZGroupClose) {
        EXPECT_NE(*call->objectWord, nullptr) << "closed twice";
        delete static_cast<Published*>(*call->objectWord);
    }
    return 1;
}

class ZephronEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZEPHRON_MODULES_DIR", mEmpty.path().toLocal8Bit());
        gErrors.clear();
        gSelectors.clear();
        ZephronRegisterModule(publishingBundle);
        mEngine = Engine_Open(&kZephronReporter, 1024, "unused path", nullptr, nullptr);
        ASSERT_NE(mEngine, nullptr);
        mPatch = Engine_NewPatch(mEngine, &kZephronReporter, nullptr);
        mTop = Patch_NewTopGroup(mPatch, &kZephronReporter);
        ASSERT_NE(mTop, nullptr);
    }
    void TearDown() override
    {
        Engine_Close(&kZephronReporter, &mEngine);
        EXPECT_EQ(mEngine, nullptr);
        ZephronUnregisterModule(publishingBundle);
        qunsetenv("ZEPHRON_MODULES_DIR");
    }

    QTemporaryDir mEmpty;
    ZEngine* mEngine = nullptr;
    ZPatch* mPatch = nullptr;
    ZGroup* mTop = nullptr;
};

TEST_F(ZephronEngineTest, EngineRecordsAndSecondEngineRefused)
{
    EXPECT_NE(Engine_GetExportedAPI(mEngine, &kZephronReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('f', 'm', 'x', 'p'), 1, 1),
              nullptr);
    EXPECT_NE(Engine_GetExportedAPI(mEngine, &kZephronReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('f', 'm', 'x', 'c'), 1, 0),
              nullptr);
    EXPECT_EQ(Engine_GetExportedAPI(mEngine, &kZephronReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('f', 'm', 'x', 'c'), 1, 1),
              nullptr);
    EXPECT_EQ(Engine_Open(&kZephronReporter, 1024, "unused path", nullptr, nullptr), nullptr);
    EXPECT_FALSE(gErrors.empty());
}

TEST_F(ZephronEngineTest, RecordsWithdrawnWhenThePublisherCloses)
{
    ZGroup* group = Group_NewGroup(mTop, &kZephronReporter);
    ZGroup* inner = Group_NewGroup(group, &kZephronReporter);
    auto* record = Group_GetExportedAPI(inner, &kZephronReporter, Z_CODE('t', 'e', 's', 't'), Z_CODE('r', 'e', 'c', 'd'), 2, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->minor, 3);
    gSelectors.clear();
    ZGroup* stale = inner;
    Group_DeleteGroup(mTop, &kZephronReporter, &group);
    EXPECT_EQ(group, nullptr);
    // Children first, each once.
    EXPECT_EQ(gSelectors, (std::vector<int32_t> {kZGroupClose, kZGroupClose}));
    EXPECT_EQ(Group_GetExportedAPI(stale, &kZephronReporter, Z_CODE('t', 'e', 's', 't'), Z_CODE('r', 'e', 'c', 'd'), 2, 1),
              nullptr);
}

TEST_F(ZephronEngineTest, StaleAndForeignHandlesAnswerZeroWithAReport)
{
    ZPatch* stale = Engine_NewPatch(mEngine, &kZephronReporter, nullptr);
    ZPatch* copy = stale;
    Engine_DeletePatch(mEngine, &kZephronReporter, &stale);
    EXPECT_EQ(stale, nullptr);
    gErrors.clear();
    EXPECT_EQ(Patch_NewTopGroup(copy, &kZephronReporter), nullptr);
    EXPECT_FALSE(Patch_PerformStart(copy, &kZephronReporter));
    int local = 0;
    EXPECT_EQ(Group_GetFrontEndUserPtr(reinterpret_cast<ZGroup*>(&local), &kZephronReporter), nullptr);
    // A patch handle is not a group handle.
    EXPECT_EQ(Group_NewGroup(reinterpret_cast<ZGroup*>(mPatch), &kZephronReporter), nullptr);
    EXPECT_EQ(gErrors.size(), 4u);
    Engine_DeletePatch(mEngine, &kZephronReporter, &copy); // gone already: reported, nothing else
    EXPECT_EQ(gErrors.size(), 5u);
}

TEST_F(ZephronEngineTest, ManualTimeStepsOneFrameAndFramesFollowTheRate)
{
    auto* control = reinterpret_cast<ZPatchTimeControlAPI*>(
        Patch_GetExportedAPI(mPatch, &kZephronReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('t', 'm', 'c', 't'), 4, 1));
    auto* clock = reinterpret_cast<ZPatchTimeManagerAPI*>(
        Patch_GetExportedAPI(mPatch, &kZephronReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('p', 't', 'i', 'm'), 4, 0));
    auto* groupTime = reinterpret_cast<ZTimeControlAPI*>(
        Group_GetExportedAPI(mTop, &kZephronReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('t', 'm', 'c', 't'), 1, 0));
    auto* groupClock = reinterpret_cast<ZGroupTimeAPI*>(
        Group_GetExportedAPI(mTop, &kZephronReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('g', 't', 'i', 'm'), 1, 0));
    ASSERT_TRUE(control && clock && groupTime && groupClock);

    control->SetMode(control->instance, Z_CODE('m', 'a', 'n', 'u'));
    ASSERT_TRUE(Patch_PerformStart(mPatch, &kZephronReporter));
    Patch_PerformIdle(mPatch, &kZephronReporter);
    EXPECT_EQ(groupClock->CurrentTime(groupClock->instance), 0.0); // manual: idling does not move time
    for (int i = 0; i < 30; ++i)
        control->Step(control->instance);
    EXPECT_NEAR(groupClock->CurrentTime(groupClock->instance), 30.0 * 1001.0 / 30000.0, 1e-9);

    groupTime->SetTime(groupTime->instance, 2.0);
    struct Case {
        double rate;
        int64_t frame;
    } cases[] = {{0.0, 0}, {30000.0 / 1001.0, 59}, {29.97, 59}, {25.0, 50}, {NAN, 0}, {-25.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(clock->CurrentFrame(clock->instance, c.rate), c.frame) << c.rate;
    EXPECT_EQ(clock->CurrentTime(clock->instance, 25.0), 2.0);
    EXPECT_EQ(clock->TimeOfFrame(50, 25.0), 2.0);
    EXPECT_NEAR(clock->TimeOfFrame(60, 29.97), 60 / 29.97, 1e-12);
    EXPECT_EQ(clock->TimeOfFrame(60, 0.0), 0.0);

    // Speed and stop apply to advancing, not to setting.
    groupTime->SetSpeed(groupTime->instance, 0.5f);
    control->Step(control->instance);
    EXPECT_NEAR(groupClock->CurrentTime(groupClock->instance), 2.0 + 0.5 * 1001.0 / 30000.0, 1e-9);
    groupTime->StopTime(groupTime->instance);
    control->Step(control->instance);
    EXPECT_NEAR(groupClock->CurrentTime(groupClock->instance), 2.0 + 0.5 * 1001.0 / 30000.0, 1e-9);

    control->SetMode(control->instance, Z_CODE('a', 'u', 't', 'o'));
    groupTime->StartTime(groupTime->instance);
    const double before = groupClock->CurrentTime(groupClock->instance);
    Patch_PerformIdle(mPatch, &kZephronReporter);
    Patch_PerformIdle(mPatch, &kZephronReporter);
    EXPECT_GE(groupClock->CurrentTime(groupClock->instance), before);
}

TEST_F(ZephronEngineTest, ModulesOpenStartStopAndCloseInOrder)
{
    ZGroup* layer = Group_NewGroup(mTop, &kZephronReporter);
    gMissing.clear();
    EXPECT_EQ(Group_NewModule(layer, &kZephronReporter, kTestCategory, Z_CODE('n', 'o', 'n', 'e')), nullptr);
    EXPECT_EQ(Group_NewModule(layer, &kZephronReporter, kTestCategory, Z_CODE('f', 'a', 'i', 'l')), nullptr);
    EXPECT_EQ(Group_NewModule(layer, &kZephronReporter, Z_CODE('o', 't', 'h', 'r'), Z_CODE('g', 'o', 'o', 'd')), nullptr);
    EXPECT_EQ(gMissing.size(), 3u);

    gSelectors.clear();
    ZModule* module = Group_NewModule(layer, &kZephronReporter, kTestCategory, Z_CODE('g', 'o', 'o', 'd'));
    ASSERT_NE(module, nullptr);
    Module_SetTag(module, &kZephronReporter, "vout");
    EXPECT_EQ(Group_FindModule(layer, &kZephronReporter, "vout", 1), module);
    EXPECT_EQ(Group_FindModule(mTop, &kZephronReporter, "vout", 1), module); // nested
    EXPECT_EQ(Group_FindModule(mTop, &kZephronReporter, "vout", 0), nullptr);
    EXPECT_EQ(Group_FindModule(layer, &kZephronReporter, "mdia", 1), nullptr);
    EXPECT_NE(Module_GetExportedAPI(module, &kZephronReporter, Z_CODE('c', 't', 'r', 'l'), Z_CODE('i', 'p', 'r', 'm'), 2, 1),
              nullptr);

    ASSERT_TRUE(Patch_PerformStart(mPatch, &kZephronReporter));
    ASSERT_TRUE(Patch_PerformStart(mPatch, &kZephronReporter));
    EXPECT_TRUE(Group_IsPerforming(layer, &kZephronReporter));
    // A module made in a performing group starts at once.
    ZModule* late = Group_NewModule(layer, &kZephronReporter, kTestCategory, Z_CODE('g', 'o', 'o', 'd'));
    ASSERT_NE(late, nullptr);
    Patch_PerformStop(mPatch, &kZephronReporter);
    Patch_PerformStop(mPatch, &kZephronReporter);
    ZGroup* stale = layer;
    Group_DeleteGroup(mTop, &kZephronReporter, &layer);
    EXPECT_EQ(gSelectors, (std::vector<int32_t> {kZInstanceOpen, kZInstanceConfigure, kZInstanceResetEnables,
                                                  kZInstanceStartPerforming, kZInstanceOpen, kZInstanceConfigure,
                                                  kZInstanceResetEnables, kZInstanceStartPerforming,
                                                  kZInstanceStopPerforming, kZInstanceStopPerforming,
                                                  kZInstanceClose, kZInstanceClose, kZGroupClose}));
    gErrors.clear();
    EXPECT_EQ(Group_FindModule(stale, &kZephronReporter, "vout", 1), nullptr);
    EXPECT_EQ(Module_GetExportedAPI(module, &kZephronReporter, Z_CODE('c', 't', 'r', 'l'), Z_CODE('i', 'p', 'r', 'm'), 2, 1),
              nullptr);
    EXPECT_EQ(gErrors.size(), 2u);
}

TEST_F(ZephronEngineTest, PreferencesAreStored)
{
    EXPECT_EQ(Patch_GetPreference(mPatch, &kZephronReporter, Z_CODE('p', 'r', 'b', 'm')), 0);
    Patch_SetPreference(mPatch, &kZephronReporter, Z_CODE('p', 'r', 'b', 'm'), 3);
    EXPECT_EQ(Patch_GetPreference(mPatch, &kZephronReporter, Z_CODE('p', 'r', 'b', 'm')), 3);
}

TEST(ZephronBundles, FolderWithoutModuleMainIsReportedAndSkipped)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    qputenv("ZEPHRON_MODULES_DIR", dir.path().toLocal8Bit());
    gErrors.clear();
    ZEngine* engine = Engine_Open(&kZephronReporter, 1024, "unused path", nullptr, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(gErrors.size(), 1u);
    Engine_Close(&kZephronReporter, &engine);
    qunsetenv("ZEPHRON_MODULES_DIR");
}

} // namespace
