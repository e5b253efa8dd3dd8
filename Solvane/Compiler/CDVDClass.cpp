#include "Compiler/CDVDClass.h"

#include "CoreUtils/ToolSupport/CStdFile.h"

#include <algorithm>

uint32_t CDVDClass::ReadFrom(CStdFile&)
{
    return 0;
}

uint32_t CDVDClass::WriteTo(CStdFile&)
{
    return 0;
}

uint32_t CDVDClass::PreCompile()
{
    return 0;
}

uint32_t CDVDClass::Size()
{
    return 0;
}

uint32_t CDVDClass::RoundRlbn(uint32_t n)
{
    return uint32_t((uint64_t(n) + kSectorSize - 1) / kSectorSize * kSectorSize);
}

uint32_t CDVDClass::WriteFillRlbn(CStdFile& file)
{
    static const uint8_t zeros[256] = {};
    uint64_t position = 0;
    if (file.GetPos(&position) != 0)
        return kFileWriteError;
    uint64_t left = (kSectorSize - position % kSectorSize) % kSectorSize;
    while (left > 0) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(left, sizeof(zeros)));
        if (const uint32_t result = WriteBytes(file, zeros, piece))
            return result;
        left -= piece;
    }
    return 0;
}

uint32_t CDVDClass::WriteBytes(CStdFile& file, const void* data, uint32_t count)
{
    uint32_t written = 0;
    if (file.Write(data, count, &written) != 0 || written != count)
        return kFileWriteError;
    return 0;
}

uint32_t CDVDClass::ReadBytes(CStdFile& file, void* data, uint32_t count)
{
    uint32_t read = 0;
    if (file.Read(data, count, &read) != 0 || read != count)
        return kFileWriteError;
    return 0;
}

namespace {
thread_local std::string tLastReadError;
}

uint32_t CDVDClass::RefuseRead(std::string reason)
{
    tLastReadError = std::move(reason);
    return kFileWriteError;
}

const std::string& CDVDClass::LastReadError()
{
    return tLastReadError;
}

std::vector<uint32_t> CDVDClass::LayOutMembers(uint32_t firstSector, const std::vector<CDVDClass*>& members,
                                               uint32_t* lastSector)
{
    std::vector<uint32_t> pointers;
    uint32_t next = firstSector;
    for (CDVDClass* member : members) {
        const uint32_t size = member ? member->Size() : 0;
        pointers.push_back(size ? next : 0);
        next += RoundRlbn(size) / kSectorSize;
    }
    if (lastSector)
        *lastSector = next ? next - 1 : 0;
    return pointers;
}

uint32_t CDVDClass::WriteMembers(CStdFile& file, const std::vector<CDVDClass*>& members)
{
    for (CDVDClass* member : members) {
        if (!member || member->Size() == 0)
            continue;
        if (const uint32_t result = member->WriteTo(file))
            return result;
        if (const uint32_t result = WriteFillRlbn(file))
            return result;
    }
    return 0;
}
