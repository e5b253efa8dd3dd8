// Subpicture units: the byte layout of a written unit, the sequence chain, the 16-bit start times,
// and ffmpeg's DVD subtitle decoder reading units (in a hand-assembled program stream) back at the
// right times and with the right pixels.
#include "DiscTestSupport.h"
#include "../../../Tarnel/tests/support/PaletteCodes.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DVDUtils/RLEncoder/SubPictureUnit.h"
#include "ToolRunner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace {

uint32_t Get16(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes.at(at)) << 8 | bytes.at(at + 1);
}

// The usual caller: colours, area, addresses and start at frame 0, the stop later.
void AddDisplay(CSPUnit& unit, uint32_t stopFrame)
{
    ASSERT_EQ(unit.AddColorContrastCmd(0, 0xFFF03210u), 0u);
    ASSERT_EQ(unit.AddSetAreaCmd(0, _RECT{16, 51, 115, 60}), 0u);
    ASSERT_EQ(unit.AddDisplayAddressCmd(0, 0, 50), 0u);
    ASSERT_EQ(unit.AddStartCmd(0), 0u);
    ASSERT_EQ(unit.AddStopCmd(stopFrame), 0u);
}

} // namespace

TEST(SPUnit, LayoutOfAWrittenUnit)
{
    struct Case {
        const char* what;
        bool ntsc;
        uint32_t pixelBytes;
        uint32_t stopTime;
        uint32_t size; // SPDSZ
    };
    const Case cases[] = {
        {"NTSC, even", true, 100, 439, 134},  // 150 × 3003 ÷ 1024
        {"NTSC, odd: one pad byte", true, 101, 439, 136},
        {"PAL", false, 100, 527, 134},        // 150 × 225 ÷ 64
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSPUnit unit(c.ntsc);
        std::vector<uint8_t> pixels(c.pixelBytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7 + 1);
        ASSERT_EQ(unit.SetPixelData(pixels.data(), uint32_t(pixels.size())), 0u);
        AddDisplay(unit, 150);
        ASSERT_EQ(unit.Size(), c.size);

        // Written at an offset into a larger buffer: nothing before or after the unit is touched.
        std::vector<uint8_t> buffer(c.size + 10, 0xAA);
        const uint32_t end = unit.FillStruct(buffer.data(), 5);
        const std::vector<uint8_t> bytes(buffer.begin() + 5, buffer.begin() + 5 + c.size);
        EXPECT_EQ(buffer[4], 0xAA);
        EXPECT_EQ(buffer[5 + c.size], 0xAA);
        const uint32_t dcsqta = 4 + c.pixelBytes;
        EXPECT_EQ(Get16(bytes, 0), c.size);
        EXPECT_EQ(Get16(bytes, 2), dcsqta);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bytes.begin() + 4));
        // First sequence: time 0, 24 bytes, pointing at the second.
        EXPECT_EQ(Get16(bytes, dcsqta), 0u);
        EXPECT_EQ(Get16(bytes, dcsqta + 2), dcsqta + 24);
        const std::vector<uint8_t> commands(bytes.begin() + dcsqta + 4, bytes.begin() + dcsqta + 24);
        const std::vector<uint8_t> expected = {
            0x03, 0x10, 0x32,                   // SET_COLOR: bits 7-0, 15-8
            0x04, 0xF0, 0xFF,                   // SET_CONTR: bits 23-16, 31-24
            0x05, 0x01, 0x00, 0x73, 0x03, 0x20, 0x3C, // SET_DAREA 16-115, lines 50 (51 made even)-60
            0x06, 0x00, 0x04, 0x00, 0x36,       // SET_DSPXA: field offsets + 4
            0x01,                               // STA_DSP
            0xFF};
        EXPECT_EQ(commands, expected);
        // Second and last sequence: the stop time, pointing at itself.
        const uint32_t second = dcsqta + 24;
        EXPECT_EQ(Get16(bytes, second), c.stopTime);
        EXPECT_EQ(Get16(bytes, second + 2), second);
        EXPECT_EQ(bytes[second + 4], 0x02);
        EXPECT_EQ(bytes[second + 5], 0xFF);
        EXPECT_EQ(end, 5 + second + 6);
        if (c.size > second + 6) {
            EXPECT_EQ(bytes[second + 6], 0xFF);
        }
    }
}

TEST(SPUnit, SequencesStayInTimeOrderAndCommandsInTheOrderAdded)
{
    CSPUnit unit(1);
    // Added out of order: frame 700 (time 2052), frame 1 (time 2), frame 0 (time 0).
    ASSERT_EQ(unit.AddStopCmd(700), 0u);
    ASSERT_EQ(unit.AddStartCmd(1), 0u);
    ASSERT_EQ(unit.AddForcedStartCmd(0), 0u);
    std::vector<uint16_t> times;
    for (const CDCSQ& sequence : unit.Sequences())
        times.push_back(sequence.GetStartTime());
    EXPECT_EQ(times, (std::vector<uint16_t>{0, 2, 2052}));
    EXPECT_EQ(unit.FindSequenceIndex(2, 0), 1);
    EXPECT_EQ(unit.FindSequenceIndex(1, 0), -1);
    EXPECT_EQ(unit.FindSequenceIndex(1, 1), 1); // made in its place
    EXPECT_EQ(unit.Sequences().size(), 4u);

    // Commands of one frame share its sequence, before its single end command.
    CSPUnit one(1);
    ASSERT_EQ(one.AddStartCmd(0), 0u);
    ASSERT_EQ(one.AddColorContrastCmd(0, 0), 0u);
    ASSERT_EQ(one.Sequences().size(), 1u);
    std::vector<uint8_t> codes;
    for (const CSP_DCCMD& command : one.Sequences()[0].Commands())
        codes.push_back(command.GetCmdType());
    EXPECT_EQ(codes, (std::vector<uint8_t>{0x01, 0x03, 0x04, 0xFF}));
}

TEST(SPUnit, StartTimesPastSixteenBitsAreRefused)
{
    struct Case {
        bool ntsc;
        uint32_t lastFrame; // the last frame whose time fits
        uint32_t lastTime;
    };
    for (const Case& c : {Case{true, 22347, 65535}, Case{false, 18641, 65534}}) {
        SCOPED_TRACE(c.ntsc ? "NTSC" : "PAL");
        CSPUnit unit(c.ntsc);
        ASSERT_EQ(unit.AddStopCmd(c.lastFrame), 0u);
        EXPECT_EQ(unit.Sequences().back().GetStartTime(), c.lastTime);
        EXPECT_EQ(unit.AddStopCmd(c.lastFrame + 1), SPUnit::kSubPicErr);
        EXPECT_EQ(unit.AddColorContrastCmd(c.lastFrame + 1, 0), SPUnit::kSubPicErr);
        EXPECT_EQ(unit.AddStopCmd(UINT32_MAX), SPUnit::kSubPicErr);
        // Nothing was added by the refused calls (no wrapped time near 0).
        EXPECT_EQ(unit.Sequences().size(), 1u);
    }
}

TEST(SPUnit, RefusesWhatItCannotWrite)
{
    CSPUnit unit(0);
    for (const _RECT& bad : {_RECT{-1, 0, 10, 10}, _RECT{0, 0, 4096, 10}, _RECT{10, 0, 9, 10}, _RECT{0, 10, 10, 9}})
        EXPECT_EQ(unit.AddSetAreaCmd(0, bad), SPUnit::kSubPicErr);
    EXPECT_EQ(unit.AddSetAreaCmd(0, _RECT{0, 0, 4095, 4095}), 0u);

    // Larger than the 16-bit size field: no bytes rather than a wrong size.
    std::vector<uint8_t> pixels(0xFFFF);
    unit.SetPixelData(pixels.data(), uint32_t(pixels.size()));
    EXPECT_EQ(unit.PreCompile(), SPUnit::kSubPicErr);
    std::vector<uint8_t> buffer(unit.Size());
    EXPECT_EQ(unit.FillStruct(buffer.data(), 0), 0u);
    EXPECT_TRUE(unit.Bytes().empty());

    CDCSQ sequence;
    EXPECT_EQ(sequence.AddCmd(tDCCmd(0x42), nullptr), SPUnit::kSubPicErr);
    EXPECT_EQ(sequence.AddCmd(eCMD_SET_COLOR, nullptr), SPUnit::kSubPicErr);
    // Code 7 carries its own size (host order, counting itself).
    uint8_t change[5];
    const uint16_t size = 5;
    std::memcpy(change, &size, 2);
    change[2] = 1, change[3] = 2, change[4] = 3;
    ASSERT_EQ(sequence.AddCmd(eCMD_CHG_COLCON, change), 0u);
    std::vector<uint8_t> written(sequence.Size());
    sequence.Write(written.data());
    EXPECT_EQ(written, (std::vector<uint8_t>{0, 0, 0, 0, 0x07, 0x00, 0x05, 1, 2, 3, 0xFF}));
}

namespace {

// Codes 0-3 in runs, as a 32-bit picture (white, light grey, dark grey, black).
struct Picture {
    Picture(uint32_t w, uint32_t h, uint32_t seed) : width(w), height(h), codes(w * h)
    {
        std::mt19937 random(seed);
        for (size_t i = 0; i < codes.size();) {
            const int code = int(random() % 4);
            for (size_t run = 1 + random() % 40; run > 0 && i < codes.size(); --run)
                codes[i++] = code;
        }
        const uint32_t words[4] = {0xFFFFFFFF, 0xFFA0A0A0, 0xFF505050, 0xFF000000};
        for (int c : codes)
            argb.push_back(words[c]);
        info.width = w;
        info.height = h;
        info.bitsPerPixel = 32;
        info.bytesPerPixel = 4;
        info.rowBytes = w * 4;
        info.pixels = reinterpret_cast<uint8_t*>(argb.data());
        info.dataSize = uint32_t(argb.size() * 4);
    }
    uint32_t width, height;
    std::vector<int> codes;
    std::vector<uint32_t> argb;
    RGBImageInfo info;
};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    return DiscTest::ReadFile(path);
}

// Codes of the area on a decoded RGB frame (palette entries 0-3, -1 for the grey frame behind).
std::vector<int> CodesAt(const std::vector<uint8_t>& frame, uint32_t frameWidth, uint32_t x, uint32_t y, uint32_t w,
                         uint32_t h)
{
    return TestFrames::paletteCodesAt(frame.data(), frameWidth, x, y, w, h);
}

} // namespace

TEST(SPUnit, FfmpegDecodesUnitsAtTheirTimesWithTheirPixels)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        bool ntsc;
        uint32_t frameHeight;
        const char* rate;
        double fps;
        // Display times of frames 0, 20, 5 and 25 in milliseconds as the decoder counts them:
        // the start time (⌊f × 3003 ÷ 1024⌋ or ⌊f × 225 ÷ 64⌋) × 1024 ÷ 90.
        std::vector<std::pair<long, long>> times;
    };
    const Case cases[] = {{true, 480, "30000/1001", 30000.0 / 1001, {{0, 659}, {159, 830}}},
                          {false, 576, "25", 25.0, {{0, 796}, {193, 989}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntsc ? "NTSC" : "PAL");
        // Unit A at 0 s shows from frame 0 to frame 20; unit B at 2 s from frame 5 to frame 25.
        struct Shown {
            Picture picture;
            uint32_t x, y, start, stop;
            uint64_t pts;
        };
        Shown shown[] = {{Picture(64, 32, 3), 16, 16, 0, 20, 0}, {Picture(80, 20, 9), 200, 100, 5, 25, 180000}};
        std::vector<TimedSubPictureUnit> units;
        for (Shown& s : shown) {
            CSubPicRLEncoder encoder(c.frameHeight);
            ASSERT_EQ(encoder.ImportImage(s.picture.info, false), 0);
            ASSERT_EQ(encoder.DoEncode(0, s.x, s.y), 0);
            SubPictureDisplay display;
            display.ntsc = c.ntsc;
            display.startFrame = s.start;
            display.stopFrame = s.stop;
            units.push_back({s.pts, MakeSubPictureUnit(encoder, display)});
            ASSERT_FALSE(units.back().unit.empty());
        }
        QTemporaryDir dir;
        const std::string vob = dir.filePath("units.vob").toStdString();
        const auto ps = WrapSubPictureUnitsInProgramStream(units);
        std::ofstream(vob, std::ios::binary).write(reinterpret_cast<const char*>(ps.data()), std::streamsize(ps.size()));

        // The decoder's display times (milliseconds from each unit's time) are the sequences' times.
        std::string probe;
        ASSERT_EQ(DiscTest::RunTool({DiscTest::FindTool("ffprobe"), "-v", "error", "-show_frames", "-of", "compact",
                                     vob},
                                    &probe),
                  0);
        std::vector<std::pair<long, long>> times;
        std::istringstream lines(probe);
        for (std::string line; std::getline(lines, line);) {
            const auto a = line.find("start_display_time="), b = line.find("end_display_time=");
            if (a != std::string::npos && b != std::string::npos)
                times.emplace_back(std::stol(line.substr(a + 19)), std::stol(line.substr(b + 17)));
        }
        EXPECT_EQ(times, c.times) << probe;

        // Pixels: each unit over a grey frame while it shows, nothing after it stopped.
        const std::string rgb = dir.filePath("frames.rgb").toStdString();
        const std::string size = "720x" + std::to_string(c.frameHeight);
        ASSERT_EQ(DiscTest::RunTool({DiscTest::FindTool("ffmpeg"), "-v", "error", "-y", "-palette",
                                     "000000,ff0000,00ff00,0000ff,0,0,0,0,0,0,0,0,0,0,0,0", "-f", "mpeg", "-i", vob,
                                     "-f", "lavfi", "-i",
                                     "color=gray:s=" + size + ":r=" + c.rate + ":d=4,format=rgb24",
                                     "-filter_complex", "[1:v][0:s]overlay=format=rgb:eof_action=pass", "-f",
                                     "rawvideo", "-pix_fmt", "rgb24", rgb}),
                  0);
        const auto all = ReadAll(rgb);
        const size_t frameBytes = size_t(720) * c.frameHeight * 3;
        ASSERT_GE(all.size(), frameBytes * 90);
        const auto frame = [&](double seconds) {
            const size_t n = size_t(seconds * c.fps);
            return std::vector<uint8_t>(all.begin() + n * frameBytes, all.begin() + (n + 1) * frameBytes);
        };
        const auto grey = [](const Shown& s) { return std::vector<int>(s.picture.codes.size(), -1); };
        const Shown& a = shown[0];
        const Shown& b = shown[1];
        EXPECT_EQ(CodesAt(frame(0.4), 720, a.x, a.y, a.picture.width, a.picture.height), a.picture.codes);
        EXPECT_EQ(CodesAt(frame(1.2), 720, a.x, a.y, a.picture.width, a.picture.height), grey(a));
        EXPECT_EQ(CodesAt(frame(2.6), 720, b.x, b.y, b.picture.width, b.picture.height), b.picture.codes);
        EXPECT_EQ(CodesAt(frame(2.6), 720, a.x, a.y, a.picture.width, a.picture.height), grey(a));
    }
}
