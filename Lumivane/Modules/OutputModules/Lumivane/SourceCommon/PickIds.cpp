#include "PickIds.h"

#include <cmath>
#include <mutex>
#include <set>
#include <vector>

namespace Lumivane {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<MGraphicLayer*> layers {nullptr}; // index = identifier; 0 is never given
    std::set<uint32_t> freed;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

uint32_t AcquirePickId(MGraphicLayer* layer)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (!r.freed.empty()) {
        const uint32_t id = *r.freed.begin();
        r.freed.erase(r.freed.begin());
        r.layers[id] = layer;
        return id;
    }
    if (r.layers.size() >= kPickIdLimit)
        return 0;
    r.layers.push_back(layer);
    return static_cast<uint32_t>(r.layers.size() - 1);
}

void ReleasePickId(uint32_t id)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (id == 0 || id >= r.layers.size() || !r.layers[id])
        return;
    r.layers[id] = nullptr;
    if (id + 1 == r.layers.size()) {
        // Shrink from the top so that identifiers stay low and the free set small.
        r.layers.pop_back();
        while (r.layers.size() > 1 && !r.layers.back()) {
            r.freed.erase(static_cast<uint32_t>(r.layers.size() - 1));
            r.layers.pop_back();
        }
    } else {
        r.freed.insert(id);
    }
}

MGraphicLayer* FindLayerByPickId(float id)
{
    if (!(id >= 1) || id >= static_cast<float>(kPickIdLimit) || std::floor(id) != id)
        return nullptr;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto n = static_cast<uint32_t>(id);
    return n < r.layers.size() ? r.layers[n] : nullptr;
}

} // namespace Lumivane
