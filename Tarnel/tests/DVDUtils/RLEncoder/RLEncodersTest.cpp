// Run-length coding of subpicture pixel data and of index images: the code words byte for byte, the
// field layout and display area, the size limit, the decoder's round trip and mask rectangle, and
// ffmpeg's DVD subtitle decoder reading our fields back to the same pixels.
#include "support/PaletteCodes.h"
#include "../../M2V/M2VTestSupport.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DVDUtils/RLEncoder/SubPictureUnit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

// An ARGB word whose brightness gives the pixel code without the colour-key flag.
uint32_t wordForCode(int code)
{
    static const uint32_t words[4] = {0xFFFFFFFF, 0xFF808080, 0xFF404040, 0xFF000000};
    return words[code];
}

struct ArgbImage {
    ArgbImage(uint32_t w, uint32_t h, const std::vector<int>& codes) : words(codes.size())
    {
        for (size_t i = 0; i < codes.size(); ++i)
            words[i] = wordForCode(codes[i]);
        info.width = w;
        info.height = h;
        info.bitsPerPixel = 32;
        info.bytesPerPixel = 4;
        info.rowBytes = w * 4;
        info.pixels = reinterpret_cast<uint8_t*>(words.data());
        info.dataSize = uint32_t(words.size() * 4);
    }
    std::vector<uint32_t> words;
    RGBImageInfo info;
};

struct IndexImage {
    IndexImage(uint32_t w, uint32_t h, std::vector<uint8_t> values) : pixels(std::move(values))
    {
        info.width = w;
        info.height = h;
        info.bitsPerPixel = 8;
        info.bytesPerPixel = 1;
        info.rowBytes = w;
        info.pixels = pixels.data();
        info.dataSize = uint32_t(pixels.size());
    }
    std::vector<uint8_t> pixels;
    RGBImageInfo info;
};

std::vector<uint8_t> codedBytes(const CSubPicRLEncoder& e)
{
    return std::vector<uint8_t>(e.encodedData(), e.encodedData() + e.encodedSize());
}

// Rows of random runs (1 to maxRun pixels) of random values below `values`.
std::vector<uint8_t> randomRuns(uint32_t w, uint32_t h, int values, int maxRun, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size_t(w) * h) {
        const int value = int(rng() % uint32_t(values));
        const int run = 1 + int(rng() % uint32_t(maxRun));
        out.insert(out.end(), size_t(run), uint8_t(value));
    }
    out.resize(size_t(w) * h);
    return out;
}

// ffmpeg's DVD subtitle decoder on a program stream file: the unit's pixels overlaid on a grey
// 720 × 576 frame in RGB (palette entries 0 to 3 black, red, green, blue), read back as codes 0 to 3,
// -1 where the grey frame shows. The subtitle shows from the second frame on: the third is read.
std::vector<int> decodeWithFfmpeg(const std::filesystem::path& vob, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const auto rgb = vob.parent_path() / "decoded.rgb";
    const std::string command =
        "ffmpeg -v error -y -palette 000000,ff0000,00ff00,0000ff,0,0,0,0,0,0,0,0,0,0,0,0 -f mpeg -i '" +
        vob.string() + "' -f lavfi -i color=gray:s=720x576:r=25,format=rgb24 -filter_complex "
                       "'[1:v][0:s]overlay=format=rgb' -frames:v 3 -f rawvideo -pix_fmt rgb24 '" +
        rgb.string() + "'";
    if (M2VTest::run(command) != 0)
        return {};
    const auto frames = M2VTest::readFile(rgb);
    const size_t frameBytes = 720 * 576 * 3;
    if (frames.size() != 3 * frameBytes)
        return {};
    return TestFrames::paletteCodesAt(frames.data() + 2 * frameBytes, 720, x, y, w, h);
}

} // namespace

TEST(SubPicRLEncoder, CodeWordsOfOneRow)
{
    struct Case {
        const char* what;
        std::vector<int> codes;
        std::vector<uint8_t> row;
    };
    std::vector<int> longRun(300, 2);
    longRun.insert(longRun.end(), 10, 1);
    const Case cases[] = {
        {"codes 0 then 1", {0, 1}, {0x40, 0x00, 0x10}},
        {"one colour", std::vector<int>(8, 2), {0x00, 0x02}},
        {"empty colour", std::vector<int>(8, 0), {0x00, 0x00}},
        {"runs of 3, 4, 16, 64", [] {
             std::vector<int> v(3, 1);
             v.insert(v.end(), 4, 2);
             v.insert(v.end(), 16, 3);
             v.insert(v.end(), 64, 1);
             v.push_back(0);
             return v;
         }(),
         // 1101 | 0001 0010 | 0000 0100 0011 | 0000 0001 0000 0001 | end of line 0, padded
         {0xD1, 0x20, 0x43, 0x01, 0x01, 0x00, 0x00}},
        // 255 as 000000 11111111 10, the remaining 45 as 0000 101101 10, then the end of line.
        {"300 pixels of code 2", longRun, {0x03, 0xFE, 0x0B, 0x60, 0x00, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArgbImage image(uint32_t(c.codes.size()), 1, c.codes);
        CSubPicRLEncoder encoder(480);
        ASSERT_EQ(encoder.ImportImage(image.info, false), 0);
        ASSERT_EQ(encoder.DoEncode(0, 0, 0), 0);
        std::vector<uint8_t> expected = {0x00, 0x00};
        expected.insert(expected.end(), c.row.begin(), c.row.end());
        expected.insert(expected.end(), {0x00, 0x00}); // the bottom field has no rows
        EXPECT_EQ(codedBytes(encoder), expected);
        EXPECT_EQ(encoder.topFieldOffset(), 2u);
        EXPECT_EQ(encoder.bottomFieldOffset(), 2u + c.row.size() + 2u);
    }
}

TEST(SubPicRLEncoder, ImportMapsColoursToCodes)
{
    struct Case {
        uint32_t word;
        bool key;
        uint8_t code;
    };
    const Case cases[] = {
        {0xFFFFFFFF, true, 0},  {0xFF000000, true, 3},  {0xFFFF0000, true, 2}, {0xFF0000FF, true, 1},
        {0xFF808080, false, 1}, {0xFFFFFFFF, false, 0}, {0xFF7F7F7F, false, 2}, {0xFF3F3F3F, false, 3},
    };
    for (const Case& c : cases) {
        RGBImageInfo info;
        uint32_t word = c.word;
        info.width = info.height = 1;
        info.bitsPerPixel = 32;
        info.rowBytes = 4;
        info.pixels = reinterpret_cast<uint8_t*>(&word);
        CSubPicRLEncoder encoder(480);
        ASSERT_EQ(encoder.ImportImage(info, c.key), 0);
        EXPECT_EQ(encoder.pixelCodes().at(0), c.code) << std::hex << c.word << " key " << c.key;
    }
}

// A layer of opaque and cleared pixels imported on its own gives the codes of the white frame it is
// drawn onto (as a picture is drawn, source over), wherever it lies, clipped at every edge; a layer
// with a partly transparent pixel is refused, and nothing is imported.
TEST(SubPicRLEncoder, ALayerImportsAsTheWhiteFrameItIsDrawnOnto)
{
    QImage layer(37, 13, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const QRgb inks[] = {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if ((x * 7 + y * 3) % 5 != 0) // runs of every length, cleared pixels between them
                layer.setPixel(x, y, inks[size_t((x / 3 + y) % 6)]);
    const QPoint places[] = {{100, 200}, {0, 0}, {-5, 10}, {700, 570}, {690, -4}, {-50, -50}, {720, 100}};
    for (const bool key : {false, true})
        for (const QPoint at : places) {
            QImage frame(720, 576, QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::white);
            {
                QPainter p(&frame);
                p.drawImage(at, layer);
            }
            CSubPicRLEncoder whole(576), alone(576);
            ASSERT_EQ(whole.ImportImage(RGBImageViewOf(frame), key), 0);
            ASSERT_EQ(alone.ImportLayer(720, 576, RGBImageViewOf(layer), at.x(), at.y(), key), 0);
            EXPECT_EQ(alone.pixelCodes(), whole.pixelCodes()) << at.x() << "," << at.y() << " key " << key;
            ASSERT_EQ(whole.DoEncode(0, 0, 0), 0);
            ASSERT_EQ(alone.DoEncode(0, 0, 0), 0);
            EXPECT_EQ(std::vector<uint8_t>(alone.encodedData(), alone.encodedData() + alone.encodedSize()),
                      std::vector<uint8_t>(whole.encodedData(), whole.encodedData() + whole.encodedSize()));
        }
    QImage faint = layer;
    faint.setPixel(20, 6, qPremultiply(qRgba(0, 0, 0, 128)));
    CSubPicRLEncoder refused(576);
    EXPECT_EQ(refused.ImportLayer(720, 576, RGBImageViewOf(faint), 100, 200, false), CSubPicRLEncoder::kPartlyTransparent);
    EXPECT_TRUE(refused.pixelCodes().empty());
    // A partly transparent pixel off the frame is not drawn: the layer is imported.
    EXPECT_EQ(refused.ImportLayer(720, 576, RGBImageViewOf(faint), 700, 200, false), 0);
}

TEST(SubPicRLEncoder, FieldsAreaAndLimits)
{
    // Rows alternate in code so that each field is one colour: top rows code 1, bottom rows code 2.
    std::vector<int> codes;
    for (int row = 0; row < 576; ++row)
        codes.insert(codes.end(), 16, row % 2 ? 2 : 1);
    ArgbImage image(16, 576, codes);

    CSubPicRLEncoder pal(576);
    ASSERT_EQ(pal.ImportImage(image.info, false), 0);
    ASSERT_EQ(pal.DoEncode(2, 8, 100), 0);
    EXPECT_EQ(pal.height(), 475u);
    EXPECT_EQ(pal.areaXStart(), 8u);
    EXPECT_EQ(pal.areaXEnd(), 23u);
    EXPECT_EQ(pal.areaYStart(), 102u);
    EXPECT_EQ(pal.areaYEnd(), 574u);
    // Top field rows 2, 4, ... 474 (237 rows), bottom rows 3, 5, ... 473 (236 rows), 2 bytes each.
    EXPECT_EQ(pal.bottomFieldOffset(), 2u + 237 * 2 + 2);
    EXPECT_EQ(pal.encodedSize(), pal.bottomFieldOffset() + 236 * 2);
    const auto bytes = codedBytes(pal);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[pal.bottomFieldOffset() + 1], 0x02);

    CSubPicRLEncoder empty(480);
    EXPECT_EQ(empty.DoEncode(0, 0, 0), RLCoding::kInvalidPtrErr);
    RGBImageInfo noPixels;
    EXPECT_EQ(empty.ImportImage(noPixels, false), RLCoding::kInvalidPtrErr);

    // Alternating codes on every pixel: 4 bits a pixel, far past the 100,000 bytes of a unit.
    std::vector<int> noise(720 * 576);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = int((i + i / 720) % 4);
    ArgbImage big(720, 576, noise);
    CSubPicRLEncoder full(576);
    ASSERT_EQ(full.ImportImage(big.info, false), 0);
    EXPECT_EQ(full.DoEncode(0, 0, 0), RLCoding::kInvalidPtrErr);
    EXPECT_GT(full.encodedSize(), RLCoding::kSubPicDataLimit);
    EXPECT_LE(full.encodedSize(), RLCoding::kSubPicBufferSize);
}

TEST(SubPicRLEncoder, FfmpegDecodesTheFieldsToTheSamePixels)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const uint32_t w = 360, h = 24;
    const auto values = randomRuns(w, h, 4, 300, 51);
    const std::vector<int> codes(values.begin(), values.end());
    ArgbImage image(w, h, codes);
    CSubPicRLEncoder encoder(576);
    ASSERT_EQ(encoder.ImportImage(image.info, false), 0);
    ASSERT_EQ(encoder.DoEncode(0, 16, 16), 0);
    const auto unit = MakeSubPictureUnit(encoder, SubPictureDisplay{});
    ASSERT_FALSE(unit.empty());
    const auto ps = WrapSubPictureUnitInProgramStream(unit);

    M2VTest::TempDir dir;
    const auto vob = dir.path / "sub.vob";
    std::ofstream(vob, std::ios::binary).write(reinterpret_cast<const char*>(ps.data()), std::streamsize(ps.size()));
    EXPECT_EQ(decodeWithFfmpeg(vob, 16, 16, w, h), codes);
    // Just outside the area: the grey frame.
    EXPECT_EQ(decodeWithFfmpeg(vob, 15, 16 + h, 1, 1), std::vector<int>{-1});
}

TEST(SubPicRLEncoder, ToolCodesAFourColourPngThatFfmpegReadsBack)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    M2VTest::TempDir dir;
    const uint32_t w = 200, h = 40;
    const auto values = randomRuns(w, h, 4, 70, 4);
    QImage png(int(w), int(h), QImage::Format_RGB32);
    for (uint32_t i = 0; i < w * h; ++i)
        png.setPixel(int(i % w), int(i / w), wordForCode(values[i]));
    const QString picture = QString::fromStdString((dir.path / "four.png").string());
    ASSERT_TRUE(png.save(picture, "PNG"));
    const auto fields = dir.path / "four.rle", vob = dir.path / "four.vob";
    ASSERT_EQ(M2VTest::run(std::string(STILL_ENCODE_TOOL) + " spu --pal -x 16 -y 16 --vob '" + vob.string() + "' '" +
                           picture.toStdString() + "' '" + fields.string() + "' >/dev/null 2>&1"),
              0);
    EXPECT_FALSE(M2VTest::readFile(fields).empty());
    EXPECT_EQ(decodeWithFfmpeg(vob, 16, 16, w, h), std::vector<int>(values.begin(), values.end()));
}

TEST(RLEncoder, CodeOfKnownRows)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> pixels;
        int bits;
        bool lineEnds;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // 1 11 00000101 | 100000000000000 00000111 | padding
        {"row 5 5 5 7 with line ends", {5, 5, 5, 7}, 8, true, {0xE0, 0xB0, 0x00, 0x01, 0xC0}},
        // Run codes of 1, 2 and 255 without line ends, each followed by the value bit 1.
        {"run of 1", {1}, 1, false, {0x40}},
        {"run of 2", {1, 1}, 1, false, {0xD0}},
        {"run of 4", {1, 1, 1, 1}, 1, false, {0xA4}},
        {"run of 255", std::vector<uint8_t>(255, 1), 1, false, {0x81, 0xFF}},
        // Values are taken masked: 0xF3 at 2 bits is 3.
        {"masked value", {0xF3}, 2, false, {0x60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexImage image(uint32_t(c.pixels.size()), 1, c.pixels);
        CRLEncoder encoder;
        ASSERT_EQ(encoder.DoEncode(&image.info, c.bits, c.lineEnds, false), 0);
        EXPECT_EQ(std::vector<uint8_t>(encoder.outputBuffer(), encoder.outputBuffer() + encoder.encodedLength()),
                  c.expected);
    }
}

TEST(RLEncoder, RowsPastTheDataAreRefused)
{
    IndexImage image(8, 4, std::vector<uint8_t>(32, 1));
    image.info.rowBytes = 12; // the last row would end at byte 44 of 32
    CRLEncoder encoder;
    EXPECT_EQ(encoder.DoEncode(&image.info, 1, true, false), RLCoding::kInvalidPtrErr);
    EXPECT_EQ(encoder.encodedLength(), 0u);
}

TEST(RLEncoder, DecoderRoundTripsEveryChoice)
{
    const uint32_t w = 37, h = 11;
    for (int bits : {1, 2, 4, 8}) {
        for (bool lineEnds : {true, false}) {
            for (bool remap : {false, true}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, line ends " << lineEnds << ", remap " << remap);
                // Values above the mask too, and runs past 255 when the picture allows them.
                auto values = randomRuns(w, h, 1 << std::min(bits, 5), lineEnds ? 40 : 300, uint32_t(bits * 7 + lineEnds));
                values[3] = 0xFF;
                IndexImage image(w, h, values);
                CRLEncoder encoder;
                ASSERT_EQ(encoder.DoEncode(&image.info, bits, lineEnds, remap), 0);
                std::vector<uint8_t> decoded(size_t(w) * h, 0xEE);
                IndexImage out(w, h, decoded);
                CRLDecoder decoder;
                ASSERT_EQ(decoder.DoDecode(encoder.outputBuffer(), encoder.encodedLength(), bits, &out.info, lineEnds,
                                           remap),
                          0);
                for (auto& v : values)
                    v &= uint8_t((1u << bits) - 1);
                EXPECT_EQ(out.pixels, values);

                // Cut short, the same data is refused without writing past the picture.
                if (encoder.encodedLength() > 2) {
                    IndexImage cut(w, h, std::vector<uint8_t>(size_t(w) * h));
                    EXPECT_EQ(decoder.DoDecode(encoder.outputBuffer(), encoder.encodedLength() / 2, bits, &cut.info,
                                               lineEnds, remap),
                              RLCoding::kGeneralErr);
                }
            }
        }
    }
}

TEST(RLDecoder, MaskRectangle)
{
    const uint32_t w = 20, h = 6;
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    std::fill_n(mask.begin() + 3 * w + 5, 10, 1);
    // A second run on a later row widens left and right and moves the bottom.
    std::vector<uint8_t> two = mask;
    two[5 * w + 2] = 1;
    two[4 * w + 17] = 1;
    struct Case {
        std::vector<uint8_t> pixels;
        RLMaskRect expected;
    };
    const Case cases[] = {
        {mask, {3, 5, 4, 15}},
        {two, {3, 2, 6, 18}},
        {std::vector<uint8_t>(size_t(w) * h, 0), {0, int16_t(w), 0, 0}},
    };
    for (const Case& c : cases) {
        for (bool lineEnds : {true, false}) {
            IndexImage image(w, h, c.pixels);
            CRLEncoder encoder;
            ASSERT_EQ(encoder.DoEncode(&image.info, 1, lineEnds, false), 0);
            CRLDecoder decoder;
            const RLMaskRect r = decoder.GetMaskRect(encoder.outputBuffer(), encoder.encodedLength(), &image.info, lineEnds);
            EXPECT_EQ(r.top, c.expected.top) << lineEnds;
            EXPECT_EQ(r.left, c.expected.left) << lineEnds;
            EXPECT_EQ(r.bottom, c.expected.bottom) << lineEnds;
            EXPECT_EQ(r.right, c.expected.right) << lineEnds;
        }
    }
}

TEST(RLDecoder, RunPastTheRowIsCutAtItsEnd)
{
    // 8 bits with line ends, a 4-pixel row: a run of 255 of value 9, then nothing more.
    RLBitWriter writer;
    writer.putBits(0x40, 7);
    writer.putBits(0xFF, 8);
    writer.putBits(9, 8);
    writer.putBits(0, 16);
    IndexImage out(4, 1, std::vector<uint8_t>(4, 0));
    CRLDecoder decoder;
    EXPECT_EQ(decoder.DoDecode(writer.bytes().data(), writer.byteLength(), 8, &out.info, true, false), 0);
    EXPECT_EQ(out.pixels, std::vector<uint8_t>(4, 9));
}
