#include "ModuleInstance.h"

#include "GroupNode.h"
#include "ModuleEntry.h"
#include "PatchData.h"
#include "RecordEntries.h"

#include <cmath>
#include <numbers>

namespace Lumivane {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

MSetupData* setupOf(void* instance)
{
    auto* module = static_cast<ModuleInstance*>(instance);
    return module ? module->setup.get() : nullptr;
}

// The layer's record, or null when there is no instance, no layer array or no such layer (negative
// numbers arrive as large unsigned ones).
MLayerSetupData* layerOf(uint32_t layer, void* instance)
{
    MSetupData* setup = setupOf(instance);
    return setup ? setup->layer(layer) : nullptr;
}


template <typename F>
ZBool answerLayer(uint32_t layer, void* instance, F&& answer)
{
    MLayerSetupData* record = layerOf(layer, instance);
    return record ? static_cast<ZBool>(answer(*record)) : 0;
}


ZModuleVideoOutputAPI controlRecord(ModuleInstance* module)
{
    using L = MLayerSetupData;
    ZModuleVideoOutputAPI r {};
    r.header = {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1};
    r.instance = module;
    r.SetModuleIndex = [](int32_t index, void* instance) {
        if (MSetupData* setup = setupOf(instance)) {
            setup->ModuleIndex = index;
            static_cast<ModuleInstance*>(instance)->ModuleIndexChanged();
        }
    };
    r.GetModuleIndex = [](int32_t* index, void* instance) -> ZBool {
        MSetupData* setup = setupOf(instance);
        if (!setup)
            return 0;
        put(index, setup->ModuleIndex);
        return 1;
    };
    r.GetTaggedLayerIndex = [](ZCode tag, void* instance) -> int32_t {
        MSetupData* setup = setupOf(instance);
        for (uint32_t i = 0; setup && i < setup->layerCount; ++i)
            if (setup->layers[i].UserTag == static_cast<int32_t>(tag))
                return static_cast<int32_t>(i);
        return -1;
    };
    r.SetLayerPosition = [](uint32_t layer, float x, float y, float w, float h, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.SetRect(x, y, w, h); });
    };
    r.GetLayerPosition = [](uint32_t layer, float* x, float* y, float* w, float* h, void* instance) -> ZBool {
        return answerLayer(layer, instance, [&](L& s) {
            s.GetRect(x, y, w, h);
            return 1;
        });
    };
    r.SetLayerRotation = [](uint32_t layer, float turns, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.RotationZ = static_cast<float>(kTwoPi * turns); });
    };
    r.GetLayerRotation = [](uint32_t layer, float* turns, void* instance) -> ZBool {
        return answerLayer(layer, instance, [&](L& s) {
            put(turns, static_cast<float>(s.RotationZ / kTwoPi));
            return 1;
        });
    };
    r.SetLayerZ = [](uint32_t layer, float z, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.ZOffset = z; });
    };
    r.SetLayerVisible = [](uint32_t layer, ZBool flag, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.Muted = flag == 0 ? 1 : 0; });
    };
    r.GetLayerVisible = [](uint32_t layer, void* instance) -> ZBool {
        return answerLayer(layer, instance, [](L& s) { return s.Muted ^ 1; });
    };
    r.SetLayerFreezeFrame = [](uint32_t layer, ZBool flag, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.FreezeFrame = flag != 0 ? 1 : 0; });
    };
    r.GetLayerFreezeFrame = [](uint32_t layer, void* instance) -> ZBool {
        return answerLayer(layer, instance, [](L& s) { return s.FreezeFrame; });
    };
    r.SetLayerConstantColor = [](uint32_t layer, float a, float red, float g, float b, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) {
            s.FilterAlpha = a;
            s.FilterRed = red;
            s.FilterGreen = g;
            s.FilterBlue = b;
        });
    };
    r.GetLayerConstantColor = [](uint32_t layer, float* a, float* red, float* g, float* b, void* instance) -> ZBool {
        return answerLayer(layer, instance, [&](L& s) {
            put(a, s.FilterAlpha);
            put(red, s.FilterRed);
            put(g, s.FilterGreen);
            put(b, s.FilterBlue);
            return 1;
        });
    };
    r.SetLayerAlphaMode = [](uint32_t layer, ZBool channel, ZBool controller, ZBool mask, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) {
            s.UseAlphaChannel = channel != 0;
            s.UseAlphaController = controller != 0;
            s.UseAlphaLayer = mask != 0;
        });
    };
    r.GetLayerAlphaMode = [](uint32_t layer, ZBool* channel, ZBool* controller, ZBool* mask, void* instance) -> ZBool {
        return answerLayer(layer, instance, [&](L& s) {
            put(channel, static_cast<ZBool>(s.UseAlphaChannel & 0xFF));
            put(controller, static_cast<ZBool>(s.UseAlphaController & 0xFF));
            put(mask, static_cast<ZBool>(s.UseAlphaLayer & 0xFF));
            return 1;
        });
    };
    r.SetLayerMousing = [](uint32_t layer, float click, float mouse, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) {
            s.AlphaThresholdForClick = click;
            s.AlphaThresholdForMouse = mouse;
        });
    };
    r.GetLayerMousing = [](uint32_t layer, float* click, float* mouse, void* instance) -> ZBool {
        return answerLayer(layer, instance, [&](L& s) {
            put(click, s.AlphaThresholdForClick);
            put(mouse, s.AlphaThresholdForMouse);
            return 1;
        });
    };
    r.SetLayerPremultipliedAlpha = [](uint32_t layer, ZBool flag, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.PremultipliedAlpha = flag; });
    };
    r.SetLayerTextureClientStorage = [](uint32_t layer, ZBool flag, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.NoClientStorage = flag ^ 1; });
    };
    r.SetLayerUseScissoring = [](uint32_t layer, ZBool flag, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.UseScissoring = flag; });
    };
    r.SetLayerUseMipMapping = [](uint32_t layer, ZBool flag, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.UseMipMapping = flag; });
    };
    r.SetLayerUseNearestFiltering = [](uint32_t layer, ZBool flag, void* instance) {
        withTarget(layerOf(layer, instance), [&](L& s) { s.UseNearestFiltering = flag; });
    };
    return r;
}

void doNothing() {}

// A terminal code: the role's two letters in the high half, the layer number in the low half.
ZCode terminalCode(char a, char b, uint32_t layer)
{
    return Z_CODE(a, b, 0, 0) | (layer & 0xFFFF);
}

} // namespace

uint32_t LayerCountOfType(ZCode type)
{
    for (int32_t i = 0; i < kModuleTypeCount; ++i)
        if (kModuleTypeCodes[i] == type)
            return ((type >> 8) & 0xFF) + (type & 0xFF);
    return 0;
}

ModuleInstance::ModuleInstance(ZModuleCall* call, bool& ok)
{
    ok = false;
    if (!call || !call->host)
        return;
    typeCode = call->host->code;
    const uint32_t layerCount = LayerCountOfType(typeCode);
    if (layerCount == 0)
        return;
    moduleServices = call->moduleServices;
    setup = std::make_unique<MSetupData>(this, call, typeCode, layerCount);
    control = controlRecord(this);
    constexpr ZCode imag = Z_CODE('i', 'm', 'a', 'g'), ddes = Z_CODE('d', 'd', 'e', 's'), ctrl = Z_CODE('c', 't', 'r', 'l');
    for (uint32_t n = 0; n < layerCount; ++n) {
        const ZTerminalInfo layerTerminals[] = {
            {terminalCode('i', 'm', n), kZTerminalInput, imag},  {terminalCode('a', 'l', n), kZTerminalInput, imag},
            {terminalCode('e', 'n', n), kZTerminalInput, ddes},  {terminalCode('a', 'c', n), kZTerminalInput, ctrl},
            {terminalCode('a', 'r', n), kZTerminalInput, ctrl},  {terminalCode('m', 'o', n), kZTerminalOutput, ddes},
            {terminalCode('m', 'd', n), kZTerminalOutput, ddes}, {terminalCode('m', 'x', n), kZTerminalOutput, ctrl},
            {terminalCode('m', 'y', n), kZTerminalOutput, ctrl}};
        terminals.insert(terminals.end(), std::begin(layerTerminals), std::end(layerTerminals));
    }
    instanceInfo.header = {Z_CODE('i', 'i', 'n', 'f'), typeCode, 1, 1};
    instanceInfo.nothing = doNothing;
    instanceInfo.terminalLayout = terminals.data();
    if (call->services && call->services->Publish) {
        call->services->Publish(call, &control.header);
        call->services->Publish(call, &instanceInfo.header);
    }
    call->host->terminalTable = terminals.data();
    call->host->terminalCount = static_cast<int32_t>(terminals.size());
    if (PatchData* patch = FindPatchData(call))
        for (GroupNode* node : patch->groupNodes)
            if (node->group == call->group) {
                groupNode = node;
                node->AddInstance(this);
                break;
            }
    ok = true;
}

ModuleInstance::~ModuleInstance()
{
    if (groupNode)
        groupNode->RemoveInstance(this);
}

void ModuleInstance::ModuleIndexChanged()
{
    if (groupNode)
        groupNode->instancesNeedSort = true;
}

} // namespace Lumivane
