// DVDAsset: the data object that stands for one source file of a project (an elementary stream, a
// movie file, a still picture, a subtitle file or a patch bundle). It carries the kind and format
// codes (the format key is saved as "AssetFileType"), the source and encoded paths, validity, and the
// parse control shared by every parsed kind: parse states and levels, priorities, the pause
// handshake between a running parse and a pausing thread, waiting and synchronous parsing, and
// positioned reads from the source file.
//
// Threads: model changes run on the main thread. A parse run (doParse) runs on the parse scheduler's
// thread and holds the parser mutex throughout; pauseParsing comes from another thread and holds the
// pause mutex from its request until its wait on the stop condition (at most two seconds) releases
// it; the run takes and releases the pause mutex before it signals, so the signal cannot fall
// between request and wait. The flags and counters read across threads are atomics. Reads of the
// source file are serialised by the read mutex.
//
// Assets are made through a class cluster: DVDAsset::createAsset asks the patch, still, video and
// audio classes in that order (each registers with DVDAssetCluster), and the first that accepts the
// file makes the asset.
#pragma once

class QElapsedTimer;

#include "DVDStandard/DVDStreamAttributesHolder.h"
#include "DataObjects/DVDAssetArrayP.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDFileStamp.h"
#include "DataObjects/DVDStandardVersionFollower.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/NotificationCenter.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class AssetInfoRecord;
class BaseParser;
class BitStream;
class ModalProgressController;
struct _PictureAttributes;
namespace Platform {
class Image;
}

// Status codes of the asset layer (0 for success).
enum : int32_t {
    kAssetPriorityOutOfRange = int32_t(0x80001101),
    kAssetPauseTimedOut = int32_t(0x80001103),
    kAssetParserBusy = int32_t(0x80001104),
    kAssetPauseBusy = int32_t(0x80001105),
    kAssetParseRunEnded = int32_t(0x80001107),
    kAssetSynchronousParseCancelled = int32_t(0x8000110B),
    kAssetFileOpenFailed = int32_t(0x8000100F),
    kAssetFileReadFailed = int32_t(0x80001010),
    kAssetFileShortRead = int32_t(0x80001011),
    kAssetInvalidAfterRefresh = int32_t(0x8000103E),
};

class DVDAsset;

// The members of the asset class cluster: each class of a cluster offers a maker and a file check.
// Makers answer none for files they do not take. Members are kept in rank order per cluster
// ("DVDAsset": patch 0, still 1, video 2, audio 3; "DVDStillAsset": picture 0, subtitle 1;
// "DVDTemporalAsset": video 0, audio 1).
class DVDAssetCluster {
public:
    using Maker = std::function<std::shared_ptr<DVDAsset>(DVDProject* project, Tarnelobject* parent,
                                                          const QString& path)>;
    using FileCheck = std::function<bool(const QString& path, bool quickCheck, int32_t standard)>;
    struct Member {
        QString cluster;
        int rank = 0;
        QString className;
        Maker createAsset;
        FileCheck isValidFileType;
    };
    static bool add(Member member);
    // The class names of a cluster, in rank order.
    static QStringList clusterClasses(const QString& cluster);
    static std::shared_ptr<DVDAsset> createAsset(const QString& cluster, DVDProject* project, Tarnelobject* parent,
                                                 const QString& path);
    static bool isValidFileType(const QString& cluster, const QString& path, bool quickCheck, int32_t standard);
    // The file check of one member; false when the member is not registered.
    static bool isValidFileTypeOf(const QString& cluster, const QString& className, const QString& path,
                                  bool quickCheck, int32_t standard);
};

class DVDAsset : public Tarnelobject,
                 public DVDAssetP,
                 public DVDAssetReadinessP,
                 public DVDStandardVersionFollowerP,
                 public DVDStreamAttributesHolder {
public:
    enum AssetType : int32_t {
        eASSETTYPE_UNKNOWN = 0,
        eASSETTYPE_VIDEO = 1,
        eASSETTYPE_AUDIO = 2,
        eASSETTYPE_PICTURE = 3,
        eASSETTYPE_PATCH = 4,
        eASSETTYPE_SUBTITLE = 5,
    };
    enum AssetFormat : int32_t {
        eASSETFORMAT_UNKNOWN = 0,
        eASSETFORMAT_VIDEO_MPEG1 = 1,
        eASSETFORMAT_VIDEO_MPEG2 = 2,
        eASSETFORMAT_VIDEO_VIMO = 3,
        eASSETFORMAT_VIDEO_VIMO_HDV = 4,
        eASSETFORMAT_VIDEO_VIMO_H264 = 5,
        eASSETFORMAT_AUDIO_PCM = 6,
        eASSETFORMAT_AUDIO_AC3 = 7,
        eASSETFORMAT_AUDIO_MPEG1L2 = 8,
        eASSETFORMAT_AUDIO_DTS = 9,
        eASSETFORMAT_AUDIO_MPEG2 = 10,
        eASSETFORMAT_AUDIO_SDDS = 11,
        eASSETFORMAT_AUDIO_VIMO = 12,
        eASSETFORMAT_VIDEOAUDIO_VIMO = 14,
        eASSETFORMAT_PICTURE_PSD = 15,
        eASSETFORMAT_PICTURE_BMP = 16,
        eASSETFORMAT_PICTURE_VIMO = 17,
        eASSETFORMAT_SUBTITLE_VIMO = 18,
        eASSETFORMAT_SUBTITLE_SUBSTREAM = 19,
        eASSETFORMAT_PATCHFILE = 20,
    };
    enum ParseState : int32_t { ePARSESTATE_NOTPARSED = 0, ePARSESTATE_LEVEL1DONE = 1, ePARSESTATE_PARSED = 2 };
    enum ParseLevel : int32_t { ePARSELEVEL_NONE = 0, ePARSELEVEL_FIRST = 1, ePARSELEVEL_SECOND = 2 };
    static constexpr int32_t kDefaultParsingPriority = 2;
    static constexpr std::chrono::seconds kPauseWait{2};

    DVDAsset();
    ~DVDAsset() override;

    // ---- Creation ----
    // The designated initialiser: the base object (name editable), the asset's own state and
    // properties; with a path, association with the file and the name from it; valid.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool hasSize, const QString& file,
              const QString& format, int32_t aType, int32_t fType);
    // For the project reader: no file, no format text, not valid; the reader fills the properties.
    virtual bool initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                                 int32_t fType);
    // The first class of the cluster (patch, still, video, audio) that takes the file makes it.
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    // Whether the still or the temporal classes accept the file.
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);

    // The performance entry of an asset operation ("Associate With File", "Parse", "Parse From
    // Index", "Encode", "Read Access Unit", "Refresh"); none for other names.
    static QAVAssetPerformanceRegistration* performanceRegistration(const QString& name);
    // Records the time since timer started under `what` for the class and the file's name.
    static void recordElapsed(const QString& what, const QString& className, const QString& path,
                              const QElapsedTimer& timer);
    static void recordElapsed(const QString& what, const QString& className, const QString& path, double seconds);

    // ---- Class tables ----
    // "unknown" for codes without a key.
    static QString getAssetFormatString(int32_t format);
    // Case-insensitive; 0 for none or an unknown key.
    static int32_t getAssetFormat(const QString& key);
    static bool isVimoVideoContainingAssetFormat(int32_t f) { return (f >= 3 && f <= 5) || f == 14; }
    static bool isVimoVideoOnlyAssetFormat(int32_t f) { return f >= 3 && f <= 5; }
    static bool isVimoAudioVideoAssetFormat(int32_t f) { return f == 14; }
    static bool isVimoAudioContainingAssetFormat(int32_t f) { return f == 12 || f == 14; }
    static bool isVimoAudioOnlyAssetFormat(int32_t f) { return f == 12; }
    // The extensions (upper case) by which the import knows a file's format before reading it. The
    // pictures include those no reader on this system takes (unreadablePictureFileExtensions), which
    // are refused with that reason.
    static const QStringList& pictureFileExtensions();
    static const QStringList& unreadablePictureFileExtensions();
    static const QStringList& mpegFileExtensions();
    static const QStringList& ac3FileExtensions();
    static const QStringList& mpeg1AudioFileExtensions();
    static const QStringList& dtsFileExtensions();
    static const QStringList& pcmAudioFileExtensions();
    static const QStringList& vimoVideoFileExtensions();
    static const QStringList& vimoAudioFileExtensions();
    static const QStringList& patchFileExtensions();
    static const QStringList& parFileExtensions();
    static const QStringList& vobFileExtensions();
    // What the import reads, by what the files hold, drawn from the lists above (lower case, each
    // once): the file panels that import offer these.
    static const QStringList& importableMovieFileExtensions();
    static const QStringList& importableSoundFileExtensions();
    static const QStringList& importablePictureFileExtensions();
    // 1 (29.97 drop frame) or 0 for NTSC after the "EncodingDropFrame" preference, 4 for PAL.
    static int32_t getDefaultTimecodeFormat(bool ntsc);
    // "AssetNameFormat_Default" of the table "AssetNames" with the file name; none when the path
    // cannot be resolved.
    static QString nameStringForAsset(const QString& path);

    // ---- Identity ----
    int32_t getClassID() const override { return eDVDAsset_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDAsset"); }
    int32_t getAssetType() const override { return m_AssetType; }
    int32_t getAssetFormat() const { return m_AssetFormat; }
    // For the project reader: the codes alone, without any other effect.
    void setAssetType(int32_t kind) { m_AssetType = kind; }
    void setAssetFileType(int32_t format) { m_AssetFormat = format; }
    QString getAssetFormatString() const { return getAssetFormatString(m_AssetFormat); }
    // The display text of the format; none in the base.
    virtual QString formatString() const { return QString(); }
    QString nameString() const { return nameStringForAsset(getAssetFileName()); }
    // None when the "File" property is missing; the name without extension in the core-shape and
    // stock-patch folders.
    QString makeNameFromPath() const;
    void setNameFromPath();
    QString getRelRefName() const override;
    virtual int32_t getTimecodeFormat() const;

    // ---- Paths ----
    QString getAssetFileName() const;
    void _setFilePath(const QString& path);
    // The encoded file's path. One the project file (or any other outside source) stored is answered
    // only when it names a file in one of the asset's own encoded-media folders under a name the
    // program gives such files (isOwnEncodedPath); otherwise the asset has none. One this session set
    // is answered as it is.
    QString getAssetEncodedPath() const;
    void setAssetEncodedPath(const QString& path);
    QString getAssetEncodedFileName() const;
    // A name is joined to the temporary folder; none or "" is stored as it is.
    void setAssetEncodedFileName(const QString& name);
    QString getTempDirectory() const;
    // Removes the encoded file; kinds with files of their own beside it remove those too.
    virtual void deleteEncodedMaterial();
    bool isEncodingPathSaved() const { return m_AssetEncodedPathSavedFlag; }
    Tarnelobject* getParentAssetArray() const;
    // The nearest ancestor that is an asset, else this asset.
    DVDAsset* originalAsset();
    virtual DVDAsset* getPreviewAsset() { return this; }
    int32_t getPreviewAssetFormat() { return getPreviewAsset()->getAssetFormat(); }
    int32_t getTargetAssetFormat() { return getPreviewAssetFormat(); }

    // ---- State ----
    int32_t getDVDAssetError() const { return m_EncodingError.load(); }
    void setDVDAssetError(int32_t error) { m_EncodingError = error; }
    bool isAcceptableDVDAssetError() const;
    void setForceEncode(bool on) { m_ForceEncode = on; }
    bool isForcedToEncode() const { return m_ForceEncode; }
    void setIsAssetEncodingInProgress(bool on) { m_EncodingInProgress = on; }
    bool getIsAssetEncodingInProgress() const { return m_EncodingInProgress; }
    // The number of the last encode request an encoding manager took for the asset (0: none): only
    // that request's outcome and errors reach the asset, never those of one it replaced (main thread).
    uint64_t getEncodeRequestSerial() const { return m_EncodeRequestSerial; }
    void setEncodeRequestSerial(uint64_t serial) { m_EncodeRequestSerial = serial; }
    void removeFilesOnRelease(bool on) { m_removeFilesOnRelease = on; }
    bool isRemoveFilesOnRelease() const { return m_removeFilesOnRelease; }
    void setValidFlag(bool valid);
    bool getPauseCondition() const { return m_PauseParse.load(); }
    BaseParser* parser() const { return m_Parser.get(); }

    // ---- Encoding state ----
    void setPercentEncoded(uint32_t percent);
    uint32_t getPercentEncoded() const;
    void setAssetIsEncoded(bool encoded);
    bool getAssetIsEncoded() const;
    virtual bool assetNeedsEncoding() { return false; }
    virtual bool ofTypeThatMustBeEncoded() { return false; }
    virtual bool matchesTempFile(const QString& path, bool* fullyProcessed);
    // Encoded material that no longer serves the project (none by default) is removed, so that the
    // asset is encoded again; true when it was.
    virtual bool discardStaleEncodedMaterial() { return false; }
    virtual bool assetWillNeedRefresh() { return false; }

    // ---- Validity ----
    // A file at the path, an acceptable error and a valid format.
    bool checkAssetValidity();
    virtual bool getAssetFormatValidity() { return true; }
    bool isReadyForUse() override;
    void updateLocalValidity() override;

    // ---- Parse control ----
    // One run of the current level: 0x80001104 at once when another run holds the parser mutex;
    // otherwise the level's work (none in the base), the state advanced unless a pause stopped the
    // run, the stop condition signalled, and the run's status (the base: 0x80001107).
    int32_t doParse();
    // 0 when nothing runs or the run stopped within two seconds; 0x80001105 when another pause is
    // being requested; 0x80001103 when the run did not stop in time.
    int32_t pauseParsing();
    // Pauses, then marks parsing no longer in progress: the level runs again from its start.
    int32_t cancelParse();
    bool isParsing() const { return m_ParsingInProgress.load(); }
    void _setIsParsing(bool on) { m_ParsingInProgress = on; }
    bool isParserNotActive() const { return m_ParserNotActive.load(); }
    void _setParserNotActive(bool on) { m_ParserNotActive = on; }
    virtual int32_t getParsingLevel() const { return m_ParsingLevel.load(); }
    void _setParsingLevel(int32_t level) { m_ParsingLevel = level; }
    // Waits for a running parse run to end.
    void setParsingLevel(int32_t level);
    virtual int32_t getParsingState() const { return m_ParsingState.load(); }
    void _setParsingState(int32_t state);
    // Level 1 → state 1, level 2; level 2 → state 2, level 0, percent 100. Kinds give the status
    // a meaning.
    virtual void updateParsingState(int32_t status);
    uint32_t getParseProgress() const { return m_ParsingPercent.load(); }
    void _setParseProgress(uint32_t percent) { m_ParsingPercent = percent; }
    // 1 to 3 stored; 0 stored and the folder's scheduler told; else 0x80001101.
    int32_t setParsingPriority(int32_t priority);
    int32_t getParsingPriority() const { return m_ParsingPriority.load(); }
    int compareParsingPriority(const DVDAsset& other) const;
    // For MPEG-1 and MPEG-2 video and MPEG-1 layer II audio only (others answer 0 at once): raises
    // the priority to 0 and waits until the state is 2, the asset reports an error (that error),
    // cancel becomes true (0x8000110B) or the time-out passes (0x80001103); then restores the priority.
    int32_t waitUntilParsed(std::chrono::milliseconds timeout = std::chrono::minutes(10),
                            const std::atomic<bool>* cancel = nullptr);
    // Waits for the scheduler's parse with progress: 0, the asset's error, the status of a stage that
    // failed (see noteFailedParse), or 0x8000110B when the user cancelled (a DVDParsingCanceledError
    // naming the file is then recorded).
    int32_t doSynchronousParse();
    // The scheduler's worker notes a failed stage before it hands the asset to the main thread and waits
    // for it there: a main-thread wait for the parse ends on it (returning that status) instead of
    // waiting for a worker that waits for it. A new parse run clears it.
    void noteFailedParse(int32_t status);
    int32_t failedParseStatus() const { return m_FailedParseStatus.load(); }
    // The model changes only on the main thread: change runs at once there; from another thread (the
    // parser's) it is handed over and runs in the order every asset's hand-overs were made, unless the
    // asset is gone by then. A main-thread wait for the parse runs what is pending itself. An asset a
    // worker made for itself (a build's own copy of a file) is that worker's: its changes run at once there.
    void changeOnMainThread(std::function<void(DVDAsset&)> change);
    // Whether this thread may change the asset: the main thread, or the worker whose own asset it is.
    bool changesRunHere() const;
    // The stream attributes are the model's too: changed only where changesRunHere().
    void streamAttributesWillChange() const override;
    // Every asset's changes handed over so far, in order (main thread; elsewhere nothing).
    static void runPendingMainThreadChanges();
    // No parse run under way and nothing it handed over still to run: what the parse measured is the model's.
    bool parseResultsInModel() const;
    // Until parseResultsInModel(): the main thread runs the hand-overs itself, another thread waits for
    // the main thread to. False when the deadline passed or cancel became true first.
    bool waitForParseResultsInModel(std::chrono::steady_clock::time_point deadline,
                                    const std::atomic<bool>* cancel = nullptr);
    bool cancelCalledInProgress();
    virtual bool ofTypeThatMustBeParsed() { return false; }
    virtual int32_t createParser() { return 0; }
    virtual void disposeParser() {}
    virtual int32_t createAssetInfoRecord() { return 0; }
    virtual int32_t validateParseInfo() { return 0; }
    virtual int32_t validateParseInfoInFile(const QString&) { return 0; }
    virtual int32_t invalidateParseInfo() { return 0; }
    // A synchronous parse on the main thread of a windowed application shows a modal progress
    // window (after a second) whose Cancel ends the wait. An installed handler replaces the window:
    // it is called with the progress as the wait goes on and may cancel.
    using SynchronousProgress = std::function<void(uint32_t done, uint32_t total)>;
    static void setSynchronousProgressHandler(SynchronousProgress handler);

    // For the kinds' parsers: the synchronisation objects and the level's work.
    std::timed_mutex& parserMutex() { return m_ParserMutex; }
    std::mutex& pauseMutex() { return m_PauseMutex; }
    std::condition_variable& parseStopCond() { return m_ParseStopCond; }

    // ---- Reading the source file ----
    // Positioned read under the read mutex: 0, 0x8000100F (cannot open), 0x80001010 (read error,
    // 0 bytes) or 0x80001011 (fewer bytes, the count read reported).
    virtual int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                         bool rawMode = false);
    // The file whose bytes read() gives at filePos: the asset's own, or for a stream made of other
    // assets the file of the one there (empty where it reads no file).
    virtual QString sourceFileAt(uint64_t filePos) const
    {
        (void)filePos;
        return getAssetFileName();
    }
    void _resetAssetFileHandle();
    virtual int32_t startSequentialReadAtSCRTime(uint64_t) { return 0; }
    virtual void stopSequentialRead() {}

    // ---- Media hooks ----
    virtual uint64_t getAssetDuration() { return 0; }
    virtual uint64_t getAssetSize() { return 0; }
    virtual uint64_t getFileSize() { return 0; }
    virtual bool hasH264VideoMedia() { return false; }
    virtual void setPropertiesFromAttributes() {}
    virtual bool postProcessAsset() { return true; }
    // A standard switch: an asset forbids the versions whose discs cannot carry it (the kinds that go
    // onto the disc as they are say which); the base forbids none and takes the switch as it comes.
    bool forbidsStandardVersion(int32_t) const override { return false; }

    // ---- Hooks of the kinds (the base has no encoder and no resolution) ----
    virtual bool isTargetResolutionHD() { return false; }
    virtual void startBackEncoding() {}
    virtual void stopBackEncoding() {}
    // A change of the encoding-mode preference, for assets that observe it (main thread).
    virtual void encoderModeChanged() {}
    // Observes "EncodingModeChangedNotification" once (encoderModeChanged on each change) / no longer.
    void registerForEncodingModeChange();
    void unregisterForEncodingModeChange();
    // For an asset being deleted that still has its properties: stops its background encoding and
    // removes an encoded file that is still empty.
    void abandonEncoding();
    // A new, empty, uniquely named "<name>.<extension>" in the asset's temporary folder becomes the
    // encoded path; nothing when the asset already names one or the file cannot be made.
    void createEmptyEncodedFile(const QString& name, const QString& extension);
    // The encoded path, or (searched once; checked remembers it) a matching encoded file of the
    // extension that an earlier session left, which becomes the encoded path with its encoded state.
    QString encodedPathOrEarlierMatch(bool& checked, const QString& extension);
    // The parse step of an asset whose encoded child does not exist yet: unless paused, asks the main
    // thread to start background encoding and waits for the child (level 0, state 1).
    void handBackEncodingToMainThread();
    // After a parse run of the encoded child ended (status 0x80001107): the asset takes the child's
    // state and level; true when the child is completely parsed (progress then 100).
    bool followEncodedChildParse(const DVDAsset& child, int32_t status);
    virtual void setEncodedAsset(DVDAsset*) {}
    // The converted form of an asset is its only child: added as a child property with broadcasting
    // off, or taken out of both child lists, marked deleted, deleted with its children and unregistered
    // (the asset's size and duration follow). False when a step fails.
    bool addEncodedChild(const std::shared_ptr<DVDAsset>& child);
    bool removeEncodedChild(DVDAsset* child);

    // ---- File identity, refresh and relinking ----
    // Size and whole POSIX seconds of the modification time of the file (aliases and links
    // resolved); false, outputs untouched, when it cannot be examined.
    static bool getFileInfo(const QString& path, uint64_t* size, uint32_t* modDate,
                            DVDFileStamp* stamp = nullptr);
    // The file's full identity when it was last read (not saved with the project; unknown before).
    DVDFileStamp readFileStamp() const;
    // "OrgFileSize" and "OrgFileModDate"; 0 for each that is missing.
    void getSavedFileInfo(uint64_t* size, uint32_t* modDate) const;
    // False for a missing file or one whose size or date differs from a saved identity.
    bool savedAssetFileIsEqualToFile(const QString& path) const;
    // A relink target: never for a valid asset; the size must match a saved identity, and the
    // file must be of a type the asset's class takes.
    bool acceptThisFileToDrop(const QString& path);
    virtual bool acceptsFileTypeForRelink(const QString& path);
    // Reads the asset again from its changed file.
    void refresh() override;
    // The project-log line that names the users of a refreshed asset.
    void logRefreshChanges();
    // The menu, slideshow or track that holds the object; none when there is none.
    QString _getNameForConnection(DVDOID source) const;

    // ---- The interface layer's reads (any kind; kind-only questions answer a neutral value) ----
    uint64_t getSizeForInterface() { return getAssetSize(); }
    int32_t getType() const { return getAssetType(); }
    int32_t getFormat() const { return getAssetFormat(); }
    uint64_t getDurationForInterface() { return getAssetDuration(); }
    QString getFileName() const { return getAssetFileName(); }
    int32_t getParsingLevelForInterface() const { return getParsingLevel(); }
    int32_t getParsingStatus() const { return getParsingState(); }
    uint32_t getParsingProgress() const { return getParseProgress(); }
    // Video formats (1-5, 14): the video's frame size; patches (20): none; else the picture's.
    QSizeF getEncodedImageSize() const;
    QSizeF getOriginalImageSize() const;
    // Pictures: the attributes copied into out, answering out; none for other kinds.
    _PictureAttributes* getPictureAttributes(_PictureAttributes* out) const;
    uint32_t getPictureWidth() const;
    uint32_t getPictureHeight() const;
    uint64_t getPictureSize() const;
    // Pictures: the "MaintainAspectRatio" choice; false for other kinds.
    bool shouldPictureMaintainAspectRatio() const;
    // Pictures: sets it through the project (an undoable change).
    void setPictureShouldMaintainAspectRatio(bool maintain);
    // The thumbnail of a valid asset; an invalid one answers the error image for its file.
    std::shared_ptr<Platform::Image> getThumbnailWithAt(uint64_t time, bool displayField, QSizeF size, bool useCache);
    std::shared_ptr<Platform::Image> getThumbnailWithAt(uint64_t time, QSizeF size) { return getThumbnailWithAt(time, false, size, true); }
    std::shared_ptr<Platform::Image> getThumbnailWithAt(uint64_t time, QSizeF size, bool useCache)
    {
        return getThumbnailWithAt(time, false, size, useCache);
    }
    // A valid asset's thumbnail resized onto the background; the error image as it is.
    std::shared_ptr<Platform::Image> getThumbnailOnBackgroundWithAt(uint64_t time, QSizeF size, bool useCache,
                                                                    const QColor& background);
    // The kind's own thumbnail: pictures and patches have one; video needs the multi-stream
    // decoder, which assets do not have yet, and answers none like audio.
    virtual std::shared_ptr<Platform::Image> getThumbnailAtTime(uint64_t time, QSizeF size, bool displayField,
                                                                bool useCache);
    // Button shapes: layer 0 the mask, 1 the shape, 2 the highlight (patches have a highlight).
    std::shared_ptr<Platform::Image> getButtonShapeMaskImage() { return getImageForLayer(0); }
    QRectF getButtonShapeMaskRect() { return getBoundsForLayer(0); }
    std::shared_ptr<Platform::Image> getButtonShapeShapeImage() { return getImageForLayer(1); }
    QRectF getButtonShapeShapeRect() { return getBoundsForLayer(1); }
    std::shared_ptr<Platform::Image> getButtonShapeHighlightImage();
    QRectF getButtonShapeHighlightRect();
    QSizeF getButtonShapeBounds() const;
    uint32_t getLayerCountOfPicture() const;
    QString getNameForLayer(uint32_t layer) const;
    QRectF getBoundsForLayer(uint32_t layer);
    std::shared_ptr<Platform::Image> getImageForLayer(uint32_t layer);
    std::shared_ptr<Platform::Image> getCompositedImageForLayers(uint64_t layers);

    // ---- Base-object overrides ----
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    void setDirty() override;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child) override;
    void recalcSize_recalcParent(bool recalcParent) override;
    void recalcSizeAndDuration(bool quiet);
    bool postProcess() override;
    void saveClassKeysToDictionary(QVariantMap& dict) const override;
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    // The synchronous parse's watch of the scheduler's run, on its own thread: feeds the progress
    // window until the parse ends, fails or is cancelled, then ends the window.
    void synchronousParsingLoop(ModalProgressController& progress);
    // Whether a synchronous parse has nothing more to wait for (m_StateMutex held).
    bool synchronousParseEnded(uint32_t percent);
    // Takes the asset's pictures out of the shared thumbnail caches (an asset without an id has none).
    void removeCachedThumbnails() const;
    // The base part of association: records the file's size and modification time.
    bool _associateWithFile_DVDAsset_(const QString& path);
    virtual bool associateWithFile(const QString& path) { return _associateWithFile_DVDAsset_(path); }
    // The level's work of a parse run; the base does none and answers 0x80001107.
    virtual int32_t parseCurrentLevel() { return kAssetParseRunEnded; }
    void resetParseDefaults();
    // A change of "File": accepted only for a file that looks like the lost one.
    bool relinkFile(DVDProperty* property, DVDMessage* message);
    // Whether a stored encoded path names a file the asset's encodes may have made: a regular file (or
    // none) in one of DVDVimoAssetUtils::ownEncodedFolders of the asset's source and kind, with a name
    // encodedFileNameIsOwn takes. Nothing else is ever read, written over or removed as the asset's.
    bool isOwnEncodedPath(const QString& path) const;
    // The kind of folder the asset's encoded files go to (DVDVimoAssetUtils::TempFileKind).
    virtual int32_t encodedFileKind() const { return 0; }
    // Whether name is one the asset's encodes give their files; none by default (an asset that makes
    // no encoded file owns none).
    virtual bool encodedFileNameIsOwn(const QString&) const { return false; }

    int32_t m_AssetType = eASSETTYPE_UNKNOWN;
    int32_t m_AssetFormat = eASSETFORMAT_UNKNOWN;
    uint32_t m_fileNameId = kNotFound;
    uint32_t m_EncodedFilenameId = kNotFound;
    uint32_t m_IsEncodedId = kNotFound;
    uint32_t m_EncodingPercentId = kNotFound;
    std::atomic<bool> m_ForceEncode{false};
    bool m_removeFilesOnRelease = false;
    std::condition_variable m_ParseStopCond;
    std::timed_mutex m_ParserMutex;
    std::mutex m_PauseMutex;
    std::atomic<bool> m_PauseParse{false};
    std::atomic<bool> m_ParsingInProgress{false};
    std::atomic<bool> m_ParserNotActive{true};
    std::atomic<int32_t> m_ParsingLevel{ePARSELEVEL_FIRST};
    std::atomic<int32_t> m_ParsingState{ePARSESTATE_NOTPARSED};
    std::atomic<int32_t> m_ParsingPriority{kDefaultParsingPriority};
    std::atomic<uint32_t> m_ParsingPercent{0};
    std::atomic<bool> m_synchronousParsingCanceled{false};
    std::shared_ptr<BitStream> m_bs;
    std::shared_ptr<BaseParser> m_Parser;
    int m_AssetFileDesc = -1;
    uint64_t m_AssetFileOffset = 0;
    bool m_IsValid = false;
    bool m_AssetEncodedPathSavedFlag = false;
    std::atomic<bool> m_EncodingInProgress{false};
    uint64_t m_EncodeRequestSerial = 0;
    bool m_LockDirty = false;
    // Association may run on a parsing thread; the refresh check reads it on the main thread.
    mutable std::mutex m_ReadFileStampLock;
    DVDFileStamp m_ReadFileStamp;
    std::atomic<int32_t> m_EncodingError{0};
    std::mutex m_AssetMutex;
    // The last encoded path known to be followed: set by this session, or checked.
    mutable std::mutex m_EncodedPathCheckLock;
    mutable QString m_CheckedEncodedPath;
    // Wakes waitUntilParsed on every state change and error.
    std::mutex m_StateMutex;
    std::condition_variable m_StateChanged;
    // The hand-overs of this asset not yet run, and whether doParse is between its start and the end of
    // the state it advances (when its hand-overs have all been made).
    std::atomic<int32_t> m_PendingChanges{0};
    std::atomic<bool> m_ParseRunActive{false};
    std::atomic<int32_t> m_FailedParseStatus{0};
    const std::thread::id m_MakerThread = std::this_thread::get_id();
    Platform::ObserverToken m_modeChangeObservation;
};

// Assets with a duration (video and audio).
class DVDTemporalAsset : public DVDAsset {
public:
    // Whether the video or the audio classes accept the file.
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    // The file read again as any asset's is, after the players let go of it
    // ("VEZIStopPlaybackForAssetRefreshNotification"); the changes go to the project's log, and the
    // author is told: after loading when the project is opening, else at once when the project uses
    // the asset ("Show Log" then brings up the log).
    void refresh() override;
};

// Pictures and subtitles: always parsed (state 2, level 0).
class DVDStillAsset : public DVDAsset {
public:
    static QStringList clusterClasses() { return DVDAssetCluster::clusterClasses(QStringLiteral("DVDStillAsset")); }
    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    int32_t getParsingLevel() const override { return ePARSELEVEL_NONE; }
    int32_t getParsingState() const override { return ePARSESTATE_PARSED; }
    void updateParsingState(int32_t) override {}
};
