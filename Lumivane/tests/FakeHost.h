// A host double that calls ModuleMain the way the engine does: one call record per object, records
// published on the object being opened and looked up among all of them.
#pragma once

#include "ModuleEntry.h"

#include <vector>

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
