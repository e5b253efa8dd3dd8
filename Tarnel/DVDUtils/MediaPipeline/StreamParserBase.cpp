#include "StreamParserBase.h"

#include <cstring>

namespace {

constexpr uint32_t kPictureStartCode = 0x100;
constexpr uint32_t kSliceFirst = 0x101;
constexpr uint32_t kSliceLast = 0x1AF;
constexpr uint32_t kUserDataStartCode = 0x1B2;
constexpr uint32_t kSequenceHeaderCode = 0x1B3;
constexpr uint32_t kExtensionStartCode = 0x1B5;
constexpr uint32_t kSequenceEndCode = 0x1B7;
constexpr uint32_t kGroupStartCode = 0x1B8;

// The default intra matrix in transmission (zig-zag) order.
constexpr uint8_t kDefaultIntra[64] = { 8,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27,
                                        27, 27, 26, 26, 26, 26, 27, 27, 27, 29, 29, 29, 34, 34, 34, 29,
                                        29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38, 37, 35, 35, 34,
                                        35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83 };

} // namespace

StreamParserBase::StreamParserBase()
{
    m_values[colour_primaries] = 1;
    m_values[transfer_characteristics] = 1;
    m_values[matrix_coefficients] = 1;
    Reset();
}

void StreamParserBase::Reset()
{
    m_finished = 0;
    m_length = 0;
    m_readPosition = 0;
    m_accumulator = 0;
    m_bitsHeld = 0;
    std::memset(m_fCode, 0, sizeof m_fCode);
    std::memcpy(m_matrices[0], kDefaultIntra, 64);
    std::memset(m_matrices[1], 16, 64);
    std::memcpy(m_matrices[2], kDefaultIntra, 64);
    std::memset(m_matrices[3], 16, 64);
}

void StreamParserBase::fail(const char* what) const { throw Exception(what, bytepos()); }

bool StreamParserBase::Parse()
{
    try {
        video_sequence();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool StreamParserBase::refill()
{
    while (m_readPosition >= m_length) {
        m_finished += m_length;
        m_readPosition = 0;
        m_length = 0;
        char* data = nullptr;
        unsigned long length = 0;
        if (!Read(&data, &length))
            return false;
        if (length > UINT32_MAX)
            return false;
        m_buffer = reinterpret_cast<const uint8_t*>(data);
        m_length = data ? static_cast<uint32_t>(length) : 0;
    }
    return true;
}

int StreamParserBase::nextbits(int n, int kind)
{
    if (n <= 0 || n > 32)
        fail("bad bit count");
    while (m_bitsHeld < n) {
        if (!refill())
            fail("stream ends inside a header");
        m_accumulator = (m_accumulator << 8) | m_buffer[m_readPosition++];
        m_bitsHeld += 8;
    }
    const uint64_t raw = (m_accumulator >> (m_bitsHeld - n)) & ((uint64_t(1) << n) - 1);
    if (kind == kSigned && n < 32 && raw >= (uint64_t(1) << (n - 1)))
        return static_cast<int>(static_cast<int64_t>(raw) - (int64_t(1) << n));
    return static_cast<int>(static_cast<uint32_t>(raw));
}

int StreamParserBase::parse(int n, int kind)
{
    const int v = nextbits(n, kind);
    m_bitsHeld -= n;
    m_accumulator &= m_bitsHeld ? (uint64_t(1) << m_bitsHeld) - 1 : 0;
    return v;
}

int StreamParserBase::getbyte()
{
    if (m_bitsHeld >= 8)
        return parse(8);
    if (!refill())
        fail("stream ends inside a header");
    return m_buffer[m_readPosition++];
}

int StreamParserBase::field(Field which, int n, int kind)
{
    return m_values[which] = parse(n, kind);
}

int StreamParserBase::constant(uint32_t expected, int width, int elementKind, int n, int kind, const char* what)
{
    if (n != width || kind != elementKind)
        fail(what);
    if (static_cast<uint32_t>(parse(n, kind)) != expected)
        fail(what);
    return static_cast<int>(expected);
}

int StreamParserBase::intra_quantiser_matrix_(int n, int kind)
{
    return readMatrix(m_matrices[0], m_matrices[2], n, kind);
}
int StreamParserBase::non_intra_quantiser_matrix_(int n, int kind)
{
    return readMatrix(m_matrices[1], m_matrices[3], n, kind);
}
int StreamParserBase::luma_intra_quantiser_matrix_(int n, int kind) { return readMatrix(m_matrices[0], nullptr, n, kind); }
int StreamParserBase::luma_non_intra_quantiser_matrix_(int n, int kind)
{
    return readMatrix(m_matrices[1], nullptr, n, kind);
}
int StreamParserBase::chroma_intra_quantiser_matrix_(int n, int kind)
{
    return readMatrix(m_matrices[2], nullptr, n, kind);
}
int StreamParserBase::chroma_non_intra_quantiser_matrix_(int n, int kind)
{
    return readMatrix(m_matrices[3], nullptr, n, kind);
}

int StreamParserBase::f_code_(int s, int t, int n, int kind)
{
    if (n == 0 || s < 0 || s > 1 || t < 0 || t > 1)
        fail("bad f_code hook call");
    return m_fCode[s][t] = parse(n, kind);
}

int StreamParserBase::slice_start_code_(int n, int kind)
{
    if (n == 0)
        fail("bad bit count");
    m_lastSliceStartCode = static_cast<uint32_t>(parse(n, kind));
    if (m_lastSliceStartCode < kSliceFirst || m_lastSliceStartCode > kSliceLast)
        fail("slice start code expected");
    return static_cast<int>(m_lastSliceStartCode);
}

int StreamParserBase::next_start_code()
{
    while (!bytealigned())
        zero_bit_(1, kBitString);
    while (nextbits(24) != 1)
        zero_byte_(8, kBitString);
    return 1;
}

void StreamParserBase::skip_to_next_start_code_()
{
    if (m_bitsHeld & 7)
        parse(m_bitsHeld & 7);
    for (;;) {
        if (nextbits(24) == 1)
            return;
        const uint32_t held = static_cast<uint32_t>(m_bitsHeld / 8);
        if (m_readPosition >= 4 && held <= m_readPosition && m_length - m_readPosition >= 4) {
            // Word-at-a-time scan of the slice payload: when the fourth byte is above 1, no prefix
            // can begin at any of the next three positions.
            uint32_t p = m_readPosition - held;
            while (p + 4 <= m_length) {
                const uint8_t* b = m_buffer + p;
                if (b[0] == 0 && b[1] == 0 && b[2] == 1)
                    break;
                p += b[3] > 1 ? 4 : 1;
            }
            m_readPosition = p < m_length ? p : m_length;
            m_accumulator = 0;
            m_bitsHeld = 0;
        } else {
            parse(8);
        }
    }
}

bool StreamParserBase::nextbits_eq_slice_start_code()
{
    const auto code = static_cast<uint32_t>(nextbits(32, kBitString));
    return code >= kSliceFirst && code <= kSliceLast;
}

int StreamParserBase::readMatrix(uint8_t* first, uint8_t* second, int n, int kind)
{
    if (n != 512)
        fail("a quantiser matrix is 512 bits");
    for (int i = 0; i < 64; ++i) {
        const auto v = static_cast<uint8_t>(parse(8, kind));
        first[i] = v;
        if (second)
            second[i] = v;
    }
    return 0;
}

void StreamParserBase::video_sequence()
{
    next_start_code();
    sequence_header();
    if (static_cast<uint32_t>(nextbits(32, kBitString)) == kExtensionStartCode) {
        sequence_extension();
        do {
            extension_and_user_data(0);
            do {
                if (static_cast<uint32_t>(nextbits(32, kBitString)) == kGroupStartCode) {
                    group_of_pictures_header();
                    extension_and_user_data(1);
                }
                picture_header();
                picture_coding_extension();
                extension_and_user_data(2);
                picture_data();
            } while (static_cast<uint32_t>(nextbits(32, kBitString)) == kPictureStartCode
                     || static_cast<uint32_t>(nextbits(32, kBitString)) == kGroupStartCode);
            if (static_cast<uint32_t>(nextbits(32, kBitString)) != kSequenceEndCode) {
                sequence_header();
                sequence_extension();
            }
        } while (static_cast<uint32_t>(nextbits(32, kBitString)) != kSequenceEndCode);
    }
    sequence_end_code_(32, kBitString);
}

void StreamParserBase::sequence_header()
{
    sequence_header_code_(32, kBitString);
    horizontal_size_value_(12, kUnsigned);
    vertical_size_value_(12, kUnsigned);
    aspect_ratio_information_(4, kUnsigned);
    frame_rate_code_(4, kUnsigned);
    bit_rate_value_(18, kUnsigned);
    marker_bit_(1, kBitString);
    vbv_buffer_size_value_(10, kUnsigned);
    constrained_parameters_flag_(1, kBitString);
    if (load_intra_quantiser_matrix_(1, kUnsigned))
        intra_quantiser_matrix_(512, kUnsigned);
    if (load_non_intra_quantiser_matrix_(1, kUnsigned))
        non_intra_quantiser_matrix_(512, kUnsigned);
    next_start_code();
}

void StreamParserBase::sequence_extension()
{
    extension_start_code_(32, kBitString);
    if (extension_start_code_identifier_(4, kUnsigned) != 1)
        fail("sequence extension expected");
    profile_and_level_indication_(8, kUnsigned);
    progressive_sequence_(1, kUnsigned);
    chroma_format_(2, kUnsigned);
    horizontal_size_extension_(2, kUnsigned);
    vertical_size_extension_(2, kUnsigned);
    bit_rate_extension_(12, kUnsigned);
    marker_bit_(1, kBitString);
    vbv_buffer_size_extension_(8, kUnsigned);
    low_delay_(1, kUnsigned);
    frame_rate_extension_n_(2, kUnsigned);
    frame_rate_extension_d_(5, kUnsigned);
    next_start_code();
}

void StreamParserBase::skipExtension()
{
    // An extension this position of the stream does not define: its bytes are passed over up to the
    // next start code, so that the loop always advances.
    extension_start_code_(32, kBitString);
    skip_to_next_start_code_();
}

void StreamParserBase::extension_and_user_data(int i)
{
    for (;;) {
        const auto code = static_cast<uint32_t>(nextbits(32, kBitString));
        if (code == kExtensionStartCode) {
            if (i == 1)
                skipExtension();
            else
                extension_data(i);
        } else if (code == kUserDataStartCode) {
            user_data();
        } else {
            return;
        }
    }
}

// Extensions of an identifier that this position does not define are passed over up to the next
// start code instead of being read as the last one the position knows.
void StreamParserBase::extension_data(int i)
{
    while (static_cast<uint32_t>(nextbits(32, kBitString)) == kExtensionStartCode) {
        extension_start_code_(32, kBitString);
        const int id = nextbits(4);
        if (i == 0) {
            if (id == 2)
                sequence_display_extension();
            else if (id == 5)
                sequence_scalable_extension();
            else
                skip_to_next_start_code_();
        } else if (i == 2) {
            if (id == 3)
                quant_matrix_extension();
            else if (id == 4)
                copyright_extension();
            else if (id == 7)
                picture_display_extension();
            else if (id == 9)
                picture_spatial_scalable_extension();
            else if (id == 10)
                picture_temporal_scalable_extension();
            else
                skip_to_next_start_code_();
        }
    }
}

void StreamParserBase::sequence_display_extension()
{
    extension_start_code_identifier_(4, kUnsigned);
    video_format_(3, kUnsigned);
    if (colour_description_(1, kUnsigned)) {
        colour_primaries_(8, kUnsigned);
        transfer_characteristics_(8, kUnsigned);
        matrix_coefficients_(8, kUnsigned);
    }
    display_horizontal_size_(14, kUnsigned);
    marker_bit_(1, kBitString);
    display_vertical_size_(14, kUnsigned);
    next_start_code();
}

void StreamParserBase::sequence_scalable_extension()
{
    m_scalable = true;
    extension_start_code_identifier_(4, kUnsigned);
    const int mode = scalable_mode_(2, kUnsigned);
    layer_id_(4, kUnsigned);
    if (mode == 1) {
        lower_layer_prediction_horizontal_size_(14, kUnsigned);
        marker_bit_(1, kBitString);
        lower_layer_prediction_vertical_size_(14, kUnsigned);
        horizontal_subsampling_factor_m_(5, kUnsigned);
        horizontal_subsampling_factor_n_(5, kUnsigned);
        vertical_subsampling_factor_m_(5, kUnsigned);
        vertical_subsampling_factor_n_(5, kUnsigned);
    }
    if (mode == 3) {
        if (picture_mux_enable_(1, kUnsigned))
            mux_to_progressive_sequence_(1, kUnsigned);
        picture_mux_order_(3, kUnsigned);
        picture_mux_factor_(3, kUnsigned);
    }
    next_start_code();
}

void StreamParserBase::user_data()
{
    user_data_start_code_(32, kBitString);
    while (nextbits(24) != 1)
        user_data2_(8, kUnsigned);
    next_start_code();
}

void StreamParserBase::group_of_pictures_header()
{
    group_start_code_(32, kBitString);
    time_code_(25, kBitString);
    closed_gop_(1, kUnsigned);
    broken_link_(1, kUnsigned);
    next_start_code();
}

void StreamParserBase::picture_header()
{
    picture_start_code_(32, kBitString);
    temporal_reference_(10, kUnsigned);
    const int type = picture_coding_type_(3, kUnsigned);
    vbv_delay_(16, kUnsigned);
    if (type == 2 || type == 3) {
        full_pel_forward_vector_(1, kBitString);
        forward_f_code_(3, kBitString);
    }
    if (type == 3) {
        full_pel_backward_vector_(1, kBitString);
        backward_f_code_(3, kBitString);
    }
    while (nextbits(1) == 1) {
        extra_bit_picture_1_(1, kUnsigned);
        extra_information_picture_(8, kUnsigned);
    }
    extra_bit_picture_0_(1, kUnsigned);
    next_start_code();
}

void StreamParserBase::picture_coding_extension()
{
    extension_start_code_(32, kBitString);
    if (extension_start_code_identifier_(4, kUnsigned) != 8)
        fail("picture coding extension expected");
    f_code_(0, 0, 4, kUnsigned);
    f_code_(0, 1, 4, kUnsigned);
    f_code_(1, 0, 4, kUnsigned);
    f_code_(1, 1, 4, kUnsigned);
    intra_dc_precision_(2, kUnsigned);
    picture_structure_(2, kUnsigned);
    top_field_first_(1, kUnsigned);
    frame_pred_frame_dct_(1, kUnsigned);
    concealment_motion_vectors_(1, kUnsigned);
    q_scale_type_(1, kUnsigned);
    intra_vlc_format_(1, kUnsigned);
    alternate_scan_(1, kUnsigned);
    repeat_first_field_(1, kUnsigned);
    chroma_420_type_(1, kUnsigned);
    progressive_frame_(1, kUnsigned);
    if (composite_display_flag_(1, kUnsigned)) {
        v_axis_(1, kUnsigned);
        field_sequence_(3, kUnsigned);
        sub_carrier_(1, kUnsigned);
        burst_amplitude_(7, kUnsigned);
        sub_carrier_phase_(8, kUnsigned);
    }
    next_start_code();
}

void StreamParserBase::quant_matrix_extension()
{
    extension_start_code_identifier_(4, kUnsigned);
    if (load_intra_quantiser_matrix_(1, kUnsigned))
        intra_quantiser_matrix_(512, kUnsigned);
    if (load_non_intra_quantiser_matrix_(1, kUnsigned))
        non_intra_quantiser_matrix_(512, kUnsigned);
    if (load_chroma_intra_quantiser_matrix_(1, kUnsigned))
        chroma_intra_quantiser_matrix_(512, kUnsigned);
    if (load_chroma_non_intra_quantiser_matrix_(1, kUnsigned))
        chroma_non_intra_quantiser_matrix_(512, kUnsigned);
    next_start_code();
}

void StreamParserBase::picture_display_extension()
{
    extension_start_code_identifier_(4, kUnsigned);
    int count = 1;
    if (m_values[progressive_sequence] == 1) {
        if (m_values[repeat_first_field] == 1)
            count = m_values[top_field_first] == 1 ? 3 : 2;
    } else if (m_values[picture_structure] == 3) {
        count = m_values[repeat_first_field] == 1 ? 3 : 2;
    }
    for (int i = 0; i < count; ++i) {
        frame_centre_horizontal_offset_(16, kSigned);
        marker_bit_(1, kBitString);
        frame_centre_vertical_offset_(16, kSigned);
        marker_bit_(1, kBitString);
    }
    next_start_code();
}

void StreamParserBase::picture_temporal_scalable_extension()
{
    extension_start_code_identifier_(4, kUnsigned);
    reference_select_code_(2, kUnsigned);
    forward_temporal_reference_(10, kUnsigned);
    marker_bit_(1, kBitString);
    backward_temporal_reference_(10, kUnsigned);
    next_start_code();
}

void StreamParserBase::picture_spatial_scalable_extension()
{
    extension_start_code_identifier_(4, kUnsigned);
    lower_layer_temporal_reference_(10, kUnsigned);
    marker_bit_(1, kBitString);
    lower_layer_horizontal_offset_(15, kSigned);
    marker_bit_(1, kBitString);
    lower_layer_vertical_offset_(15, kSigned);
    spatial_temporal_weight_code_table_index_(2, kUnsigned);
    lower_layer_progressive_frame_(1, kUnsigned);
    lower_layer_deinterlaced_field_select_(1, kUnsigned);
    next_start_code();
}

void StreamParserBase::copyright_extension()
{
    extension_start_code_identifier_(4, kUnsigned);
    copyright_flag_(1, kBitString);
    copyright_identifier_(8, kUnsigned);
    original_or_copy_(1, kBitString);
    reserved_(7, kUnsigned);
    marker_bit_(1, kBitString);
    copyright_number_1_(20, kUnsigned);
    marker_bit_(1, kBitString);
    copyright_number_2_(22, kUnsigned);
    marker_bit_(1, kBitString);
    copyright_number_3_(22, kUnsigned);
    next_start_code();
}

void StreamParserBase::picture_data()
{
    do
        slice();
    while (nextbits_eq_slice_start_code());
    next_start_code();
}

void StreamParserBase::slice()
{
    slice_start_code_(32, kBitString);
    if ((m_values[vertical_size_extension] << 12 | m_values[vertical_size_value]) > 2800)
        slice_vertical_position_extension_(3, kUnsigned);
    if (m_scalable && m_values[scalable_mode] == 0)
        priority_breakpoint_(7, kUnsigned);
    quantiser_scale_code_(5, kUnsigned);
    if (nextbits(1) == 1) {
        intra_slice_flag_(1, kBitString);
        intra_slice_(1, kUnsigned);
        reserved_bits_(7, kUnsigned);
        while (nextbits(1) == 1) {
            extra_bit_slice_1_(1, kUnsigned);
            extra_information_slice_(8, kUnsigned);
        }
    }
    extra_bit_slice_0_(1, kUnsigned);
    skip_to_next_start_code_();
}

int StreamParserBase::time_code_as_bcd() const
{
    const int code = m_values[time_code];
    const int hours = (code >> 19) & 0x1F;
    const int minutes = (code >> 13) & 0x3F;
    const int seconds = (code >> 6) & 0x3F;
    const int pictures = code & 0x3F;
    return hours << 24 | minutes << 16 | seconds << 8 | pictures;
}

int StreamParserBase::time_code_as_index() const
{
    const int code = m_values[time_code];
    const bool dropFrame = (code >> 24) & 1;
    const int hours = (code >> 19) & 0x1F;
    const int minutes = (code >> 13) & 0x3F;
    const int seconds = (code >> 6) & 0x3F;
    const int pictures = code & 0x3F;
    const int rateCode = m_values[frame_rate_code];
    if (!dropFrame) {
        int rate = 30;
        if (rateCode == 1 || rateCode == 2)
            rate = 24;
        else if (rateCode == 3)
            rate = 25;
        else if (rateCode == 6)
            rate = 50;
        else if (rateCode == 7 || rateCode == 8)
            rate = 60;
        return pictures + rate * (hours * 3600 + minutes * 60 + seconds);
    }
    if (rateCode != 4)
        throw Exception("drop-frame time code outside 30000/1001", 0);
    const int index = pictures + seconds * 30 + (minutes / 10) * 17982 + hours * 107892;
    if (minutes % 10 == 0)
        return index;
    // Pictures 0 and 1 of every minute not divisible by 10 do not exist in drop-frame counting.
    if (seconds == 0 && pictures < 2)
        throw Exception("drop-frame time code names a dropped picture", 0);
    return index + (minutes % 10) * 1798;
}
