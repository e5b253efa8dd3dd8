// Conversions from the project's codec, audio, resolution and aspect-ratio descriptions (and the
// assets' file format codes) to the attribute codes of the DVD-Video and HD DVD information tables.
// Stateless.
#pragma once

#include <cstdint>

class DVDAudioSpec;
class DVDResolutionSpec;
class DVDVideoCodecSpec;

class CDVDSpecConverter {
public:
    // 0 MPEG-1, 1 MPEG-2, 2 H.264, 3 VC-1; an unknown codec logs an assertion and gives 0.
    static uint8_t VideoCodecToCompressionMode(const DVDVideoCodecSpec* codec);
    static uint8_t AudioFormatToSDAudioCodingMode(uint32_t assetFileFormat);
    static uint8_t AudioFormatToHDAudioCodingMode(uint32_t assetFileFormat);
    static uint8_t AudioSpecToChannelsWithLFE(const DVDAudioSpec* audio);
    static uint8_t AudioTypeToSDDRC(uint8_t codingMode, uint8_t bitsPerSample);
    static uint8_t AudioTypeToHDDRC(uint8_t codingMode, uint8_t bitsPerSample);
    // The aspect-ratio code (0 4:3, 3 16:9); displayMode and letterboxed are set for the four
    // project ratios and left alone otherwise.
    static uint8_t AspectRatioToDVDSpec(int32_t projectAspectRatio, uint8_t& displayMode, uint8_t& letterboxed);
    static uint8_t ResolutionSpecToSDSourcePictureRes(const DVDResolutionSpec* resolution);
    static uint8_t ResolutionSpecToHDSourcePictureRes(const DVDResolutionSpec* resolution);
    static uint8_t ResolutionSpecToHDSourcePictureResForDummyMenu(const DVDResolutionSpec* resolution);
    static uint8_t ResolutionSpecToProgressiveMode(const DVDResolutionSpec* resolution);
    // 0 NTSC, 1 PAL, plus 2 for HD.
    static uint8_t ResolutionSpecToTVSystem(const DVDResolutionSpec* resolution);
};
