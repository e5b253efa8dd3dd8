// The disc standard a project is authored for: version 1 (standard definition) or version 2 (high
// definition), each in an NTSC and a PAL flavour. A standard answers what depends on that choice:
// the resolutions and their names, the default resolution, the codec of a resolution, button
// budgets, and the fixed limits of a disc.
//
// There are at most four standard objects, shared and never destroyed (sharedInstance); they are
// immutable, so any thread may read them. Callers hold the base type: every answer is virtual.
//
// A resolution is named by its text constant ("DVDResolution720x480at2997i"); sizes a standard does
// not know give "DVDResolutionInvalid". Frame rates are compared exactly with the constants of
// DVDContentProfiles.h.
#pragma once

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDResolutionNames.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Display aspect ratio codes of menu and track specifications.
enum DVDDisplayAspectRatio : int32_t {
    kDVDDisplayAspect4x3 = 0,
    kDVDDisplayAspect16x9Letterbox = 1,
    kDVDDisplayAspect16x9PanScan = 2,
    kDVDDisplayAspect16x9PanScanAndLetterbox = 3,
};

class DVDStandard {
public:
    virtual ~DVDStandard() = default;

    // The base class has no shared instance.
    static const DVDStandard* sharedInstance(bool isNTSC) { (void)isNTSC; return nullptr; }
    // The shared standard of a disc: version 2 for version 2, version 1 for every other value.
    static const DVDStandard* standardForVersion(int32_t version, bool isNTSC);

    bool isNTSC() const { return _isNTSC; }
    virtual int32_t version() const { return 0; }

    // ---- Fixed limits ----
    virtual uint32_t maxTrackStorySlideshowCount() const { return 99; }
    virtual uint32_t maxTrackChapterCount() const { return 0; }
    virtual uint32_t maxTrackCellCount() const { return 0; }
    virtual uint32_t maxLanguageCount() const { return 16; }
    virtual uint32_t maxVTSCount() const { return 99; }
    virtual uint64_t maxMenuDomainSize() const { return 0; }
    virtual VEZISize maxPictureSize() const { return {}; }
    virtual uint16_t maxButtonCountForAspectRatio(int32_t aspectRatio) const { (void)aspectRatio; return 0; }
    // The streams of one title, the same on both discs and TV systems: the track editor, the track's
    // stream folders and the build's checks all ask here.
    static constexpr uint32_t kMaxAngleCount = 9;
    static constexpr uint32_t kMaxAudioStreamCount = 8;
    static constexpr uint32_t kMaxSubtitleStreamCount = 32;
    uint32_t maxAngleCount() const { return kMaxAngleCount; }
    uint32_t maxAudioStreamCount() const { return kMaxAudioStreamCount; }
    uint32_t maxSubtitleStreamCount() const { return kMaxSubtitleStreamCount; }

    // ---- Resolutions ----
    virtual int32_t resolutionCount() const { return 0; }
    // None (a null string) for an index outside the list.
    QString resolutionAtIndex(int32_t index) const;
    virtual QString resolutionWithWidth(uint32_t width, uint32_t height, double frameRate) const;
    QString resolutionWithResolutionSpec(const DVDResolutionSpec* spec) const;
    virtual QString validResolutionNearestWidth(uint32_t width, uint32_t height) const;
    virtual QString validResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate) const;
    virtual QString validEncodingResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate) const;
    virtual double validNearestFrameRate(double frameRate) const;
    // An unknown name gives 720 x 0 and rate 0 after a logged assertion (base: zero size, 0).
    virtual VEZISize sizeOfResolution(const QString& name) const;
    virtual double frameRateOfResolution(const QString& name) const;
    virtual DVDResolutionSpecPtr resolutionSpecWithResolution(const QString& name) const;
    // The given resolution when at least as wide and as high as the system's D1 size, else D1's.
    virtual DVDResolutionSpecPtr resolutionSpecWithD1LowerBounds(const DVDResolutionSpecPtr& spec) const;
    virtual DVDResolutionSpecPtr resolutionSpecDefault() const { return nullptr; }
    virtual bool canResolutionBe4x3(const QString& name) const { (void)name; return true; }
    bool canResolutionSpecBe4x3(const DVDResolutionSpec* spec) const;

    // ---- Codecs and specifications ----
    virtual DVDVideoCodecSpecPtr mpeg2CodecSpec() const { return nullptr; }
    virtual DVDVideoCodecSpecPtr videoCodecSpecForResolutionSpec(const DVDResolutionSpec* spec) const
    {
        (void)spec;
        return nullptr;
    }
    virtual DVDMenuSpecPtr menuSpecWithResolution(const QString& name, int32_t displayAspectRatio,
                                                  std::shared_ptr<DVDAudioSpec> audioSpec,
                                                  DVDVideoCodecSpecPtr videoCodecSpec) const;
    virtual DVDTrackSpecPtr trackSpecWithResolution(const QString& name, int32_t displayAspectRatio,
                                                    std::vector<std::shared_ptr<DVDAudioSpec>> audioSpecArray,
                                                    DVDVideoCodecSpecPtr videoCodecSpec) const;

protected:
    explicit DVDStandard(bool isNTSC) : _isNTSC(isNTSC) {}
    DVDStandard(const DVDStandard&) = delete;
    DVDStandard& operator=(const DVDStandard&) = delete;

    // Width, height and rate of a name the standard knows; false (720, 0, 0 and a logged assertion)
    // for any other name. Every output may be null.
    virtual bool _getResolution(const QString& name, uint32_t* width, uint32_t* height, double* frameRate) const;
    // The names a standard can look up (version 1: the eight standard-definition ones).
    virtual bool knowsResolution(const QString& name) const { (void)name; return false; }
    QString d1Resolution() const;
    // The version-1 rule of the nearest valid size (also the small sizes of version 2).
    QString sdResolutionNearestWidth(uint32_t width, uint32_t height, bool allowSmallSizes) const;
    DVDResolutionSpecPtr specForKnownResolution(const QString& name) const;

private:
    const bool _isNTSC;
};

class DVDStandardVersion1 : public DVDStandard {
public:
    static const DVDStandard* sharedInstance(bool isNTSC);

    int32_t version() const override { return 1; }
    uint32_t maxTrackChapterCount() const override { return 99; }
    uint32_t maxTrackCellCount() const override { return 255; }
    uint64_t maxMenuDomainSize() const override { return 1042284544ull; }
    VEZISize maxPictureSize() const override;
    uint16_t maxButtonCountForAspectRatio(int32_t aspectRatio) const override;

    int32_t resolutionCount() const override { return 4; }
    QString resolutionWithWidth(uint32_t width, uint32_t height, double frameRate) const override;
    QString validResolutionNearestWidth(uint32_t width, uint32_t height) const override;
    QString validResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate) const override;
    QString validEncodingResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate) const override;
    DVDResolutionSpecPtr resolutionSpecDefault() const override;

    DVDVideoCodecSpecPtr mpeg2CodecSpec() const override;
    DVDVideoCodecSpecPtr videoCodecSpecForResolutionSpec(const DVDResolutionSpec* spec) const override;

protected:
    explicit DVDStandardVersion1(bool isNTSC) : DVDStandard(isNTSC) {}

    bool knowsResolution(const QString& name) const override;
};

class DVDStandardVersion2 : public DVDStandard {
public:
    static const DVDStandard* sharedInstance(bool isNTSC);

    int32_t version() const override { return 2; }
    uint32_t maxTrackChapterCount() const override { return 99; }
    uint32_t maxTrackCellCount() const override { return 255; }
    uint64_t maxMenuDomainSize() const override { return 106300440576ull; }
    VEZISize maxPictureSize() const override { return {1920, 1080}; }
    uint16_t maxButtonCountForAspectRatio(int32_t aspectRatio) const override;

    int32_t resolutionCount() const override { return 8; }
    QString resolutionWithWidth(uint32_t width, uint32_t height, double frameRate) const override;
    QString validResolutionNearestWidth(uint32_t width, uint32_t height) const override;
    QString validResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate) const override;
    QString validEncodingResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate) const override;
    double validNearestFrameRate(double frameRate) const override;
    DVDResolutionSpecPtr resolutionSpecDefault() const override;
    bool canResolutionBe4x3(const QString& name) const override;

    DVDVideoCodecSpecPtr mpeg2CodecSpec() const override;
    DVDVideoCodecSpecPtr videoCodecSpecForResolutionSpec(const DVDResolutionSpec* spec) const override;

protected:
    explicit DVDStandardVersion2(bool isNTSC) : DVDStandard(isNTSC) {}

    bool knowsResolution(const QString& name) const override;

private:
    QString _validResolutionNearestWidth(uint32_t width, uint32_t height, double frameRate,
                                         bool allowSmallSizes) const;
};
