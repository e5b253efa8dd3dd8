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
    // A sequence end code in front of the picture (the stream goes on after it), or the sample's only
    // content (the stream ends there: no picture follows and the other members are not set).
    bool sequenceEnd = false;
    bool picture = false;
    int codingType = 0; // 1 I, 2 P, 3 B
    int structure = 3;  // 1 top field, 2 bottom field, 3 frame
    bool repeatFirstField = false;
    int width = 0;
    int height = 0;
    int frameRateCode = 0; // of the sequence header in front of the picture; 0 without one
    // 2 when a sequence extension follows the sequence header, 1 for one without (MPEG-1); 0 without
    // a sequence header in front of the picture.
    int streamVersion = 0;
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
    // Display fields from this picture to the next image: a bottom field 2 with repeat_first_field
    // else 1; a frame (or a top field) 3 with repeat_first_field else 2.
    static unsigned long howManyFieldsToNextImage(unsigned long structure, bool repeatFirstField);
    // Fields a picture adds to the count: 1 for a top field, otherwise as howManyFieldsToNextImage.
    static unsigned long imageDurationInFields(unsigned long structure, bool repeatFirstField);
    // The decoder takes any coded size: nothing to check.
    static void check_source_size(unsigned long, unsigned long) {}

    // Makes the decoder context; false with a reason when it cannot be made.
    bool CreateContext(bool argb, bool quarterSize, std::string* error);
    bool hasContext() const { return m_decoder != nullptr; }
    void DestroyContext();
    Platform::Mpeg2PictureDecoder* decoder() const { return m_decoder.get(); }

    // Display fields of the pictures handed to the decoder since the context was made (or the
    // decoding restarted), and the version of the stream's last sequence header.
    unsigned long fieldCounter() const { return m_fieldCounter; }
    int streamVersion() const { return m_streamVersion; }

protected:
    // Counts a picture handed to the decoder; takes the stream version of a sequence header in front.
    void countPicture(const HevraPictureInfo& info);
    void resetCounters();

private:
    std::unique_ptr<Platform::Mpeg2PictureDecoder> m_decoder;
    unsigned long m_fieldCounter = 0;
    int m_streamVersion = 0;
};
