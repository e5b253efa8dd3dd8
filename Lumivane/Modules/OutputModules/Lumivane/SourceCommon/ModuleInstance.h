// One module instance per video-output module placed in a group: its setup data (one layer record per
// 2D layer of its type), its control and instance-info records and the terminals it tells the engine.
#pragma once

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

class ModuleInstance {
public:
    // ok is false when the type is not one of ours.
    ModuleInstance(ZModuleCall* call, bool& ok);
    ~ModuleInstance();
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;

    // The instance's place among its group node's instances changed.
    void ModuleIndexChanged();

    ZCode typeCode = 0;
    GroupNode* groupNode = nullptr;
    const ZModuleServicesAPI* moduleServices = nullptr;
    std::unique_ptr<MSetupData> setup;
    ZModuleVideoOutputAPI control {};
    InstanceInfoRecord instanceInfo {};
    std::vector<ZTerminalInfo> terminals;
};

// The number of 2D layers of a module type, 0 for a code that is none of ours.
uint32_t LayerCountOfType(ZCode type);

} // namespace Lumivane
