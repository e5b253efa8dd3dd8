// Error codes of the disc-image and output code, their texts, the exceptions that carry them,
// and the process-wide first-error record of a formatting run.
//
// A device error code is 0 for success, negative for a platform error, or a SCSI sense result
// with the low byte 0xEE: bits 8-15 sense byte 2 (key and flags), 16-23 the ASC, 24-31 the ASCQ.
// Texts come from the resource file "NimbrelResources" (string lists 1023, 1040, 1041, the
// 'errs' table 1024 and the 'DvEr' tables 1040/1041).
#pragma once

#include "PowerPlant/LException.h"

#include <QString>
#include <cstdint>

class CDevice;

constexpr int32_t kErrAssertion = 0x61737274; // 'asrt'
constexpr int32_t kErrNilPointer = 0x6E696C50; // 'nilP'
constexpr int16_t kGeneralTextsList = 1023;
constexpr int16_t kErrorTableId = 1024;
constexpr int16_t kRecorderErrorTableId = 1040;
constexpr int16_t kTapeErrorTableId = 1041;

// Opens the framework's resource file once per process; true when it is open.
bool OpenNimbrelResources();

int32_t GenerateDeviceError(uint8_t key, uint8_t asc, uint8_t ascq);
void RegenerateDeviceError(int32_t code, int8_t* low, uint8_t* key, uint8_t* asc, uint8_t* ascq);

// Describes code into out (a counted string); out is left as it was when no text is found.
void GetErrorDescription(int32_t code, unsigned char* out);
// The device-error text: template entry 4 of list 1023 with the bus, key, ASC/ASCQ and codes.
void AddError(unsigned char* out, int16_t key, int16_t asc, int16_t ascq, int16_t tableId);

class CException : public LException {
public:
    explicit CException(long code, const unsigned char* message = nullptr);
    CException(const CException& other);
    CException& operator=(const CException& other);

    void GetErrorDescription(long code, unsigned char* out) const; // without the recorder-error mapping
    // Fills the message from the code's description when it is empty.
    const char* what() const noexcept override;

protected:
    unsigned char* mMessage; // points at the message buffer
};

class CDeviceException : public CException {
public:
    explicit CDeviceException(long code, const unsigned char* message = nullptr);
    // Describes sense codes with the current device's own texts.
    const char* what() const noexcept override;

    static void SetDevice(CDevice* device) { sDevice = device; }
    static CDevice* sDevice;
};

// The process-wide error state: the first error of a run stays until the next reset.
using NimbrelErrorProc = void (*)(long refcon);
void NimbrelError_Construct();
void NimbrelError_Destruct();
void NimbrelError_Reset();
void NimbrelError_SetError(long error);
long NimbrelError_GetError();
void NimbrelError_SetErrorCallbackProc(NimbrelErrorProc proc, long refcon);
unsigned char* NimbrelError_GetErrorPString(unsigned char* out, bool tape);
QString NimbrelError_GetErrorString(bool tape);
