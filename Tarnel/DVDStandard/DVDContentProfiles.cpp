#include "DVDStandard/DVDContentProfiles.h"

#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDModelAssert.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <mutex>

namespace {
const char* const kDVDContentProfilesSource = "DVDContentProfiles";

QString localizedCodecName(const char* key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("ObjectName"));
}
} // namespace

bool DVDIsValidFrameRate(double rate)
{
    return rate == kFrameRate_23976p || rate == kFrameRate_24p || rate == kFrameRate_25i || rate == kFrameRate_2997i ||
           rate == kFrameRate_30i || rate == kFrameRate_50p || rate == kFrameRate_5994p || rate == kFrameRate_60p;
}

// ---- DVDResolutionSpec ----

std::shared_ptr<DVDResolutionSpec> DVDResolutionSpec::initWithWidth(uint32_t width, uint32_t height, double frameRate)
{
    if (!DVDIsValidFrameRate(frameRate)) {
        DVDModelAssertText("frame rate is one of the DVD frame-rate constants", kDVDContentProfilesSource);
        return nullptr;
    }
    return std::shared_ptr<DVDResolutionSpec>(new DVDResolutionSpec(width, height, frameRate));
}

bool DVDResolutionSpec::isNTSC() const
{
    return _frameRate != kFrameRate_25i && _frameRate != kFrameRate_50p;
}

bool DVDResolutionSpec::isProgressive() const
{
    return _frameRate == kFrameRate_23976p || _frameRate == kFrameRate_24p || _frameRate == kFrameRate_50p ||
           _frameRate == kFrameRate_5994p || _frameRate == kFrameRate_60p;
}

bool DVDResolutionSpec::isHD() const
{
    return _width > 720 || _frameRate == kFrameRate_5994p || _frameRate == kFrameRate_60p ||
           _frameRate == kFrameRate_50p;
}

uint64_t DVDResolutionSpec::dvdTimePerFrame() const
{
    // Exact for every allowed rate: 27e6 / (30000/1001) is 900900.0 in double precision.
    return uint64_t(double(kDVDTimeUnitsPerSecond) / _frameRate);
}

uint64_t DVDResolutionSpec::dvdMinVOBUTime() const
{
    uint64_t frames;
    if (isProgressive())
        frames = isNTSC() ? 30 : 25;
    else
        frames = isNTSC() ? 15 : 12;
    return dvdTimePerFrame() * frames;
}

int32_t DVDResolutionSpec::timeCodeFormat() const
{
    if (_frameRate == kFrameRate_23976p || _frameRate == kFrameRate_24p)
        return 5;
    if (_frameRate == kFrameRate_25i)
        return 4;
    if (_frameRate == kFrameRate_2997i)
        return 0;
    if (_frameRate == kFrameRate_50p)
        return 10;
    if (_frameRate == kFrameRate_5994p)
        return 6;
    if (_frameRate == kFrameRate_30i)
        return 2;
    if (_frameRate == kFrameRate_60p)
        return 8;
    return 11;
}

bool DVDResolutionSpec::allowsDropFrame() const
{
    return _frameRate == kFrameRate_2997i;
}

bool DVDResolutionSpec::equals(const DVDResolutionSpec* other) const
{
    return other && other->_width == _width && other->_height == _height && other->_frameRate == _frameRate;
}

QString DVDResolutionSpec::description() const
{
    return Platform::stringWithFormat(QStringLiteral("Resolution Spec - Width:%d, Height:%d, Frame Rate:%f \n"), _width, _height,
                            _frameRate);
}

// ---- Codecs ----

QString MPEG1CodecSpec::displayName() const
{
    return localizedCodecName(MPEG1CodecSpec::kCodec);
}

QString MPEG2CodecSpec::displayName() const
{
    return localizedCodecName(MPEG2CodecSpec::kCodec);
}

QString H264CodecSpec::displayName() const
{
    // The HD and SD variants show the family's name.
    return localizedCodecName(H264CodecSpec::kCodec);
}

namespace {
template <class T>
std::shared_ptr<DVDVideoCodecSpec> makeCodec()
{
    return std::make_shared<T>();
}

struct CodecClass {
    const char* name;
    std::shared_ptr<DVDVideoCodecSpec> (*make)();
};

const CodecClass kCodecClasses[] = {
    {"DVDVideoCodecSpec", makeCodec<DVDVideoCodecSpec>},
    {"MPEG1CodecSpec", makeCodec<MPEG1CodecSpec>},
    {"MPEG2CodecSpec", makeCodec<MPEG2CodecSpec>},
    {"MPEG2SDCodecSpec", makeCodec<MPEG2SDCodecSpec>},
    {"MPEG2SDContentInHDCodecSpec", makeCodec<MPEG2SDContentInHDCodecSpec>},
    {"MPEG2HDCodecSpec", makeCodec<MPEG2HDCodecSpec>},
    {"H264CodecSpec", makeCodec<H264CodecSpec>},
    {"H264HDCodecSpec", makeCodec<H264HDCodecSpec>},
    {"H264SDCodecSpec", makeCodec<H264SDCodecSpec>},
};
} // namespace

std::shared_ptr<DVDVideoCodecSpec> DVDVideoCodecSpec::codecSpecWithClassName(const QString& className)
{
    for (const CodecClass& c : kCodecClasses)
        if (className == QLatin1String(c.name))
            return c.make();
    return nullptr;
}

void DVDVideoCodecSpec::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const CodecClass& c : kCodecClasses) {
            auto make = c.make;
            // A codec writes no values: its class is all there is to restore.
            Platform::registerSequentialClass(QString::fromLatin1(c.name), [make](Platform::SequentialUnarchiver&) {
                return std::static_pointer_cast<Platform::SequentialCodable>(make());
            });
        }
    });
}

// ---- Specifications with a resolution ----

DVDSpecWithResolution::DVDSpecWithResolution(uint32_t width, uint32_t height, double frameRate)
    : _resSpec(DVDResolutionSpec::initWithWidth(width, height, frameRate))
{
}

double DVDSpecWithResolution::frameDuration() const
{
    const double rate = frameRate();
    return rate == 0.0 ? 0.0 : 1.0 / rate;
}

bool DVDSpecWithResolution::equals(const DVDSpecWithResolution* other) const
{
    return other && other->width() == width() && other->height() == height() &&
           other->displayAspectRatio() == displayAspectRatio() && other->frameRate() == frameRate();
}

DVDMenuSpec::DVDMenuSpec(uint32_t width, uint32_t height, int32_t displayAspectRatio, double frameRate,
                         uint16_t maxButtonCount, std::shared_ptr<DVDAudioSpec> audioSpec,
                         DVDVideoCodecSpecPtr videoCodecSpec)
    : DVDSpecWithResolution(width, height, frameRate), _displayAspectRatio(displayAspectRatio),
      _maxButtonCount(maxButtonCount), _audioSpec(std::move(audioSpec)), _videoCodecSpec(std::move(videoCodecSpec))
{
}

float DVDMenuSpec::squarePixelScale() const
{
    if (width() > 0 && height() > 0)
        return float(width()) / float(height());
    return 1.0f;
}

DVDTrackSpec::DVDTrackSpec(uint32_t width, uint32_t height, int32_t displayAspectRatio, double frameRate,
                           uint16_t maxButtonCount, std::vector<std::shared_ptr<DVDAudioSpec>> audioSpecArray,
                           DVDVideoCodecSpecPtr videoCodecSpec)
    : DVDSpecWithResolution(width, height, frameRate), _displayAspectRatio(displayAspectRatio),
      _maxButtonCount(maxButtonCount), _videoCodecSpec(std::move(videoCodecSpec)),
      _audioSpecArray(std::move(audioSpecArray))
{
}

std::shared_ptr<DVDAudioSpec> DVDTrackSpec::audioSpec(uint8_t index) const
{
    if (index >= _audioSpecArray.size()) {
        DVDModelAssertText("audio stream index inside the track's list", kDVDContentProfilesSource);
        return nullptr;
    }
    return _audioSpecArray[index];
}
