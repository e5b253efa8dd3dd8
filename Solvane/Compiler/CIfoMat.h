// The management tables at the head of the two kinds of information file: VMGI_MAT of VIDEO_TS.IFO
// (with the first-play program chain right behind it) and VTSI_MAT of each VTS_nn_0.IFO. Both are kept
// as their disc images, zeroed and given their constant fields at construction; the setters fill the
// attribute fields, the owning information table (CVmgi, the title-set information) the sector
// addresses. Every multi-byte field is big-endian.
#pragma once

#include "Compiler/CDVDClass.h"
#include "Compiler/CPGCI.h"

#include <cstdint>
#include <string>

class DVDAudioSpec;
class DVDMenuSpec;
class DVDTrackSpec;

// The display aspect ratio of a project setting: 0 4:3, 1 16:9 (what `CDVDSpecConverter` takes).
using EDVDAspectRatio = int32_t;

// Attribute records shared by both tables.
namespace IfoAttributes {
// A language value meaning "none": the code bytes stay 0 and the language type 0.
constexpr uint16_t kNoLanguage = 0x7FFF;
// The default audio attributes of a stream: AC-3, six channels, the converter's quantisation code.
void DefaultAudio(uint8_t* attr);
// Coding mode, channel count (including the LFE channel), sample rate and bits per sample.
void AudioType(uint8_t* attr, uint8_t codingMode, uint8_t channels, uint32_t sampleRate, uint8_t bitsPerSample);
void AudioLanguage(uint8_t* attr, uint16_t language);
// The coding mode, channels, rate and bits of a spec (its type is the asset's file format).
void AudioFromSpec(uint8_t* attr, const DVDAudioSpec& spec, uint16_t language);
// Whether two audio attributes agree in coding mode, channels, quantisation and the 96 kHz flag.
bool SameAudioType(const uint8_t* a, const uint8_t* b);
// The same for a spec against an attribute.
bool SameAudioType(const DVDAudioSpec& spec, const uint8_t* attr);
void SubpictureLanguage(uint8_t* attr, uint16_t language);
// Aspect-ratio code, display-mode bits and letterbox flag of a video attribute.
void VideoAspect(uint8_t* attr, EDVDAspectRatio ratio);
void VideoTVSystem(uint8_t* attr, bool pal);
} // namespace IfoAttributes

class CVmgiMat : public CDVDClass {
public:
    static constexpr uint32_t kImageSize = 1024;
    // Field offsets.
    static constexpr uint32_t kLastSectorOfVMG = 0x0C, kLastSectorOfIFO = 0x1C, kVersion = 0x20, kRegionMask = 0x23,
                              kNumVolumes = 0x26, kVolume = 0x28, kSide = 0x2A, kNumVTSs = 0x3E, kProviderID = 0x40,
                              kProviderIDLength = 32, kEndAddress = 0x80, kFirstPlayPGC = 0x84, kVMGMVobs = 0xC0,
                              kTTSrpt = 0xC4, kVMGMPgciUT = 0xC8, kPtlMait = 0xCC, kVTSAtrt = 0xD0, kTxtDtMg = 0xD4,
                              kVMGMCAdt = 0xD8, kVMGMVobuAdmap = 0xDC, kVMGMVideo = 0x100, kVMGMNumAudio = 0x102,
                              kVMGMAudio = 0x104, kVMGMNumSubpictures = 0x154, kVMGMSubpicture = 0x156;

    CVmgiMat();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // Bit n of playable set: the disc plays in region n + 1; the mask stores the complement.
    void SetRMA(unsigned char playable) { mMat[kRegionMask] = uint8_t(~playable); }
    void SetAspectRatio(EDVDAspectRatio ratio) { IfoAttributes::VideoAspect(mMat + kVMGMVideo, ratio); }
    void SetTVSystem(bool pal) { IfoAttributes::VideoTVSystem(mMat + kVMGMVideo, pal); }
    // Side 0 of the disc is stored as 1, any other side as 2.
    void SetSide(uint32_t discSide) { mMat[kSide] = discSide == 0 ? 1 : 2; }
    // The first 32 bytes of the 8-bit provider text, zero-padded, not terminated when 32 or longer.
    void SetProviderID(const std::string& text);
    void SetNumVTSs(uint16_t n) { IfoBytes::Put16(mMat + kNumVTSs, n); }
    void SetNumAudioTracks(unsigned char n);
    void SetAudioType(uint8_t codingMode, uint8_t channels, uint32_t sampleRate, uint8_t bitsPerSample);
    // A sector pointer or sector field of the table.
    void SetField32(uint32_t offset, uint32_t value) { IfoBytes::Put32(mMat + offset, value); }
    uint32_t Field32(uint32_t offset) const { return IfoBytes::Get32(mMat + offset); }

    // Whether the first-play PGC goes to disc (its command table is not empty).
    bool HasFirstPlayPGC() { return mFirstPlayPGC.mCmdt.Size() != 0; }

    uint8_t mMat[kImageSize] = {};
    CPGCI mFirstPlayPGC;
};

class CVtsiMat : public CDVDClass {
public:
    static constexpr uint32_t kImageSize = 2048;
    static constexpr uint32_t kMaxAudio = 8, kMaxSubpictures = 32;
    static constexpr uint32_t kLastSectorOfVTS = 0x0C, kLastSectorOfIFO = 0x1C, kVersion = 0x20, kCategory = 0x22,
                              kEndAddress = 0x80, kVTSMVobs = 0xC0, kVTSVobs = 0xC4, kPttSrpt = 0xC8, kPgcit = 0xCC,
                              kVTSMPgciUT = 0xD0, kTmapt = 0xD4, kVTSMCAdt = 0xD8, kVTSMVobuAdmap = 0xDC,
                              kCAdt = 0xE0, kVobuAdmap = 0xE4, kVTSMVideo = 0x100, kVTSMNumAudio = 0x102,
                              kVTSMAudio = 0x104, kVTSMNumSubpictures = 0x154, kVTSMSubpicture = 0x156,
                              kVideo = 0x200, kNumAudio = 0x202, kAudio = 0x204, kNumSubpictures = 0x254,
                              kSubpicture = 0x256;
    // The part of the table that the title-set attribute table copies.
    static constexpr uint32_t kAttributesStart = 0x100, kAttributesSize = 0x300;

    CVtsiMat();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override { return kImageSize; }

    // Title attributes of one track: video from the track spec, an audio stream per audio spec (languages
    // in stream order, kNoLanguage for none), n subpicture streams.
    uint32_t SetVTSAudioVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom,
                                        const uint16_t* languages, uint8_t numSubpictureStreams);
    void SetVTSVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom);
    void SetVTSNumAudioTracks(uint8_t n);
    void SetVTSAudioAttributes(uint8_t index, const DVDAudioSpec* spec, uint16_t language);
    void SetVTSAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                         uint8_t bitsPerSample);
    void SetVTSAudioTrackLanguage(uint8_t index, uint16_t language);
    void SetVTSSubTitleTracks(uint8_t n);
    void SetVTSSubTitleTrackLanguage(uint8_t index, uint16_t language);
    void SetVTSAspectRatio(EDVDAspectRatio ratio) { IfoAttributes::VideoAspect(mMat + kVideo, ratio); }
    void SetVTSTVSystem(bool pal) { IfoAttributes::VideoTVSystem(mMat + kVideo, pal); }

    // The audio of `spec` is counted only withAudio (a menu VOB of the set carries audio).
    void SetVTSMAudioVideoAttributes(const DVDMenuSpec* spec, bool withAudio = true);
    void SetVTSMVideoAttributes(const DVDMenuSpec* spec);
    void SetVTSMNumAudioTracks(uint8_t n);
    void SetVTSMAudioAttributes(const DVDAudioSpec* spec);
    void SetVTSMAudioType(uint8_t codingMode, uint8_t channels, uint32_t sampleRate, uint8_t bitsPerSample);
    void SetVTSMAspectRatio(EDVDAspectRatio ratio) { IfoAttributes::VideoAspect(mMat + kVTSMVideo, ratio); }
    void SetVTSMTVSystem(bool pal) { IfoAttributes::VideoTVSystem(mMat + kVTSMVideo, pal); }
    void ClearVTSM();
    // True when the table holds no menu audio stream or the stream the audio spec describes has the
    // stored coding mode, channels, quantisation and 96 kHz flag.
    bool CheckVTSMAudioMatch(const DVDAudioSpec* spec) const;

    void SetField32(uint32_t offset, uint32_t value) { IfoBytes::Put32(mMat + offset, value); }
    uint32_t Field32(uint32_t offset) const { return IfoBytes::Get32(mMat + offset); }

    uint8_t mMat[kImageSize] = {};

private:
    void ClearCategoryLowBits() { mMat[0x25] &= 0xF0; }
};
