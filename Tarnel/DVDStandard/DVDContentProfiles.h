// What a piece of disc content must be: a picture resolution with its frame rate, the resolution and
// button budget of a menu, the resolution and audio of a track, the pair of menu and track
// specifications of a title set, and the video codec with its bit-rate rules.
//
// Frame rates are exact doubles (30000/1001, never 29.97) and every comparison with them is ==:
// a rate that is not one of the eight constants makes no DVDResolutionSpec, so a frame
// always lasts a whole number of 27 MHz units (900900 at 30000/1001, 450450 at 60000/1001 …).
#pragma once

#include "Runtime/SequentialArchive.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class DVDAudioSpec;

inline constexpr double kFrameRate_23976p = 24000.0 / 1001.0;
inline constexpr double kFrameRate_24p = 24.0;
inline constexpr double kFrameRate_25i = 25.0;
inline constexpr double kFrameRate_2997i = 30000.0 / 1001.0;
inline constexpr double kFrameRate_30i = 30.0;
inline constexpr double kFrameRate_50p = 50.0;
inline constexpr double kFrameRate_5994p = 60000.0 / 1001.0;
inline constexpr double kFrameRate_60p = 60.0;

// True for exactly the eight rates above.
bool DVDIsValidFrameRate(double rate);

// DVD time units (27 MHz) in one second.
inline constexpr uint64_t kDVDTimeUnitsPerSecond = 27000000;

class DVDResolutionSpec {
public:
    // None (after a logged assertion) when the rate is not exactly one of the eight constants.
    static std::shared_ptr<DVDResolutionSpec> initWithWidth(uint32_t width, uint32_t height, double frameRate);

    uint32_t width() const { return _width; }
    uint32_t height() const { return _height; }
    double frameRate() const { return _frameRate; }

    // Everything but 25 and 50 counts as NTSC (24000/1001, 24, 30 and 60 included).
    bool isNTSC() const;
    bool isProgressive() const;
    bool isHD() const;
    // Units of one frame: 27,000,000 / rate, truncated.
    uint64_t dvdTimePerFrame() const;
    // The shortest VOBU: 30 frames progressive NTSC, 25 progressive PAL, 15 interlaced NTSC, 12
    // interlaced PAL.
    uint64_t dvdMinVOBUTime() const;
    // The timecode format number of the rate; 11 for none.
    int32_t timeCodeFormat() const;
    bool allowsDropFrame() const;
    bool equals(const DVDResolutionSpec* other) const;
    QString description() const;

private:
    DVDResolutionSpec(uint32_t width, uint32_t height, double frameRate)
        : _width(width), _height(height), _frameRate(frameRate)
    {
    }

    uint32_t _width;
    uint32_t _height;
    double _frameRate;
};
using DVDResolutionSpecPtr = std::shared_ptr<DVDResolutionSpec>;

// ---- Video codecs ----
// A codec is known by its class; its values are class constants (kCodec, kMinBitrate …), which the
// instance operations answer. Archives record the class name and nothing else.

class DVDVideoCodecSpec : public Platform::SequentialCodable {
public:
    static constexpr const char* kCodec = "UndefinedVideoCodec";
    static constexpr uint32_t kMinBitrate = 0, kMaxBitrate = 0, kMinForMaxBitrate = 0;

    virtual QString codec() const { return QString::fromLatin1(kCodec); }
    virtual uint32_t minBitrate() const { return kMinBitrate; }
    virtual uint32_t maxBitrate() const { return kMaxBitrate; }
    virtual uint32_t minForMaxBitrate() const { return kMinForMaxBitrate; }
    virtual uint32_t maxBitrateForEncoderPrefs() const { return 0; }
    // What the encoder preferences propose; the encoder's own limit unless a class says otherwise.
    virtual uint32_t maxBitrateForAppDefaults() const { return maxBitrateForEncoderPrefs(); }
    virtual uint32_t bitrateDefault() const { return 0; }
    virtual uint32_t maxBitrateDefault() const { return 0; }
    // 0 4:3, 1 16:9, 2 the shape of the source.
    virtual int32_t encodingAspectRatioDefault() const { return 2; }
    // The localised codec name of table "ObjectName"; empty for the undefined codec.
    virtual QString displayName() const { return QString(); }

    QString archiveClassName() const override { return QStringLiteral("DVDVideoCodecSpec"); }
    void encodeWithCoder(Platform::SequentialArchiver&) const override {}
    // Makes codec objects readable from archives by class name (idempotent).
    static void registerArchiveClasses();
    // A new codec object of that class name; none for a name that is not a codec class.
    static std::shared_ptr<DVDVideoCodecSpec> codecSpecWithClassName(const QString& className);
};
using DVDVideoCodecSpecPtr = std::shared_ptr<DVDVideoCodecSpec>;

class MPEG1CodecSpec : public DVDVideoCodecSpec {
public:
    static constexpr const char* kCodec = "MPEG1VideoCodec";
    QString codec() const override { return QString::fromLatin1(kCodec); }
    QString displayName() const override;
    QString archiveClassName() const override { return QStringLiteral("MPEG1CodecSpec"); }
};

class MPEG2CodecSpec : public DVDVideoCodecSpec {
public:
    static constexpr const char* kCodec = "MPEG2VideoCodec";
    QString codec() const override { return QString::fromLatin1(kCodec); }
    QString displayName() const override;
    QString archiveClassName() const override { return QStringLiteral("MPEG2CodecSpec"); }
};

class MPEG2SDCodecSpec : public MPEG2CodecSpec {
public:
    static constexpr uint32_t kMinBitrate = 2000000, kMaxBitrate = 9800000, kMinForMaxBitrate = 5000000;
    uint32_t minBitrate() const override { return kMinBitrate; }
    uint32_t maxBitrate() const override { return kMaxBitrate; }
    uint32_t minForMaxBitrate() const override { return kMinForMaxBitrate; }
    uint32_t maxBitrateForEncoderPrefs() const override { return 9000000; }
    uint32_t bitrateDefault() const override { return 4000000; }
    uint32_t maxBitrateDefault() const override { return 7000000; }
    QString archiveClassName() const override { return QStringLiteral("MPEG2SDCodecSpec"); }
};

// Standard-definition MPEG-2 on a high-definition disc: the encoder may go to 15 Mbit/s, but the
// application proposes the standard-definition 9 Mbit/s.
class MPEG2SDContentInHDCodecSpec : public MPEG2SDCodecSpec {
public:
    static constexpr uint32_t kMaxBitrate = 15000000;
    uint32_t maxBitrate() const override { return kMaxBitrate; }
    uint32_t maxBitrateForEncoderPrefs() const override { return 15000000; }
    uint32_t maxBitrateForAppDefaults() const override { return 9000000; }
    QString archiveClassName() const override { return QStringLiteral("MPEG2SDContentInHDCodecSpec"); }
};

class MPEG2HDCodecSpec : public MPEG2CodecSpec {
public:
    static constexpr uint32_t kMinBitrate = 10000000, kMaxBitrate = 29400000, kMinForMaxBitrate = 15000000;
    uint32_t minBitrate() const override { return kMinBitrate; }
    uint32_t maxBitrate() const override { return kMaxBitrate; }
    uint32_t minForMaxBitrate() const override { return kMinForMaxBitrate; }
    uint32_t maxBitrateForEncoderPrefs() const override { return 29000000; }
    uint32_t bitrateDefault() const override { return 18000000; }
    uint32_t maxBitrateDefault() const override { return 27000000; }
    int32_t encodingAspectRatioDefault() const override { return 1; }
    QString archiveClassName() const override { return QStringLiteral("MPEG2HDCodecSpec"); }
};

class H264CodecSpec : public DVDVideoCodecSpec {
public:
    static constexpr const char* kCodec = "H264VideoCodec";
    QString codec() const override { return QString::fromLatin1(kCodec); }
    QString displayName() const override;
    QString archiveClassName() const override { return QStringLiteral("H264CodecSpec"); }
};

class H264HDCodecSpec : public H264CodecSpec {
public:
    static constexpr const char* kCodec = "H264HDVideoCodec";
    static constexpr uint32_t kMinBitrate = 1500000, kMaxBitrate = 29400000;
    QString codec() const override { return QString::fromLatin1(kCodec); }
    uint32_t minBitrate() const override { return kMinBitrate; }
    uint32_t maxBitrate() const override { return kMaxBitrate; }
    QString archiveClassName() const override { return QStringLiteral("H264HDCodecSpec"); }
};

class H264SDCodecSpec : public H264CodecSpec {
public:
    static constexpr const char* kCodec = "H264SDVideoCodec";
    static constexpr uint32_t kMinBitrate = 500000, kMaxBitrate = 15000000;
    QString codec() const override { return QString::fromLatin1(kCodec); }
    uint32_t minBitrate() const override { return kMinBitrate; }
    uint32_t maxBitrate() const override { return kMaxBitrate; }
    QString archiveClassName() const override { return QStringLiteral("H264SDCodecSpec"); }
};

// ---- Menu, track and title-set specifications ----

class DVDSpecWithResolution {
public:
    // The DVDResolutionSpec may be none (an invalid rate): width, height and rate then
    // answer 0.
    DVDSpecWithResolution(uint32_t width, uint32_t height, double frameRate);
    virtual ~DVDSpecWithResolution() = default;

    const DVDResolutionSpecPtr& resolutionSpec() const { return _resSpec; }
    uint32_t width() const { return _resSpec ? _resSpec->width() : 0; }
    uint32_t height() const { return _resSpec ? _resSpec->height() : 0; }
    double frameRate() const { return _resSpec ? _resSpec->frameRate() : 0.0; }
    // Seconds of one frame; 0 without a rate.
    double frameDuration() const;
    virtual int32_t displayAspectRatio() const = 0;
    // Same width, height, display aspect ratio and (exact) rate; nothing else is compared.
    bool equals(const DVDSpecWithResolution* other) const;

private:
    DVDResolutionSpecPtr _resSpec;
};

class DVDMenuSpec : public DVDSpecWithResolution {
public:
    DVDMenuSpec(uint32_t width, uint32_t height, int32_t displayAspectRatio, double frameRate,
                uint16_t maxButtonCount, std::shared_ptr<DVDAudioSpec> audioSpec,
                DVDVideoCodecSpecPtr videoCodecSpec);

    int32_t displayAspectRatio() const override { return _displayAspectRatio; }
    uint16_t maxButtonCount() const { return _maxButtonCount; }
    const std::shared_ptr<DVDAudioSpec>& audioSpec() const { return _audioSpec; }
    const DVDVideoCodecSpecPtr& videoCodecSpec() const { return _videoCodecSpec; }
    void setAudioSpec(std::shared_ptr<DVDAudioSpec> spec) { _audioSpec = std::move(spec); }
    void setVideoCodecSpec(DVDVideoCodecSpecPtr spec) { _videoCodecSpec = std::move(spec); }
    // Width over height; 1 without a size.
    float squarePixelScale() const;

private:
    int32_t _displayAspectRatio;
    uint16_t _maxButtonCount;
    std::shared_ptr<DVDAudioSpec> _audioSpec;
    DVDVideoCodecSpecPtr _videoCodecSpec;
};
using DVDMenuSpecPtr = std::shared_ptr<DVDMenuSpec>;

class DVDTrackSpec : public DVDSpecWithResolution {
public:
    DVDTrackSpec(uint32_t width, uint32_t height, int32_t displayAspectRatio, double frameRate,
                 uint16_t maxButtonCount, std::vector<std::shared_ptr<DVDAudioSpec>> audioSpecArray,
                 DVDVideoCodecSpecPtr videoCodecSpec);

    int32_t displayAspectRatio() const override { return _displayAspectRatio; }
    uint16_t maxButtonCount() const { return _maxButtonCount; }
    const DVDVideoCodecSpecPtr& videoCodecSpec() const { return _videoCodecSpec; }
    const std::vector<std::shared_ptr<DVDAudioSpec>>& audioSpecArray() const { return _audioSpecArray; }
    // The DVDAudioSpec of one stream; none for an index past the list.
    std::shared_ptr<DVDAudioSpec> audioSpec(uint8_t index) const;

private:
    int32_t _displayAspectRatio;
    uint16_t _maxButtonCount;
    DVDVideoCodecSpecPtr _videoCodecSpec;
    std::vector<std::shared_ptr<DVDAudioSpec>> _audioSpecArray;
};
using DVDTrackSpecPtr = std::shared_ptr<DVDTrackSpec>;

class DVDVTSSpec {
public:
    DVDVTSSpec(DVDMenuSpecPtr menuSpec, DVDTrackSpecPtr trackSpec)
        : _trackSpec(std::move(trackSpec)), _menuSpec(std::move(menuSpec))
    {
    }
    const DVDMenuSpecPtr& menuSpec() const { return _menuSpec; }
    const DVDTrackSpecPtr& trackSpec() const { return _trackSpec; }
    void setMenuSpec(DVDMenuSpecPtr spec) { _menuSpec = std::move(spec); }
    void setTrackSpec(DVDTrackSpecPtr spec) { _trackSpec = std::move(spec); }

private:
    DVDTrackSpecPtr _trackSpec;
    DVDMenuSpecPtr _menuSpec;
};
