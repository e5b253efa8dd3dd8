#include "Support/AttributeCodeConverter.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {

uint8_t drc(uint8_t codingMode, uint8_t bitsPerSample, uint8_t linearPCM)
{
    if (codingMode == 2 || codingMode == 3)
        return 0;
    if (codingMode == linearPCM)
        return bitsPerSample == 20 ? 1 : bitsPerSample == 24 ? 2 : 0;
    return 3;
}

} // namespace

uint8_t CDVDSpecConverter::VideoCodecToCompressionMode(const DVDVideoCodecSpec* codec)
{
    const QString name = codec ? codec->codec() : QString();
    struct { const char* name; uint8_t mode; } const table[] = {
        {"MPEG1VideoCodec", 0}, {"MPEG2VideoCodec", 1}, {"H264HDVideoCodec", 2}, {"H264SDVideoCodec", 2},
        {"VCVideoCodec", 3},
    };
    for (const auto& row : table)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.mode;
    TSAssert(false && "0");
    return 0;
}

uint8_t CDVDSpecConverter::AudioFormatToSDAudioCodingMode(uint32_t format)
{
    switch (format) {
    case 6: return 4;  // PCM
    case 7: return 0;  // AC-3
    case 8: return 2;  // MPEG audio layer II
    case 9: return 6;  // DTS
    case 10: return 0; // MPEG-2 audio
    case 11: return 7; // SDDS
    case 12: return 4; // a movie file's audio, converted to PCM
    default: return 0;
    }
}

uint8_t CDVDSpecConverter::AudioFormatToHDAudioCodingMode(uint32_t format)
{
    switch (format) {
    case 6: return 5;
    case 7: return 7;
    case 8: return 2;
    case 9: return 6;
    case 12: return 5;
    default: return 0;
    }
}

uint8_t CDVDSpecConverter::AudioSpecToChannelsWithLFE(const DVDAudioSpec* audio)
{
    TSAssert(audio && "audioSpec");
    if (!audio)
        return 0;
    const int32_t mode = audio->codingMode();
    const bool lfe = mode == 7 || mode == 9 || mode == 11 || mode == 13 || mode == 15;
    return uint8_t(audio->channels() + (lfe ? 1 : 0));
}

uint8_t CDVDSpecConverter::AudioTypeToSDDRC(uint8_t codingMode, uint8_t bitsPerSample)
{
    return drc(codingMode, bitsPerSample, 4);
}

uint8_t CDVDSpecConverter::AudioTypeToHDDRC(uint8_t codingMode, uint8_t bitsPerSample)
{
    return drc(codingMode, bitsPerSample, 5);
}

uint8_t CDVDSpecConverter::AspectRatioToDVDSpec(int32_t ratio, uint8_t& displayMode, uint8_t& letterboxed)
{
    static const uint8_t modes[] = {3, 2, 1, 0};
    if (ratio < 0 || ratio > 3)
        return 0;
    displayMode = modes[ratio];
    letterboxed = 0;
    return ratio == 0 ? 0 : 3;
}

uint8_t CDVDSpecConverter::ResolutionSpecToSDSourcePictureRes(const DVDResolutionSpec* r)
{
    if (!r)
        return 0;
    if (r->width() == 352) {
        if (r->height() == 480 || r->height() == 576)
            return 2;
        if (r->height() == 240 || r->height() == 288)
            return 3;
        return 0;
    }
    return r->width() == 704 ? 1 : 0;
}

uint8_t CDVDSpecConverter::ResolutionSpecToHDSourcePictureRes(const DVDResolutionSpec* r)
{
    if (!r)
        return 0;
    switch (r->width()) {
    case 352: return r->height() == 480 || r->height() == 576 ? 1 : 0;
    case 704: return 4;
    case 720: return 5;
    case 960: return 9;
    case 1280: return r->height() == 1080 ? 10 : 8;
    case 1440: return 11;
    case 1920: return 12;
    default: return 0;
    }
}

uint8_t CDVDSpecConverter::ResolutionSpecToHDSourcePictureResForDummyMenu(const DVDResolutionSpec* r)
{
    if (r && r->isProgressive())
        return 8;
    return r && r->isHD() ? 12 : 5;
}

uint8_t CDVDSpecConverter::ResolutionSpecToProgressiveMode(const DVDResolutionSpec* r)
{
    return r && r->isProgressive() ? 1 : 0;
}

uint8_t CDVDSpecConverter::ResolutionSpecToTVSystem(const DVDResolutionSpec* r)
{
    if (!r)
        return 0;
    return uint8_t((r->isNTSC() ? 0 : 1) + (r->isHD() ? 2 : 0));
}
