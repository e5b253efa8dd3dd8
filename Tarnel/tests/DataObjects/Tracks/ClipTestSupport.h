// Fixtures of the clip tests: stand-ins for the track (or slideshow, menu), its stream folder and
// streams, which take on the clip roles, and a small asset kind whose kind, format, duration and
// bit rate the test sets. The project has a real disc, so assets live in its project-asset folder
// and the clips' asset choice lists find them.
#pragma once

#include "../DiscTestSupport.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"

#include <QFile>
#include <QTemporaryDir>

// How many errors the thread's error context holds.
inline size_t recordedErrors()
{
    return DVDErrorContext::currentErrorContext().errors().size();
}

// Ends the turn: queued notifications go out and the undo group closes.
inline void endTurn()
{
    Platform::EndOfTurnQueue::instance().drain();
}

// 25 frames a second.
inline constexpr uint64_t kPALFrame = 1080000;

class StandInTrack : public Tarnelobject, public DVDClipTrackP {
public:
    static std::shared_ptr<StandInTrack> make(DVDProject* project, Tarnelobject* parent, int32_t classID,
                                              uint64_t frame = kPALFrame)
    {
        auto t = std::make_shared<StandInTrack>();
        t->m_classID = classID;
        t->frame = frame;
        if (!t->init(project, QStringLiteral("Track"), parent, true, true))
            return nullptr;
        return t;
    }
    int32_t getClassID() const override { return m_classID; }
    uint64_t getFrameSize() const override { return frame; }
    DVDRangeListPtr getHighlightRangeList() const override { return highlights; }
    bool isHDTrack() const override { return hd; }
    uint64_t minDurationForVideoClip() const override { return 12 * frame; }
    uint64_t getPrimaryStreamLength() const override { return primaryLength; }
    void revalidateTrackMarkers(uint64_t afterTime) override { revalidatedAfter.push_back(afterTime); }
    DVDResolutionSpecPtr getResolutionSpec() const override { return resolution; }
    int32_t getDisplayAspectRatio() const override { return aspect; }

    uint64_t frame = kPALFrame;
    DVDRangeListPtr highlights;
    bool hd = false;
    uint64_t primaryLength = 0;
    std::vector<uint64_t> revalidatedAfter;
    DVDResolutionSpecPtr resolution;
    int32_t aspect = 0;

private:
    int32_t m_classID = eDVDTrack_CLASSID;
};

// A stream with its clip folder as first child; it counts the requests to lay out its clips.
class StandInStream : public Tarnelobject, public DVDClipStreamP {
public:
    static std::shared_ptr<StandInStream> make(DVDProject* project, Tarnelobject* parent, int32_t classID)
    {
        auto s = std::make_shared<StandInStream>();
        s->m_classID = classID;
        if (!s->init(project, QStringLiteral("Stream"), parent, true, true))
            return nullptr;
        auto folder = DVDClipArray::createClipFolder(project, QStringLiteral("StreamClipFolder"), s.get());
        s->createAndAddChildProperty(folder);
        return s;
    }
    int32_t getClassID() const override { return m_classID; }
    void updateTimePositions(uint32_t index) override { ++layouts, lastLayoutFrom = index; }
    DVDClipArray* clips() const { return static_cast<DVDClipArray*>(getChildObj(0)); }

    int layouts = 0;
    uint32_t lastLayoutFrom = 0;

private:
    int32_t m_classID = eDVDAudioStream_CLASSID;
};

// An asset whose kind, format, duration and bit rate the test chooses.
class StandInAsset : public DVDAsset {
public:
    static std::shared_ptr<StandInAsset> make(DVDProject* project, Tarnelobject* folder, const QString& path,
                                              int32_t kind, int32_t format, uint64_t duration)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("media");
        f.close();
        auto a = std::make_shared<StandInAsset>();
        a->m_duration = duration;
        if (!a->init(project, QString(), folder, true, path, "StandIn", kind, format))
            return nullptr;
        a->recalcDuration();
        return a;
    }
    uint64_t getAssetDuration() override { return m_duration; }
    void recalcDuration_recalcParent(bool recalcParent) override { setDuration(m_duration, recalcParent); }
    // The asset was read again and its length changed (message 4 on "Duration").
    void changeDuration(uint64_t d)
    {
        m_duration = d;
        recalcDuration();
    }

    uint64_t m_duration = 0;
};

// A project with a real disc, a track (or slideshow or menu) under it, and in it a stream folder of
// streams: video 0 (main), video 1, audio, subtitles.
struct ClipFixture : DiscFixture {
    explicit ClipFixture(int32_t containerClass = eDVDTrack_CLASSID)
    {
        track = StandInTrack::make(project.get(), disk, containerClass);
        disk->createAndAddChildProperty(track);
        streams = std::make_shared<TarnelobjectArray>();
        streams->init(project.get(), QStringLiteral("Streams"), track.get(), eDVDStream_CLASSID,
                      QStringLiteral("Stream"), false, true);
        track->createAndAddChildProperty(streams);
        for (int32_t c : {eDVDVideoStream_CLASSID, eDVDVideoStream_CLASSID, eDVDAudioStream_CLASSID,
                          eDVDSubtitleStream_CLASSID}) {
            auto s = StandInStream::make(project.get(), streams.get(), c);
            streams->createAndAddChildProperty(s);
        }
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    StandInStream* stream(uint32_t i) const { return static_cast<StandInStream*>(streams->getChildObj(i)); }
    DVDClipArray* mainVideo() const { return stream(0)->clips(); }
    DVDClipArray* angle() const { return stream(1)->clips(); }
    DVDClipArray* audio() const { return stream(2)->clips(); }
    DVDClipArray* subtitles() const { return stream(3)->clips(); }

    std::shared_ptr<StandInAsset> asset(int32_t kind, int32_t format, uint64_t duration)
    {
        const QString path = dir.filePath(QStringLiteral("asset%1.media").arg(++assets));
        auto a = StandInAsset::make(project.get(), project->getMainAssetArray(), path, kind, format, duration);
        static_cast<TarnelobjectArray*>(project->getMainAssetArray())->addCreatedChild(a);
        return a;
    }
    // A new-clip message to the folder, as an editor sends it; the answer's id.
    DVDOID newClip(DVDClipArray* folder, DVDOID asset, uint64_t start, uint64_t duration = 0)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, folder->getID());
        m->appendUInt64Value(asset);
        m->appendUInt64Value(start);
        if (duration)
            m->appendUInt64Value(duration);
        project->getDataDispatcher()->sendMessage(m.get());
        return m->getValueType(m->getCountValues() - 1) == eDATATYPE_UINT64
                   ? m->getUInt64Value(uint16_t(m->getCountValues() - 1))
                   : 0;
    }
    DVDClip* clip(DVDOID id) const { return dynamic_cast<DVDClip*>(project->getObjectPtr(id)); }

    std::shared_ptr<StandInTrack> track;
    std::shared_ptr<TarnelobjectArray> streams;
    QTemporaryDir dir;
    int assets = 0;
};

// The folder's range list agrees with its clips: one range per clip, same order, id, start, length.
inline ::testing::AssertionResult rangeListAgrees(DVDClipArray& folder)
{
    // The cache as the edits left it; built from the clips only when it was dropped.
    DVDRangeListPtr built;
    DVDRangeList* list = folder.cachedRangeList();
    if (!list) {
        built = folder.getRangeList();
        list = built.get();
    }
    if (list->numRanges() != folder.getNumChildren())
        return ::testing::AssertionFailure() << list->numRanges() << " ranges for " << folder.getNumChildren()
                                             << " clips";
    for (uint32_t i = 0; i < folder.getNumChildren(); ++i) {
        const DVDClip* c = folder.clipAt(i);
        if (list->oidOfNthRange(i) != c->getID() || list->startposOfNthRange(i) != c->getClipTimePosition() ||
            list->durationOfNthRange(i) != c->getClipDuration())
            return ::testing::AssertionFailure() << "range " << i << " differs from its clip";
        if (i > 0 && folder.getClipTimePosition(i - 1) > c->getClipTimePosition())
            return ::testing::AssertionFailure() << "clip " << i << " out of order";
    }
    return ::testing::AssertionSuccess();
}
