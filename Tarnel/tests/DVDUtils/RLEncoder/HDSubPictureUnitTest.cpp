// The HD subpicture unit: its bytes for known command chains, sequence ordering and times, the
// refused requests, reading a unit back (and refusing broken ones without reading past them), and
// ffmpeg's DVD subtitle decoder (which reads the HD header and address command) showing a rendered
// subtitle's unit as the source picture.
#include "support/PaletteCodes.h"
#include "SubPictureTestBytes.h"
#include "../../M2V/M2VTestSupport.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DVDUtils/RLEncoder/CHDSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DVDUtils/RLEncoder/SubPictureUnit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes slice(const Bytes& b, size_t at, size_t n)
{
    return Bytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}

const uint8_t kPixels[5] = {1, 2, 3, 4, 5};

// Pixel data of 5 bytes and one sequence at frame 0: forced start, colour, contrast, area, HD
// address, end.
void fillExample(CHDSPUnit& unit)
{
    ASSERT_EQ(unit.SetPixelData(kPixels, 5), 0u);
    ASSERT_EQ(unit.AddForcedStartCmd(0), 0u);
    ASSERT_EQ(unit.AddColorContrastCmd(0, 0xF0E1D2C3u), 0u);
    ASSERT_EQ(unit.AddSetAreaCmd(0, _RECT{0, 101, 719, 479}), 0u);
    ASSERT_EQ(unit.AddDisplayAddressCmd(0, 0, 1234), 0u);
}

} // namespace

TEST(HDSPUnit, OneSequenceUnitByteForByte)
{
    CHDSPUnit unit(1);
    fillExample(unit);
    ASSERT_EQ(unit.Size(), 46u);
    EXPECT_EQ(unit.CommandSize(), 31u);
    Bytes out(50, 0xEE);
    EXPECT_EQ(unit.FillStruct(out.data(), 2), 2u + 45u); // past the end command, the pad not counted
    const Bytes b = slice(out, 2, 46);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[48], 0xEE);
    const Bytes expected = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x0F, // id, size 46, table at 15
        1, 2, 3, 4, 5,                                              // pixel data
        0x00, 0x00, 0x00, 0x00, 0x00, 0x0F,                         // time 0, next = own address
        0x00,                                                       // forced start
        0x03, 0xC3, 0xD2,                                           // colour: bytes 0 and 1 of the word
        0x04, 0xE1, 0xF0,                                           // contrast: bytes 2 and 3
        0x05, 0x00, 0x02, 0xCF, 0x06, 0x41, 0xDF,                   // area 0-719, top 101 stored as 100, 479
        0x86, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x04, 0xDC,       // addresses 0 + 10 and 1234 + 10
        0xFF,                                                       // end
        0xFF};                                                      // pad
    EXPECT_EQ(b, expected);
    EXPECT_EQ(unit.GetUnitSize(), 46u);
    EXPECT_EQ(unit.GetDCSQTA(), 15u);
}

TEST(HDSPUnit, SequencesInTimeOrderAndChained)
{
    CHDSPUnit unit(1);
    ASSERT_EQ(unit.SetPixelData(kPixels, 5), 0u);
    // Added out of order: the stop at frame 30 (tick 87) first, then the start at 0, then a colour
    // change at frame 30 again, which joins the stop's sequence before its end command.
    ASSERT_EQ(unit.AddStopCmd(30), 0u);
    ASSERT_EQ(unit.AddStartCmd(0), 0u);
    ASSERT_EQ(unit.AddColorContrastCmd(30, 0x11223344u), 0u);
    ASSERT_EQ(unit.Sequences().size(), 2u);
    EXPECT_EQ(unit.Sequences()[0].GetStartTime(), 0u);
    EXPECT_EQ(unit.Sequences()[1].GetStartTime(), 87u);
    std::vector<tDCCmd> codes;
    for (const CHDSP_DCCMD& c : unit.Sequences()[1].Commands())
        codes.push_back(c.GetCmdType());
    EXPECT_EQ(codes, (std::vector<tDCCmd>{eCMD_STOP, eCMD_SET_COLOR, eCMD_SET_CONTRAST, eCMD_END}));

    const Bytes b = unit.Bytes();
    ASSERT_EQ(b.size(), unit.Size());
    const uint32_t first = 15, second = first + 6 + 1 + 1; // start, end
    EXPECT_EQ(be32(b, first + 2), second);
    EXPECT_EQ(b[second + 1], 87);
    EXPECT_EQ(be32(b, second + 2), second); // the last points to itself
    EXPECT_EQ(b.size() % 2, 0u);

    // Adding the end command again changes nothing.
    CHDDCSQ sequence(5);
    ASSERT_EQ(sequence.AddCmd(eCMD_START, nullptr), 0u);
    ASSERT_EQ(sequence.AddCmd(eCMD_END, nullptr), 0u);
    EXPECT_EQ(sequence.Commands().size(), 2u);
    EXPECT_EQ(sequence.Size(), 8u);
}

TEST(HDSPUnit, FrameTimesAndTheirLimits)
{
    const struct {
        uint8_t ntsc;
        uint32_t frame;
        int64_t tick; // -1: refused
    } cases[] = {
        {1, 30, 87}, {0, 25, 87}, {1, 22347, 65535}, {1, 22348, -1}, {0, 18641, 65534}, {0, 18642, -1},
        {1, 0xFFFFFFFFu, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ntsc " << int(c.ntsc) << " frame " << c.frame);
        CHDSPUnit unit(c.ntsc);
        const uint32_t status = unit.AddStartCmd(c.frame);
        if (c.tick < 0) {
            // A time past 16 bits would wrap to an early tick: refused, nothing added.
            EXPECT_EQ(status, HDSPUnit::kSubPicErr);
            EXPECT_EQ(unit.AddColorContrastCmd(c.frame, 0), HDSPUnit::kSubPicErr);
            EXPECT_TRUE(unit.Sequences().empty());
        } else {
            ASSERT_EQ(status, 0u);
            ASSERT_EQ(unit.Sequences().size(), 1u);
            EXPECT_EQ(unit.Sequences()[0].GetStartTime(), uint16_t(c.tick));
        }
    }
}

TEST(HDSPUnit, RefusedRequestsLeaveTheUnitAsItWas)
{
    CHDSPUnit unit(0);
    // No pixel data: the sequence table follows the header.
    ASSERT_EQ(unit.SetPixelData(nullptr, 0), 0u);
    ASSERT_EQ(unit.AddStartCmd(0), 0u);
    EXPECT_EQ(unit.Bytes()[9], 10);
    EXPECT_EQ(unit.GetDCSQTA(), 10u);

    ASSERT_EQ(unit.SetPixelData(kPixels, 5), 0u);
    // A length without data would put undefined bytes on the disc.
    EXPECT_EQ(unit.SetPixelData(nullptr, 5), HDSPUnit::kSubPicErr);
    EXPECT_EQ(unit.PixelData(), Bytes(kPixels, kPixels + 5));

    const _RECT bad[] = {{-1, 0, 10, 10}, {0, 0, 4096, 10}, {10, 0, 9, 10}, {0, 10, 10, 9}};
    for (const _RECT& r : bad)
        EXPECT_EQ(unit.AddSetAreaCmd(0, r), HDSPUnit::kSubPicErr);
    EXPECT_EQ(unit.AddDisplayAddressCmd(0, 0xFFFFFFFFu, 0), HDSPUnit::kSubPicErr);
    CHDDCSQ sequence;
    EXPECT_EQ(sequence.AddCmd(tDCCmd(0x42), nullptr), HDSPUnit::kSubPicErr);
    EXPECT_EQ(sequence.AddCmd(eCMD_SET_COLOR, nullptr), HDSPUnit::kSubPicErr);
    EXPECT_EQ(sequence.Commands().size(), 1u); // the end command only
    EXPECT_EQ(unit.Sequences()[0].Commands().size(), 2u);
}

TEST(HDSPUnit, ChangeColorContrastParameterArea)
{
    CHDChangeColorContrastCommand command;
    EXPECT_EQ(command.AddLineControlInformation(20, 40), 1);
    EXPECT_EQ(command.AddPixelControlInformation(0, 100, 0x44332211u), 1);
    EXPECT_EQ(command.AddPixelControlInformation(0, 300, 0x88776655u), 2);
    EXPECT_EQ(command.AddPixelControlInformation(1, 5, 0), 0); // no such line
    EXPECT_EQ(command.GetPixelControlInformationCount(1), 0);
    EXPECT_EQ(command.GetPixelControlInformationCount(0), 2);
    EXPECT_EQ(command.Size(), 6u + 4 + 12);

    CHDSPUnit unit(1);
    ASSERT_EQ(unit.SetPixelData(kPixels, 4), 0u);
    ASSERT_EQ(unit.AddChangeColorContrastCmd(0, command), 0u);
    EXPECT_EQ(command.GetLineControlInformationCount(), 0); // emptied
    const Bytes b = unit.Bytes();
    const Bytes expected = {0x07, 0x00, 0x16,             // code, length word 22
                            0x00, 0x14, 0x20, 0x28,       // line 20-40, two pixel records
                            0x00, 0x64, 0x11, 0x22, 0x33, 0x44, // pixel 100 and its colour word
                            0x01, 0x2C, 0x55, 0x66, 0x77, 0x88, // pixel 300
                            0x0F, 0xFF, 0xFF, 0xFF,       // end code
                            0xFF};
    EXPECT_EQ(slice(b, 14 + 6, expected.size()), expected);
    EXPECT_EQ(b.size(), 14u + 6 + 23 + 1);
}

TEST(HDSPUnit, ReadFromGivesBackTheSameBytes)
{
    CHDSPUnit unit(1);
    fillExample(unit);
    ASSERT_EQ(unit.AddStopCmd(200), 0u);
    CHDChangeColorContrastCommand command;
    command.AddLineControlInformation(1, 2);
    command.AddPixelControlInformation(0, 3, 0x12345678u);
    ASSERT_EQ(unit.AddChangeColorContrastCmd(100, command), 0u);
    const Bytes written = unit.Bytes();

    CHDSPUnit read(1);
    size_t consumed = 0;
    ASSERT_EQ(read.ReadFrom(written.data(), written.size(), &consumed), 0u);
    EXPECT_EQ(consumed, written.size());
    EXPECT_EQ(read.Sequences().size(), 3u);
    EXPECT_EQ(read.Bytes(), written);

    // Two units one after the other in a file: each read leaves the file at the next.
    M2VTest::TempDir dir;
    const std::string path = (dir.path / "units.bin").string();
    {
        CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
        ASSERT_EQ(file.Write(written.data(), uint32_t(written.size())), 0);
        CHDSPUnit small(0);
        small.SetPixelData(kPixels, 1);
        small.AddStartCmd(0);
        const Bytes second = small.Bytes();
        ASSERT_EQ(file.Write(second.data(), uint32_t(second.size())), 0);
    }
    CStdFile file(path.c_str(), CStdFile::kModeRead);
    CHDSPUnit a(1), b(0), c(0);
    ASSERT_EQ(a.ReadFrom(file), 0u);
    EXPECT_EQ(a.Bytes(), written);
    ASSERT_EQ(b.ReadFrom(file), 0u);
    EXPECT_EQ(b.PixelData(), Bytes(kPixels, kPixels + 1));
    EXPECT_EQ(c.ReadFrom(file), HDSPUnit::kSubPicErr); // the end of the file
}

TEST(HDSPUnit, ReadFromRefusesBrokenUnits)
{
    CHDSPUnit unit(1);
    fillExample(unit);
    ASSERT_EQ(unit.AddStopCmd(30), 0u);
    const Bytes good = unit.Bytes(); // sequences at 15 and 45, the pad byte at 53
    ASSERT_EQ(be32(good, 17), 45u);
    ASSERT_EQ(good.size(), 54u);

    const auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no pixel data", with(6, {0, 0, 0, 10})},
        {"table past the unit", with(6, {0, 0, 1, 0})},
        {"size past the bytes", with(2, {0, 0, 1, 0})},
        {"cut short", slice(good, 0, 40)},
        {"unknown command code", with(21, {0x42})},
        {"chain past the unit", with(17, {0, 0, 2, 0})},
        {"chain backwards", with(47, {0, 0, 0, 15})},
        {"no end command", with(51, {0x01, 0x01, 0x01})},
        {"colour-change length past the unit", with(21, {0x07, 0x7F, 0xFF})},
        {"colour-change length below its word", with(21, {0x07, 0x00, 0x01})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHDSPUnit read(1);
        fillExample(read);
        EXPECT_EQ(read.ReadFrom(c.bytes.data(), c.bytes.size()), HDSPUnit::kSubPicErr);
        EXPECT_TRUE(read.Sequences().empty());
        EXPECT_EQ(read.GetPixelDataLength(), 0u);
    }
    CHDSPUnit read(1);
    EXPECT_EQ(read.ReadFrom(nullptr, 0), HDSPUnit::kSubPicErr);
}

// A rendered subtitle: white text on black in a 4-colour picture, coded by the subpicture coder,
// wrapped in the HD unit and read by ffmpeg's DVD subtitle decoder, gives back the coder's pixel codes.
TEST(HDSPUnit, FfmpegShowsARenderedSubtitle)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const uint32_t w = 200, h = 40;
    QImage picture(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    {
        QPainter p(&picture);
        p.fillRect(10, 10, 60, 20, Qt::white);
        p.fillRect(90, 5, 30, 30, QColor(128, 128, 128));
        p.fillRect(150, 12, 40, 16, QColor(64, 64, 64));
    }
    const RGBImageInfo info = RGBImageViewOf(picture);
    CSubPicRLEncoder encoder(576);
    ASSERT_EQ(encoder.ImportImage(info, false), 0);
    ASSERT_EQ(encoder.DoEncode(0, 16, 16), 0);

    CHDSPUnit unit(0);
    ASSERT_EQ(unit.SetPixelData(encoder.encodedData(), encoder.encodedSize()), 0u);
    ASSERT_EQ(unit.AddColorContrastCmd(0, 0xFFFF1032u), 0u); // codes 0-3 to palette 0-3, opaque
    ASSERT_EQ(unit.AddSetAreaCmd(0, _RECT{int32_t(encoder.areaXStart()), int32_t(encoder.areaYStart()),
                                          int32_t(encoder.areaXEnd()), int32_t(encoder.areaYEnd())}),
              0u);
    ASSERT_EQ(unit.AddDisplayAddressCmd(0, encoder.topFieldOffset(), encoder.bottomFieldOffset()), 0u);
    ASSERT_EQ(unit.AddStartCmd(0), 0u);
    ASSERT_EQ(unit.AddStopCmd(100), 0u);
    const Bytes ps = WrapSubPictureUnitInProgramStream(unit.Bytes());

    M2VTest::TempDir dir;
    const auto vob = dir.path / "hdsub.vob";
    std::ofstream(vob, std::ios::binary).write(reinterpret_cast<const char*>(ps.data()), std::streamsize(ps.size()));
    const auto rgb = dir.path / "decoded.rgb";
    const std::string command =
        "ffmpeg -v error -y -palette 000000,ff0000,00ff00,0000ff,0,0,0,0,0,0,0,0,0,0,0,0 -f mpeg -i '" +
        vob.string() + "' -f lavfi -i color=gray:s=720x576:r=25,format=rgb24 -filter_complex "
                       "'[1:v][0:s]overlay=format=rgb' -frames:v 3 -f rawvideo -pix_fmt rgb24 '" +
        rgb.string() + "'";
    ASSERT_EQ(M2VTest::run(command), 0);
    const auto frames = M2VTest::readFile(rgb);
    ASSERT_EQ(frames.size(), 3u * 720 * 576 * 3);
    const std::vector<int> decoded = TestFrames::paletteCodesAt(frames.data() + 2 * 720 * 576 * 3, 720, 16, 16, w, h);
    const std::vector<int> expected(encoder.pixelCodes().begin(), encoder.pixelCodes().end());
    EXPECT_EQ(decoded, expected);
}
