// The fixture of the track tests: a real disc (PAL unless asked) with one real track in its track
// folder, its full set of empty streams, stand-in assets, clips placed by message, markers made as
// an editor's message makes them, and MPEG-2 streams made by ffmpeg and imported.
#pragma once

#include "../../M2V/M2VTestSupport.h"
#include "ClipTestSupport.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QTemporaryDir>

namespace track_test {
constexpr uint32_t kChapterCell = DVDMarker::kChapterAndCell;
constexpr uint32_t kCellOnly = 1u << DVDMarker::kCellBit;
constexpr uint32_t kHighlight = 1u << DVDMarker::kHighlightBit;

struct InterfaceFixture : DiscFixture {
    explicit InterfaceFixture(bool ntsc = false)
    {
        ui = std::make_unique<MethodsFromInterfaceLayer>(*project);
        DVDDiskInterface(*project).setNTSC(ntsc ? 1 : 0);
        second = DVDDiskInterface(*project).getDVDTimePerSecond();
        track = newTrack();
        track->createEmptyStreamsFor();
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    DVDTrack* newTrack()
    {
        auto* folder = dynamic_cast<DVDTrackArray*>(disk->getDVDTrackArray());
        return dynamic_cast<DVDTrack*>(project->getObjectByID(ui->sendAddChild(folder->getID())));
    }
    std::shared_ptr<StandInAsset> asset(int32_t kind, int32_t format, uint64_t duration)
    {
        const QString path = dir.filePath(QStringLiteral("asset%1.media").arg(++assets));
        auto a = StandInAsset::make(project.get(), project->getMainAssetArray(), path, kind, format, duration);
        static_cast<TarnelobjectArray*>(project->getMainAssetArray())->addCreatedChild(a);
        return a;
    }
    // Clips of [start, length) in seconds, placed as given.
    void place(DVDStream* s, std::initializer_list<std::pair<uint64_t, uint64_t>> clips)
    {
        const bool audio = s->getType() == DVDStream::eST_AudioStream;
        auto a = audio ? asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, 1000 * second)
                       : asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 1000 * second);
        s->setClipPositionUpdateAllowed(false);
        for (auto [start, length] : clips) {
            auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, s->getClipFolder()->getID());
            m->appendUInt64Value(a->getID());
            m->appendUInt64Value(start * second);
            m->appendUInt64Value(length * second);
            project->getDataDispatcher()->sendMessage(m.get());
        }
        s->setClipPositionUpdateAllowed(true);
        Platform::EndOfTurnQueue::instance().drain();
    }

    // A marker as an editor's message makes it: where asked, without snapping or spacing.
    DVDMarker* addMarker(uint64_t time, uint32_t type = kChapterCell)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CHILD, 0, track->getMarkers()->getID());
        m->appendUInt64Value(time);
        m->appendBitsetValue(DVDBitset::createDVDBitsetWithBits(type));
        project->getDataDispatcher()->sendMessage(m.get());
        return dynamic_cast<DVDMarker*>(project->getObjectByID(m->getUInt64Value(uint16_t(m->getCountValues() - 1))));
    }
    // An MPEG-2 stream made by ffmpeg (NTSC, groups of 15 frames) of an ffmpeg source ("testsrc",
    // "color=c=blue", ...), imported and parsed.
    DVDMPEGVideoAsset* importStream(int frames, const std::string& size = "720x480",
                                    const std::string& rate = "30000/1001", const std::string& source = "testsrc")
    {
        const std::string path = dir.path().toStdString() + "/clip" + size + "-" + std::to_string(++streams) + ".m2v";
        const std::string options = source.find('=') == std::string::npos ? "=" : ":";
        if (M2VTest::run("ffmpeg -v error -y -f lavfi -i " + source + options + "size=" + size + ":rate=" + rate +
                         " -frames:v " + std::to_string(frames) +
                         " -c:v mpeg2video -g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 -b:v 4M -maxrate 8M "
                         "-bufsize 1835k -aspect 4:3 '" + path + "'") != 0)
            return nullptr;
        auto* main = dynamic_cast<DVDAssetArray*>(project->getMainAssetArray());
        auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
            DVDAsset::createAsset(project.get(), main, QString::fromStdString(path)));
        if (!asset)
            return nullptr;
        main->addCreatedChild(asset);
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
        m2vPath = path;
        return asset.get();
    }

    // A clip of the whole asset at start in the stream, placed by message; the stream's last clip.
    DVDClip* placeAsset(DVDStream* s, const DVDAsset* asset, uint64_t start)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, s->getClipFolder()->getID());
        m->appendUInt64Value(asset->getID());
        m->appendUInt64Value(start);
        project->getDataDispatcher()->sendMessage(m.get());
        Platform::EndOfTurnQueue::instance().drain();
        return s->numberOfClips() ? s->getClip(s->numberOfClips() - 1) : nullptr;
    }

    std::unique_ptr<MethodsFromInterfaceLayer> ui;
    std::string m2vPath;
    DVDTrack* track = nullptr;
    uint64_t second = 0;
    QTemporaryDir dir;
    int assets = 0;
    int streams = 0;
};
} // namespace track_test
