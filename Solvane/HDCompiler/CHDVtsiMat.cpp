#include "HDCompiler/CHDVtsiMat.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/AttributeCodeConverter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kCHDVtsiMatAC3Format = 7;
constexpr uint8_t kCHDVtsiMatLinearPCM = 5;

// Compression mode, TV system, source resolution and progressive bit of a resolution.
void chdVtsiMatResolution(uint8_t* video, const DVDResolutionSpec* r, uint8_t sourceResolution)
{
    video[0] = uint8_t((video[0] & 0xE3) | (CDVDSpecConverter::ResolutionSpecToTVSystem(r) & 7) << 2);
    video[1] = uint8_t((video[1] & 0xCF) | (CDVDSpecConverter::ResolutionSpecToProgressiveMode(r) & 3) << 4);
    video[2] = uint8_t((video[2] & 0x0F) | (sourceResolution & 0x0F) << 4);
}

void chdVtsiMatCompression(uint8_t* video, uint8_t mode)
{
    video[0] = uint8_t((video[0] & 0x1F) | (mode & 7) << 5);
}

bool chdVtsiMatIsHD(const uint8_t* video)
{
    return ((video[0] >> 2) & 7) > 1;
}

} // namespace

// ---- Attribute records ----

void CHDVtsiMat::DefaultVideo(uint8_t* attr)
{
    attr[0] = 0x20; // MPEG-2, NTSC, 4:3
    attr[1] = 0x0C; // display mode 3
    attr[2] = 0x50; // 720 wide
}

void CHDVtsiMat::DefaultAudio(uint8_t* attr)
{
    AudioType(attr, CDVDSpecConverter::AudioFormatToHDAudioCodingMode(kCHDVtsiMatAC3Format), 6, 48000, 16);
}

void CHDVtsiMat::AudioType(uint8_t* attr, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                           uint8_t bitsPerSample)
{
    const uint8_t drc = CDVDSpecConverter::AudioTypeToHDDRC(codingMode, bitsPerSample);
    attr[0] = uint8_t((attr[0] & 0x03) | (codingMode & 0x3F) << 2);
    attr[1] = uint8_t((attr[1] & ~0x20) | (sampleRate == 96000 ? 0x20 : 0));
    attr[2] = uint8_t((drc & 3) << 6 | ((channels ? channels - 1 : 0) & 0x0F) << 2);
    attr[7] = uint8_t((attr[7] & 0xE0) | (codingMode == kCHDVtsiMatLinearPCM ? 1 : 31));
}

void CHDVtsiMat::AudioFromSpec(uint8_t* attr, const DVDAudioSpec& spec)
{
    AudioType(attr, CDVDSpecConverter::AudioFormatToHDAudioCodingMode(uint32_t(spec.type())),
              CDVDSpecConverter::AudioSpecToChannelsWithLFE(&spec), spec.sampleRate(), uint8_t(spec.bitsPerSample()));
}

void CHDVtsiMat::PutLanguage(uint8_t* type, int shift, uint8_t* code, uint16_t language)
{
    const bool given = language != kNoLanguage;
    *type = uint8_t((*type & ~(3 << shift)) | (given ? 1 << shift : 0));
    IfoBytes::Put16(code, !given ? 0 : language == 0 ? 0xFFFF : language);
}

void CHDVtsiMat::PutAspect(uint8_t* video, int32_t aspectMode)
{
    uint8_t displayMode = uint8_t((video[1] >> 2) & 3), letterboxed = 0;
    const uint8_t ratio = CDVDSpecConverter::AspectRatioToDVDSpec(aspectMode, displayMode, letterboxed);
    video[0] = uint8_t((video[0] & 0xFC) | (ratio & 3));
    video[1] = uint8_t((video[1] & 0xF1) | (displayMode & 3) << 2);
}

// ---- The table ----

CHDVtsiMat::CHDVtsiMat()
{
    std::memcpy(mMat, "STANDARD-VTS", 12);
    IfoBytes::Put16(mMat + kVersion, 0x0010);
    DefaultVideo(mMat + kVideo);
    ClearVTSM();
}

uint32_t CHDVtsiMat::PreCompile()
{
    IfoBytes::Put32(mMat + kEndAddress, kImageSize - 1);
    return 0;
}

uint32_t CHDVtsiMat::WriteTo(CStdFile& file)
{
    return WriteBytes(file, mMat, kImageSize);
}

uint32_t CHDVtsiMat::ReadFrom(CStdFile& file)
{
    return ReadBytes(file, mMat, kImageSize);
}

uint32_t CHDVtsiMat::SetVTSAudioVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom,
                                                const uint16_t* languages, uint8_t numSubpictureStreams)
{
    TSAssert(spec && "trackSpec");
    if (!spec)
        return 0;
    SetVTSSubTitleTracks(numSubpictureStreams);
    SetVTSVideoAttributes(spec, line21Top, line21Bottom);
    const auto& audio = spec->audioSpecArray();
    SetVTSNumAudioTracks(uint8_t(std::min<size_t>(audio.size(), kMaxAudio)));
    for (uint8_t i = 0; i < Field16(kNumAudio); ++i)
        SetVTSAudioAttributes(i, audio[i].get(), languages ? languages[i] : kNoLanguage);
    return 0;
}

void CHDVtsiMat::SetVTSVideoAttributes(const DVDTrackSpec* spec, bool line21Top, bool line21Bottom)
{
    if (!spec)
        return;
    uint8_t* video = mMat + kVideo;
    const DVDResolutionSpec* r = spec->resolutionSpec().get();
    chdVtsiMatResolution(video, r, CDVDSpecConverter::ResolutionSpecToHDSourcePictureRes(r));
    if (spec->videoCodecSpec())
        chdVtsiMatCompression(video, CDVDSpecConverter::VideoCodecToCompressionMode(spec->videoCodecSpec().get()));
    video[1] = uint8_t((video[1] & 0x3F) | (line21Top ? 0x80 : 0) | (line21Bottom ? 0x40 : 0));
    PutAspect(video, spec->displayAspectRatio());
}

void CHDVtsiMat::SetVTSVideoAttributes(const DVDResolutionSpec* resolution, bool line21Top, bool line21Bottom)
{
    if (!resolution)
        return;
    uint8_t* video = mMat + kVideo;
    chdVtsiMatResolution(video, resolution, CDVDSpecConverter::ResolutionSpecToHDSourcePictureRes(resolution));
    chdVtsiMatCompression(video, 1);
    video[1] = uint8_t((video[1] & 0x3F) | (line21Top ? 0x80 : 0) | (line21Bottom ? 0x40 : 0));
    PutAspect(video, resolution->isHD() ? 1 : 0);
}

void CHDVtsiMat::SetVTSNumAudioTracks(uint8_t n)
{
    TSAssert(n <= kMaxAudio && "numAudioTracks<=8");
    n = std::min<uint8_t>(n, kMaxAudio);
    IfoBytes::Put16(mMat + kNumAudio, n);
    for (uint8_t i = 0; i < n; ++i) {
        std::memset(Audio(i), 0, kAudioSize);
        DefaultAudio(Audio(i));
    }
}

void CHDVtsiMat::SetVTSAudioAttributes(uint8_t index, const DVDAudioSpec* spec, uint16_t language)
{
    TSAssert(index < Field16(kNumAudio) && "(uint16)mMat.VTS_ATRI.VTS_AST_Ns>index");
    if (index >= Field16(kNumAudio))
        return;
    SetVTSAudioTrackLanguage(index, language);
    if (spec)
        AudioFromSpec(Audio(index), *spec);
    else
        DefaultAudio(Audio(index));
}

void CHDVtsiMat::SetVTSAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                                 uint8_t bitsPerSample)
{
    TSAssert(index < Field16(kNumAudio) && "(uint16)mMat.VTS_ATRI.VTS_AST_Ns>index");
    if (index < Field16(kNumAudio))
        AudioType(Audio(index), codingMode, channels, sampleRate, bitsPerSample);
}

void CHDVtsiMat::SetVTSAudioTrackLanguage(uint8_t index, uint16_t language)
{
    TSAssert(index < Field16(kNumAudio) && "(uint16)mMat.VTS_ATRI.VTS_AST_Ns>index");
    if (index < Field16(kNumAudio))
        PutLanguage(Audio(index) + 1, 2, Audio(index) + 4, language);
}

void CHDVtsiMat::SetVTSSubTitleTracks(uint8_t n)
{
    TSAssert(n <= kMaxSubpictures && "n<=32");
    IfoBytes::Put16(mMat + kNumSubpictures, std::min<uint8_t>(n, kMaxSubpictures));
}

void CHDVtsiMat::SetVTSSubTitleTrackLanguage(uint8_t index, uint16_t language)
{
    TSAssert(index < Field16(kNumSubpictures) && "(uint16)mMat.VTS_ATRI.VTS_SPST_Ns>index");
    if (index >= Field16(kNumSubpictures))
        return;
    uint8_t* attr = Subpicture(index);
    PutLanguage(attr, 0, attr + 2, language);
    if (chdVtsiMatIsHD(mMat + kVideo))
        attr[0] = uint8_t((attr[0] & 0x1F) | 1 << 5);
}

uint32_t CHDVtsiMat::SetVTSMAudioVideoAttributes(const DVDMenuSpec* spec)
{
    if (!spec)
        return 0;
    SetVTSMVideoAttributes(spec);
    const bool audio = spec->audioSpec() != nullptr;
    SetVTSMNumAudioTracks(audio ? 1 : 0);
    if (audio)
        SetVTSMAudioAttributes(0, spec->audioSpec().get());
    return 0;
}

void CHDVtsiMat::SetVTSMVideoAttributes(const DVDMenuSpec* spec)
{
    if (!spec)
        return;
    uint8_t* video = mMat + kVTSMVideo;
    const DVDResolutionSpec* r = spec->resolutionSpec().get();
    chdVtsiMatResolution(video, r, CDVDSpecConverter::ResolutionSpecToHDSourcePictureRes(r));
    if (spec->videoCodecSpec())
        chdVtsiMatCompression(video, CDVDSpecConverter::VideoCodecToCompressionMode(spec->videoCodecSpec().get()));
    SetVTSMAspectRatio(spec);
}

void CHDVtsiMat::SetVTSMVideoAttributes(const DVDResolutionSpec* resolution)
{
    if (!resolution)
        return;
    uint8_t* video = mMat + kVTSMVideo;
    chdVtsiMatResolution(video, resolution, CDVDSpecConverter::ResolutionSpecToHDSourcePictureResForDummyMenu(resolution));
    chdVtsiMatCompression(video, 1);
    const bool hd = resolution->isHD();
    video[0] = uint8_t((video[0] & 0xFC) | (hd ? 3 : 0));
    video[1] = uint8_t((video[1] & 0xF1) | (hd ? 2 : 3) << 2);
}

void CHDVtsiMat::SetVTSMAspectRatio(const DVDMenuSpec* spec)
{
    if (!spec)
        return;
    const int32_t mode = spec->displayAspectRatio();
    PutAspect(mMat + kVTSMVideo, mode);
    // Stream 0 is the 4:3 or wide picture; the wide picture adds its letterbox and pan-scan forms.
    static const uint8_t kVariants[4][3] = {{8}, {8, 9}, {8, 10}, {8, 9, 10}};
    static const uint8_t kCounts[4] = {1, 2, 2, 3};
    const bool known = mode >= 0 && mode <= 3;
    const uint8_t count = known ? kCounts[mode] : 1;
    IfoBytes::Put16(mMat + kVTSMNumSubpictures, count);
    const DVDResolutionSpec* r = spec->resolutionSpec().get();
    const bool hd = r && r->isHD();
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t* attr = MenuSubpicture(i);
        if (known)
            attr[1] |= kVariants[mode][i];
        attr[0] = uint8_t((attr[0] & 0x1F) | (hd ? 1 << 5 : 0));
    }
}

void CHDVtsiMat::SetVTSMNumAudioTracks(uint8_t n)
{
    TSAssert(n <= kMaxAudio && "numAudioTracks<=8");
    n = std::min<uint8_t>(n, kMaxAudio);
    IfoBytes::Put16(mMat + kVTSMNumAudio, n);
    for (uint8_t i = 0; i < n; ++i) {
        std::memset(MenuAudio(i), 0, kAudioSize);
        DefaultAudio(MenuAudio(i));
    }
}

void CHDVtsiMat::SetVTSMAudioAttributes(uint8_t index, const DVDAudioSpec* spec)
{
    if (Field16(kVTSMNumAudio) == 0 || index >= Field16(kVTSMNumAudio))
        return;
    DefaultAudio(MenuAudio(index));
    if (spec) {
        AudioFromSpec(MenuAudio(index), *spec);
        mMenuAudioBitRate = spec->bitRate();
    }
}

void CHDVtsiMat::SetVTSMAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                                  uint8_t bitsPerSample)
{
    if (index < kMaxAudio)
        AudioType(MenuAudio(index), codingMode, channels, sampleRate, bitsPerSample);
}

void CHDVtsiMat::SetVTSMSubTitleTracks(uint8_t n, const DVDMenuSpec* spec)
{
    n = std::min<uint8_t>(n, kMaxSubpictures);
    IfoBytes::Put16(mMat + kVTSMNumSubpictures, n);
    const DVDResolutionSpec* r = spec ? spec->resolutionSpec().get() : nullptr;
    if (r && r->isHD())
        for (uint8_t i = 0; i < n; ++i)
            MenuSubpicture(i)[0] = uint8_t((MenuSubpicture(i)[0] & 0x1F) | 1 << 5);
}

void CHDVtsiMat::ClearVTSM()
{
    IfoBytes::Put16(mMat + kVTSMNumAudio, 0);
    for (uint8_t i = 0; i < kMaxAudio; ++i) {
        uint8_t* attr = MenuAudio(i);
        attr[0] &= 0x03;
        attr[1] &= ~0x20;
        attr[2] = 0;
    }
    IfoBytes::Put16(mMat + kVTSMNumSubpictures, 1);
    for (uint8_t i = 0; i < kMaxSubpictures; ++i)
        MenuSubpicture(i)[0] &= 0x1F;
    IfoBytes::Put16(mMat + kMenuMarker, 1);
    DefaultVideo(mMat + kVTSMVideo);
}

bool CHDVtsiMat::CheckVTSMAudioMatch(uint8_t index, const DVDAudioSpec* spec) const
{
    if (Field16(kVTSMNumAudio) == 0)
        return true;
    TSAssert(spec && "audioSpec");
    if (!spec || index >= kMaxAudio)
        return false;
    const uint8_t* attr = mMat + kVTSMAudio + kAudioSize * index;
    const uint8_t mode = CDVDSpecConverter::AudioFormatToHDAudioCodingMode(uint32_t(spec->type()));
    if (mode != attr[0] >> 2 || CDVDSpecConverter::AudioSpecToChannelsWithLFE(spec) != ((attr[2] >> 2) & 0x0F) + 1)
        return false;
    if (spec->type() == kCHDVtsiMatAC3Format && spec->bitRate() != mMenuAudioBitRate)
        return false;
    const uint8_t drc = CDVDSpecConverter::AudioTypeToHDDRC(mode, uint8_t(spec->bitsPerSample()));
    return drc == attr[2] >> 6 && (spec->sampleRate() == 96000) == ((attr[1] & 0x20) != 0);
}
