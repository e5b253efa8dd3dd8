// The bundle's one entry, ModuleMain, and the constant tables it hands the engine at module open.
#pragma once

#include "Zephron/ZephronSDK.h"

namespace Lumivane {

constexpr int32_t kModuleTypeCount = 12;

// Two letters, then a and b: an instance of the type has a + b 2D layers.
constexpr ZCode kModuleTypeCodes[kModuleTypeCount] = {
    Z_CODE('v', 'o', 0x00, 0x01), Z_CODE('v', 'o', 0x01, 0x02), Z_CODE('v', 'o', 0x02, 0x04),
    Z_CODE('v', 'o', 0x05, 0x05), Z_CODE('v', 'o', 0x05, 0x08), Z_CODE('v', 'o', 0x0A, 0x0A),
    Z_CODE('v', 'o', 0x14, 0x14), Z_CODE('v', 'o', 0x1E, 0x1E), Z_CODE('v', 'o', 0x32, 0x32),
    Z_CODE('v', 'o', 0x64, 0x64), Z_CODE('a', 'r', 0x01, 0x00), Z_CODE('a', 'r', 0x01, 0x01)};

struct ModuleSizeEntry {
    int32_t zero;
    int32_t width;
    int32_t height;
    int32_t fifteen;
    int32_t reserved[7];
};

struct ModuleSizeDescriptor {
    int32_t count;
    const ModuleSizeEntry* entries;
    const char* displayName;
    int32_t zero;
};

struct ModuleTypeEntry {
    const char* displayName;
    ZCode type;
    int32_t reserved[8];
};

struct ModuleTypeList {
    const char* displayName;
    ZCode category;
    int32_t value22;
    int32_t value1;
    int32_t count;
    const ModuleTypeEntry* entries;
};

// Made at module open and kept in the bundle's word until module close.
struct ModuleInfoRecord {
    ZRecordHeader header; // 'ginf' 'tawv' 1.1
    void (*nothing)();
    const ModuleSizeDescriptor* sizes;
    const ModuleTypeList* types;
};

extern const ModuleTypeList kModuleTypeList;
extern const ModuleSizeDescriptor kModuleSizes;

int32_t Dispatch(ZModuleCall* call);

} // namespace Lumivane

extern "C" __attribute__((visibility("default"))) int32_t ModuleMain(ZModuleCall* call);
