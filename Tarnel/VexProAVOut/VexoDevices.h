// The process-wide list of professional video-output choices: "None" first, then the supported and
// allowed display modes of every video-output component in component and mode order, with the one
// device that is active. The output's callbacks reach the running device through `activeDevice`.
#pragma once

#include "VexoDevice.h"

#include <QString>

#include <mutex>
#include <optional>
#include <vector>

class VexoDevices {
public:
    static VexoDevices& sharedVexoDevices();

    // None before the first buildList.
    std::optional<std::vector<VexoDevice::Ptr>> deviceList() const;
    std::vector<VexoDevice::Ptr> buildList();
    VexoDevice::Ptr activeDevice() const;
    // Closes the previous active device's component, ending its output first; null clears.
    void setActiveDevice(VexoDevice::Ptr device);
    VexoDevice::Ptr deviceForName(const QString& name) const;
    VexoDevice::Ptr deviceForUnlocalizedName(const QString& name) const;
    int32_t disableDeviceTypes() const;
    void setDisableDeviceTypes(int32_t mask);

    VexoDevices() = default;
    ~VexoDevices();
    VexoDevices(const VexoDevices&) = delete;
    VexoDevices& operator=(const VexoDevices&) = delete;

private:
    VexoDevice::Ptr firstDevice(QString (VexoDevice::*key)() const, const QString& name) const;

    // The list and the active device are read from the output's threads while the main thread
    // rebuilds, so both sit behind one mutex; devices are never stopped or closed while it is held.
    mutable std::mutex mutex_;
    int32_t disableDeviceTypes_ = 0;
    std::optional<std::vector<VexoDevice::Ptr>> deviceList_;
    VexoDevice::Ptr activeDevice_;
};
