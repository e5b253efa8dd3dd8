// Assets for the multiplexer's input and packet tests: their access-unit descriptors and their
// bytes live in memory, so a test decides exactly what the multiplexer reads.
#pragma once

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"

#include "CoreUtils/ToolSupport/CStdException.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <string>

#include <QString>
#include <vector>

namespace MuxerTest {

// A positioned read of in-memory bytes with the asset's answers: 0, or 0x80001011 for fewer bytes.
inline int32_t readFrom(const std::vector<uint8_t>& bytes, void* buffer, uint64_t numBytes, uint64_t filePos,
                        uint64_t* pBytesRead)
{
    const uint64_t n = filePos < bytes.size() ? std::min<uint64_t>(numBytes, bytes.size() - filePos) : 0;
    if (n)
        std::memcpy(buffer, bytes.data() + filePos, n);
    *pBytesRead = n;
    return n == numBytes ? 0 : int32_t(0x80001011);
}

// The 90 kHz value of a 5-byte PTS or DTS field.
inline uint64_t decodeTimeStamp(const uint8_t* t)
{
    return (uint64_t((t[0] >> 1) & 7) << 30) | (uint64_t(t[1]) << 22) | (uint64_t(t[2] >> 1) << 15) |
           (uint64_t(t[3]) << 7) | uint64_t(t[4] >> 1);
}

// Parses an asset made from a real file to the end.
inline void parseFully(DVDAsset& asset)
{
    for (int i = 0; i < 4 && asset.getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset.getParsingLevel() != 0;
         ++i)
        asset.doParse();
}

// An asset of the project made from a real file (as an import makes it) and parsed to the end;
// null when the file makes no asset of kind T.
template <class T>
std::shared_ptr<T> parsedAsset(DVDProject* project, const std::string& path)
{
    auto asset = std::dynamic_pointer_cast<T>(DVDAsset::createAsset(project, nullptr, QString::fromStdString(path)));
    if (asset)
        parseFully(*asset);
    return asset;
}

// The status code a call throws, 0 when it throws none.
inline int32_t codeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (CStdException& e) {
        return e.ErrorCode();
    }
    return 0;
}

class FakeVideoAsset : public DVDVideoAsset {
public:
    std::vector<_VideoAccessUnitDescriptor> units;
    std::vector<uint8_t> bytes;
    int32_t eofAnswer = 0; // answered for unit 0 instead of the descriptor when nonzero

    FakeVideoAsset(double frameRate, int32_t type, uint64_t bitRate = 6000000)
    {
        setAssetType(DVDAsset::eASSETTYPE_VIDEO);
        _setParsingState(DVDAsset::ePARSESTATE_PARSED);
        setName(QStringLiteral("clip.m2v"));
        _VideoAttributes attributes;
        attributes.type = type;
        attributes.frameRate = frameRate;
        attributes.bitRate = bitRate;
        getVideoSpec()->setAttributes(attributes);
    }
    // The parameter header with the unit count and presentation length of the units given.
    void finish(uint64_t totalPTS)
    {
        _VideoParamHeader header;
        getVideoAttributes(&header.videoAttributes);
        header.videoAttributes.totalFrames = units.size();
        header.totalPTS = totalPTS;
        setVideoParamHeader(header);
        _VideoAttributes attributes = header.videoAttributes;
        getVideoSpec()->setAttributes(attributes);
    }
    int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc) override
    {
        if (auID == 0 && eofAnswer)
            return eofAnswer;
        if (auID >= units.size())
            return kVideoAssetNoAccessUnit;
        *desc = units[auID];
        return 0;
    }
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool = false) override
    {
        return readFrom(bytes, buffer, numBytes, filePos, pBytesRead);
    }
};

class FakeAudioAsset : public DVDAudioAsset {
public:
    std::vector<_AudioAccessUnitDescriptor> units;
    std::vector<uint8_t> bytes;

    FakeAudioAsset(int32_t kind, uint64_t bitRate = 192000)
    {
        setAssetType(DVDAsset::eASSETTYPE_AUDIO);
        _setParsingState(DVDAsset::ePARSESTATE_PARSED);
        setAssetFileType(kind);
        _AudioAttributes attributes;
        attributes.type = kind;
        attributes.bitRate = bitRate;
        attributes.sampleRate = 48000;
        attributes.samplePerFrame = 1536;
        attributes.samplePerPESPacket = 2000;
        attributes.durationPerFrame = 864000;
        getAudioSpec()->setAttributes(attributes);
    }
    // Frames of one size, back to back from offset 0, every interval ticks.
    void addFrames(uint32_t count, uint32_t size, uint64_t interval)
    {
        for (uint32_t i = 0; i < count; ++i) {
            _AudioAccessUnitDescriptor d;
            d.size = size;
            d.auID = units.size();
            d.pts = d.auID * interval;
            d.duration = interval;
            d.offset = units.empty() ? 0 : units.back().offset + units.back().size;
            units.push_back(d);
        }
        _AudioAttributes attributes;
        getAudioAttributes(&attributes);
        attributes.totalFrames = units.size();
        getAudioSpec()->setAttributes(attributes);
    }
    int32_t getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc) override
    {
        if (auID >= units.size())
            return int32_t(0x80001010);
        *desc = units[auID];
        return 0;
    }
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool = false) override
    {
        return readFrom(bytes, buffer, numBytes, filePos, pBytesRead);
    }
};

// A video of count pictures of the given size: one GOP, 29.97 fps times, pictures back to back.
inline void addPictures(FakeVideoAsset& video, uint32_t count, uint32_t size, uint64_t frame = 900900)
{
    for (uint32_t i = 0; i < count; ++i) {
        _VideoAccessUnitDescriptor d;
        d.size = size;
        d.auID = i;
        d.duration = frame;
        d.numberOfFields = 2;
        d.FrameType = i == 0 ? 1 : 2;
        d.dts = i * frame;
        d.pts = (i + 1) * frame;
        d.picHeaderOffset = uint64_t(i) * size;
        d.gopInfo.gopSize = count;
        d.gopInfo.gopStartPTS = frame;
        d.gopInfo.gopEndPTS = (count + 1) * frame;
        video.units.push_back(d);
    }
    video.finish(count * frame);
}

constexpr uint64_t kGOPVideoFrame = 900900; // 29.97 frames per second

// A video of GOPs of the given picture counts, pictures in display order (no reordering), one
// sequence header; GOP n (1-based) answers getNthGOPDescriptor(n).
class FakeGOPVideo : public FakeVideoAsset {
public:
    static constexpr uint64_t kHeaders = 30;
    std::vector<uint64_t> gopFirst;

    explicit FakeGOPVideo(const std::vector<uint32_t>& gops, uint64_t stillGOP = 0, double frameRate = 29.97)
        : FakeVideoAsset(frameRate, 2)
    {
        uint64_t t = 0;
        uint32_t id = 0;
        for (size_t g = 0; g < gops.size(); ++g) {
            gopFirst.push_back(id);
            const uint64_t start = t;
            for (uint32_t i = 0; i < gops[g]; ++i, ++id, t += kGOPVideoFrame) {
                _VideoAccessUnitDescriptor d;
                d.size = 3000;
                d.auID = id;
                d.duration = kGOPVideoFrame;
                d.numberOfFields = 2;
                d.FrameType = i == 0 ? 1 : 2;
                d.dts = t;
                d.pts = t + kGOPVideoFrame;
                d.picHeaderOffset = kHeaders + uint64_t(id) * 3000;
                d.gopInfo.seqHeaderSize = 12;
                d.gopInfo.gopHeaderOffset = kHeaders + uint64_t(gopFirst.back()) * 3000;
                d.gopInfo.gopSize = gops[g];
                d.gopInfo.gopStartPTS = start + kGOPVideoFrame;
                d.gopInfo.gopEndPTS = start + kGOPVideoFrame + uint64_t(gops[g]) * kGOPVideoFrame;
                d.gopInfo.gopHeaderID = g + 1;
                d.gopInfo.gopHeaderFirstPicID = gopFirst.back();
                d.gopInfo.seqHeaderID = 1;
                if (stillGOP && g + 1 == stillGOP)
                    d.userData = 0x40000000; // a still
                units.push_back(d);
            }
        }
        // A sequence header with its extension and a GOP header, then the pictures.
        bytes = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x13, 0x88, 0xA8, 0x00, 0x00, 0x00, 0x01,
                 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40};
        bytes.resize(kHeaders + size_t(id) * 3000, 0);
        finish(t);
    }
    void setTimeCodeFormat(int32_t format)
    {
        _VideoParamHeader header;
        getVideoParamHeader(&header);
        header.videoAttributes.timeCodeFormat = format;
        setVideoParamHeader(header);
        _VideoAttributes attributes = header.videoAttributes;
        getVideoSpec()->setAttributes(attributes);
    }
    int32_t getNthGOPDescriptor(uint64_t n, _VideoAccessUnitDescriptor* desc) override
    {
        if (n == 0)
            n = 1;
        if (n > gopFirst.size())
            return kVideoAssetNoAccessUnit;
        *desc = units[gopFirst[n - 1]];
        return 0;
    }
};

// Twenty GOPs of twelve pictures whose reads past the first byte run into the given fault (the faults a
// multiplexer's worker meets without a code of their own).
struct FailingGOPVideo : FakeGOPVideo {
    std::function<void()> fail;
    FailingGOPVideo() : FakeGOPVideo(std::vector<uint32_t>(20, 12)) {}
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool raw = false) override
    {
        if (filePos > 0)
            fail();
        return FakeGOPVideo::read(buffer, numBytes, filePos, pBytesRead, raw);
    }
};

} // namespace MuxerTest
