#include "HevraDecoder.h"

#include "Media/Mpeg2PictureDecoder.h"

#include <algorithm>

namespace {

constexpr uint32_t kPictureStartCode = 0x100;
constexpr uint32_t kSequenceHeaderCode = 0x1B3;
constexpr uint32_t kExtensionStartCode = 0x1B5;
constexpr uint32_t kGroupStartCode = 0x1B8;
constexpr uint32_t kUserDataStartCode = 0x1B2;
constexpr uint32_t kSequenceEndCode = 0x1B7;

// Hands the parser one picture's bytes as its only buffer.
class PictureParser : public StreamParserBase {
public:
    PictureParser(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}
    bool Read(char** data, unsigned long* length) override
    {
        if (m_given)
            return false;
        m_given = true;
        *data = const_cast<char*>(reinterpret_cast<const char*>(m_data));
        *length = m_length;
        return m_length > 0;
    }

private:
    const uint8_t* m_data;
    size_t m_length;
    bool m_given = false;
};

} // namespace

HevraDecoder::HevraDecoder() = default;
HevraDecoder::~HevraDecoder() = default;

HevraPictureInfo HevraDecoder::scanPicture(const uint8_t* data, size_t length)
{
    PictureParser parser(data, length);
    HevraPictureInfo info;
    parser.next_start_code();
    for (;;) {
        const auto code = static_cast<uint32_t>(parser.nextbits(32, StreamParserBase::kBitString));
        if (code == kSequenceEndCode) {
            // One sequence ends; a stream joined behind it goes on with its own sequence header,
            // maybe after user data. Nothing behind it: the input ends here.
            parser.sequence_end_code_(32, StreamParserBase::kBitString);
            info.sequenceEnd = true;
            const size_t rest = static_cast<size_t>(parser.bytepos());
            if (std::all_of(data + std::min(rest, length), data + length, [](uint8_t b) { return b == 0; }))
                return info;
            parser.next_start_code();
        } else if (code == kSequenceHeaderCode) {
            parser.sequence_header();
            info.sequenceHeader = true;
            info.frameRateCode = parser.value(StreamParserBase::frame_rate_code);
            info.streamVersion = 1;
            if (static_cast<uint32_t>(parser.nextbits(32, StreamParserBase::kBitString)) == kExtensionStartCode) {
                parser.sequence_extension();
                info.streamVersion = 2;
            }
            parser.extension_and_user_data(0);
        } else if (code == kGroupStartCode) {
            parser.group_of_pictures_header();
            parser.extension_and_user_data(1);
        } else if (code == kUserDataStartCode) {
            parser.user_data();
        } else if (code == kPictureStartCode) {
            parser.picture_header();
            info.codingType = parser.value(StreamParserBase::picture_coding_type);
            if (static_cast<uint32_t>(parser.nextbits(32, StreamParserBase::kBitString)) == kExtensionStartCode) {
                parser.picture_coding_extension();
                info.structure = parser.value(StreamParserBase::picture_structure);
                info.repeatFirstField = parser.value(StreamParserBase::repeat_first_field) != 0;
                if (info.structure == 0)
                    parser.fail("reserved picture structure");
                parser.extension_and_user_data(2);
            }
            if (!parser.nextbits_eq_slice_start_code())
                parser.fail("picture without slices");
            info.picture = true;
            break;
        } else {
            parser.fail("unexpected start code in front of a picture");
        }
    }
    info.width = parser.value(StreamParserBase::horizontal_size_value);
    info.height = parser.value(StreamParserBase::vertical_size_value);
    if (info.codingType < 1 || info.codingType > 3)
        parser.fail("picture coding type out of range");
    return info;
}

double HevraDecoder::frameDuration(int frameRateCode)
{
    switch (frameRateCode) {
    case 1: return 0.041708333333333326;
    case 2: return 0.041666666666666664;
    case 3: return 0.04;
    case 4: return 0.03336666666666666;
    case 6: return 0.02;
    case 7: return 0.01668333333333333;
    case 8: return 0.016666666666666666;
    default: return 0.03333333333333333;
    }
}

unsigned long HevraDecoder::howManyFieldsToNextImage(unsigned long structure, bool repeatFirstField)
{
    if (structure == 2)
        return repeatFirstField ? 2 : 1;
    return repeatFirstField ? 3 : 2;
}

unsigned long HevraDecoder::imageDurationInFields(unsigned long structure, bool repeatFirstField)
{
    return structure == 1 ? 1 : howManyFieldsToNextImage(structure, repeatFirstField);
}

void HevraDecoder::countPicture(const HevraPictureInfo& info)
{
    if (info.streamVersion != 0)
        m_streamVersion = info.streamVersion;
    check_source_size(static_cast<unsigned long>(info.width), static_cast<unsigned long>(info.height));
    m_fieldCounter += imageDurationInFields(static_cast<unsigned long>(info.structure), info.repeatFirstField);
}

void HevraDecoder::resetCounters()
{
    m_fieldCounter = 0;
    m_streamVersion = 0;
}

bool HevraDecoder::CreateContext(bool argb, bool quarterSize, std::string* error)
{
    m_decoder = Platform::Mpeg2PictureDecoder::create(
        argb ? Platform::Mpeg2PictureDecoder::Output::ARGB32 : Platform::Mpeg2PictureDecoder::Output::TwoVUY,
        quarterSize, error);
    resetCounters();
    return m_decoder != nullptr;
}

void HevraDecoder::DestroyContext() { m_decoder.reset(); }
