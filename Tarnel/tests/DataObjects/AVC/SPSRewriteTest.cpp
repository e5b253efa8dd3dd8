// The SPS rewrite: what it changes, what it refuses, and ffmpeg reading the written units.
#include "SPSFixture.h"

#include "DataObjects/AVC/SPSNALUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>

using namespace AVCTest;

namespace {

const _SeqTimingInfo k2997{27000000, 450450};
const _SeqTimingInfo k5994{27000000, 225225};

AVCImageDescription image(int width, int height, uint32_t hRes = 72u << 16, uint32_t vRes = 72u << 16)
{
    return AVCImageDescription{int16_t(width), int16_t(height), hRes, vRes};
}

std::unique_ptr<SPSNALUnit> rewrite(const Bytes& sps, const AVCImageDescription& desc, const _SeqTimingInfo& timing,
                                    int32_t* status = nullptr, SPSRefusal* refusal = nullptr, std::string* field = nullptr)
{
    auto unit = std::make_unique<SPSNALUnit>();
    uint32_t length = 0;
    const int32_t result = unit->init(length, 0, timing, sps.data(), uint16_t(sps.size()), desc);
    if (status)
        *status = result;
    if (refusal)
        *refusal = unit->refusal();
    if (field)
        *field = unit->refusedField();
    if (result != 0)
        return nullptr;
    EXPECT_EQ(length, unit->length());
    EXPECT_EQ(unit->bytes().size(), length);
    return unit;
}

// A stream that ffmpeg takes apart: the SPS, and the PPS and first IDR slice of a small libx264 file.
Bytes withPictures(const TempDir& dir, const Bytes& sps)
{
    static Bytes pps, slice;
    if (pps.empty()) {
        const auto units = splitAnnexB(x264Stream(dir, "320x240", "30000/1001", "-pix_fmt yuv420p -profile:v high", 1));
        pps = firstUnitOfType(units, 8);
        slice = firstUnitOfType(units, 5);
    }
    return annexB({sps, pps, slice});
}

} // namespace

TEST(SPSNALUnit, ScalesOfTheLevelLimits)
{
    const struct {
        uint8_t level;
        bool vcl;
        uint64_t bitRate, cpbSize; // bits
    } levels[] = {
        {32, false, 24000000, 24000000}, {41, false, 60000000, 75000000}, {10, false, 76800, 208800},
        {10, true, 64000, 174000},       {51, false, 288000000, 288000000}, {9, false, 24000000, 24000000},
    };
    for (const auto& c : levels) {
        uint8_t scale = 0;
        uint32_t value = 0;
        SPSNALUnit::calculateBitRateScale(scale, value, c.level, c.vcl);
        EXPECT_EQ(uint64_t(value + 1) << (6 + scale), c.bitRate) << int(c.level);
        SPSNALUnit::calculateCpbSizeScale(scale, value, c.level, c.vcl);
        EXPECT_EQ(uint64_t(value + 1) << (4 + scale), c.cpbSize) << int(c.level);
    }
    uint8_t scale = 0;
    uint32_t value = 0;
    SPSNALUnit::calculateBitRateScale(scale, value, 32, false);
    EXPECT_EQ(scale, 3);
    EXPECT_EQ(value, 46874u);
    SPSNALUnit::calculateCpbSizeScale(scale, value, 32, false);
    EXPECT_EQ(scale, 5);
    EXPECT_EQ(value, 46874u);
    SPSNALUnit::calculateBitRateScale(scale, value, 41, false);
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(value, 234374u);
}

// Each case: an SPS, the picture it describes, and the fields ffmpeg reads from the rewritten unit.
TEST(SPSNALUnit, RewriteAsFFmpegReadsIt)
{
    TempDir dir;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";

    SPSFields noVUI; // Main 3.0, 1920x1088 cropped by 8 lines, no VUI, num_ref_frames 0
    noVUI.numRefFrames = 0;
    noVUI.cropBottom = 2;

    SPSFields level51 = noVUI;
    level51.profile = 100;
    level51.level = 51;
    level51.numRefFrames = 5;
    level51.widthMbsMinus1 = 79;
    level51.heightMapUnitsMinus1 = 44;
    level51.cropping = false;

    SPSFields hdv = noVUI; // 1440x1080 at level 4.1
    hdv.level = 41;
    hdv.widthMbsMinus1 = 89;
    hdv.numRefFrames = 4;

    SPSFields sd = noVUI; // 720x480 with VUI but no aspect; a crop that goes
    sd.widthMbsMinus1 = 44;
    sd.heightMapUnitsMinus1 = 29;
    sd.cropBottom = 3;
    sd.vui = true;

    SPSFields ownTiming = sd; // timing of its own, picture structure and bitstream restriction
    ownTiming.timing = true;
    ownTiming.numUnitsInTick = 1;
    ownTiming.timeScale = 60;
    ownTiming.fixedFrameRate = true;
    ownTiming.picStruct = true;
    ownTiming.bitstreamRestriction = true;
    ownTiming.aspectInfo = true;
    ownTiming.aspectIdc = 14;

    SPSFields ownHRD = ownTiming; // two schedules and short delay fields of its own
    ownHRD.nalHrd = true;
    ownHRD.cpbCntMinus1 = 1;
    ownHRD.hrdLengthsMinus1 = 17;
    ownHRD.lowDelay = true;

    const struct {
        const char* name;
        SPSFields sps;
        AVCImageDescription desc;
        _SeqTimingInfo timing;
        std::map<std::string, int64_t> expected;
    } cases[] = {
        {"main 3.0 without VUI", noVUI, image(1920, 1080), k2997,
         {{"profile_idc", 100}, {"level_idc", 32}, {"chroma_format_idc", 1}, {"bit_depth_luma_minus8", 0},
          {"max_num_ref_frames", 1}, {"gaps_in_frame_num_allowed_flag", 1}, {"frame_cropping_flag", 1},
          {"frame_crop_bottom_offset", 4}, {"vui_parameters_present_flag", 1}, {"aspect_ratio_idc", 1},
          {"overscan_info_present_flag", 0}, {"video_format", 5}, {"video_full_range_flag", 0},
          {"colour_primaries", 1}, {"transfer_characteristics", 1}, {"matrix_coefficients", 1},
          {"chroma_loc_info_present_flag", 0}, {"num_units_in_tick", 450450}, {"time_scale", 27000000},
          {"fixed_frame_rate_flag", 1}, {"nal_hrd_parameters_present_flag", 1}, {"cpb_cnt_minus1", 0},
          {"bit_rate_scale", 3}, {"bit_rate_value_minus1[0]", 46874}, {"cpb_size_scale", 5},
          {"cpb_size_value_minus1[0]", 46874}, {"cbr_flag[0]", 0}, {"initial_cpb_removal_delay_length_minus1", 23},
          {"cpb_removal_delay_length_minus1", 23}, {"dpb_output_delay_length_minus1", 23}, {"time_offset_length", 24},
          {"vcl_hrd_parameters_present_flag", 0}, {"low_delay_hrd_flag", 0}, {"pic_struct_present_flag", 1},
          {"bitstream_restriction_flag", 0}}},
        {"high 5.1 at 720 lines", level51, image(1280, 720), k5994,
         {{"profile_idc", 100}, {"level_idc", 41}, {"max_num_ref_frames", 1}, {"frame_cropping_flag", 0},
          {"aspect_ratio_idc", 1}, {"num_units_in_tick", 225225}, {"bit_rate_scale", 2},
          {"bit_rate_value_minus1[0]", 234374}, {"cpb_size_scale", 2}, {"cpb_size_value_minus1[0]", 1171874}}},
        {"1440x1080 keeps level 4.1", hdv, image(1440, 1080), k2997,
         {{"level_idc", 41}, {"max_num_ref_frames", 4}, {"aspect_ratio_idc", 255}, {"sar_width", 4}, {"sar_height", 3},
          {"frame_crop_bottom_offset", 4}}},
        {"720x480 square at 29.97", sd, image(720, 480), k2997,
         {{"aspect_ratio_idc", 3}, {"frame_cropping_flag", 0}, {"level_idc", 32}}},
        {"720x480 square at 59.94", sd, image(720, 480), k5994, {{"aspect_ratio_idc", 5}}},
        {"720x480 anamorphic at 29.97", sd, image(720, 480, 72u << 16, 96u << 16), k2997, {{"aspect_ratio_idc", 5}}},
        {"own timing kept", ownTiming, image(720, 480), k2997,
         {{"aspect_ratio_idc", 14}, {"num_units_in_tick", 1}, {"time_scale", 60}, {"pic_struct_present_flag", 1},
          {"bitstream_restriction_flag", 1}, {"max_dec_frame_buffering", 4}, {"nal_hrd_parameters_present_flag", 1}}},
        {"own HRD gets one schedule and 24-bit fields", ownHRD, image(720, 480), k2997,
         {{"cpb_cnt_minus1", 0}, {"bit_rate_scale", 1}, {"bit_rate_value_minus1[0]", 78124}, {"cpb_size_scale", 3},
          {"initial_cpb_removal_delay_length_minus1", 23}, {"time_offset_length", 24}, {"low_delay_hrd_flag", 0}}},
    };
    for (const auto& c : cases) {
        int32_t status = 0;
        std::string field;
        auto unit = rewrite(makeSPS(c.sps), c.desc, c.timing, &status, nullptr, &field);
        ASSERT_TRUE(unit) << c.name << ": " << status << " " << field;
        EXPECT_TRUE(unit->_verifyReadWrite()) << c.name;
        EXPECT_EQ(unit->refIdc(), 3);
        std::string log;
        const Trace trace = traceHeaders(dir, withPictures(dir, unit->bytes()), &log);
        ASSERT_FALSE(trace.empty()) << c.name << log;
        EXPECT_EQ(trace.value("nal_unit_type"), 7) << c.name;
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(trace.value(name), value) << c.name << ": " << name;
        EXPECT_EQ(trace.value("rbsp_stop_one_bit"), 1) << c.name;
        EXPECT_EQ(trace.value("first_mb_in_slice"), 0) << c.name; // the slice after it was read with it
        EXPECT_FALSE(ffmpegComplained(log)) << c.name << log;
    }

    // num_units_in_tick 1 and time_scale 60 put 00 00 00 into the RBSP: the unit carries 00 00 03.
    auto own = rewrite(makeSPS(ownTiming), image(720, 480), k2997);
    ASSERT_TRUE(own);
    const std::string bytes = hex(own->bytes());
    EXPECT_NE(bytes.find("00 00 03"), std::string::npos) << bytes;
}

TEST(SPSNALUnit, RefusedInputsNameTheirField)
{
    auto with = [](auto change) {
        SPSFields f;
        change(f);
        return makeSPS(f);
    };
    const struct {
        const char* name;
        Bytes sps;
        AVCImageDescription desc;
        SPSRefusal refusal;
        const char* field;
    } cases[] = {
        {"profile 83", with([](SPSFields& f) { f.profile = 83; }), image(1920, 1080), SPSRefusal::ProfileIdc, "profile_idc"},
        {"scaling matrix", with([](SPSFields& f) { f.profile = 100; f.scalingMatrix = true; }), image(1920, 1080),
         SPSRefusal::ScalingMatrix, "seq_scaling_matrix_present_flag"},
        {"VCL HRD", with([](SPSFields& f) { f.vui = true; f.vclHrd = true; }), image(1920, 1080), SPSRefusal::VclHrd,
         "vcl_hrd_parameters_present_flag"},
        {"picture order type 1", with([](SPSFields& f) { f.pocType = 1; }), image(1920, 1080), SPSRefusal::PicOrderCntType,
         "pic_order_cnt_type"},
        {"picture order type 2", with([](SPSFields& f) { f.pocType = 2; }), image(1920, 1080), SPSRefusal::PicOrderCntType,
         "pic_order_cnt_type"},
        {"640 wide", with([](SPSFields& f) { f.widthMbsMinus1 = 39; f.heightMapUnitsMinus1 = 29; f.cropping = false; }),
         image(640, 480), SPSRefusal::PicWidth, "pic_width_in_mbs_minus1"},
        {"1088 lines in field pairs", with([](SPSFields& f) { f.frameMbsOnly = false; f.heightMapUnitsMinus1 = 67; }),
         image(1920, 1080), SPSRefusal::PicHeight, "pic_height_in_map_units_minus1"},
        {"zero resolution", with([](SPSFields& f) { f.widthMbsMinus1 = 44; f.heightMapUnitsMinus1 = 29; f.cropping = false; }),
         image(720, 480, 0, 72u << 16), SPSRefusal::ImageResolution, "horizontal resolution"},
        {"listed height, unlisted width", with([](SPSFields&) {}), image(1000, 1080), SPSRefusal::ImageWidth, "width"},
        {"low delay without fixed rate",
         with([](SPSFields& f) { f.vui = true; f.nalHrd = true; f.lowDelay = true; f.timing = true; f.numUnitsInTick = 1001; f.timeScale = 60000; }),
         image(1920, 1080), SPSRefusal::LowDelayHrd, "low_delay_hrd_flag"},
        {"stop bit 0", with([](SPSFields& f) { f.stopByte = 0x00; }), image(1920, 1080), SPSRefusal::TrailingBits, "rbsp_stop_one_bit"},
        {"alignment bit 1", with([](SPSFields& f) { f.widthMbsMinus1 = 119; f.cropBottom = 1; f.stopByte = 0xFF; }), image(1920, 1080),
         SPSRefusal::TrailingBits, "rbsp_stop_one_bit"},
        {"SPS id 32", with([](SPSFields& f) { f.spsID = 32; }), image(1920, 1080), SPSRefusal::Malformed, "seq_parameter_set_id"},
        {"20 reference frames", with([](SPSFields& f) { f.numRefFrames = 20; }), image(1920, 1080), SPSRefusal::Malformed, "num_ref_frames"},
        {"zero time scale", with([](SPSFields& f) { f.vui = true; f.timing = true; f.numUnitsInTick = 1001; }), image(1920, 1080),
         SPSRefusal::Malformed, "time_scale"},
        {"no SPS", Bytes{0x68, 0xEE, 0x3C, 0x80}, image(1920, 1080), SPSRefusal::Malformed, "nal_unit_type"},
        {"cut short", Bytes{0x67, 0x4D, 0x40, 0x1E, 0x9A}, image(1920, 1080), SPSRefusal::Malformed, "log2_max_pic_order_cnt_lsb_minus4"},
    };
    for (const auto& c : cases) {
        int32_t status = 0;
        SPSRefusal refusal = SPSRefusal::None;
        std::string field;
        EXPECT_FALSE(rewrite(c.sps, c.desc, k2997, &status, &refusal, &field)) << c.name;
        EXPECT_EQ(status, kNALStatusFailed) << c.name;
        EXPECT_EQ(int(refusal), int(c.refusal)) << c.name;
        EXPECT_EQ(field, c.field) << c.name;
    }
}

TEST(SPSNALUnit, UnitThatCannotBePackedIsNeverHandedOut)
{
    const Bytes sps = makeSPS(SPSFields{});
    for (size_t limit : {size_t(24), size_t(40), size_t(300)}) {
        GrowableBufferStream::setAllocationLimitForTesting(limit);
        auto unit = std::make_unique<SPSNALUnit>();
        uint32_t length = 99;
        const int32_t status = unit->init(length, 0, k2997, sps.data(), uint16_t(sps.size()), image(1920, 1080));
        GrowableBufferStream::setAllocationLimitForTesting(0);
        if (limit >= 300) {
            EXPECT_EQ(status, 0);
            continue;
        }
        EXPECT_EQ(status, kNALStatusNoMemory) << limit;
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(unit->length(), 0u);
        EXPECT_TRUE(unit->bytes().empty());
        EXPECT_FALSE(unit->isComplete());
    }
}

// libx264 files of several profiles and sizes: rewritten (and read by ffmpeg) or refused.
TEST(SPSNALUnit, LibX264ParameterSets)
{
    TempDir dir;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const struct {
        const char* size;
        const char* rate;
        const char* options;
        int outProfile, outLevel; // 0: refused
        const char* refusedField;
    } cases[] = {
        {"1920x1080", "30000/1001", "-pix_fmt yuv420p -profile:v main -level 4.0", 100, 41, ""},
        {"1280x720", "60000/1001", "-pix_fmt yuv420p -profile:v high -level 3.1", 100, 32, ""},
        {"720x480", "30000/1001", "-pix_fmt yuv420p -profile:v high", 100, 32, ""},
        {"1440x1080", "25", "-pix_fmt yuv420p -profile:v high -level 5.1", 100, 41, ""},
        {"1280x720", "24", "-pix_fmt yuv420p10le -profile:v high10", 110, 32, ""},
        {"720x576", "25", "-pix_fmt yuv422p -profile:v high422", 122, 32, ""},
        {"1280x720", "30000/1001", "-pix_fmt yuv420p -profile:v baseline", 0, 0, "pic_order_cnt_type"},
        {"640x480", "30000/1001", "-pix_fmt yuv420p -profile:v high", 0, 0, "pic_width_in_mbs_minus1"},
        // Coded as fields: 34 map units of two macroblock rows each.
        {"1920x1080", "30000/1001", "-pix_fmt yuv420p -profile:v high -flags +ildct", 100, 41, ""},
        {"1280x720", "24", "-pix_fmt yuv444p -profile:v high444", 244, 32, ""},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.size) + " " + c.options;
        const auto units = splitAnnexB(x264Stream(dir, c.size, c.rate, c.options));
        const Bytes sps = firstUnitOfType(units, 7);
        ASSERT_FALSE(sps.empty()) << name;
        int w = 0, h = 0;
        std::sscanf(c.size, "%dx%d", &w, &h);
        int32_t status = 0;
        std::string field;
        auto unit = rewrite(sps, image(w, h), {27000000, NALUnit::numUnitsInTickFromFrameRate(30)}, &status, nullptr, &field);
        if (!c.outProfile) {
            EXPECT_FALSE(unit) << name;
            EXPECT_EQ(field, c.refusedField) << name;
            continue;
        }
        ASSERT_TRUE(unit) << name << ": " << field;
        EXPECT_TRUE(unit->_verifyReadWrite()) << name;
        EXPECT_EQ(unit->profileIdc(), c.outProfile) << name;
        EXPECT_EQ(unit->levelIdc(), c.outLevel) << name;

        // The whole file with its SPS replaced still decodes, and ffmpeg reads the new SPS. The
        // encoder's own SEI goes: its picture timing follows the old SPS (the disc stream writes its own).
        std::vector<Bytes> replaced;
        for (const Bytes& u : units)
            if ((u[0] & 31) != 6)
                replaced.push_back((u[0] & 31) == 7 ? unit->bytes() : u);
        std::string log;
        const Trace trace = traceHeaders(dir, annexB(replaced), &log);
        EXPECT_EQ(trace.value("profile_idc"), c.outProfile) << name;
        if (h == 1080 && trace.value("frame_mbs_only_flag") == 0) {
            // 1088 coded lines cut to 1080 in crop units of four lines.
            EXPECT_EQ(trace.value("pic_height_in_map_units_minus1"), 33) << name;
            EXPECT_EQ(trace.value("frame_crop_bottom_offset"), 2) << name;
        }
        EXPECT_EQ(trace.value("level_idc"), c.outLevel) << name;
        EXPECT_EQ(trace.value("pic_struct_present_flag"), 1) << name;
        EXPECT_EQ(trace.value("nal_hrd_parameters_present_flag"), 1) << name;
        EXPECT_FALSE(ffmpegComplained(log)) << name << log;
        const auto decoded = dir.path / "decoded.yuv";
        const Bytes stream = annexB(replaced);
        const auto input = dir.path / "replaced.h264";
        {
            std::ofstream out(input, std::ios::binary);
            out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
        }
        const std::string errors = M2VTest::runCapture("ffmpeg -v error -y -f h264 -i '" + input.string() + "' -f rawvideo '" +
                                                       decoded.string() + "' 2>&1");
        EXPECT_EQ(errors, "") << name;
        EXPECT_GT(std::filesystem::file_size(decoded), 0u) << name;
    }
}
