// A host double that calls ModuleMain the way the engine does: one call record per object, records
// published on the object being opened and looked up among all of them.
#pragma once

#include "GroupNode.h"
#include "ModuleEntry.h"
#include "ModuleInstance.h"
#include "PatchData.h"

#include <gtest/gtest.h>

#include <vector>

// The module types of the one-layer and the three-layer video output.
inline constexpr ZCode kOneLayer = Z_CODE('v', 'o', 0x00, 0x01);
inline constexpr ZCode kThreeLayers = Z_CODE('v', 'o', 0x01, 0x02);

struct FakeHost {
    struct Call {
        ZModuleCall call {};
        FakeHost* host = nullptr;
    };

    ZHostContext context {};
    ZHostServices services {};
    std::vector<ZRecordHeader*> published;
    void* moduleWord = nullptr;

    FakeHost()
    {
        services.Publish = [](ZModuleCall* call, ZRecordHeader* record) {
            reinterpret_cast<Call*>(call)->host->published.push_back(record);
        };
        services.GetExportedAPI = [](ZModuleCall* call, ZCode category, ZCode type, uint16_t major,
                                     uint16_t minor) -> ZRecordHeader* {
            for (ZRecordHeader* r : reinterpret_cast<Call*>(call)->host->published)
                if (ZephronVersionMatches(r, category, type, major, minor))
                    return r;
            return nullptr;
        };
        services.ParentGroup = [](ZModuleCall* call) -> ZGroup* {
            return reinterpret_cast<Call*>(call)->host->parent;
        };
    }

    // Calls the entry with a word of the caller's; group is the handle the call names.
    int32_t call(int32_t selector, void** word, ZGroup* group = nullptr, ZCode type = 0,
                 const ZModuleServicesAPI* moduleServices = nullptr, bool withHost = true)
    {
        Call c;
        c.host = this;
        c.call.selector = selector;
        context.code = type;
        c.call.host = withHost ? &context : nullptr;
        c.call.objectWord = word;
        c.call.group = group;
        c.call.services = &services;
        c.call.moduleServices = moduleServices;
        return ModuleMain(&c.call);
    }

    ZRecordHeader* find(ZCode category, ZCode type) const
    {
        for (ZRecordHeader* r : published)
            if (r->category == category && r->type == type)
                return r;
        return nullptr;
    }

    ZGroup* parent = nullptr;
};

// Fake group handles: only compared, never followed.
inline ZGroup* groupHandle(uintptr_t n)
{
    return reinterpret_cast<ZGroup*>(n * 16);
}

// A patch with its top group and one instance of a type, closed children first.
struct Placed {
    FakeHost host;
    void* patch = nullptr;
    void* group = nullptr;
    void* instance = nullptr;

    explicit Placed(ZCode type, const ZModuleServicesAPI* moduleServices = nullptr)
    {
        EXPECT_EQ(host.call(kZPatchOpen, &patch), 1);
        EXPECT_EQ(host.call(kZGroupOpen, &group, groupHandle(1)), 1);
        EXPECT_EQ(host.call(kZInstanceOpen, &instance, groupHandle(1), type, moduleServices), 1);
    }
    ~Placed()
    {
        host.call(kZInstanceClose, &instance);
        host.call(kZGroupClose, &group);
        host.call(kZPatchClose, &patch);
    }
    Lumivane::PatchData* patchData() { return static_cast<Lumivane::PatchData*>(patch); }
    Lumivane::GroupNode* node() { return static_cast<Lumivane::GroupNode*>(group); }
    Lumivane::ModuleInstance* module() { return static_cast<Lumivane::ModuleInstance*>(instance); }
    ZModuleVideoOutputAPI& api() { return module()->control; }
    Lumivane::MLayerSetupData& layer(uint32_t n) { return module()->setup->layers[n]; }
};
