// DVDVimoVideoAsset: the video of a movie file (format 3, or 14 counted as 3 for a movie with sound).
// The disc cannot carry it unchanged, so from import on the asset describes the MPEG-2 stream it will
// be encoded into: the nearest valid encoding resolution of the disc's standard, the preferred bit
// rate, whole frames. The finished encode becomes a child MPEG-2 video asset that answers reads.
#pragma once

#include "DVDUtils/EncoderClient/DVDMovieEncodingSource.h"
#include "DataObjects/DVDVideoAsset.h"
#include "VimoAccess/VimoAccess.h"

#include <functional>
#include <QVariantMap>

#include <optional>
#include <vector>

class DVDMPEGVideoAsset;
struct DVDEncodedGOPs;
class DVDStandard;
class DVDVimoGOPModel;
class VimoMovieMarkerArray;
class DVDVideoCodecSpec;
struct VEZICodecSpecInfo;
namespace ServerMessages {
struct RequestMarker;
}

enum : int32_t {
    kVimoVideoNotAssociated = int32_t(0x8000103E),
    kVimoVideoNoEncodedChild = int32_t(0x8000101F),
};

class DVDVimoVideoAsset : public DVDVideoAsset, public DVDMovieEncodingSource {
public:
    static constexpr int32_t kFormat = eASSETFORMAT_VIDEO_VIMO;

    DVDVimoVideoAsset() = default;
    ~DVDVimoVideoAsset() override;
    QString archiveClassName() const override { return QStringLiteral("DVDVimoVideoAsset"); }

    // ---- Creation ----
    // None for a picture, an MPEG elementary stream, a format that is not a movie with video, an unreadable
    // movie or one the project cannot take. reusedInfo (when given) is copied, never kept.
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path,
                                                 const VimoMovieInfo* reusedInfo = nullptr);
    // A movie to encode of a file that the MPEG video kinds would otherwise take: an elementary stream
    // the disc cannot hold as it is. (createAsset leaves such files to those kinds.)
    static std::shared_ptr<DVDAsset> createAssetToEncode(DVDProject* project, Tarnelobject* parent, const QString& path,
                                                         const VimoMovieInfo* reusedInfo);
    static std::shared_ptr<DVDVimoVideoAsset> createAsset(DVDProject* project, const QString& name,
                                                          Tarnelobject* parent, const QString& file,
                                                          const QString& format, int32_t fType,
                                                          const VimoMovieInfo* reusedInfo = nullptr);
    static QString nameStringForAsset(const QString& path);
    // Binds the asset to a (new or changed) file; a failure records 0x8000103E as the asset's error.
    bool associateWithFile(const QString& path) override;
    bool initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                      const QString& format, int32_t fType, const VimoMovieInfo* reusedInfo);
    // For the project reader: the same properties an import makes (a kind that is encoded gets its
    // encoding settings and "Resolution"), so that every saved value finds its property.
    bool initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                         int32_t fType) override;

    // ---- Attributes and validity ----
    // A wrong TV system of high-definition media is recorded in the thread's error context. The movie
    // is encoded, so high-definition media fit a standard-definition disc too.
    static bool isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* info,
                                       bool* isHDMedia = nullptr);
    // The movie's own attributes: 0, -1 for an MPEG extension, a format without video or a file that
    // cannot be opened for its size, or the media layer's status. info: a filled record (readFlag
    // set) is used as it is; an empty one receives what was read.
    static int16_t getOriginalVideoAttributesAndValidityFromFile(const QString& path, _VideoAttributes* attributes,
                                                                 VimoMovieInfo* info);
    // The attributes of the MPEG-2 stream the movie becomes under the standard.
    static int16_t getVideoAttributesFromFile(const QString& path, _VideoAttributes* attributes, VimoMovieInfo* info,
                                              const DVDStandard* standard);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    static bool quickFileTypeValidation(const QString& path);
    static bool quickBufferCheckForVimoreelFileFormat(const uint8_t* bytes, uint64_t length);

    // ---- The movie ----
    // The movie's length as its video encode runs (to the end of its first video track, not of a sound
    // that runs on past the pictures) and its time scale (cached once read): 0 and 600 until then; the
    // media layer's status when the file cannot be opened.
    int16_t getMovieDuration(int32_t* duration, int32_t* timeScale);
    void setMovieDuration(int32_t duration, int32_t timeScale);
    uint8_t getMovieColorDepth() const { return m_ColorDepth; }
    bool isMovieAlpha() const { return m_ColorDepth == 32; }
    bool isMovieNative2VUY() const { return m_native2VUY; }
    // The movie's shape as shown (width over height, its pixels' shape counted); 0 until it is read.
    double sourceDisplayAspect() const { return m_SourceDisplayAspect; }
    int64_t firstDecodeTime() const { return m_FirstDecodeTime; }
    int64_t maxDecodeTime() const { return m_MaxDecodeTime; }

    // ---- Encoding resolution (the "Resolution" property) ----
    // The selected resolution's name; empty without the property.
    QString getResolution() const;
    // Selects the resolution through the project (one undo step, announced like any change), then
    // takes its frame size and rate; false for a name the list does not hold.
    bool setResolution(const QString& name);
    std::shared_ptr<DVDResolutionSpec> getTargetResolutionSpec() const { return getResolutionSpec(); }
    // The codec of the target resolution becomes the video's; the bit-rate properties take its limits
    // and drop frame is switched off where the resolution has none.
    virtual void _setCodecFromResolution();
    void standardDidChange(Tarnelobject*) override { _setCodecFromResolution(); }
    // Selects the resolution the movie's target size and rate name, when the standard has one.
    void setEncodingResolutionFromNativeResolution();
    // After an accepted change of the resolution (not while undoing, redoing, loading or importing):
    // "QAVVimoVideoAssetEncodingResolutionDidChangeNotification".
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    // The base's properties; then 4:3 encoding is switched off where the movie's resolution cannot be 4:3.
    void setPropertiesFromAttributes() override;
    // The stream the encoding properties describe becomes the video's: bit rate, target size and
    // rate, whole frames, TV system, aspect ratio, timecode format and start. Always 0.
    virtual int32_t setVideoSpecAttributesFromEncodingParams();
    // The video's duration in whole frames of the target resolution; 0 without one.
    uint64_t _durationInFrames() const;

    // ---- Encoding ----
    static void clearEncodingParams(EncodingParams* params);
    // The kind of codec whose figures the encoding preferences keep for the codec spec.
    static VEZICodecSpecInfo encodingPreferencesKind(const DVDVideoCodecSpec* codec);
    // The encoder's settings from the asset's encoding properties and target resolution.
    void getEncodingParamsFromProperties(EncodingParams* params) override;
    // Bits per second; 0 (with a logged assertion) without the property.
    int32_t _encodingBitrate() const;
    // The encoding property (507-515) by number: a choice's value, an integer's value; 0 when absent.
    int64_t encodingPropertyValue(int32_t nr) const;
    // Writes the properties that differ from the record, each change broadcast on its own; true
    // when any changed. With handleBackEncoding the encode starts over for the new settings.
    // A change of the aspect ratio takes the video's along and, outside undo, redo, loading and
    // importing, posts "QAVVimoVideoAssetEncodingAspectRatioDidChangeNotification" (object: the asset).
    bool setEncodingPropertiesWithParams(const EncodingParams& params, bool handleBackEncoding);
    void setEncodingPropertiesFromDefaults();
    // After a frame-rate change: the duration in whole frames of the new rate (nothing when the
    // movie cannot be read again).
    void _recheckAssetDuration();
    bool backEncodingAllowed() const;
    bool _isStockElement() const;
    bool assetNeedsEncoding() override;
    // Asks the encoder manager to encode the asset in the background (message 1701) when needed and allowed.
    void startBackEncoding() override;
    // Asks it to stop (message 1702) while it works on the asset.
    void stopBackEncoding() override;
    void encoderModeChanged() override;
    // Stops the encode and removes an output file that is still empty.
    void deleteRecursive() override;
    // The encoder manager's report: "inProgress" and "isEncoded" (booleans, optional).
    void encoderDidFinishEncoding(const QVariantMap& info) override;
    // Makes the child for a finished encode: 0x80001000 when the asset is not encoded.
    int32_t updateEncodedAsset();
    // A new, empty, uniquely named output file in the asset's temporary folder
    // ("clip.mov_NTSC_6000.m2v"); nothing when the asset already names one.
    void createNewPathForEncFile() override;
    // The MPEG-2 streams are named after the source ("<source>_NTSC_6000.m2v", or shortened).
    bool encodedFileNameIsOwn(const QString& name) const override;
    // The encoded path, or (searched once) a matching encode left by an earlier session.
    QString getAssetEncodedPath();
    // An encode of the movie with its settings now, which can be continued or is complete, and whose
    // stream starts a GOP at every chapter frame it holds that the tracks and the movie ask for now.
    bool _matchesMPEGFile(const QString& path, bool* fullyEncoded);
    // The frames where an encode request with these markers and settings has the encoder start a
    // GOP for a chapter (DVDEncodedMaterial::chapterFrames in the movie's time scale).
    std::vector<uint32_t> chapterFramesOfRequest(const std::vector<ServerMessages::RequestMarker>& markers,
                                                 const EncodingParams& params);
    // The rate of the pictures an encode with these settings codes: a film's own on an NTSC disc,
    // where it is coded with 3:2 pulldown (IsFilmOnNTSC), else the settings'. Read from the movie once
    // for each file and settings.
    double encodedPictureRate(const EncodingParams& params);
    // Told by each encode request made for the asset: the chapter frames it asks for.
    void noteRequestedChapterFrames(std::vector<uint32_t> frames) { m_RequestedChapterFrames = std::move(frames); }
    // The stream at path starts a GOP at every frame where an encode request of the asset made now
    // would have the encoder start one for a chapter (the frames it holds so far, for an encode
    // that can be continued), or the last request asked for those very frames (encoding again
    // would bring nothing new).
    bool encodedStreamKeepsChapters(const QString& path);
    // Encoded, not being encoded, and its stream does not keep the chapters.
    bool encodedMaterialIsStale();
    // Stale material goes (the stream and its resources), and the asset is to be parsed and
    // encoded again; true when it went.
    bool discardStaleEncodedMaterial() override;
    bool matchesTempFile(const QString& path, bool* fullyProcessed) override { return _matchesMPEGFile(path, fullyProcessed); }

    // ---- Encoded child, reads ----
    bool ofTypeThatMustBeEncoded() override { return true; }
    bool isReadyForUse() override { return isValid(); }
    DVDAsset* getPreviewAsset() override;
    // Replaces the child (the asset's only child property), announced by "DVDAssetEncodedAssetWillChange" /
    // "...DidChange" when asked.
    void setEncodedAsset(std::shared_ptr<DVDMPEGVideoAsset> child) { _setEncodedAsset(std::move(child), true); }
    void _setEncodedAsset(std::shared_ptr<DVDMPEGVideoAsset> child, bool sendWillAndDidNotifications);
    bool _addChildMPEGAsset(const std::shared_ptr<DVDMPEGVideoAsset>& child);
    bool _removeChildMPEGAsset(DVDMPEGVideoAsset* child);
    DVDMPEGVideoAsset* getEncodedAsset() const { return m_EncodedAsset.get(); }
    // Forwarded to the encoded child; 0x8000101F without one.
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;

    // ---- Access units (the encoded child's; without one, those of the stream the encoder will write) ----
    int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc) override;
    // 0x80001000 when the time is not inside the GOP of the unit found.
    int32_t getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc) override;
    int32_t getClosestAU(uint64_t assetTime, _VideoAccessUnitDescriptor* desc) override;
    // GOP 0 counts as 1; 0x8000100E beyond the last.
    int32_t getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc) override;
    // The unit shown at the time (at or beyond the end: the last one shown); always 0.
    int32_t getClosestAUID(uint64_t* auID, uint64_t assetTime);
    uint64_t getFirstVideoAUDescIDAtGOPID(uint64_t gop);
    // The parameter header of the stream the encoder will write.
    int32_t initVideoParamHeader();
    // The movie's markers, read from the movie once (none when it cannot be read; tried again at
    // the next query). Markers start GOPs.
    const VimoMovieMarkerArray* getVimoMovieMarkers() override;
    // Marker times (ticks) given instead of the movie's (tests, movies whose markers live elsewhere).
    void setMovieMarkerTimes(std::vector<uint64_t> markerTimes);
    std::vector<uint64_t> markerAUIDs();
    std::vector<uint64_t> markerGOPIDs();

    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    // Without a child: asks the main thread for the background encode and waits for it (level 0,
    // state 1). With one: the child's parse, whose completion completes the asset.
    int32_t parseCurrentLevel() override;
    void updateParsingState(int32_t status) override;
    // Initialises the asset and binds it to its file through associate, with broadcasts held back
    // meanwhile; a failed binding unregisters the asset.
    bool initAndAssociate(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                          const QString& format, int32_t fType, const std::function<bool()>& associate);
    // The movie's decode range, colour depth and native 4:2:2 output, for kinds that associate themselves.
    void setMovieInfo(const VimoMovieInfo& info);
    void addResolutionProperty();
    const DVDStandard* discStandard() const;

private:
    void addEncodingProperties();
    // The parse scheduler of the folder reorders its queue for the asset.
    void tellFolderPriority();
    // After a change of the stream the asset stands for (settings, a finished encode).
    void recalcDiscSizes();
    // On the main thread, once the encoded stream's parse is complete: its measured rate, size and
    // length become the movie's, and the disc's sizes follow.
    void takeEncodedStreamAttributes(const DVDMPEGVideoAsset& child);
    bool associateWithInfo(const QString& path, const VimoMovieInfo* info);
    // The saved resolution's size and rate and the saved bit rate, for the first association of a
    // reopened asset.
    void takeSavedSettings(_VideoAttributes* attributes) const;
    // The aspect ratio the encoding property chooses (2 4:3, 3 16:9), where the target resolution
    // allows 4:3.
    int32_t aspectRatioOfProperty() const;
    // 4:3 by default: the preference's choice, or the movie's own shape when the preference leaves
    // it to the movie.
    bool defaultsTo4x3(const VEZICodecSpecInfo& codec) const;

    DVDVimoGOPModel gopModel();
    // Removes the encoded stream and its resources and forgets it: no path, not encoded, no child.
    void discardEncodedStream();

    std::shared_ptr<DVDMPEGVideoAsset> m_EncodedAsset;
    // The marker times in use: the movie's once read, or the given ones.
    std::optional<std::vector<uint64_t>> m_MarkerTimes;
    std::shared_ptr<VimoMovieMarkerArray> m_MarkerArray;
    int32_t m_MovieTimeScale = 0;
    int32_t m_MovieDuration = 0;
    int64_t m_FirstDecodeTime = 0;
    int64_t m_MaxDecodeTime = 0;
    double m_SourceDisplayAspect = 0.0;
    uint8_t m_ColorDepth = 32;
    bool m_native2VUY = false;
    bool m_CheckedExistingMPEGFiles = false;
    // The chapter frames of the last encode request made for the asset.
    std::optional<std::vector<uint32_t>> m_RequestedChapterFrames;
    // The last answer of encodedPictureRate, with the file and the settings' rate and system it was for.
    QString m_PictureRatePath;
    double m_PictureRateOfSettings = 0;
    bool m_PictureRateNTSC = false;
    double m_PictureRate = 0;
    // The GOPs last read from an encoded stream, with the path, size and modification time (ms) of
    // the file they were read from.
    std::shared_ptr<const DVDEncodedGOPs> m_ReadGOPs;
    QString m_ReadGOPsPath;
    int64_t m_ReadGOPsSize = -1;
    int64_t m_ReadGOPsModified = 0;
    // Made by the project reader and not yet associated: the saved settings describe the stream.
    bool m_SettingsFromProject = false;
};
