#include "Compiler/CIfoMat.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/AttributeCodeConverter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kAC3AssetFormat = 7;
constexpr uint32_t kAudioSize = 8, kSubpictureSize = 6;

void putIdentifier(uint8_t* mat, const char* id)
{
    std::memcpy(mat, id, 12);
}

void putVideoFromSpec(uint8_t* attr, const DVDSpecWithResolution& spec, const DVDVideoCodecSpec* codec)
{
    // Without a codec the constructed MPEG-2 stays.
    if (codec)
        attr[0] = uint8_t((attr[0] & 0x3F) | (CDVDSpecConverter::VideoCodecToCompressionMode(codec) & 3) << 6);
    IfoAttributes::VideoTVSystem(attr, (CDVDSpecConverter::ResolutionSpecToTVSystem(spec.resolutionSpec().get()) & 1) != 0);
    IfoAttributes::VideoAspect(attr, spec.displayAspectRatio());
    const uint8_t res = CDVDSpecConverter::ResolutionSpecToSDSourcePictureRes(spec.resolutionSpec().get());
    attr[1] = uint8_t((attr[1] & ~0x38) | (res & 7) << 3);
}

} // namespace

// ---- Attribute records ----

void IfoAttributes::DefaultAudio(uint8_t* attr)
{
    std::memset(attr, 0, kAudioSize);
    const uint8_t mode = CDVDSpecConverter::AudioFormatToSDAudioCodingMode(kAC3AssetFormat);
    AudioType(attr, mode, 6, 48000, 16);
}

void IfoAttributes::AudioType(uint8_t* attr, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                              uint8_t bitsPerSample)
{
    const uint8_t drc = CDVDSpecConverter::AudioTypeToSDDRC(codingMode, bitsPerSample);
    attr[0] = uint8_t((attr[0] & 0x1F) | (codingMode & 7) << 5);
    attr[1] = uint8_t((drc & 3) << 6 | (sampleRate == 96000 ? 0x10 : 0) | ((channels ? channels - 1 : 0) & 7));
}

void IfoAttributes::AudioLanguage(uint8_t* attr, uint16_t language)
{
    const bool given = language != kNoLanguage;
    attr[0] = uint8_t((attr[0] & ~0x0C) | (given ? 1 << 2 : 0));
    IfoBytes::Put16(attr + 2, given ? language : 0);
}

void IfoAttributes::AudioFromSpec(uint8_t* attr, const DVDAudioSpec& spec, uint16_t language)
{
    AudioType(attr, CDVDSpecConverter::AudioFormatToSDAudioCodingMode(uint32_t(spec.type())),
              CDVDSpecConverter::AudioSpecToChannelsWithLFE(&spec), spec.sampleRate(), uint8_t(spec.bitsPerSample()));
    AudioLanguage(attr, language);
}

bool IfoAttributes::SameAudioType(const uint8_t* a, const uint8_t* b)
{
    return (a[0] & 0xE0) == (b[0] & 0xE0) && (a[1] & 0xD7) == (b[1] & 0xD7);
}

bool IfoAttributes::SameAudioType(const DVDAudioSpec& spec, const uint8_t* attr)
{
    uint8_t probe[kAudioSize] = {};
    AudioFromSpec(probe, spec, kNoLanguage);
    return SameAudioType(probe, attr);
}

void IfoAttributes::SubpictureLanguage(uint8_t* attr, uint16_t language)
{
    const bool given = language != kNoLanguage;
    attr[0] = uint8_t((attr[0] & ~0x03) | (given ? 1 : 0));
    IfoBytes::Put16(attr + 2, given ? language : 0);
}

void IfoAttributes::VideoAspect(uint8_t* attr, EDVDAspectRatio ratio)
{
    uint8_t displayMode = 3, letterboxed = 0;
    const uint8_t code = CDVDSpecConverter::AspectRatioToDVDSpec(ratio, displayMode, letterboxed);
    attr[0] = uint8_t((attr[0] & 0xF0) | (code & 3) << 2 | (displayMode & 3));
    attr[1] = uint8_t((attr[1] & ~0x04) | (letterboxed ? 0x04 : 0));
}

void IfoAttributes::VideoTVSystem(uint8_t* attr, bool pal)
{
    attr[0] = uint8_t((attr[0] & ~0x30) | (pal ? 0x10 : 0));
}

// ---- VMGI_MAT ----

CVmgiMat::CVmgiMat()
{
    putIdentifier(mMat, "DVDVIDEO-VMG");
    IfoBytes::Put16(mMat + kVersion, 0x0011);
    mMat[kRegionMask] = 0xC0;
    IfoBytes::Put16(mMat + kNumVolumes, 1);
    IfoBytes::Put16(mMat + kVolume, 1);
    mMat[kSide] = 1;
    mMat[kVMGMVideo] = 0x43;
    IfoBytes::Put16(mMat + kVMGMNumSubpictures, 1);
    IfoBytes::Put32(mMat + kEndAddress, kImageSize - 1);
}

void CVmgiMat::SetProviderID(const std::string& text)
{
    std::memset(mMat + kProviderID, 0, kProviderIDLength);
    std::memcpy(mMat + kProviderID, text.data(), std::min<size_t>(text.size(), kProviderIDLength));
}

void CVmgiMat::SetNumAudioTracks(unsigned char n)
{
    TSAssert(n <= 1 && "n<=1");
    IfoBytes::Put16(mMat + kVMGMNumAudio, std::min<uint8_t>(n, 1));
}

void CVmgiMat::SetAudioType(uint8_t codingMode, uint8_t channels, uint32_t sampleRate, uint8_t bitsPerSample)
{
    IfoAttributes::AudioType(mMat + kVMGMAudio, codingMode, channels, sampleRate, bitsPerSample);
}

uint32_t CVmgiMat::PreCompile()
{
    mFirstPlayPGC.PreCompile();
    if (HasFirstPlayPGC()) {
        IfoBytes::Put32(mMat + kFirstPlayPGC, kImageSize);
        IfoBytes::Put32(mMat + kEndAddress, kImageSize + mFirstPlayPGC.Size() - 1);
    } else {
        IfoBytes::Put32(mMat + kFirstPlayPGC, 0);
        IfoBytes::Put32(mMat + kEndAddress, kImageSize - 1);
    }
    return 0;
}

uint32_t CVmgiMat::Size()
{
    return RoundRlbn(IfoBytes::Get32(mMat + kEndAddress) + 1);
}

uint32_t CVmgiMat::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mMat, kImageSize))
        return result;
    if (IfoBytes::Get32(mMat + kFirstPlayPGC) != 0)
        if (const uint32_t result = mFirstPlayPGC.WriteTo(file))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CVmgiMat::ReadFrom(CStdFile& file)
{
    uint64_t start = 0;
    if (file.GetPos(&start) != 0)
        return kFileWriteError;
    if (const uint32_t result = ReadBytes(file, mMat, kImageSize))
        return result;
    const uint32_t firstPlay = IfoBytes::Get32(mMat + kFirstPlayPGC);
    if (firstPlay == 0)
        return 0;
    if (firstPlay < kImageSize || file.Seek(start + firstPlay) != 0)
        return kFileWriteError;
    return mFirstPlayPGC.ReadFrom(file);
}

// ---- VTSI_MAT ----

CVtsiMat::CVtsiMat()
{
    putIdentifier(mMat, "DVDVIDEO-VTS");
    IfoBytes::Put16(mMat + kVersion, 0x0011);
    IfoBytes::Put32(mMat + kEndAddress, kImageSize - 1);
    mMat[kVTSMVideo] = 0x43;
    mMat[kVideo] = 0x43;
    IfoBytes::Put16(mMat + kVTSMNumSubpictures, 1);
}

uint32_t CVtsiMat::PreCompile()
{
    IfoBytes::Put32(mMat + kEndAddress, kImageSize - 1);
    return 0;
}

uint32_t CVtsiMat::WriteTo(CStdFile& file)
{
    return WriteBytes(file, mMat, kImageSize);
}

uint32_t CVtsiMat::ReadFrom(CStdFile& file)
{
    return ReadBytes(file, mMat, kImageSize);
}

uint32_t CVtsiMat::SetVTSAudioVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom,
                                              const uint16_t* languages, uint8_t numSubpictureStreams)
{
    TSAssert(spec && "trackSpec");
    if (!spec)
        return 0;
    ClearCategoryLowBits();
    SetVTSSubTitleTracks(numSubpictureStreams);
    SetVTSVideoAttributes(spec, line21Top, line21Bottom);
    const auto& audio = spec->audioSpecArray();
    SetVTSNumAudioTracks(uint8_t(std::min<size_t>(audio.size(), kMaxAudio)));
    const uint16_t count = IfoBytes::Get16(mMat + kNumAudio);
    for (uint8_t i = 0; i < count; ++i)
        IfoAttributes::DefaultAudio(mMat + kAudio + kAudioSize * i);
    for (uint8_t i = 0; i < count; ++i)
        SetVTSAudioAttributes(i, audio[i].get(), languages ? languages[i] : IfoAttributes::kNoLanguage);
    return 0;
}

void CVtsiMat::SetVTSVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom)
{
    if (!spec)
        return;
    uint8_t* attr = mMat + kVideo;
    putVideoFromSpec(attr, *spec, spec->videoCodecSpec().get());
    attr[1] = uint8_t((attr[1] & 0x3F) | (line21Top ? 0x80 : 0) | (line21Bottom ? 0x40 : 0));
}

void CVtsiMat::SetVTSNumAudioTracks(uint8_t n)
{
    TSAssert(n <= kMaxAudio && "n<=8");
    IfoBytes::Put16(mMat + kNumAudio, std::min<uint8_t>(n, kMaxAudio));
}

void CVtsiMat::SetVTSAudioAttributes(uint8_t index, const DVDAudioSpec* spec, uint16_t language)
{
    TSAssert(index < IfoBytes::Get16(mMat + kNumAudio) && "index<numAudio");
    if (!spec || index >= IfoBytes::Get16(mMat + kNumAudio))
        return;
    IfoAttributes::AudioFromSpec(mMat + kAudio + kAudioSize * index, *spec, language);
}

void CVtsiMat::SetVTSAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                               uint8_t bitsPerSample)
{
    TSAssert(index < IfoBytes::Get16(mMat + kNumAudio) && "index<numAudio");
    if (index >= IfoBytes::Get16(mMat + kNumAudio))
        return;
    IfoAttributes::AudioType(mMat + kAudio + kAudioSize * index, codingMode, channels, sampleRate, bitsPerSample);
}

void CVtsiMat::SetVTSAudioTrackLanguage(uint8_t index, uint16_t language)
{
    TSAssert(index < IfoBytes::Get16(mMat + kNumAudio) && "index<numAudio");
    if (index >= IfoBytes::Get16(mMat + kNumAudio))
        return;
    IfoAttributes::AudioLanguage(mMat + kAudio + kAudioSize * index, language);
}

void CVtsiMat::SetVTSSubTitleTracks(uint8_t n)
{
    TSAssert(n <= kMaxSubpictures && "n<=32");
    IfoBytes::Put16(mMat + kNumSubpictures, std::min<uint8_t>(n, kMaxSubpictures));
}

void CVtsiMat::SetVTSSubTitleTrackLanguage(uint8_t index, uint16_t language)
{
    TSAssert(index < IfoBytes::Get16(mMat + kNumSubpictures) && "index<numSubpictures");
    if (index >= IfoBytes::Get16(mMat + kNumSubpictures))
        return;
    IfoAttributes::SubpictureLanguage(mMat + kSubpicture + kSubpictureSize * index, language);
}

void CVtsiMat::SetVTSMAudioVideoAttributes(const DVDMenuSpec* spec, bool withAudio)
{
    if (!spec)
        return;
    ClearCategoryLowBits();
    SetVTSMVideoAttributes(spec);
    const bool audio = withAudio && spec->audioSpec();
    SetVTSMNumAudioTracks(audio ? 1 : 0);
    IfoAttributes::DefaultAudio(mMat + kVTSMAudio);
    if (audio)
        SetVTSMAudioAttributes(spec->audioSpec().get());
}

void CVtsiMat::SetVTSMVideoAttributes(const DVDMenuSpec* spec)
{
    if (spec)
        putVideoFromSpec(mMat + kVTSMVideo, *spec, spec->videoCodecSpec().get());
}

void CVtsiMat::SetVTSMNumAudioTracks(uint8_t n)
{
    TSAssert(n <= 1 && "n<=1");
    IfoBytes::Put16(mMat + kVTSMNumAudio, std::min<uint8_t>(n, 1));
}

void CVtsiMat::SetVTSMAudioAttributes(const DVDAudioSpec* spec)
{
    if (spec)
        IfoAttributes::AudioFromSpec(mMat + kVTSMAudio, *spec, IfoAttributes::kNoLanguage);
}

void CVtsiMat::SetVTSMAudioType(uint8_t codingMode, uint8_t channels, uint32_t sampleRate, uint8_t bitsPerSample)
{
    IfoAttributes::AudioType(mMat + kVTSMAudio, codingMode, channels, sampleRate, bitsPerSample);
}

void CVtsiMat::ClearVTSM()
{
    IfoBytes::Put16(mMat + kVTSMNumAudio, 0);
    IfoBytes::Put16(mMat + kVTSMNumSubpictures, 0);
    std::memset(mMat + kVTSMVideo, 0, 2);
    std::memset(mMat + kVTSMAudio, 0, kAudioSize);
    std::memset(mMat + kVTSMSubpicture, 0, kSubpictureSize);
}

bool CVtsiMat::CheckVTSMAudioMatch(const DVDAudioSpec* spec) const
{
    if (IfoBytes::Get16(mMat + kVTSMNumAudio) == 0)
        return true;
    return spec && IfoAttributes::SameAudioType(*spec, mMat + kVTSMAudio);
}
