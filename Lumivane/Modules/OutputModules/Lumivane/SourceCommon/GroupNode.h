// One group node per engine group: the placement record of its region, its save record and its control
// record, and the module instances placed in the group.
#pragma once

#include "SetupData.h"

#include <vector>

namespace Lumivane {

class ModuleInstance;
class PatchData;

class GroupNode {
public:
    explicit GroupNode(ZModuleCall* call);
    ~GroupNode();
    GroupNode(const GroupNode&) = delete;
    GroupNode& operator=(const GroupNode&) = delete;

    void AddInstance(ModuleInstance* instance);
    void RemoveInstance(ModuleInstance* instance);
    GroupNode* parentNode() const;

    ZGroup* group = nullptr;
    ZGroup* parentGroup = nullptr;
    PatchData* patch = nullptr;
    int32_t index = 0;
    ZMouseGlue mouseGlue = nullptr;
    void* mouseReference = nullptr;
    bool childrenNeedSort = false;
    bool instancesNeedSort = false;
    std::vector<ModuleInstance*> instances;
    MNodeSetupData setup {};
    ZSettingsAPI saveRecord {};            // 'rsav'
    ZGroupVideoOutputControlAPI control {}; // 'ctrl' 'vocn'
};

// The patch-level object of the call's patch, found through its perform record; null when another
// bundle's or none.
PatchData* FindPatchData(ZModuleCall* call);

} // namespace Lumivane
