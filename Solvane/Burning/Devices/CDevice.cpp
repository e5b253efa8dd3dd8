#include "Burning/Devices/CDevice.h"

#include "Burning/Devices/UAnyDevice.h"
#include "PowerPlant/Resources.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

bool CDevice::sDebugging = false;

CDevice::CDevice(UAnyDevice* access, int16_t errorTableId) : mAccess(access), mErrorTableID(errorTableId) {}

CDevice::CDevice(UAnyDevice* access, EFormatterDeviceType classId, int16_t errorTableId)
    : mAccess(access), mClassID(classId), mErrorTableID(errorTableId)
{
}

CDevice::~CDevice()
{
    // A dying device must not describe later exceptions.
    if (CDeviceException::sDevice == this)
        CDeviceException::SetDevice(nullptr);
}

void CDevice::XDevice(int16_t errorTableId)
{
    mErrorTableID = errorTableId;
    mCurrentMediumType = kMediumNone;
    mOutputDevice = nullptr;
    mMinimumCapacity = kNoMinimumCapacity;
}

int32_t CDevice::ComposeSenseError(int16_t key, int16_t asc, int16_t ascq)
{
    return int32_t(0xEEu | uint32_t(uint8_t(key)) << 8 | uint32_t(uint8_t(asc)) << 16 |
                   uint32_t(uint8_t(ascq)) << 24);
}

void CDevice::ThrowIfErr(long result, int16_t key, int16_t asc, int16_t ascq)
{
    if (result == UAnyDevice::kStatusSuccess)
        return;
    int32_t code = int32_t(result);
    if (result > 0) {
        if (key == 0 && mAccess)
            mAccess->GetSenseQ(&key, &asc, &ascq);
        code = ComposeSenseError(key, asc, ascq);
    }
    if (code != 0)
        throw CDeviceException(code);
}

void CDevice::StartDeviceAccess(int16_t, int)
{
    CDeviceException::SetDevice(this);
    if (EjectMediumBeforeUse())
        Eject(false);
    if (mAccess && mAccess->StartDeviceAccess() != 0)
        throw CDeviceException(kDeviceAccessErr);
}

void CDevice::StopDeviceAccess()
{
    PThreadUtils::WaitOrYield(1000);
    if (mAccess && mAccess->StopDeviceAccess() != 0)
        throw CDeviceException(kDeviceAccessErr);
    CDeviceException::SetDevice(nullptr);
}

void CDevice::GetDescriptor(unsigned char* out)
{
    if (mAccess)
        mAccess->GetDeviceIdentString(out);
    else
        out[0] = 0;
}

void CDevice::GetStatusDescriptor(unsigned char* out)
{
    PowerPlant::GetIndString(out, kGeneralTextsList, IsReady() ? 31 : 32);
}

bool CDevice::IsReady() { return mAccess && mAccess->TestUnitReady() == 0; }
