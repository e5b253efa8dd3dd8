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

int StreamParserBase::constant(uint32_t expected, int n, const char* what)
{
    if (static_cast<uint32_t>(parse(n, kBitString)) != expected)
        fail(what);
    return static_cast<int>(expected);
}

int StreamParserBase::next_start_code()
{
    while (!bytealigned())
        constant(0, 1, "non-zero stuffing bit");
    while (nextbits(24) != 1)
        constant(0, 8, "non-zero stuffing byte");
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

void StreamParserBase::readMatrix(uint8_t* first, uint8_t* second, int kind)
{
    for (int i = 0; i < 64; ++i) {
        const auto v = static_cast<uint8_t>(parse(8, kind));
        first[i] = v;
        if (second)
            second[i] = v;
    }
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
    constant(kSequenceEndCode, 32, "sequence end code expected");
}

void StreamParserBase::sequence_header()
{
    constant(kSequenceHeaderCode, 32, "sequence header expected");
    field(horizontal_size_value, 12, kUnsigned);
    field(vertical_size_value, 12, kUnsigned);
    field(aspect_ratio_information, 4, kUnsigned);
    field(frame_rate_code, 4, kUnsigned);
    field(bit_rate_value, 18, kUnsigned);
    constant(1, 1, "marker bit");
    field(vbv_buffer_size_value, 10, kUnsigned);
    field(constrained_parameters_flag, 1, kBitString);
    if (field(load_intra_quantiser_matrix, 1, kUnsigned))
        readMatrix(m_matrices[0], m_matrices[2], kUnsigned);
    if (field(load_non_intra_quantiser_matrix, 1, kUnsigned))
        readMatrix(m_matrices[1], m_matrices[3], kUnsigned);
    next_start_code();
}

void StreamParserBase::sequence_extension()
{
    constant(kExtensionStartCode, 32, "extension start code expected");
    if (field(extension_start_code_identifier, 4, kUnsigned) != 1)
        fail("sequence extension expected");
    field(profile_and_level_indication, 8, kUnsigned);
    field(progressive_sequence, 1, kUnsigned);
    field(chroma_format, 2, kUnsigned);
    field(horizontal_size_extension, 2, kUnsigned);
    field(vertical_size_extension, 2, kUnsigned);
    field(bit_rate_extension, 12, kUnsigned);
    constant(1, 1, "marker bit");
    field(vbv_buffer_size_extension, 8, kUnsigned);
    field(low_delay, 1, kUnsigned);
    field(frame_rate_extension_n, 2, kUnsigned);
    field(frame_rate_extension_d, 5, kUnsigned);
    next_start_code();
}

void StreamParserBase::skipExtension()
{
    // An extension this position of the stream does not define: its bytes are passed over up to the
    // next start code, so that the loop always advances.
    constant(kExtensionStartCode, 32, "extension start code expected");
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

void StreamParserBase::extension_data(int i)
{
    while (static_cast<uint32_t>(nextbits(32, kBitString)) == kExtensionStartCode) {
        constant(kExtensionStartCode, 32, "extension start code expected");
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
            else
                skip_to_next_start_code_();
        }
    }
}

void StreamParserBase::sequence_display_extension()
{
    field(extension_start_code_identifier, 4, kUnsigned);
    field(video_format, 3, kUnsigned);
    if (field(colour_description, 1, kUnsigned)) {
        field(colour_primaries, 8, kUnsigned);
        field(transfer_characteristics, 8, kUnsigned);
        field(matrix_coefficients, 8, kUnsigned);
    }
    field(display_horizontal_size, 14, kUnsigned);
    constant(1, 1, "marker bit");
    field(display_vertical_size, 14, kUnsigned);
    next_start_code();
}

void StreamParserBase::sequence_scalable_extension()
{
    m_scalable = true;
    field(extension_start_code_identifier, 4, kUnsigned);
    m_scalableMode = parse(2);
    // The layer fields are not used by anything that reads DVD video; they are passed over.
    skip_to_next_start_code_();
}

void StreamParserBase::user_data()
{
    constant(kUserDataStartCode, 32, "user data start code expected");
    while (nextbits(24) != 1)
        field(user_data2, 8, kUnsigned);
    next_start_code();
}

void StreamParserBase::group_of_pictures_header()
{
    constant(kGroupStartCode, 32, "group start code expected");
    field(time_code, 25, kBitString);
    field(closed_gop, 1, kUnsigned);
    field(broken_link, 1, kUnsigned);
    next_start_code();
}

void StreamParserBase::picture_header()
{
    constant(kPictureStartCode, 32, "picture start code expected");
    field(temporal_reference, 10, kUnsigned);
    const int type = field(picture_coding_type, 3, kUnsigned);
    field(vbv_delay, 16, kUnsigned);
    if (type == 2 || type == 3) {
        field(full_pel_forward_vector, 1, kBitString);
        field(forward_f_code, 3, kBitString);
    }
    if (type == 3) {
        field(full_pel_backward_vector, 1, kBitString);
        field(backward_f_code, 3, kBitString);
    }
    while (nextbits(1) == 1) {
        constant(1, 1, "extra bit");
        field(extra_information_picture, 8, kUnsigned);
    }
    constant(0, 1, "extra bit");
    next_start_code();
}

void StreamParserBase::picture_coding_extension()
{
    constant(kExtensionStartCode, 32, "extension start code expected");
    if (field(extension_start_code_identifier, 4, kUnsigned) != 8)
        fail("picture coding extension expected");
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t)
            m_fCode[s][t] = parse(4);
    field(intra_dc_precision, 2, kUnsigned);
    field(picture_structure, 2, kUnsigned);
    field(top_field_first, 1, kUnsigned);
    field(frame_pred_frame_dct, 1, kUnsigned);
    field(concealment_motion_vectors, 1, kUnsigned);
    field(q_scale_type, 1, kUnsigned);
    field(intra_vlc_format, 1, kUnsigned);
    field(alternate_scan, 1, kUnsigned);
    field(repeat_first_field, 1, kUnsigned);
    field(chroma_420_type, 1, kUnsigned);
    field(progressive_frame, 1, kUnsigned);
    if (field(composite_display_flag, 1, kUnsigned)) {
        field(v_axis, 1, kUnsigned);
        field(field_sequence, 3, kUnsigned);
        field(sub_carrier, 1, kUnsigned);
        field(burst_amplitude, 7, kUnsigned);
        field(sub_carrier_phase, 8, kUnsigned);
    }
    next_start_code();
}

void StreamParserBase::quant_matrix_extension()
{
    field(extension_start_code_identifier, 4, kUnsigned);
    if (field(load_intra_quantiser_matrix, 1, kUnsigned))
        readMatrix(m_matrices[0], m_matrices[2], kUnsigned);
    if (field(load_non_intra_quantiser_matrix, 1, kUnsigned))
        readMatrix(m_matrices[1], m_matrices[3], kUnsigned);
    if (field(load_chroma_intra_quantiser_matrix, 1, kUnsigned))
        readMatrix(m_matrices[2], nullptr, kUnsigned);
    if (field(load_chroma_non_intra_quantiser_matrix, 1, kUnsigned))
        readMatrix(m_matrices[3], nullptr, kUnsigned);
    next_start_code();
}

void StreamParserBase::picture_display_extension()
{
    field(extension_start_code_identifier, 4, kUnsigned);
    int count = 1;
    if (m_values[progressive_sequence] == 1) {
        if (m_values[repeat_first_field] == 1)
            count = m_values[top_field_first] == 1 ? 3 : 2;
    } else if (m_values[picture_structure] == 3) {
        count = m_values[repeat_first_field] == 1 ? 3 : 2;
    }
    for (int i = 0; i < count; ++i) {
        field(frame_centre_horizontal_offset, 16, kSigned);
        constant(1, 1, "marker bit");
        field(frame_centre_vertical_offset, 16, kSigned);
        constant(1, 1, "marker bit");
    }
    next_start_code();
}

void StreamParserBase::copyright_extension()
{
    field(extension_start_code_identifier, 4, kUnsigned);
    field(copyright_flag, 1, kBitString);
    field(copyright_identifier, 8, kUnsigned);
    field(original_or_copy, 1, kBitString);
    constant(0, 7, "reserved bits");
    constant(1, 1, "marker bit");
    field(copyright_number_1, 20, kUnsigned);
    constant(1, 1, "marker bit");
    field(copyright_number_2, 22, kUnsigned);
    constant(1, 1, "marker bit");
    field(copyright_number_3, 22, kUnsigned);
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
    m_lastSliceStartCode = static_cast<uint32_t>(parse(32, kBitString));
    if (m_lastSliceStartCode < kSliceFirst || m_lastSliceStartCode > kSliceLast)
        fail("slice start code expected");
    if ((m_values[vertical_size_extension] << 12 | m_values[vertical_size_value]) > 2800)
        field(slice_vertical_position_extension, 3, kUnsigned);
    if (m_scalable && m_scalableMode == 0)
        parse(7);
    field(quantiser_scale_code, 5, kUnsigned);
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
