#include "PatchData.h"

#include "GroupNode.h"
#include "ModuleInstance.h"
#include "RecordEntries.h"

#include <algorithm>

namespace Lumivane {

namespace {

VideoOutput* outputOf(void* instance)
{
    auto* patch = static_cast<PatchData*>(instance);
    return patch ? patch->videoOutput.get() : nullptr;
}


ZVideoOutputControlAPI controlRecord(PatchData* patch)
{
    ZVideoOutputControlAPI r {};
    r.header = {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1};
    r.instance = patch;
    r.SetBackgroundColor = [](void*, uint32_t color, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.SetBackgroundColor(color); });
    };
    r.GetBackgroundColor = [](void*, uint32_t* color, void* instance) -> ZBool {
        VideoOutput* output = outputOf(instance);
        if (!output || !color)
            return 0;
        *color = output->GetBackgroundColor();
        return 1;
    };
    r.SetClippingEnabled = [](void*, ZBool flag, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.SetClippingEnabled(flag != 0); });
    };
    r.SetScissorRect = [](void*, float x, float y, float w, float h, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.SetScissorRect(x, y, w, h); });
    };
    r.SetCameraDistance = [](void*, float distance, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.SetCameraDistance(distance); });
    };
    r.SetUseBackgroundScissoring = [](void*, ZBool flag, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.SetBackgroundUsesScissoring(flag != 0); });
    };
    r.TransitionCaptureNextFrame = [](void*, void* instance) {
        withTarget(outputOf(instance), [](VideoOutput& o) { o.Transition_CaptureNextFrame(); });
    };
    r.TransitionStop = [](void*, void* instance) {
        withTarget(outputOf(instance), [](VideoOutput& o) { o.Transition_Stop(); });
    };
    r.TransitionStart = [](void*, const void* parameters, ZBool freeze, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.Transition_Start(parameters, freeze != 0); });
    };
    r.TransitionSetValue = [](void*, float value, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.Transition_SetValue(value); });
    };
    r.SetTVSafeAreaEnabled = [](void*, ZBool flag, void* instance) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.SetTVSafeAreaEnabled(flag != 0); });
    };
    return r;
}

ZOutputContextAPI outputRecord(PatchData* patch)
{
    ZOutputContextAPI r {};
    r.header = {Z_CODE('v', 'm', 'g', 'r'), Z_CODE('s', 'c', 'r', 'm'), 1, 1};
    r.instance = patch;
    r.SetOutputContext = [](void* instance, void* context, float aspect, double rate, const ZSize32* size,
                            ZBool flip, ZBool noFlush) {
        auto* patch = static_cast<PatchData*>(instance);
        if (!patch)
            return;
        if (patch->videoOutput)
            patch->videoOutput->SetOutputContext(context, aspect, rate, size, flip, noFlush);
        else
            patch->pendingContext = {true, context, aspect, rate, size != nullptr, size ? *size : ZSize32 {0, 0},
                                     flip != 0, noFlush != 0};
    };
    r.PrepareIdle = [](void* instance) { withTarget(outputOf(instance), [](VideoOutput& o) { o.RequestRedraw(); }); };
    r.MouseEvent = [](void* instance, float x, float y, ZBool down) {
        withTarget(outputOf(instance), [&](VideoOutput& o) { o.ProcessMouse(x, y, down != 0 ? 1 : 0); });
    };
    // The engine's fifth argument asks for the innermost group when it is not null.
    r.HitTest = [](void* instance, float x, float y, ZBool mouseOver, void* innermost, uint32_t* tag, float* s,
                   float* t) -> ZGroup* {
        VideoOutput* output = outputOf(instance);
        return output ? output->FindHitLayer(x, y, mouseOver != 0, innermost != nullptr, tag, s, t) : nullptr;
    };
    r.CopyPixels = [](void* instance, int32_t width, int32_t height, int32_t rowBytes, void* pixels,
                      ZBool flag) -> ZBool {
        VideoOutput* output = outputOf(instance);
        return output && output->CopyOutputPixels(width, height, rowBytes, pixels, flag) ? 1 : 0;
    };
    return r;
}

ZPatchPerformAPI performRecord(PatchData* patch)
{
    ZPatchPerformAPI r {};
    r.header = {Z_CODE('p', 't', 'p', 'f'), Z_CODE('t', 'a', 'w', 'v'), 2, 1};
    r.instance = patch;
    r.Start = [](void* instance) {
        if (auto* patch = static_cast<PatchData*>(instance))
            withTarget(patch->videoOutput.get(), [&](VideoOutput& o) { o.PerformStart(patch->reporter); });
    };
    r.Stop = [](void* instance) { withTarget(outputOf(instance), [](VideoOutput& o) { o.PerformStop(); }); };
    r.Frame = [](void* instance) { withTarget(outputOf(instance), [](VideoOutput& o) { o.Perform(); }); };
    return r;
}

} // namespace

PatchData::PatchData(ZModuleCall* call)
{
    reporter = call ? call->reporter : nullptr;
    performRecord = Lumivane::performRecord(this);
    controlRecord = Lumivane::controlRecord(this);
    outputRecord = Lumivane::outputRecord(this);
    if (call && call->services && call->services->Publish) {
        call->services->Publish(call, &settings.saveRecord.header);
        call->services->Publish(call, &performRecord.header);
        call->services->Publish(call, &controlRecord.header);
        call->services->Publish(call, &outputRecord.header);
    }
}

PatchData::~PatchData()
{
    // Group nodes close before their patch; any left behind must not reach back into it, and their
    // layers' pictures go with the renderer that holds them.
    for (GroupNode* node : groupNodes) {
        node->patch = nullptr;
        for (ModuleInstance* instance : node->instances)
            for (const auto& layer : instance->layers) {
                layer->ReleaseCachedImage();
                layer->renderer = nullptr;
            }
    }
}

void PatchData::RegisterGroupNode(GroupNode* node, ZModuleCall* call)
{
    if (!node)
        return;
    if (!videoOutput) {
        videoOutput = std::make_unique<VideoOutput>(call, this, settings, reporter);
        const PendingContext& c = pendingContext;
        if (c.set)
            videoOutput->SetOutputContext(c.context, c.pixelAspect, c.frameRate, c.hasSize ? &c.size : nullptr, c.flip,
                                          c.noFlush);
    }
    if (!node->parentGroup) {
        if (!rootGroupNode)
            rootGroupNode = node;
    } else {
        for (GroupNode* other : groupNodes)
            if (other->group == node->parentGroup) {
                other->AddChild(node);
                break;
            }
    }
    // Nodes whose parent group registers only now join it instead of staying outside the tree.
    for (GroupNode* other : groupNodes)
        if (!other->parent && other->parentGroup && other->parentGroup == node->group)
            node->AddChild(other);
    groupNodes.push_back(node);
}

void PatchData::UnregisterGroupNode(GroupNode* node)
{
    groupNodes.erase(std::remove(groupNodes.begin(), groupNodes.end(), node), groupNodes.end());
    if (rootGroupNode == node)
        rootGroupNode = nullptr;
    if (node->parent)
        node->parent->RemoveChild(node);
    // Children wait, outside the tree, for their group's node to come back.
    for (GroupNode* child : std::vector<GroupNode*>(node->children))
        node->RemoveChild(child);
}

void PatchData::GetOutputParameters(OutputFormat& format) const
{
    if (videoOutput)
        videoOutput->GetOutputParameters(format);
}

} // namespace Lumivane
