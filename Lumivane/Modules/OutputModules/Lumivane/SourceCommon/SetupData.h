// The records that hold everything set on a video output, and how the engine saves and restores them
// through its dictionary interface: the patch settings, one MNodeSetupData per group node, and one
// MSetupData per module instance with one MLayerSetupData per 2D layer.
#pragma once

#include "TransformationMatrix.h"

#include "Zephron/ZephronSDK.h"

#include <cstdint>
#include <memory>

namespace Lumivane {

class ModuleInstance;

struct PatchSettings {
    uint32_t BackgroundColor;
    int32_t ClippingEnabled;
    float ScissorRect[4]; // x, y, width, height
    float CameraDistance;
    int32_t BackgroundUsesScissoring;
    int32_t TVSafeAreaEnabled;
    uint32_t SafeAreaMaskColor;
    uint32_t SafeAreaOutlineColor;
    float SafeAreaRect[4];
    ZSettingsAPI saveRecord; // 'psav'

    PatchSettings();
};

ZBool SavePatchSettings(void* settings, ZDictionary* dictionary, const ZDictionaryAPI* api);
ZBool RestorePatchSettings(void* settings, ZDictionary* dictionary, const ZDictionaryAPI* api);

struct MNodeSetupData {
    int32_t Muted;
    int32_t FreezeFrame;
    double PositionTop, PositionLeft, PositionBottom, PositionRight;
    float RotationCenter[3];
    float RotationX, RotationY, RotationZ;
    float AxisAngle;
    float Axis[3];
    float UniformScale;
    float ZOffset;
    MTransformationMatrix TransformationMatrix; // keeps no inverse
    float FilterAlpha, FilterRed, FilterGreen, FilterBlue;
    int32_t IsShadow;

    // Every field to its default.
    void Reset();
    // The defaults of the fields a layer reset touches; FreezeFrame and the matrix keep their values.
    void ResetPlacement();

    // rect is x, y, width, height: y goes to the top, x to the left.
    void SetRect(float x, float y, float width, float height);
    void GetRect(float* x, float* y, float* width, float* height) const;

    void Save(ZDictionary* dictionary, const ZDictionaryAPI* api) const;
    void Restore(ZDictionary* dictionary, const ZDictionaryAPI* api);
};

struct MLayerSetupData : MNodeSetupData {
    int32_t UserTag;
    float AlphaThresholdForClick;
    float AlphaThresholdForMouse;
    int32_t UseAlphaChannel;
    int32_t UseAlphaController;
    int32_t UseAlphaLayer;
    int32_t UseRotationController;
    int32_t PremultipliedAlpha;
    int32_t UseMipMapping;
    int32_t UseScissoring;
    int32_t NoClientStorage;
    int32_t UseNearestFiltering;
    void* SetButton;

    void ResetLayer();
    void Save(ZDictionary* dictionary, const ZDictionaryAPI* api) const;
    void Restore(ZDictionary* dictionary, const ZDictionaryAPI* api);
};

// The save and restore entries of a group node's 'rsav' record; the instance word is the MNodeSetupData.
ZBool SaveNodeSetup(void* record, ZDictionary* dictionary, const ZDictionaryAPI* api);
ZBool RestoreNodeSetup(void* record, ZDictionary* dictionary, const ZDictionaryAPI* api);

// The setup holder of a module instance.
class MSetupData : public MNodeSetupData {
public:
    // Publishes 'ivuw', 'isav' and 'ctrl' 'iprm' through the call's host services.
    MSetupData(ModuleInstance* owner, ZModuleCall* call, ZCode typeCode, uint32_t layerCount);
    virtual ~MSetupData();
    MSetupData(const MSetupData&) = delete;
    MSetupData& operator=(const MSetupData&) = delete;

    void ResetLayers();
    MLayerSetupData* layer(uint32_t index) { return index < layerCount && layers ? &layers[index] : nullptr; }

    int32_t ModuleIndex = 0;
    uint32_t layerCount = 0;
    std::unique_ptr<MLayerSetupData[]> layers;
    ModuleInstance* owner = nullptr;
    ZModuleViewAPI viewRecord {}; // 'ivuw'
    ZSettingsAPI saveRecord {};
    ZParameterAPI parameterRecord {}; // 'ctrl' 'iprm'
    void* hostContext = nullptr;      // the module-level context, handed to the editor's dialogs
    void* viewWindow = nullptr;       // the open layer-list view, or null
};

ZBool SaveInstanceSetup(void* setup, ZDictionary* dictionary, const ZDictionaryAPI* api);
ZBool RestoreInstanceSetup(void* setup, ZDictionary* dictionary, const ZDictionaryAPI* api);

// The parameter table's entries: 1 when the key is handled.
ZBool SetSetupParameter(void* setup, const QString* key, const QVariant* value);
QVariant* CopySetupParameter(void* setup, const QString* key);

} // namespace Lumivane
