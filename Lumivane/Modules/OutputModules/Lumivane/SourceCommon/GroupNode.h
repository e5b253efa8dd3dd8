// One group node per engine group: the placement record of its region, its save record and its control
// record, and the module instances placed in the group.
#pragma once

#include "Layer.h"
#include "SetupData.h"

#include <vector>

namespace Lumivane {

class ModuleInstance;
class PatchData;

// The output's format as a module's group sees it; the defaults stand where no video output answers.
struct OutputFormat {
    double frameRate = 60.0;
    float width = 0;
    float height = 0;
    int32_t formatCode = 2;
    float pixelAspect = 1.0f;
};

class GroupNode {
public:
    explicit GroupNode(ZModuleCall* call);
    ~GroupNode();
    GroupNode(const GroupNode&) = delete;
    GroupNode& operator=(const GroupNode&) = delete;

    void AddInstance(ModuleInstance* instance);
    void RemoveInstance(ModuleInstance* instance);
    void AddChild(GroupNode* child);
    void RemoveChild(GroupNode* child);

    // Once per frame: updates every layer below; changed is set when anything would draw differently.
    void PrepareHierarchy(const FrameRecord& frame, CoverageList& coverage, GenericRenderer* renderer,
                          const LayerState& parentState, bool& changed);
    // Draws back to front: child groups by index, then the node's own modules by index.
    void RenderHierarchy(GenericRenderer* renderer, int64_t frameNumber, bool clipping);
    // x and y are in the parent's unit square.
    void MouseHierarchy(float x, float y, bool pressed, double time, GenericRenderer* renderer);
    // The output's format scaled by the placement of every node from the root down to this one.
    void GetOutputFormat(OutputFormat& format) const;

    ZGroup* group = nullptr;
    ZGroup* parentGroup = nullptr;
    PatchData* patch = nullptr;
    int32_t index = 0;
    ZMouseGlue mouseGlue = nullptr;
    void* mouseReference = nullptr;
    GroupNode* parent = nullptr;
    std::vector<GroupNode*> children;
    bool childrenNeedSort = false;
    bool instancesNeedSort = false;
    std::vector<ModuleInstance*> instances;
    int32_t lastMuted = 1;
    int32_t lastIndex = 0;
    bool structureChanged = false;
    MNodeSetupData setup {};
    ZSettingsAPI saveRecord {};            // 'rsav'
    ZGroupVideoOutputControlAPI control {}; // 'ctrl' 'vocn'

private:
    void sort();
};

// The patch-level object of the call's patch, found through its perform record; null when another
// bundle's or none.
PatchData* FindPatchData(ZModuleCall* call);

} // namespace Lumivane
