// The attributes of an encoded elementary stream, as the asset readers find them: one fixed record
// per object, copied in and out whole, with an accessor pair per field. The objects store, copy and
// archive the fields without interpreting any; units and codes are the readers'.
//
// In undo and clipboard archives a record travels as one typed value (DVDTypedRecord.h):
// "{_VideoAttributes=iiQQiidiiiQQQcQiid}" and "{_AudioAttributes=iQIQQQiQQQQQQcQQQIQ}", the fields
// in the order below; the video object then writes its codec object (docs/formats.md).
#pragma once

#include "DVDStandard/DVDStreamAttributesHolder.h"
#include "Runtime/SequentialArchive.h"

#include <cstdint>
#include <memory>

class DVDVideoCodecSpec;

struct _VideoAttributes {
    int32_t type = 0;
    int32_t tvSystem = 0;
    uint64_t duration = 0;
    uint64_t bitRate = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    double frameRate = 0;
    int32_t dvdSizeFormat = 0;
    int32_t aspectRatio = 0;
    int32_t timeCodeFormat = 0;
    uint64_t startTimeCode = 0;
    uint64_t encodedFileSize = 0;
    uint64_t totalFrames = 0;
    bool closedGop = false;
    uint64_t originalFileSize = 0;
    int32_t originalFrameWidth = 0;
    int32_t originalFrameHeight = 0;
    double originalFrameRate = 0;
    bool operator==(const _VideoAttributes&) const = default;
};

struct _AudioAttributes {
    int32_t type = 0;
    uint64_t duration = 0;
    uint32_t sampleRate = 0;
    uint64_t samplePerFrame = 0;
    uint64_t samplePerPESPacket = 0;
    uint64_t channels = 0;
    int32_t mode = 0;
    uint64_t bitsPerSample = 0;
    uint64_t bitRate = 0;
    uint64_t bytesPerFrame = 0;
    uint64_t durationPerFrame = 0;
    uint64_t startTimeCode = 0;
    uint64_t encodedFileSize = 0;
    bool wordSwap = false;
    uint64_t startOffset = 0;
    uint64_t totalFrames = 0;
    uint64_t originalFileSize = 0;
    uint32_t originalSampleRate = 0;
    uint64_t originalBitsPerSample = 0;
    bool operator==(const _AudioAttributes&) const = default;
};

inline constexpr const char* kVideoAttributesType = "{_VideoAttributes=iiQQiidiiiQQQcQiid}";
inline constexpr const char* kAudioAttributesType = "{_AudioAttributes=iQIQQQiQQQQQQcQQQIQ}";

class DVDVideoSpec : public Platform::SequentialCodable {
public:
    static constexpr int32_t kArchiveVersion = 1;

    DVDVideoSpec() = default;
    explicit DVDVideoSpec(const _VideoAttributes& attributes) : _attributes(attributes) {}
    // A copy is a plain value: the holder stays with the original.
    DVDVideoSpec(const DVDVideoSpec& other)
        : SequentialCodable(other), _codecSpec(other._codecSpec), _attributes(other._attributes)
    {
    }
    DVDVideoSpec& operator=(const DVDVideoSpec& other)
    {
        willChange();
        _codecSpec = other._codecSpec;
        _attributes = other._attributes;
        return *this;
    }
    void setHolder(const DVDStreamAttributesHolder* holder) { _holder = holder; }

    void setAttributes(const _VideoAttributes& attributes) { willChange(); _attributes = attributes; }
    // Copies the record into *out when out is given; answers the object's own record.
    const _VideoAttributes* attributes(_VideoAttributes* out) const
    {
        if (out)
            *out = _attributes;
        return &_attributes;
    }

    const std::shared_ptr<DVDVideoCodecSpec>& codecSpec() const { return _codecSpec; }
    void setCodecSpec(std::shared_ptr<DVDVideoCodecSpec> spec) { willChange(); _codecSpec = std::move(spec); }

    int32_t type() const { return _attributes.type; }
    void setType(int32_t v) { willChange(); _attributes.type = v; }
    int32_t tvSystem() const { return _attributes.tvSystem; }
    void setTVSystem(int32_t v) { willChange(); _attributes.tvSystem = v; }
    uint64_t duration() const { return _attributes.duration; }
    void setDuration(uint64_t v) { willChange(); _attributes.duration = v; }
    uint64_t bitRate() const { return _attributes.bitRate; }
    void setBitRate(uint64_t v) { willChange(); _attributes.bitRate = v; }
    int32_t frameWidth() const { return _attributes.frameWidth; }
    void setFrameWidth(int32_t v) { willChange(); _attributes.frameWidth = v; }
    int32_t frameHeight() const { return _attributes.frameHeight; }
    void setFrameHeight(int32_t v) { willChange(); _attributes.frameHeight = v; }
    double frameRate() const { return _attributes.frameRate; }
    void setFrameRate(double v) { willChange(); _attributes.frameRate = v; }
    int32_t dvdVideoSizeFormat() const { return _attributes.dvdSizeFormat; }
    void setDVDVideoSizeFormat(int32_t v) { willChange(); _attributes.dvdSizeFormat = v; }
    int32_t aspectRatio() const { return _attributes.aspectRatio; }
    void setAspectRatio(int32_t v) { willChange(); _attributes.aspectRatio = v; }
    int32_t timeCodeFormat() const { return _attributes.timeCodeFormat; }
    void setTimeCodeFormat(int32_t v) { willChange(); _attributes.timeCodeFormat = v; }
    uint64_t startTimeCode() const { return _attributes.startTimeCode; }
    void setStartTimeCode(uint64_t v) { willChange(); _attributes.startTimeCode = v; }
    uint64_t encodedFileSize() const { return _attributes.encodedFileSize; }
    void setEncodedFileSize(uint64_t v) { willChange(); _attributes.encodedFileSize = v; }
    uint64_t totalFrames() const { return _attributes.totalFrames; }
    void setTotalFrames(uint64_t v) { willChange(); _attributes.totalFrames = v; }
    bool closedGop() const { return _attributes.closedGop; }
    void setClosedGop(bool v) { willChange(); _attributes.closedGop = v; }
    uint64_t originalFileSize() const { return _attributes.originalFileSize; }
    void setOriginalFileSize(uint64_t v) { willChange(); _attributes.originalFileSize = v; }
    int32_t originalFrameWidth() const { return _attributes.originalFrameWidth; }
    void setOriginalFrameWidth(int32_t v) { willChange(); _attributes.originalFrameWidth = v; }
    int32_t originalFrameHeight() const { return _attributes.originalFrameHeight; }
    void setOriginalFrameHeight(int32_t v) { willChange(); _attributes.originalFrameHeight = v; }
    double originalFrameRate() const { return _attributes.originalFrameRate; }
    void setOriginalFrameRate(double v) { willChange(); _attributes.originalFrameRate = v; }

    QString archiveClassName() const override { return QStringLiteral("DVDVideoSpec"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    // Throws Platform::Exception on a damaged record (the unarchivers catch it).
    static std::shared_ptr<DVDVideoSpec> initWithCoder(Platform::SequentialUnarchiver& coder);

private:
    void willChange() const
    {
        if (_holder)
            _holder->streamAttributesWillChange();
    }

    const DVDStreamAttributesHolder* _holder = nullptr;
    std::shared_ptr<DVDVideoCodecSpec> _codecSpec;
    _VideoAttributes _attributes;
};

class DVDAudioSpec : public Platform::SequentialCodable {
public:
    static constexpr int32_t kArchiveVersion = 1;

    DVDAudioSpec() = default;
    explicit DVDAudioSpec(const _AudioAttributes& attributes) : _attributes(attributes) {}
    // A copy is a plain value: the holder stays with the original.
    DVDAudioSpec(const DVDAudioSpec& other) : SequentialCodable(other), _attributes(other._attributes) {}
    DVDAudioSpec& operator=(const DVDAudioSpec& other)
    {
        willChange();
        _attributes = other._attributes;
        return *this;
    }
    void setHolder(const DVDStreamAttributesHolder* holder) { _holder = holder; }
    static std::shared_ptr<DVDAudioSpec> initWithAttributes(const _AudioAttributes& attributes)
    {
        return std::make_shared<DVDAudioSpec>(attributes);
    }

    void setAttributes(const _AudioAttributes& attributes) { willChange(); _attributes = attributes; }
    const _AudioAttributes* attributes(_AudioAttributes* out) const
    {
        if (out)
            *out = _attributes;
        return &_attributes;
    }

    int32_t type() const { return _attributes.type; }
    void setType(int32_t v) { willChange(); _attributes.type = v; }
    uint64_t duration() const { return _attributes.duration; }
    void setDuration(uint64_t v) { willChange(); _attributes.duration = v; }
    uint32_t sampleRate() const { return _attributes.sampleRate; }
    void setSampleRate(uint32_t v) { willChange(); _attributes.sampleRate = v; }
    uint64_t samplePerFrame() const { return _attributes.samplePerFrame; }
    void setSamplePerFrame(uint64_t v) { willChange(); _attributes.samplePerFrame = v; }
    uint64_t samplePerPESPacket() const { return _attributes.samplePerPESPacket; }
    void setSamplePerPESPacket(uint64_t v) { willChange(); _attributes.samplePerPESPacket = v; }
    uint64_t channels() const { return _attributes.channels; }
    void setChannels(uint64_t v) { willChange(); _attributes.channels = v; }
    int32_t codingMode() const { return _attributes.mode; }
    void setCodingMode(int32_t v) { willChange(); _attributes.mode = v; }
    uint64_t bitsPerSample() const { return _attributes.bitsPerSample; }
    void setBitsPerSample(uint64_t v) { willChange(); _attributes.bitsPerSample = v; }
    uint64_t bitRate() const { return _attributes.bitRate; }
    void setBitRate(uint64_t v) { willChange(); _attributes.bitRate = v; }
    uint64_t bytesPerFrame() const { return _attributes.bytesPerFrame; }
    void setBytesPerFrame(uint64_t v) { willChange(); _attributes.bytesPerFrame = v; }
    uint64_t durationPerFrame() const { return _attributes.durationPerFrame; }
    void setDurationPerFrame(uint64_t v) { willChange(); _attributes.durationPerFrame = v; }
    uint64_t startTimeCode() const { return _attributes.startTimeCode; }
    void setStartTimeCode(uint64_t v) { willChange(); _attributes.startTimeCode = v; }
    uint64_t encodedFileSize() const { return _attributes.encodedFileSize; }
    void setEncodedFileSize(uint64_t v) { willChange(); _attributes.encodedFileSize = v; }
    bool wordSwap() const { return _attributes.wordSwap; }
    void setWordSwap(bool v) { willChange(); _attributes.wordSwap = v; }
    uint64_t startOffset() const { return _attributes.startOffset; }
    void setStartOffset(uint64_t v) { willChange(); _attributes.startOffset = v; }
    uint64_t totalFrames() const { return _attributes.totalFrames; }
    void setTotalFrames(uint64_t v) { willChange(); _attributes.totalFrames = v; }
    uint64_t originalFileSize() const { return _attributes.originalFileSize; }
    void setOriginalFileSize(uint64_t v) { willChange(); _attributes.originalFileSize = v; }
    uint32_t originalSampleRate() const { return _attributes.originalSampleRate; }
    void setOriginalSampleRate(uint32_t v) { willChange(); _attributes.originalSampleRate = v; }
    uint64_t originalBitsPerSample() const { return _attributes.originalBitsPerSample; }
    void setOriginalBitsPerSample(uint64_t v) { willChange(); _attributes.originalBitsPerSample = v; }

    QString archiveClassName() const override { return QStringLiteral("DVDAudioSpec"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<DVDAudioSpec> initWithCoder(Platform::SequentialUnarchiver& coder);

private:
    void willChange() const
    {
        if (_holder)
            _holder->streamAttributesWillChange();
    }

    const DVDStreamAttributesHolder* _holder = nullptr;
    _AudioAttributes _attributes;
};

// Makes the stream attribute objects and the codec objects readable from archives (idempotent).
void DVDRegisterStandardArchiveClasses();
