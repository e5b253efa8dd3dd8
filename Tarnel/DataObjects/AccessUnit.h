// Access units: one coded picture of a video stream or one frame of an audio stream, described by a
// fixed descriptor record that the parsers fill, the parse-info records store and the assets hand to
// the multiplexers. All times are unsigned 64-bit counts of the 27 MHz clock; all offsets are 64-bit
// byte positions in the asset file.
//
// AccessUnit, AudioAccessUnit and VideoAccessUnit own a copy of their descriptor; BaseParser is the
// root of the stream parsers, which describe one access unit per parseAU call.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class BitStream;

struct _GeneralAUDesc {
    uint64_t duration = 0;
    uint64_t auID = 0;
    uint64_t pts = 0;
    uint64_t prevPTS = 0;
};

struct _AudioAccessUnitDescriptor {
    uint64_t size = 0;         // frame length in bytes
    uint64_t duration = 0;
    uint64_t auID = 0;         // frame number from 0
    uint64_t pts = 0;          // from the stream start
    uint64_t offset = 0;       // position of the frame in the file
    uint64_t actualOffset = 0; // position relative to the first frame
    uint64_t prevOffset = 0;
    uint64_t prevPTS = 0;
};

struct _GOPInfo {
    uint64_t gopSize = 0; // units in the group
    uint64_t gopDuration = 0;
    uint64_t gopStartPTS = 0;
    uint64_t gopEndPTS = 0;
    uint64_t gopBitRate = 0;
    uint64_t seqHeaderOffset = 0;
    uint64_t seqHeaderID = 0; // sequence headers seen so far, the first is 1
    uint64_t seqHeaderSize = 0;
    uint64_t seqHeadersFullSize = 0;
    uint64_t gopHeaderOffset = 0;
    uint64_t gopHeaderID = 0; // first group 1
    uint64_t gopHeaderFirstPicID = 0;
    uint64_t prevGOPHeaderOffset = 0;
    uint8_t closed = 0;
};

// Where four sequence fields of the unit were read: byte position in the stream and bit in that byte.
struct _HDVInfo {
    uint64_t rff_StreamPosition = 0;
    uint8_t rff_BitPosition = 0;
    uint8_t useSeqHeader = 0;
    uint64_t fr_StreamPosition = 0;
    uint8_t fr_BitPosition = 0;
    uint64_t vbv_StreamPosition = 0;
    uint8_t vbv_BitPosition = 0;
    uint8_t useSeqExtension = 0;
    uint64_t pli_StreamPosition = 0;
    uint8_t pli_BitPosition = 0;
};

struct _VideoAccessUnitDescriptor {
    uint64_t size = 0;
    uint64_t duration = 0;
    uint16_t numberOfFields = 0;
    int32_t FrameType = 0; // 1 intra, 2 predicted, 3 bidirectional, 0 unknown
    uint64_t auID = 0;
    uint64_t pts = 0;
    uint64_t dts = 0;
    int32_t temporalRef = 0;
    uint64_t offset = 0;
    uint64_t prevOffset = 0;
    uint64_t prevPTS = 0;
    uint64_t prevDTS = 0;
    uint64_t timeCode = 0;
    _GOPInfo gopInfo;
    uint64_t picHeaderOffset = 0;
    uint8_t repeatField = 0;
    uint64_t tempRefZeroID = 0;
    uint32_t pictureStructure = 0; // 1 top field, 2 bottom field, 3 frame
    uint64_t userData = 0;         // bit 26: a sequence end code lies inside the unit's data
    _HDVInfo hdvInfo;
};

class AccessUnit {
public:
    virtual ~AccessUnit() = default;
    virtual _GeneralAUDesc* getGeneralAUDesc() { return &m_GenAUDesc; }
    uint64_t getDuration() { return getGeneralAUDesc()->duration; }
    uint64_t getAUID() { return getGeneralAUDesc()->auID; }
    uint64_t getPtS() { return getGeneralAUDesc()->pts; }

protected:
    _GeneralAUDesc m_GenAUDesc;
};

class AudioAccessUnit : public AccessUnit {
public:
    AudioAccessUnit() = default;
    explicit AudioAccessUnit(const _AudioAccessUnitDescriptor& desc) : m_AudioAUDesc(desc) {}
    static std::shared_ptr<AudioAccessUnit> createWithAudioAUDesc(const _AudioAccessUnitDescriptor& desc)
    {
        return std::make_shared<AudioAccessUnit>(desc);
    }
    static std::shared_ptr<AudioAccessUnit> createAudioAUDesc() { return std::make_shared<AudioAccessUnit>(); }

    _AudioAccessUnitDescriptor* getAudioAUDesc() { return &m_AudioAUDesc; }
    const _AudioAccessUnitDescriptor* getAudioAUDesc() const { return &m_AudioAUDesc; }
    // Copies duration, auID, pts and prevPTS from the audio descriptor first.
    _GeneralAUDesc* getGeneralAUDesc() override;
    uint64_t getAUSize() const { return m_AudioAUDesc.size; }
    void setPTS(uint64_t pts) { m_AudioAUDesc.pts = pts; }

private:
    _AudioAccessUnitDescriptor m_AudioAUDesc;
};

class VideoAccessUnit : public AccessUnit {
public:
    VideoAccessUnit() = default;
    explicit VideoAccessUnit(const _VideoAccessUnitDescriptor& desc) : m_VideoAUDesc(desc) {}
    static std::shared_ptr<VideoAccessUnit> createWithVideoAUDesc(const _VideoAccessUnitDescriptor& desc)
    {
        return std::make_shared<VideoAccessUnit>(desc);
    }
    static std::shared_ptr<VideoAccessUnit> createVideoAUDesc() { return std::make_shared<VideoAccessUnit>(); }

    _VideoAccessUnitDescriptor* getVideoAUDesc() { return &m_VideoAUDesc; }
    const _VideoAccessUnitDescriptor* getVideoAUDesc() const { return &m_VideoAUDesc; }
    _GeneralAUDesc* getGeneralAUDesc() override;

#define VIDEO_AU_FIELD(type, field, Get, Set)                                                                  \
    type Get() const { return m_VideoAUDesc.field; }                                                           \
    void Set(type value) { m_VideoAUDesc.field = value; }
    VIDEO_AU_FIELD(uint64_t, size, getSize, setSize)
    VIDEO_AU_FIELD(uint64_t, duration, getDuration, setDuration)
    VIDEO_AU_FIELD(uint16_t, numberOfFields, getNumberOfFields, setNumberOfFields)
    VIDEO_AU_FIELD(int32_t, FrameType, getFrameType, setFrameType)
    VIDEO_AU_FIELD(uint64_t, auID, getAUID, setAUID)
    VIDEO_AU_FIELD(uint64_t, tempRefZeroID, getTempRefZeroID, setTempRefZeroID)
    VIDEO_AU_FIELD(uint64_t, tempRefZeroID, getTemporalRefZeroID, setTemporalRefZeroID)
    VIDEO_AU_FIELD(uint64_t, pts, getPTS, setPTS)
    VIDEO_AU_FIELD(uint64_t, dts, getDTS, setDTS)
    VIDEO_AU_FIELD(int32_t, temporalRef, getTemporalRef, setTemporalRef)
    VIDEO_AU_FIELD(uint64_t, offset, getOffset, setOffset)
    VIDEO_AU_FIELD(uint64_t, prevOffset, getPrevOffset, setPrevOffset)
    VIDEO_AU_FIELD(uint64_t, prevPTS, getPrevPTS, setPrevPTS)
    VIDEO_AU_FIELD(uint64_t, prevDTS, getPrevDTS, setPrevDTS)
    VIDEO_AU_FIELD(uint64_t, timeCode, getTimeCode, setTimeCode)
    VIDEO_AU_FIELD(uint64_t, picHeaderOffset, getPictureHeaderOffset, setPictureHeaderOffset)
    VIDEO_AU_FIELD(uint8_t, repeatField, getRepeatField, setRepeatField)
    VIDEO_AU_FIELD(uint32_t, pictureStructure, getPictureStructure, setPictureStructure)
    VIDEO_AU_FIELD(uint64_t, userData, getUserData, setUserData)
#undef VIDEO_AU_FIELD
    uint64_t getAUSize() const { return m_VideoAUDesc.size; }
    _GOPInfo getGOPInfo() const { return m_VideoAUDesc.gopInfo; }
    void setGOPInfo(const _GOPInfo& info) { m_VideoAUDesc.gopInfo = info; }

    uint64_t getEndOfAUFileOffset() const { return m_VideoAUDesc.offset + m_VideoAUDesc.size; }
    // Display order within a group: by temporal reference, then by auID; -1, 0 or 1.
    int displayOrderInGOPCompare(const VideoAccessUnit& other) const;
    QString description() const;

private:
    _VideoAccessUnitDescriptor m_VideoAUDesc;
};

// The root of the stream parsers: the units of the open group and the bit stream being parsed.
class BaseParser {
public:
    BaseParser() = default;
    explicit BaseParser(std::shared_ptr<BitStream> bs) : m_BS(std::move(bs)) {}
    virtual ~BaseParser() = default;
    static std::shared_ptr<BaseParser> parserFromBitStream(std::shared_ptr<BitStream> bs)
    {
        return std::make_shared<BaseParser>(std::move(bs));
    }
    // Describes the next access unit; the base parses nothing and answers 0.
    virtual int32_t parseAU() { return 0; }
    uint64_t getParserFileOffset() const { return m_EncodedFilePosition; }

protected:
    std::vector<std::shared_ptr<AccessUnit>> m_AUArray;
    std::shared_ptr<BitStream> m_BS;
    uint64_t m_EncodedFilePosition = 0;
};
