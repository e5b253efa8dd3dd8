// The platform's disc-recording service: the recorders the system knows, what each can write, the
// state of the medium in it, and the texts of the service's error codes. On Linux the recorders come
// from libburn (optical drives, and "stdio:" pseudo-drives given by address). The drive source is
// replaceable so that tests can script drive lists and media states.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform::DiscRecording {

enum class SupportLevel { None, Unsupported, VendorSupported, SystemSupported, Shipping };
enum class MediaState { None, InTransition, Present };

// What the service knows of a recorder without touching its medium.
struct DriveInfo {
    std::string address;      // "/dev/sr0", "stdio:/path/image.iso"
    std::string vendor;
    std::string product;
    std::string revision;
    std::string interconnect; // "ATAPI", "USB", "SCSI", "Calbrant", or "" when unknown
    bool canWrite = false;
    bool canWriteCD = false;
    bool canWriteCDR = false;
    bool canWriteCDRW = false;
    bool canWriteDVD = false;
    bool canWriteDVDR = false;
    bool canWriteDVDRW = false;
    bool canWriteDVDRAM = false;
    bool canWriteDVDPlusRDoubleLayer = false;
    bool canTestWriteDVD = false;
    bool canOpenTray = false;
    bool hasSupportLevel = false;
    SupportLevel supportLevel = SupportLevel::None;
    uint32_t writeBufferSize = 0; // bytes; 0 when unknown
    std::vector<int> profiles;    // MMC profile numbers the drive can handle
};

// The recorder's current state and, with a medium present, the medium.
struct DriveStatus {
    MediaState mediaState = MediaState::None;
    bool trayOpen = false;
    uint32_t currentWriteSpeed = 0; // kB/s
    bool blank = false;
    bool appendable = false;
    bool erasable = false;
    bool overwritable = false;
    bool reserved = false;
    std::string mediaClass; // "CD", "DVD", "BD" or ""
    std::string mediaType;  // "DVD+R", "DVD+R DL", "DVD+RW", "DVD-R" …
    uint32_t blocksFree = 0;
    uint32_t blocksUsed = 0;
    uint32_t blocksOverwritable = 0;
    uint32_t layer0Blocks = 0; // layer 0's data zone of a two-layer DVD+R
};

class DriveSource {
public:
    virtual ~DriveSource() = default;
    // Every recorder, in the service's order; empty without any.
    virtual std::vector<DriveInfo> drives() = 0;
    // The state of the recorder at address; MediaState::None when it cannot be asked.
    virtual DriveStatus status(const std::string& address) = 0;
    // Told after the service ejected the medium of the recorder at address (on request or as the
    // completion of a burn), on the thread that ejected it. The drive itself already knows.
    virtual void mediumEjected(const std::string& address) { (void)address; }
};

// The drive source in use (libburn unless replaced). Replacing it with null restores libburn.
DriveSource& driveSource();
void setDriveSource(std::shared_ptr<DriveSource> source);
// A new source over libburn, the one in use unless replaced (a replacement may pass on to it).
std::shared_ptr<DriveSource> MakeLibburnDriveSource();

// The service's error codes (0x8002xxxx) and their texts. libburn's message codes 0x0002xxxx map
// onto them; the text is libburn's own message for that code when it reported one.
bool IsServiceError(int32_t code);
int32_t ServiceErrorFromMessageCode(int messageCode);
std::string ErrorText(int32_t code);
// Remembers a text for a code (the burn job does this for what it reports itself).
void NoteErrorText(int32_t code, const std::string& text);

// The support level that libburn's report of a drive gives it. libburn has no list of supported
// drives; what it reports is the drive's MMC profile list and the block types of its write modes.
// A drive whose profiles libburn could not read has no level (the system cannot tell what it
// writes); one with profiles and a write mode for data blocks (TAO mode 1, SAO) is supported by the
// system; one with profiles and no such mode is known but unsupported. False when there is no level.
bool SupportLevelFromReport(const std::vector<int>& profiles, int taoBlockTypes, int saoBlockTypes,
                            SupportLevel& level);

// The media description of an MMC profile number ("DVD+R", class "DVD"); empty for none.
std::string ProfileMediaType(int profile);
std::string ProfileMediaClass(int profile);

} // namespace Platform::DiscRecording
