// The patch-level object: one per patch. It owns the patch settings and, once the first group node has
// registered, the video output; it publishes the perform, patch control and output records.
#pragma once

#include "SetupData.h"
#include "VideoOutput.h"

#include <memory>
#include <vector>

namespace Lumivane {

class GroupNode;
struct OutputFormat;

class PatchData {
public:
    explicit PatchData(ZModuleCall* call);
    ~PatchData();
    PatchData(const PatchData&) = delete;
    PatchData& operator=(const PatchData&) = delete;

    // The first group node to register makes the video output (its services are looked up through
    // call); the top group's node becomes the root. A node joins its parent's node, and nodes waiting
    // for this one join it.
    void RegisterGroupNode(GroupNode* node, ZModuleCall* call);
    void UnregisterGroupNode(GroupNode* node);
    // Writes nothing without a video output.
    void GetOutputParameters(OutputFormat& format) const;

    GroupNode* rootGroupNode = nullptr;
    std::unique_ptr<VideoOutput> videoOutput;
    PatchSettings settings;
    COpaqueErrorReporter reporter = nullptr;
    ZPatchPerformAPI performRecord {};
    ZVideoOutputControlAPI controlRecord {};
    ZOutputContextAPI outputRecord {};
    std::vector<GroupNode*> groupNodes;

    // The output context a client set before there was a video output, handed to it when it comes.
    struct PendingContext {
        bool set = false;
        void* context = nullptr;
        float pixelAspect = 0;
        double frameRate = 0;
        bool hasSize = false;
        ZSize32 size {0, 0};
        bool flip = false;
        bool noFlush = false;
    } pendingContext;
};

} // namespace Lumivane
