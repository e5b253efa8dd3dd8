// The management table at the head of every HD DVD title-set information file ("HV%03dI01.IFO" and
// its backup): the 2048-byte HD_VTSI_MAT with the identifier, the sector fields that the title-set
// information fills in its layout step, and the attributes of the menu and title video, audio and
// subpicture streams (VTS_ATRI, 0x0E8-0x47D, which the VMGI's title-set attribute table copies).
// The sector fields sit where the DVD-Video VTSI_MAT has them; the attribute records are the HD DVD
// ones (wider coding modes, 32 subpicture streams, the source picture resolution). Project values
// become attribute codes through the DVD-Video compiler's CDVDSpecConverter.
//
//     CHDVtsiMat mat;
//     mat.SetVTSAudioVideoAttributes(trackSpec, false, false, languages, numSubtitles);
//     mat.SetVTSMAudioVideoAttributes(menuSpec);
//     mat.SetField32(CHDVtsiMat::kPttSrpt, sector);  ...  mat.PreCompile();  mat.WriteTo(file);
#pragma once

#include "HDCompiler/CHDDVDClass.h"

#include <cstdint>

class DVDAudioSpec;
class DVDMenuSpec;
class DVDResolutionSpec;
class DVDTrackSpec;

class CHDVtsiMat : public CHDDVDClass {
public:
    static constexpr uint32_t kImageSize = 2048;
    static constexpr uint32_t kMaxAudio = 8, kMaxSubpictures = 32, kAudioSize = 8, kSubpictureSize = 6;
    static constexpr uint32_t kLastSectorOfVTS = 0x00C, kLastSectorOfIFO = 0x01C, kVersion = 0x020, kCategory = 0x022,
                              kEndAddress = 0x080, kVTSMEvos = 0x0C0, kVTSEvos = 0x0C4, kPttSrpt = 0x0C8,
                              kPgcit = 0x0CC, kVTSMPgciUT = 0x0D0, kTmapt = 0x0D4, kVTSMCAdt = 0x0D8,
                              kVTSMVobuAdmap = 0x0DC, kCAdt = 0x0E0, kVobuAdmap = 0x0E4, kMenuMarker = 0x0E8,
                              kVTSMVideo = 0x0EA, kVTSMNumAudio = 0x0EE, kVTSMAudio = 0x0F0,
                              kVTSMNumSubpictures = 0x132, kVTSMSubpicture = 0x134, kVideo = 0x214,
                              kNumAudio = 0x218, kAudio = 0x21A, kNumSubpictures = 0x25A, kSubpicture = 0x25C;
    // VTS_ATRI: the attribute area that the title-set attribute table copies.
    static constexpr uint32_t kAttributesStart = 0x0E8, kAttributesSize = 918;
    // A language value meaning "none": code 0, language type 0.
    static constexpr uint16_t kNoLanguage = 0x7FFF;

    CHDVtsiMat();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override { return kImageSize; }

    // ---- Title attributes ----
    // A movie track: video from its spec (with the line-21 switches), one audio stream per audio spec
    // (at most 8; languages in stream order, kNoLanguage for none, null for none at all) and the
    // number of subtitle streams.
    uint32_t SetVTSAudioVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom,
                                        const uint16_t* languages, uint8_t numSubpictureStreams);
    void SetVTSVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom);
    // A dummy title: MPEG-2, the resolution's TV system, source resolution and progressive bit, 16:9
    // letterbox for a high-definition resolution and 4:3 otherwise.
    void SetVTSVideoAttributes(const DVDResolutionSpec* resolution, bool line21Top, bool line21Bottom);
    // The project's aspect modes: 0 4:3, 1 16:9 letterbox, 2 16:9 pan-scan, 3 both; another value
    // gives aspect ratio 0 and leaves the display bits.
    void SetVTSAspectRatio(int32_t aspectMode) { PutAspect(mMat + kVideo, aspectMode); }
    // At most 8 (more are cut to 8); each stream gets the default (AC-3) attribute.
    void SetVTSNumAudioTracks(uint8_t n);
    // The stream's language, then the coding values its audio format names (the defaults without one).
    void SetVTSAudioAttributes(uint8_t index, const DVDAudioSpec* format, uint16_t language);
    void SetVTSAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                         uint8_t bitsPerSample);
    void SetVTSAudioTrackLanguage(uint8_t index, uint16_t language);
    void SetVTSSubTitleTracks(uint8_t n);
    // Also marks the stream high-definition when the title video is.
    void SetVTSSubTitleTrackLanguage(uint8_t index, uint16_t language);

    // ---- Menu attributes ----
    // Video (and the menu subpicture streams) and one audio stream when the menu format has audio;
    // nothing without a menu format.
    uint32_t SetVTSMAudioVideoAttributes(const DVDMenuSpec* format);
    void SetVTSMVideoAttributes(const DVDMenuSpec* spec);
    // A dummy menu's video from its resolution (nothing for none).
    void SetVTSMVideoAttributes(const DVDResolutionSpec* resolution);
    // The menu's aspect bits and its subpicture streams: one per display form of the aspect mode.
    void SetVTSMAspectRatio(const DVDMenuSpec* spec);
    void SetVTSMNumAudioTracks(uint8_t n);
    void SetVTSMAudioAttributes(uint8_t index, const DVDAudioSpec* spec);
    void SetVTSMAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                          uint8_t bitsPerSample);
    void SetVTSMSubTitleTracks(uint8_t n, const DVDMenuSpec* spec);
    // The TV-system bits of the menu video (0 NTSC, 1 PAL, plus 2 for HD).
    void SetVTSMTVSystem(uint8_t tvSystem)
    {
        mMat[kVTSMVideo] = uint8_t((mMat[kVTSMVideo] & 0xE3) | (tvSystem & 7) << 2);
    }
    // The menu reset: no audio, one subpicture stream, the default video attribute.
    void ClearVTSM();
    // Whether the audio spec fits menu audio stream index (always with no menu audio).
    bool CheckVTSMAudioMatch(uint8_t index, const DVDAudioSpec* spec) const;

    void SetField32(uint32_t offset, uint32_t value) { IfoBytes::Put32(mMat + offset, value); }
    uint32_t Field32(uint32_t offset) const { return IfoBytes::Get32(mMat + offset); }
    uint16_t Field16(uint32_t offset) const { return IfoBytes::Get16(mMat + offset); }

    // The attribute records, byte for byte.
    static void DefaultVideo(uint8_t* attr);
    static void DefaultAudio(uint8_t* attr);
    static void AudioType(uint8_t* attr, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                          uint8_t bitsPerSample);
    static void AudioFromSpec(uint8_t* attr, const DVDAudioSpec& spec);
    // Language type in bits (shift) of byte 0 or 1 and the code in bytes 2-3 or 4-5.
    static void PutLanguage(uint8_t* type, int shift, uint8_t* code, uint16_t language);
    static void PutAspect(uint8_t* video, int32_t aspectMode);

    uint8_t mMat[kImageSize] = {};
    // The menu audio's bit rate that CheckVTSMAudioMatch compares with an AC-3 spec (recorded by
    // SetVTSMAudioAttributes); never written.
    uint64_t mMenuAudioBitRate = 0;

private:
    uint8_t* MenuAudio(uint8_t i) { return mMat + kVTSMAudio + kAudioSize * i; }
    uint8_t* Audio(uint8_t i) { return mMat + kAudio + kAudioSize * i; }
    uint8_t* MenuSubpicture(uint8_t i) { return mMat + kVTSMSubpicture + kSubpictureSize * i; }
    uint8_t* Subpicture(uint8_t i) { return mMat + kSubpicture + kSubpictureSize * i; }
};
