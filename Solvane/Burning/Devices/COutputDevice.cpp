#include "Burning/Devices/COutputDevice.h"

#include "Burning/Devices/CSequentialAccessDevice.h"

COutputDevice::COutputDevice(EDeviceType kind, EFormatterDeviceType deviceClass, EFormatterBusType bus,
                             uint32_t reference, std::string description)
    : mKind(kind), mClass(deviceClass), mBus(bus), mReference(reference), mDescription(std::move(description))
{
}

COutputDevice::~COutputDevice() = default;

CBlockOutputDevice::CBlockOutputDevice(EDeviceType kind, CDevice* device)
    : COutputDevice(kind, device ? device->GetClassID() : kDeviceTypeNone, kBusUnknown, 0, std::string()),
      mDevice(device)
{
    if (mDevice)
        mDevice->SetOutputDevice(this);
}

CBlockOutputDevice::~CBlockOutputDevice() { delete mDevice; }

CBlockOutputDevice* CBlockOutputDevice::CreateBlockOutputDevice(const std::string& guid, const std::string& vendor,
                                                                const std::string& product,
                                                                const std::string& revision,
                                                                const std::string& interconnect,
                                                                int16_t peripheralDeviceType)
{
    return new CBlockOutputDevice(kDeviceKindTape,
                                  CSequentialAccessDevice::CreateSequentialAccessDevice(
                                      guid, vendor, product, revision, interconnect, peripheralDeviceType));
}

CBlockOutputDevice* CBlockOutputDevice::CreateDummyBlockOutputDevice()
{
    return new CBlockOutputDevice(kDeviceKindTapeFiles, CSADDummy::CreateDummySequentialAccessDevice());
}

std::string CBlockOutputDevice::GetDescription() const
{
    if (!mDevice)
        return {};
    unsigned char text[256] = {};
    mDevice->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}
