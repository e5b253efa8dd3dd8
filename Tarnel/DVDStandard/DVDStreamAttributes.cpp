#include "DVDStandard/DVDStreamAttributes.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDTypedRecord.h"

#include <mutex>

namespace {
constexpr std::string_view kVideoType = kVideoAttributesType;
constexpr std::string_view kAudioType = kAudioAttributesType;

// One field list per record serves writing and reading, so the two can never disagree.
template <class Record, class Fn>
constexpr void videoFields(Record& a, Fn&& fn)
{
    fn(a.type, a.tvSystem, a.duration, a.bitRate, a.frameWidth, a.frameHeight, a.frameRate, a.dvdSizeFormat,
       a.aspectRatio, a.timeCodeFormat, a.startTimeCode, a.encodedFileSize, a.totalFrames, a.closedGop,
       a.originalFileSize, a.originalFrameWidth, a.originalFrameHeight, a.originalFrameRate);
}

template <class Record, class Fn>
constexpr void audioFields(Record& a, Fn&& fn)
{
    fn(a.type, a.duration, a.sampleRate, a.samplePerFrame, a.samplePerPESPacket, a.channels, a.mode, a.bitsPerSample,
       a.bitRate, a.bytesPerFrame, a.durationPerFrame, a.startTimeCode, a.encodedFileSize, a.wordSwap, a.startOffset,
       a.totalFrames, a.originalFileSize, a.originalSampleRate, a.originalBitsPerSample);
}

} // namespace

static_assert([] {
    _VideoAttributes a;
    bool ok = false;
    videoFields(a, [&](auto&... f) { ok = DVDTypedRecord::matches<std::remove_reference_t<decltype(f)>...>(kVideoType); });
    return ok;
}(), "_VideoAttributes fields do not match their type description");
static_assert([] {
    _AudioAttributes a;
    bool ok = false;
    audioFields(a, [&](auto&... f) { ok = DVDTypedRecord::matches<std::remove_reference_t<decltype(f)>...>(kAudioType); });
    return ok;
}(), "_AudioAttributes fields do not match their type description");

void DVDVideoSpec::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    videoFields(_attributes, [&](const auto&... f) { DVDTypedRecord::encode(coder, kVideoType, f...); });
    coder.encodeObject(_codecSpec.get());
}

std::shared_ptr<DVDVideoSpec> DVDVideoSpec::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto spec = std::make_shared<DVDVideoSpec>();
    if (coder.versionForClassName(QStringLiteral("DVDVideoSpec")) <= 0)
        return spec;
    videoFields(spec->_attributes, [&](auto&... f) { DVDTypedRecord::decode(coder, kVideoType, f...); });
    spec->_codecSpec = std::dynamic_pointer_cast<DVDVideoCodecSpec>(coder.decodeObject());
    return spec;
}

void DVDAudioSpec::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    audioFields(_attributes, [&](const auto&... f) { DVDTypedRecord::encode(coder, kAudioType, f...); });
}

std::shared_ptr<DVDAudioSpec> DVDAudioSpec::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto spec = std::make_shared<DVDAudioSpec>();
    if (coder.versionForClassName(QStringLiteral("DVDAudioSpec")) <= 0)
        return spec;
    audioFields(spec->_attributes, [&](auto&... f) { DVDTypedRecord::decode(coder, kAudioType, f...); });
    return spec;
}

void DVDRegisterStandardArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DVDVideoCodecSpec::registerArchiveClasses();
        Platform::registerSequentialClass(QStringLiteral("DVDVideoSpec"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(DVDVideoSpec::initWithCoder(coder));
        });
        Platform::registerSequentialClass(QStringLiteral("DVDAudioSpec"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(DVDAudioSpec::initWithCoder(coder));
        });
    });
}
