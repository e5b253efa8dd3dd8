// DVDMPEG1L2AudioAsset: an MPEG-1 layer II elementary file at 48 kHz (format 8). Association reads
// the first frame header for provisional attributes; the parse thread then runs the frame parser
// over the whole file into an audio parse-info record (a ".par" file), whose headers are written
// when the parse completes. A complete record that still matches the file is reused unparsed.
#pragma once

#include "DataObjects/AudioInfoRecord.h"
#include "DataObjects/DVDAudioAsset.h"
#include "Runtime/LockedValue.h"

class MPEGAudioParser;

class DVDMPEG1L2AudioAsset : public DVDAudioAsset {
public:
    static constexpr int32_t kFormat = eASSETFORMAT_AUDIO_MPEG1L2;
    static constexpr uint32_t kArchivedHeaderVersion = 1;
    static const char* const kParamHeaderType;

    ~DVDMPEG1L2AudioAsset() override;
    QString archiveClassName() const override { return QStringLiteral("DVDMPEG1L2AudioAsset"); }

    static std::shared_ptr<DVDAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    static bool quickFileTypeValidation(const QString& path);
    static bool quickBufferTypeValidation(const uint8_t* bytes, uint64_t length);
    // 0, 0x80001012 (unreadable, shorter than 100 bytes, no sync at byte 0) or 0x8000100A (not
    // MPEG-1 layer II at 48 kHz, or a free-format or forbidden bit-rate index).
    static int32_t getAudioAttributesFromFile(const QString& path, _AudioAttributes* attributes);

    bool ofTypeThatMustBeParsed() override { return true; }
    int32_t createAssetInfoRecord() override;
    int32_t createParser() override;
    void disposeParser() override;
    int32_t validateParseInfo() override;
    int32_t validateParseInfoInFile(const QString& path) override;
    int32_t invalidateParseInfo() override;
    bool matchesTempFile(const QString& path, bool* fullyProcessed) override;
    void updateParsingState(int32_t status) override;
    int32_t updateAssetInfoRecord();

    uint64_t convertSCRtoAU(uint64_t scr) const;
    int32_t getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc) override;
    int32_t getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc) override { return getClosestAU(scr, desc); }
    int32_t getClosestAU(uint64_t scr, _AudioAccessUnitDescriptor* desc);

    const std::shared_ptr<AudioInfoRecord>& infoRecord() const { return m_AudioInfoRec; }
    const _AudioParamHeader& audioParamHeader() const { return m_audioParamHeader; }

    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    bool associateWithFile(const QString& path) override;
    int32_t parseCurrentLevel() override;

private:
    int32_t validateRecord(AudioInfoRecord& record, bool forOtherFile, _AudioParamHeader* header);
    _AudioParamHeader parsedHeader() const { return m_parsedHeader.get(); }
    void setParsedHeader(const _AudioParamHeader& header) { m_parsedHeader.set(header); }
    // The attributes and header become the model's on the main thread (at once there), unless the asset
    // was pointed at another file meanwhile; measured: the sizes and properties follow a finished parse.
    void handParsedHeaderToModel(const _AudioAttributes& attributes, const _AudioParamHeader& header, bool measured);

    std::shared_ptr<AudioInfoRecord> m_AudioInfoRec;
    _AudioParamHeader m_audioParamHeader;
    // What the parse measured so far: the parse's own copy, which it reads and writes while the main
    // thread reads the model's.
    Platform::LockedValue<_AudioParamHeader> m_parsedHeader;
    // A parse is under way: the parser holds its place between runs while the parse is paused.
    bool m_parseUnderway = false;
};
