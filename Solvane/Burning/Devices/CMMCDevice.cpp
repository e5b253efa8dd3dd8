#include "Burning/Devices/CMMCDevice.h"

#include "Burning/Devices/CBrennicOutputJob.h"
#include "PowerPlant/Resources.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int16_t kErrorTableMMC = 1040;
constexpr uint8_t kCheckCondition = 2;
constexpr int32_t kNoFreeSpaceInfoErr = -9103;
constexpr int32_t kDiscNotEmptyErr = -2008;
constexpr int32_t kTooLittleSpaceErr = -2206;
constexpr int32_t kNotWritableErr = -44;
constexpr uint8_t kWriteTypeDiscAtOnce = 2;
constexpr uint8_t kFormatTypeFull = 4;

bool Succeeded(int32_t result) { return result == 0 || result == UAnyDevice::kStatusSuccess; }

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

CMMCDevice::CMMCDevice(UMMCDevice* access, EFormatterDeviceType classId) : CDevice(access, classId, kErrorTableMMC) {}

uint32_t CMMCDevice::Ticks()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() / 16667);
}

void CMMCDevice::Pause(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void CMMCDevice::EngageDevice() { InitCurrentMediumType(); }

int CMMCDevice::TestUnitReady()
{
    int32_t status = mAccess->TestUnitReady();
    if (status == 0)
        return 0;
    if (status != kCheckCondition)
        return 3;
    const uint8_t* sense = mAccess->SenseData();
    uint8_t asc = sense[12], ascq = sense[13];
    if ((sense[2] & 0x0F) == 6)
        return asc == 0x29 ? 3 : 1;
    switch (asc) {
    case 0x00:
    case 0x28: return 1;
    case 0x04: return ascq == 1 || ascq == 3 || ascq == 8 ? 1 : 2;
    case 0x30: return 4;
    case 0x3A: return ascq == 2 ? 2 : 3;
    default: return 3;
    }
}

void CMMCDevice::InitCurrentMediumType()
{
    uint8_t configuration[512] = {};
    ThrowIfErr(MMC()->GetCurrentConfiguration(configuration, sizeof configuration));
    switch (UMMCDevice::GetCurrentProfile(configuration)) {
    case kProfileDVDROM: mCurrentMediumType = kMediumDVDROM; break;
    case kProfileDVDRSequential: mCurrentMediumType = kMediumDVDR; break;
    case kProfileDVDRAM: mCurrentMediumType = kMediumDVDRAM; break;
    case kProfileDVDRWRestricted:
    case kProfileDVDRWSequential: mCurrentMediumType = kMediumDVDRW; break;
    default: mCurrentMediumType = kMediumNone; break;
    }
}

bool CMMCDevice::CheckIfMediumValid()
{
    EngageDevice();
    int32_t type = GetCurrentMediumType();
    return type == kMediumDVDR || type == kMediumDVDRModel || type == kMediumDVDRAM ||
           (type == kMediumDVDRW && AllowSpecialStuff());
}

bool CMMCDevice::CheckIfSizeValid()
{
    uint32_t free = GetFreeSectors();
    if (free == 0)
        return false;
    return mMinimumCapacity == kNoMinimumCapacity || uint64_t(free) >= uint64_t(mMinimumCapacity) * 512;
}

bool CMMCDevice::IsDiscEmpty()
{
    uint8_t info[34] = {};
    ThrowIfErr(MMC()->ReadDiscInformation(info));
    return (info[2] & 3) == 0;
}

bool CMMCDevice::IsDiscWritable()
{
    // Cartridge write protection, from the write-protection status, else the disc control blocks.
    for (uint8_t format : {uint8_t(kDVDStructureWriteProtection), uint8_t(kDVDStructureDiscControlBlocks)}) {
        uint8_t data[8] = {};
        if (Succeeded(MMC()->ReadDVDStructure(format, 0, 0, data, sizeof data)))
            return (data[4] & 0x04) == 0;
    }
    uint8_t feature[12] = {};
    if (Succeeded(MMC()->GetConfiguration(kFeatureFormattable, feature, sizeof feature)) && Get32(feature) >= 8 &&
        (feature[8] << 8 | feature[9]) == kFeatureFormattable)
        return feature[10] & 1;
    // Last: a finalised disc takes nothing more. A drive that answers none of these is not
    // taken as writable: writing would fail half-way.
    uint8_t info[34] = {};
    if (!Succeeded(MMC()->ReadDiscInformation(info)))
        return false;
    return (info[2] & 3) != 2;
}

void CMMCDevice::PreventAllowMediumRemoval(bool prevent) { ThrowIfErr(MMC()->PreventAllowMediumRemoval(prevent, false)); }

void CMMCDevice::Blank(EBlankOptions type)
{
    mWriteTimeout = kDefaultWriteTimeout;
    ThrowIfErr(MMC()->Blank(type, 0, false));
}

void CMMCDevice::Eject(bool)
{
    mWriteTimeout = kDefaultWriteTimeout;
    int32_t result = MMC()->StartStopUnit(true, false);
    if (!Succeeded(result)) {
        MMC()->PreventAllowMediumRemoval(false, false);
        result = MMC()->StartStopUnit(true, false);
    }
    ThrowIfErr(result);
}

uint32_t CMMCDevice::GetPerformanceInkBs()
{
    uint8_t data[512] = {};
    // Performance data (type 0) of writing, nominal figures: tolerance 10b (bits 4-3), Write (bit 2).
    constexpr uint8_t kNominalWritePerformance = 0x10 | 0x04;
    int32_t result = MMC()->GetPerformance(0, kNominalWritePerformance, 0, 40, data, sizeof data);
    // The header is 8 bytes; a performance descriptor holds start LBA, start performance, end LBA
    // and end performance (bytes 12-15, the speed the drive reaches).
    if (!Succeeded(result) || Get32(data) < 4 + 16)
        return 1200;
    uint32_t speed = Get32(data + 8 + 12);
    return speed ? speed : 1200;
}

uint16_t CMMCDevice::GetCurrentProfile()
{
    uint8_t configuration[512] = {};
    ThrowIfErr(MMC()->GetCurrentConfiguration(configuration, sizeof configuration));
    return UMMCDevice::GetCurrentProfile(configuration);
}

void CMMCDevice::Reserve(long blocks) { ThrowIfErr(MMC()->ReserveTrackRZone(uint32_t(blocks))); }

void CMMCDevice::SendTimestamp()
{
    uint8_t data[22] = {};
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", (utc.tm_year + 1900) % 10000, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::memcpy(data + 8, digits, 14);
    ThrowIfErr(MMC()->SendDVDStructure(kDVDStructureTimestamp, data, sizeof data));
}

int32_t CMMCDevice::SendCopyrightProtection(unsigned char cpr)
{
    uint8_t data[8] = {};
    data[4] = cpr;
    return MMC()->SendDVDStructure(kDVDStructureCopyright, data, sizeof data);
}

uint32_t CMMCDevice::Write(unsigned long lba, long length, void* data)
{
    uint32_t limit = mWriteTimeout / 17;
    uint32_t start = Ticks();
    int32_t error = 0;
    bool timedOut = false;
    for (;;) {
        int32_t result = MMC()->Write(uint32_t(lba), uint32_t(length), data);
        if (Succeeded(result))
            break;
        if (result < 0) {
            error = result;
            break;
        }
        if (result != kCheckCondition) {
            error = int32_t((uint32_t(result) & 0xFF) << 8 | 0xEE);
            break;
        }
        const uint8_t* sense = mAccess->SenseData();
        if ((sense[2] & 0x0F) == 2 && sense[12] == 0x04 && sense[13] == 0x08) {
            if (Ticks() - start >= limit) {
                timedOut = true;
                break;
            }
            Pause(50);
            continue;
        }
        error = ComposeSenseError(sense[2] & 0x0F, sense[12], sense[13]);
        break;
    }
    uint32_t spent = Ticks() - start;
    // A drive that needed long for this write gets the short time-out from now on.
    if (spent > 340)
        mWriteTimeout = 30000;
    if (timedOut)
        error = kWriteTimedOutErr;
    if (error != 0)
        throw CDeviceException(error);
    return spent;
}

uint32_t CDVDRDevice::GetFreeSectors()
{
    // A drive that is still becoming ready is waited for.
    if (!IsReady())
        throw CDeviceException(kNoFreeSpaceInfoErr);
    uint8_t track[36] = {};
    ThrowIfErr(MMC()->ReadTrackRZone(0, 1, track));
    if (track[6] & 0x40) // Blank
        return Get32(track + 16);
    throw CDeviceException(kNoFreeSpaceInfoErr);
}

uint32_t CDVDRDevice::EstimateSeconds(unsigned long sectors, uint32_t performance)
{
    return CBrennicOutputJob::EstimateSeconds(sectors, performance);
}

uint32_t CDVDRDevice::GetEstimatedTimeInSeconds(unsigned long sectors)
{
    return EstimateSeconds(sectors, GetPerformanceInkBs());
}

uint32_t CDVDRAMDevice::GetFreeSectors()
{
    uint8_t data[2048] = {};
    ThrowIfErr(MMC()->ReadFormatCapacities(sizeof data, data));
    uint32_t listLength = data[3];
    uint32_t blocks = Get32(data + 4);
    // Further descriptors: the first formattable one (type 0) with blocks.
    for (uint32_t at = 12; at + 8 <= 4 + listLength && at + 8 <= sizeof data; at += 8)
        if ((data[at + 4] >> 2) == 0 && Get32(data + at) != 0)
            return Get32(data + at);
    return blocks;
}

// ---- writing state, recordings ----

void CMMCDevice::ThrowTooLittleSpace(uint32_t freeSectors, uint32_t neededSectors)
{
    // The general texts' "not enough space" entry, completed with the free and the needed sectors.
    constexpr int16_t kNotEnoughSpaceEntry = 33;
    unsigned char freeText[32] = {0}, neededText[32] = {0}, message[256];
    PAddNum(freeText, long(freeSectors));
    PAddNum(neededText, long(neededSectors));
    OpenNimbrelResources();
    PowerPlant::GetIndString(message, kGeneralTextsList, kNotEnoughSpaceEntry);
    PPlugParams(message, freeText, neededText, nullptr, nullptr);
    NimbrelError_SetError(kTooLittleSpaceErr);
    throw CDeviceException(kTooLittleSpaceErr, message);
}

int CMMCDevice::TestWritingState()
{
    // A drive that is busy writing answers "not ready, long write in progress" or a unit attention.
    auto busy = [this]() {
        const uint8_t* sense = MMC()->SenseData();
        return (sense[2] & 0x0F) == 6 || sense[12] == 0x04 ? 1 : 2;
    };
    int32_t status = MMC()->TestUnitReady();
    if (status == kCheckCondition)
        return busy();
    if (!Succeeded(status))
        return 2;
    uint8_t descriptor[36];
    status = MMC()->ReadTrackRZone(1, 1, descriptor);
    if (status == kCheckCondition)
        return busy();
    return Succeeded(status) ? 0 : 2;
}

bool CMMCDevice::IsWritingFinished()
{
    while (TestWritingState() == 1)
        Pause(1000);
    return true;
}

uint8_t CMMCDevice::GetRealDVD_RMediaType()
{
    uint8_t info[68] = {};
    MMC()->ReadDVDStructure(kDVDStructurePreRecorded, 0, 0, info, sizeof info);
    return 0;
}

void CDVDRDevice::SelectDiscWriteMode(unsigned char writeType, bool testWrite, bool bufe)
{
    uint8_t page[56] = {};
    ThrowIfErr(MMC()->GetWriteParametersPage(page));
    page[0] &= 0x3F; // the page code without the saveable bit
    // Byte 2: BUFE (bit 6), Test Write (bit 4), Write Type (bits 3-0); the other bits are kept.
    page[2] = uint8_t((page[2] & 0xA0) | (bufe ? 0x40 : 0) | (testWrite ? 0x10 : 0) | (writeType & 0x0F));
    page[10] = 0;
    page[11] = 0;
    page[12] = 0;
    page[13] = 16; // packet size
    if (page[1] == 0)
        page[1] = 0x32;
    ThrowIfErr(MMC()->SetModePage(page));
}

void CDVDRDevice::BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr)
{
    if (!IsDiscEmpty()) {
        NimbrelError_SetError(kDiscNotEmptyErr);
        throw CDeviceException(kDiscNotEmptyErr);
    }
    const uint32_t freeSectors = GetFreeSectors();
    if (sectors < 0 || uint64_t(sectors) > freeSectors)
        ThrowTooLittleSpace(freeSectors, uint32_t(std::max<long>(sectors, 0)));
    SelectDiscWriteMode(kWriteTypeDiscAtOnce, testWrite, bufe);
    SendTimestamp();
    SendCopyrightProtection(cpr);
    Reserve(sectors);
}

void CDVDRDevice::EndWriting()
{
    Pause(1000);
    IsWritingFinished();
    Eject(false);
}

void CDVDRAMDevice::BeginWriting(long sectors, bool, bool, unsigned char)
{
    if (!IsDiscWritable()) {
        NimbrelError_SetError(kNotWritableErr);
        throw CDeviceException(kNotWritableErr);
    }
    const uint32_t freeSectors = GetFreeSectors();
    if (sectors < 0 || uint64_t(sectors) > freeSectors)
        ThrowTooLittleSpace(freeSectors, uint32_t(std::max<long>(sectors, 0)));
}

void CDVDRAMDevice::EndWriting()
{
    Pause(1000);
    Eject(false);
}

int32_t CDVDRAMDevice::Format() { return MMC()->Format(kFormatTypeFull, GetFreeSectors(), 0, true); }

// ---- readiness, tray, profiles, reading ----

bool CMMCDevice::IsReady()
{
    int state;
    while ((state = TestUnitReady()) == 1)
        Pause(1000);
    return state == 0;
}

void CMMCDevice::Close()
{
    int32_t result = MMC()->StartStopUnit(true, true);
    if (Succeeded(result))
        return;
    // The refusal's own sense is raised, not that of the command after it.
    int16_t key = 0, asc = 0, ascq = 0;
    MMC()->GetSenseQ(&key, &asc, &ascq);
    MMC()->PreventAllowMediumRemoval(true, false);
    ThrowIfErr(result, key, asc, ascq);
}

bool CMMCDevice::IsInCurrentProfile(EProfiles profile)
{
    uint8_t configuration[512] = {};
    ThrowIfErr(MMC()->GetCurrentConfiguration(configuration, sizeof configuration));
    return UMMCDevice::IsInCurrentProfile(profile, configuration, sizeof configuration);
}

void CMMCDevice::SendWriteProtection()
{
    uint8_t data[8] = {};
    data[4] = 0x01; // PWP
    ThrowIfErr(MMC()->SendDVDStructure(kDVDStructureWriteProtection, data, sizeof data));
}

void CMMCDevice::Read(unsigned long lba, long& length, void* data)
{
    uint32_t n = length > 0 ? uint32_t(length) : 0;
    int32_t result = MMC()->Read(uint32_t(lba), n, data);
    length = long(n);
    ThrowIfErr(result);
}

namespace {

// The capabilities page's figures, or false when the drive does not give the page.
bool ReadCapabilities(UMMCDevice* access, uint8_t (&page)[22])
{
    std::memset(page, 0, sizeof page);
    return access->GetCapabilitiesAndStatusPage(page) == 0;
}

uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

} // namespace

int32_t CMMCDevice::GetInternalBufferSizeInKBytes()
{
    uint8_t page[22];
    if (!ReadCapabilities(MMC(), page))
        return 0;
    uint32_t kb = Get16(page + 12);
    return int32_t(kb + kb / 5);
}

bool CMMCDevice::OnATAPIBus() const { return mAccess && mAccess->GetDeviceBusType() == 2; }

uint32_t CDVDRAMDevice::GetEstimatedTimeInSeconds(unsigned long sectors)
{
    uint8_t page[22];
    uint32_t speed = ReadCapabilities(MMC(), page) ? Get16(page + 20) : 0;
    // A drive that reports no current write speed is taken at the same 1200 kB/s.
    if (speed == 0)
        speed = 1200;
    return uint32_t(uint64_t(sectors) * 1000 / speed);
}

// ---- drive models ----

void CDVDRAuthoringDevice::BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char)
{
    CDVDRDevice::BeginWriting(sectors, testWrite, bufe, 0);
}

CGenericMMCBridgeDevice::~CGenericMMCBridgeDevice() = default;

void CGenericMMCBridgeDevice::EngageDevice()
{
    CMMCDevice::EngageDevice();
    if (GetCurrentMediumType() != kMediumDVDRAM) {
        NimbrelError_SetError(kNotDVDRAMErr);
        throw CDeviceException(kNotDVDRAMErr);
    }
    mDelegate = std::make_unique<CDVDRAMDevice>(MMC());
    mDelegate->SetOutputDevice(GetOutputDevice());
}

CMMCDevice& CGenericMMCBridgeDevice::EngagedDelegate()
{
    if (!mDelegate) {
        NimbrelError_SetError(kNotDVDRAMErr);
        throw CDeviceException(kNotDVDRAMErr);
    }
    return *mDelegate;
}

EFormatterDeviceType CGenericMMCBridgeDevice::GetClassID() const
{
    return mDelegate ? mDelegate->GetClassID() : CMMCDevice::GetClassID();
}

bool CGenericMMCBridgeDevice::StartsWithLeadin() const
{
    return mDelegate ? mDelegate->StartsWithLeadin() : CMMCDevice::StartsWithLeadin();
}

bool CGenericMMCBridgeDevice::CanDoSimulationMode() const { return mDelegate && mDelegate->CanDoSimulationMode(); }

bool CGenericMMCBridgeDevice::SupportsCSS() const { return mDelegate && mDelegate->SupportsCSS(); }

bool CGenericMMCBridgeDevice::SupportsMacrovision() const { return mDelegate && mDelegate->SupportsMacrovision(); }

bool CGenericMMCBridgeDevice::SupportsCGMS() const { return mDelegate && mDelegate->SupportsCGMS(); }

bool CGenericMMCBridgeDevice::IsNewTovarinDrive() const { return !mDelegate || mDelegate->IsNewTovarinDrive(); }

uint32_t CGenericMMCBridgeDevice::GetFreeSectors() { return EngagedDelegate().GetFreeSectors(); }

void CGenericMMCBridgeDevice::BeginWriting(long sectors, bool testWrite, bool bufe, unsigned char cpr)
{
    EngagedDelegate().BeginWriting(sectors, testWrite, bufe, cpr);
}

void CGenericMMCBridgeDevice::EndWriting()
{
    EngagedDelegate().EndWriting();
    mDelegate.reset();
}

uint32_t CGenericMMCBridgeDevice::GetEstimatedTimeInSeconds(unsigned long sectors)
{
    return mDelegate ? mDelegate->GetEstimatedTimeInSeconds(sectors) : 0;
}
