#include "DVDStandard/DVDStandard.h"

#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDModelAssert.h"

namespace {
const char* const kDVDStandardSource = "DVDStandard";

const QString& kResolutionInvalid = DVDResolutionInvalid;

struct Resolution {
    const QString* name;
    uint32_t width;
    uint32_t height;
    double frameRate;
    bool standardDefinition; // known to version 1
};

// Each system in index order; version 1 lists the first four of a system, version 2 all eight.
const Resolution kNTSC[] = {
    {&DVDResolution352x240at2997i, 352, 240, kFrameRate_2997i, true},
    {&DVDResolution352x480at2997i, 352, 480, kFrameRate_2997i, true},
    {&DVDResolution704x480at2997i, 704, 480, kFrameRate_2997i, true},
    {&DVDResolution720x480at2997i, 720, 480, kFrameRate_2997i, true},
    {&DVDResolution720x480at5994p, 720, 480, kFrameRate_5994p, false},
    {&DVDResolution1280x720at5994p, 1280, 720, kFrameRate_5994p, false},
    {&DVDResolution1440x1080at2997i, 1440, 1080, kFrameRate_2997i, false},
    {&DVDResolution1920x1080at2997i, 1920, 1080, kFrameRate_2997i, false},
};
const Resolution kPAL[] = {
    {&DVDResolution352x288at25i, 352, 288, kFrameRate_25i, true},
    {&DVDResolution352x576at25i, 352, 576, kFrameRate_25i, true},
    {&DVDResolution704x576at25i, 704, 576, kFrameRate_25i, true},
    {&DVDResolution720x576at25i, 720, 576, kFrameRate_25i, true},
    {&DVDResolution720x576at50p, 720, 576, kFrameRate_50p, false},
    {&DVDResolution1280x720at50p, 1280, 720, kFrameRate_50p, false},
    {&DVDResolution1440x1080at25i, 1440, 1080, kFrameRate_25i, false},
    {&DVDResolution1920x1080at25i, 1920, 1080, kFrameRate_25i, false},
};

const Resolution* findResolution(const QString& name)
{
    for (const Resolution& r : kNTSC)
        if (*r.name == name)
            return &r;
    for (const Resolution& r : kPAL)
        if (*r.name == name)
            return &r;
    return nullptr;
}

QString resolutionAt(bool ntsc, int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        return QString();
    return *(ntsc ? kNTSC : kPAL)[index].name;
}

// Buttons of one menu: the full budget at 4:3, half of it for one 16:9 mode, a third for both.
uint16_t buttonBudget(int32_t aspectRatio, uint16_t fourByThree)
{
    switch (aspectRatio) {
    case kDVDDisplayAspect4x3:
        return fourByThree;
    case kDVDDisplayAspect16x9Letterbox:
    case kDVDDisplayAspect16x9PanScan:
        return uint16_t(fourByThree / 2);
    case kDVDDisplayAspect16x9PanScanAndLetterbox:
        return uint16_t(fourByThree / 3);
    default:
        return 0;
    }
}

// The system's name among the pair; the PAL names mirror the NTSC ones.
const QString& bySystem(bool ntsc, const QString& ntscName, const QString& palName)
{
    return ntsc ? ntscName : palName;
}
} // namespace

// ---- DVDStandard (the neutral answers) ----

const DVDStandard* DVDStandard::standardForVersion(int32_t version, bool isNTSC)
{
    if (version == 2)
        return DVDStandardVersion2::sharedInstance(isNTSC);
    return DVDStandardVersion1::sharedInstance(isNTSC);
}

QString DVDStandard::resolutionAtIndex(int32_t index) const
{
    return resolutionAt(isNTSC(), index, resolutionCount());
}

QString DVDStandard::resolutionWithWidth(uint32_t, uint32_t, double) const
{
    return kResolutionInvalid;
}

QString DVDStandard::resolutionWithResolutionSpec(const DVDResolutionSpec* spec) const
{
    if (!spec)
        return kResolutionInvalid;
    return resolutionWithWidth(spec->width(), spec->height(), spec->frameRate());
}

QString DVDStandard::validResolutionNearestWidth(uint32_t, uint32_t) const
{
    return kResolutionInvalid;
}

QString DVDStandard::validResolutionNearestWidth(uint32_t, uint32_t, double) const
{
    return kResolutionInvalid;
}

QString DVDStandard::validEncodingResolutionNearestWidth(uint32_t, uint32_t, double) const
{
    return kResolutionInvalid;
}

double DVDStandard::validNearestFrameRate(double) const
{
    return isNTSC() ? kFrameRate_2997i : kFrameRate_25i;
}

bool DVDStandard::_getResolution(const QString& name, uint32_t* width, uint32_t* height, double* frameRate) const
{
    const Resolution* r = knowsResolution(name) ? findResolution(name) : nullptr;
    if (!r)
        DVDModelAssertText("resolution name known to the standard", kDVDStandardSource);
    if (width)
        *width = r ? r->width : 720;
    if (height)
        *height = r ? r->height : 0;
    if (frameRate)
        *frameRate = r ? r->frameRate : 0.0;
    return r != nullptr;
}

VEZISize DVDStandard::sizeOfResolution(const QString& name) const
{
    if (version() == 0)
        return {};
    uint32_t w = 0, h = 0;
    _getResolution(name, &w, &h, nullptr);
    return {float(w), float(h)};
}

double DVDStandard::frameRateOfResolution(const QString& name) const
{
    if (version() == 0)
        return 0.0;
    double rate = 0;
    _getResolution(name, nullptr, nullptr, &rate);
    return rate;
}

DVDResolutionSpecPtr DVDStandard::specForKnownResolution(const QString& name) const
{
    uint32_t w = 0, h = 0;
    double rate = 0;
    _getResolution(name, &w, &h, &rate);
    // An unknown name has rate 0, which DVDResolutionSpec refuses.
    return DVDResolutionSpec::initWithWidth(w, h, rate);
}

DVDResolutionSpecPtr DVDStandard::resolutionSpecWithResolution(const QString& name) const
{
    if (version() == 0)
        return nullptr;
    return specForKnownResolution(name);
}

QString DVDStandard::d1Resolution() const
{
    return bySystem(isNTSC(), DVDResolution720x480at2997i, DVDResolution720x576at25i);
}

DVDResolutionSpecPtr DVDStandard::resolutionSpecWithD1LowerBounds(const DVDResolutionSpecPtr& spec) const
{
    if (version() == 0)
        return nullptr;
    const uint32_t d1Height = isNTSC() ? 480 : 576;
    if (spec && spec->width() >= 720 && spec->height() >= d1Height)
        return spec;
    return specForKnownResolution(d1Resolution());
}

bool DVDStandard::canResolutionSpecBe4x3(const DVDResolutionSpec* spec) const
{
    return canResolutionBe4x3(resolutionWithResolutionSpec(spec));
}

DVDMenuSpecPtr DVDStandard::menuSpecWithResolution(const QString& name, int32_t displayAspectRatio,
                                                   std::shared_ptr<DVDAudioSpec> audioSpec,
                                                   DVDVideoCodecSpecPtr videoCodecSpec) const
{
    if (version() == 0)
        return nullptr;
    uint32_t w = 0, h = 0;
    double rate = 0;
    _getResolution(name, &w, &h, &rate);
    return std::make_shared<DVDMenuSpec>(w, h, displayAspectRatio, rate, maxButtonCountForAspectRatio(displayAspectRatio),
                                         std::move(audioSpec), std::move(videoCodecSpec));
}

DVDTrackSpecPtr DVDStandard::trackSpecWithResolution(const QString& name, int32_t displayAspectRatio,
                                                     std::vector<std::shared_ptr<DVDAudioSpec>> audioSpecArray,
                                                     DVDVideoCodecSpecPtr videoCodecSpec) const
{
    if (version() == 0)
        return nullptr;
    uint32_t w = 0, h = 0;
    double rate = 0;
    _getResolution(name, &w, &h, &rate);
    return std::make_shared<DVDTrackSpec>(w, h, displayAspectRatio, rate,
                                          maxButtonCountForAspectRatio(displayAspectRatio), std::move(audioSpecArray),
                                          std::move(videoCodecSpec));
}

QString DVDStandard::sdResolutionNearestWidth(uint32_t width, uint32_t height, bool allowSmallSizes) const
{
    if (allowSmallSizes) {
        const bool ntsc = isNTSC();
        if (width == 352) {
            const uint32_t fullHeight = ntsc ? 480 : 576;
            if (height == fullHeight)
                return bySystem(ntsc, DVDResolution352x480at2997i, DVDResolution352x576at25i);
            return bySystem(ntsc, DVDResolution352x240at2997i, DVDResolution352x288at25i);
        }
        if (width == 704)
            return bySystem(ntsc, DVDResolution704x480at2997i, DVDResolution704x576at25i);
    }
    return d1Resolution();
}

// ---- Version 1: standard definition ----

const DVDStandard* DVDStandardVersion1::sharedInstance(bool isNTSC)
{
    // Made on first use (thread-safe) and never destroyed: callers may hold them to the very end.
    static const DVDStandard* const ntsc = new DVDStandardVersion1(true);
    static const DVDStandard* const pal = new DVDStandardVersion1(false);
    return isNTSC ? ntsc : pal;
}

bool DVDStandardVersion1::knowsResolution(const QString& name) const
{
    const Resolution* r = findResolution(name);
    return r && r->standardDefinition;
}

VEZISize DVDStandardVersion1::maxPictureSize() const
{
    return isNTSC() ? VEZISize{720, 480} : VEZISize{720, 576};
}

uint16_t DVDStandardVersion1::maxButtonCountForAspectRatio(int32_t aspectRatio) const
{
    return buttonBudget(aspectRatio, 36);
}

QString DVDStandardVersion1::resolutionWithWidth(uint32_t width, uint32_t height, double frameRate) const
{
    if (width == 720 || width == 704) {
        const bool wide = width == 720;
        if (height == 480 && frameRate == kFrameRate_2997i)
            return wide ? DVDResolution720x480at2997i : DVDResolution704x480at2997i;
        if (height == 576 && frameRate == kFrameRate_25i)
            return wide ? DVDResolution720x576at25i : DVDResolution704x576at25i;
    } else if (width == 352) {
        if (frameRate == kFrameRate_2997i) {
            if (height == 480)
                return DVDResolution352x480at2997i;
            if (height == 240)
                return DVDResolution352x240at2997i;
        } else if (frameRate == kFrameRate_25i) {
            if (height == 576)
                return DVDResolution352x576at25i;
            if (height == 288)
                return DVDResolution352x288at25i;
        }
    }
    return kResolutionInvalid;
}

QString DVDStandardVersion1::validResolutionNearestWidth(uint32_t width, uint32_t height) const
{
    return sdResolutionNearestWidth(width, height, true);
}

QString DVDStandardVersion1::validResolutionNearestWidth(uint32_t width, uint32_t height, double) const
{
    return sdResolutionNearestWidth(width, height, true);
}

QString DVDStandardVersion1::validEncodingResolutionNearestWidth(uint32_t width, uint32_t height, double) const
{
    return sdResolutionNearestWidth(width, height, false);
}

DVDResolutionSpecPtr DVDStandardVersion1::resolutionSpecDefault() const
{
    DVDResolutionSpecPtr spec = specForKnownResolution(d1Resolution());
    DVDModelAssert(spec, kDVDStandardSource);
    return spec;
}

DVDVideoCodecSpecPtr DVDStandardVersion1::mpeg2CodecSpec() const
{
    return std::make_shared<MPEG2SDCodecSpec>();
}

DVDVideoCodecSpecPtr DVDStandardVersion1::videoCodecSpecForResolutionSpec(const DVDResolutionSpec*) const
{
    return std::make_shared<MPEG2SDCodecSpec>();
}

// ---- Version 2: high definition ----

const DVDStandard* DVDStandardVersion2::sharedInstance(bool isNTSC)
{
    static const DVDStandard* const ntsc = new DVDStandardVersion2(true);
    static const DVDStandard* const pal = new DVDStandardVersion2(false);
    return isNTSC ? ntsc : pal;
}

bool DVDStandardVersion2::knowsResolution(const QString& name) const
{
    return findResolution(name) != nullptr;
}

uint16_t DVDStandardVersion2::maxButtonCountForAspectRatio(int32_t aspectRatio) const
{
    return buttonBudget(aspectRatio, 48);
}

QString DVDStandardVersion2::resolutionWithWidth(uint32_t width, uint32_t height, double frameRate) const
{
    if (width == 720) {
        if (height == 480) {
            if (frameRate == kFrameRate_2997i)
                return DVDResolution720x480at2997i;
            if (frameRate == kFrameRate_5994p)
                return DVDResolution720x480at5994p;
        } else if (height == 576) {
            if (frameRate == kFrameRate_25i)
                return DVDResolution720x576at25i;
            if (frameRate == kFrameRate_50p)
                return DVDResolution720x576at50p;
        }
    } else if (width == 704) {
        // The rate is not looked at for the reduced widths.
        return height == 480 ? DVDResolution704x480at2997i : DVDResolution704x576at25i;
    } else if (width == 352) {
        if (height == 240)
            return DVDResolution352x240at2997i;
        if (height == 480)
            return DVDResolution352x480at2997i;
        if (height == 576)
            return DVDResolution352x576at25i;
        return DVDResolution352x288at25i;
    } else if (width == 1280 && height == 720) {
        if (frameRate == kFrameRate_5994p)
            return DVDResolution1280x720at5994p;
        if (frameRate == kFrameRate_50p)
            return DVDResolution1280x720at50p;
    } else if (height == 1080 && (width == 1920 || width == 1440)) {
        const bool full = width == 1920;
        if (frameRate == kFrameRate_2997i)
            return full ? DVDResolution1920x1080at2997i : DVDResolution1440x1080at2997i;
        if (frameRate == kFrameRate_25i)
            return full ? DVDResolution1920x1080at25i : DVDResolution1440x1080at25i;
    }
    return kResolutionInvalid;
}

double DVDStandardVersion2::validNearestFrameRate(double frameRate) const
{
    if (frameRate > 40.0)
        return isNTSC() ? kFrameRate_5994p : kFrameRate_50p;
    return isNTSC() ? kFrameRate_2997i : kFrameRate_25i;
}

QString DVDStandardVersion2::validResolutionNearestWidth(uint32_t width, uint32_t height) const
{
    const bool ntsc = isNTSC();
    if (width <= 1279) {
        if (width == 352)
            return height == (ntsc ? 480u : 576u) ? bySystem(ntsc, DVDResolution352x480at2997i, DVDResolution352x576at25i)
                                                  : bySystem(ntsc, DVDResolution352x240at2997i, DVDResolution352x288at25i);
        if (width == 704)
            return bySystem(ntsc, DVDResolution704x480at2997i, DVDResolution704x576at25i);
        return d1Resolution();
    }
    if (height <= 719)
        return d1Resolution();
    if (width <= 1439 || height <= 1079)
        return bySystem(ntsc, DVDResolution1280x720at5994p, DVDResolution1280x720at50p);
    if (width <= 1919)
        return bySystem(ntsc, DVDResolution1440x1080at2997i, DVDResolution1440x1080at25i);
    return bySystem(ntsc, DVDResolution1920x1080at2997i, DVDResolution1920x1080at25i);
}

QString DVDStandardVersion2::validResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate) const
{
    return _validResolutionNearestWidth(width, height, frameRate, true);
}

QString DVDStandardVersion2::validEncodingResolutionNearestWidth(uint32_t width, uint32_t height,
                                                                 double frameRate) const
{
    return _validResolutionNearestWidth(width, height, frameRate, false);
}

QString DVDStandardVersion2::_validResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate,
                                                          bool allowSmallSizes) const
{
    const bool ntsc = isNTSC();
    // Exact high-definition sizes first.
    if ((width == 1280 || width == 960) && height == 720)
        return bySystem(ntsc, DVDResolution1280x720at5994p, DVDResolution1280x720at50p);
    if ((width == 1440 || width == 1280) && height == 1080)
        return bySystem(ntsc, DVDResolution1440x1080at2997i, DVDResolution1440x1080at25i);
    if (width == 1920 && height == 1080)
        return bySystem(ntsc, DVDResolution1920x1080at2997i, DVDResolution1920x1080at25i);

    const double rate = validNearestFrameRate(frameRate);
    if (rate == kFrameRate_2997i || rate == kFrameRate_25i) {
        if (width >= 1440 && height >= 1080)
            return width >= 1920 ? bySystem(ntsc, DVDResolution1920x1080at2997i, DVDResolution1920x1080at25i)
                                 : bySystem(ntsc, DVDResolution1440x1080at2997i, DVDResolution1440x1080at25i);
        return sdResolutionNearestWidth(width, height, allowSmallSizes);
    }
    if (width >= 1280 && height >= 720)
        return bySystem(ntsc, DVDResolution1280x720at5994p, DVDResolution1280x720at50p);
    return bySystem(ntsc, DVDResolution720x480at5994p, DVDResolution720x576at50p);
}

DVDResolutionSpecPtr DVDStandardVersion2::resolutionSpecDefault() const
{
    DVDResolutionSpecPtr spec =
        specForKnownResolution(bySystem(isNTSC(), DVDResolution1280x720at5994p, DVDResolution1280x720at50p));
    DVDModelAssert(spec, kDVDStandardSource);
    return spec;
}

bool DVDStandardVersion2::canResolutionBe4x3(const QString& name) const
{
    static const QString* const kWideOnly[] = {
        &DVDResolution720x480at5994p,   &DVDResolution720x576at50p,     &DVDResolution1280x720at5994p,
        &DVDResolution1280x720at50p,    &DVDResolution1440x1080at2997i, &DVDResolution1440x1080at25i,
        &DVDResolution1920x1080at2997i, &DVDResolution1920x1080at25i,
    };
    for (const QString* wide : kWideOnly)
        if (*wide == name)
            return false;
    return true;
}

DVDVideoCodecSpecPtr DVDStandardVersion2::mpeg2CodecSpec() const
{
    return std::make_shared<MPEG2HDCodecSpec>();
}

DVDVideoCodecSpecPtr DVDStandardVersion2::videoCodecSpecForResolutionSpec(const DVDResolutionSpec* spec) const
{
    if (spec && spec->isHD())
        return std::make_shared<MPEG2HDCodecSpec>();
    return std::make_shared<MPEG2SDContentInHDCodecSpec>();
}
