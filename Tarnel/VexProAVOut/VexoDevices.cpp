#include "VexoDevices.h"

#include "VexoLog.h"

VexoDevices& VexoDevices::sharedVexoDevices()
{
    // Lives for the process: the output's threads may reach it until the very end.
    static VexoDevices* shared = new VexoDevices;
    return *shared;
}

VexoDevices::~VexoDevices()
{
    setActiveDevice(nullptr);
}

std::optional<std::vector<VexoDevice::Ptr>> VexoDevices::deviceList() const
{
    std::lock_guard lock(mutex_);
    return deviceList_;
}

VexoDevice::Ptr VexoDevices::activeDevice() const
{
    std::lock_guard lock(mutex_);
    return activeDevice_;
}

void VexoDevices::setActiveDevice(VexoDevice::Ptr device)
{
    VexoDevice::Ptr previous;
    {
        std::lock_guard lock(mutex_);
        if (activeDevice_ == device)
            return;
        previous = std::exchange(activeDevice_, std::move(device));
    }
    if (!previous)
        return;
    // Its component goes away, so its output must end first: the data-pull thread still uses it.
    if (previous->inUse())
        previous->useDevice(nullptr);
    previous->closeComponent();
}

VexoDevice::Ptr VexoDevices::firstDevice(QString (VexoDevice::*key)() const, const QString& name) const
{
    std::lock_guard lock(mutex_);
    if (deviceList_)
        for (const VexoDevice::Ptr& device : *deviceList_)
            if (((*device).*key)() == name)
                return device;
    return nullptr;
}

VexoDevice::Ptr VexoDevices::deviceForName(const QString& name) const { return firstDevice(&VexoDevice::name, name); }

VexoDevice::Ptr VexoDevices::deviceForUnlocalizedName(const QString& name) const
{
    return firstDevice(&VexoDevice::unlocalizedName, name);
}

int32_t VexoDevices::disableDeviceTypes() const
{
    std::lock_guard lock(mutex_);
    return disableDeviceTypes_;
}

void VexoDevices::setDisableDeviceTypes(int32_t mask)
{
    std::lock_guard lock(mutex_);
    disableDeviceTypes_ = mask;
}

std::vector<VexoDevice::Ptr> VexoDevices::buildList()
{
    VexoDevice::setLogLevel(vexoLogLevel.load());
    const VexoDevice::Ptr active = activeDevice();
    if (active && active->inUse())
        active->useDevice(nullptr);
    const int32_t disabled = disableDeviceTypes();

    std::vector<VexoDevice::Ptr> list;
    list.reserve(10);
    list.push_back(VexoDevice::deviceNone());

    const auto consider = [&](const VexoDevice::Ptr& device) {
        const bool supported = device->isSupported();
        const bool allowed = (device->deviceType() & disabled) == 0;
        if (supported && allowed)
            list.push_back(device);
        vexoLog(1, "VexoDevices buildList: \"%s\". %s. %s.", device->name().toUtf8().constData(),
                supported ? "Supported" : "Not supported", allowed ? "App allows" : "App disables");
    };
    const auto nilDevice = [](int index, const VexoComponentDescription& d) {
        vexoLog(1, "VexoDevices buildList: got a nil device for mode index %d! Type '%4.4s', SubType '%4.4s', Manufacturer '%4.4s'\n",
                index, vexoCodeText(d.type).c_str(), vexoCodeText(d.subtype).c_str(), vexoCodeText(d.manufacturer).c_str());
    };

    for (const auto& component : vexoVideoOutputComponents()) {
        const VexoComponentDescription d = component->description();
        if (d.type != VexoVideoOutputComponent::kTypeVideoOut || (d.flags & VexoComponentDescription::kDontRegister))
            continue;
        const VexoDevice::Ptr first = VexoDevice::deviceValidatedForComponent(component, 1);
        if (!first) {
            nilDevice(1, d);
            continue;
        }
        vexoLog(1, "VexoDevices buildList: Adding modes for \"%s%s%s\". %s.", vexoCodeText(d.type).c_str(),
                vexoCodeText(d.subtype).c_str(), vexoCodeText(d.manufacturer).c_str(),
                first->isSupported() ? "Supported" : "Not supported");
        consider(first);
        for (int index = 2; index <= first->displayModeCount(); ++index) {
            if (const VexoDevice::Ptr device = VexoDevice::deviceValidatedForComponent(component, index))
                consider(device);
            else
                nilDevice(index, d);
        }
    }

    {
        std::lock_guard lock(mutex_);
        deviceList_ = list;
    }
    if (active) {
        for (const VexoDevice::Ptr& device : list)
            if (device->component() == active->component() && device->modeID() == active->modeID()) {
                setActiveDevice(device);
                break;
            }
    }
    return list;
}
