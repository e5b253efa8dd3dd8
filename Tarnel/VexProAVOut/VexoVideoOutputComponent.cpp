#include "VexoVideoOutputComponent.h"

#include "VexoLog.h"

#include <algorithm>
#include <mutex>

int VexoAtom::countChildren(uint32_t childType) const
{
    return int(std::count_if(children.begin(), children.end(), [&](const VexoAtom& a) { return a.type == childType; }));
}

const VexoAtom* VexoAtom::child(uint32_t childType, int index) const
{
    for (const VexoAtom& a : children)
        if (a.type == childType && --index == 0)
            return &a;
    return nullptr;
}

VexoAtom& VexoAtom::add(uint32_t childType, std::vector<uint8_t> bytes)
{
    VexoAtom atom;
    atom.type = childType;
    atom.id = countChildren(childType) + 1;
    atom.data = std::move(bytes);
    children.push_back(std::move(atom));
    return children.back();
}

bool VexoAtom::readBE32(size_t offset, uint32_t& value) const
{
    if (offset + 4 > data.size())
        return false;
    value = uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 | uint32_t(data[offset + 2]) << 8 | data[offset + 3];
    return true;
}

std::vector<uint8_t> VexoAtom::be32(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(w >> shift));
    return bytes;
}

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<VexoVideoOutputComponent>>& registry()
{
    static std::vector<std::shared_ptr<VexoVideoOutputComponent>> components;
    return components;
}

} // namespace

std::vector<std::shared_ptr<VexoVideoOutputComponent>> vexoVideoOutputComponents()
{
    std::lock_guard lock(registryMutex());
    return registry();
}

void vexoRegisterVideoOutputComponent(std::shared_ptr<VexoVideoOutputComponent> component)
{
    if (!component)
        return;
    std::lock_guard lock(registryMutex());
    registry().push_back(std::move(component));
}

void vexoUnregisterVideoOutputComponent(const std::shared_ptr<VexoVideoOutputComponent>& component)
{
    std::lock_guard lock(registryMutex());
    auto& list = registry();
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
}
