#include "DataObjects/Tracks/DVDStreamLegality.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDVideoAsset.h"

namespace DVDStreamLegality {

int32_t dvdSizeFormatForWidth(int32_t width)
{
    switch (width) {
    case 720:
        return 0;
    case 704:
        return 1;
    case 352:
        return 2;
    case 1280:
        return 4;
    case 1440:
        return 6;
    case 1920:
        return 7;
    default:
        return -1;
    }
}

bool isMixable(const DVDVideoLegalityFacts& a)
{
    if (a.type == DVDAsset::eASSETTYPE_PICTURE)
        return true;
    if (a.format == DVDAsset::eASSETFORMAT_VIDEO_VIMO || a.format == DVDAsset::eASSETFORMAT_VIDEO_VIMO_HDV)
        return true;
    if (a.format == DVDAsset::eASSETFORMAT_VIDEO_MPEG2)
        return a.dvdSizeFormat == 0 || a.dvdSizeFormat == 4 || a.dvdSizeFormat == 6 || a.dvdSizeFormat == 7;
    return false;
}

namespace {
bool resolutionEqual(const DVDVideoLegalityFacts& a, const DVDVideoLegalityFacts& b)
{
    return a.resolution && b.resolution && a.resolution->equals(b.resolution.get());
}

bool resolutionCompatible(const DVDVideoLegalityFacts& candidate, const DVDVideoLegalityFacts& reference)
{
    return candidate.isPicture || resolutionEqual(candidate, reference);
}
} // namespace

const char* videoRefusal(const DVDVideoLegalityFacts& asset, const DVDVideoLegalityFacts* reference, bool ntsc)
{
    if (!asset.present)
        return "NoVideoAssetError";
    if (asset.format == DVDAsset::eASSETFORMAT_UNKNOWN)
        return "UnknownVideoFileTypeError";
    if (reference) {
        const bool m1 = isMixable(*reference), m2 = isMixable(asset);
        if (m1 != m2)
            return "MismatchingVideoFileTypeError";
        if (!m1) {
            const bool sameKind = asset.format == reference->format && asset.type != DVDAsset::eASSETTYPE_PICTURE &&
                                  !(asset.isVideoAsset && asset.dvdSizeFormat != reference->dvdSizeFormat);
            if (!sameKind)
                return "MismatchingVideoFileTypeError";
        } else if (!resolutionCompatible(asset, *reference)) {
            return "MismatchingVideoResolutionError";
        }
    }
    if (asset.type != DVDAsset::eASSETTYPE_VIDEO)
        return nullptr;
    // Exact comparison: the rates are the constants the parser reports.
    const double r = asset.frameRate;
    const bool fits = ntsc ? (r == kFrameRate_2997i || r == kFrameRate_5994p) : (r == kFrameRate_25i || r == kFrameRate_50p);
    return fits ? nullptr : "WrongTVSystemVideoAssetError";
}

const char* audioRefusal(const DVDAudioLegalityFacts& asset, const DVDAudioLegalityFacts* reference)
{
    if (!asset.present)
        return "NoAudioAssetError";
    if (asset.format == DVDAsset::eASSETFORMAT_UNKNOWN)
        return "UnknownAudioFileTypeError";
    if (!reference || !reference->hasValidID)
        return nullptr;
    if (reference->format != 0 && reference->format != asset.format) {
        const auto pcmOrMovie = [](int32_t f) {
            return f == DVDAsset::eASSETFORMAT_AUDIO_PCM || f == DVDAsset::eASSETFORMAT_AUDIO_VIMO;
        };
        if (!(pcmOrMovie(reference->format) && pcmOrMovie(asset.format)))
            return "MismatchingAudioFileTypeError";
    }
    if (reference->channels != asset.channels)
        return "WrongNumberOfAudioChannelsError";
    if (reference->format == DVDAsset::eASSETFORMAT_AUDIO_AC3 || reference->format == DVDAsset::eASSETFORMAT_AUDIO_DTS)
        return reference->bitRate == asset.bitRate ? nullptr : "MismatchingAudioBitRateError";
    if (reference->sampleRate != asset.sampleRate)
        return "MismatchingAudioSampleRateError";
    if (reference->bitsPerSample != asset.bitsPerSample)
        return "MismatchingAudioBitDepthError";
    return nullptr;
}

DVDVideoLegalityFacts videoFactsOf(DVDAsset* asset)
{
    DVDVideoLegalityFacts f;
    if (!asset)
        return f;
    f.present = true;
    f.type = asset->getAssetType();
    f.format = asset->getAssetFormat();
    f.isPicture = dynamic_cast<DVDPictureAsset*>(asset) != nullptr;
    if (auto* video = dynamic_cast<DVDVideoAsset*>(asset)) {
        f.isVideoAsset = true;
        f.dvdSizeFormat = dvdSizeFormatForWidth(video->getVideoEncodedFrameWidth());
        f.frameRate = video->getVideoFrameRate();
        f.resolution = video->getResolutionSpec();
    }
    return f;
}

DVDAudioLegalityFacts audioFactsOf(DVDAsset* asset)
{
    DVDAudioLegalityFacts f;
    if (!asset)
        return f;
    f.present = true;
    f.format = asset->getAssetFormat();
    if (auto* audio = dynamic_cast<DVDAudioAsset*>(asset)) {
        f.channels = audio->getAudioChannels();
        f.sampleRate = audio->getAudioSampleRate();
        f.bitsPerSample = audio->getAudioBitsPerSample();
        f.bitRate = audio->getAudioBitRate();
    }
    return f;
}

} // namespace DVDStreamLegality
