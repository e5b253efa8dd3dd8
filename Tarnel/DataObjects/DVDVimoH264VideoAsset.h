// DVDVimoH264VideoAsset: the H.264 video of a movie file (format 5), used as it is on HD DVD discs.
// At import the movie's SPS must be one the rewrite can make disc-compliant for the resolution; the
// background parse converts the track through a VimoH264FileReadStream in parsing mode into an H.264
// parse-info record, and afterwards the asset serves the converted Annex B stream, its access units
// and its GOVUs like any parsed video asset. It is never encoded.
//
// Creation: DVDVimoH264VideoAsset::createAsset(project, parent, path) for a file whose movie
// information says format 5; none for anything else.
#pragma once

#include "DataObjects/DVDVimoVideoAsset.h"

class AVCAccessUnit;
class AVCVideoInfoRecord;
class DVDResolutionSpec;
class VimoH264FileReadStream;

enum : int32_t {
    kH264AssetUnsuitable = int32_t(0x8000100C),
    kH264AssetNoMovie = int32_t(0x8000101D),
    kH264AssetReadFailed = int32_t(0x80001010),
    kH264AssetShortRead = int32_t(0x80001011),
    kH264AssetNoRecord = int32_t(0x80001100),
    kH264AssetParserBusy = int32_t(0x80001104),
    kH264AssetParseComplete = int32_t(0x80001107),
    kH264AssetParseInProgress = int32_t(0x80001109),
    kH264AssetRecordNotMade = int32_t(0x80001203),
    kH264AssetNoEncodedAsset = int32_t(0x80001000),
};

class DVDVimoH264VideoAsset : public DVDVimoVideoAsset {
public:
    static constexpr int32_t kFormat = eASSETFORMAT_VIDEO_VIMO_H264;

    DVDVimoH264VideoAsset();
    ~DVDVimoH264VideoAsset() override;
    QString archiveClassName() const override { return QStringLiteral("DVDVimoH264VideoAsset"); }

    // ---- Class operations ----
    static QString formatStringForAssetType(int32_t format);
    QString formatString() const override { return formatStringForAssetType(m_AssetFormat); }
    // The movie goes onto the disc as it is: only an HD disc of the movie's TV system takes it.
    static bool isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* info,
                                       bool* isHDMedia = nullptr);
    static int32_t getDefaultTimecodeFormatFromFrameRate(double frameRate);
    // 0, or 0x8000100C when the rewritten SPS does not suit the resolution (or there is none).
    static int32_t _checkSPSValidityForResolutionSpec(const DVDResolutionSpec* spec, const QString& path);
    // 0, -1 when the movie cannot go onto the disc as it is, or the movie lookup's status.
    static int32_t getVideoAttributesFromFile(const QString& path, _VideoAttributes* attributes,
                                              const VimoMovieInfo* reusedInfo, const DVDStandard* standard);

    // ---- Creation (what the asset factory calls) ----
    static std::shared_ptr<DVDVimoH264VideoAsset> createAsset(DVDProject* project, Tarnelobject* parent,
                                                              const QString& path,
                                                              const VimoMovieInfo* reusedInfo = nullptr);
    static std::shared_ptr<DVDVimoH264VideoAsset> createAsset(DVDProject* project, const QString& name,
                                                              Tarnelobject* parent, const QString& file,
                                                              const QString& format, int32_t fType,
                                                              const VimoMovieInfo* reusedInfo = nullptr);
    bool initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                      const QString& format, int32_t fType, const VimoMovieInfo* reusedInfo);
    bool initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                         int32_t fType) override;
    bool associateWithFile(const QString& path) override;

    // ---- Fixed answers ----
    uint32_t getPercentEncoded() const { return 100; }
    bool getAssetIsEncoded() const { return true; }
    int32_t getPreviewAssetFormat() const { return 5; }
    bool hasH264VideoMedia() override { return true; }
    int32_t updateEncodedAsset() { return kH264AssetNoEncodedAsset; }
    bool backEncodingAllowed() const { return false; }
    bool ofTypeThatMustBeEncoded() override { return false; }
    bool ofTypeThatMustBeParsed() override { return true; }
    bool allowedForDVDStandardVersion(int32_t version) const { return version == 2; }
    bool forbidsStandardVersion(int32_t version) const override { return !allowedForDVDStandardVersion(version); }
    int32_t setVideoSpecAttributesFromEncodingParams() override { return 0; }
    bool isReadyForUse() override;
    DVDAsset* getPreviewAsset() override { return this; }
    bool isTargetResolutionHD() override;
    // The stream is served as it is: its codec follows its resolution, with no encoding limits.
    void _setCodecFromResolution() override { setCodecSpecFromResolution(); }

    void refresh() override;

    // ---- Reading the converted stream ----
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;
    int32_t startSequentialReadAtSCRTime(uint64_t time) override;
    void stopSequentialRead() override;

    // ---- Access units ----
    int32_t getVideoAUDescObjAtauID(uint64_t auID, std::shared_ptr<AVCAccessUnit>* unit);
    int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc) override;
    int32_t getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc) override;
    int32_t getClosestAU(uint64_t assetTime, _VideoAccessUnitDescriptor* desc) override;
    int32_t getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc) override;

    // ---- Parsing ----
    int32_t createParser() override;
    void disposeParser() override;
    int32_t createAssetInfoRecord() override;
    bool matchesTempFile(const QString& path, bool* fullyProcessed) override;
    int32_t validateParseInfo() override;
    int32_t validateParseInfoInFile(const QString& path) override;
    int32_t invalidateParseInfo() override;
    int32_t updateAssetInfoRecord();
    void updateParsingState(int32_t status) override;
    AVCVideoInfoRecord* avcInfoRecord() const;

    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    int32_t parseCurrentLevel() override;

private:
    bool associateH264(const QString& path, const VimoMovieInfo* info);
    void setCodecSpecFromResolution();
    std::shared_ptr<VimoH264FileReadStream> _createReadStream(bool parsing);

    std::shared_ptr<VimoH264FileReadStream> _vimoReadStream;
    std::shared_ptr<VimoH264FileReadStream> _parserReadStream;
    std::mutex _readMutex;
    bool _pausedParse = false;
};
