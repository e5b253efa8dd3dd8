#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include "Burning/Devices/CFileOutputJob.h"
#include "Burning/Devices/COutputJob.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <filesystem>

namespace {

std::atomic<CDestinationChooser*> gChooser{nullptr};

constexpr int32_t kCancelErr = -27;
constexpr int32_t kPanelErr = -43;
constexpr int32_t kFolderPanelCancelled = -128;
constexpr int32_t kNoFolderErr = -23;
constexpr uint32_t kMediaDVD = 10;

QString localized(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"));
}

// The folder a panel starts in: the remembered one when it still exists, else the home folder.
std::string startFolder(const QString& remembered)
{
    const QString folder = remembered.isEmpty() || !QFileInfo(remembered).isDir() ? QDir::homePath() : remembered;
    return folder.toStdString();
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void removeAll(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace

// ---- CFormatterDevice ----

CFormatterDevice::CFormatterDevice(COutputDevice* device, uint32_t busID) : mDevice(device), mBusID(busID) {}

CFormatterDevice::~CFormatterDevice() { delete mDevice; }

int32_t CFormatterDevice::GetMediaType()
{
    if (auto* block = dynamic_cast<CBlockOutputDevice*>(mDevice))
        return block->GetDevice() ? block->GetDevice()->GetCurrentMediumType() : 0;
    return 0;
}

void CFormatterDevice::SetDestinationChooser(CDestinationChooser* chooser) { gChooser = chooser; }

CDestinationChooser* CFormatterDevice::GetDestinationChooser() { return gChooser; }

namespace {

void appendFormatterDevices(const std::vector<COutputDevice*>& devices, std::vector<CFormatterDevice*>& list,
                            bool tapesOnly)
{
    for (COutputDevice* device : devices) {
        switch (device->GetKind()) {
        case kDeviceKindFile:
            if (!tapesOnly && dynamic_cast<CFileOutputDevice*>(device)) {
                list.push_back(new CFormatterFileDevice(device, 0));
                continue;
            }
            break;
        case kDeviceKindRecorder:
            if (!tapesOnly && dynamic_cast<CMMCOutputDevice*>(device)) {
                list.push_back(new CFormatterHardDevice(device, 0));
                continue;
            }
            break;
        case kDeviceKindTape:
            if (dynamic_cast<CBlockOutputDevice*>(device)) {
                list.push_back(new CFormatterHardDevice(device, 0));
                continue;
            }
            break;
        case kDeviceKindTapeFiles:
            if (dynamic_cast<CBlockOutputDevice*>(device)) {
                list.push_back(new CFormatterFileDevice(device, 0));
                continue;
            }
            break;
        }
        delete device; // skipped: nobody else holds it
    }
}

} // namespace

void CFormatterDevice::GetDeviceList(std::vector<CFormatterDevice*>& list)
{
    std::vector<COutputDevice*> devices;
    COutputJob::GetAllDevices(devices);
    appendFormatterDevices(devices, list, false);
}

void CFormatterDevice::GetFileDeviceList(std::vector<CFormatterDevice*>& list)
{
    std::vector<COutputDevice*> devices;
    CFileOutputJob::GetDevices(devices);
    appendFormatterDevices(devices, list, false);
}

void CFormatterDevice::GetHardwareDeviceList(std::vector<CFormatterDevice*>& list)
{
    std::vector<COutputDevice*> devices;
    COutputJob::GetHardwareDevices(devices);
    appendFormatterDevices(devices, list, false);
}

void CFormatterDevice::GetTapeDeviceList(std::vector<CFormatterDevice*>& list)
{
    std::vector<COutputDevice*> devices;
    COutputJob::GetTapeDevices(devices);
    appendFormatterDevices(devices, list, true);
}

// ---- CFormatterHardDevice ----

void CFormatterHardDevice::MediaInformation(unsigned char& code, bool& blank, bool& erasable, bool& twoLayer)
{
    code = 255;
    blank = erasable = twoLayer = false;
    if (mOutputJob)
        mOutputJob->GetCurrentMediaInformation(code, blank, erasable, twoLayer);
}

bool CFormatterHardDevice::IsMediaValid()
{
    unsigned char code;
    bool blank, erasable, twoLayer;
    MediaInformation(code, blank, erasable, twoLayer);
    return code == 7 || (code == 5 && blank) || (code == kMediaDVD && (blank || erasable));
}

bool CFormatterHardDevice::IsRewritableMedia()
{
    unsigned char code;
    bool blank, erasable, twoLayer;
    MediaInformation(code, blank, erasable, twoLayer);
    return code == kMediaDVD && erasable;
}

bool CFormatterHardDevice::RewritableMediaHasContent()
{
    unsigned char code;
    bool blank, erasable, twoLayer;
    MediaInformation(code, blank, erasable, twoLayer);
    return erasable && !blank;
}

bool CFormatterHardDevice::IsDVDRecordableDoubleLayerMedia()
{
    unsigned char code;
    bool blank, erasable, twoLayer;
    MediaInformation(code, blank, erasable, twoLayer);
    return code == kMediaDVD && twoLayer;
}

bool CFormatterHardDevice::IsSizeValid()
{
    uint32_t free = mOutputJob ? mOutputJob->GetFreeSectors() : 0;
    if (free == 0)
        return false;
    if (mMinCapacity == 0x7FFFFFFF)
        return true;
    return uint64_t(free) >= uint64_t(mMinCapacity) * 512;
}

bool CFormatterHardDevice::IsTimeCritical()
{
    int type = GetDeviceType();
    return type == 4 || type == 5 || type == 8 || type == 9;
}

// ---- CFormatterFileDevice ----

int32_t CFormatterFileDevice::SelectDestination(bool tape, CFormatterRecord* record)
{
    return tape ? SelectMasterFolder(record) : SelectImageFile(record);
}

int32_t CFormatterFileDevice::SelectImageFile(const CFormatterRecord* record)
{
    CDestinationChooser* chooser = gChooser;
    if (!chooser)
        return kPanelErr;
    std::string path;
    bool failed = false;
    // The image is an ISO 9660/UDF bridge image, proposed under the disc's volume name with the
    // extension other programs open as one, beside the folder the disc is made from; without them
    // "DVD.iso" in the folder last chosen.
    const std::string name = record && !record->GetDiscName().empty() ? record->GetDiscName() + ".iso" : "DVD.iso";
    std::string folder = startFolder(VEZIUserPreferences().getImageFileDefaultDirectory());
    if (record && !record->GetSourceFolder().empty()) {
        const QFileInfo source(QDir::cleanPath(QString::fromStdString(record->GetSourceFolder())));
        if (source.isDir())
            folder = source.absoluteDir().absolutePath().toStdString();
    }
    if (!chooser->ChooseImageFile(localized("kDVDStrFormatterSaveDiscImageTitle").toStdString(), name, folder, path,
                                  failed))
        return failed ? kPanelErr : kCancelErr;
    if (path.empty())
        return kPanelErr;
    mURL = path;
    if (mDevice)
        mDevice->SetURL(path);
    if (const std::string folderChosen = std::filesystem::path(path).parent_path().string(); !folderChosen.empty())
        VEZIUserPreferences().setImageFileDefaultDirectory(QString::fromStdString(folderChosen));
    return 0;
}

int32_t CFormatterFileDevice::SelectMasterFolder(CFormatterRecord* record)
{
    CDestinationChooser* chooser = gChooser;
    if (!chooser)
        return kPanelErr;
    std::string folder;
    if (!chooser->ChooseFolder(localized("kDVDStrFormatterSaveTapeFilesTitle").toStdString(),
                               localized("kDVDStrFormatterSaveButton").toStdString(),
                               startFolder(VEZIUserPreferences().getSaveTapeFilesDefaultDirectory()), folder))
        return kFolderPanelCancelled;
    if (folder.empty())
        return kNoFolderErr;

    uint32_t format = record ? record->GetTapeFormat() : kTapeFormatNone;
    if (format == kTapeFormatDDP3 || format == kTapeFormatCMF2) {
        static const char* const kMasterFiles[] = {"Layer0",       "Layer1",    "CONTROL.DAT", "CONTROL0.DAT",
                                                   "CONTROL1.DAT", "IMAGE.DAT", "IMAGE0.DAT",  "IMAGE1.DAT",
                                                   "DISCINFO.XML", "DDPID",     "CMFID.DAT"};
        std::vector<std::string> found;
        for (const char* name : kMasterFiles)
            if (exists(folder + "/" + name))
                found.push_back(folder + "/" + name);
        if (!found.empty()) {
            if (!chooser->ConfirmDelete(localized("DDP files exist").toStdString(),
                                        localized("Delete DDP files").toStdString()))
                return kCancelErr;
            for (const std::string& path : found)
                removeAll(path);
        }
    } else {
        bool layer0 = exists(folder + "/Layer0");
        bool layer1 = exists(folder + "/Layer1");
        if (layer0 || layer1) {
            QString titleArg = layer0 && layer1 ? QStringLiteral("Layer0 and Layer1")
                               : layer0         ? QStringLiteral("Layer0")
                                                : QStringLiteral(" Layer1");
            QString messageArg = layer0 && layer1 ? QStringLiteral("Layer0 and Layer1")
                                 : layer0         ? QStringLiteral("Layer0")
                                                  : QStringLiteral("Layer1");
            QString title = Platform::stringWithFormat(localized("Layer0 Exists"), titleArg);
            QString message = Platform::stringWithFormat(localized("Delete Layer0"), messageArg);
            if (!chooser->ConfirmDelete(title.toStdString(), message.toStdString()))
                return kCancelErr;
            if (layer0)
                removeAll(folder + "/Layer0");
            if (layer1)
                removeAll(folder + "/Layer1");
        }
    }
    VEZIUserPreferences().setSaveTapeFilesDefaultDirectory(QString::fromStdString(folder));
    mURL = folder;
    if (mDevice)
        mDevice->SetURL(folder);
    return 0;
}
