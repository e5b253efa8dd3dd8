// MPEG-1 and MPEG-2 video elementary-stream assets: recognition, the attributes read from the first
// bytes and tested against the disc's standard, the user-data block after the first sequence header
// (blanked in every read, so marker text never reaches the multiplexer), and the parse-info record:
// where it lies, when a stored one is current, the staged parse and the access-unit lookups by id,
// time and group.
//
// Parse levels: level 1 reads nothing more than the attributes read at association; level 2 parses
// the whole stream into the record a unit at a time (pausable; a paused parse keeps its parser and
// stream position).
#pragma once

#include "DataObjects/DVDVideoAsset.h"

class BitStream;
class DVDError;
class CMPEGMarkerArray;
class MPEGVideoParser;

enum : int32_t {
    kMPEGAssetBadFile = int32_t(0x80001006),
    kMPEGAssetNotMPEG1 = int32_t(0x80001007),
    kMPEGAssetNotMPEG2 = int32_t(0x80001008),
    kMPEGAssetNotAllowed = int32_t(0x8000100C),
    kMPEGAssetProgramStream = int32_t(0x80001021),
    kMPEGAssetPESStream = int32_t(0x80001022),
    kMPEGAssetBitRateTooHigh = int32_t(0x8000103B),
    kMPEGAssetAspectNotAllowed = int32_t(0x8000103C),
    kMPEGAsset720pAt30 = int32_t(0x8000103D),
    kMPEGAssetChromaNotAllowed = int32_t(0x80001040), // 4:2:2 or 4:4:4 sampling (a disc holds 4:2:0)
    kMPEGAssetParseInProgress = int32_t(0x80001109),
    kMPEGAssetNoRecord = int32_t(0x80001100),
};

class DVDMPEGVideoAsset : public DVDVideoAsset {
public:
    // The highest bit rate of MPEG-1 video on a disc, in bit/s.
    static constexpr uint64_t kMPEG1VariableRateCeiling = 1856000;
    // How many leading bytes the attribute reader examines.
    static constexpr uint32_t kAttributeProbeSize = 10000;
    // The start of this system's encoder user data (24 characters), which belongs to the user-data block.
    static const char kEncoderSignature[25];

    // Sequence header code in either byte order in the first four of at least 16 bytes.
    static bool quickBufferTypeValidation(const uint8_t* bytes, uint64_t length);
    static bool quickFileTypeValidation(const QString& path);
    // The DVD size format of a frame size (5: not allowed).
    static int32_t sizeFormatForSize(int32_t width, int32_t height);

    // The attributes of the stream in the bytes (at most the first kAttributeProbeSize are used),
    // checked against the standard of version `standardVersion`; asset, when given, receives the
    // user-data positions. 0 or a status (the attributes are filled for display either way).
    static int32_t getVideoAttributesFromBuffer(const uint8_t* bytes, uint64_t length, uint64_t fileSize,
                                                _VideoAttributes* attr, DVDMPEGVideoAsset* asset,
                                                int32_t standardVersion);
    static int32_t getVideoAttributesFromFile(const QString& path, _VideoAttributes* attr, DVDMPEGVideoAsset* asset,
                                              int32_t standardVersion);
    // The encoder's "INDX" footer ends the file and its recorded total size is the file's size.
    static bool hasIndexInfo(const QString& path);
    // Whether this system's encoder wrote the file (its signature user data before the first group);
    // *encodeCompleted says whether that encode finished (the stream ends with its sequence end code
    // or its index footer).
    static bool fileHasInternalEncodeResourceSignature(const QString& path, bool* encodeCompleted);
    static void initVideoParamHeader(_VideoParamHeader* header, const DVDVideoSpec& spec);

    DVDMPEGVideoAsset();
    ~DVDMPEGVideoAsset() override;

    // The class's own reader: the base reader plus the kind's checks.
    virtual int32_t readAttributes(const QString& path, _VideoAttributes* attr, int32_t standardVersion) = 0;
    // The error that names why a reader's status refuses the file at path (its attributes as read),
    // or none for a status no reason is known for.
    static std::shared_ptr<DVDError> refusalError(const QString& path, int32_t status, const _VideoAttributes& attr,
                                                  int32_t standardVersion);
    // Records in the thread's error context why this asset could not be made from the file: the
    // first thing the attribute reader or the kind's checks refuse (an unfinished encode of ours too).
    void recordRefusal(const QString& path);
    bool initWithFile(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                      const QString& format, int32_t fType);
    bool associateWithFile(const QString& path) override;
    bool ofTypeThatMustBeParsed() override { return true; }
    QString archiveClassName() const override { return QStringLiteral("DVDMPEGVideoAsset"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    // A file found again: associated anew with a current record, or refused with an error shown.
    bool refreshDiscoveredAssetFile();
    void refresh() override;
    QString getTempDirectory() const;
    int32_t discStandardVersion() const;

    // ---- User data ----
    uint64_t getUserDataFileOffset() const { return m_userDataFileOffset; }
    uint64_t getUserDataSize() const { return m_userDataSize; }
    uint64_t getMarkerInfoFileOffset() const { return m_markerInfoFileOffset; }
    uint64_t getUserDataSizeForMarkerInfo() const { return m_markerInfoSize; }
    void setUserDataPositions(uint64_t offset, uint64_t size, uint64_t markerOffset, uint64_t markerSize);
    uint64_t readUserDataForMarkerInfo(uint8_t* buffer, uint64_t count);
    // The plain read with the user-data block's bytes set to zero.
    int32_t readStream(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead) override;

    // ---- Parse info ----
    int32_t createAssetInfoRecord() override;
    bool matchesTempFile(const QString& path, bool* fullyProcessed) override;
    int32_t validateParseInfo() override;
    int32_t validateParseInfoInFile(const QString& path) override;
    int32_t invalidateParseInfo() override;
    int32_t updateAssetInfoRecord();
    void updateParsingState(int32_t status) override;
    int32_t createParser() override;
    void disposeParser() override;

    // ---- Lookups ----
    int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc) override;
    int32_t getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc) override;
    int32_t getClosestAU(uint64_t assetTime, _VideoAccessUnitDescriptor* desc) override;
    int32_t getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc) override;
    bool isTopFieldFirstAtGopID(uint64_t gop) override;
    uint64_t convertSCRtoAU(uint64_t assetTime);
    // The unit shown just before unit id; id itself for the first unit shown; 0 when unknown.
    uint64_t getPrevDispVideoAUDesc(uint64_t auID);

protected:
    int32_t parseCurrentLevel() override;

private:
    // The record made from the index our encoder appends, without reading the stream: 0x80001107 (or
    // 0x80001106 without a final end code) when done; any other status leaves the normal parse to run.
    int32_t parseFromIndexInfo();
    // The parser's counters into the parameter header after a finished stage.
    int32_t finishStage(int32_t status, int32_t level);
    // The log line of a stream whose later sequence header changed its shape.
    QString shapeChangeLine(const MPEGVideoParser& parser) const;
    // 0 when the record is complete and current for this asset (header copied to *header).
    int32_t checkRecord(VideoInfoRecord& record, _VideoParamHeader* header, bool* completeButOld);

    uint64_t m_userDataFileOffset = 0;
    uint64_t m_userDataSize = 0;
    uint64_t m_markerInfoFileOffset = 0;
    uint64_t m_markerInfoSize = 0;
    std::shared_ptr<MPEGVideoParser> m_MPEGParser;
    bool m_PausedParse = false;
};

class DVDMPEG2VideoAsset : public DVDMPEGVideoAsset {
public:
    static bool quickBufferTypeValidation(const uint8_t* bytes, uint64_t length);
    static int32_t getVideoAttributesFromFile(const QString& path, _VideoAttributes* attr, DVDMPEGVideoAsset* asset,
                                              int32_t standardVersion);
    static int32_t checkAttributes(int32_t status, _VideoAttributes* attr, int32_t standardVersion);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standardVersion);
    static std::shared_ptr<DVDMPEG2VideoAsset> createAsset(DVDProject* project, Tarnelobject* parent,
                                                           const QString& path);
    int32_t readAttributes(const QString& path, _VideoAttributes* attr, int32_t standardVersion) override
    {
        return getVideoAttributesFromFile(path, attr, this, standardVersion);
    }
    // Its resolution must be one of the standard's, and on a DVD-Video disc its bit rate within the limit.
    bool allowedForDVDStandardVersion(int32_t version) const;
    bool forbidsStandardVersion(int32_t version) const override { return !allowedForDVDStandardVersion(version); }
    QString archiveClassName() const override { return QStringLiteral("DVDMPEG2VideoAsset"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    bool associateWithFile(const QString& path) override;

    // The stream's chapter markers, read once (from the marker user data when there is some).
    std::shared_ptr<CMPEGMarkerArray> markerArray();
    // Whether the stream's format is usable on the disc; kept for the session only, YES until set.
    void setAssetFormatValidity(bool valid);
    bool getAssetFormatValidity() override;

private:
    std::shared_ptr<CMPEGMarkerArray> m_MarkerArray;
};

class DVDMPEG1VideoAsset : public DVDMPEGVideoAsset {
public:
    static bool quickBufferTypeValidation(const uint8_t* bytes, uint64_t length);
    static int32_t getVideoAttributesFromFile(const QString& path, _VideoAttributes* attr, DVDMPEGVideoAsset* asset,
                                              int32_t standardVersion);
    static int32_t checkAttributes(int32_t status, _VideoAttributes* attr);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standardVersion);
    static std::shared_ptr<DVDMPEG1VideoAsset> createAsset(DVDProject* project, Tarnelobject* parent,
                                                           const QString& path);
    int32_t readAttributes(const QString& path, _VideoAttributes* attr, int32_t standardVersion) override
    {
        return getVideoAttributesFromFile(path, attr, this, standardVersion);
    }
    bool allowedForDVDStandardVersion(int32_t version) const { return version == 1; }
    bool forbidsStandardVersion(int32_t version) const override { return !allowedForDVDStandardVersion(version); }
    QString archiveClassName() const override { return QStringLiteral("DVDMPEG1VideoAsset"); }
};
