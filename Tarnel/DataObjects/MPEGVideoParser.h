// The MPEG-1/MPEG-2 video elementary-stream parser: one coded picture per parseAU call, described by
// a _VideoAccessUnitDescriptor whose presentation and decode times the parser derives itself (27 MHz
// ticks). Descriptors reach the record a whole group of pictures at a time, when the group is
// complete, so a record never holds a group whose times are still open.
//
// Only start codes and headers are read; slice data is scanned over (or skipped, when the byte
// stream offers a position through MPEGVideoStreamNotes).
#pragma once

#include "DataObjects/AccessUnit.h"

#include <cstdint>
#include <memory>

class VideoInfoRecord;

// userData bit of a unit the parser found damaged: a slice longer than a row of macroblocks can be,
// slices whose rows run backwards, or a picture whose slices stop short of its last row (bytes the
// stream does not hold, or lost start codes). The unit is kept as the stream has it.
constexpr uint64_t kMPEGVideoUnitDamaged = uint64_t(1) << 28;

// Status codes of the video parser.
enum : int32_t {
    kMPEGVideoEndOfData = int32_t(0x80001106),    // data ended without a final sequence end code
    kMPEGVideoStreamFinished = int32_t(0x80001107), // final sequence end code reached
    kMPEGVideoBadStructure = int32_t(0x80001108),   // frame-rate code or field structure not supported
    kMPEGVideoShapeChanged = int32_t(0x8000110C),   // a later sequence header changes the picture's shape
};

// Optional notes a byte stream under the parser's bit stream may take (a read stream that rewrites
// or skips parts of the stream implements them; the parser asks once, when it is made).
class MPEGVideoStreamNotes {
public:
    virtual ~MPEGVideoStreamNotes() = default;
    virtual bool respondsToSkip() const { return false; }
    // YES with an updated position to continue there (after a picture header and its coding extension).
    virtual bool shouldSkipAfterPictureHeaderToBytePosition(uint64_t* position) { (void)position; return false; }
    virtual bool needsDidParseFrameRateNote() const { return false; }
    virtual uint32_t didParseFrameRate(uint64_t bitPosition, uint32_t originalValue)
    {
        (void)bitPosition;
        return originalValue;
    }
    virtual bool needsDidParseRepeatFirstFieldNote() const { return false; }
    virtual uint32_t didParseRepeatFirstField(uint64_t bitPosition, uint32_t originalValue)
    {
        (void)bitPosition;
        return originalValue;
    }
    virtual bool needsDidParseVbvBufferSizeValueNote() const { return false; }
    virtual void didParseVbvBufferSizeValue(uint64_t bitPosition, uint32_t originalValue)
    {
        (void)bitPosition;
        (void)originalValue;
    }
    virtual bool needsDidParseProfileAndLevelNote() const { return false; }
    virtual void didParseProfileAndLevelIndication(uint64_t bitPosition, uint32_t originalValue)
    {
        (void)bitPosition;
        (void)originalValue;
    }
};

class MPEGVideoParser : public BaseParser {
public:
    // Frame and field durations of a frame-rate code; false for codes the parser does not take.
    static bool frameRateDurations(uint32_t code, uint64_t* frame, uint64_t* field);

    MPEGVideoParser(std::shared_ptr<BitStream> bs, std::shared_ptr<VideoInfoRecord> record);
    // None without a record.
    static std::shared_ptr<MPEGVideoParser> parserFromBitStreamWithInfoRecord(std::shared_ptr<BitStream> bs,
                                                                             std::shared_ptr<VideoInfoRecord> record);

    // 0 (one unit read), kMPEGVideoEndOfData, kMPEGVideoStreamFinished, kMPEGVideoBadStructure, or the
    // record's status when a group could not be written. A finished parser answers 0 and does nothing.
    int32_t parseAU() override;
    bool isFinished() const { return m_Parsed; }

    // ---- Units described by an index instead of read from the stream ----
    // The headers in front of one group, as the stream has them.
    struct IndexedGroupHeaders {
        uint64_t seqHeaderOffset = 0;
        uint64_t seqHeaderSize = 0;
        uint64_t seqHeadersFullSize = 0;
        uint64_t gopHeaderOffset = 0;
        bool closed = false;
    };
    // The frame-rate code of the sequence (false for codes the parser does not take).
    bool setFrameRateCode(uint32_t code);
    // One group's units in coding order with their offsets, sizes, types, temporal references and
    // fields; ids, times and group fields are given as for parsed units, and the group is written.
    // `endsSequence`: the last unit carries the final sequence end code.
    int32_t addIndexedGroup(const IndexedGroupHeaders& headers, std::vector<_VideoAccessUnitDescriptor> units,
                            bool endsSequence);
    // After the last group: the status a parse of the same stream ends with.
    int32_t finishIndexed(bool endsSequence);

    uint64_t getNumFrames() const { return m_NumPictureHeader; }
    uint64_t getNumSeqHdr() const { return m_NumSequenceHeader; }
    uint64_t getNumGopHdr() const { return m_NumGopHeader; }
    uint64_t getNumSeqEndCode() const { return m_NumSeqEndCode; }
    // Pictures of a stream cut off inside a picture that were left out: the cut picture and, in a
    // stream of groups, the rest of its group. The stream then ends at getNextPTS().
    uint64_t getPicturesLeftOut() const { return m_PicturesLeftOut; }
    uint64_t getNextPTS() const { return m_NextPTS; }
    // The units marked kMPEGVideoUnitDamaged so far.
    uint64_t getNumDamaged() const { return m_NumDamaged; }
    // The delay before the first picture is shown (the first group's start time).
    uint64_t getInitialDelay() const { return m_initialDelay; }

    // What a sequence header may not change within one stream: a title's attributes describe the
    // whole stream, so a stream that changes them ends its parse with kMPEGVideoShapeChanged.
    struct SequenceShape {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t aspect = 0;
        uint32_t rateCode = 0;
        uint32_t chroma = 0; // 0 before a sequence extension (MPEG-1: 4:2:0), else its chroma_format
    };
    // The stream's first shape, and the one that changed it (valid after kMPEGVideoShapeChanged),
    // with the pictures read before the change.
    const SequenceShape& firstShape() const { return m_FirstShape; }
    const SequenceShape& changedShape() const { return m_ChangedShape; }
    uint64_t picturesBeforeShapeChange() const { return m_PicturesBeforeChange; }

private:
    int32_t frameUpdate(bool endOfGroup);
    int32_t updateGOPFrames();
    // Headers after the last picture (or an empty stream) make no unit.
    int32_t endOfData(bool pictureSeen);
    // Whether the picture being read has a slice in its last macroblock row.
    bool pictureReachedItsLastRow() const;
    // Ends the slice being read at position (the next start code, or the end of the data).
    void endSlice(int64_t position);
    // Fields of the picture coding extension; 0 for a combination the stream may not use.
    uint16_t fieldsFor(uint32_t progressiveFrame, uint32_t repeatFirstField, uint32_t topFieldFirst) const;

    std::shared_ptr<VideoInfoRecord> m_VideoInfoRecord;
    MPEGVideoStreamNotes* m_Notes = nullptr;
    struct {
        bool respondsToSkip = false;
        bool needsDidParseRepeatFirstFieldNote = false;
        bool needsDidParseFrameRateNote = false;
        bool needsDidParseVbvBufferSizeValueNote = false;
        bool needsDidParseProfileAndLevelNote = false;
    } _streamFlags;

    bool m_Parsed = false;
    _VideoAccessUnitDescriptor m_VideoAUDesc;
    _GOPInfo m_GopInfo;
    uint64_t m_NextPTS = 0;
    uint64_t m_initialDelay = 0;
    uint64_t m_LastPts = 0;
    uint64_t m_LastRefFramePTS = 0;
    uint64_t m_NextFieldNumber = 0;
    bool m_SequenceIsNTSC = true;
    uint32_t m_PictureRateCode = 4;
    uint64_t m_FrameDuration = 900900;
    uint64_t m_TopFieldDuration = 450450;
    uint64_t m_BottomFieldDuration = 450450;
    bool m_ProgressiveSequence = false;
    bool m_DidDetermineStreamStart = false;
    uint64_t m_NumPictureHeader = 0;
    uint64_t m_NumSequenceHeader = 0;
    uint64_t m_NumGopHeader = 0;
    uint64_t m_NumSeqEndCode = 0;
    uint32_t m_VerticalSize = 0;
    uint64_t m_NumSequenceExtension = 0;
    uint32_t m_LastSliceRow = 0; // the highest slice row of the picture being read
    bool m_GroupHeaderPending = false; // the group being read began with a group header
    uint64_t m_PicturesLeftOut = 0;
    bool m_PictureIsFrame = true;
    uint32_t m_HorizontalSize = 0;
    int64_t m_SliceStart = -1;      // the start code of the slice being read; -1 outside a slice
    bool m_PictureDamaged = false;  // the picture being read
    uint64_t m_NumDamaged = 0;
    SequenceShape m_FirstShape;
    SequenceShape m_ChangedShape;
    bool m_HaveFirstShape = false;
    bool m_FirstExtensionSeen = false;
    uint64_t m_PicturesBeforeChange = 0;
};
