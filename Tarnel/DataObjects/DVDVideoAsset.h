// DVDVideoAsset: the base of every video asset. It keeps the stream's video attributes (a
// DVDVideoSpec), the video parameter header and the parse-info record, answers the attribute
// questions of editors and multiplexers, and builds GOP snapping, the angle-compatibility test, the
// decode-time lookup and the reading of coded access units on the lookups that each kind provides
// (getVideoAUDescAtScr, getVideoAUDescAtauID, getNthGOPDescriptor).
//
// Times are 27 MHz ticks. Descriptor times (pts, dts, gopStartPTS, gopEndPTS) are stream times; an
// asset time T (a clip's in-point) is the stream time T + D, D being the initial delay (the
// parameter header's startPTS).
#pragma once

#include "DataObjects/DVDAsset.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "Runtime/LockedValue.h"

#include <QSizeF>
#include <functional>

class DVDVideoSpec;
class DVDResolutionSpec;
class VideoInfoRecord;

enum : int32_t {
    kVideoAssetNoStream = int32_t(0x80001000),
    kVideoAssetBeyondEnd = int32_t(0x8000100E),   // no GOP or time that far into the asset
    kVideoAssetNoAccessUnit = int32_t(0x80001010),
    kVideoAssetIncompatibleGOPStructure = int32_t(0x80001014),
    kVideoAssetGOPLengthsDiffer = int32_t(0x80001016),
    kVideoAssetBufferTooSmall = int32_t(0x80001019),
    kVideoAssetEmptyDTSRange = int32_t(0x80001027),
};

// The foreground encode of an asset that needs encoding, handed to the encoding bridge. Tests give
// their own; without one nothing is encoded. The progress callback answers non-zero to stop.
class DVDVideoAssetEncoder {
public:
    virtual ~DVDVideoAssetEncoder() = default;
    using Progress = std::function<int(uint32_t percent)>;
    // 0 when the file was written completely; any other status otherwise.
    virtual int32_t encode(DVDAsset* asset, const QString& destination, const Progress& progress) = 0;
    // Tells the background encoder to stop its encode of the asset (message 1702 to the encoder manager).
    virtual void stopBackgroundEncode(DVDAsset* asset) = 0;
};

class DVDVideoAsset : public DVDTemporalAsset {
public:
    static constexpr int32_t kClassID = 26;
    DVDVideoAsset();
    ~DVDVideoAsset() override;

    int32_t getClassID() const override { return kClassID; }
    QString archiveClassName() const override { return QStringLiteral("DVDVideoAsset"); }
    static QString formatStringForAssetType(int32_t format);
    QString formatString() const override { return formatStringForAssetType(m_AssetFormat); }
    static QStringList clusterClasses() { return DVDAssetCluster::clusterClasses(QStringLiteral("DVDVideoAsset")); }
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);

    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
              const QString& format, int32_t fType);
    bool initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                         int32_t fType) override;
    // An empty asset of the kind of a saved format code for the project reader (MPEG-1 and MPEG-2
    // elementary streams, movie files, HDV and H.264 movies); none for other codes.
    static std::shared_ptr<DVDVideoAsset> newAssetForLoading(int32_t format);

    // ---- Attributes ----
    DVDVideoSpec* getVideoSpec() const { return _videoSpec.get(); }
    const _VideoAttributes* getVideoAttributes(_VideoAttributes* out = nullptr) const;
    const _VideoParamHeader* getVideoParamHeader(_VideoParamHeader* out = nullptr) const;
    void setVideoParamHeader(const _VideoParamHeader& header) { m_VideoParamHeader = header; }
    // What the parse has measured so far (its header, with the stream's attributes in it): the parse's
    // own copy, which it reads and writes while the main thread reads the model's.
    _VideoParamHeader parsedHeader() const { return m_ParsedHeader.get(); }
    void setParsedHeader(const _VideoParamHeader& header) { m_ParsedHeader.set(header); }
    // A parse run that starts afresh works from the model's header and attributes.
    void resetParsedHeader();
    // The header (and the attributes in it) become the model's on the main thread (at once there), unless
    // the stream was replaced meanwhile; worked out again from the stream, so no edit of the author's.
    // withProperties: the properties shown for the attributes follow them.
    void handParsedHeaderToModel(const _VideoParamHeader& header, bool withProperties);
    int32_t getTVSystem() const;
    bool isNTSC() const { return getTVSystem() == 2; }
    uint64_t getAssetDuration() override;
    uint64_t getAssetSize() override;
    uint64_t getFileSize() override;
    uint64_t getVideoBitRate() const;
    int32_t getVideoEncodedFrameWidth() const;
    int32_t getVideoEncodedFrameHeight() const;
    double getVideoFrameRate() const;
    int32_t getVideoAspectRatio() const;
    uint64_t getVideoTotalFrames() const;
    uint64_t getVideoStartTimeCode() const;
    uint64_t getInitialDelay() const { return m_VideoParamHeader.startPTS; }
    int32_t getVideoAbsoluteTimeInTime(uint64_t time, uint64_t* outTime) const;
    int32_t getVideoTapeTimeInTime(uint64_t time, uint64_t* outTime) const;
    std::shared_ptr<DVDResolutionSpec> getResolutionSpec() const;
    // A picture of the given size as shown at the asset's aspect ratio (only ever shrunk).
    QSizeF aspectRatioAdjustedSizeForSize(QSizeF size) const;
    void setPropertiesFromAttributes() override;
    // The file is there but the asset knows nothing of it yet (it must be parsed and has no size).
    bool assetWillNeedRefresh() override;
    // After a load: associated again with an unchanged file, refreshed from a changed one.
    bool postProcessAsset() override;
    // A refresh (the file changed) and leaving the project drop the asset's pictures from the shared
    // thumbnail caches.
    void refresh() override;
    void unRegister() override;
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // ---- Parse-info record ----
    const std::shared_ptr<VideoInfoRecord>& videoInfoRecord() const { return m_VideoInfoRec; }
    void setVideoInfoRecord(std::shared_ptr<VideoInfoRecord> record);
    // Drops the record and its file, then schedules a fresh parse and waits for it at most `timeout`:
    // 0 when the asset is parsed, kAssetPauseTimedOut when it is not done in time.
    int32_t parseMPEGVideoAssetAfterSuperRefresh(std::chrono::milliseconds timeout = std::chrono::minutes(10));

    // ---- Access-unit hooks (the kinds answer them; the base finds nothing and answers 0) ----
    virtual int32_t getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc);
    virtual int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc);
    virtual int32_t getClosestAU(uint64_t assetTime, _VideoAccessUnitDescriptor* desc);
    virtual int32_t getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc);
    virtual bool isTopFieldFirstAtGopID(uint64_t gop) { (void)gop; return true; }
    bool isTopFieldFirstAtAU(uint64_t auID);
    bool isTopFieldFirstAtSCR(uint64_t assetTime);
    // The unit's id (low 32 bits); -1 when none.
    int32_t getFrameNumAtScr(uint64_t assetTime);
    int32_t getGenAUDescAtScr(uint64_t assetTime, _GeneralAUDesc* desc);
    int32_t getGenAUDescAtauID(uint64_t auID, _GeneralAUDesc* desc);
    // The sequence header (with its extensions when they fit) before the unit's group; *size in/out.
    int32_t getSequenceHeaderForAUDesc(const _VideoAccessUnitDescriptor* desc, uint8_t* buffer, uint64_t* size);
    // Reads of the coded stream; the MPEG kinds blank their user data.
    virtual int32_t readStream(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead)
    {
        return read(buffer, numBytes, filePos, pBytesRead);
    }

    // ---- GOP alignment, angles, decode-time reads ----
    // Snap modes: 0 nearest GOP start, 1 forward, -1 backward. NO leaves the time unchanged.
    bool adjustSCRToGOP(uint64_t* assetTime, int snap, bool forceMove, bool includeEndSCR = false);
    uint64_t getVideoGopIDAtScr(uint64_t assetTime, bool returnNextGOPifOutOfBounds);
    uint64_t getVideoGopIDAt(uint64_t assetTime) { return getVideoGopIDAtScr(assetTime, true); }
    // 0 when the two ranges can be angles of one title; a failure is recorded in the error context.
    uint32_t isAngleCompatible(DVDVideoAsset* other, uint64_t inSelf, uint64_t outSelf, uint64_t inOther,
                               uint64_t outOther, bool acceptGaps = false, uint64_t* lastCompatibleSCR = nullptr);
    int32_t getVideoAUDescAtDts(uint64_t dts, _VideoAccessUnitDescriptor* desc);
    int32_t readVideoData(uint8_t* buffer, uint64_t maxNumBytes, uint64_t fromDTS, uint64_t* toDTS,
                          uint64_t* pBytesRead, uint64_t* nextAU);
    int32_t readVideoData(uint8_t* buffer, uint64_t maxNumBytes, uint64_t* atAU, uint64_t atDTS, uint64_t* targetDTS,
                          uint64_t* pBytesRead);

    // ---- Encoding ----
    static void setEncoder(std::shared_ptr<DVDVideoAssetEncoder> encoder);
    // The encoder's percentage p as the asset's (m_InitialEncoded + (100 − m_InitialEncoded) × p / 100).
    void setPercentEncodedFromEncoder(uint32_t percent);
    void setInitialEncoded(uint32_t percent) { m_InitialEncoded = percent; }
    // Encodes now on this thread; 0, or the encoder's status. Cancelling stops only this encode,
    // answers kForeEncodingCancelled and hands the asset to background encoding.
    static constexpr int32_t kForeEncodingCancelled = -128;
    int16_t startForeEncoding();
    // A new, empty output file for an asset that names none (the kinds that encode make one).
    virtual void createNewPathForEncFile() {}
    void cancelForeEncoding() { m_EncodeCancelled = true; }
    // Stops a background encode of the asset first (then deletes the file).
    void deleteEncodedMaterial() override;

    // An access unit of a virtual asset that stands for a gap.
    static constexpr uint64_t kGapUserData = 0xE0000000;

protected:
    // The first-stage attribute read is the kind's; the base records size and date only.
    uint32_t m_InitialEncoded = 0;
    // The asset's attributes become spec's, which the asset then holds (the change check).
    void adoptVideoSpec(std::shared_ptr<DVDVideoSpec> spec);

    std::shared_ptr<DVDVideoSpec> _videoSpec;
    _VideoParamHeader m_VideoParamHeader;
    std::shared_ptr<VideoInfoRecord> m_VideoInfoRec;
    Platform::LockedValue<_VideoParamHeader> m_ParsedHeader;
    std::atomic<bool> m_EncodeCancelled{false};

private:
    void _localInitDVDVideoAsset(int32_t fType);
    // A unit's byte range: from offset to picHeaderOffset + size.
    static uint64_t fullByteCount(const _VideoAccessUnitDescriptor& d) { return d.picHeaderOffset + d.size - d.offset; }
    void recordCompatibilityError(uint32_t status, DVDVideoAsset* other, uint64_t last);
};
