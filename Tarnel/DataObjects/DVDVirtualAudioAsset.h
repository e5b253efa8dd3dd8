// DVDVirtualAudioAsset: pieces of other audio assets, with silence between and after them, as one
// continuous audio asset: one time line, one numbering of access units and one byte stream. Streams,
// stories and tracks build one for a stretch of a stream's audio; the menu renderer and the subtitle
// preview read one as if it were a single file.
//
// Silence is coded silence of the stream's format, cut from the prepared silence files of the Tarnel
// bundle ("Silence/ac3_192_2_0.bin", "Silence/joint_stereo_224k.m1a" ...), or zeros for PCM and for
// layouts no file exists for. The first real asset fixes the format: silence appended before it is
// turned into whole frames of that format then.
//
// The asset is not part of the project tree: no properties, no folder, not registered. Segments keep
// their sources alive; the project is kept only to open silence files.
#pragma once

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"

#include <vector>

struct _VirtualAudioSegment {
    std::shared_ptr<DVDAudioAsset> asset; // none: silence
    uint64_t assetStartTime = 0;          // source time of the first unit used
    uint64_t assetEndTime = 0;            // source time after the last unit; for silence its length
    uint64_t startTime = 0;               // virtual [startTime, endTime)
    uint64_t reserved = 0;
    uint64_t endTime = 0;
    uint64_t startUnit = 0; // virtual [startUnit, endUnit)
    uint64_t endUnit = 0;
    uint64_t assetStartUnit = 0;
    uint64_t assetStartOffset = 0;
    uint64_t startOffset = 0; // virtual bytes [startOffset, endOffset)
    uint64_t endOffset = 0;
};

enum : int32_t {
    kVirtualAudioBadRequest = int32_t(0x80001000),
    kVirtualAudioNoSilenceFile = int32_t(0x8000100B),
    kVirtualAudioNoSegment = int32_t(0x8000100E),
    kVirtualAudioNoSilenceForFormat = int32_t(0x80001013),
    kVirtualAudioFirstSilenceUnit = int32_t(0x80001017), // internal: the unit opens its segment
    kVirtualAudioNoAttributes = int32_t(0x8000101D),
    kVirtualAudioNoDTSSilence = int32_t(0x80001023),
    kVirtualAudioNoBundle = int32_t(0x80001028),
};

class DVDVirtualAudioAsset : public DVDAudioAsset, public DVDVirtualAudioSink {
public:
    static constexpr uint64_t kConverterBufferSize = 64000;

    // An empty asset: one zero-length leading segment, format not yet known.
    explicit DVDVirtualAudioAsset(DVDProject* project);
    ~DVDVirtualAudioAsset() override;
    static std::shared_ptr<DVDVirtualAudioAsset> createDVDVirtualAudioAsset(DVDProject* project);
    // Silence alone of the length (rounded down to whole silence frames when shorter than the
    // silence file); none when the silence file cannot be opened.
    static std::shared_ptr<DVDVirtualAudioAsset> createDVDSilenceOnlyVirtualAudioAsset(DVDProject* project,
                                                                                       uint64_t* length);
    bool initPureSilence(uint64_t* length);

    // ---- Building ----
    // Units [from, end) of the asset at the time *at (silence first up to it), then silence of
    // *silenceExpansion (whole frames); without an asset only the silence. The time may come back
    // earlier than asked when silence before it was rounded to whole frames. A time before the end:
    // 0x80001000.
    int32_t appendDVDAudioAsset(DVDAudioAsset* asset, uint64_t from, uint64_t end, uint64_t* at,
                                uint64_t* silenceExpansion);
    // The stretch builders' form: units [fromAU, toAU] inclusive.
    int32_t appendDVDAudioAsset(DVDAudioAsset* asset, uint64_t fromAU, uint64_t toAU, uint64_t at,
                                uint64_t silence) override;
    uint64_t getDuration() const override { return m_LastSegmentEndPTS; }
    int32_t InsertDVDAudioAsset(DVDAudioAsset*, uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }
    int32_t createSilenceAssetByAttributes(const _AudioAttributes& attributes);
    // Rounds down to whole frames of the format.
    int32_t getAdjustedSilenceInterval(uint64_t* length) const;
    void updateAudioAttributes();

    // ---- Segments ----
    size_t segmentCount() const { return m_SegmentList.size(); }
    int32_t getAudioSegmentAtIndex(size_t index, _VirtualAudioSegment* segment) const;
    int32_t getLastAudioSegment(_VirtualAudioSegment* segment) const;
    int32_t findSegmentAtSCR(uint64_t time, _VirtualAudioSegment* segment) const;
    int32_t findSegmentAtauID(uint64_t auID, _VirtualAudioSegment* segment) const;
    int32_t findSegmentAtFileOffset(uint64_t offset, _VirtualAudioSegment* segment) const;
    const DVDAudioAsset* silenceAsset() const { return m_SilenceAsset.get(); }
    uint64_t silenceBytesPerFrame() const { return m_SilenceBytesPerFrame; }

    // ---- Access units ----
    int32_t getAudioAUDescAtScr(uint64_t time, _AudioAccessUnitDescriptor* desc) override;
    int32_t getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc) override;
    // Unit k of a silence segment, relative to the segment; 0x80001017 for k = 0.
    int32_t getSilenceAUDescAtAUID(uint64_t k, _AudioAccessUnitDescriptor* desc) const;
    int32_t getSilenceAUDescAtSCR(uint64_t time, _AudioAccessUnitDescriptor* desc) const;
    void patchAudioAUDesc(_AudioAccessUnitDescriptor* desc, const _VirtualAudioSegment& segment);

    // ---- Reading ----
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;
    QString sourceFileAt(uint64_t filePos) const override;
    // Starts the live conversion of the segment playing at *time (movie-file sound; other kinds need
    // none) and moves *time to where the conversion really starts.
    int32_t startAudioConverter(uint32_t bufferSize, uint64_t* time);
    void StopAudioConverter() override;
    int32_t startSequentialReadAtSCRTime(uint64_t time) override;
    void stopSequentialRead() override { StopAudioConverter(); }

    // ---- State ----
    int32_t getTimecodeFormat() const override;
    int32_t getParsingLevel() const override;
    int32_t getParsingState() const override;
    void updateParsingState(int32_t) override {}
    int32_t validateParseInfo() override { return 0; }
    bool checkAssetValidity();
    bool isValid();
    bool isReadyForUse() override;
    bool isReadyForPreview() { return isReadyForUse(); }
    QString description() const;

private:
    static bool headeredAC3(DVDAudioAsset* asset);
    // The descriptor of the virtual unit at the time (byTime) or of that number.
    int32_t describeUnit(bool byTime, uint64_t value, _AudioAccessUnitDescriptor* desc);
    int32_t appendSilenceAt(uint64_t expansion);
    int32_t readSilence(uint8_t* out, uint64_t count, uint64_t relative);

    DVDProject* m_Project = nullptr;
    std::vector<_VirtualAudioSegment> m_SegmentList;
    uint64_t m_LastSegmentEndPTS = 0;
    std::shared_ptr<DVDAudioAsset> m_SilenceAsset;
    uint64_t m_SilenceBytesPerFrame = 1;
    int64_t m_CurrentSegmentAU_ID_Offset = -1;
};
