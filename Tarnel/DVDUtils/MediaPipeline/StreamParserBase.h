// A syntax-directed reader of MPEG-2 video elementary streams: each syntax function reads its header
// fields in the order the standard writes them, through one overridable hook per field, and skips
// slice payloads without looking at macroblocks. Bytes come from the overridable Read, one buffer at
// a time; every syntax or data error throws StreamParserBase::Exception.
#pragma once

#include <cstdint>

class StreamParserBase {
public:
    class Exception {
    public:
        Exception() = default;
        Exception(const char* what, uint64_t offset) : what(what), offset(offset) {}
        const char* what = "syntax error";
        uint64_t offset = 0; // byte offset in the stream where reading stopped
    };

    enum Kind { kBitString = 0, kUnsigned = 1, kSigned = 2 };

    // Header fields the hooks read and remember (the value most recently read): one id and one
    // hook (the name with a trailing underscore) each.
#define STREAM_PARSER_FIELDS(X)                                                                                       \
    X(horizontal_size_value) X(vertical_size_value) X(aspect_ratio_information) X(frame_rate_code)                   \
    X(bit_rate_value) X(vbv_buffer_size_value) X(constrained_parameters_flag) X(full_pel_forward_vector)             \
    X(forward_f_code) X(full_pel_backward_vector) X(backward_f_code) X(load_intra_quantiser_matrix)                  \
    X(load_non_intra_quantiser_matrix) X(user_data2) X(extension_start_code_identifier)                              \
    X(profile_and_level_indication) X(progressive_sequence) X(chroma_format) X(horizontal_size_extension)            \
    X(vertical_size_extension) X(bit_rate_extension) X(vbv_buffer_size_extension) X(low_delay)                       \
    X(frame_rate_extension_n) X(frame_rate_extension_d) X(video_format) X(colour_description) X(colour_primaries)    \
    X(transfer_characteristics) X(matrix_coefficients) X(display_horizontal_size) X(display_vertical_size)           \
    X(scalable_mode) X(layer_id) X(lower_layer_prediction_horizontal_size) X(lower_layer_prediction_vertical_size)   \
    X(horizontal_subsampling_factor_m) X(horizontal_subsampling_factor_n) X(vertical_subsampling_factor_m)           \
    X(vertical_subsampling_factor_n) X(picture_mux_enable) X(mux_to_progressive_sequence) X(picture_mux_order)       \
    X(picture_mux_factor) X(time_code) X(closed_gop) X(broken_link) X(temporal_reference) X(picture_coding_type)     \
    X(vbv_delay) X(extra_information_picture) X(intra_dc_precision) X(picture_structure) X(top_field_first)          \
    X(frame_pred_frame_dct) X(concealment_motion_vectors) X(q_scale_type) X(intra_vlc_format) X(alternate_scan)      \
    X(repeat_first_field) X(chroma_420_type) X(progressive_frame) X(composite_display_flag) X(v_axis)                \
    X(field_sequence) X(sub_carrier) X(burst_amplitude) X(sub_carrier_phase) X(load_chroma_intra_quantiser_matrix)   \
    X(load_chroma_non_intra_quantiser_matrix) X(frame_centre_horizontal_offset) X(frame_centre_vertical_offset)      \
    X(reference_select_code) X(forward_temporal_reference) X(backward_temporal_reference)                           \
    X(lower_layer_temporal_reference) X(lower_layer_horizontal_offset) X(lower_layer_vertical_offset)                \
    X(spatial_temporal_weight_code_table_index) X(lower_layer_progressive_frame)                                     \
    X(lower_layer_deinterlaced_field_select) X(copyright_flag) X(copyright_identifier) X(original_or_copy)          \
    X(copyright_number_1) X(copyright_number_2) X(copyright_number_3) X(slice_vertical_position_extension)           \
    X(priority_breakpoint) X(quantiser_scale_code) X(intra_slice_flag) X(intra_slice) X(extra_information_slice)

    // The fixed elements: hook, value, width, kind.
#define STREAM_PARSER_CONSTANTS(C)                                                                                    \
    C(picture_start_code_, 0x100, 32, 0) C(slice_start_code_min_, 0x101, 32, 0)                                      \
    C(slice_start_code_max_, 0x1AF, 32, 0) C(user_data_start_code_, 0x1B2, 32, 0)                                    \
    C(sequence_header_code_, 0x1B3, 32, 0) C(sequence_error_code_, 0x1B4, 32, 0)                                     \
    C(extension_start_code_, 0x1B5, 32, 0) C(sequence_end_code_, 0x1B7, 32, 0) C(group_start_code_, 0x1B8, 32, 0)   \
    C(system_start_code_min_, 0x1B9, 32, 0) C(system_start_code_max_, 0x1FF, 32, 0)                                  \
    C(Sequence_Extension_, 1, 4, 1) C(Sequence_Display_Extension_, 2, 4, 1) C(Quant_Matrix_Extension_, 3, 4, 1)     \
    C(Copyright_Extension_, 4, 4, 1) C(Sequence_Scalable_Extension_, 5, 4, 1)                                        \
    C(Picture_Display_Extension_, 7, 4, 1) C(Picture_Coding_Extension_, 8, 4, 1)                                     \
    C(Picture_Spatial_Scalable_Extension_, 9, 4, 1) C(Picture_Temporal_Scalable_Extension_, 10, 4, 1)                \
    C(zero_bit_, 0, 1, 0) C(zero_byte_, 0, 8, 0) C(marker_bit_, 1, 1, 0) C(extra_bit_picture_0_, 0, 1, 1)            \
    C(extra_bit_picture_1_, 1, 1, 1) C(extra_bit_slice_0_, 0, 1, 1) C(extra_bit_slice_1_, 1, 1, 1)                    \
    C(bits_0000_0000_0000_0000_0000_0001_, 1, 24, 1) C(bits_1_, 1, 1, 1) C(bits_000_0000_0000_0000_0000_0000_, 0, 23, 1) \
    C(bits_0000_0001_000_, 8, 11, 1) C(reserved_bits_, 0, 7, 1) C(reserved_, 0, 7, 1)

    enum Field {
#define STREAM_PARSER_FIELD_ID(name) name,
        STREAM_PARSER_FIELDS(STREAM_PARSER_FIELD_ID)
#undef STREAM_PARSER_FIELD_ID
        kFieldCount
    };

    StreamParserBase();
    virtual ~StreamParserBase() = default;

    // Hands the parser its next buffer; false when there is no more data. A buffer stays valid until
    // the next call.
    virtual bool Read(char** data, unsigned long* length) = 0;

    // Reads a whole video sequence; false when it throws anywhere below.
    bool Parse();
    void Reset();

    // What every variable field's hook does: reads n bits of that kind and remembers them. A
    // sub-class overrides one field's hook, or this to see them all.
    virtual int field(Field which, int n, int kind);
    // What every fixed element's hook does: throws unless n and kind are the element's width and
    // kind, reads n bits and throws unless they equal the element's value.
    virtual int constant(uint32_t expected, int width, int elementKind, int n, int kind, const char* what);

    // One hook per element, in the order of the syntax tables.
#define STREAM_PARSER_CONSTANT_HOOK(hook, value, width, elementKind)                                                   \
    virtual int hook(int n, int kind) { return constant(value, width, elementKind, n, kind, #hook); }
    STREAM_PARSER_CONSTANTS(STREAM_PARSER_CONSTANT_HOOK)
#undef STREAM_PARSER_CONSTANT_HOOK
#define STREAM_PARSER_FIELD_HOOK(name)                                                                                 \
    virtual int name##_(int n, int kind) { return field(name, n, kind); }
    STREAM_PARSER_FIELDS(STREAM_PARSER_FIELD_HOOK)
#undef STREAM_PARSER_FIELD_HOOK
    // Quantiser matrices (n is 512: 64 bytes): the intra and non-intra hooks load the luma and the
    // chroma array, the others their own array only.
    virtual int intra_quantiser_matrix_(int n, int kind);
    virtual int non_intra_quantiser_matrix_(int n, int kind);
    virtual int luma_intra_quantiser_matrix_(int n, int kind);
    virtual int luma_non_intra_quantiser_matrix_(int n, int kind);
    virtual int chroma_intra_quantiser_matrix_(int n, int kind);
    virtual int chroma_non_intra_quantiser_matrix_(int n, int kind);
    virtual int f_code_(int s, int t, int n, int kind);
    // Not a hook: the slice start code is read and range-checked without one.
    int slice_start_code_(int n, int kind);
    int value(Field which) const { return m_values[which]; }
    int fCode(int s, int t) const { return m_fCode[s][t]; }
    const uint8_t* quantiserMatrix(int index) const { return m_matrices[index]; }

    // Bit access.
    int nextbits(int n, int kind = kUnsigned);
    int parse(int n, int kind = kUnsigned);
    int getbyte();
    uint64_t bitpos() const { return (m_finished + m_readPosition) * 8 - m_bitsHeld; }
    uint64_t bytepos() const { return bitpos() / 8; }
    bool bytealigned() const { return (m_bitsHeld & 7) == 0; }
    int next_start_code();
    void skip_to_next_start_code_();
    bool nextbits_eq_slice_start_code();

    // Syntax functions.
    virtual void video_sequence();
    virtual void sequence_header();
    virtual void sequence_extension();
    virtual void extension_and_user_data(int i);
    virtual void extension_data(int i);
    virtual void sequence_display_extension();
    virtual void sequence_scalable_extension();
    virtual void user_data();
    virtual void group_of_pictures_header();
    virtual void picture_header();
    virtual void picture_coding_extension();
    virtual void quant_matrix_extension();
    virtual void picture_display_extension();
    virtual void copyright_extension();
    virtual void picture_temporal_scalable_extension();
    virtual void picture_spatial_scalable_extension();
    virtual void picture_data();
    virtual void slice();

    // The last group-of-pictures time code as hours<<24|minutes<<16|seconds<<8|pictures, and as the
    // count of pictures from 00:00:00:00 (drop-frame codes only at 30000/1001).
    int time_code_as_bcd() const;
    int time_code_as_index() const;

    [[noreturn]] void fail(const char* what) const;

private:
    bool refill();
    int readMatrix(uint8_t* first, uint8_t* second, int n, int kind);
    void skipExtension();

    uint64_t m_finished = 0;
    const uint8_t* m_buffer = nullptr;
    uint32_t m_length = 0;
    uint32_t m_readPosition = 0;
    uint64_t m_accumulator = 0;
    int m_bitsHeld = 0;
    int m_values[kFieldCount] {};
    int m_fCode[2][2] {};
    uint8_t m_matrices[4][64] {};
    uint32_t m_lastSliceStartCode = 0;
    bool m_scalable = false;
};
