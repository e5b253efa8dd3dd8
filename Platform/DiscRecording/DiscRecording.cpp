#include "DiscRecording/DiscRecording.h"
#include "DiscRecording/Burner.h"
#include "DiscRecording/LibburnInternal.h"

#include <libburn/libburn.h>

using namespace burn;

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace Platform::DiscRecording {

namespace {

std::mutex sMutex;
std::shared_ptr<DriveSource> sSource;
std::map<int32_t, std::string> sTexts;
std::atomic<bool> sLibburnUp{false};
int32_t sLastError = 0;

} // namespace

bool InitializeLibburn()
{
    static bool ok = [] {
        if (burn_initialize() != 1)
            return false;
        sLibburnUp = true;
        // Messages are collected for the error texts; nothing goes to standard error.
        burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"),
                                 const_cast<char*>("libburn: "));
        return true;
    }();
    return ok;
}

namespace {

// Moves libburn's queued messages of severity SORRY and above into the text table.
void DrainMessages()
{
    if (!sLibburnUp)
        return;
    int code = 0, osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) == 1) {
        std::lock_guard<std::mutex> lock(sMutex);
        sTexts[ServiceErrorFromMessageCode(code)] = text;
        sLastError = ServiceErrorFromMessageCode(code);
    }
}

std::string Trimmed(const char* text)
{
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The bus of an optical drive's block device, from the path sysfs links it to.
std::string Interconnect(const std::string& address)
{
    if (address.rfind("/dev/", 0) != 0)
        return {};
    std::error_code ec;
    std::string name = std::filesystem::path(address).filename().string();
    auto target = std::filesystem::canonical("/sys/class/block/" + name, ec);
    if (ec)
        target = std::filesystem::canonical("/sys/class/scsi_generic/" + name, ec);
    if (ec)
        return {};
    std::string path = target.string();
    if (path.find("/usb") != std::string::npos)
        return "USB";
    if (path.find("/firewire") != std::string::npos || path.find("/fw") != std::string::npos)
        return "Calbrant";
    if (path.find("/ata") != std::string::npos)
        return "ATAPI";
    return "SCSI";
}

} // namespace

void FillCapabilities(DriveInfo& info, const burn_drive_info& d)
{
    info.canWriteCDR = d.write_cdr;
    info.canWriteCDRW = d.write_cdrw;
    info.canWriteDVDR = d.write_dvdr;
    info.canWriteDVDRAM = d.write_dvdram;
    info.canTestWriteDVD = d.write_simulate && d.write_dvdr;
    info.writeBufferSize = d.buffer_size > 0 ? uint32_t(d.buffer_size) : 0;
    int count = 0;
    int profiles[64];
    char current[64];
    if (burn_drive_get_all_profiles(d.drive, &count, profiles, current) == 1) {
        for (int i = 0; i < count && i < 64; ++i) {
            int p = profiles[i];
            info.profiles.push_back(p);
            switch (p) {
            case 0x11: case 0x15: case 0x16: info.canWriteDVDR = true; break;
            case 0x13: case 0x14: info.canWriteDVDRW = true; break;
            case 0x12: info.canWriteDVDRAM = true; break;
            case 0x2B: info.canWriteDVDPlusRDoubleLayer = true; break;
            case 0x09: info.canWriteCDR = true; break;
            case 0x0A: info.canWriteCDRW = true; break;
            default: break;
            }
        }
    }
    auto hasProfile = [&](int p) {
        for (int q : info.profiles)
            if (q == p)
                return true;
        return false;
    };
    info.canWriteCD = info.canWriteCDR || info.canWriteCDRW;
    info.canWriteDVD = info.canWriteDVDR || info.canWriteDVDRW || info.canWriteDVDRAM || hasProfile(0x1A) ||
                       hasProfile(0x1B) || info.canWriteDVDPlusRDoubleLayer;
    info.canWrite = info.canWriteCD || info.canWriteDVD;
    info.canOpenTray = true;
    info.hasSupportLevel = SupportLevelFromReport(info.profiles, d.tao_block_types, d.sao_block_types, info.supportLevel);
}

bool SupportLevelFromReport(const std::vector<int>& profiles, int taoBlockTypes, int saoBlockTypes,
                            SupportLevel& level)
{
    level = SupportLevel::None;
    if (profiles.empty())
        return false;
    const bool dataWriteMode = (taoBlockTypes & BURN_BLOCK_MODE1) != 0 || (saoBlockTypes & BURN_BLOCK_SAO) != 0;
    level = dataWriteMode ? SupportLevel::SystemSupported : SupportLevel::Unsupported;
    return true;
}

namespace {

class LibburnSource : public DriveSource {
public:
    std::vector<DriveInfo> drives() override
    {
        std::vector<DriveInfo> list;
        if (!InitializeLibburn())
            return list;
        burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        int done;
        // The scan runs on libburn's own thread; asking again at once would take the processor from it.
        while ((done = burn_drive_scan(&infos, &count)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (done > 0) {
            for (unsigned int i = 0; i < count; ++i) {
                DriveInfo info;
                char adr[BURN_DRIVE_ADR_LEN] = {};
                if (burn_drive_d_get_adr(infos[i].drive, adr) > 0)
                    info.address = adr;
                info.vendor = Trimmed(infos[i].vendor);
                info.product = Trimmed(infos[i].product);
                info.revision = Trimmed(infos[i].revision);
                info.interconnect = Interconnect(info.address);
                FillCapabilities(info, infos[i]);
                list.push_back(std::move(info));
            }
            burn_drive_info_free(infos);
        }
        DrainMessages();
        return list;
    }

    DriveStatus status(const std::string& address) override
    {
        DriveStatus status;
        // A recorder this process holds cannot be grabbed twice: its holder answers.
        if (HeldStatus(address, status))
            return status;
        if (!InitializeLibburn())
            return status;
        burn_drive_info* info = nullptr;
        std::string adr = address;
        if (burn_drive_scan_and_grab(&info, adr.data(), 1) != 1 || !info) {
            DrainMessages();
            return status;
        }
        burn_drive* drive = info[0].drive;
        FillStatus(drive, status, address);
        burn_drive_release(drive, 0);
        burn_drive_info_free(info);
        DrainMessages();
        return status;
    }
};

} // namespace

void FillStatus(burn_drive* drive, DriveStatus& status, const std::string& address)
{
    burn_disc_status disc;
    while ((disc = burn_disc_get_status(drive)) == BURN_DISC_UNREADY)
        ;
    switch (disc) {
    case BURN_DISC_EMPTY:
        status.mediaState = MediaState::None;
        break;
    case BURN_DISC_UNSUITABLE:
    case BURN_DISC_UNGRABBED:
        status.mediaState = MediaState::InTransition;
        break;
    default:
        status.mediaState = MediaState::Present;
        break;
    }
    if (status.mediaState == MediaState::Present) {
        int profile = 0;
        char name[80] = {};
        burn_disc_get_profile(drive, &profile, name);
        status.mediaType = ProfileMediaType(profile);
        status.mediaClass = ProfileMediaClass(profile);
        status.blank = disc == BURN_DISC_BLANK;
        status.appendable = disc == BURN_DISC_BLANK || disc == BURN_DISC_APPENDABLE;
        status.erasable = burn_disc_erasable(drive) == 1;
        status.overwritable = profile == 0x1A || profile == 0x12 || profile == 0x13 || profile == 0xFFFF;
        off_t bytes = burn_disc_available_space(drive, nullptr);
        status.blocksFree = bytes > 0 ? uint32_t(std::min<off_t>(bytes / 2048, 0xFFFFFFFF)) : 0;
        if (status.overwritable)
            status.blocksOverwritable = status.blocksFree;
        status.currentWriteSpeed = uint32_t(std::max(0, burn_drive_get_write_speed(drive)));
    }
    // A pseudo-drive stands for the DVD its image will become.
    if (status.mediaState == MediaState::Present && address.rfind("stdio:", 0) == 0)
        status.mediaClass = "DVD";
}

int32_t TakeLastServiceError()
{
    DrainMessages();
    std::lock_guard<std::mutex> lock(sMutex);
    int32_t code = sLastError;
    sLastError = 0;
    return code;
}

DriveSource& driveSource()
{
    std::lock_guard<std::mutex> lock(sMutex);
    if (!sSource)
        sSource = std::make_shared<LibburnSource>();
    return *sSource;
}

std::shared_ptr<DriveSource> MakeLibburnDriveSource() { return std::make_shared<LibburnSource>(); }

void setDriveSource(std::shared_ptr<DriveSource> source)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sSource = std::move(source);
}

bool IsServiceError(int32_t code) { return uint32_t(code) >= 0x80020000u && uint32_t(code) <= 0x8002FFFFu; }

int32_t ServiceErrorFromMessageCode(int messageCode)
{
    return int32_t(0x80020000u | (uint32_t(messageCode) & 0xFFFFu));
}

void NoteErrorText(int32_t code, const std::string& text)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sTexts[code] = text;
}

std::string ErrorText(int32_t code)
{
    DrainMessages();
    std::lock_guard<std::mutex> lock(sMutex);
    auto it = sTexts.find(code);
    if (it != sTexts.end() && !it->second.empty())
        return it->second;
    char text[80];
    std::snprintf(text, sizeof text, "The recorder reported error 0x%08X.", unsigned(code));
    return text;
}

std::string ProfileMediaType(int profile)
{
    switch (profile) {
    case 0x08: return "CD-ROM";
    case 0x09: return "CD-R";
    case 0x0A: return "CD-RW";
    case 0x10: return "DVD-ROM";
    case 0x11: return "DVD-R";
    case 0x12: return "DVD-RAM";
    case 0x13:
    case 0x14: return "DVD-RW";
    case 0x15:
    case 0x16: return "DVD-R DL";
    case 0x1A: return "DVD+RW";
    case 0x1B: return "DVD+R";
    case 0x2B: return "DVD+R DL";
    case 0x40: return "BD-ROM";
    case 0x41: return "BD-R";
    case 0x43: return "BD-RE";
    case 0xFFFF: return "stdio";
    default: return {};
    }
}

std::string ProfileMediaClass(int profile)
{
    if (profile >= 0x08 && profile <= 0x0A)
        return "CD";
    if (profile >= 0x10 && profile <= 0x2B)
        return "DVD";
    if (profile >= 0x40 && profile <= 0x43)
        return "BD";
    return {};
}

} // namespace Platform::DiscRecording
