#include "SetupData.h"

#include "ModuleInstance.h"
#include "ModuleView.h"
#include "ValueReaders.h"

#include <QColor>
#include <QVariant>

#include <cmath>
#include <numbers>

namespace Lumivane {

namespace {

constexpr double kSetupTwoPi = 2.0 * std::numbers::pi;

// 32-bit integers travel as 64-bit ones with a zero high half and come back as their low 32 bits.
int64_t widen(int32_t value)
{
    return static_cast<int64_t>(static_cast<uint32_t>(value));
}
int32_t narrow(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace

// ---- Patch settings ----

PatchSettings::PatchSettings()
    : BackgroundColor(0), ClippingEnabled(0), ScissorRect {0, 0, 0, 0}, CameraDistance(5.0f),
      BackgroundUsesScissoring(0), TVSafeAreaEnabled(0), SafeAreaMaskColor(0x8F8F8F8F),
      SafeAreaOutlineColor(0xFFFF0000), SafeAreaRect {0.099f, 0.099f, 0.802f, 0.802f}, saveRecord {}
{
    saveRecord.header = {Z_CODE('p', 's', 'a', 'v'), Z_CODE('t', 'a', 'w', 'v'), 1, 1};
    saveRecord.instance = this;
    saveRecord.Save = SavePatchSettings;
    saveRecord.Restore = RestorePatchSettings;
}

ZBool SavePatchSettings(void* settings, ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    if (!settings || !dictionary || !api)
        return 0;
    if (ZDictionary* child = api->AddChildDictionary(dictionary, "VideoOutput"))
        api->SetInt64(child, "BackgroundColor", static_cast<int64_t>(static_cast<PatchSettings*>(settings)->BackgroundColor));
    return 1;
}

// Reads back what SavePatchSettings wrote, so the background colour survives a reload.
ZBool RestorePatchSettings(void* settings, ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    if (!settings || !dictionary || !api)
        return 0;
    if (ZDictionary* child = api->GetChild(dictionary, "VideoOutput"))
        static_cast<PatchSettings*>(settings)->BackgroundColor =
            static_cast<uint32_t>(api->GetInt64(child, "BackgroundColor"));
    return 1;
}

// ---- Node records ----

void MNodeSetupData::Reset()
{
    FreezeFrame = 0;
    TransformationMatrix.Init(false);
    ResetPlacement();
}

void MNodeSetupData::ResetPlacement()
{
    Muted = 0;
    PositionTop = PositionLeft = 0;
    PositionBottom = PositionRight = 1;
    RotationCenter[0] = RotationCenter[1] = 0.5f;
    RotationCenter[2] = 0;
    RotationX = RotationY = RotationZ = 0;
    AxisAngle = 0;
    Axis[0] = Axis[1] = 0;
    Axis[2] = 1;
    UniformScale = 1;
    ZOffset = 0;
    FilterAlpha = FilterRed = FilterGreen = FilterBlue = 1;
    IsShadow = 0;
}

void MNodeSetupData::SetRect(float x, float y, float width, float height)
{
    PositionLeft = x;
    PositionTop = y;
    PositionBottom = static_cast<float>(y + height);
    PositionRight = static_cast<float>(x + width);
}

void MNodeSetupData::GetRect(float* x, float* y, float* width, float* height) const
{
    if (x)
        *x = static_cast<float>(PositionLeft);
    if (y)
        *y = static_cast<float>(PositionTop);
    if (width)
        *width = static_cast<float>(PositionRight - PositionLeft);
    if (height)
        *height = static_cast<float>(PositionBottom - PositionTop);
}

void MNodeSetupData::Save(ZDictionary* dictionary, const ZDictionaryAPI* api) const
{
    api->SetBool(dictionary, "Muted", static_cast<ZBool>(Muted & 0xFF));
    api->SetDouble(dictionary, "PositionTop", PositionTop);
    api->SetDouble(dictionary, "PositionLeft", PositionLeft);
    api->SetDouble(dictionary, "PositionBottom", PositionBottom);
    api->SetDouble(dictionary, "PositionRight", PositionRight);
    api->SetDouble(dictionary, "FilterAlpha", FilterAlpha);
    api->SetDouble(dictionary, "FilterRed", FilterRed);
    api->SetDouble(dictionary, "FilterGreen", FilterGreen);
    api->SetDouble(dictionary, "FilterBlue", FilterBlue);
    // Stored in turns with the opposite sign.
    api->SetDouble(dictionary, "Rotation", -static_cast<double>(RotationZ) / kSetupTwoPi);
    if (!TransformationMatrix.isIdentity) {
        double values[16];
        for (int i = 0; i < 16; ++i)
            values[i] = TransformationMatrix.m[i];
        api->SetDoubleArray(dictionary, "TransformationMatrix", values, 16);
    }
    if (IsShadow)
        api->SetBool(dictionary, "IsShadow", 1);
}

void MNodeSetupData::Restore(ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    Muted = api->GetBool(dictionary, "Muted") ? 1 : 0;
    PositionTop = api->GetDouble(dictionary, "PositionTop");
    PositionLeft = api->GetDouble(dictionary, "PositionLeft");
    PositionBottom = api->GetDouble(dictionary, "PositionBottom");
    PositionRight = api->GetDouble(dictionary, "PositionRight");
    RotationCenter[0] = RotationCenter[1] = 0.5f;
    RotationCenter[2] = 0;
    UniformScale = 1;
    AxisAngle = 0;
    Axis[0] = Axis[1] = 0;
    Axis[2] = 1;
    RotationX = RotationY = 0;
    RotationZ = static_cast<float>(-kSetupTwoPi * api->GetDouble(dictionary, "Rotation"));
    TransformationMatrix.Reset();
    double values[16] = {};
    int32_t count = 16;
    api->GetDoubleArray(dictionary, "TransformationMatrix", values, &count);
    if (count == 16)
        TransformationMatrix.SetElements(values);
    const double alpha = api->GetDouble(dictionary, "ConstantAlpha");
    FilterAlpha = static_cast<float>(alpha);
    if (alpha != 0) {
        FilterRed = FilterGreen = FilterBlue = 1;
    } else {
        FilterAlpha = static_cast<float>(api->GetDouble(dictionary, "FilterAlpha"));
        FilterRed = static_cast<float>(api->GetDouble(dictionary, "FilterRed"));
        FilterGreen = static_cast<float>(api->GetDouble(dictionary, "FilterGreen"));
        FilterBlue = static_cast<float>(api->GetDouble(dictionary, "FilterBlue"));
    }
    IsShadow = api->GetBool(dictionary, "IsShadow") ? 1 : 0;
}

ZBool SaveNodeSetup(void* record, ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    if (!record || !dictionary || !api)
        return 0;
    static_cast<MNodeSetupData*>(record)->Save(dictionary, api);
    return 1;
}

ZBool RestoreNodeSetup(void* record, ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    if (!record || !dictionary || !api)
        return 0;
    static_cast<MNodeSetupData*>(record)->Restore(dictionary, api);
    return 1;
}

// ---- Layer records ----

void MLayerSetupData::ResetLayer()
{
    ResetPlacement();
    UserTag = 0;
    AlphaThresholdForClick = AlphaThresholdForMouse = 1.0f;
    UseAlphaChannel = UseAlphaController = UseAlphaLayer = 1;
    UseRotationController = 0;
    PremultipliedAlpha = 0;
    UseMipMapping = 0;
    UseScissoring = 0;
    NoClientStorage = 0;
    UseNearestFiltering = 0;
    SetButton = nullptr;
}

namespace {

// The switches a layer saves, in the order they are written.
constexpr std::pair<const char*, int32_t MLayerSetupData::*> kLayerSwitches[] = {
    {"UseAlphaChannel", &MLayerSetupData::UseAlphaChannel},
    {"UseAlphaController", &MLayerSetupData::UseAlphaController},
    {"UseAlphaLayer", &MLayerSetupData::UseAlphaLayer},
    {"UseRotationController", &MLayerSetupData::UseRotationController},
    {"PremultipliedAlpha", &MLayerSetupData::PremultipliedAlpha},
    {"UseScissoring", &MLayerSetupData::UseScissoring},
    {"UseMipMapping", &MLayerSetupData::UseMipMapping},
};

} // namespace

void MLayerSetupData::Save(ZDictionary* dictionary, const ZDictionaryAPI* api) const
{
    MNodeSetupData::Save(dictionary, api);
    api->SetInt64(dictionary, "UserTag", widen(UserTag));
    api->SetDouble(dictionary, "AlphaThresholdForClick", AlphaThresholdForClick);
    api->SetDouble(dictionary, "AlphaThresholdForMouse", AlphaThresholdForMouse);
    for (const auto& [key, field] : kLayerSwitches)
        api->SetBool(dictionary, key, static_cast<ZBool>(this->*field & 0xFF));
}

void MLayerSetupData::Restore(ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    MNodeSetupData::Restore(dictionary, api);
    UserTag = narrow(api->GetInt64(dictionary, "UserTag"));
    AlphaThresholdForClick = static_cast<float>(api->GetDouble(dictionary, "AlphaThresholdForClick"));
    AlphaThresholdForMouse = static_cast<float>(api->GetDouble(dictionary, "AlphaThresholdForMouse"));
    for (const auto& [key, field] : kLayerSwitches)
        this->*field = api->GetBool(dictionary, key) ? 1 : 0;
}

// ---- Instance setup ----

namespace {

void setParameterEntry(void* setup, const QString* key, const QVariant* value)
{
    SetSetupParameter(setup, key, value);
}

} // namespace

MSetupData::MSetupData(ModuleInstance* owner_, ZModuleCall* call, ZCode typeCode, uint32_t count)
    : layerCount(count), owner(owner_)
{
    Reset();
    viewRecord.header = {Z_CODE('i', 'v', 'u', 'w'), typeCode, 2, 1};
    viewRecord.OpenView = OpenModuleView;
    viewRecord.CloseView = CloseModuleView;
    viewRecord.Nothing = [](const ZUserInterfaceAPI*, void*) {};
    viewRecord.instance = this;
    saveRecord.header = {Z_CODE('i', 's', 'a', 'v'), typeCode, 1, 1};
    saveRecord.instance = this;
    saveRecord.Save = SaveInstanceSetup;
    saveRecord.Restore = RestoreInstanceSetup;
    parameterRecord.header = {Z_CODE('c', 't', 'r', 'l'), Z_CODE('i', 'p', 'r', 'm'), 2, 1};
    parameterRecord.instance = this;
    parameterRecord.SetParameter = setParameterEntry;
    parameterRecord.CopyParameter = CopySetupParameter;
    if (call && call->services && call->services->Publish) {
        call->services->Publish(call, &viewRecord.header);
        call->services->Publish(call, &saveRecord.header);
        call->services->Publish(call, &parameterRecord.header);
    }
    hostContext = call && call->moduleServices ? call->moduleServices->context : nullptr;
    layers = std::make_unique<MLayerSetupData[]>(layerCount);
    for (uint32_t i = 0; i < layerCount; ++i)
        layers[i].Reset();
    ResetLayers();
}

MSetupData::~MSetupData() = default;

void MSetupData::ResetLayers()
{
    for (uint32_t i = 0; i < layerCount; ++i)
        layers[i].ResetLayer();
}

ZBool SaveInstanceSetup(void* instance, ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    auto* setup = static_cast<MSetupData*>(instance);
    if (!setup || !dictionary || !api)
        return 0;
    // What SetInt64 answers is the engine's business; the index stays ours.
    api->SetInt64(dictionary, "ModuleIndex", widen(setup->ModuleIndex));
    if (setup->layers && setup->layerCount != 0) {
        ZDictionary* array = api->NewChildArray(dictionary, "2DLayers");
        if (!array)
            return 0;
        for (uint32_t i = 0; i < setup->layerCount; ++i)
            if (ZDictionary* d = api->AddChildDictionary(array, "2D"))
                setup->layers[i].Save(d, api);
    }
    return 1;
}

ZBool RestoreInstanceSetup(void* instance, ZDictionary* dictionary, const ZDictionaryAPI* api)
{
    auto* setup = static_cast<MSetupData*>(instance);
    if (!setup || !dictionary || !api)
        return 0;
    setup->ModuleIndex = narrow(api->GetInt64(dictionary, "ModuleIndex"));
    if (setup->owner)
        setup->owner->ModuleIndexChanged();
    ZDictionary* array = api->GetChild(dictionary, "2DLayers");
    if (array && setup->layers) {
        const int32_t count = api->Count(array);
        const uint32_t n = std::min(static_cast<uint32_t>(count < 0 ? 0 : count), setup->layerCount);
        for (uint32_t i = 0; i < n; ++i)
            if (ZDictionary* d = api->ItemAt(array, static_cast<int32_t>(i)))
                setup->layers[i].Restore(d, api);
    }
    return 1;
}

// ---- Parameters ----

namespace {

constexpr std::pair<const char*, double MNodeSetupData::*> kPositionKeys[] = {
    {"PositionTop", &MNodeSetupData::PositionTop},
    {"PositionLeft", &MNodeSetupData::PositionLeft},
    {"PositionBottom", &MNodeSetupData::PositionBottom},
    {"PositionRight", &MNodeSetupData::PositionRight},
};

} // namespace

ZBool SetSetupParameter(void* instance, const QString* key, const QVariant* value)
{
    auto* setup = static_cast<MSetupData*>(instance);
    if (!setup || !key || !value)
        return 0;
    if (*key == QLatin1String("Muted")) {
        setup->Muted = ReadBoolean(*value, setup->Muted != 0) ? 1 : 0;
        return 1;
    }
    for (const auto& [name, field] : kPositionKeys)
        if (*key == QLatin1String(name)) {
            setup->*field = ReadDouble(*value, setup->*field);
            return 1;
        }
    if (*key == QLatin1String("FilterColor")) {
        ReadColorComponents(*value, &setup->FilterAlpha, &setup->FilterRed, &setup->FilterGreen, &setup->FilterBlue);
        return 1;
    }
    if (*key == QLatin1String("ModuleIndex")) {
        setup->ModuleIndex = static_cast<int32_t>(ReadUInt32(*value, static_cast<uint32_t>(setup->ModuleIndex)));
        if (setup->owner)
            setup->owner->ModuleIndexChanged();
        return 1;
    }
    return 0;
}

QVariant* CopySetupParameter(void* instance, const QString* key)
{
    auto* setup = static_cast<MSetupData*>(instance);
    if (!setup || !key)
        return nullptr;
    if (*key == QLatin1String("Muted"))
        return new QVariant(MakeBoolean(setup->Muted != 0));
    for (const auto& [name, field] : kPositionKeys)
        if (*key == QLatin1String(name))
            return new QVariant(MakeDoubleNumber(setup->*field));
    if (*key == QLatin1String("FilterColor"))
        return new QVariant(MakeColor(setup->FilterAlpha, setup->FilterRed, setup->FilterGreen, setup->FilterBlue));
    if (*key == QLatin1String("ModuleIndex"))
        return new QVariant(MakeUInt32Number(static_cast<uint32_t>(setup->ModuleIndex)));
    return nullptr;
}

} // namespace Lumivane
