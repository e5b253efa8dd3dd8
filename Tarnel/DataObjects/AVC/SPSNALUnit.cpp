#include "DataObjects/AVC/SPSNALUnit.h"

#include "DataObjects/Tools/BitStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Level limits: MaxBR in 1000 bit/s and MaxCPB in 1000 bits; other levels count as 20000.
const std::map<uint8_t, uint32_t>& _maxBRMap()
{
    static const std::map<uint8_t, uint32_t> map{{10, 64},    {11, 192},   {12, 384},   {13, 768},   {20, 2000},
                                                 {21, 4000},  {22, 4000},  {30, 10000}, {31, 14000}, {32, 20000},
                                                 {40, 20000}, {41, 50000}, {42, 50000}, {50, 135000}, {51, 240000}};
    return map;
}

const std::map<uint8_t, uint32_t>& _maxCPBMap()
{
    static const std::map<uint8_t, uint32_t> map{{10, 175},   {11, 500},   {12, 1000},  {13, 2000},  {20, 2000},
                                                 {21, 4000},  {22, 4000},  {30, 10000}, {31, 14000}, {32, 20000},
                                                 {40, 25000}, {41, 62500}, {42, 62500}, {50, 135000}, {51, 240000}};
    return map;
}

uint32_t levelValue(const std::map<uint8_t, uint32_t>& map, uint8_t level)
{
    const auto it = map.find(level);
    return it == map.end() ? 20000 : it->second;
}

// value = (mantissa) << t with t trailing zeros, at most maxShift of them, and at least minShift so
// that the scale is never negative.
void splitScale(uint64_t value, int maxShift, int minShift, uint8_t& scale, uint32_t& valueMinus1)
{
    int t = 0;
    while (t < maxShift && value && !(value & (uint64_t(1) << t)))
        ++t;
    if (t < minShift)
        t = minShift; // drops low bits; no table level needs it
    scale = uint8_t(t - minShift);
    const uint64_t mantissa = value >> t;
    valueMinus1 = mantissa ? uint32_t(mantissa - 1) : 0;
}

bool isHighFamily(uint8_t profile)
{
    // The profiles whose SPS carries chroma format, bit depths and scaling matrices.
    return profile == 100 || profile == 110 || profile == 122 || profile == 144 || profile == 244 || profile == 44;
}

bool spsExhausted(const BitStream& bs) { return bs.getBitPos() < 0; }

struct SampleAspectRow {
    int height, width;
    uint8_t narrow, wide;       // aspect_ratio_idc for 4:3 and for wide pictures
    uint16_t sarWidth, sarHeight; // for 255
};

const SampleAspectRow kSampleAspects[] = {
    {240, 352, 3, 5, 0, 0},     {288, 352, 2, 4, 0, 0},     {480, 352, 7, 9, 0, 0},     {480, 480, 11, 7, 0, 0},
    {480, 544, 5, 13, 0, 0},    {480, 704, 3, 5, 0, 0},     {480, 720, 3, 5, 0, 0},     {576, 352, 6, 8, 0, 0},
    {576, 480, 10, 6, 0, 0},    {576, 544, 4, 12, 0, 0},    {576, 704, 2, 4, 0, 0},     {576, 720, 2, 4, 0, 0},
    {720, 1280, 1, 1, 0, 0},    {1080, 960, 255, 255, 2, 1}, {1080, 1280, 255, 255, 3, 2}, {1080, 1440, 255, 255, 4, 3},
    {1080, 1920, 1, 1, 0, 0},
};

constexpr uint32_t kRBSPWriteSize = 256;

// Writes SPS fields; every element gets room first, and a block that cannot grow ends the writing.
struct FieldWriter {
    BitStream& bs;
    int32_t status = 0;
    bool room() { return status == 0 && (status = NALUnit::_checkBitStreamMinCapacity(bs, 16)) == 0; }
    void u(int n, uint32_t v)
    {
        if (room())
            bs.putBits(n, v);
    }
    void ue(uint32_t v)
    {
        if (room())
            NALUnit::put_uevValueInRBSP(v, bs);
    }
    void se(int32_t v)
    {
        if (room())
            NALUnit::put_sevValueInRBSP(v, bs);
    }
};

} // namespace

bool SPSNALUnit::refuse(SPSRefusal why, const char* field)
{
    if (_refusal == SPSRefusal::None) {
        _refusal = why;
        _refusedField = field;
    }
    return false;
}

bool SPSNALUnit::readUE(BitStream& bs, uint32_t& value, uint32_t max, const char* field)
{
    if (!next_uevValueInRBSP(value, bs) || value > max)
        return refuse(SPSRefusal::Malformed, field);
    return true;
}

void SPSNALUnit::calculateBitRateScale(uint8_t& scale, uint32_t& bitRateValueMinus1, uint8_t levelIdc, bool isVclHrd)
{
    const uint64_t v = uint64_t(isVclHrd ? 1000 : 1200) * levelValue(_maxBRMap(), levelIdc);
    splitScale(v, 22, 6, scale, bitRateValueMinus1);
}

void SPSNALUnit::calculateCpbSizeScale(uint8_t& scale, uint32_t& cpbSizeValueMinus1, uint8_t levelIdc, bool isVclHrd)
{
    uint32_t table = levelValue(_maxCPBMap(), levelIdc);
    if (table == 175)
        table = 174; // 175 000 has too few trailing zeros for the scale field
    const uint64_t v = uint64_t(isVclHrd ? 1000 : 1200) * table;
    splitScale(v, 20, 4, scale, cpbSizeValueMinus1);
}

std::unique_ptr<SPSNALUnit> SPSNALUnit::create(int32_t& status, uint32_t& length, uint64_t auID, const _SeqTimingInfo& timingInfo,
                                               const uint8_t* spsData, uint16_t spsDataLength, const AVCImageDescription& imageDesc)
{
    auto unit = std::make_unique<SPSNALUnit>();
    status = unit->init(length, auID, timingInfo, spsData, spsDataLength, imageDesc);
    return status == 0 ? std::move(unit) : nullptr;
}

int32_t SPSNALUnit::init(uint32_t& length, uint64_t /*auID*/, const _SeqTimingInfo& timingInfo, const uint8_t* spsData,
                         uint16_t spsDataLength, const AVCImageDescription& imageDesc)
{
    length = 0;
    _refusal = SPSRefusal::None;
    _refusedField.clear();
    if (!spsData || spsDataLength < 2) {
        refuse(SPSRefusal::Malformed, "nal_unit_length");
        return kNALStatusFailed;
    }
    if ((spsData[0] & 31) != kNALTypeSPS) {
        refuse(SPSRefusal::Malformed, "nal_unit_type");
        return kNALStatusFailed;
    }
    _setData(std::vector<uint8_t>(spsData, spsData + spsDataLength));
    if (_length != spsDataLength)
        return kNALStatusNoMemory;
    const uint8_t sourceRefIdc = uint8_t((spsData[0] >> 5) & 3);
    _setHeaderDataWithType(kNALTypeSPS, sourceRefIdc ? sourceRefIdc : 3);

    const int32_t status = _parseNALUAndModifyBits(timingInfo, imageDesc);
    if (status != 0) {
        discardData(); // a refused or half-packed SPS never reaches a stream
        return status;
    }
    length = _length;
    return 0;
}

int32_t SPSNALUnit::_parseNALUAndModifyBits(const _SeqTimingInfo& timingInfo, const AVCImageDescription& imageDesc)
{
    GrowableBufferStream rbsp(_length);
    if (rbsp.getByteSize() != int64_t(_length))
        return kNALStatusNoMemory;
    const int64_t rbspLength = unpackRBSPDataIntoBufferStream(rbsp);
    rbsp.setByteSize(rbspLength); // the reader sees only the unit's RBSP
    {
        auto shared = std::shared_ptr<GrowableBufferStream>(&rbsp, [](GrowableBufferStream*) {});
        BitStream reader(shared);
        if (!_readAllParamsFromBitStream(reader))
            return kNALStatusFailed;
    }
    _sourcePictureTiming.delaysPresent = nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag;
    _sourcePictureTiming.cpbRemovalDelayLength = uint8_t(cpb_removal_delay_length_minus1 + 1);
    _sourcePictureTiming.dpbOutputDelayLength = uint8_t(dpb_output_delay_length_minus1 + 1);
    _sourcePictureTiming.picStructPresent = pic_struct_present_flag;
    if (!_modifyDataForHDDVD(timingInfo, imageDesc))
        return kNALStatusFailed;

    auto out = std::make_shared<GrowableBufferStream>(kRBSPWriteSize);
    if (out->getByteSize() != kRBSPWriteSize)
        return kNALStatusNoMemory;
    uint32_t written = 0;
    {
        BitStream writer(out);
        if (const int32_t status = _writeDataToBitstream(writer); status != 0)
            return status;
        written = uint32_t(writer.getBytePosition());
    }
    return packRBSPIntoUnit(*out, written);
}

bool SPSNALUnit::_readAllParamsFromBitStream(BitStream& bs)
{
    auto ue = [&](uint32_t& value, uint32_t max, const char* field) { return readUE(bs, value, max, field); };
    auto se = [&](int32_t& value, const char* field) {
        if (!next_sevValueInRBSP(value, bs))
            return refuse(SPSRefusal::Malformed, field);
        return true;
    };

    bs.setBytePosition(0);
    profile_idc = uint8_t(bs.getBits(8));
    constraint_set0_flag = bs.getOneBit();
    constraint_set1_flag = bs.getOneBit();
    constraint_set2_flag = bs.getOneBit();
    constraint_set3_flag = bs.getOneBit();
    reserved_zero_4bits = uint8_t(bs.getBits(4));
    level_idc = uint8_t(bs.getBits(8));
    if (spsExhausted(bs))
        return refuse(SPSRefusal::Malformed, "level_idc");
    if (profile_idc == 83)
        return refuse(SPSRefusal::ProfileIdc, "profile_idc");
    if (!ue(seq_parameter_set_id, 31, "seq_parameter_set_id"))
        return false;

    if (isHighFamily(profile_idc)) {
        if (!ue(chroma_format_idc, 3, "chroma_format_idc"))
            return false;
        if (chroma_format_idc == 3)
            residual_colour_transform_flag = bs.getOneBit();
        if (!ue(bit_depth_luma_minus8, 6, "bit_depth_luma_minus8") || !ue(bit_depth_chroma_minus8, 6, "bit_depth_chroma_minus8"))
            return false;
        qpprime_y_zero_transform_bypass_flag = bs.getOneBit();
        seq_scaling_matrix_present_flag = bs.getOneBit();
        if (seq_scaling_matrix_present_flag)
            return refuse(SPSRefusal::ScalingMatrix, "seq_scaling_matrix_present_flag");
    }

    if (!ue(log2_max_frame_num_minus4, 12, "log2_max_frame_num_minus4") || !ue(pic_order_cnt_type, 2, "pic_order_cnt_type"))
        return false;
    if (pic_order_cnt_type == 0) {
        if (!ue(log2_max_pic_order_cnt_lsb_minus4, 12, "log2_max_pic_order_cnt_lsb_minus4"))
            return false;
    } else if (pic_order_cnt_type == 1) {
        delta_pic_order_always_zero_flag = bs.getOneBit();
        if (!se(offset_for_non_ref_pic, "offset_for_non_ref_pic") ||
            !se(offset_for_top_to_bottom_field, "offset_for_top_to_bottom_field") ||
            !ue(num_ref_frames_in_pic_order_cnt_cycle, 255, "num_ref_frames_in_pic_order_cnt_cycle"))
            return false;
        offset_for_ref_frame.clear();
        for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; ++i)
            if (!se(offset_for_ref_frame[i], "offset_for_ref_frame"))
                return false;
    }

    if (!ue(num_ref_frames, 16, "num_ref_frames"))
        return false;
    gaps_in_frame_num_value_allowed_flag = bs.getOneBit();
    if (!ue(pic_width_in_mbs_minus1, 1023, "pic_width_in_mbs_minus1") ||
        !ue(pic_height_in_map_units_minus1, 1023, "pic_height_in_map_units_minus1"))
        return false;
    frame_mbs_only_flag = bs.getOneBit();
    mb_adaptive_frame_field_flag = frame_mbs_only_flag ? false : bool(bs.getOneBit());
    direct_8x8_inference_flag = bs.getOneBit();
    frame_cropping_flag = bs.getOneBit();
    if (frame_cropping_flag) {
        // Offsets count chroma samples; together they must leave some picture.
        const uint32_t width = (pic_width_in_mbs_minus1 + 1) * 16;
        const uint32_t height = (pic_height_in_map_units_minus1 + 1) * 16 * (frame_mbs_only_flag ? 1 : 2);
        if (!ue(frame_crop_left_offset, width, "frame_crop_left_offset") ||
            !ue(frame_crop_right_offset, width, "frame_crop_right_offset") ||
            !ue(frame_crop_top_offset, height, "frame_crop_top_offset") ||
            !ue(frame_crop_bottom_offset, height, "frame_crop_bottom_offset"))
            return false;
        if (uint64_t(frame_crop_left_offset) + frame_crop_right_offset >= width)
            return refuse(SPSRefusal::Malformed, "frame_crop_right_offset");
        if (uint64_t(frame_crop_top_offset) + frame_crop_bottom_offset >= height)
            return refuse(SPSRefusal::Malformed, "frame_crop_bottom_offset");
    }
    vui_parameters_present_flag = bs.getOneBit();
    if (vui_parameters_present_flag && !_parseVUI(bs))
        return false;
    if (!_consumeRBSPTrailingBits(bs))
        return refuse(SPSRefusal::TrailingBits, "rbsp_stop_one_bit");
    return true;
}

bool SPSNALUnit::_parseVUI(BitStream& bs)
{
    auto ue = [&](uint32_t& value, uint32_t max, const char* field) { return readUE(bs, value, max, field); };
    aspect_ratio_info_present_flag = bs.getOneBit();
    if (aspect_ratio_info_present_flag) {
        aspect_ratio_idc = uint8_t(bs.getBits(8));
        if (aspect_ratio_idc == 255) {
            sar_width = uint16_t(bs.getBits(16));
            sar_height = uint16_t(bs.getBits(16));
        }
    }
    overscan_info_present_flag = bs.getOneBit();
    if (overscan_info_present_flag)
        overscan_appropriate_flag = bs.getOneBit();
    video_signal_type_present_flag = bs.getOneBit();
    if (video_signal_type_present_flag) {
        video_format = uint8_t(bs.getBits(3));
        video_full_range_flag = bs.getOneBit();
        colour_description_present_flag = bs.getOneBit();
        if (colour_description_present_flag) {
            colour_primaries = uint8_t(bs.getBits(8));
            transfer_characteristics = uint8_t(bs.getBits(8));
            matrix_coefficients = uint8_t(bs.getBits(8));
        }
    }
    chroma_loc_info_present_flag = bs.getOneBit();
    if (chroma_loc_info_present_flag &&
        (!ue(chroma_sample_loc_type_top_field, 5, "chroma_sample_loc_type_top_field") ||
         !ue(chroma_sample_loc_type_bottom_field, 5, "chroma_sample_loc_type_bottom_field")))
        return false;
    timing_info_present_flag = bs.getOneBit();
    if (timing_info_present_flag) {
        num_units_in_tick = bs.getBits(32);
        time_scale = bs.getBits(32);
        fixed_frame_rate_flag = bs.getOneBit();
        if (spsExhausted(bs) || num_units_in_tick == 0)
            return refuse(SPSRefusal::Malformed, "num_units_in_tick");
        if (time_scale == 0)
            return refuse(SPSRefusal::Malformed, "time_scale");
    }
    nal_hrd_parameters_present_flag = bs.getOneBit();
    if (nal_hrd_parameters_present_flag && !_parseHRD(bs))
        return false;
    vcl_hrd_parameters_present_flag = bs.getOneBit();
    if (vcl_hrd_parameters_present_flag)
        return refuse(SPSRefusal::VclHrd, "vcl_hrd_parameters_present_flag");
    if (nal_hrd_parameters_present_flag)
        low_delay_hrd_flag = bs.getOneBit();
    pic_struct_present_flag = bs.getOneBit();
    bitstream_restriction_flag = bs.getOneBit();
    if (bitstream_restriction_flag) {
        motion_vectors_over_pic_boundaries_flag = bs.getOneBit();
        if (!ue(max_bytes_per_pic_denom, 16, "max_bytes_per_pic_denom") ||
            !ue(max_bits_per_mb_denom, 16, "max_bits_per_mb_denom") ||
            !ue(log2_max_mv_length_horizontal, 16, "log2_max_mv_length_horizontal") ||
            !ue(log2_max_mv_length_vertical, 16, "log2_max_mv_length_vertical") ||
            !ue(num_reorder_frames, 16, "num_reorder_frames") ||
            !ue(max_dec_frame_buffering, 16, "max_dec_frame_buffering"))
            return false;
        if (num_reorder_frames > max_dec_frame_buffering)
            return refuse(SPSRefusal::Malformed, "num_reorder_frames");
    }
    return true;
}

bool SPSNALUnit::_parseHRD(BitStream& bs)
{
    if (!next_uevValueInRBSP(cpb_cnt_minus1, bs) || cpb_cnt_minus1 > 31)
        return refuse(SPSRefusal::Malformed, "cpb_cnt_minus1");
    bit_rate_scale = uint8_t(bs.getBits(4));
    cpb_size_scale = uint8_t(bs.getBits(4));
    schedSelMap.clear();
    for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
        SchedSel_t& sel = schedSelMap[i];
        if (!next_uevValueInRBSP(sel.bit_rate_value_minus1, bs) || sel.bit_rate_value_minus1 == 0xFFFFFFFFu)
            return refuse(SPSRefusal::Malformed, "bit_rate_value_minus1");
        if (!next_uevValueInRBSP(sel.cpb_size_value_minus1, bs) || sel.cpb_size_value_minus1 == 0xFFFFFFFFu)
            return refuse(SPSRefusal::Malformed, "cpb_size_value_minus1");
        sel.cbr_flag = bs.getOneBit();
    }
    initial_cpb_removal_delay_length_minus1 = uint8_t(bs.getBits(5));
    cpb_removal_delay_length_minus1 = uint8_t(bs.getBits(5));
    dpb_output_delay_length_minus1 = uint8_t(bs.getBits(5));
    time_offset_length = uint8_t(bs.getBits(5));
    return true;
}

bool SPSNALUnit::_modifyDataForHDDVD(const _SeqTimingInfo& timingInfo, const AVCImageDescription& imageDesc)
{
    if (profile_idc <= 99) {
        profile_idc = 100;
        chroma_format_idc = 1;
        bit_depth_luma_minus8 = bit_depth_chroma_minus8 = 0;
        qpprime_y_zero_transform_bypass_flag = false;
        seq_scaling_matrix_present_flag = false;
        residual_colour_transform_flag = false;
    }
    if (level_idc != 32 && level_idc != 41)
        level_idc = level_idc < 32 ? 32 : 41;
    if (pic_order_cnt_type != 0)
        return refuse(SPSRefusal::PicOrderCntType, "pic_order_cnt_type");
    if (num_ref_frames < 1 || num_ref_frames > 4)
        num_ref_frames = 1;
    gaps_in_frame_num_value_allowed_flag = true;

    static const uint32_t widths[] = {21, 29, 33, 43, 44, 59, 79, 89, 119};
    static const uint32_t heights[] = {14, 17, 29, 35, 44, 67};
    if (std::find(std::begin(widths), std::end(widths), pic_width_in_mbs_minus1) == std::end(widths))
        return refuse(SPSRefusal::PicWidth, "pic_width_in_mbs_minus1");
    // The listed heights are frame heights in macroblock rows: a map unit of a stream that may code
    // fields is a pair of rows, so 1080 interlaced lines are 34 map units (68 rows).
    const uint32_t frameRowsMinus1 = (pic_height_in_map_units_minus1 + 1) * (frame_mbs_only_flag ? 1 : 2) - 1;
    if (std::find(std::begin(heights), std::end(heights), frameRowsMinus1) == std::end(heights))
        return refuse(SPSRefusal::PicHeight, "pic_height_in_map_units_minus1");

    if (frame_cropping_flag) {
        if (frameRowsMinus1 == 67) {
            const uint32_t subHeightC = chroma_format_idc == 1 ? 2 : 1;
            frame_crop_bottom_offset = 8 / (subHeightC * (2 - uint32_t(frame_mbs_only_flag)));
        } else {
            frame_cropping_flag = false;
            frame_crop_bottom_offset = 0;
        }
        frame_crop_left_offset = frame_crop_right_offset = frame_crop_top_offset = 0;
    }

    const bool inputFixedFrameRate = timing_info_present_flag && fixed_frame_rate_flag;
    vui_parameters_present_flag = true;
    if (!aspect_ratio_info_present_flag) {
        aspect_ratio_info_present_flag = true;
        aspect_ratio_idc = 0;
    }
    if (!timing_info_present_flag) {
        if (timingInfo.numUnitsInTick == 0 || timingInfo.timeScale == 0)
            return refuse(SPSRefusal::Malformed, "time_scale");
        timing_info_present_flag = true;
        num_units_in_tick = timingInfo.numUnitsInTick;
        time_scale = timingInfo.timeScale;
        fixed_frame_rate_flag = true;
    }
    if ((aspect_ratio_idc == 0 || (aspect_ratio_idc >= 17 && aspect_ratio_idc <= 254)) && !_chooseSampleAspect(imageDesc))
        return false;
    overscan_info_present_flag = false;
    overscan_appropriate_flag = false;
    if (!video_signal_type_present_flag) {
        video_signal_type_present_flag = true;
        video_format = 5;
        video_full_range_flag = false;
    }
    if (!colour_description_present_flag) {
        colour_description_present_flag = true;
        colour_primaries = transfer_characteristics = matrix_coefficients = 1;
    }
    chroma_loc_info_present_flag = false;
    if (!nal_hrd_parameters_present_flag) {
        nal_hrd_parameters_present_flag = true;
        cpb_cnt_minus1 = 0;
        SchedSel_t sel;
        calculateBitRateScale(bit_rate_scale, sel.bit_rate_value_minus1, level_idc, false);
        calculateCpbSizeScale(cpb_size_scale, sel.cpb_size_value_minus1, level_idc, false);
        schedSelMap.clear();
        schedSelMap[0] = sel;
    } else {
        // The generated buffering-period and picture-timing messages carry one schedule with 24-bit
        // fields: an HRD of the source keeps its first schedule and gets those lengths.
        cpb_cnt_minus1 = 0;
        const SchedSel_t first = schedSelMap[0];
        schedSelMap.clear();
        schedSelMap[0] = first;
    }
    initial_cpb_removal_delay_length_minus1 = cpb_removal_delay_length_minus1 = dpb_output_delay_length_minus1 = 23;
    time_offset_length = 24;
    vcl_hrd_parameters_present_flag = false;
    if (low_delay_hrd_flag && !inputFixedFrameRate)
        return refuse(SPSRefusal::LowDelayHrd, "low_delay_hrd_flag");
    low_delay_hrd_flag = false;
    if (!pic_struct_present_flag) {
        pic_struct_present_flag = true;
        bitstream_restriction_flag = false;
    }
    return true;
}

bool SPSNALUnit::_chooseSampleAspect(const AVCImageDescription& imageDesc)
{
    const SampleAspectRow* row = nullptr;
    bool heightListed = false;
    for (const SampleAspectRow& r : kSampleAspects) {
        if (r.height != imageDesc.height)
            continue;
        heightListed = true;
        if (r.width == imageDesc.width)
            row = &r;
    }
    if (!heightListed)
        return true;
    if (!row)
        return refuse(SPSRefusal::ImageWidth, "width");
    bool wide = false;
    if (row->narrow != row->wide) {
        const double t = tc();
        wide = t > 0 && 1.0 / (2.0 * t) > 30.0;
        if (!wide) {
            if (imageDesc.hRes == 0 || imageDesc.vRes == 0 || imageDesc.height == 0)
                return refuse(SPSRefusal::ImageResolution, imageDesc.hRes == 0 ? "horizontal resolution" : "vertical resolution");
            const double r = (double(imageDesc.width) / (imageDesc.hRes / 65536.0)) / (double(imageDesc.height) / (imageDesc.vRes / 65536.0));
            wide = std::fabs(r - 4.0 / 3.0) > std::fabs(r - 16.0 / 9.0);
        }
    }
    aspect_ratio_idc = wide ? row->wide : row->narrow;
    if (aspect_ratio_idc == 255) {
        sar_width = row->sarWidth;
        sar_height = row->sarHeight;
    }
    return true;
}

int32_t SPSNALUnit::_writeDataToBitstream(BitStream& bs)
{
    FieldWriter w{bs};
    auto u = [&](int n, uint32_t v) { w.u(n, v); };
    auto ue = [&](uint32_t v) { w.ue(v); };
    auto se = [&](int32_t v) { w.se(v); };

    bs.setBytePosition(0);
    u(8, profile_idc);
    u(1, constraint_set0_flag);
    u(1, constraint_set1_flag);
    u(1, constraint_set2_flag);
    u(1, constraint_set3_flag);
    u(4, reserved_zero_4bits);
    u(8, level_idc);
    ue(seq_parameter_set_id);
    if (isHighFamily(profile_idc)) {
        ue(chroma_format_idc);
        if (chroma_format_idc == 3)
            u(1, residual_colour_transform_flag);
        ue(bit_depth_luma_minus8);
        ue(bit_depth_chroma_minus8);
        u(1, qpprime_y_zero_transform_bypass_flag);
        u(1, seq_scaling_matrix_present_flag);
    }
    ue(log2_max_frame_num_minus4);
    ue(pic_order_cnt_type);
    if (pic_order_cnt_type == 0) {
        ue(log2_max_pic_order_cnt_lsb_minus4);
    } else if (pic_order_cnt_type == 1) {
        u(1, delta_pic_order_always_zero_flag);
        se(offset_for_non_ref_pic);
        se(offset_for_top_to_bottom_field);
        ue(num_ref_frames_in_pic_order_cnt_cycle);
        for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; ++i) {
            const auto it = offset_for_ref_frame.find(i);
            se(it == offset_for_ref_frame.end() ? 0 : it->second);
        }
    }
    ue(num_ref_frames);
    u(1, gaps_in_frame_num_value_allowed_flag);
    ue(pic_width_in_mbs_minus1);
    ue(pic_height_in_map_units_minus1);
    u(1, frame_mbs_only_flag);
    if (!frame_mbs_only_flag)
        u(1, mb_adaptive_frame_field_flag);
    u(1, direct_8x8_inference_flag);
    u(1, frame_cropping_flag);
    if (frame_cropping_flag) {
        ue(frame_crop_left_offset);
        ue(frame_crop_right_offset);
        ue(frame_crop_top_offset);
        ue(frame_crop_bottom_offset);
    }
    u(1, vui_parameters_present_flag);
    if (w.status == 0 && vui_parameters_present_flag)
        w.status = _writeVUI(bs);
    if (w.room())
        _writeRBSPTrailingBits(bs);
    return w.status;
}

int32_t SPSNALUnit::_writeVUI(BitStream& bs)
{
    FieldWriter w{bs};
    auto u = [&](int n, uint32_t v) { w.u(n, v); };
    auto ue = [&](uint32_t v) { w.ue(v); };

    u(1, aspect_ratio_info_present_flag);
    if (aspect_ratio_info_present_flag) {
        u(8, aspect_ratio_idc);
        if (aspect_ratio_idc == 255) {
            u(16, sar_width);
            u(16, sar_height);
        }
    }
    u(1, overscan_info_present_flag);
    if (overscan_info_present_flag)
        u(1, overscan_appropriate_flag);
    u(1, video_signal_type_present_flag);
    if (video_signal_type_present_flag) {
        u(3, video_format);
        u(1, video_full_range_flag);
        u(1, colour_description_present_flag);
        if (colour_description_present_flag) {
            u(8, colour_primaries);
            u(8, transfer_characteristics);
            u(8, matrix_coefficients);
        }
    }
    u(1, chroma_loc_info_present_flag);
    if (chroma_loc_info_present_flag) {
        ue(chroma_sample_loc_type_top_field);
        ue(chroma_sample_loc_type_bottom_field);
    }
    u(1, timing_info_present_flag);
    if (timing_info_present_flag) {
        u(32, num_units_in_tick);
        u(32, time_scale);
        u(1, fixed_frame_rate_flag);
    }
    u(1, nal_hrd_parameters_present_flag);
    if (w.status == 0 && nal_hrd_parameters_present_flag)
        w.status = _writeHRD(bs);
    u(1, vcl_hrd_parameters_present_flag);
    if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag)
        u(1, low_delay_hrd_flag);
    u(1, pic_struct_present_flag);
    u(1, bitstream_restriction_flag);
    if (bitstream_restriction_flag) {
        u(1, motion_vectors_over_pic_boundaries_flag);
        ue(max_bytes_per_pic_denom);
        ue(max_bits_per_mb_denom);
        ue(log2_max_mv_length_horizontal);
        ue(log2_max_mv_length_vertical);
        ue(num_reorder_frames);
        ue(max_dec_frame_buffering);
    }
    return w.status;
}

int32_t SPSNALUnit::_writeHRD(BitStream& bs)
{
    FieldWriter w{bs};
    auto u = [&](int n, uint32_t v) { w.u(n, v); };
    auto ue = [&](uint32_t v) { w.ue(v); };

    ue(cpb_cnt_minus1);
    u(4, bit_rate_scale);
    u(4, cpb_size_scale);
    for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
        const auto it = schedSelMap.find(i);
        const SchedSel_t sel = it == schedSelMap.end() ? SchedSel_t{} : it->second;
        ue(sel.bit_rate_value_minus1);
        ue(sel.cpb_size_value_minus1);
        u(1, sel.cbr_flag);
    }
    u(5, initial_cpb_removal_delay_length_minus1);
    u(5, cpb_removal_delay_length_minus1);
    u(5, dpb_output_delay_length_minus1);
    u(5, time_offset_length);
    return w.status;
}

SPSNALUnit::VUIView SPSNALUnit::view() const
{
    VUIView v{};
    v.aspect_ratio_info_present_flag = aspect_ratio_info_present_flag;
    v.aspect_ratio_idc = aspect_ratio_idc;
    v.sar_width = sar_width;
    v.sar_height = sar_height;
    v.timing_info_present_flag = timing_info_present_flag;
    v.fixed_frame_rate_flag = fixed_frame_rate_flag;
    v.num_units_in_tick = num_units_in_tick;
    v.time_scale = time_scale;
    v.nal_hrd_parameters_present_flag = nal_hrd_parameters_present_flag;
    v.pic_struct_present_flag = pic_struct_present_flag;
    v.bitstream_restriction_flag = bitstream_restriction_flag;
    v.bit_rate_scale = bit_rate_scale;
    v.cpb_size_scale = cpb_size_scale;
    const auto it = schedSelMap.find(0);
    v.bit_rate_value_minus1 = it == schedSelMap.end() ? 0 : it->second.bit_rate_value_minus1;
    v.cpb_size_value_minus1 = it == schedSelMap.end() ? 0 : it->second.cpb_size_value_minus1;
    v.frame_crop_bottom_offset = frame_crop_bottom_offset;
    v.frame_cropping_flag = frame_cropping_flag;
    v.num_ref_frames = num_ref_frames;
    return v;
}

bool SPSNALUnit::_verifyReadWrite()
{
    const std::vector<uint8_t> own = bytes();
    if (own.size() < 2)
        return false;
    SPSNALUnit copy;
    copy._setData(own);
    GrowableBufferStream rbsp(uint32_t(own.size()));
    rbsp.setByteSize(copy.unpackRBSPDataIntoBufferStream(rbsp));
    {
        auto shared = std::shared_ptr<GrowableBufferStream>(&rbsp, [](GrowableBufferStream*) {});
        BitStream reader(shared);
        if (!copy._readAllParamsFromBitStream(reader))
            return false;
    }
    auto out = std::make_shared<GrowableBufferStream>(kRBSPWriteSize);
    uint32_t written = 0;
    {
        BitStream writer(out);
        if (copy._writeDataToBitstream(writer) != 0)
            return false;
        written = uint32_t(writer.getBytePosition());
    }
    GrowableBufferStream packed(kRBSPWriteSize);
    out->setBytePosition(0);
    const int64_t count = packRBSPDataInBufferStream(*out, written, packed, nullptr, 0);
    return count == int64_t(own.size()) - 1 && std::equal(own.begin() + 1, own.end(), packed.block().begin());
}
