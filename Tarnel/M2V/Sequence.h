// The sequence record (header values derived once from the settings, plus the pass state), the running GOP
// time code and the writers of every header above the slice layer.
#pragma once

#include "M2V/Bitstream.h"
#include "M2V/EncoderParams.h"

#include <memory>

namespace M2V {

class RateControl;
class RCProfile;
class Picture;

struct SequenceExtension {
    int profileAndLevel = 0;
    int progressiveSequence = 0;
};

struct SequenceHeader {
    int width = 0, height = 0;
    int aspectCode = 0;
    int frameRateCode = 0;
    int bitRateValue = 0;
    int vbvBufferSize = 0;
    const uint8_t* intraMatrix = nullptr;
    const uint8_t* nonIntraMatrix = nullptr;
};

struct SequenceDisplayExtension {
    int videoFormat = 5;
    int colourDescription = 0;
    int colourPrimaries = 2, transferCharacteristics = 2, matrixCoefficients = 2;
    int displayWidth = 0, displayHeight = 0;
};

struct GopTimeCode {
    int base = 30;
    bool dropFrame = false;
    int hours = 0, minutes = 0, seconds = 0, pictures = 0;
    int halfFrame = 0;

    void advance(int fields);
    uint32_t to_mpeg_25bit_format() const;
};

class Sequence {
public:
    explicit Sequence(const EncoderParamsImpl& settings);
    ~Sequence();
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    void begin_pass(WhichPass pass, long expectedFrames);

    EncoderParamsImpl settings;
    SequenceExtension extension;
    SequenceHeader header;
    SequenceDisplayExtension display;
    int pulldownMode = 0;
    int mbWidth = 0, mbHeight = 0;
    std::unique_ptr<RateControl> rateControl;
    // Statistics of the first pass of two-pass VBR, kept for the second.
    std::unique_ptr<RCProfile> profile;

    WhichPass pass = kSinglePass;
    int expectedFrames = 0;
    int codedFrames = 0;
    GopTimeCode timeCode;
    std::shared_ptr<Picture> lastReference;
    int retries = 0;

    bool isMpeg1() const { return settings.isMpeg1(); }
};

// Level code (8 Main, 6 High-1440, 4 High, 0 none) for the settings.
int decide_level(const EncoderParamsImpl& settings);
int mpeg1_pel_aspect_code(int aspectRatio, int height);

void put_sequence_header(Bitstream<WriteBits>& bs, const SequenceHeader& h);
void put_sequence_extension(Bitstream<WriteBits>& bs, const SequenceExtension& e);
void put_sequence_display_extension(Bitstream<WriteBits>& bs, const SequenceDisplayExtension& d);
void put_gop_header(Bitstream<WriteBits>& bs, uint32_t timeCode25, bool closedGop);
void put_picture_header(Bitstream<WriteBits>& bs, const Picture& picture);
void put_picture_coding_extension(Bitstream<WriteBits>& bs, const Picture& picture);
void put_user_data(Bitstream<WriteBits>& bs, const uint8_t* bytes, size_t count);

} // namespace M2V
