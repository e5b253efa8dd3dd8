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

    // Header fields the hooks read and remember (the value most recently read).
    enum Field {
        horizontal_size_value, vertical_size_value, aspect_ratio_information, frame_rate_code, bit_rate_value,
        vbv_buffer_size_value, constrained_parameters_flag, load_intra_quantiser_matrix,
        load_non_intra_quantiser_matrix, extension_start_code_identifier, profile_and_level_indication,
        progressive_sequence, chroma_format, horizontal_size_extension, vertical_size_extension,
        bit_rate_extension, vbv_buffer_size_extension, low_delay, frame_rate_extension_n,
        frame_rate_extension_d, video_format, colour_description, colour_primaries, transfer_characteristics,
        matrix_coefficients, display_horizontal_size, display_vertical_size, time_code, closed_gop, broken_link,
        temporal_reference, picture_coding_type, vbv_delay, full_pel_forward_vector, forward_f_code,
        full_pel_backward_vector, backward_f_code, extra_information_picture, intra_dc_precision,
        picture_structure, top_field_first, frame_pred_frame_dct, concealment_motion_vectors, q_scale_type,
        intra_vlc_format, alternate_scan, repeat_first_field, chroma_420_type, progressive_frame,
        composite_display_flag, v_axis, field_sequence, sub_carrier, burst_amplitude, sub_carrier_phase,
        load_chroma_intra_quantiser_matrix, load_chroma_non_intra_quantiser_matrix,
        frame_centre_horizontal_offset, frame_centre_vertical_offset, copyright_flag, copyright_identifier,
        original_or_copy, copyright_number_1, copyright_number_2, copyright_number_3, user_data2,
        slice_vertical_position_extension, quantiser_scale_code, intra_slice_flag, intra_slice,
        extra_information_slice, kFieldCount
    };

    StreamParserBase();
    virtual ~StreamParserBase() = default;

    // Hands the parser its next buffer; false when there is no more data. A buffer stays valid until
    // the next call.
    virtual bool Read(char** data, unsigned long* length) = 0;

    // Reads a whole video sequence; false when it throws anywhere below.
    bool Parse();
    void Reset();

    // The hook of every variable header field: reads n bits of that kind and remembers them.
    virtual int field(Field which, int n, int kind);
    // The hook of every fixed field (start codes, marker bits ...): reads n bits and throws unless
    // they equal `expected`.
    virtual int constant(uint32_t expected, int n, const char* what);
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
    virtual void picture_data();
    virtual void slice();

    // The last group-of-pictures time code as hours<<24|minutes<<16|seconds<<8|pictures, and as the
    // count of pictures from 00:00:00:00 (drop-frame codes only at 30000/1001).
    int time_code_as_bcd() const;
    int time_code_as_index() const;

    [[noreturn]] void fail(const char* what) const;

private:
    bool refill();
    void readMatrix(uint8_t* first, uint8_t* second, int kind);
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
    int m_scalableMode = 0;
};
