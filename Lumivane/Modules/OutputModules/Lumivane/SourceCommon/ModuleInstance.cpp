#include "ModuleInstance.h"

#include "GroupNode.h"
#include "ModuleEntry.h"
#include "PatchData.h"
#include "Report.h"
#include "RecordEntries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Lumivane {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

MSetupData* instanceSetupOf(void* instance)
{
    auto* module = static_cast<ModuleInstance*>(instance);
    return module ? module->setup.get() : nullptr;
}

// The layer's record, or null when there is no instance, no layer array or no such layer (negative
// numbers arrive as large unsigned ones).
MLayerSetupData* layerOf(uint32_t layer, void* instance)
{
    MSetupData* setup = instanceSetupOf(instance);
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
        if (MSetupData* setup = instanceSetupOf(instance)) {
            setup->ModuleIndex = index;
            static_cast<ModuleInstance*>(instance)->ModuleIndexChanged();
        }
    };
    r.GetModuleIndex = [](int32_t* index, void* instance) -> ZBool {
        MSetupData* setup = instanceSetupOf(instance);
        if (!setup)
            return 0;
        put(index, setup->ModuleIndex);
        return 1;
    };
    r.GetTaggedLayerIndex = [](ZCode tag, void* instance) -> int32_t {
        MSetupData* setup = instanceSetupOf(instance);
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

void instanceDoesNothing() {}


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
    if (PatchData* patch = FindPatchData(call))
        for (GroupNode* node : patch->groupNodes)
            if (node->group == call->group) {
                groupNode = node;
                node->AddInstance(this);
                break;
            }
    if (setup->layerCount != layerCount || !setup->layers)
        return;
    // Only the last layer of a YUV type has its picture input placed lower.
    const bool yuvType = (typeCode >> 16) == ((uint32_t('a') << 8) | 'r');
    for (uint32_t n = 0; n < layerCount; ++n)
        layers.push_back(std::make_unique<MLayer2DWithAlpha>(this, call, &setup->layers[n], n,
                                                             yuvType && n == layerCount - 1));
    terminals.assign(layerCount * kTerminalsPerLayer, ZTerminalInfo {});
    placements.assign(terminals.size(), TerminalPlacement {});
    int32_t row = 34;
    uint32_t count = 0;
    for (const auto& layer : layers)
        layer->DescribeTerminals(terminals.data(), placements.data(), row, count);
    layout = {static_cast<int32_t>(placements.size()), placements.data(), "VideoOutput"};
    instanceInfo.header = {Z_CODE('i', 'i', 'n', 'f'), typeCode, 1, 1};
    instanceInfo.nothing = instanceDoesNothing;
    instanceInfo.terminalLayout = &layout;
    control = controlRecord(this);
    if (call->services && call->services->Publish)
        call->services->Publish(call, &instanceInfo.header);
    call->host->terminalTable = terminals.data();
    call->host->terminalCount = static_cast<int32_t>(terminals.size());
    if (!call->services || !call->services->GetExportedAPI ||
        !call->services->GetExportedAPI(call, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 1))
        Report(call->reporter, 1, "The video output did not find the image services. It will be disabled.",
               "ModuleInstance", __LINE__);
    if (call->services && call->services->Publish)
        call->services->Publish(call, &control.header);
    ok = true;
}

void ModuleInstance::RefreshTerminalAvailability(const ZUserInterfaceAPI* ui, void* hostContext)
{
    for (const auto& layer : layers)
        layer->UpdateTerminalAvailability(ui, hostContext);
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

int32_t ModuleInstance::ResetEnables()
{
    // A layer whose enable input has an event source waits for its first event.
    for (const auto& layer : layers)
        layer->enabled = layer->enableInput.connected == 0;
    return 1;
}

int32_t ModuleInstance::StartPerforming(const ZModuleServicesAPI* services)
{
    for (const auto& layer : layers)
        if (layer->enabled && !layer->record->Muted)
            layer->SetSourcesSuspended(services, false);
    performing = true;
    return 1;
}

int32_t ModuleInstance::StopPerforming(const ZModuleServicesAPI* services)
{
    performing = false;
    for (const auto& layer : layers) {
        layer->SetSourcesSuspended(services, true);
        layer->ReleaseCachedImage();
        layer->renderer = nullptr;
    }
    return 1;
}

int32_t ModuleInstance::GetOutputValue(const ZHostContext& host)
{
    const ZCode code = host.code;
    for (const auto& layer : layers) {
        const bool x = layer->mouseXOutput.code == code, y = layer->mouseYOutput.code == code;
        if (!x && !y)
            continue;
        if (auto* request = static_cast<ZInputRequest*>(host.request)) {
            const float value = std::clamp(x ? layer->mouseX : layer->mouseY, 0.0f, 1.0f);
            ControllerValue reply;
            UnpackValueRequest(*request, reply);
            if (reply.replyA)
                *static_cast<float*>(reply.replyA) = value;
        }
        return 1;
    }
    return 0;
}

int32_t ModuleInstance::SetInputValue(const ZModuleServicesAPI* services, const ZHostContext& host)
{
    const auto* data = static_cast<const ZDataRecord*>(host.request);
    if (!data)
        return 0;
    for (const auto& layer : layers) {
        if (layer->enableInput.code != host.code)
            continue;
        if (data->dataType == Z_CODE('d', 'd', 'e', 's') && data->value) {
            const bool on = *static_cast<const uint32_t*>(data->value) == 1;
            layer->enabled = on;
            if (!layer->record->Muted)
                layer->SetSourcesSuspended(services, !on);
        }
        break;
    }
    return 1;
}

int32_t ModuleInstance::Configure(const ZModuleServicesAPI* services)
{
    if (!groupNode)
        return 0;
    OutputFormat format;
    groupNode->GetOutputFormat(format);
    for (const auto& layer : layers) {
        layer->frameContext = services && services->FrameContext ? services->FrameContext(services->context) : 0;
        layer->PrepareToPerform(services, format.frameRate, format.width, format.height, format.formatCode,
                                format.pixelAspect);
    }
    return 1;
}

void ModuleInstance::UpdateInstance(const FrameRecord& frame, CoverageList& coverage, GenericRenderer* renderer,
                                    const LayerState& parent, bool& changed)
{
    if (layers.empty() || !performing)
        return;
    const int32_t muted = setup->Muted;
    if (muted && lastMuted)
        return;
    if (muted != lastMuted)
        changed = true;
    lastMuted = muted;
    if (setup->ModuleIndex != lastModuleIndex)
        changed = true;
    lastModuleIndex = setup->ModuleIndex;
    LayerState own;
    ComposeLayerState(*setup, parent, own);
    for (const auto& layer : layers)
        layer->UpdateLayer(moduleServices, frame, coverage, renderer, own, changed);
}

void ModuleInstance::DrawInstance(GenericRenderer* renderer, int64_t frameNumber)
{
    if (!performing)
        return;
    // Layer 0 is drawn last and lies on top.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        (*it)->DrawLayer(renderer, frameNumber);
}

void ModuleInstance::TrackInstanceMouse(float x, float y, bool pressed, double time, GenericRenderer* renderer,
                                        ZMouseGlue callback, void* reference)
{
    for (const auto& layer : layers)
        layer->TrackMouse(moduleServices, x, y, pressed, time, renderer, callback, reference);
}

} // namespace Lumivane
