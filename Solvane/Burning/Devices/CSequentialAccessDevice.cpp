#include "Burning/Devices/CSequentialAccessDevice.h"

#include "Burning/Devices/COutputDevice.h"
#include "Support/LException.h"
#include "Support/LFile.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t kLongTimeout = 0x0FFFFFFF;

void put3(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

} // namespace

// ---- tMode_6_Header ----

void tMode_6_Header::ToBytes(uint8_t out[12]) const
{
    out[0] = modeDataLength;
    out[1] = mediumType;
    out[2] = deviceSpecific;
    out[3] = blockDescriptorLength;
    out[4] = densityCode;
    std::memcpy(out + 5, numberOfBlocks, 3);
    out[8] = reserved;
    std::memcpy(out + 9, blockLength, 3);
}

void tMode_6_Header::FromBytes(const uint8_t in[12])
{
    modeDataLength = in[0];
    mediumType = in[1];
    deviceSpecific = in[2];
    blockDescriptorLength = in[3];
    densityCode = in[4];
    std::memcpy(numberOfBlocks, in + 5, 3);
    reserved = in[8];
    std::memcpy(blockLength, in + 9, 3);
}

// ---- USequentialAccessDevice ----

int32_t USequentialAccessDevice::ConditionRule(int32_t status, eConditionFlags& condition)
{
    condition = kCondNone;
    if (status == kStatusSuccess)
        return 0;
    if (status != 2)
        return status;
    return CheckCondition(condition);
}

int32_t USequentialAccessDevice::CheckCondition(eConditionFlags& condition)
{
    int16_t key = 0, asc = 0, ascq = 0;
    GetSenseQ(&key, &asc, &ascq);
    condition = kCondNone;
    if (key & 0x40) {
        switch (ascq) {
        case 1: condition = kCondFilemark; break;
        case 2: condition = kCondEndOfMedium; break;
        case 3: condition = kCondSetmark; break;
        case 4: condition = kCondBeginningOfMedium; break;
        case 5: condition = kCondEndOfData; break;
        default: condition = kCondNone; break;
        }
    } else if (key & 0x80) {
        condition = kCondFilemark;
    } else if (key & 0x20) {
        condition = kCondIncorrectLength;
    }
    return key;
}

int32_t USequentialAccessDevice::Rewind(bool immediate)
{
    const uint8_t cdb[6] = {0x01, uint8_t(immediate ? 1 : 0), 0, 0, 0, 0};
    return SendCmd(cdb, 6, kLongTimeout);
}

int32_t USequentialAccessDevice::Load(bool load, bool immediate)
{
    const uint8_t cdb[6] = {0x1B, uint8_t(immediate ? 1 : 0), 0, 0, uint8_t(load ? 1 : 0), 0};
    return SendCmd(cdb, 6, kLongTimeout);
}

int32_t USequentialAccessDevice::WriteFilemarks(uint32_t count, bool immediate)
{
    uint8_t cdb[6] = {0x10, uint8_t(immediate ? 1 : 0), 0, 0, 0, 0};
    put3(cdb + 2, count);
    int32_t status = SendCmd(cdb, 6, kLongTimeout);
    return status == kStatusSuccess ? 0 : status;
}

int32_t USequentialAccessDevice::ReadBlock(eConditionFlags& condition, long& length, void* data)
{
    const uint8_t cdb[6] = {0x08, 0x01, 0, 0, 0x01, 0};
    uint32_t n = uint32_t(std::max(length, 0L));
    int32_t status = GetData(n, data, cdb, 6, 0, 0);
    length = long(n);
    return ConditionRule(status, condition);
}

int32_t USequentialAccessDevice::ReadRecord(eConditionFlags& condition, long& length, void* data)
{
    uint8_t cdb[6] = {0x08, 0x02, 0, 0, 0, 0};
    put3(cdb + 2, uint32_t(length));
    uint32_t n = uint32_t(std::max(length, 0L));
    int32_t status = GetData(n, data, cdb, 6, 0, 0);
    length = long(n);
    return ConditionRule(status, condition);
}

int32_t USequentialAccessDevice::WriteRecord(eConditionFlags& condition, long& length, void* data)
{
    uint8_t cdb[6] = {0x0A, 0x00, 0, 0, 0, 0};
    put3(cdb + 2, uint32_t(length));
    return ConditionRule(SendData(uint32_t(length), data, cdb, 6, kLongTimeout), condition);
}

int32_t USequentialAccessDevice::WriteBlocks(eConditionFlags& condition, long& length, void* data, uint32_t count)
{
    uint8_t cdb[6] = {0x0A, 0x01, 0, 0, 0, 0};
    put3(cdb + 2, count);
    return ConditionRule(SendData(uint32_t(length), data, cdb, 6, kLongTimeout), condition);
}

int32_t USequentialAccessDevice::Space(eConditionFlags& condition, eSpaceCode code, long count)
{
    uint8_t cdb[6] = {0x11, uint8_t(code), 0, 0, 0, 0};
    put3(cdb + 2, uint32_t(count));
    return ConditionRule(SendCmd(cdb, 6, kLongTimeout), condition);
}

int32_t USequentialAccessDevice::Erase(bool longErase, bool immediate)
{
    const uint8_t cdb[6] = {0x19, uint8_t((longErase ? 1 : 0) | (immediate ? 2 : 0)), 0, 0, 0, 0};
    return SendCmd(cdb, 6, kLongTimeout);
}

int32_t USequentialAccessDevice::AllowMediumRemoval(bool allow)
{
    const uint8_t cdb[6] = {0x1E, 0, 0, 0, uint8_t(allow ? 0 : 1), 0};
    return SendCmd(cdb, 6, kLongTimeout);
}

int32_t USequentialAccessDevice::Locate(uint32_t block, bool)
{
    const uint8_t cdb[10] = {0x2B, 0, 0, uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8),
                             uint8_t(block), 0, 0, 0};
    return SendCmd(cdb, 10, kLongTimeout);
}

int32_t USequentialAccessDevice::Verify(uint32_t count, bool immediate)
{
    uint8_t cdb[6] = {0x13, uint8_t(immediate ? 4 : 0), 0, 0, 0, 0};
    put3(cdb + 2, count);
    return SendCmd(cdb, 6, kLongTimeout);
}

int32_t USequentialAccessDevice::SendDiagnostic(uint8_t byte1, void* data, long length)
{
    const uint8_t cdb[6] = {0x1D, byte1, 0, uint8_t(length >> 8), uint8_t(length), 0};
    return SendData(uint32_t(length), data, cdb, 6, kLongTimeout);
}

int32_t USequentialAccessDevice::ReceiveDiagnosticResults(void* data, long& length)
{
    uint32_t asked = uint32_t(std::max(length, 0L)) + 32;
    const uint8_t cdb[6] = {0x1C, 0, 0, uint8_t(asked >> 8), uint8_t(asked), 0};
    std::vector<uint8_t> buffer(asked, 0);
    uint32_t n = asked;
    int32_t status = GetData(n, buffer.data(), cdb, 6, 0, 0);
    if (status == kStatusSuccess)
        status = 0;
    if (status != 0)
        return status;
    long pageLength = (long(buffer[2]) << 8) | buffer[3];
    long copy = std::min({pageLength, length, long(asked) - 4});
    std::memcpy(data, buffer.data() + 4, size_t(std::max(copy, 0L)));
    length = pageLength;
    return 0;
}

int32_t USequentialAccessDevice::GetModePage(tMode_6_Header& header, uint8_t page, long* length, void* out)
{
    const uint8_t cdb[6] = {0x1A, 0, page, 0, 0xFE, 0};
    uint8_t buffer[254] = {};
    uint32_t n = sizeof buffer;
    int32_t status = GetData(n, buffer, cdb, 6, 0, 0);
    if (status == kStatusSuccess)
        status = 0;
    if (status != 0)
        return status;
    header.FromBytes(buffer);
    if (page != 0 && length && out) {
        long copy = std::min(long(buffer[13]), *length);
        std::memcpy(out, buffer + 12, size_t(copy));
    }
    return 0;
}

int32_t USequentialAccessDevice::SetModePage(const tMode_6_Header& header, long headerLength, uint8_t, long* length,
                                             const void* pageData)
{
    uint8_t headerBytes[12];
    header.ToBytes(headerBytes);
    headerLength = std::clamp(headerLength, 0L, 12L);
    long pageLength = (length && pageData) ? *length : 0;
    std::vector<uint8_t> list(size_t(headerLength + pageLength), 0);
    std::memcpy(list.data(), headerBytes, size_t(headerLength));
    if (pageLength > 0) {
        std::memcpy(list.data() + headerLength, pageData, size_t(pageLength));
        if (pageLength >= 2)
            list[size_t(headerLength) + 1] = uint8_t(pageLength - 2);
    }
    const uint8_t cdb[6] = {0x15, 0x10, 0, 0, uint8_t(list.size()), 0};
    return SendData(uint32_t(list.size()), list.data(), cdb, 6, kLongTimeout);
}

int32_t USequentialAccessDevice::GetWriteProtectionInfo(tMode_6_Header& header)
{
    return GetModePage(header, 0, nullptr, nullptr);
}

int32_t USequentialAccessDevice::GetDataCompressionPage(tMode_6_Header& header, tDataCompressionPage& page)
{
    long length = sizeof page.bytes;
    return GetModePage(header, 0x0F, &length, page.bytes);
}

int32_t USequentialAccessDevice::SetDataCompressionPage(const tMode_6_Header&, const tDataCompressionPage& page)
{
    // A 4-byte header with buffered mode 1, then the page.
    uint8_t list[20] = {0, 0, 0x10, 0};
    std::memcpy(list + 4, page.bytes, 16);
    const uint8_t cdb[6] = {0x15, 0x10, 0, 0, uint8_t(sizeof list), 0};
    return SendData(sizeof list, list, cdb, 6, kLongTimeout);
}

// ---- CSequentialAccessDevice ----

CSequentialAccessDevice::CSequentialAccessDevice(USequentialAccessDevice* access, EFormatterDeviceType classId)
    : CDevice(access, classId, kTapeErrorTableId)
{
    mCurrentMediumType = kMediumTape;
}

CSequentialAccessDevice::~CSequentialAccessDevice() { delete mAccess; }

CSequentialAccessDevice* CSequentialAccessDevice::CreateSequentialAccessDevice(
    const std::string& guid, const std::string& vendor, const std::string& product, const std::string& revision,
    const std::string& interconnect, int16_t peripheralDeviceType)
{
    auto* access = new USequentialAccessDevice(guid, vendor, product, revision, interconnect, peripheralDeviceType);
    return new CSequentialAccessDevice(access, kDeviceTypeTapeDrive);
}

void CSequentialAccessDevice::DeleteSequentialAccessDevice(CSequentialAccessDevice* device) { delete device; }

void CSequentialAccessDevice::ThrowIfErr(long result, int16_t key, int16_t asc, int16_t ascq)
{
    int32_t code = int32_t(result);
    if (result > 0) {
        if (key == 0 && mAccess)
            mAccess->GetSenseQ(&key, &asc, &ascq);
        code = ComposeSenseError(key, asc, ascq);
    }
    if (code != 0)
        throw CDeviceException(code);
}

int CSequentialAccessDevice::TestUnitReady()
{
    int32_t status = mAccess->TestUnitReady();
    if (status == 0)
        return 0;
    if (status != 2)
        return 3;
    int16_t key = 0, asc = 0, ascq = 0;
    mAccess->GetSenseQ(&key, &asc, &ascq);
    if (key == 6)
        return 1;
    switch (asc) {
    case 0x00:
    case 0x28:
        return 1;
    case 0x04:
        return (ascq == 1 || ascq == 2 || ascq == 3 || ascq == 8) ? 1 : 2;
    case 0x3A:
        return ascq == 2 ? 2 : 3;
    default:
        return 3;
    }
}

bool CSequentialAccessDevice::IsReady()
{
    int32_t status = -1;
    for (int i = 0; i < 2; ++i) {
        status = mAccess->TestUnitReady();
        if (status == 0)
            break;
        if (status == 2) {
            eConditionFlags condition;
            Access()->CheckCondition(condition); // consumes a pending unit attention
        }
    }
    return status == 0;
}

bool CSequentialAccessDevice::CanCompress()
{
    tMode_6_Header header;
    tDataCompressionPage page;
    ThrowIfErr(Access()->GetDataCompressionPage(header, page));
    return page.DCC();
}

void CSequentialAccessDevice::DoCompress(bool enable)
{
    tMode_6_Header header;
    tDataCompressionPage page;
    if (Access()->GetDataCompressionPage(header, page) != 0)
        return;
    page.SetDCE(enable);
    std::memset(page.bytes + 12, 0, 4);
    Access()->SetDataCompressionPage(header, page);
}

bool CSequentialAccessDevice::IsMediaWriteProtected()
{
    tMode_6_Header header;
    ThrowIfErr(Access()->GetWriteProtectionInfo(header));
    return header.deviceSpecific & 0x80;
}

uint8_t CSequentialAccessDevice::GetMediaType()
{
    tMode_6_Header header;
    ThrowIfErr(Access()->GetWriteProtectionInfo(header));
    return header.mediumType;
}

void CSequentialAccessDevice::SetBlockSize(long size, bool fixed)
{
    tMode_6_Header header;
    ThrowIfErr(Access()->GetModePage(header, 0, nullptr, nullptr));
    header.modeDataLength = 0;
    header.densityCode = 0x7F;
    std::memset(header.numberOfBlocks, 0, 3);
    uint32_t value = fixed ? uint32_t(size) : 0;
    header.reserved = uint8_t(value >> 24);
    put3(header.blockLength, value);
    ThrowIfErr(Access()->SetModePage(header, 12, 0, nullptr, nullptr));
}

void CSequentialAccessDevice::Rewind() { ThrowIfErr(Access()->Rewind(false)); }

void CSequentialAccessDevice::ReadFilemark()
{
    uint8_t buffer[80];
    for (;;) {
        eConditionFlags condition;
        long length = sizeof buffer;
        int32_t result = Access()->ReadBlock(condition, length, buffer);
        if (condition == kCondFilemark)
            return;
        ThrowIfErr(result);
        if (result < 0)
            return;
    }
}

void CSequentialAccessDevice::WriteFilemark(bool immediate) { ThrowIfErr(Access()->WriteFilemarks(1, immediate)); }

eConditionFlags CSequentialAccessDevice::ReadRecord(long& length, void* data)
{
    eConditionFlags condition;
    int32_t result = Access()->ReadRecord(condition, length, data);
    if (condition != kCondFilemark)
        ThrowIfErr(result);
    return condition;
}

eConditionFlags CSequentialAccessDevice::ReadBlock(long& length, void* data)
{
    eConditionFlags condition;
    int32_t result = Access()->ReadBlock(condition, length, data);
    if (condition == kCondNone || condition == kCondFilemark)
        return condition;
    ThrowIfErr(result);
    return condition;
}

void CSequentialAccessDevice::WriteRecord(long length, void* data)
{
    eConditionFlags condition;
    ThrowIfErr(Access()->WriteRecord(condition, length, data));
}

void CSequentialAccessDevice::WriteBlocks(long length, void* data, unsigned long count)
{
    eConditionFlags condition;
    ThrowIfErr(Access()->WriteBlocks(condition, length, data, uint32_t(count)));
}

void CSequentialAccessDevice::WriteBlock(long length, void* data, long blockSize, bool fixed)
{
    SetBlockSize(blockSize, fixed);
    WriteBlocks(length, data, 1);
}

void CSequentialAccessDevice::Eject(bool immediate) { Access()->Load(false, immediate); }

bool CSequentialAccessDevice::TryEject()
{
    try {
        Eject(false);
    } catch (...) {
        return false;
    }
    return true;
}

// ---- CSADDummy ----

CSADDummy::CSADDummy() : CDrivelessSequentialDevice(kDeviceTypeTapeFiles) {}

CSADDummy::~CSADDummy() { StopFileAccess(); }

CSADDummy* CSADDummy::CreateDummySequentialAccessDevice() { return new CSADDummy; }

void CSADDummy::DeleteDummySequentialAccessDevice(CSADDummy* device) { delete device; }

void CSADDummy::InitialDeviceAccess(int layer)
{
    mLayerFolder.clear();
    if (!mOutputDevice || mOutputDevice->GetURL().empty())
        throw LException(kFileNotFoundErr);
    mLayerFolder = mOutputDevice->GetURL() + "/Layer" + std::to_string(layer);
    ::mkdir(mLayerFolder.c_str(), 0777); // an existing folder is fine
}

void CSADDummy::StartFileAccess(const unsigned char* name, int16_t)
{
    StopFileAccess();
    if (mLayerFolder.empty())
        throw LException(kFileNotFoundErr);
    std::string fileName(reinterpret_cast<const char*>(name + 1), name[0]);
    // A tape file name is one component: no way out of the layer folder.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos)
        throw LException(kParamErr);
    auto* file = new LRealFile;
    try {
        file->SetReference(mLayerFolder + "/" + fileName);
        if (!file->ReferenceExists())
            file->CreateNewDataFile();
        file->OpenDataFork(fsRdWrPerm);
        // A file left by an earlier, longer master must not keep its old tail.
        file->SetDataLength(0);
    } catch (...) {
        delete file;
        throw;
    }
    mFile = file;
}

void CSADDummy::SelectLayerForReading(int layer)
{
    StopFileAccess();
    mLayerFolder.clear();
    if (!mOutputDevice || mOutputDevice->GetURL().empty())
        throw LException(kFileNotFoundErr);
    std::string folder = mOutputDevice->GetURL() + "/Layer" + std::to_string(layer);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw LException(kFileNotFoundErr);
    mLayerFolder = folder;
}

bool CSADDummy::OpenFileForReading(const std::string& name)
{
    StopFileAccess();
    if (mLayerFolder.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    auto* file = new LRealFile;
    try {
        file->SetReference(mLayerFolder + "/" + name);
        if (!file->ReferenceExists()) {
            delete file;
            return false;
        }
        file->OpenDataFork(fsRdPerm);
    } catch (...) {
        delete file;
        throw;
    }
    mFile = file;
    return true;
}

eConditionFlags CSADDummy::ReadRecord(long& length, void* data)
{
    if (!mFile || length <= 0) {
        length = 0;
        return kCondEndOfData;
    }
    uint32_t count = uint32_t(length);
    int32_t err = mFile->ReadSomeDataOSErr(data, count);
    if (err != 0 && err != kEOFErr)
        throw LException(err);
    length = long(count);
    return count == 0 ? kCondFilemark : kCondNone;
}

void CSADDummy::StopFileAccess()
{
    if (!mFile)
        return;
    LRealFile* file = mFile;
    mFile = nullptr;
    try {
        file->CloseDataFork();
    } catch (...) {
        delete file;
        throw;
    }
    delete file;
}

void CSADDummy::WriteRecord(long length, void* data)
{
    if (!mFile)
        throw LException(kParamErr);
    mFile->WriteSomeData(data, uint32_t(length));
}

void CSADDummy::WriteBlocks(long length, void* data, unsigned long) { WriteRecord(length, data); }

void CSADDummy::GetDescriptor(unsigned char* out)
{
    static const char kText[] = "Tape Output to Files";
    out[0] = uint8_t(sizeof kText - 1);
    std::memcpy(out + 1, kText, sizeof kText - 1);
}
