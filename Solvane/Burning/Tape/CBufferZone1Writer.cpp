#include "Burning/Tape/CBufferZone1Writer.h"

#include "Burning/Devices/CHardOutputJob.h"
#include "Burning/Tape/CTapeFormatWriter.h"
#include "Support/LException.h"

#include <cstring>

namespace {

struct FileOffset {
    const char* name;
    size_t offset;
};

const FileOffset kFileOffsets[] = {
    {"DDVID.DAT", 0x800},    {"T5TXT.DAT", 0x1000},  {"VOBTBL.DAT", 0x2000},
    {"CONTROL.DAT", 0xD7000}, {"IMAGE.DAT", 0xE0000},
};

constexpr long kSectorsPerTapeBlock = 16;

} // namespace

CBufferZone1Writer::~CBufferZone1Writer() = default;

void CBufferZone1Writer::IBufferZone1Writer()
{
    if (!mInfo || !mInfo->area)
        throw LException(kParamErr);
    std::memset(mInfo->area, 0, AreaLength());
    mPosition = mInfo->area;
    if (AreaLength() > 0)
        mInfo->area[0] = 0x80;
}

void CBufferZone1Writer::StartFileAccess(const unsigned char* name, int16_t)
{
    if (!mInfo || !mInfo->area)
        throw LException(kParamErr);
    const size_t length = name[0];
    for (const FileOffset& f : kFileOffsets) {
        const size_t n = std::strlen(f.name);
        if (length >= n && std::memcmp(name + 1, f.name, n) == 0) {
            mPosition = mInfo->area + f.offset;
            return;
        }
    }
}

void CBufferZone1Writer::WriteRecord(long length, void* data)
{
    if (!mPosition || length < 0)
        throw LException(kParamErr);
    // The area is the recorder's: nothing may land past its end.
    const size_t at = GetPosition();
    if (at > AreaLength() || size_t(length) > AreaLength() - at)
        throw LException(kDiskFullErr);
    std::memcpy(mPosition, data, size_t(length));
    mPosition += length;
}

void CBufferZone1Writer::WriteBlocks(long length, void* data, unsigned long) { WriteRecord(length, data); }

void CBufferZone1Writer::WriteBufferZone1(CHardOutputJob* job)
{
    const long recordSize = job->HasCopyrightMaterial() ? 2054 : 2048;
    CMemorySAD device(this);
    CTapeCMFFormatWriter writer(&device, job, int32_t(recordSize), int32_t(kSectorsPerTapeBlock * recordSize));
    writer.WriteVolumeHeader(job->GetTapeReelID(), job->GetOwnerID());
}

CMemorySAD::CMemorySAD(CBufferZone1Writer* writer) : CDrivelessSequentialDevice(kDeviceTypeTapeDrive), mWriter(writer)
{
    if (!writer)
        throw LException(kParamErr);
}

void CMemorySAD::GetDescriptor(unsigned char* out)
{
    static const char kText[] = "Cutting Master Format on DVD-R";
    out[0] = uint8_t(sizeof kText - 1);
    std::memcpy(out + 1, kText, sizeof kText - 1);
}
