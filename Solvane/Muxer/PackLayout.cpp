#include "Muxer/PackLayout.h"

#include "Muxer/MuxerAssert.h"

#include <cmath>
#include <cstring>

namespace PackLayout {

double ClockToSCR(uint64_t clock, uint64_t offset, double rate, uint64_t& base, uint32_t& extension,
                  const char* sourceName)
{
    if (offset) {
        if (clock < offset) {
            DVDModelAssertText("FALSE", sourceName);
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
        }
        clock -= offset;
    }
    const double t = double(clock) * 27000000.0 / rate;
    base = uint64_t(t / 300.0);
    extension = base ? uint32_t(std::fmod(t, 300.0) + 0.5) : 0;
    return t;
}

void FillSCRBytes(uint8_t* scr, uint64_t base, uint32_t extension)
{
    scr[0] = uint8_t(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 0x03));
    scr[1] = uint8_t(base >> 20);
    scr[2] = uint8_t(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
    scr[3] = uint8_t(base >> 5);
    scr[4] = uint8_t(((base << 3) & 0xF8) | 0x04 | ((extension >> 7) & 0x03));
    scr[5] = uint8_t(((extension << 1) & 0xFE) | 0x01);
}

uint64_t ReadSCR(const uint8_t* scr)
{
    const uint64_t base = (uint64_t(scr[0] & 0x38) << 27) | (uint64_t(scr[0] & 0x03) << 28) | (uint64_t(scr[1]) << 20) |
                          (uint64_t(scr[2] & 0xF8) << 12) | (uint64_t(scr[2] & 0x03) << 13) | (uint64_t(scr[3]) << 5) |
                          (uint64_t(scr[4]) >> 3);
    const uint32_t extension = (uint32_t(scr[4] & 0x03) << 7) | (uint32_t(scr[5]) >> 1);
    return base * 300 + extension;
}

void FillTimeStamp(uint8_t* field, uint64_t v)
{
    field[0] = uint8_t((field[0] & 0xF1) | ((v >> 29) & 0x06));
    field[1] = uint8_t(v >> 22);
    field[2] = uint8_t(((v >> 14) & 0xFE) | 0x01);
    field[3] = uint8_t(v >> 7);
    field[4] = uint8_t(((v << 1) & 0xFE) | 0x01);
}

void FillPaddingPacket(uint8_t* out, uint32_t length)
{
    out[0] = 0x00;
    out[1] = 0x00;
    out[2] = 0x01;
    out[3] = 0xBE;
    out[4] = uint8_t((length - 6) >> 8);
    out[5] = uint8_t(length - 6);
    std::memset(out + 6, 0xFF, length - 6);
}

bool FillPESExtension(uint8_t* out, StreamKind kind, int32_t videoType)
{
    const uint8_t* field = nullptr;
    switch (kind) {
    case StreamKind::Video:
        if (videoType >= 1 && videoType <= 3)
            field = kVideoBufferField;
        else if (videoType == 8)
            field = kVideoBufferFieldH;
        break;
    case StreamKind::MPEGAudio:
        field = kMPEGAudioBufferField;
        break;
    case StreamKind::PrivateStream1:
        field = kPrivateBufferField;
        break;
    }
    if (!field)
        return false;
    out[0] = 0x1E;
    out[1] = field[0];
    out[2] = field[1];
    return true;
}

} // namespace PackLayout
