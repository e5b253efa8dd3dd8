// Setup records saved and restored through a dictionary double that logs every call in order.
#include "SetupData.h"

#include "Zephron/ZephronInternal.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

using namespace Lumivane;

namespace {

struct Node {
    bool array = false;
    std::map<std::string, std::variant<bool, int64_t, double, std::vector<double>>> values;
    std::map<std::string, std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Node>> items;
};

// The double's state; one test at a time uses it.
struct Log {
    std::vector<std::string> calls;
    bool refuseArrays = false;
    int32_t setInt64Answer = 12345; // what a host might answer; never an index
} gSetupLog;

Node* node(ZDictionary* d)
{
    return reinterpret_cast<Node*>(d);
}
ZDictionary* handle(Node* n)
{
    return reinterpret_cast<ZDictionary*>(n);
}

template <typename T>
T value(ZDictionary* d, const char* key, T fallback)
{
    auto it = node(d)->values.find(key);
    if (it == node(d)->values.end())
        return fallback;
    if (auto* v = std::get_if<T>(&it->second))
        return *v;
    return fallback;
}

const ZDictionaryAPI kDouble = [] {
    ZDictionaryAPI api {};
    api.NewChildArray = [](ZDictionary* d, const char* key) -> ZDictionary* {
        gSetupLog.calls.push_back(std::string("NewChildArray ") + key);
        if (gSetupLog.refuseArrays)
            return nullptr;
        auto& child = node(d)->children[key];
        child = std::make_unique<Node>();
        child->array = true;
        return handle(child.get());
    };
    api.AddChildDictionary = [](ZDictionary* parent, const char* name) -> ZDictionary* {
        gSetupLog.calls.push_back(std::string("AddChildDictionary ") + name);
        auto made = std::make_unique<Node>();
        Node* raw = made.get();
        if (node(parent)->array)
            node(parent)->items.push_back(std::move(made));
        else
            node(parent)->children[name] = std::move(made);
        return handle(raw);
    };
    api.GetChild = [](ZDictionary* d, const char* key) -> ZDictionary* {
        auto it = node(d)->children.find(key);
        return it == node(d)->children.end() ? nullptr : handle(it->second.get());
    };
    api.Count = [](ZDictionary* a) { return static_cast<int32_t>(node(a)->items.size()); };
    api.ItemAt = [](ZDictionary* a, int32_t i) { return handle(node(a)->items.at(static_cast<size_t>(i)).get()); };
    api.GetBool = [](ZDictionary* d, const char* key) -> int32_t { return value<bool>(d, key, false); };
    api.GetInt64 = [](ZDictionary* d, const char* key) { return value<int64_t>(d, key, 0); };
    api.GetDouble = [](ZDictionary* d, const char* key) { return value<double>(d, key, 0.0); };
    api.GetDoubleArray = [](ZDictionary* d, const char* key, double* buffer, int32_t* count) {
        const auto values = value<std::vector<double>>(d, key, {});
        for (int32_t i = 0; i < *count && i < static_cast<int32_t>(values.size()); ++i)
            buffer[i] = values[static_cast<size_t>(i)];
        *count = static_cast<int32_t>(values.size());
    };
    api.SetBool = [](ZDictionary* d, const char* key, ZBool v) {
        gSetupLog.calls.push_back(std::string("SetBool ") + key);
        node(d)->values[key] = v != 0;
    };
    api.SetInt64 = [](ZDictionary* d, const char* key, int64_t v) {
        gSetupLog.calls.push_back(std::string("SetInt64 ") + key);
        node(d)->values[key] = v;
        return gSetupLog.setInt64Answer;
    };
    api.SetDouble = [](ZDictionary* d, const char* key, double v) {
        gSetupLog.calls.push_back(std::string("SetDouble ") + key);
        node(d)->values[key] = v;
    };
    api.SetDoubleArray = [](ZDictionary* d, const char* key, const double* v, int32_t n) {
        gSetupLog.calls.push_back(std::string("SetDoubleArray ") + key);
        node(d)->values[key] = std::vector<double>(v, v + n);
    };
    return api;
}();

class SetupRecords : public ::testing::Test {
protected:
    void SetUp() override { gSetupLog = Log {}; }
    ZDictionary* root() { return handle(&mRoot); }
    Node mRoot;
};

std::vector<std::string> nodeKeys(bool withMatrix)
{
    std::vector<std::string> keys = {"SetBool Muted",       "SetDouble PositionTop",    "SetDouble PositionLeft",
                                     "SetDouble PositionBottom", "SetDouble PositionRight", "SetDouble FilterAlpha",
                                     "SetDouble FilterRed", "SetDouble FilterGreen",    "SetDouble FilterBlue",
                                     "SetDouble Rotation"};
    if (withMatrix)
        keys.push_back("SetDoubleArray TransformationMatrix");
    return keys;
}

} // namespace

TEST_F(SetupRecords, InstanceKeysFollowTheirOrderAndKeepTheIndex)
{
    MSetupData setup(nullptr, nullptr, Z_CODE('v', 'o', 0, 2), 2);
    setup.ModuleIndex = 3;
    setup.layers[0].UserTag = -1;
    setup.layers[1].IsShadow = 1;
    setup.layers[1].TransformationMatrix.SetScale(2, 2, 1);
    ASSERT_EQ(SaveInstanceSetup(&setup, root(), &kDouble), 1);
    EXPECT_EQ(setup.ModuleIndex, 3); // not what the host answered to SetInt64

    std::vector<std::string> expected = {"SetInt64 ModuleIndex", "NewChildArray 2DLayers"};
    for (int layer = 0; layer < 2; ++layer) {
        expected.push_back("AddChildDictionary 2D");
        for (const std::string& key : nodeKeys(layer == 1))
            expected.push_back(key);
        if (layer == 1)
            expected.push_back("SetBool IsShadow");
        for (const char* key : {"SetInt64 UserTag", "SetDouble AlphaThresholdForClick", "SetDouble AlphaThresholdForMouse",
                                "SetBool UseAlphaChannel", "SetBool UseAlphaController", "SetBool UseAlphaLayer",
                                "SetBool UseRotationController", "SetBool PremultipliedAlpha", "SetBool UseScissoring",
                                "SetBool UseMipMapping"})
            expected.push_back(key);
    }
    EXPECT_EQ(gSetupLog.calls, expected);
    Node& first = *mRoot.children.at("2DLayers")->items.at(0);
    EXPECT_EQ(std::get<int64_t>(first.values.at("UserTag")), 4294967295LL);

    MSetupData back(nullptr, nullptr, Z_CODE('v', 'o', 0, 2), 2);
    ASSERT_EQ(RestoreInstanceSetup(&back, root(), &kDouble), 1);
    EXPECT_EQ(back.ModuleIndex, 3);
    EXPECT_EQ(back.layers[0].UserTag, -1);
    EXPECT_EQ(back.layers[1].IsShadow, 1);
    EXPECT_EQ(back.layers[1].TransformationMatrix.m[0], 2.0f);
    EXPECT_FALSE(back.layers[1].TransformationMatrix.isIdentity);
}

TEST_F(SetupRecords, SaveStopsWhenNoArrayCanBeMade)
{
    gSetupLog.refuseArrays = true;
    MSetupData setup(nullptr, nullptr, Z_CODE('v', 'o', 0, 1), 1);
    EXPECT_EQ(SaveInstanceSetup(&setup, root(), &kDouble), 0);
    EXPECT_EQ(gSetupLog.calls, (std::vector<std::string> {"SetInt64 ModuleIndex", "NewChildArray 2DLayers"}));
    EXPECT_EQ(SaveInstanceSetup(&setup, nullptr, &kDouble), 0);
    EXPECT_EQ(RestoreInstanceSetup(nullptr, root(), &kDouble), 0);
}

TEST_F(SetupRecords, RestoreTakesAsManyLayersAsBothHave)
{
    // Three saved layers with tags 10, 11, 12.
    MSetupData three(nullptr, nullptr, Z_CODE('v', 'o', 1, 2), 3);
    for (int i = 0; i < 3; ++i)
        three.layers[i].UserTag = 10 + i;
    ASSERT_EQ(SaveInstanceSetup(&three, root(), &kDouble), 1);
    for (uint32_t count : {1u, 2u, 4u}) {
        MSetupData setup(nullptr, nullptr, Z_CODE('v', 'o', 0, 1), count);
        for (uint32_t i = 0; i < count; ++i)
            setup.layers[i].UserTag = 99;
        ASSERT_EQ(RestoreInstanceSetup(&setup, root(), &kDouble), 1);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(setup.layers[i].UserTag, i < 3 ? static_cast<int32_t>(10 + i) : 99) << count << " " << i;
    }
}

TEST_F(SetupRecords, NodeValuesAsStoredAndRead)
{
    MNodeSetupData record;
    record.Reset();
    record.RotationZ = static_cast<float>(-std::numbers::pi / 2);
    record.Save(root(), &kDouble);
    EXPECT_FLOAT_EQ(static_cast<float>(std::get<double>(mRoot.values.at("Rotation"))), 0.25f);
    EXPECT_EQ(gSetupLog.calls, nodeKeys(false)); // the identity writes no matrix, no shadow is no key

    struct Case {
        const char* name;
        std::vector<double> matrix;
        double constantAlpha;
        bool identity;
        float filter[4];
    } cases[] = {
        {"15 values", std::vector<double>(15, 2.0), 0.5, true, {0.5f, 1, 1, 1}},
        {"17 values", std::vector<double>(17, 2.0), 0, true, {0.25f, 0.5f, 0.75f, 0.125f}},
        {"16 values", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1}, 0.5, false, {0.5f, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Node stored;
        stored.values["Rotation"] = 0.25;
        stored.values["TransformationMatrix"] = c.matrix;
        stored.values["ConstantAlpha"] = c.constantAlpha;
        stored.values["FilterAlpha"] = 0.25;
        stored.values["FilterRed"] = 0.5;
        stored.values["FilterGreen"] = 0.75;
        stored.values["FilterBlue"] = 0.125;
        MNodeSetupData back;
        back.Reset();
        back.FreezeFrame = 1;
        back.ZOffset = 4;
        back.UniformScale = 3;
        back.RotationX = 1;
        back.Restore(handle(&stored), &kDouble);
        EXPECT_EQ(back.TransformationMatrix.isIdentity, c.identity ? 1 : 0) << c.name;
        EXPECT_EQ(back.TransformationMatrix.isScaleTranslate, 1) << c.name;
        EXPECT_FLOAT_EQ(back.RotationZ, static_cast<float>(-std::numbers::pi / 2)) << c.name;
        const float filter[4] = {back.FilterAlpha, back.FilterRed, back.FilterGreen, back.FilterBlue};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(filter[i], c.filter[i]) << c.name << " " << i;
        // Kept: freeze frame and z; reset: what is never stored.
        EXPECT_EQ(back.FreezeFrame, 1);
        EXPECT_EQ(back.ZOffset, 4.0f);
        EXPECT_EQ(back.UniformScale, 1.0f);
        EXPECT_EQ(back.RotationX, 0.0f);
    }
}

TEST_F(SetupRecords, LayerRestoreKeepsWhatIsNotStored)
{
    MLayerSetupData layer;
    layer.Reset();
    layer.ResetLayer();
    layer.UseNearestFiltering = 1;
    layer.NoClientStorage = 1;
    layer.UseMipMapping = 1;
    layer.Save(root(), &kDouble);
    MLayerSetupData back;
    back.Reset();
    back.ResetLayer();
    back.NoClientStorage = 1;
    back.Restore(root(), &kDouble);
    EXPECT_EQ(back.UseMipMapping, 1);
    EXPECT_EQ(back.UseNearestFiltering, 0);
    EXPECT_EQ(back.NoClientStorage, 1);
    EXPECT_EQ(back.AlphaThresholdForClick, 1.0f);
}

TEST_F(SetupRecords, PatchSettingsSurviveAReload)
{
    PatchSettings settings;
    settings.BackgroundColor = 0xFF204060;
    ASSERT_EQ(SavePatchSettings(&settings, root(), &kDouble), 1);
    EXPECT_EQ(std::get<int64_t>(mRoot.children.at("VideoOutput")->values.at("BackgroundColor")), 0xFF204060LL);
    PatchSettings back;
    ASSERT_EQ(RestorePatchSettings(&back, root(), &kDouble), 1);
    EXPECT_EQ(back.BackgroundColor, 0xFF204060u);
    EXPECT_EQ(back.CameraDistance, 5.0f);
    EXPECT_EQ(back.SafeAreaMaskColor, 0x8F8F8F8Fu);
    Node empty;
    EXPECT_EQ(RestorePatchSettings(&back, handle(&empty), &kDouble), 1);
    EXPECT_EQ(back.BackgroundColor, 0xFF204060u);
    EXPECT_EQ(RestorePatchSettings(nullptr, root(), &kDouble), 0);
}

// The engine's own dictionaries: what the records save becomes property-list values and comes back.
TEST(EngineDictionaries, SetupTravelsAsPropertyListValues)
{
    MSetupData setup(nullptr, nullptr, Z_CODE('v', 'o', 0, 2), 2);
    setup.ModuleIndex = 5;
    setup.layers[1].UserTag = -1;
    setup.layers[1].RotationZ = static_cast<float>(std::numbers::pi); // half a turn back
    setup.layers[1].UseScissoring = 1;
    const QVariantMap saved = ZephronInternal::saveSettings(&setup.saveRecord);
    EXPECT_EQ(saved.value(QStringLiteral("ModuleIndex")).toLongLong(), 5);
    const QVariantList layers = saved.value(QStringLiteral("2DLayers")).toList();
    ASSERT_EQ(layers.size(), 2);
    const QVariantMap second = layers[1].toMap();
    EXPECT_EQ(second.value(QStringLiteral("UserTag")).toLongLong(), 4294967295LL);
    EXPECT_FLOAT_EQ(second.value(QStringLiteral("Rotation")).toFloat(), -0.5f);
    EXPECT_EQ(second.value(QStringLiteral("UseScissoring")).typeId(), QMetaType::Bool);
    EXPECT_FALSE(second.contains(QStringLiteral("TransformationMatrix")));

    // Back, with a matrix of 17 values on the first layer and a proper one on the second.
    QVariantMap stored = saved;
    QVariantMap first = layers[0].toMap();
    first.insert(QStringLiteral("TransformationMatrix"), QVariantList(17, 2.0));
    QVariantMap other = second;
    other.insert(QStringLiteral("TransformationMatrix"),
                 QVariantList {2.0, 0, 0, 0, 0, 2.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0});
    stored.insert(QStringLiteral("2DLayers"), QVariantList {first, other});
    MSetupData back(nullptr, nullptr, Z_CODE('v', 'o', 0, 2), 2);
    ZephronInternal::restoreSettings(&back.saveRecord, stored);
    EXPECT_EQ(back.ModuleIndex, 5);
    EXPECT_TRUE(back.layers[0].TransformationMatrix.isIdentity);
    EXPECT_FALSE(back.layers[1].TransformationMatrix.isIdentity);
    EXPECT_EQ(back.layers[1].TransformationMatrix.m[5], 2.0f);
    EXPECT_EQ(back.layers[1].UserTag, -1);
    EXPECT_FLOAT_EQ(back.layers[1].RotationZ, static_cast<float>(std::numbers::pi));
    EXPECT_EQ(back.layers[1].UseScissoring, 1);
}
