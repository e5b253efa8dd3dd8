// The recorder job on the older disc-recording function interface, chosen by the user default
// "UseLegacyBurningAPI". On this platform both interfaces reach the recorder through the same
// burning library, so the job shares the current job's burn and media handling; what the older
// interface does differently is kept here: its burn-status evaluation, its progress mapping, and
// refusing a disc with too little space instead of cutting the image.
//
// CMMCOutputJob would drive an MMC recorder directly through the device classes; it adds nothing
// and no factory makes it.
#pragma once

#include "Burning/Devices/CBrennicOutputJob.h"

#include <cstdint>
#include <vector>

// The older interface's burn status as the job reads it: byte 0 the burn state (0 over, 5 writing
// data, 6-8 closing the disc), byte 9 the failing phase, a 32-bit error from byte 10 (big-endian),
// and from byte 14 a sense-present byte followed by sense key, additional code and qualifier.
struct PyrelleBurnStatus {
    uint8_t bytes[18] = {};
    uint8_t state() const { return bytes[0]; }
    int32_t error() const;
    void setError(int32_t error);
};

class CPyrelleOutputJob : public CBrennicOutputJob {
public:
    using CBrennicOutputJob::CBrennicOutputJob;

    void open() override;
    int32_t getStatus(int& total, int& part, bool& done) override;

    // Whether the burn failed; code becomes the failure's code, recorded. 14001 is no failure.
    static bool EvaluateBurnStatus(int32_t& code, const PyrelleBurnStatus* status);
    // The older interface's view of the current burn.
    PyrelleBurnStatus CurrentBurnStatus();
};

class CMMCOutputJob : public CHardOutputJob {
public:
    using CHardOutputJob::CHardOutputJob;
    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
};
