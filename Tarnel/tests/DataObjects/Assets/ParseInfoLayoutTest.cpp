// The stored layout of the parse-info headers and descriptors: every field at its offset, big-endian,
// alone in its bytes, and read back; the size queries; the hand-checked bytes.
#include "DataObjects/AudioInfoRecord.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "ParseInfoLayoutSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using G = _GeneralParamHeader;
using V = _VideoParamHeader;
using A = _VideoAccessUnitDescriptor;
using AP = _AudioParamHeader;
using AD = _AudioAccessUnitDescriptor;

} // namespace

TEST(ParseInfoLayout, GeneralHeaderFields)
{
    const std::vector<Field<G>> fields = {
        LAYOUT_FIELD(G, tag, 0, 4, r.tag),
        LAYOUT_FIELD(G, version, 4, 4, r.version),
        LAYOUT_FIELD(G, recordSize, 8, 8, r.recordSize),
        LAYOUT_FIELD(G, streamSize, 16, 8, r.streamSize),
        Field<G>{"fileModTimeSec", 1048, 4, [](G& r, uint64_t v) { r.fileModTime.tv_sec = int32_t(uint32_t(v)); },
                 [](const G& r) { return uint64_t(uint32_t(r.fileModTime.tv_sec)); }},
        Field<G>{"fileModTimeNsec", 1052, 4, [](G& r, uint64_t v) { r.fileModTime.tv_nsec = int32_t(uint32_t(v)); },
                 [](const G& r) { return uint64_t(uint32_t(r.fileModTime.tv_nsec)); }},
        LAYOUT_FIELD(G, streamSizeCopy, 1056, 8, r.streamSizeCopy),
        LAYOUT_FIELD(G, assetType, 1064, 1, r.assetType),
        Field<G>{"isComplete", 1065, 1, [](G& r, uint64_t v) { r.isComplete = char(v); },
                 [](const G& r) { return uint64_t(uint8_t(r.isComplete)); }},
    };
    checkLayout<G>(
        fields, GENERALPARAMHEADER_SIZE,
        [](const G& r, uint8_t* b) { uint32_t s = GENERALPARAMHEADER_SIZE; return writeGeneralParamHeaderToBuffer(&r, b, &s); },
        [](G& r, const uint8_t* b) { return readGeneralParamHeaderFromBuffer(&r, b, GENERALPARAMHEADER_SIZE); });
}

TEST(ParseInfoLayout, VideoParamHeaderFields)
{
    const std::vector<Field<V>> fields = {
        LAYOUT_FIELD(V, startPTS, 0, 8, r.startPTS),
        LAYOUT_FIELD(V, endPTS, 8, 8, r.endPTS),
        LAYOUT_FIELD(V, scrLength, 16, 8, r.scrLength),
        LAYOUT_FIELD(V, damagedUnits, 24, 4, r.damagedUnits),
        LAYOUT_FIELD(V, SMPTE_StartTime, 28, 4, r.SMPTE_StartTime),
        LAYOUT_FIELD(V, SMPTE_EndTime, 32, 4, r.SMPTE_EndTime),
        LAYOUT_FIELD(V, numSeqHeaders, 36, 4, r.numSeqHeaders),
        LAYOUT_FIELD(V, numGOPHeaders, 40, 4, r.numGOPHeaders),
        LAYOUT_FIELD(V, numSeqEndCode, 44, 4, r.numSeqEndCode),
        LAYOUT_FIELD(V, totalPTS, 48, 8, r.totalPTS),
        LAYOUT_FIELD(V, totalDTS, 56, 8, r.totalDTS),
        LAYOUT_FIELD(V, concatInfo, 64, 2, r.concatInfo),
        LAYOUT_FIELD(V, continuousTC, 66, 2, r.continuousTC),
        LAYOUT_FIELD(V, type, 68, 1, r.videoAttributes.type),
        LAYOUT_FIELD(V, tvSystem, 69, 1, r.videoAttributes.tvSystem),
        LAYOUT_FIELD(V, dvdSizeFormat, 70, 1, r.videoAttributes.dvdSizeFormat),
        LAYOUT_FIELD(V, aspectRatio, 71, 1, r.videoAttributes.aspectRatio),
        LAYOUT_FIELD(V, duration, 72, 8, r.videoAttributes.duration),
        LAYOUT_FIELD(V, bitRate, 80, 8, r.videoAttributes.bitRate),
        Field<V>{"frameWidth", 88, 4, [](V& r, uint64_t v) { r.videoAttributes.frameWidth = int32_t(uint32_t(v)); },
                 [](const V& r) { return uint64_t(uint32_t(r.videoAttributes.frameWidth)); }},
        Field<V>{"frameHeight", 92, 4, [](V& r, uint64_t v) { r.videoAttributes.frameHeight = int32_t(uint32_t(v)); },
                 [](const V& r) { return uint64_t(uint32_t(r.videoAttributes.frameHeight)); }},
        LAYOUT_DOUBLE(V, frameRate, 96, r.videoAttributes.frameRate),
        LAYOUT_FIELD(V, startTimeCode, 104, 8, r.videoAttributes.startTimeCode),
        LAYOUT_FIELD(V, encodedFileSize, 112, 8, r.videoAttributes.encodedFileSize),
        LAYOUT_FIELD(V, totalFrames, 120, 8, r.videoAttributes.totalFrames),
        LAYOUT_FIELD(V, originalFileSize, 128, 8, r.videoAttributes.originalFileSize),
        Field<V>{"originalFrameWidth", 136, 4,
                 [](V& r, uint64_t v) { r.videoAttributes.originalFrameWidth = int32_t(uint32_t(v)); },
                 [](const V& r) { return uint64_t(uint32_t(r.videoAttributes.originalFrameWidth)); }},
        Field<V>{"originalFrameHeight", 140, 4,
                 [](V& r, uint64_t v) { r.videoAttributes.originalFrameHeight = int32_t(uint32_t(v)); },
                 [](const V& r) { return uint64_t(uint32_t(r.videoAttributes.originalFrameHeight)); }},
        LAYOUT_DOUBLE(V, originalFrameRate, 144, r.videoAttributes.originalFrameRate),
        LAYOUT_FIELD(V, timeCodeFormat, 152, 1, r.videoAttributes.timeCodeFormat),
        LAYOUT_FLAG(V, closedGop, 153, r.videoAttributes.closedGop),
    };
    checkLayout<V>(
        fields, VIDEOPARAMHEADER_SIZE,
        [](const V& r, uint8_t* b) { uint32_t s = VIDEOPARAMHEADER_SIZE; return writeVideoParamHeaderToBuffer(&r, b, &s); },
        [](V& r, const uint8_t* b) { return readVideoParamHeaderFromBuffer(&r, b, VIDEOPARAMHEADER_SIZE); });
}

TEST(ParseInfoLayout, VideoDescriptorFields)
{
    const std::vector<Field<A>> fields = {
        LAYOUT_FIELD(A, size, 0, 8, r.size),
        LAYOUT_FIELD(A, duration, 8, 8, r.duration),
        LAYOUT_FIELD(A, numberOfFields, 16, 2, r.numberOfFields),
        LAYOUT_FIELD(A, FrameType, 18, 1, r.FrameType),
        LAYOUT_FIELD(A, repeatField, 19, 1, r.repeatField),
        LAYOUT_FIELD(A, auID, 20, 8, r.auID),
        LAYOUT_FIELD(A, pts, 28, 8, r.pts),
        LAYOUT_FIELD(A, dts, 36, 8, r.dts),
        Field<A>{"temporalRef", 44, 4, [](A& r, uint64_t v) { r.temporalRef = int32_t(uint32_t(v)); },
                 [](const A& r) { return uint64_t(uint32_t(r.temporalRef)); }},
        LAYOUT_FIELD(A, offset, 48, 8, r.offset),
        LAYOUT_FIELD(A, prevOffset, 56, 8, r.prevOffset),
        LAYOUT_FIELD(A, prevPTS, 64, 8, r.prevPTS),
        LAYOUT_FIELD(A, prevDTS, 72, 8, r.prevDTS),
        LAYOUT_FIELD(A, timeCode, 80, 8, r.timeCode),
        LAYOUT_FIELD(A, gopSize, 88, 8, r.gopInfo.gopSize),
        LAYOUT_FIELD(A, gopDuration, 96, 8, r.gopInfo.gopDuration),
        LAYOUT_FIELD(A, gopStartPTS, 104, 8, r.gopInfo.gopStartPTS),
        LAYOUT_FIELD(A, gopEndPTS, 112, 8, r.gopInfo.gopEndPTS),
        LAYOUT_FIELD(A, gopBitRate, 120, 8, r.gopInfo.gopBitRate),
        LAYOUT_FIELD(A, seqHeaderOffset, 128, 8, r.gopInfo.seqHeaderOffset),
        LAYOUT_FIELD(A, seqHeaderID, 136, 8, r.gopInfo.seqHeaderID),
        LAYOUT_FIELD(A, seqHeaderSize, 144, 8, r.gopInfo.seqHeaderSize),
        LAYOUT_FIELD(A, seqHeadersFullSize, 152, 8, r.gopInfo.seqHeadersFullSize),
        LAYOUT_FIELD(A, gopHeaderOffset, 160, 8, r.gopInfo.gopHeaderOffset),
        LAYOUT_FIELD(A, gopHeaderID, 168, 8, r.gopInfo.gopHeaderID),
        LAYOUT_FIELD(A, gopHeaderFirstPicID, 176, 8, r.gopInfo.gopHeaderFirstPicID),
        LAYOUT_FIELD(A, prevGOPHeaderOffset, 184, 8, r.gopInfo.prevGOPHeaderOffset),
        LAYOUT_FIELD(A, closed, 192, 1, r.gopInfo.closed),
        LAYOUT_FIELD(A, picHeaderOffset, 196, 8, r.picHeaderOffset),
        LAYOUT_FIELD(A, tempRefZeroID, 204, 8, r.tempRefZeroID),
        LAYOUT_FIELD(A, pictureStructure, 212, 4, r.pictureStructure),
        LAYOUT_FIELD(A, userData, 216, 8, r.userData),
        LAYOUT_FIELD(A, rff_StreamPosition, 224, 8, r.hdvInfo.rff_StreamPosition),
        LAYOUT_FIELD(A, fr_StreamPosition, 232, 8, r.hdvInfo.fr_StreamPosition),
        LAYOUT_FIELD(A, vbv_StreamPosition, 240, 8, r.hdvInfo.vbv_StreamPosition),
        LAYOUT_FIELD(A, pli_StreamPosition, 248, 8, r.hdvInfo.pli_StreamPosition),
        LAYOUT_FIELD(A, rff_BitPosition, 256, 1, r.hdvInfo.rff_BitPosition),
        LAYOUT_FIELD(A, fr_BitPosition, 257, 1, r.hdvInfo.fr_BitPosition),
        LAYOUT_FIELD(A, vbv_BitPosition, 258, 1, r.hdvInfo.vbv_BitPosition),
        LAYOUT_FIELD(A, pli_BitPosition, 259, 1, r.hdvInfo.pli_BitPosition),
        LAYOUT_FIELD(A, useSeqHeader, 260, 1, r.hdvInfo.useSeqHeader),
        LAYOUT_FIELD(A, useSeqExtension, 261, 1, r.hdvInfo.useSeqExtension),
    };
    checkLayout<A>(
        fields, VIDEOACCESSUNITDESCRIPTOR_SIZE,
        [](const A& r, uint8_t* b) {
            uint32_t s = VIDEOACCESSUNITDESCRIPTOR_SIZE;
            return writeVideoAUDescriptorToBuffer(&r, b, &s);
        },
        [](A& r, const uint8_t* b) { return readVideoAUDescriptorFromBuffer(&r, b, VIDEOACCESSUNITDESCRIPTOR_SIZE); });
}

TEST(ParseInfoLayout, AudioHeaderAndDescriptorFields)
{
    const std::vector<Field<AP>> header = {
        LAYOUT_FIELD(AP, startPTS, 0, 8, r.startPTS),
        LAYOUT_FIELD(AP, endPTS, 8, 8, r.endPTS),
        LAYOUT_FIELD(AP, scrLength, 16, 8, r.scrLength),
        LAYOUT_FIELD(AP, reserved, 24, 4, r.reserved),
        LAYOUT_FIELD(AP, SMPTE_StartTime, 28, 4, r.SMPTE_StartTime),
        LAYOUT_FIELD(AP, SMPTE_EndTime, 32, 4, r.SMPTE_EndTime),
        LAYOUT_FIELD(AP, totalPTS, 36, 8, r.totalPTS),
        LAYOUT_FIELD(AP, concatInfo, 44, 2, r.concatInfo),
        LAYOUT_FIELD(AP, continuousTC, 46, 2, r.continuousTC),
        LAYOUT_FIELD(AP, type, 48, 1, r.audioAttributes.type),
        LAYOUT_FIELD(AP, mode, 49, 1, r.audioAttributes.mode),
        LAYOUT_FLAG(AP, wordSwap, 50, r.audioAttributes.wordSwap),
        LAYOUT_FIELD(AP, duration, 52, 8, r.audioAttributes.duration),
        LAYOUT_FIELD(AP, sampleRate, 60, 4, r.audioAttributes.sampleRate),
        LAYOUT_FIELD(AP, samplePerFrame, 64, 8, r.audioAttributes.samplePerFrame),
        LAYOUT_FIELD(AP, samplePerPESPacket, 72, 8, r.audioAttributes.samplePerPESPacket),
        LAYOUT_FIELD(AP, channels, 80, 8, r.audioAttributes.channels),
        LAYOUT_FIELD(AP, bitsPerSample, 88, 8, r.audioAttributes.bitsPerSample),
        LAYOUT_FIELD(AP, bitRate, 96, 8, r.audioAttributes.bitRate),
        LAYOUT_FIELD(AP, bytesPerFrame, 104, 8, r.audioAttributes.bytesPerFrame),
        LAYOUT_FIELD(AP, durationPerFrame, 112, 8, r.audioAttributes.durationPerFrame),
        LAYOUT_FIELD(AP, startTimeCode, 120, 8, r.audioAttributes.startTimeCode),
        LAYOUT_FIELD(AP, encodedFileSize, 128, 8, r.audioAttributes.encodedFileSize),
        LAYOUT_FIELD(AP, startOffset, 136, 8, r.audioAttributes.startOffset),
        LAYOUT_FIELD(AP, totalFrames, 144, 8, r.audioAttributes.totalFrames),
        LAYOUT_FIELD(AP, originalFileSize, 152, 8, r.audioAttributes.originalFileSize),
        LAYOUT_FIELD(AP, originalSampleRate, 160, 4, r.audioAttributes.originalSampleRate),
        LAYOUT_FIELD(AP, originalBitsPerSample, 164, 8, r.audioAttributes.originalBitsPerSample),
    };
    checkLayout<AP>(
        header, AUDIOPARAMHEADER_SIZE,
        [](const AP& r, uint8_t* b) { uint32_t s = AUDIOPARAMHEADER_SIZE; return writeAudioParamHeaderToBuffer(&r, b, &s); },
        [](AP& r, const uint8_t* b) { return readAudioParamHeaderFromBuffer(&r, b, AUDIOPARAMHEADER_SIZE); });

    const std::vector<Field<AD>> desc = {
        LAYOUT_FIELD(AD, size, 0, 8, r.size),          LAYOUT_FIELD(AD, duration, 8, 8, r.duration),
        LAYOUT_FIELD(AD, auID, 16, 8, r.auID),         LAYOUT_FIELD(AD, pts, 24, 8, r.pts),
        LAYOUT_FIELD(AD, offset, 32, 8, r.offset),     LAYOUT_FIELD(AD, actualOffset, 40, 8, r.actualOffset),
        LAYOUT_FIELD(AD, prevOffset, 48, 8, r.prevOffset), LAYOUT_FIELD(AD, prevPTS, 56, 8, r.prevPTS),
    };
    checkLayout<AD>(
        desc, AUDIOACCESSUNITDESCRIPTOR_SIZE,
        [](const AD& r, uint8_t* b) { writeAudioAUDescriptorToBuffer(r, b); return AUDIOACCESSUNITDESCRIPTOR_SIZE; },
        [](AD& r, const uint8_t* b) { readAudioAUDescriptorFromBuffer(&r, b); return AUDIOACCESSUNITDESCRIPTOR_SIZE; });
}

TEST(ParseInfoLayout, HandCheckedBytes)
{
    _GeneralParamHeader g;
    g.tag = kParseInfoVideoTag;
    g.version = 31;
    g.assetType = 2;
    g.isComplete = 1;
    g.recordSize = 0x100000004ull;
    std::vector<uint8_t> b(GENERALPARAMHEADER_SIZE);
    uint32_t size = GENERALPARAMHEADER_SIZE;
    ASSERT_EQ(writeGeneralParamHeaderToBuffer(&g, b.data(), &size), 1068u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 16),
              (std::vector<uint8_t>{'V', 'P', 'A', 'R', 0, 0, 0, 31, 0, 0, 0, 1, 0, 0, 0, 4}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1064, b.end()), (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00}));

    // 29.97 frames per second travels as its IEEE bits, high byte first.
    _VideoParamHeader v;
    v.videoAttributes.frameRate = 29.97002997002997;
    std::vector<uint8_t> vb(VIDEOPARAMHEADER_SIZE);
    size = VIDEOPARAMHEADER_SIZE;
    ASSERT_EQ(writeVideoParamHeaderToBuffer(&v, vb.data(), &size), 156u);
    EXPECT_EQ(std::vector<uint8_t>(vb.begin() + 96, vb.begin() + 104),
              (std::vector<uint8_t>{0x40, 0x3d, 0xf8, 0x53, 0xe2, 0x55, 0x6b, 0x28}));
    _VideoParamHeader back;
    readVideoParamHeaderFromBuffer(&back, vb.data(), VIDEOPARAMHEADER_SIZE);
    EXPECT_EQ(back.videoAttributes.frameRate, 29.97002997002997);

    // The audio type 0x107 keeps its low byte.
    _AudioParamHeader a;
    a.audioAttributes.type = 0x107;
    std::vector<uint8_t> ab(AUDIOPARAMHEADER_SIZE);
    size = AUDIOPARAMHEADER_SIZE;
    ASSERT_EQ(writeAudioParamHeaderToBuffer(&a, ab.data(), &size), 172u);
    EXPECT_EQ(ab[48], 0x07);
    _AudioParamHeader aback;
    readAudioParamHeaderFromBuffer(&aback, ab.data(), AUDIOPARAMHEADER_SIZE);
    EXPECT_EQ(aback.audioAttributes.type, 7);
}

TEST(ParseInfoLayout, SizeQueriesAndPaths)
{
    _GeneralParamHeader g;
    _VideoParamHeader v;
    _AudioParamHeader a;
    uint8_t small[100] = {};
    struct Query {
        std::function<uint32_t(uint8_t*, uint32_t*)> write;
        uint32_t needed;
    };
    const Query queries[] = {
        {[&](uint8_t* b, uint32_t* s) { return writeGeneralParamHeaderToBuffer(&g, b, s); }, 1068},
        {[&](uint8_t* b, uint32_t* s) { return writeVideoParamHeaderToBuffer(&v, b, s); }, 156},
        {[&](uint8_t* b, uint32_t* s) { return writeAudioParamHeaderToBuffer(&a, b, s); }, 172},
    };
    for (const Query& q : queries) {
        uint32_t size = 0;
        EXPECT_EQ(q.write(nullptr, &size), 0u);
        EXPECT_EQ(size, q.needed);
        size = q.needed - 1;
        EXPECT_EQ(q.write(small, &size), 0u);
        EXPECT_EQ(size, q.needed);
        std::vector<uint8_t> buffer(size);
        EXPECT_EQ(q.write(buffer.data(), &size), q.needed);
    }

    // A path of 1023 characters fits with its terminating NUL.
    std::memset(g.filePath, 'p', 1023);
    g.filePath[1023] = 0;
    std::vector<uint8_t> b(GENERALPARAMHEADER_SIZE);
    uint32_t size = GENERALPARAMHEADER_SIZE;
    writeGeneralParamHeaderToBuffer(&g, b.data(), &size);
    EXPECT_EQ(b[24 + 1022], 'p');
    EXPECT_EQ(b[24 + 1023], 0);
    _GeneralParamHeader back;
    readGeneralParamHeaderFromBuffer(&back, b.data(), GENERALPARAMHEADER_SIZE);
    EXPECT_EQ(std::strlen(back.filePath), 1023u);

    // A one-byte field out of range is refused, not cut.
    _VideoAccessUnitDescriptor d;
    d.FrameType = 256;
    std::vector<uint8_t> db(VIDEOACCESSUNITDESCRIPTOR_SIZE);
    size = VIDEOACCESSUNITDESCRIPTOR_SIZE;
    EXPECT_EQ(writeVideoAUDescriptorToBuffer(&d, db.data(), &size), 0u);
}

TEST(AccessUnits, OrderEndAndGeneralDescriptor)
{
    auto unit = [](int32_t tr, uint64_t id) {
        _VideoAccessUnitDescriptor d;
        d.temporalRef = tr;
        d.auID = id;
        return VideoAccessUnit(d);
    };
    struct Case {
        int32_t trA;
        uint64_t idA;
        int32_t trB;
        uint64_t idB;
        int expected;
    };
    for (const Case& c : {Case{2, 0, 0, 1, 1}, Case{0, 1, 2, 0, -1}, Case{3, 5, 3, 4, 1}, Case{3, 4, 3, 5, -1},
                          Case{3, 4, 3, 4, 0}, Case{-1, 9, 0, 0, -1}})
        EXPECT_EQ(unit(c.trA, c.idA).displayOrderInGOPCompare(unit(c.trB, c.idB)), c.expected)
            << c.trA << "/" << c.idA << " vs " << c.trB << "/" << c.idB;

    VideoAccessUnit v;
    v.setOffset(1000);
    v.setSize(500);
    EXPECT_EQ(v.getEndOfAUFileOffset(), 1500u);
    v.setPTS(77);
    v.setDuration(3);
    v.setAUID(5);
    EXPECT_EQ(v.getGeneralAUDesc()->pts, 77u);
    EXPECT_EQ(v.getGeneralAUDesc()->auID, 5u);
    EXPECT_TRUE(v.description().contains("with auID:5\n"));

    AudioAccessUnit a;
    a.setPTS(99);
    EXPECT_EQ(a.getPtS(), 99u);
}
