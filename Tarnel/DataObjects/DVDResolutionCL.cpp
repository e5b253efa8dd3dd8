#include "DataObjects/DVDResolutionCL.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "Runtime/Bundle.h"

namespace {
const char* const kDVDResolutionCLSource = "DataObjects/DVDResolutionCL";
}

// ---- DVDResolutionCL ----

const DVDDisk* DVDResolutionCL::disk() const
{
    if (!_disk && _project)
        _disk = _project->getDisk();
    return _disk;
}

void DVDResolutionCL::buildChoiceList() const
{
    const DVDDisk* d = disk();
    const int32_t version = d ? d->getDVDStandardVersion() : 1;
    const bool ntsc = d ? d->isNTSC() : true;
    if (_built && !_items.empty() && version == _standardVersion && ntsc == _isNTSC)
        return;
    releaseArray();
    const DVDStandard* standard = d ? d->getDVDStandard() : DVDStandardVersion1::sharedInstance(true);
    _standardVersion = version;
    _isNTSC = ntsc;
    _built = true;
    if (!standard)
        return;
    for (int32_t i = 0; i < standard->resolutionCount(); ++i) {
        const QString pname = standard->resolutionAtIndex(i);
        _items.push_back({localizedName(pname), pname});
    }
}

bool DVDResolutionCL::validIndex(uint32_t index) const
{
    buildChoiceList();
    if (index < _items.size())
        return true;
    DVDModelAssertText("index < _numResolutions", kDVDResolutionCLSource);
    return false;
}

uint32_t DVDResolutionCL::getNumItems() const
{
    buildChoiceList();
    return uint32_t(_items.size());
}

QString DVDResolutionCL::getItemName(uint32_t index) const
{
    return validIndex(index) ? _items[index].name : QString();
}

QString DVDResolutionCL::getPName(uint32_t index) const
{
    return validIndex(index) ? _items[index].pname : QString();
}

uint64_t DVDResolutionCL::getItemValue(uint32_t index) const
{
    return validIndex(index) ? index : 0;
}

uint32_t DVDResolutionCL::defaultIndex() const
{
    buildChoiceList();
    const QString wanted = VEZIUserPreferences().getDefaultProjectResolutionForStandardVersion(_standardVersion, _isNTSC);
    const uint32_t pos = findPName(wanted, true);
    return pos == POS_NOTFOUND ? 0 : pos;
}

QString DVDResolutionCL::localizedName(const QString& identifier)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel")); // once, thread-safe
    return bundle.localizedString(identifier, identifier, QStringLiteral("ConstCLData"));
}

// ---- SizeFormatResolutionConverter ----

QString SizeFormatResolutionConverter::resolutionFromSizeFormat(uint32_t code, double frameRate,
                                                                const DVDStandard* standard)
{
    if (!standard)
        return QString();
    const bool tall = frameRate == kFrameRate_25i || frameRate == kFrameRate_50p;
    struct Size {
        uint32_t width, height, tallHeight;
    };
    static constexpr Size kSizes[] = {{720, 480, 576}, {704, 480, 576},   {352, 480, 576},   {352, 240, 288},
                                      {1280, 720, 720}, {0, 0, 0},        {1440, 1080, 1080}, {1920, 1080, 1080}};
    const Size size = code < std::size(kSizes) ? kSizes[code] : Size{0, 0, 0};
    return standard->resolutionWithWidth(size.width, tall ? size.tallHeight : size.height, frameRate);
}

uint32_t SizeFormatResolutionConverter::sizeFormatFromWidth(uint32_t width, uint32_t height)
{
    const bool full = height == 480 || height == 576;
    const bool half = height == 240 || height == 288;
    switch (width) {
    case 352: return full ? 2 : half ? 3 : kOtherSize;
    case 704: return full ? 1 : kOtherSize;
    case 720: return full ? 0 : kOtherSize;
    case 1280: return 4;
    case 1440: return 6;
    case 1920: return 7;
    default: return kOtherSize;
    }
}

uint32_t SizeFormatResolutionConverter::sizeFormatFromResolutionSpec(const DVDResolutionSpec* spec)
{
    return spec ? sizeFormatFromWidth(spec->width(), spec->height()) : kOtherSize;
}

uint32_t SizeFormatResolutionConverter::sizeFormatFromResolution(const QString& identifier,
                                                                 const DVDStandard* standard)
{
    if (!standard)
        return kOtherSize;
    const VEZISize size = standard->sizeOfResolution(identifier);
    return sizeFormatFromWidth(uint32_t(size.width), uint32_t(size.height));
}
