// One module instance per video-output module placed in a group: its setup data (one layer record per
// 2D layer of its type), its control and instance-info records and the terminals it tells the engine.
#pragma once

#include "Layer.h"
#include "SetupData.h"

#include <memory>
#include <vector>

namespace Lumivane {

class GroupNode;

// 'iinf' <module type> 1.1: a function that does nothing and the terminal layout.
struct InstanceInfoRecord {
    ZRecordHeader header;
    void (*nothing)();
    const void* terminalLayout;
};

// The terminals' places in the patch editor, for the engine.
struct TerminalLayout {
    int32_t count;
    const TerminalPlacement* placements;
    const char* kind; // "VideoOutput"
};

class ModuleInstance {
public:
    // ok is false when the type is not one of ours or the layers could not be built.
    ModuleInstance(ZModuleCall* call, bool& ok);
    ~ModuleInstance();
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;

    // The instance's place among its group node's instances changed.
    void ModuleIndexChanged();

    // The selectors' work; each answers the selector's result.
    int32_t ResetEnables();
    int32_t StartPerforming(const ZModuleServicesAPI* services);
    int32_t StopPerforming(const ZModuleServicesAPI* services);
    int32_t GetOutputValue(const ZHostContext& host);
    int32_t SetInputValue(const ZModuleServicesAPI* services, const ZHostContext& host);
    int32_t Configure(const ZModuleServicesAPI* services);

    // The hierarchy's walks.
    void UpdateInstance(const FrameRecord& frame, CoverageList& coverage, GenericRenderer* renderer,
                        const LayerState& parent, bool& changed);
    void DrawInstance(GenericRenderer* renderer, int64_t frameNumber);
    void TrackInstanceMouse(float x, float y, bool pressed, double time, GenericRenderer* renderer,
                            ZMouseGlue callback, void* reference);

    int32_t moduleIndex() const { return setup ? setup->ModuleIndex : 0; }
    // Every layer shows the terminals its (possibly edited) record uses.
    void RefreshTerminalAvailability(const ZUserInterfaceAPI* ui, void* hostContext);

    ZCode typeCode = 0;
    GroupNode* groupNode = nullptr;
    const ZModuleServicesAPI* moduleServices = nullptr;
    std::unique_ptr<MSetupData> setup;
    ZModuleVideoOutputAPI control {};
    InstanceInfoRecord instanceInfo {};
    std::vector<ZTerminalInfo> terminals;
    std::vector<TerminalPlacement> placements;
    TerminalLayout layout {};
    std::vector<std::unique_ptr<MLayer2DWithAlpha>> layers;
    int32_t lastMuted = 1;
    int32_t lastModuleIndex = 0;
    bool performing = false;
};

// The number of 2D layers of a module type, 0 for a code that is none of ours.
uint32_t LayerCountOfType(ZCode type);

} // namespace Lumivane
