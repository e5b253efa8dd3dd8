// The patch-level object: one per patch. It owns the patch settings and, once the first group node has
// registered, the video output; it publishes the perform, patch control and output records.
#pragma once

#include "SetupData.h"
#include "VideoOutput.h"

#include <memory>
#include <vector>

namespace Lumivane {

class GroupNode;

class PatchData {
public:
    explicit PatchData(ZModuleCall* call);
    ~PatchData();
    PatchData(const PatchData&) = delete;
    PatchData& operator=(const PatchData&) = delete;

    // The first group node to register makes the video output; the top group's node becomes the root.
    void RegisterGroupNode(GroupNode* node, bool isTop);
    void UnregisterGroupNode(GroupNode* node);

    GroupNode* rootGroupNode = nullptr;
    std::unique_ptr<VideoOutput> videoOutput;
    PatchSettings settings;
    COpaqueErrorReporter reporter = nullptr;
    ZPatchPerformAPI performRecord {};
    ZVideoOutputControlAPI controlRecord {};
    ZOutputContextAPI outputRecord {};
    std::vector<GroupNode*> groupNodes;
};

} // namespace Lumivane
