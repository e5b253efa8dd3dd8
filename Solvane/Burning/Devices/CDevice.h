// The abstract device that output jobs write to. This holds what the error texts need of it: the
// resource id of its table of sense-code texts and the description of a device error with them.
#pragma once

#include <cstdint>

class CDevice {
public:
    explicit CDevice(int16_t errorTableId) : mErrorTableID(errorTableId) {}
    virtual ~CDevice() = default;

    // Empty for anything but a sense code (low byte 0xEE), which is described with this device's texts.
    void GetErrorDescriptor(unsigned char* out, long code);
    // The device-error text, with sense-key texts for keys 2 to 9 and this device's ASC/ASCQ table.
    void AddError(unsigned char* out, int16_t key, int16_t asc, int16_t ascq);
    virtual void GetBusDescriptor(unsigned char* out) { out[0] = 0; }

    int16_t GetErrorTableID() const { return mErrorTableID; }

protected:
    int16_t mErrorTableID;
};
