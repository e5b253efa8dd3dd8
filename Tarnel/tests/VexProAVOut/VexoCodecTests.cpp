// The frame compressor and decompressor over DV: raster mapping of SD pictures onto device rasters,
// refusal of rasters a codec cannot write, and pictures checked with ffmpeg and the shared luma tool.
#include "M2V/M2VTestSupport.h"
#include "VexProAVOut/VexoCodec.h"
#include "VexoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

uint32_t fourCC(const char* s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

VexoVideoBuffer::Ptr makeBuffer(int width, int height, std::optional<VexoFieldInfo> fiel = std::nullopt)
{
    VexoImageDescription d = VexoVideoBuffer::imageDescriptionForPixelType(k2vuy, width, height);
    d.fiel = fiel;
    return VexoVideoBuffer::bufferForImageDescription(d);
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// A picture of ffmpeg's testsrc2 as '2vuy' rows.
std::vector<uint8_t> testPicture(const M2VTest::TempDir& dir, int width, int height)
{
    const std::string raw = (dir.path / "picture.uyvy").string();
    EXPECT_EQ(0, M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc2=s=" + std::to_string(width) + "x"
                              + std::to_string(height) + " -frames:v 1 -pix_fmt uyvy422 -f rawvideo '" + raw + "'"));
    return M2VTest::readFile(raw);
}

} // namespace

TEST(VexoCompressor, MapsSDRastersOntoTheDevice)
{
    struct Case {
        int width, height;
        std::optional<VexoFieldInfo> fiel;
        const char* codec;
        VexoRect device;
        VexoRect source;
        int quality;
    };
    const Case cases[] = {
        { 720, 486, std::nullopt, "dvc ", { 0, 0, 720, 480 }, { 0, 4, 720, 484 }, 1024 },
        { 720, 243, std::nullopt, "dvc ", { 0, 0, 720, 480 }, { 0, 2, 720, 242 }, 127 },
        { 720, 480, std::nullopt, "dvc ", { 0, 0, 720, 480 }, { 0, 0, 720, 480 }, 1024 },
        { 720, 576, VexoFieldInfo { 2, 9 }, "dvcp", { 0, 0, 720, 576 }, { 0, -1, 720, 575 }, 1024 },
        { 720, 576, VexoFieldInfo { 2, 14 }, "dvcp", { 0, 0, 720, 576 }, { 0, 0, 720, 576 }, 1024 },
        { 960, 540, std::nullopt, "dvc ", { 0, 0, 720, 480 }, { 0, 0, 960, 540 }, 127 },
    };
    for (const Case& c : cases) {
        VexoVideoBuffer::Ptr buffer = makeBuffer(c.width, c.height, c.fiel);
        VexoCompressor::Ptr compressor = VexoCompressor::sequenceForVideoBuffer(*buffer, c.device, fourCC(c.codec));
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(c.source, compressor->sourceRect());
        EXPECT_EQ(c.quality, compressor->spatialQuality());
        ASSERT_TRUE(compressor->hasSequence());
        EXPECT_EQ(c.device.bottom == 480 ? 120000 : 144000, compressor->maxCompressionSize());
        const VexoImageDescription d = compressor->imageDescription();
        EXPECT_EQ(fourCC(c.codec), d.cType);
        EXPECT_EQ(c.device.right, d.width);
        EXPECT_EQ(c.device.bottom, d.height);
        compressor->compressFrameFromVideoBuffer(*buffer);
        EXPECT_EQ(compressor->maxCompressionSize(), buffer->compressedSize());
        EXPECT_EQ(fourCC(c.codec), buffer->compressedFormat());
    }
}

// A raster the codec cannot write is reported with its format; no frame, short or otherwise, is written.
TEST(VexoCompressor, RefusesRastersItCannotMap)
{
    VexoVideoBuffer::Ptr buffer = makeBuffer(720, 480);
    struct Case {
        const char* codec;
        VexoRect device;
    };
    for (const Case c : { Case { "dvc ", { 0, 0, 720, 576 } }, Case { "dvcp", { 0, 0, 640, 480 } }, Case { "avc1", { 0, 0, 720, 480 } } }) {
        VexoLogCapture log(0);
        VexoCompressor::Ptr compressor = VexoCompressor::sequenceForVideoBuffer(*buffer, c.device, fourCC(c.codec));
        EXPECT_FALSE(compressor->hasSequence()) << c.codec;
        EXPECT_TRUE(log.contains("'" + std::string(c.codec) + "'")) << "the log names the format " << c.codec;
        buffer->setCompressedSize(12345);
        compressor->compressFrameFromVideoBuffer(*buffer);
        EXPECT_EQ(0, buffer->compressedSize()) << c.codec;
    }
}

// The coded frames are real DV: ffmpeg decodes them to the source picture (shared luma tool), the
// 486-line picture loses its top 4 and bottom 2 lines, and the upper-field-first 576-line picture
// moves down one line.
TEST(VexoCompressor, FramesDecodeWithFFmpegToTheSourcePicture)
{
    ASSERT_TRUE(M2VTest::haveFFmpeg());
    M2VTest::TempDir dir;
    struct Case {
        const char* codec;
        int height;
        int deviceHeight;
    };
    for (const Case c : { Case { "dvc ", 480, 480 }, Case { "dvcp", 576, 576 }, Case { "dv5n", 480, 480 } }) {
        SCOPED_TRACE(c.codec);
        const std::vector<uint8_t> picture = testPicture(dir, 720, c.height);
        VexoVideoBuffer::Ptr buffer = makeBuffer(720, c.height, VexoFieldInfo { 2, 14 });
        ASSERT_EQ(picture.size(), size_t(buffer->dataSize()));
        std::memcpy(buffer->baseAddress(), picture.data(), picture.size());
        VexoCompressor::Ptr compressor
            = VexoCompressor::sequenceForVideoBuffer(*buffer, { 0, 0, 720, c.deviceHeight }, fourCC(c.codec));
        compressor->compressFrameFromVideoBuffer(*buffer);
        ASSERT_GT(buffer->compressedSize(), 0);
        const std::string dv = (dir.path / "frame.dv").string();
        writeFile(dv, buffer->compressedBuffer(), size_t(buffer->compressedSize()));
        const std::string probe = M2VTest::runCapture("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + dv + "'");
        EXPECT_EQ("dvvideo,720," + std::to_string(c.height) + "\n", probe);
        const std::string reference = (dir.path / "reference.nut").string();
        ASSERT_EQ(0, M2VTest::run("ffmpeg -v error -y -f rawvideo -pix_fmt uyvy422 -s 720x" + std::to_string(c.height)
                                  + " -i '" + (dir.path / "picture.uyvy").string() + "' -c:v rawvideo '" + reference + "'"));
        const std::string luma = M2VTest::runCapture("/work/shared/tools/psnr '" + dv + "' '" + reference + "'");
        EXPECT_GT(std::atof(luma.c_str()), 30.0) << luma;

        // Our decompressor reads the same frame back into a '2vuy' port.
        VexoVideoBuffer::Ptr port = makeBuffer(720, c.height);
        VexoDecompressor::Ptr decompressor = VexoDecompressor::sequenceForImageDescription(compressor->imageDescription(), port, false);
        ASSERT_TRUE(decompressor->hasSequence());
        ASSERT_EQ(0, decompressor->decompressFrameData(buffer->compressedBuffer(), size_t(buffer->compressedSize())));
        EXPECT_GT(M2VTest::psnr(std::vector<uint8_t>(port->baseAddress(), port->baseAddress() + port->dataSize()), picture), 30.0);
    }

    struct Shift {
        int height;
        std::optional<VexoFieldInfo> fiel;
        const char* codec;
        int deviceHeight;
        int firstWhite, whiteLines; // in the decoded frame
    };
    // Lines 0..9 of the source white, the rest black.
    for (const Shift s : { Shift { 486, std::nullopt, "dvc ", 480, 0, 6 }, Shift { 576, VexoFieldInfo { 2, 9 }, "dvcp", 576, 1, 10 },
                           Shift { 576, VexoFieldInfo { 2, 14 }, "dvcp", 576, 0, 10 } }) {
        SCOPED_TRACE(std::to_string(s.height) + " " + s.codec);
        VexoVideoBuffer::Ptr buffer = makeBuffer(720, s.height, s.fiel);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < buffer->rowBytes(); x += 4)
                std::memcpy(buffer->baseAddress() + y * buffer->rowBytes() + x, "\x80\xEB\x80\xEB", 4);
        VexoCompressor::Ptr compressor = VexoCompressor::sequenceForVideoBuffer(*buffer, { 0, 0, 720, s.deviceHeight }, fourCC(s.codec));
        compressor->compressFrameFromVideoBuffer(*buffer);
        const std::string dv = (dir.path / "shift.dv").string();
        writeFile(dv, buffer->compressedBuffer(), size_t(buffer->compressedSize()));
        const std::string raw = (dir.path / "shift.uyvy").string();
        ASSERT_EQ(0, M2VTest::run("ffmpeg -v error -y -i '" + dv + "' -pix_fmt uyvy422 -f rawvideo '" + raw + "'"));
        const std::vector<uint8_t> decoded = M2VTest::readFile(raw);
        ASSERT_EQ(size_t(720 * 2 * s.deviceHeight), decoded.size());
        // Count the white lines at the top, away from the block edges that DV blurs.
        int first = -1, white = 0;
        for (int y = 0; y < 20; ++y)
            if (decoded[size_t(y) * 1440 + 360 * 2 + 1] > 128) {
                first = first < 0 ? y : first;
                ++white;
            }
        EXPECT_EQ(s.firstWhite, first);
        EXPECT_EQ(s.whiteLines, white);
    }
}

TEST(VexoDecompressor, WithoutSequenceEveryFrameFails)
{
    VexoLogCapture log(0);
    EXPECT_EQ(0u, VexoDecompressor::chooseCodecForFormat(vexoFourCC("zzzz")));
    EXPECT_TRUE(log.contains("couldn't find codec for 'zzzz'!"));
    EXPECT_EQ(vexoFourCC("dvc "), VexoDecompressor::chooseCodecForFormat(vexoFourCC("dvc ")));
    VexoImageDescription d = VexoVideoBuffer::imageDescriptionForPixelType(vexoFourCC("zzzz"), 720, 480);
    VexoDecompressor::Ptr none = VexoDecompressor::sequenceForImageDescription(d, makeBuffer(720, 480), true);
    const uint8_t data[4] = {};
    EXPECT_EQ(VexoDecompressor::kNoSequence, none->decompressFrameData(data, sizeof data));
    VexoCompletionRecord completion;
    EXPECT_EQ(VexoDecompressor::kNoSequence, none->decompressFrameData(data, sizeof data, 0, &completion, nullptr));
    EXPECT_TRUE(log.contains("seqID not set up! 2"));
    VexoDecompressor::Ptr noPort = VexoDecompressor::sequenceForImageDescription(d, nullptr, true, vexoFourCC("dvc "));
    EXPECT_TRUE(log.contains("given nil port!"));
    EXPECT_EQ(VexoDecompressor::kNoSequence, noPort->decompressFrameData(data, sizeof data));

    // A damaged frame is a codec error, reported through the completion record as well.
    VexoImageDescription dv = VexoVideoBuffer::imageDescriptionForPixelType(vexoFourCC("dvc "), 720, 480);
    VexoDecompressor::Ptr decompressor = VexoDecompressor::sequenceForImageDescription(dv, makeBuffer(360, 240), true);
    ASSERT_TRUE(decompressor->hasSequence());
    struct Seen {
        int calls = 0;
        int16_t result = 0;
    } seen;
    completion.proc = [](int16_t result, int16_t, void* refcon) {
        auto* s = static_cast<Seen*>(refcon);
        ++s->calls;
        s->result = result;
    };
    completion.refcon = &seen;
    std::vector<uint8_t> garbage(1000, 0x5A);
    EXPECT_EQ(VexoDecompressor::kCodecError, decompressor->decompressFrameData(garbage.data(), garbage.size(), 0, &completion, nullptr));
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(VexoDecompressor::kCodecError, seen.result);
}
