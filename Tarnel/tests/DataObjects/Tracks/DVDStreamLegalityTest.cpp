// Whether an asset may join a stream: the video table (formats, size formats, resolutions, the
// TV system's exact frame rates) and the audio table (format, channels, bit rate or sample rate
// and depth), then the stream-level checks that record the refusal.
#include "ClipTestSupport.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDStreamLegality.h"

namespace {
using A = DVDAsset;
using namespace DVDStreamLegality;

DVDVideoLegalityFacts mpeg(int32_t format, int32_t width, double rate, DVDResolutionSpecPtr res = nullptr)
{
    DVDVideoLegalityFacts f;
    f.present = true;
    f.type = A::eASSETTYPE_VIDEO;
    f.format = format;
    f.isVideoAsset = true;
    f.dvdSizeFormat = dvdSizeFormatForWidth(width);
    f.frameRate = rate;
    f.resolution = res;
    return f;
}

DVDVideoLegalityFacts still()
{
    DVDVideoLegalityFacts f;
    f.present = true;
    f.type = A::eASSETTYPE_PICTURE;
    f.format = A::eASSETFORMAT_PICTURE_BMP;
    f.isPicture = true;
    return f;
}

DVDAudioLegalityFacts audio(int32_t format, uint64_t channels, uint64_t rate, uint64_t bits, uint64_t bitRate)
{
    DVDAudioLegalityFacts f;
    f.present = true;
    f.format = format;
    f.channels = channels;
    f.sampleRate = rate;
    f.bitsPerSample = bits;
    f.bitRate = bitRate;
    return f;
}

std::string key(const char* k)
{
    return k ? k : "legal";
}
} // namespace

TEST(DVDStreamLegality, VideoTable)
{
    const auto sd = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    const auto hd = DVDResolutionSpec::initWithWidth(1920, 1080, kFrameRate_2997i);
    const auto ntsc720 = mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 720, kFrameRate_2997i, sd);
    const auto ntsc352 = mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 352, kFrameRate_2997i);
    auto movieHD = mpeg(A::eASSETFORMAT_VIDEO_VIMO, 1920, kFrameRate_2997i, hd);
    auto movieSD = mpeg(A::eASSETFORMAT_VIDEO_VIMO, 720, kFrameRate_2997i, sd);
    DVDVideoLegalityFacts none;
    auto unknown = ntsc720;
    unknown.format = A::eASSETFORMAT_UNKNOWN;
    struct Case {
        const char* what;
        DVDVideoLegalityFacts asset;
        const DVDVideoLegalityFacts* reference;
        bool ntsc;
        const char* expected;
    };
    const Case cases[] = {
        {"NTSC 29.97 on NTSC", ntsc720, nullptr, true, nullptr},
        {"NTSC 59.94 on NTSC", mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 720, kFrameRate_5994p), nullptr, true, nullptr},
        {"PAL on NTSC", mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 720, 25.0), nullptr, true, "WrongTVSystemVideoAssetError"},
        {"30 is not 29.97", mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 720, 30.0), nullptr, true, "WrongTVSystemVideoAssetError"},
        {"nearly 29.97", mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 720, 29.97), nullptr, true, "WrongTVSystemVideoAssetError"},
        {"25 on PAL", mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 720, 25.0), nullptr, false, nullptr},
        {"50 on PAL", mpeg(A::eASSETFORMAT_VIDEO_MPEG2, 720, 50.0), nullptr, false, nullptr},
        {"NTSC on PAL", ntsc720, nullptr, false, "WrongTVSystemVideoAssetError"},
        {"no asset", none, nullptr, true, "NoVideoAssetError"},
        {"unknown format", unknown, nullptr, true, "UnknownVideoFileTypeError"},
        {"still after full-width MPEG-2", still(), &ntsc720, true, nullptr},
        {"movie of another resolution", movieHD, &ntsc720, true, "MismatchingVideoResolutionError"},
        {"movie of the same resolution", movieSD, &ntsc720, true, nullptr},
        {"352 after 720", ntsc352, &ntsc720, true, "MismatchingVideoFileTypeError"},
        {"352 after 352", ntsc352, &ntsc352, true, nullptr},
        {"MPEG-1 after 352 MPEG-2", mpeg(A::eASSETFORMAT_VIDEO_MPEG1, 352, kFrameRate_2997i), &ntsc352, true,
         "MismatchingVideoFileTypeError"},
        {"still after 352", still(), &ntsc352, true, "MismatchingVideoFileTypeError"},
        {"first video judged on its own", ntsc352, nullptr, true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key(videoRefusal(c.asset, c.reference, c.ntsc)), key(c.expected)) << c.what;
}

TEST(DVDStreamLegality, AudioTable)
{
    const auto ac3 = audio(A::eASSETFORMAT_AUDIO_AC3, 2, 48000, 16, 192000);
    const auto pcm48 = audio(A::eASSETFORMAT_AUDIO_PCM, 2, 48000, 16, 1536000);
    const auto pcm44 = audio(A::eASSETFORMAT_AUDIO_PCM, 2, 44100, 16, 1411200);
    const auto movie48 = audio(A::eASSETFORMAT_AUDIO_VIMO, 2, 48000, 16, 1536000);
    auto noID = pcm44;
    noID.hasValidID = false;
    struct Case {
        const char* what;
        DVDAudioLegalityFacts asset;
        const DVDAudioLegalityFacts* reference;
        const char* expected;
    };
    const Case cases[] = {
        {"empty stream", ac3, nullptr, nullptr},
        {"no asset", DVDAudioLegalityFacts{}, &ac3, "NoAudioAssetError"},
        {"unknown", audio(0, 2, 48000, 16, 0), &ac3, "UnknownAudioFileTypeError"},
        {"AC-3 at another bit rate", audio(A::eASSETFORMAT_AUDIO_AC3, 2, 48000, 16, 448000), &ac3,
         "MismatchingAudioBitRateError"},
        {"AC-3 at another sample rate, same bit rate", audio(A::eASSETFORMAT_AUDIO_AC3, 2, 44100, 16, 192000), &ac3,
         nullptr},
        {"PCM 48k into PCM 44.1k", pcm48, &pcm44, "MismatchingAudioSampleRateError"},
        {"PCM into movie audio", pcm48, &movie48, nullptr},
        {"24-bit into 16-bit", audio(A::eASSETFORMAT_AUDIO_PCM, 2, 48000, 24, 2304000), &pcm48,
         "MismatchingAudioBitDepthError"},
        {"mono into stereo", audio(A::eASSETFORMAT_AUDIO_PCM, 1, 48000, 16, 768000), &pcm48,
         "WrongNumberOfAudioChannelsError"},
        {"MPEG into AC-3", audio(A::eASSETFORMAT_AUDIO_MPEG1L2, 2, 48000, 16, 192000), &ac3,
         "MismatchingAudioFileTypeError"},
        {"a first clip without asset", ac3, &noID, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key(audioRefusal(c.asset, c.reference)), key(c.expected)) << c.what;
}

TEST(DVDStreamLegality, StreamChecksRecordOneErrorAndHonourTheIgnoredClip)
{
    ClipFixture f;
    auto track = f.track;
    // Real streams in the fixture's track.
    auto videoFolder = DVDVideoStreamArray::createVideoStreamFolder(f.project.get(), QStringLiteral("Video"),
                                                                    track.get());
    track->createAndAddChildProperty(videoFolder);
    videoFolder->addCreatedChild(videoFolder->createChild(nullptr));
    auto audioFolder = DVDAudioStreamArray::createAudioStreamFolder(f.project.get(), QStringLiteral("Audio"),
                                                                    track.get());
    track->createAndAddChildProperty(audioFolder);
    audioFolder->addCreatedChild(audioFolder->createChild(nullptr));
    DVDStream* audioStream = audioFolder->streamAt(0);
    DVDStream* mainAngle = videoFolder->streamAt(0);

    auto ac3 = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 27000000);
    auto mp2 = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_MPEG1L2, 27000000);
    const DVDOID clipID = f.newClip(audioStream->getClipFolder(), ac3->getID(), 0);
    ASSERT_TRUE(f.clip(clipID));
    auto& errors = DVDErrorContext::currentErrorContext();
    errors.clear();
    EXPECT_FALSE(audioStream->checkIfAudioAssetIsLegalForWithAsset(mp2.get(), 0));
    EXPECT_EQ(errors.errors().size(), 1u);
    errors.clear();
    // The stream's only clip is to be replaced: anything goes.
    EXPECT_TRUE(audioStream->checkIfAudioAssetIsLegalForWithAsset(mp2.get(), 0, f.clip(clipID)));
    EXPECT_EQ(errors.errors().size(), 0u);

    // A video asset of an unknown rate is refused on the empty main angle, with one error.
    auto video = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 27000000);
    EXPECT_FALSE(mainAngle->checkIfVideoAssetIsLegalForWithAsset(video.get(), 0));
    EXPECT_EQ(errors.errors().size(), 1u);
    errors.clear();
    auto picture = f.asset(A::eASSETTYPE_PICTURE, A::eASSETFORMAT_PICTURE_BMP, 0);
    EXPECT_TRUE(mainAngle->checkIfVideoAssetIsLegalForWithAsset(picture.get(), 0));
    EXPECT_FALSE(mainAngle->checkIfVideoAssetIsLegalForWithAsset(nullptr, 0));
    EXPECT_EQ(errors.errors().size(), 1u);
    errors.clear();
}
