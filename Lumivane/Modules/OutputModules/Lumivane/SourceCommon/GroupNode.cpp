#include "GroupNode.h"

#include "ModuleInstance.h"
#include "RecordEntries.h"
#include "PatchData.h"

#include <algorithm>
#include <cstdio>

namespace Lumivane {

namespace {

MNodeSetupData* setupOf(void* instance)
{
    return instance ? &static_cast<GroupNode*>(instance)->setup : nullptr;
}


ZGroupVideoOutputControlAPI controlRecord(GroupNode* node)
{
    ZGroupVideoOutputControlAPI r {};
    r.header = {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1};
    r.instance = node;
    r.SetLayerIndex = [](void*, int32_t index, void* instance) {
        if (auto* node = static_cast<GroupNode*>(instance)) {
            node->index = index;
            if (node->parent)
                node->parent->childrenNeedSort = true;
        }
    };
    r.GetLayerIndex = [](void*, int32_t* index, void* instance) -> ZBool {
        if (!instance)
            return 0;
        put(index, static_cast<GroupNode*>(instance)->index);
        return 1;
    };
    r.SetMouseGlue = [](void*, ZMouseGlue glue, void* reference, void* instance) {
        if (auto* node = static_cast<GroupNode*>(instance)) {
            node->mouseGlue = glue;
            node->mouseReference = reference;
        }
    };
    r.SetRect = [](void*, float x, float y, float w, float h, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) { s.SetRect(x, y, w, h); });
    };
    r.GetRect = [](void*, float* x, float* y, float* w, float* h, void* instance) -> ZBool {
        MNodeSetupData* s = setupOf(instance);
        if (!s)
            return 0;
        s->GetRect(x, y, w, h);
        return 1;
    };
    r.SetRotationCenter = [](void*, float x, float y, float z, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) {
            s.RotationCenter[0] = x;
            s.RotationCenter[1] = y;
            s.RotationCenter[2] = z;
        });
    };
    r.SetRotation1 = [](void*, float angle, const float* axis, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) {
            if (axis)
                s.TransformationMatrix.SetRotation(angle, axis[0], axis[1], axis[2]);
        });
    };
    r.SetRotation2 = [](void*, float a, float b, float c, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) {
            s.RotationX = a;
            s.RotationY = b;
            s.RotationZ = c;
        });
    };
    r.SetRotation3 = [](void*, float angle, const float* axis, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) {
            s.AxisAngle = angle;
            if (axis)
                std::copy(axis, axis + 3, s.Axis);
        });
    };
    r.SetScale = [](void*, float scale, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) { s.UniformScale = scale; });
    };
    r.SetZ = [](void*, float z, void* instance) { withTarget(setupOf(instance), [&](MNodeSetupData& s) { s.ZOffset = z; }); };
    r.SetVisible = [](void*, ZBool flag, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) { s.Muted = flag == 0 ? 1 : 0; });
    };
    r.GetVisible = [](void*, void* instance) -> ZBool {
        MNodeSetupData* s = setupOf(instance);
        return s ? static_cast<ZBool>(s->Muted ^ 1) : 0;
    };
    r.SetFreezeFrame = [](void*, ZBool flag, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) { s.FreezeFrame = flag != 0 ? 1 : 0; });
    };
    r.GetFreezeFrame = [](void*, void* instance) -> ZBool {
        MNodeSetupData* s = setupOf(instance);
        return s ? static_cast<ZBool>(s->FreezeFrame) : 0;
    };
    r.SetConstantColor = [](void*, float a, float red, float g, float b, void* instance) {
        withTarget(setupOf(instance), [&](MNodeSetupData& s) {
            s.FilterAlpha = a;
            s.FilterRed = red;
            s.FilterGreen = g;
            s.FilterBlue = b;
        });
    };
    r.GetConstantColor = [](void*, float* a, float* red, float* g, float* b, void* instance) -> ZBool {
        MNodeSetupData* s = setupOf(instance);
        if (!s)
            return 0;
        put(a, s->FilterAlpha);
        put(red, s->FilterRed);
        put(g, s->FilterGreen);
        put(b, s->FilterBlue);
        return 1;
    };
    return r;
}

} // namespace

PatchData* FindPatchData(ZModuleCall* call)
{
    if (!call || !call->services || !call->services->GetExportedAPI)
        return nullptr;
    auto* record = reinterpret_cast<ZPatchPerformAPI*>(
        call->services->GetExportedAPI(call, Z_CODE('p', 't', 'p', 'f'), Z_CODE('t', 'a', 'w', 'v'), 2, 1));
    if (!record || !record->instance)
        return nullptr;
    // Only our own patch-level object: its record lives inside it.
    auto* patch = static_cast<PatchData*>(record->instance);
    return record == &patch->performRecord ? patch : nullptr;
}

GroupNode::GroupNode(ZModuleCall* call)
{
    setup.Reset();
    saveRecord.header = {Z_CODE('r', 's', 'a', 'v'), Z_CODE('t', 'a', 'w', 'v'), 1, 1};
    saveRecord.instance = &setup;
    saveRecord.Save = SaveNodeSetup;
    saveRecord.Restore = RestoreNodeSetup;
    control = controlRecord(this);
    if (!call)
        return;
    group = call->group;
    if (call->services && call->services->ParentGroup)
        parentGroup = call->services->ParentGroup(call);
    if (call->services && call->services->Publish) {
        call->services->Publish(call, &saveRecord.header);
        call->services->Publish(call, &control.header);
    }
    patch = FindPatchData(call);
    if (patch)
        patch->RegisterGroupNode(this, call);
}

GroupNode::~GroupNode()
{
    for (ModuleInstance* instance : instances)
        instance->groupNode = nullptr;
    if (patch)
        patch->UnregisterGroupNode(this);
    for (GroupNode* child : children)
        child->parent = nullptr;
    if (parent)
        parent->RemoveChild(this);
}

void GroupNode::AddInstance(ModuleInstance* instance)
{
    instances.push_back(instance);
    instancesNeedSort = true;
}

void GroupNode::RemoveInstance(ModuleInstance* instance)
{
    const auto end = std::remove(instances.begin(), instances.end(), instance);
    if (end == instances.end())
        return;
    instances.erase(end, instances.end());
    structureChanged = true;
    instancesNeedSort = true;
}

void GroupNode::AddChild(GroupNode* child)
{
    child->parent = this;
    children.push_back(child);
    childrenNeedSort = true;
}

void GroupNode::RemoveChild(GroupNode* child)
{
    const auto end = std::remove(children.begin(), children.end(), child);
    if (end == children.end())
        return;
    children.erase(end, children.end());
    child->parent = nullptr;
    structureChanged = true;
    childrenNeedSort = true;
}

void GroupNode::sort()
{
    // Indexes compare unsigned, so -1 sorts last and draws on top.
    if (childrenNeedSort) {
        std::stable_sort(children.begin(), children.end(), [](const GroupNode* a, const GroupNode* b) {
            return static_cast<uint32_t>(a->index) < static_cast<uint32_t>(b->index);
        });
        childrenNeedSort = false;
    }
    if (instancesNeedSort) {
        std::stable_sort(instances.begin(), instances.end(), [](const ModuleInstance* a, const ModuleInstance* b) {
            return static_cast<uint32_t>(a->moduleIndex()) < static_cast<uint32_t>(b->moduleIndex());
        });
        instancesNeedSort = false;
    }
}

void GroupNode::PrepareHierarchy(const FrameRecord& frame, CoverageList& coverage, GenericRenderer* renderer,
                                 const LayerState& parentState, bool& changed)
{
    // A muted subtree reports its muting once and then rests.
    const int32_t muted = setup.Muted;
    if (muted && lastMuted)
        return;
    if (muted != lastMuted)
        changed = true;
    lastMuted = muted;
    if (index != lastIndex)
        changed = true;
    lastIndex = index;
    if (structureChanged) {
        changed = true;
        structureChanged = false;
    }
    sort();
    LayerState own;
    ComposeLayerState(setup, parentState, own);
    for (auto it = instances.rbegin(); it != instances.rend(); ++it)
        (*it)->UpdateInstance(frame, coverage, renderer, own, changed);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->PrepareHierarchy(frame, coverage, renderer, own, changed);
}

void GroupNode::RenderHierarchy(GenericRenderer* renderer, int64_t frameNumber, bool clipping)
{
    if (setup.Muted)
        return;
    sort();
    for (GroupNode* child : children)
        child->RenderHierarchy(renderer, frameNumber, clipping);
    for (ModuleInstance* instance : instances)
        instance->DrawInstance(renderer, frameNumber);
}

void GroupNode::MouseHierarchy(float x, float y, bool pressed, double time, GenericRenderer* renderer)
{
    const double w = setup.PositionRight - setup.PositionLeft, h = setup.PositionBottom - setup.PositionTop;
    if (w <= 0 || h <= 0)
        return;
    const auto fx = static_cast<float>((x - setup.PositionLeft) / w);
    const auto fy = static_cast<float>((y - setup.PositionTop) / h);
    if (fx < 0 || fx > 1 || fy < 0 || fy > 1)
        return;
    sort();
    for (auto it = instances.rbegin(); it != instances.rend(); ++it)
        (*it)->TrackInstanceMouse(fx, fy, pressed, time, renderer, mouseGlue, mouseReference);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->MouseHierarchy(fx, fy, pressed, time, renderer);
}

void GroupNode::GetOutputFormat(OutputFormat& format) const
{
    if (parent) {
        parent->GetOutputFormat(format);
    } else if (patch) {
        patch->GetOutputParameters(format);
    } else {
        std::printf("VideoOutput: Hierarchy inconsistency");
        std::fflush(stdout);
    }
    format.width = static_cast<float>(format.width * (setup.PositionRight - setup.PositionLeft));
    format.height = static_cast<float>(format.height * (setup.PositionBottom - setup.PositionTop));
}

} // namespace Lumivane
