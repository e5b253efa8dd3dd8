// DVDVimoHDVVideoAsset: a movie file whose video track carries HDV (MPEG-2), used as it is on HD DVD
// discs (format 4). Through its VimoHDVFileReadStream the asset looks like an MPEG-2 elementary stream:
// it is parsed by the MPEG video parser into an MPEG video parse-info record and read through the same
// stream, which rewrites the headers HD DVD needs. 720-line HDV at 30 frames per second is delivered at
// 60. Every thread that reads sequentially has its own stream.
//
// Creation: DVDVimoHDVVideoAsset::createAsset(project, parent, path) for a file whose movie information
// says format 4; none for anything else.
#pragma once

#include "DataObjects/DVDVimoVideoAsset.h"

#include <map>
#include <mutex>
#include <thread>

class MPEGVideoParser;
class VimoHDVFileReadStream;

class DVDVimoHDVVideoAsset : public DVDVimoVideoAsset {
public:
    static constexpr int32_t kFormat = eASSETFORMAT_VIDEO_VIMO_HDV;

    DVDVimoHDVVideoAsset();
    ~DVDVimoHDVVideoAsset() override;
    QString archiveClassName() const override { return QStringLiteral("DVDVimoHDVVideoAsset"); }

    static QString formatStringForAssetType(int32_t format);
    QString formatString() const override { return formatStringForAssetType(m_AssetFormat); }
    // The movie goes onto the disc as it is: only an HD disc of the movie's TV system takes it.
    static bool isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* info,
                                       bool* isHDMedia = nullptr);

    // ---- Creation (what the asset factory calls) ----
    static std::shared_ptr<DVDVimoHDVVideoAsset> createAsset(DVDProject* project, Tarnelobject* parent,
                                                             const QString& path,
                                                             const VimoMovieInfo* reusedInfo = nullptr);
    static std::shared_ptr<DVDVimoHDVVideoAsset> createAsset(DVDProject* project, const QString& name,
                                                             Tarnelobject* parent, const QString& file,
                                                             const QString& format, int32_t fType,
                                                             const VimoMovieInfo* reusedInfo = nullptr);
    bool initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                      const QString& format, int32_t fType, const VimoMovieInfo* reusedInfo);
    bool initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                         int32_t fType) override;
    bool associateWithFile(const QString& path) override;

    // ---- Target format ----
    bool needToConvert30pTo60p() const { return _needToConvert30pTo60p; }
    double _targetFrameRate(double frameRate) const;
    std::shared_ptr<DVDResolutionSpec> getTargetResolutionSpec() const;
    QString getResolution() const;

    // ---- Fixed answers ----
    uint32_t getPercentEncoded() const { return 100; }
    bool getAssetIsEncoded() const { return true; }
    int32_t getPreviewAssetFormat() const { return 2; }
    int32_t updateEncodedAsset() { return int32_t(0x80001000); }
    bool backEncodingAllowed() const { return false; }
    bool ofTypeThatMustBeEncoded() override { return false; }
    bool ofTypeThatMustBeParsed() override { return true; }
    bool allowedForDVDStandardVersion(int32_t version) const { return version == 2; }
    bool forbidsStandardVersion(int32_t version) const override { return !allowedForDVDStandardVersion(version); }
    bool isReadyForUse() override;
    DVDAsset* getPreviewAsset() override { return this; }

    void refresh() override;

    // ---- Reading (each thread its own sequential stream) ----
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;
    int32_t startSequentialReadAtSCRTime(uint64_t time) override;
    void stopSequentialRead() override;
    bool hasReadStreamForThisThread();

    // ---- Access units (the MPEG-2 lookups over this asset's record) ----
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
    void updateParsingState(int32_t status) override;

    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    int32_t parseCurrentLevel() override;

private:
    bool associateHDV(const QString& path, const VimoMovieInfo* info);
    // A stream on the file over the asset's decode range, with the record unless a refresh runs.
    std::shared_ptr<VimoHDVFileReadStream> _createReadStream();
    std::shared_ptr<VimoHDVFileReadStream> _retrieveReadStreamForThisThread();

    std::map<std::thread::id, std::shared_ptr<VimoHDVFileReadStream>> _readStreams;
    std::mutex _readMutex;
    std::shared_ptr<VimoHDVFileReadStream> _parserReadStream;
    std::shared_ptr<MPEGVideoParser> _parser;
    bool _isRefreshing = false;
    bool _needToConvert30pTo60p = false;
    bool _pausedParse = false;
};
