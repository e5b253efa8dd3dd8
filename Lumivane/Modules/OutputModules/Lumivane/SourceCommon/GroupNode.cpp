#include "GroupNode.h"

#include "ModuleInstance.h"
#include "RecordEntries.h"
#include "PatchData.h"

#include <algorithm>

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
            if (GroupNode* parent = node->parentNode())
                parent->childrenNeedSort = true;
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
        patch->RegisterGroupNode(this, parentGroup == nullptr);
}

GroupNode::~GroupNode()
{
    for (ModuleInstance* instance : instances)
        instance->groupNode = nullptr;
    if (patch)
        patch->UnregisterGroupNode(this);
}

GroupNode* GroupNode::parentNode() const
{
    if (!patch || !parentGroup)
        return nullptr;
    for (GroupNode* node : patch->groupNodes)
        if (node->group == parentGroup)
            return node;
    return nullptr;
}

void GroupNode::AddInstance(ModuleInstance* instance)
{
    instances.push_back(instance);
    instancesNeedSort = true;
}

void GroupNode::RemoveInstance(ModuleInstance* instance)
{
    instances.erase(std::remove(instances.begin(), instances.end(), instance), instances.end());
}

} // namespace Lumivane
