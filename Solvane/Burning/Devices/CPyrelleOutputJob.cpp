#include "Burning/Devices/CPyrelleOutputJob.h"

#include "Burning/Devices/CMMCDevice.h"
#include "DiscRecording/Burner.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <cstdio>
#include <cstring>

namespace DR = Platform::DiscRecording;

namespace {
constexpr int32_t kNoFailure = 14001;
} // namespace

int32_t PyrelleBurnStatus::error() const
{
    return int32_t(uint32_t(bytes[10]) << 24 | uint32_t(bytes[11]) << 16 | uint32_t(bytes[12]) << 8 | bytes[13]);
}

void PyrelleBurnStatus::setError(int32_t error)
{
    for (int i = 0; i < 4; ++i)
        bytes[10 + i] = uint8_t(uint32_t(error) >> (24 - 8 * i));
}

bool CPyrelleOutputJob::EvaluateBurnStatus(int32_t& code, const PyrelleBurnStatus* status)
{
    if (status && status->error() != 0 && status->error() != kNoFailure) {
        int32_t error = status->error();
        if (status->bytes[9] == 6 && status->bytes[14] != 0 && status->bytes[15] != 0)
            error = GenerateDeviceError(status->bytes[15], status->bytes[16], status->bytes[17]);
        NimbrelError_SetError(error);
        code = error;
        return true;
    }
    if (code != 0 && code != kNoFailure) {
        NimbrelError_SetError(code);
        return true;
    }
    return false;
}

PyrelleBurnStatus CPyrelleOutputJob::CurrentBurnStatus()
{
    PyrelleBurnStatus legacy;
    DR::BurnStatus status = CurrentServiceStatus();
    switch (status.state) {
    case DR::BurnState::None:
    case DR::BurnState::Done:
    case DR::BurnState::Failed: legacy.bytes[0] = 0; break;
    case DR::BurnState::TrackWrite: legacy.bytes[0] = 5; break;
    case DR::BurnState::TrackClose: legacy.bytes[0] = 6; break;
    case DR::BurnState::SessionClose: legacy.bytes[0] = 7; break;
    case DR::BurnState::Finishing: legacy.bytes[0] = 8; break;
    default: legacy.bytes[0] = 1; break;
    }
    if (status.hasError) {
        legacy.setError(status.error);
        if (status.sense.size() > 13) {
            legacy.bytes[9] = 6;
            legacy.bytes[14] = 1;
            legacy.bytes[15] = status.sense[2] & 0x0F;
            legacy.bytes[16] = status.sense[12];
            legacy.bytes[17] = status.sense[13];
        }
    }
    return legacy;
}

void CPyrelleOutputJob::open()
{
    // The older interface refuses a disc that cannot take the whole layer.
    uint32_t free = GetFreeSectors();
    uint32_t needed = GetNumberOfSectorsInLayer();
    if (free < needed)
        CMMCDevice::ThrowTooLittleSpace(free, needed);
    CBrennicOutputJob::open();
}

int32_t CPyrelleOutputJob::getStatus(int& total, int& part, bool& done)
{
    total = 100;
    if (!BurnRunning()) {
        part = 100;
        done = true;
        return 0;
    }
    PyrelleBurnStatus status = CurrentBurnStatus();
    int32_t code = 0;
    if (EvaluateBurnStatus(code, &status)) {
        part = 100;
        done = true;
        return code;
    }
    uint32_t sectors = GetNumberOfSectors();
    part = sectors == 0 ? 0 : int(float(GetBlocksWritten()) / float(sectors) * 100.0f);
    if (GetWriteState() == kWritingLeadIn && status.state() == 5)
        SetWriteState(kWritingData);
    if (GetWriteState() == kWritingData && status.state() >= 6 && status.state() <= 8)
        SetWriteState(kWritingFinishing);
    done = status.state() == 0;
    if (done)
        writingIsFinished();
    return code;
}
