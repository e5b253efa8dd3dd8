#include "Burning/Devices/CBrennicOutputJob.h"

#include "Burning/Devices/COutputDevice.h"
#include "DiscRecording/DiscRecording.h"

#include <algorithm>

namespace DR = Platform::DiscRecording;

namespace {

constexpr EFormatterBusType kBusFire = 0x66697265; // 'fire'
constexpr EFormatterBusType kBusUSB = 0x75736220;  // 'usb '
constexpr EFormatterBusType kBusATA = 0x61746120;  // 'ata '
constexpr EFormatterBusType kBusSCSI = 0x73637369; // 'scsi'

// ASCII with "." for every other character, at most 255 bytes.
std::string Ascii(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < 255;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // One "." per character, not per byte of its UTF-8 form.
        size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        out += '.';
        i += length;
    }
    return out;
}

bool SystemSupported(const DR::DriveInfo& info)
{
    if (!info.hasSupportLevel)
        return false;
    switch (info.supportLevel) {
    case DR::SupportLevel::Shipping:
    case DR::SupportLevel::SystemSupported:
    case DR::SupportLevel::VendorSupported:
    case DR::SupportLevel::Unsupported: return true;
    default: return false;
    }
}

DR::DriveInfo Info(const std::string& device)
{
    for (DR::DriveInfo& info : DR::driveSource().drives())
        if (info.address == device)
            return info;
    return {};
}

DR::DriveStatus DiscStatus(const std::string& device)
{
    DR::DriveStatus status = DR::driveSource().status(device);
    if (status.mediaState != DR::MediaState::Present) {
        // Without a disc, nothing of a disc is reported.
        DR::DriveStatus none;
        none.mediaState = status.mediaState;
        none.trayOpen = status.trayOpen;
        none.currentWriteSpeed = status.currentWriteSpeed;
        return none;
    }
    return status;
}

} // namespace

void CBrennicOutputJob::GetDevices(std::vector<COutputDevice*>& list)
{
    std::vector<DR::DriveInfo> drives = DR::driveSource().drives();
    drives.erase(std::remove_if(drives.begin(), drives.end(), [](const DR::DriveInfo& d) { return !d.canWriteDVD; }),
                 drives.end());
    for (const DR::DriveInfo& drive : drives) {
        std::string description = Ascii(drive.vendor + " " + drive.product);
        EFormatterDeviceType type = drive.canWrite && drive.canWriteDVD ? kDeviceTypeDVDRecorder
                                                                        : kDeviceTypeNonDVDRecorder;
        EFormatterBusType bus = kBusUnknown;
        std::string busName = "unknown interface";
        if (drive.interconnect == "Calbrant") {
            bus = kBusFire;
            busName = "Calbrant";
        } else if (drive.interconnect == "USB") {
            bus = kBusUSB;
            busName = "USB";
        } else if (drive.interconnect == "ATAPI") {
            bus = kBusATA;
            busName = "ATAPI";
        } else if (drive.interconnect == "SCSI") {
            bus = kBusSCSI;
            busName = "SCSI";
        }
        std::string shortDescription = Ascii("BusType:" + busName + ", ");
        uint32_t reference = uint32_t(list.size());
        CPyrelleOutputDevice* device;
        if (description == kAuthoringRecorderDescription)
            device = new CPyrelleAuthoringDevice(type, bus, reference, description, shortDescription);
        else
            device = new CPyrelleOutputDevice(type, bus, reference, description, shortDescription);
        device->SetFlags(drive.canWriteDVDPlusRDoubleLayer,
                         drive.hasSupportLevel && drive.supportLevel == DR::SupportLevel::Shipping,
                         SystemSupported(drive));
        device->SetURL(drive.address);
        list.push_back(device);
    }
}

bool CBrennicOutputJob::Can_Write_DVDPlusR_DoubleLayer_Media(const std::string& d) { return Info(d).canWriteDVDPlusRDoubleLayer; }
bool CBrennicOutputJob::Can_Write_Any_DVD_Media(const std::string& d) { return Info(d).canWriteDVD; }
bool CBrennicOutputJob::Can_Device_Open(const std::string& d) { return Info(d).canOpenTray; }
bool CBrennicOutputJob::Can_Write_Any_Media(const std::string& d) { return Info(d).canWrite; }
bool CBrennicOutputJob::Can_Write_Any_CD_Media(const std::string& d) { return Info(d).canWriteCD; }
bool CBrennicOutputJob::Can_Write_To_CDR_Media(const std::string& d) { return Info(d).canWriteCDR; }
bool CBrennicOutputJob::Can_Write_To_CDRW_Media(const std::string& d) { return Info(d).canWriteCDRW; }
bool CBrennicOutputJob::Can_Write_To_DVDR_Media(const std::string& d) { return Info(d).canWriteDVDR; }
bool CBrennicOutputJob::Can_Write_To_DVDRW_Media(const std::string& d) { return Info(d).canWriteDVDRW; }
bool CBrennicOutputJob::Can_Write_To_DVDRAM_Media(const std::string& d) { return Info(d).canWriteDVDRAM; }

bool CBrennicOutputJob::Is_Tovarin_Shipping_Drive(const std::string& d)
{
    DR::DriveInfo info = Info(d);
    return info.hasSupportLevel && info.supportLevel == DR::SupportLevel::Shipping;
}

bool CBrennicOutputJob::Is_OS_Supported_Drive(const std::string& d) { return SystemSupported(Info(d)); }
bool CBrennicOutputJob::Can_Test_Write_DVD_Media(const std::string& d) { return Info(d).canTestWriteDVD; }
uint32_t CBrennicOutputJob::Device_Write_Buffer_Size(const std::string& d) { return Info(d).writeBufferSize; }

bool CBrennicOutputJob::Device_Is_Becoming_Ready(const std::string& d)
{
    return DR::driveSource().status(d).mediaState == DR::MediaState::InTransition;
}

bool CBrennicOutputJob::Device_Is_Any_Media_Present(const std::string& d)
{
    return DR::driveSource().status(d).mediaState == DR::MediaState::Present;
}

bool CBrennicOutputJob::Device_Contains_Blank_Media(const std::string& d)
{
    DR::DriveStatus s = DiscStatus(d);
    return s.blank && s.appendable;
}

bool CBrennicOutputJob::Device_Contains_Erasable_Media(const std::string& d) { return DiscStatus(d).erasable; }
bool CBrennicOutputJob::Device_Contains_Overwritable_Media(const std::string& d) { return DiscStatus(d).overwritable; }
bool CBrennicOutputJob::Device_Contains_DVD_Media(const std::string& d) { return DiscStatus(d).mediaClass == "DVD"; }
bool CBrennicOutputJob::Device_Contains_DVDPlusR_Media(const std::string& d) { return DiscStatus(d).mediaType == "DVD+R"; }
bool CBrennicOutputJob::Device_Contains_DVDPlusR_DoubleLayer_Media(const std::string& d)
{
    return DiscStatus(d).mediaType == "DVD+R DL";
}
bool CBrennicOutputJob::Device_Contains_DVDPlusRW_Media(const std::string& d) { return DiscStatus(d).mediaType == "DVD+RW"; }
bool CBrennicOutputJob::Device_Is_Media_Reserved_For_Our_Use(const std::string& d) { return DiscStatus(d).reserved; }
bool CBrennicOutputJob::Device_Tray_Open(const std::string& d) { return DR::driveSource().status(d).trayOpen; }
int CBrennicOutputJob::Device_Get_Media_Type(const std::string& d) { return Device_Contains_DVD_Media(d) ? 10 : 255; }
uint32_t CBrennicOutputJob::Device_Current_Write_Speed(const std::string& d) { return DR::driveSource().status(d).currentWriteSpeed; }
uint32_t CBrennicOutputJob::Device_Media_Blocks_Free(const std::string& d) { return DiscStatus(d).blocksFree; }
uint32_t CBrennicOutputJob::Device_Media_Blocks_Used(const std::string& d) { return DiscStatus(d).blocksUsed; }
uint32_t CBrennicOutputJob::Device_Media_Blocks_Overwritable(const std::string& d) { return DiscStatus(d).blocksOverwritable; }
uint32_t CBrennicOutputJob::Device_DVDPlusR_DoubleLayer_Layer0_Media_Blocks_Free(const std::string& d)
{
    return DiscStatus(d).layer0Blocks;
}
