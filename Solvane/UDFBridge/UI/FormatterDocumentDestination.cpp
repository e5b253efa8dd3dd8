// The formatter document's destinations: the drives and the two hard-disk destinations (a
// disc-image file, a tape master written as files), the destination and output-format pop-ups, the
// device and tape format the choice maps to, and the size texts of the window.
#include "UDFBridge/UI/FormatterDocument.h"

#include "Burning/Devices/COutputJob.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <mutex>

namespace {

std::mutex gSourceMutex;
FormatterDocument::DeviceListSource& deviceListSource()
{
    static FormatterDocument::DeviceListSource source;
    return source;
}

bool isHardDiskType(int type)
{
    return type == kDeviceTypeTapeFiles || type == kDeviceTypeImageFile;
}

bool isHDMedia(uint32_t media)
{
    return media == FourCC("15_G") || media == FourCC("30_G") || media == FourCC("4.5G") || media == FourCC("9.4G");
}

// What a destination can write.
struct Capabilities {
    bool cmf = false, ddp = false, ddp3 = false, cmf2 = false, simulation = false, lossless = false, standard = false;
    bool onlyStandard = false;
};

Capabilities capabilitiesOf(CFormatterDevice& d)
{
    Capabilities c;
    c.cmf = d.SupportsCMF();
    c.ddp = d.SupportsDDP();
    c.ddp3 = d.SupportsDDP3();
    c.cmf2 = d.SupportsCMF2();
    c.simulation = d.CanDoSimulationMode();
    c.lossless = d.CanDoLosslessLinking();
    c.standard = d.CanDoStandardDVD();
    c.onlyStandard = !(c.standard && c.cmf);
    return c;
}

} // namespace

namespace UDVDResources {

QString CreateNumToSizeStr(uint64_t bytes)
{
    const float count = float(bytes);
    const char* key;
    float quotient;
    if (bytes == 0) {
        key = "kDVDStrDiscSizeNoneStr";
        quotient = 0.0f;
    } else if (count < 1000.0f) {
        key = "kDVDStrDiscSizeKBStr";
        quotient = count / 1000.0f;
    } else if (count < 1000000.0f) {
        key = "kDVDStrDiscSizeMBStr";
        quotient = count / 1000000.0f;
    } else {
        key = "kDVDStrDiscSizeGBStr";
        quotient = count / 1000000000.0f;
    }
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("formatting"));
    // The format comes from our own string table; it takes exactly one floating-point value.
    return QString::asprintf(format.toUtf8().constData(), double(quotient));
}

} // namespace UDVDResources

void FormatterDocument::setDeviceListSource(DeviceListSource source)
{
    std::lock_guard lock(gSourceMutex);
    deviceListSource() = std::move(source);
}

void FormatterDocument::initDestination()
{
    // The framework's string lists live in the "formatting" table, which the bundle opens on its
    // first use; nothing else needs opening here. The list itself is made when first asked for.
    COutputJob::mUseLegacyBurningAPI =
        Platform::UserDefaults::standard().boolForKey(QStringLiteral("UseLegacyBurningAPI"));
}

void FormatterDocument::listDestinations(Listed wanted) const
{
    if (mListed == Listed::All || mListed == wanted)
        return;
    DeviceListSource source;
    {
        std::lock_guard lock(gSourceMutex);
        source = deviceListSource();
    }
    if (source) {
        // A source makes the whole list (the caller's drives and files) in one go.
        if (mListed == Listed::Nothing)
            source(mDeviceList);
        mListed = Listed::All;
        return;
    }
    // The file destinations come first, the drives after them: the order of the whole list.
    if (mListed == Listed::Nothing) {
        CFormatterDevice::GetFileDeviceList(mDeviceList);
        mListed = Listed::Files;
    }
    if (wanted == Listed::All) {
        CFormatterDevice::GetHardwareDeviceList(mDeviceList);
        ++mDriveScans;
        mListed = Listed::All;
    }
}

void FormatterDocument::deallocDestination()
{
    if (mUDFFormatter && mUDFFormatter->GetDevice()) {
        // The formatter must not keep a device that goes away with the list.
        for (CFormatterDevice* device : mDeviceList)
            if (device == mUDFFormatter->GetDevice())
                mUDFFormatter->SetDevice(nullptr);
    }
    for (CFormatterDevice* device : mDeviceList)
        delete device;
    mDeviceList.clear();
    mListed = Listed::Nothing;
}

size_t FormatterDocument::getDeviceListSize() const
{
    listDestinations(Listed::All);
    size_t drives = 0;
    for (CFormatterDevice* device : mDeviceList)
        if (!isHardDiskType(device->GetDeviceType()))
            ++drives;
    return drives;
}

CFormatterDevice* FormatterDocument::getDeviceAt(size_t index) const
{
    listDestinations(Listed::All);
    for (CFormatterDevice* device : mDeviceList) {
        if (isHardDiskType(device->GetDeviceType()))
            continue;
        if (index == 0)
            return device;
        --index;
    }
    return nullptr;
}

CFormatterDevice* FormatterDocument::getImageFileDevice() const
{
    listDestinations(Listed::Files);
    for (CFormatterDevice* device : mDeviceList)
        if (device->GetDeviceType() == kDeviceTypeImageFile)
            return device;
    return nullptr;
}

CFormatterDevice* FormatterDocument::getImageTapeDevice() const
{
    listDestinations(Listed::All);
    for (CFormatterDevice* device : mDeviceList)
        if (device->GetDeviceType() == kDeviceTypeTapeFiles)
            return device;
    return nullptr;
}

CFormatterDevice* FormatterDocument::getFirstDVD_RDevice() const
{
    listDestinations(Listed::All);
    for (CFormatterDevice* device : mDeviceList) {
        const int type = device->GetDeviceType();
        if (type == 4 || type == 5 || type == 8 || type == 9)
            return device;
    }
    for (CFormatterDevice* device : mDeviceList)
        if (device->GetDeviceType() == kDeviceTypeAuthoringRecorder)
            return device;
    return nullptr;
}

CFormatterDevice* FormatterDocument::hardDiskDeviceForFormat(int formatTag) const
{
    switch (formatTag) {
    case kFormatDDP:
    case kFormatCMF:
    case kFormatDDP2:
    case kFormatDDP3:
    case kFormatCMF2:
        return getImageTapeDevice();
    case kFormatImage:
        return getImageFileDevice();
    default:
        return nullptr;
    }
}

CFormatterDevice* FormatterDocument::getWhereToRecord(const FormatterPopUp::Item* item) const
{
    listDestinations(Listed::All);
    if (mDeviceList.empty() || !item)
        return nullptr;
    if (item->tag >= 0 && size_t(item->tag) < getDeviceListSize())
        return getDeviceAt(size_t(item->tag));
    const FormatterPopUp::Item* format = mOutputFormatPopUp.selectedItem();
    const int tag = format ? format->tag : -1;
    CFormatterDevice* device = hardDiskDeviceForFormat(tag);
    if (tag != kFormatImage && tag != kFormatDDP && tag != kFormatCMF && tag != kFormatDDP2 && tag != kFormatDDP3 &&
        tag != kFormatCMF2)
        TSAssert(false && "output format of the hard disk");
    return device;
}

void FormatterDocument::generateDeviceMenu()
{
    mDestinationPopUp.removeAllItems();
    const size_t drives = getDeviceListSize();
    const bool hd = mFormatterRecord->dvdStandard() == FourCC("HD  ");
    for (size_t i = 0; i < drives; ++i) {
        CFormatterDevice* drive = getDeviceAt(i);
        if (hd && drive->GetDeviceType() == kDeviceTypeTapeDrive)
            continue;
        mDestinationPopUp.addItem(QString::fromStdString(drive->GetDescription()), int(i));
    }
    mDestinationPopUp.addItem(CDVDFormatter::FormattingString("NimbrelStrHardDisk"), int(drives));
    mDestinationPopUp.selectedIndex = 0;
    didSelectOutputDevice(mDestinationPopUp.selectedItem());
    mFormatterRecord->setTapeFormat(tapeFormat());
}

void FormatterDocument::didSelectOutputDevice(const FormatterPopUp::Item* item)
{
    if (!item)
        return;
    const size_t drives = getDeviceListSize();
    mIsRealDevice = size_t(item->tag) != drives;

    Capabilities c;
    if (mIsRealDevice) {
        if (CFormatterDevice* drive = getDeviceAt(size_t(item->tag)))
            c = capabilitiesOf(*drive);
    } else {
        CFormatterDevice* image = getImageFileDevice();
        CFormatterDevice* tape = getImageTapeDevice();
        const auto either = [&](bool (CFormatterDevice::*ask)()) {
            return (image && (image->*ask)()) || (tape && (tape->*ask)());
        };
        c.cmf = either(&CFormatterDevice::SupportsCMF);
        c.ddp = either(&CFormatterDevice::SupportsDDP);
        c.simulation = either(&CFormatterDevice::CanDoSimulationMode);
        c.lossless = either(&CFormatterDevice::CanDoLosslessLinking);
        c.standard = either(&CFormatterDevice::CanDoStandardDVD);
        if (CFormatterDevice* from = tape ? tape : image) {
            c.ddp3 = from->SupportsDDP3();
            c.cmf2 = from->SupportsCMF2();
        }
        c.onlyStandard = true;
    }
    mSimulationEnabled = c.simulation;
    mLosslessEnabled = c.lossless;
    // A destination that can link losslessly gets it: the window ticks its box from the record.
    if (c.lossless)
        mFormatterRecord->setLosslessLinking(FourCC("ON  "));

    FormatterPopUp& formats = mOutputFormatPopUp;
    const FormatterPopUp::Item* previous = formats.selectedItem();
    const int previousTag = previous ? previous->tag : -1;
    const bool hadItems = !formats.items.empty();
    formats.removeAllItems();
    if (!mIsRealDevice)
        formats.addItem(CDVDFormatter::FormattingString("NimbrelStrOptionimg"), kFormatImage);
    if (c.standard) {
        if (c.onlyStandard) {
            formats.addItem(CDVDFormatter::FormattingString("kDVDStrDiscSizeNoneStr"), kFormatStandard);
            formats.enabled = false;
        } else {
            formats.addItem(CDVDFormatter::FormattingString("NimbrelStrOptionStdDVD"), kFormatStandard);
            formats.enabled = true;
        }
    } else {
        formats.enabled = true;
    }
    const uint32_t standard = mFormatterRecord->dvdStandard();
    if (standard == FourCC("SD  ")) {
        if (c.ddp)
            formats.addItem(CDVDFormatter::FormattingString("NimbrelStrOptionDDP"), kFormatDDP);
        if (c.cmf && !isHDMedia(mFormatterRecord->discMedia()))
            formats.addItem(CDVDFormatter::FormattingString("NimbrelStrOptionCMF"), kFormatCMF);
        if (c.ddp)
            formats.addItem(CDVDFormatter::FormattingString("NimbrelStrOptionDDP2"), kFormatDDP2);
    }
    if (!mIsRealDevice && standard == FourCC("HD  ")) {
        if (c.ddp3)
            formats.addItem(CDVDFormatter::FormattingString("NimbrelStrOptionDDP3"), kFormatDDP3);
        if (c.cmf2)
            formats.addItem(CDVDFormatter::FormattingString("NimbrelStrOptionCMF2"), kFormatCMF2);
    }
    if (!formats.items.empty())
        formats.selectedIndex = 0;
    if (hadItems && formats.indexOfItemWithTag(previousTag) >= 0)
        formats.selectedIndex = formats.indexOfItemWithTag(previousTag);

    updateDeviceString(item);
}

void FormatterDocument::doSelectOutputDevice(int index)
{
    if (index < 0 || size_t(index) >= mDestinationPopUp.items.size())
        return;
    mDestinationPopUp.selectedIndex = index;
    didSelectOutputDevice(mDestinationPopUp.selectedItem());
    doSelectOutputFormat(mOutputFormatPopUp.selectedIndex);
}

void FormatterDocument::doSelectOutputFormat(int index)
{
    if (index >= 0 && size_t(index) < mOutputFormatPopUp.items.size())
        mOutputFormatPopUp.selectedIndex = index;
    mFormatterRecord->setTapeFormat(tapeFormat());
    updateDeviceStringFormSelection();
}

void FormatterDocument::updateDeviceStringFormSelection()
{
    updateDeviceString(mDestinationPopUp.selectedItem());
    mFormatterRecord->setTapeFormat(tapeFormat());
}

uint32_t FormatterDocument::tapeFormatForTag(int tag)
{
    switch (tag) {
    case kFormatDDP: return FourCC("DDP ");
    case kFormatCMF: return FourCC("CMF ");
    case kFormatDDP2: return FourCC("DDP2");
    case kFormatDDP3: return FourCC("DDP3");
    case kFormatCMF2: return FourCC("CMF2");
    default: return FourCC("    ");
    }
}

uint32_t FormatterDocument::tapeFormat() const
{
    const FormatterPopUp::Item* item = mOutputFormatPopUp.selectedItem();
    return tapeFormatForTag(item ? item->tag : -1);
}

void FormatterDocument::updateDeviceString(const FormatterPopUp::Item* item)
{
    if (!item)
        return;
    CFormatterDevice* device = nullptr;
    if (item->tag >= 0 && size_t(item->tag) < getDeviceListSize()) {
        device = getDeviceAt(size_t(item->tag));
    } else {
        const FormatterPopUp::Item* format = mOutputFormatPopUp.selectedItem();
        device = hardDiskDeviceForFormat(format ? format->tag : -1);
    }
    if (device)
        mFormatterRecord->setDeviceString(QString::fromStdString(device->GetDescription()));
    if (updateBurnButtonName)
        updateBurnButtonName();
}
