// The MPEG-2 picture decoder behind the decoder filter: the syntax parser reads each coded
// picture's headers (structure, coding type, whether a sequence header leads it), and the software
// decoder of Platform/Media turns a frame picture, or a pair of field pictures, into a frame.
#pragma once

#include "StreamParserBase.h"

#include <memory>
#include <string>

namespace Platform {
class Mpeg2PictureDecoder;
}

struct HevraPictureInfo {
    bool sequenceHeader = false;
    int codingType = 0; // 1 I, 2 P, 3 B
    int structure = 3;  // 1 top field, 2 bottom field, 3 frame
    int width = 0;
    int height = 0;
    int frameRateCode = 0; // of the sequence header in front of the picture; 0 without one
};

class HevraDecoder {
public:
    HevraDecoder();
    virtual ~HevraDecoder();

    // Reads the headers in front of the first slice of one coded picture. Throws
    // StreamParserBase::Exception (with the byte offset) on a truncated or malformed picture.
    static HevraPictureInfo scanPicture(const uint8_t* data, size_t length);
    // Seconds per frame by frame_rate_code (1/30 for the codes without a rate).
    static double frameDuration(int frameRateCode);

    // Makes the decoder context; false with a reason when it cannot be made.
    bool CreateContext(bool argb, bool quarterSize, std::string* error);
    bool hasContext() const { return m_decoder != nullptr; }
    void DestroyContext();
    Platform::Mpeg2PictureDecoder* decoder() const { return m_decoder.get(); }

private:
    std::unique_ptr<Platform::Mpeg2PictureDecoder> m_decoder;
};
