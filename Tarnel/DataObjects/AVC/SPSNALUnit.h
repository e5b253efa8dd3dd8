// The sequence parameter set of an H.264 movie, parsed completely, changed to the limits that HD DVD
// streams of this system keep (High profile, level 3.2 or 4.1, VUI timing, colour description, a NAL
// HRD of 24-bit delay fields and one schedule, picture structure, cropping, sample aspect) and written
// back as a new unit. An SPS that cannot be rewritten is refused with the syntax element at fault.
#pragma once

#include "DataObjects/AVC/NALUnit.h"

#include <array>
#include <map>
#include <memory>
#include <string>

// Clock of the converted stream, from the read stream: 27000000 and num_units_in_tick of the frame rate.
struct _SeqTimingInfo {
    uint32_t timeScale = 0;
    uint32_t numUnitsInTick = 0;
};

// What the sample description says of the pictures: size, and resolution in 16.16 fixed point.
struct AVCImageDescription {
    int16_t width = 0;
    int16_t height = 0;
    uint32_t hRes = 72u << 16;
    uint32_t vRes = 72u << 16;
};

struct SchedSel_t {
    uint32_t bit_rate_value_minus1 = 0;
    uint32_t cpb_size_value_minus1 = 0;
    bool cbr_flag = false;
};

// Why an SPS was refused.
enum class SPSRefusal {
    None,
    Malformed,               // a value outside the unit or outside the standard's range
    ProfileIdc,              // profile 83
    ScalingMatrix,           // scaling matrices in a High-family profile
    TrailingBits,            // wrong stop or alignment bit
    VclHrd,                  // a VCL HRD in the VUI
    PicOrderCntType,         // other than 0
    PicWidth,                // width in macroblocks not one of the disc sizes
    PicHeight,               // height in map units not one of the disc sizes
    ImageResolution,         // zero resolution where a sample aspect must be chosen
    ImageWidth,              // a listed height with a width not listed for it
    LowDelayHrd,             // low_delay_hrd_flag without fixed_frame_rate_flag
};

class SPSNALUnit : public NALUnit {
public:
    SPSNALUnit() = default;

    // Copies the SPS bytes (header byte included), rewrites them and sets the unit's length, which is
    // also stored in `length`. 0; kNALStatusFailed when the SPS was refused (refusal() and
    // refusedField() say why); -108 when the unit could not be packed completely. A unit that failed
    // has no bytes and length 0.
    int32_t init(uint32_t& length, uint64_t auID, const _SeqTimingInfo& timingInfo, const uint8_t* spsData,
                 uint16_t spsDataLength, const AVCImageDescription& imageDesc);
    // The same, as a new unit or null; `status` receives init's result.
    static std::unique_ptr<SPSNALUnit> create(int32_t& status, uint32_t& length, uint64_t auID, const _SeqTimingInfo& timingInfo,
                                              const uint8_t* spsData, uint16_t spsDataLength, const AVCImageDescription& imageDesc);

    // How the source's own picture-timing messages are laid out under the SPS as it came (before the
    // rewrite), so that what they say of a picture's structure can be read.
    struct SourcePictureTiming {
        bool delaysPresent = false; // an HRD: cpb_removal_delay and dpb_output_delay come first
        uint8_t cpbRemovalDelayLength = 24, dpbOutputDelayLength = 24;
        bool picStructPresent = false;
    };
    const SourcePictureTiming& sourcePictureTiming() const { return _sourcePictureTiming; }

    SPSRefusal refusal() const { return _refusal; }
    // The syntax element at fault ("pic_order_cnt_type" …); empty when not refused.
    const std::string& refusedField() const { return _refusedField; }

    uint8_t profileIdc() const { return profile_idc; }
    uint8_t levelIdc() const { return level_idc; }
    bool frameMbsOnly() const { return frame_mbs_only_flag; }
    uint32_t numUnitsInTick() const { return num_units_in_tick; }
    uint32_t timeScale() const { return time_scale; }
    // The clock tick in seconds.
    double tc() const { return time_scale ? double(num_units_in_tick) / double(time_scale) : 0.0; }

    // The scale and value of the level's maximum rate and buffer (factor 1000 for a VCL, 1200 for a NAL HRD).
    static void calculateBitRateScale(uint8_t& scale, uint32_t& bitRateValueMinus1, uint8_t levelIdc, bool isVclHrd);
    static void calculateCpbSizeScale(uint8_t& scale, uint32_t& cpbSizeValueMinus1, uint8_t levelIdc, bool isVclHrd);

    // Fields of the parsed and rewritten SPS, for the read stream and the tests.
    struct VUIView {
        bool aspect_ratio_info_present_flag;
        uint8_t aspect_ratio_idc;
        uint16_t sar_width, sar_height;
        bool timing_info_present_flag, fixed_frame_rate_flag;
        uint32_t num_units_in_tick, time_scale;
        bool nal_hrd_parameters_present_flag, pic_struct_present_flag, bitstream_restriction_flag;
        uint8_t bit_rate_scale, cpb_size_scale;
        uint32_t bit_rate_value_minus1, cpb_size_value_minus1;
        uint32_t frame_crop_bottom_offset;
        bool frame_cropping_flag;
        uint32_t num_ref_frames;
    };
    VUIView view() const;

    // Reads the unit's own bytes and writes them again into a separate buffer: true when length and
    // bytes are the same (a self-check of reader and writer).
    bool _verifyReadWrite();

private:
    bool refuse(SPSRefusal why, const char* field);
    // A ue(v) of at most `max`; otherwise the SPS is refused as malformed at `field`.
    bool readUE(BitStream& bs, uint32_t& value, uint32_t max, const char* field);
    int32_t _parseNALUAndModifyBits(const _SeqTimingInfo& timingInfo, const AVCImageDescription& imageDesc);
    bool _readAllParamsFromBitStream(BitStream& bs);
    bool _parseVUI(BitStream& bs);
    bool _parseHRD(BitStream& bs);
    bool _modifyDataForHDDVD(const _SeqTimingInfo& timingInfo, const AVCImageDescription& imageDesc);
    bool _chooseSampleAspect(const AVCImageDescription& imageDesc);
    int32_t _writeDataToBitstream(BitStream& bs);
    int32_t _writeVUI(BitStream& bs);
    int32_t _writeHRD(BitStream& bs);

    SourcePictureTiming _sourcePictureTiming;
    SPSRefusal _refusal = SPSRefusal::None;
    std::string _refusedField;

    uint8_t profile_idc = 0;
    bool constraint_set0_flag = false, constraint_set1_flag = false, constraint_set2_flag = false, constraint_set3_flag = false;
    uint8_t reserved_zero_4bits = 0;
    uint8_t level_idc = 0;
    uint32_t chroma_format_idc = 1;
    bool residual_colour_transform_flag = false, qpprime_y_zero_transform_bypass_flag = false,
         seq_scaling_matrix_present_flag = false, delta_pic_order_always_zero_flag = false,
         gaps_in_frame_num_value_allowed_flag = false, frame_mbs_only_flag = false, mb_adaptive_frame_field_flag = false,
         direct_8x8_inference_flag = false;
    uint32_t bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0;
    uint8_t seq_scaling_list_present_flag = 0; // kept for scaling lists, which are refused
    std::array<uint8_t, 64> scaling_list{};
    uint32_t log2_max_frame_num_minus4 = 0, pic_order_cnt_type = 0, log2_max_pic_order_cnt_lsb_minus4 = 0;
    int32_t offset_for_non_ref_pic = 0, offset_for_top_to_bottom_field = 0;
    uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    std::map<uint32_t, int32_t> offset_for_ref_frame;
    uint32_t num_ref_frames = 0, pic_width_in_mbs_minus1 = 0, pic_height_in_map_units_minus1 = 0;
    bool frame_cropping_flag = false, vui_parameters_present_flag = false;
    uint32_t frame_crop_left_offset = 0, frame_crop_right_offset = 0, frame_crop_top_offset = 0, frame_crop_bottom_offset = 0;
    bool aspect_ratio_info_present_flag = false, overscan_info_present_flag = false, overscan_appropriate_flag = false,
         video_signal_type_present_flag = false;
    uint8_t video_format = 5;
    bool video_full_range_flag = false;
    uint8_t aspect_ratio_idc = 0;
    uint16_t sar_width = 0, sar_height = 0;
    bool colour_description_present_flag = false, chroma_loc_info_present_flag = false, timing_info_present_flag = false,
         fixed_frame_rate_flag = false, nal_hrd_parameters_present_flag = false, vcl_hrd_parameters_present_flag = false,
         low_delay_hrd_flag = false, pic_struct_present_flag = false;
    uint8_t colour_primaries = 2, transfer_characteristics = 2, matrix_coefficients = 2;
    uint32_t chroma_sample_loc_type_top_field = 0, chroma_sample_loc_type_bottom_field = 0;
    uint32_t num_units_in_tick = 0, time_scale = 0;
    bool bitstream_restriction_flag = false, motion_vectors_over_pic_boundaries_flag = false;
    uint32_t max_bytes_per_pic_denom = 0, max_bits_per_mb_denom = 0, log2_max_mv_length_horizontal = 0,
             log2_max_mv_length_vertical = 0, num_reorder_frames = 0, max_dec_frame_buffering = 0;
    uint32_t cpb_cnt_minus1 = 0;
    uint8_t bit_rate_scale = 0, cpb_size_scale = 0;
    std::map<uint32_t, SchedSel_t> schedSelMap;
    uint8_t initial_cpb_removal_delay_length_minus1 = 23, cpb_removal_delay_length_minus1 = 23,
            dpb_output_delay_length_minus1 = 23, time_offset_length = 24;
};
