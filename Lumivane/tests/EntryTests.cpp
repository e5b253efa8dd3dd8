// The bundle's entry and the records its objects publish, driven by a host double.
#include "FakeHost.h"
#include "GroupNode.h"
#include "ModuleInstance.h"
#include "PatchData.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Lumivane;

namespace {

constexpr ZCode kSixLayers = Z_CODE('v', 'o', 0x02, 0x04);

} // namespace

TEST(ModuleEntry, ModuleOpenAnswersTwelveTypesAndTheirSizes)
{
    FakeHost host;
    EXPECT_EQ(host.call(kZModuleOpen, &host.moduleWord), 1);
    ASSERT_EQ(host.context.typeCount, 12);
    EXPECT_EQ(host.context.category, Z_CODE('t', 'a', 'w', 'v'));
    EXPECT_EQ(host.context.typeList[0], Z_CODE('v', 'o', 0x00, 0x01));
    auto* info = static_cast<ModuleInfoRecord*>(host.moduleWord);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->header.category, Z_CODE('g', 'i', 'n', 'f'));
    EXPECT_EQ(info->header.type, Z_CODE('t', 'a', 'w', 'v'));
    ASSERT_EQ(info->types->count, 12);
    ASSERT_EQ(info->sizes->count, 12);
    const int32_t layers[12] = {1, 2, 4, 5, 8, 10, 20, 30, 50, 100, 1, 2};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(info->types->entries[i].type, host.context.typeList[i]) << i;
        EXPECT_EQ(info->sizes->entries[i].height, 114 + 17 * layers[i]) << i;
        EXPECT_EQ(info->sizes->entries[i].width, 193) << i;
        EXPECT_STREQ(info->types->entries[i].displayName, i < 10 ? "Lumivane" : "Video Out w/YUV") << i;
    }
    EXPECT_EQ(host.call(kZModuleClose, &host.moduleWord), 1);
    EXPECT_EQ(host.moduleWord, nullptr);
    EXPECT_EQ(host.call(kZModuleClose, &host.moduleWord), 1); // a second close is harmless
}

TEST(ModuleEntry, SelectorAnswers)
{
    struct Case {
        int32_t selector;
        int32_t withInstance;
        int32_t withoutInstance;
    } cases[] = {{3230, 1, 0}, {3300, 1, 0}, {3302, 1, 0}, {3310, 1, 0}, {kZInstanceConfigure, 1, 0},
                 {kZInstanceResetEnables, 1, 0}, {kZInstanceStartPerforming, 1, 0}, {kZInstanceStopPerforming, 1, 0},
                 {3, 0, 0}, {3999, 0, 0}};
    Placed placed(kOneLayer);
    for (const Case& c : cases) {
        EXPECT_EQ(placed.host.call(c.selector, &placed.instance), c.withInstance) << c.selector;
        void* none = nullptr;
        EXPECT_EQ(placed.host.call(c.selector, &none), c.withoutInstance) << c.selector;
    }
    // A null host context: nothing happens, whatever the selector.
    for (int32_t selector : {1, 2, 1001, 1002, 2001, 2002, 3001, 3002, 3200, 3230, 3301})
        EXPECT_EQ(placed.host.call(selector, &placed.instance, groupHandle(1), kOneLayer, nullptr, false), 0) << selector;
    EXPECT_EQ(ModuleMain(nullptr), 0);
    // An instance outside any group node is not configured.
    FakeHost lone;
    void* instance = nullptr;
    ASSERT_EQ(lone.call(kZInstanceOpen, &instance, groupHandle(9), kOneLayer), 1);
    EXPECT_EQ(lone.call(kZInstanceConfigure, &instance), 0);
    EXPECT_EQ(lone.call(kZInstanceClose, &instance), 1);
}

TEST(ModuleEntry, ObjectsPublishTheirRecordsAndCloseOnce)
{
    Placed placed(kSixLayers);
    FakeHost& host = placed.host;
    const std::pair<ZCode, ZCode> records[] = {
        {Z_CODE('p', 't', 'p', 'f'), Z_CODE('t', 'a', 'w', 'v')}, {Z_CODE('v', 'm', 'g', 'r'), Z_CODE('s', 'c', 'r', 'm')},
        {Z_CODE('p', 's', 'a', 'v'), Z_CODE('t', 'a', 'w', 'v')}, {Z_CODE('r', 's', 'a', 'v'), Z_CODE('t', 'a', 'w', 'v')},
        {Z_CODE('i', 's', 'a', 'v'), kSixLayers},                 {Z_CODE('i', 'i', 'n', 'f'), kSixLayers},
        {Z_CODE('c', 't', 'r', 'l'), Z_CODE('i', 'p', 'r', 'm')}};
    for (auto [category, type] : records)
        EXPECT_NE(host.find(category, type), nullptr) << std::hex << category << " " << type;
    EXPECT_EQ(placed.module()->setup->layerCount, 6u);
    EXPECT_EQ(placed.module()->terminals.size(), 54u);
    EXPECT_EQ(host.context.terminalCount, 54);
    EXPECT_EQ(placed.module()->groupNode, placed.node());
    EXPECT_EQ(placed.patchData()->rootGroupNode, placed.node());

    // An unknown type is refused and leaves the word empty.
    void* refused = reinterpret_cast<void*>(1);
    EXPECT_EQ(host.call(kZInstanceOpen, &refused, groupHandle(1), Z_CODE('v', 'o', 0x00, 0x02)), 0);
    EXPECT_EQ(refused, nullptr);

    void* extra = nullptr;
    ASSERT_EQ(host.call(kZInstanceOpen, &extra, groupHandle(1), kOneLayer), 1);
    EXPECT_EQ(placed.node()->instances.size(), 2u);
    EXPECT_EQ(host.call(kZInstanceClose, &extra), 1);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(host.call(kZInstanceClose, &extra), 1);
    EXPECT_EQ(placed.node()->instances.size(), 1u);
}

TEST(ModuleEntry, PatchEntriesWaitForTheVideoOutput)
{
    FakeHost host;
    void* patch = nullptr;
    ASSERT_EQ(host.call(kZPatchOpen, &patch), 1);
    auto* data = static_cast<PatchData*>(patch);
    ZVideoOutputControlAPI& control = data->controlRecord;
    uint32_t color = 7;
    control.SetBackgroundColor(nullptr, 0xFF102030, data);
    EXPECT_EQ(control.GetBackgroundColor(nullptr, &color, data), 0);
    EXPECT_EQ(color, 7u);
    EXPECT_EQ(data->settings.BackgroundColor, 0u);

    void* group = nullptr;
    ASSERT_EQ(host.call(kZGroupOpen, &group, groupHandle(1)), 1);
    ASSERT_NE(data->videoOutput, nullptr);
    control.SetBackgroundColor(nullptr, 0xFF102030, data);
    EXPECT_EQ(control.GetBackgroundColor(nullptr, &color, data), 1);
    EXPECT_EQ(color, 0xFF102030u);
    EXPECT_EQ(control.GetBackgroundColor(nullptr, nullptr, data), 0);
    EXPECT_EQ(control.GetBackgroundColor(nullptr, &color, nullptr), 0);
    control.SetCameraDistance(nullptr, 3.5f, data);
    control.SetScissorRect(nullptr, 1, 2, 3, 4, data);
    EXPECT_EQ(data->settings.CameraDistance, 3.5f);
    EXPECT_EQ(data->settings.ScissorRect[3], 4.0f);
    control.SetCameraDistance(nullptr, 1.0f, nullptr); // null user data: nothing

    EXPECT_EQ(host.call(kZGroupClose, &group), 1);
    EXPECT_TRUE(data->groupNodes.empty());
    EXPECT_EQ(host.call(kZPatchClose, &patch), 1);
    EXPECT_EQ(host.call(kZPatchClose, &patch), 1);
}

TEST(ModuleEntry, GroupEntriesChangeTheNodeRecord)
{
    Placed placed(kOneLayer);
    ZGroupVideoOutputControlAPI& api = placed.node()->control;
    MNodeSetupData& s = placed.node()->setup;
    void* node = placed.node();
    api.SetRect(nullptr, 0.25f, 0.5f, 0.5f, 0.25f, node);
    EXPECT_EQ(s.PositionLeft, 0.25);
    EXPECT_EQ(s.PositionTop, 0.5);
    EXPECT_EQ(s.PositionRight, 0.75);
    EXPECT_EQ(s.PositionBottom, 0.75);
    float x, y, w, h;
    EXPECT_EQ(api.GetRect(nullptr, &x, &y, &w, &h, node), 1);
    EXPECT_EQ(std::vector<float>({x, y, w, h}), std::vector<float>({0.25f, 0.5f, 0.5f, 0.25f}));
    EXPECT_EQ(api.GetRect(nullptr, nullptr, nullptr, nullptr, nullptr, node), 1);
    api.SetVisible(nullptr, 0, node);
    EXPECT_EQ(s.Muted, 1);
    EXPECT_EQ(api.GetVisible(nullptr, node), 0);
    api.SetFreezeFrame(nullptr, 9, node);
    EXPECT_EQ(s.FreezeFrame, 1);
    const float axis[3] = {0, 0, 1};
    api.SetRotation1(nullptr, 1.0f, axis, node);
    EXPECT_FALSE(s.TransformationMatrix.isIdentity);
    api.SetConstantColor(nullptr, 0.5f, 0.25f, 0.125f, 1, node);
    float a, r, g, b;
    EXPECT_EQ(api.GetConstantColor(nullptr, &a, &r, &g, &b, node), 1);
    EXPECT_EQ(std::vector<float>({a, r, g, b}), std::vector<float>({0.5f, 0.25f, 0.125f, 1}));
    EXPECT_EQ(api.GetVisible(nullptr, nullptr), 0);
    EXPECT_EQ(api.GetRect(nullptr, &x, &y, &w, &h, nullptr), 0);

    // A child group's index marks its parent's children for sorting.
    placed.host.parent = groupHandle(1);
    void* child = nullptr;
    ASSERT_EQ(placed.host.call(kZGroupOpen, &child, groupHandle(2)), 1);
    auto* childNode = static_cast<GroupNode*>(child);
    EXPECT_EQ(childNode->parent, placed.node());
    childNode->control.SetLayerIndex(nullptr, 4, childNode);
    int32_t index = 0;
    EXPECT_EQ(childNode->control.GetLayerIndex(nullptr, &index, childNode), 1);
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(placed.node()->childrenNeedSort);
    EXPECT_EQ(placed.patchData()->rootGroupNode, placed.node());
    placed.host.call(kZGroupClose, &child);
}

TEST(ModuleEntry, ModuleEntriesChangeLayerRecords)
{
    Placed placed(kSixLayers);
    ZModuleVideoOutputAPI& api = placed.api();
    void* m = placed.module();

    api.SetLayerRotation(1, 0.25f, m);
    EXPECT_FLOAT_EQ(placed.layer(1).RotationZ, static_cast<float>(std::numbers::pi / 2));
    float turns = 0;
    EXPECT_EQ(api.GetLayerRotation(1, &turns, m), 1);
    EXPECT_FLOAT_EQ(turns, 0.25f);

    api.SetLayerAlphaMode(2, 2, 0, 1, m);
    EXPECT_EQ(placed.layer(2).UseAlphaChannel, 1);
    EXPECT_EQ(placed.layer(2).UseAlphaController, 0);
    EXPECT_EQ(placed.layer(2).UseAlphaLayer, 1);
    ZBool channel = 9, controller = 9;
    EXPECT_EQ(api.GetLayerAlphaMode(2, &channel, &controller, nullptr, m), 1);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(controller, 0);

    placed.layer(2).UserTag = Z_CODE('m', 'd', 'i', 'a');
    placed.layer(5).UserTag = Z_CODE('m', 'd', 'i', 'a');
    EXPECT_EQ(api.GetTaggedLayerIndex(Z_CODE('m', 'd', 'i', 'a'), m), 2);
    EXPECT_EQ(api.GetTaggedLayerIndex(Z_CODE('n', 'o', 'n', 'e'), m), -1);
    EXPECT_EQ(api.GetTaggedLayerIndex(Z_CODE('m', 'd', 'i', 'a'), nullptr), -1);

    api.SetLayerPosition(3, 0.1f, 0.2f, 0.3f, 0.4f, m);
    EXPECT_DOUBLE_EQ(placed.layer(3).PositionTop, 0.2f);
    EXPECT_DOUBLE_EQ(placed.layer(3).PositionLeft, 0.1f);

    api.SetLayerTextureClientStorage(0, 1, m);
    EXPECT_EQ(placed.layer(0).NoClientStorage, 0);
    api.SetLayerTextureClientStorage(0, 0, m);
    EXPECT_EQ(placed.layer(0).NoClientStorage, 1);
    api.SetLayerVisible(4, 0, m);
    EXPECT_EQ(api.GetLayerVisible(4, m), 0);
    EXPECT_EQ(api.GetLayerVisible(3, m), 1);

    // Layer numbers out of range, and no instance, change and answer nothing.
    const MLayerSetupData before = placed.layer(5);
    for (uint32_t layer : {uint32_t(-1), 6u}) {
        api.SetLayerPosition(layer, 9, 9, 9, 9, m);
        api.SetLayerRotation(layer, 1, m);
        api.SetLayerConstantColor(layer, 0, 0, 0, 0, m);
        float v = 3;
        EXPECT_EQ(api.GetLayerRotation(layer, &v, m), 0);
        EXPECT_EQ(api.GetLayerPosition(layer, &v, &v, &v, &v, m), 0);
        EXPECT_EQ(v, 3.0f);
    }
    api.SetLayerPosition(5, 9, 9, 9, 9, nullptr);
    EXPECT_EQ(std::memcmp(&before, &placed.layer(5), sizeof before), 0);

    api.SetModuleIndex(3, m);
    int32_t index = 0;
    EXPECT_EQ(api.GetModuleIndex(&index, m), 1);
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(placed.node()->instancesNeedSort);
    EXPECT_EQ(api.GetModuleIndex(&index, nullptr), 0);
}

TEST(ModuleEntry, ParameterTableAnswersItsKeys)
{
    Placed placed(kThreeLayers);
    MSetupData& setup = *placed.module()->setup;
    placed.node()->instancesNeedSort = false;
    const QString moduleIndex = QStringLiteral("ModuleIndex"), rotation = QStringLiteral("Rotation"),
                  top = QStringLiteral("PositionTop"), muted = QStringLiteral("Muted"),
                  color = QStringLiteral("FilterColor");
    const QVariant seven(7), quarter(0.25), yes(true), text(QStringLiteral("x"));
    struct Case {
        const QString* key;
        const QVariant* value;
        ZBool answer;
    } cases[] = {{&moduleIndex, &seven, 1}, {&rotation, &quarter, 0}, {&top, &quarter, 1}, {&muted, &yes, 1},
                 {&top, &text, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SetSetupParameter(&setup, c.key, c.value), c.answer) << c.key->toStdString();
    EXPECT_EQ(setup.ModuleIndex, 7);
    EXPECT_TRUE(placed.node()->instancesNeedSort);
    EXPECT_EQ(setup.PositionTop, 0.25); // the text left it alone
    EXPECT_EQ(setup.Muted, 1);
    EXPECT_EQ(SetSetupParameter(nullptr, &moduleIndex, &seven), 0);

    std::unique_ptr<QVariant> index(CopySetupParameter(&setup, &moduleIndex));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->toUInt(), 7u);
    std::unique_ptr<QVariant> filter(CopySetupParameter(&setup, &color));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->typeId(), QMetaType::QColor);
    EXPECT_EQ(std::unique_ptr<QVariant>(CopySetupParameter(&setup, &rotation)), nullptr);
    // Through the published record too.
    ZParameterAPI& record = setup.parameterRecord;
    record.SetParameter(record.instance, &top, &seven);
    EXPECT_EQ(setup.PositionTop, 7.0);
    EXPECT_EQ(record.CopySavedParameters, nullptr);
}
