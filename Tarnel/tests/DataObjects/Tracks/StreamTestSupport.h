// Fixtures of the stream tests: a track (or slideshow) stand-in with real video, audio and
// subtitle stream folders of three streams each, assets of chosen kinds, and clips placed as given.
#pragma once

#include "ClipTestSupport.h"
#include "DataObjects/Tracks/DVDStream.h"

namespace stream_test {
inline constexpr uint64_t S = 27000000; // one second

// A slideshow stand-in that tells its audio mode.
class StandInSlideshow : public StandInTrack, public DVDSlideshowAudioModeP {
public:
    int32_t getSlideshowAudioMode() const override { return audioMode; }
    int32_t audioMode = 0;
};

struct StreamFixture : DiscFixture {
    explicit StreamFixture(bool slideshow = false)
    {
        // "not Specified" and the languages, as the project's language list of streams.
        if (!project->getChoiceList(10))
            project->setChoiceList(10, project->getChoiceList(9));
        if (slideshow) {
            auto s = std::make_shared<StandInSlideshow>();
            s->init(project.get(), QStringLiteral("Slideshow"), disk, true, true);
            slideshowTrack = s.get();
            track = s;
        } else {
            track = StandInTrack::make(project.get(), disk, eDVDTrack_CLASSID);
        }
        disk->createAndAddChildProperty(track);
        video = DVDVideoStreamArray::createVideoStreamFolder(project.get(), QStringLiteral("VideoStreamArray"),
                                                             track.get());
        audio = DVDAudioStreamArray::createAudioStreamFolder(project.get(), QStringLiteral("AudioStreamArray"),
                                                             track.get());
        subtitles = DVDSubtitleStreamArray::createSubtitleStreamFolder(project.get(), QStringLiteral("SubtitleStream"),
                                                                       track.get());
        for (const auto& folder : {std::static_pointer_cast<DVDStreamArray>(video),
                                   std::static_pointer_cast<DVDStreamArray>(audio),
                                   std::static_pointer_cast<DVDStreamArray>(subtitles)}) {
            track->createAndAddChildProperty(folder);
            for (int i = 0; i < 3; ++i)
                folder->addCreatedChild(folder->createChild(nullptr));
        }
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }

    std::shared_ptr<StandInAsset> asset(int32_t kind, int32_t format, uint64_t duration)
    {
        const QString path = dir.filePath(QStringLiteral("asset%1.media").arg(++assets));
        auto a = StandInAsset::make(project.get(), project->getMainAssetArray(), path, kind, format, duration);
        static_cast<TarnelobjectArray*>(project->getMainAssetArray())->addCreatedChild(a);
        return a;
    }
    DVDClip* newClip(DVDStream* stream, DVDOID asset, uint64_t start, uint64_t duration)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, stream->getClipFolder()->getID());
        m->appendUInt64Value(asset);
        m->appendUInt64Value(start);
        m->appendUInt64Value(duration);
        project->getDataDispatcher()->sendMessage(m.get());
        const DVDOID id = m->getUInt64Value(uint16_t(m->getCountValues() - 1));
        return dynamic_cast<DVDClip*>(project->getObjectPtr(id));
    }
    // Clips of [start, duration) in seconds, placed as given (no placement rule while adding).
    void place(DVDStream* stream, std::initializer_list<std::pair<uint64_t, uint64_t>> clips)
    {
        // An asset of a kind the stream takes (subtitle clips go without).
        const int32_t type = stream->getType();
        auto a = type == DVDStream::eST_AudioStream
                     ? asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, 1000 * S)
                     : asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 1000 * S);
        const DVDOID id = type == DVDStream::eST_SubtitleStream ? 0 : a->getID();
        stream->setClipPositionUpdateAllowed(false);
        for (auto [start, duration] : clips)
            newClip(stream, id, start * S, duration * S);
        stream->setClipPositionUpdateAllowed(true);
    }
    static std::vector<uint64_t> starts(const DVDStream* stream)
    {
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < stream->numberOfClips(); ++i)
            out.push_back(stream->getClip(i)->getClipTimePosition() / S);
        return out;
    }

    std::shared_ptr<StandInTrack> track;
    StandInSlideshow* slideshowTrack = nullptr;
    std::shared_ptr<DVDVideoStreamArray> video;
    std::shared_ptr<DVDAudioStreamArray> audio;
    std::shared_ptr<DVDSubtitleStreamArray> subtitles;
    QTemporaryDir dir;
    int assets = 0;
};

} // namespace stream_test
