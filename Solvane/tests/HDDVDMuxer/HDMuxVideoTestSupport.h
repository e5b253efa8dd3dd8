// Shared helpers of the video input's tests: a video asset whose pictures and headers are laid out in
// memory GOP by GOP, and the packing loop that reads an input VOBU by VOBU as the packetizer would.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "Runtime/Log.h"
#include "../Muxer/MuxerFakeAssets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace HDMuxVideoTest {

constexpr uint64_t kNTSCFrame = 900900;
constexpr uint64_t kPALFrame = 1080000;

// One GOP of the test video.
struct GOPSpec {
    uint32_t pictures = 1;
    bool seqHeader = true;      // a sequence header and extension in front of the GOP header
    uint32_t lastFlags = 0;     // flags of the GOP's last picture (0x04000000: it ends with an end code)
    uint64_t stillLength = 0;   // a slideshow still of this length (one picture)
    bool gopHeader = true;
};

// Pictures of `pictureSize` bytes (a picture start code, then bytes that name the picture), each GOP
// with its headers in front; presentation times from `delay` on, in decode order = display order.
class LaidOutVideo : public MuxerTest::FakeVideoAsset {
public:
    static constexpr uint8_t kSeqHeader[12] = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x13, 0x88, 0xA8, 0x00};
    static constexpr uint8_t kSeqExt[10] = {0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};
    static constexpr uint8_t kGOPHeader[8] = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40};

    std::vector<uint64_t> gopHeaderAt; // file offset of each GOP's first header byte

    LaidOutVideo(const std::vector<GOPSpec>& gops, double rate = kFrameRate_2997i, uint32_t width = 720,
                 uint32_t pictureSize = 3000, int32_t format = 2)
        : FakeVideoAsset(rate, format)
    {
        setAssetFileType(format);
        const uint64_t frame = uint64_t(27000000.0 / rate);
        const uint64_t delay = 3 * frame;
        uint64_t t = delay;
        uint32_t id = 0;
        uint32_t seqHeaders = 0;
        uint64_t seqAt = 0;
        for (const GOPSpec& g : gops) {
            gopHeaderAt.push_back(bytes.size());
            if (g.seqHeader) {
                seqAt = bytes.size();
                bytes.insert(bytes.end(), std::begin(kSeqHeader), std::end(kSeqHeader));
                if (format == 2)
                    bytes.insert(bytes.end(), std::begin(kSeqExt), std::end(kSeqExt));
                ++seqHeaders;
            }
            const uint64_t gopAt = bytes.size();
            if (g.gopHeader)
                bytes.insert(bytes.end(), std::begin(kGOPHeader), std::end(kGOPHeader));
            const uint32_t firstID = id;
            const uint64_t length = g.stillLength ? g.stillLength : g.pictures * frame;
            for (uint32_t i = 0; i < g.pictures; ++i, ++id) {
                _VideoAccessUnitDescriptor d;
                d.auID = id;
                d.size = pictureSize;
                d.duration = g.stillLength ? g.stillLength : frame;
                d.numberOfFields = 2;
                d.FrameType = i == 0 ? 1 : 2;
                d.pts = t + i * frame;
                d.dts = d.pts - frame;
                d.picHeaderOffset = bytes.size();
                d.offset = i == 0 ? gopHeaderAt.back() : bytes.size();
                d.gopInfo.gopSize = g.pictures;
                d.gopInfo.gopStartPTS = t;
                d.gopInfo.gopEndPTS = t + length;
                d.gopInfo.seqHeaderOffset = seqAt;
                d.gopInfo.seqHeaderSize = sizeof kSeqHeader;
                d.gopInfo.gopHeaderOffset = g.gopHeader ? gopAt : 0;
                d.gopInfo.gopHeaderFirstPicID = firstID;
                if (g.stillLength)
                    d.userData = 0x40000000;
                const bool last = i + 1 == g.pictures;
                if (last)
                    d.userData |= g.lastFlags;
                units.push_back(d);
                // A picture start code, then bytes that name the picture (never 0, so no start code).
                bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0x00});
                for (uint32_t k = 4; k < pictureSize; ++k)
                    bytes.push_back(uint8_t(1 + (id + k) % 250));
                if (last && (g.lastFlags & 0x04000000)) {
                    const auto end = bytes.end() - 4;
                    end[0] = 0x00;
                    end[1] = 0x00;
                    end[2] = 0x01;
                    end[3] = 0xB7;
                }
            }
            t += length;
        }
        finish(t - delay);
        _VideoParamHeader h;
        getVideoParamHeader(&h);
        h.startPTS = delay;
        h.numSeqHeaders = seqHeaders;
        h.numGOPHeaders = uint32_t(gops.size());
        h.videoAttributes.frameWidth = int32_t(width);
        h.videoAttributes.frameHeight = rate == kFrameRate_25i ? 576 : 480;
        h.videoAttributes.timeCodeFormat = rate == kFrameRate_25i ? 4 : rate == kFrameRate_5994p ? 6 : 0;
        setVideoParamHeader(h);
        _VideoAttributes attributes = h.videoAttributes;
        getVideoSpec()->setAttributes(attributes);
    }
};

// The assertion lines that reach the log while it lives.
class LoggedAssertions {
public:
    LoggedAssertions()
    {
        m_old = Platform::setLogSink([this](const QString& line) {
            if (line.startsWith(QStringLiteral("TSAssert:"))) {
                ++count;
                if (count <= 5)
                    text += line.toStdString() + "\n";
            }
        });
    }
    ~LoggedAssertions() { Platform::setLogSink(m_old); }
    int count = 0;
    std::string text;

private:
    Platform::LogSink m_old;
};

// What the packetizer took from an input: every payload byte, and where each VOBU began in them.
struct Packed {
    std::vector<uint8_t> bytes;
    std::vector<size_t> vobuStarts;
    std::vector<double> vobuDurations;
    std::vector<uint32_t> vobuFrames;
    int packs = 0;
};

// Scans and packs VOBU by VOBU up to the end of the asset, each VOBU given the frames and time that
// are left; the payload sizes must add up to the units' sizes.
inline Packed packAll(CDVDVideoInput& input, uint32_t frames, double time, int maxVOBUs = 400)
{
    Packed out;
    std::vector<uint8_t> pack(2048);
    for (int vobu = 0; vobu < maxVOBUs && !input.IsMediaProcessingDone(); ++vobu) {
        CFrameSCRPair pair(frames, time);
        input.ResetEndOfRefFrameFlag();
        const int32_t status = input.ScanFramesForVOBU(&pair, false, false);
        EXPECT_TRUE(status == 0 || status == EOF_ERR) << std::hex << status;
        if (status != 0 && status != EOF_ERR)
            break;
        out.vobuStarts.push_back(out.bytes.size());
        out.vobuDurations.push_back(pair.GetSCR());
        out.vobuFrames.push_back(pair.GetFrameID());
        frames = frames > pair.GetFrameID() ? frames - pair.GetFrameID() : 0;
        time -= pair.GetSCR();
        for (int guard = 0; guard < 100000 && !input.IsCurrVOBUDone(); ++guard) {
            uint16_t stuffing = 0;
            const uint16_t payload = input.GetNextPayloadSize(stuffing);
            EXPECT_GT(payload, 0);
            uint32_t got = 0;
            const int32_t read = input.Read(pack.data(), payload, got);
            EXPECT_TRUE(read == 0 || read == NO_AU_AVAILABLE_ERR) << std::hex << read;
            EXPECT_EQ(got, payload);
            if (got != payload || payload == 0)
                return out;
            out.bytes.insert(out.bytes.end(), pack.begin(), pack.begin() + got);
            ++out.packs;
        }
        // Pieces of a still without bytes leave the sequence as the packetizer passes them.
        for (int guard = 0; guard < 1000; ++guard) {
            CAUDesc* unit = input.GetCurrentAUDescInVOBU(true);
            if (!unit || unit->GetCurrSize() != 0)
                break;
        }
        if (status == EOF_ERR && pair.GetFrameID() == 0)
            break;
    }
    return out;
}

} // namespace HDMuxVideoTest
