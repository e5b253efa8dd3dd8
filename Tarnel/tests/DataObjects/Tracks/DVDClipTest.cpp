// Clips and their folder: creation from new-clip messages, types and sizes, the validated edits
// (grid, neighbours, media limits), refusals, undo, and a randomised run of edits that checks the
// folder's order, its range cache and the no-overlap rule after every step.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "ClipTestSupport.h"
#include "StreamTestSupport.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <random>

namespace {

using stream_test::S;

using A = DVDAsset;

struct Values {
    uint64_t start, offset, duration;
    bool operator==(const Values&) const = default;
};

Values valuesOf(const DVDClip* c)
{
    return {c->getClipTimePosition(), c->getClipOffset(), c->getClipDuration()};
}

std::ostream& operator<<(std::ostream& os, const Values& v)
{
    return os << "{start " << v.start << ", offset " << v.offset << ", duration " << v.duration << "}";
}

} // namespace

TEST(DVDClipFolder, NewClipMessagesMakeClipsOfTheStreamKind)
{
    ClipFixture f;
    auto audio = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 3 * S);
    auto video = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 5 * S);
    auto silent = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 0);

    // Without a duration the clip takes the asset's, or 1 when the asset reports none.
    const DVDOID a = f.newClip(f.audio(), audio->getID(), 10 * S);
    const DVDOID b = f.newClip(f.audio(), silent->getID(), 2 * S);
    const DVDOID v = f.newClip(f.mainVideo(), video->getID(), 0, 2 * S);
    ASSERT_TRUE(f.clip(a) && f.clip(b) && f.clip(v));
    EXPECT_EQ(f.clip(a)->getClassID(), eDVDAudioClip_CLASSID);
    EXPECT_EQ(f.clip(v)->getClassID(), eDVDVideoClip_CLASSID);
    EXPECT_EQ(f.clip(a)->getClipDuration(), 3 * S);
    EXPECT_EQ(f.clip(b)->getClipDuration(), 1u);
    EXPECT_EQ(f.clip(v)->getClipDuration(), 2 * S);
    EXPECT_EQ(f.clip(a)->getActualAsset(), audio->getID());
    EXPECT_EQ(f.clip(a)->getName(), QStringLiteral("Audio Clip"));
    // Kept in start order whatever the order of arrival.
    EXPECT_EQ(f.audio()->clipAt(0)->getID(), b);
    EXPECT_EQ(f.audio()->clipAt(1)->getID(), a);
    EXPECT_TRUE(rangeListAgrees(*f.audio()));

    // An asset of the wrong kind for the stream makes nothing and answers all ones.
    EXPECT_EQ(f.newClip(f.mainVideo(), audio->getID(), 5 * S), ~DVDOID(0));
    EXPECT_EQ(f.newClip(f.subtitles(), video->getID(), 5 * S), ~DVDOID(0));
    EXPECT_EQ(f.mainVideo()->getNumChildren(), 1u);
    // A subtitle clip has its subtitle info and no editable name.
    const DVDOID s = f.newClip(f.subtitles(), 0, 4 * S, S);
    auto* sub = dynamic_cast<DVDSubtitleClip*>(f.clip(s));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->getSubtitleProp());
    EXPECT_FALSE(sub->isNameEditable());
}

TEST(DVDClipFolder, ClipSearches)
{
    ClipFixture f;
    // Clips [10, 20), [20, 30), [40, 50) seconds.
    for (auto [start, length] : {std::pair{10, 10}, {20, 10}, {40, 10}})
        f.newClip(f.audio(), 0, uint64_t(start) * S, uint64_t(length) * S);
    DVDClipArray* c = f.audio();
    struct Case {
        int t, mode, expected;
    };
    for (const Case& k : {Case{25, 2, 1}, Case{35, 2, -1}, Case{30, 2, -1}, Case{20, 2, 1}, Case{40, 3, 2},
                          Case{41, 3, -1}, Case{35, 1, 2}, Case{35, -1, 1}, Case{30, -1, -1}, Case{5, 2, -1},
                          Case{25, 7, -1}}) {
        SCOPED_TRACE(testing::Message() << "time " << k.t << " mode " << k.mode);
        EXPECT_EQ(c->getClipIndexAtTime(uint64_t(k.t) * S, int32_t(k.mode)), k.expected);
    }
    // Excluding the clip found: the one before it when the time touches it.
    EXPECT_EQ(c->getClipIndexAtTime(20 * S, c->clipAt(1)->getID()), 0);
    EXPECT_EQ(c->getClipIndexAtTime(25 * S, c->clipAt(1)->getID()), 1);
    EXPECT_EQ(c->getClipIndexAtTime(25 * S, c->clipAt(0)->getID()), -1);
}

TEST(DVDClip, TypesAndSizes)
{
    ClipFixture f;
    struct Case {
        DVDClipArray* folder;
        int32_t kind, format, type;
    };
    for (const Case& k : {Case{f.audio(), A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, eCLIPTYPE_COMPRESSED_AUDIO},
                          Case{f.audio(), A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, eCLIPTYPE_PCM_AUDIO},
                          Case{f.audio(), A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_MPEG1L2, eCLIPTYPE_MPEG_AUDIO},
                          Case{f.mainVideo(), A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG1, eCLIPTYPE_MPEG_VIDEO},
                          Case{f.mainVideo(), A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_VIMO_H264, eCLIPTYPE_MOVIE_VIDEO},
                          Case{f.mainVideo(), A::eASSETTYPE_PICTURE, A::eASSETFORMAT_PICTURE_BMP, eCLIPTYPE_STILL}}) {
        SCOPED_TRACE(testing::Message() << "format " << k.format);
        auto asset = f.asset(k.kind, k.format, 60 * S);
        const uint64_t start = k.folder->getNumChildren() ? k.folder->getRangeList()->listMaximum() : 0;
        DVDClip* c = f.clip(f.newClip(k.folder, asset->getID(), start, S));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->getClipType(), k.type);
    }
    // Longest lengths: a still shows for up to four hours of timecode, a clip without asset as long
    // as the track's primary stream, media clips as long as their asset.
    const DVDClip* still = f.mainVideo()->clipAt(f.mainVideo()->getNumChildren() - 1);
    EXPECT_GE(still->maxDurationForMedia(), 4 * 3600 * S);
    EXPECT_LE(still->maxDurationForMedia(), 4 * 3600 * S / 1000 * 1001);
    f.track->primaryLength = 77 * S;
    EXPECT_EQ(f.clip(f.newClip(f.audio(), 0, 500 * S, S))->maxDurationForMedia(), 77 * S);
    EXPECT_EQ(f.audio()->clipAt(0)->maxDurationForMedia(), 60 * S);
    // Subtitles: 8500 bytes whatever the length; editors show 10,000, or 30,000 in HD.
    DVDClip* text = f.clip(f.newClip(f.subtitles(), 0, 0, 100 * S));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getSize(), 8500u);
    EXPECT_EQ(text->getClipType(), eCLIPTYPE_SUBTITLE_TEXT);
    EXPECT_EQ(text->getSizeForInterface(), 10000u);
    f.track->hd = true;
    EXPECT_EQ(text->getSizeForInterface(), 30000u);
    DVDClip* graphic = f.clip(f.newClip(f.subtitles(), 0, 200 * S, S));
    static_cast<DVDSubtitleClip*>(graphic)->getSubtitleProp()->setSubPropBitmapFileName("/tmp/subtitle.png");
    EXPECT_EQ(graphic->getClipType(), eCLIPTYPE_SUBTITLE_GRAPHIC);
}

class ClipAudioFiles : public EncodingFixtures::FixtureSuite<ClipAudioFiles> {
public:
    static bool makeFixtures()
    {
        return EncodingFixtures::ffmpeg(EncodingFixtures::lavfi("sine=frequency=440:sample_rate=48000:duration=2") +
                                        QStringList{"-ac", "2", "-c:a", "ac3", "-b:a", "448k", path("448.ac3")});
    }
};

TEST_F(ClipAudioFiles, AudioClipSizeFollowsTheBitRate)
{
    ClipFixture f;
    auto asset = DVDAC3AudioAsset::createAsset(f.project.get(), f.project->getMainAssetArray(), path("448.ac3"));
    ASSERT_TRUE(asset);
    static_cast<TarnelobjectArray*>(f.project->getMainAssetArray())->addCreatedChild(asset);
    DVDClip* c = f.clip(f.newClip(f.audio(), asset->getID(), 0, S));
    ASSERT_TRUE(c);
    // 448,000 bit/s for one second: 56,000 bytes.
    EXPECT_EQ(c->getSize(), 56000u);
    // Edits snap to the AC-3 frame (1536 samples at 48 kHz).
    EXPECT_EQ(c->getClipGrid(), 864000u);
    c->trimEndWithNewEnd(S / 2, true);
    EXPECT_EQ(c->getClipDuration() % 864000u, 0u);
    EXPECT_EQ(c->getSize(), 448000u * c->getClipDuration() / 216000000u);
}

TEST(DVDClip, GridSnapsTrimsOfAFrameGrid)
{
    ClipFixture f;
    auto video = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 20 * S);
    DVDClip* c = f.clip(f.newClip(f.angle(), video->getID(), 0, 10 * S));
    ASSERT_TRUE(c);
    endTurn();
    f.undo->removeAllActions();
    EXPECT_EQ(c->getClipGrid(), kPALFrame);
    for (auto [to, expected] : {std::pair<uint64_t, uint64_t>{1500000, 1080000}, {1620000, 2160000}}) {
        SCOPED_TRACE(to);
        c->trimStartWithNewStart(to);
        endTurn();
        EXPECT_EQ(c->getClipTimePosition(), expected);
        // The media stays where it was in time: the offset grows with the start.
        EXPECT_EQ(c->getClipOffset(), expected);
        EXPECT_EQ(c->getClipTimePosition() + c->getClipDuration(), 10 * S);
        f.undo->undo();
        endTurn();
        EXPECT_EQ(valuesOf(c), (Values{0, 0, 10 * S}));
    }
}

TEST(DVDClip, TrimsPansAndMovesRespectTheMedia)
{
    struct Case {
        const char* what;
        Values before;
        std::function<void(DVDClip&)> edit;
        Values after;
    };
    const uint64_t F = kPALFrame;
    const std::vector<Case> cases = {
        {"trim start earlier, offset 0: the media has no earlier frame", {10 * S, 0, 5 * S},
         [](DVDClip& c) { c.trimStartWithNewStart(5 * S, false); }, {10 * S, 0, 5 * S}},
        {"trim start earlier, offset 2 s: stops at the media's first frame", {10 * S, 2 * S, 5 * S},
         [](DVDClip& c) { c.trimStartWithNewStart(5 * S, false); }, {8 * S, 0, 7 * S}},
        {"trim start with preserve-offset: no longer than the media after the offset", {20 * S, 5 * S, 5 * S},
         [](DVDClip& c) { c.trimStartWithNewStart(10 * S, true); }, {15 * S, 5 * S, 10 * S}},
        {"trim end without preserve-offset past offset + end: offset 0", {0, 2 * S, 3 * S},
         [](DVDClip& c) { c.trimEndWithNewEnd(8 * S, false); }, {0, 0, 5 * S}},
        {"trim end with preserve-offset: up to the asset's end", {0, 10 * S, 3 * S},
         [](DVDClip& c) { c.trimEndWithNewEnd(30 * S, true); }, {0, 10 * S, 5 * S}},
        {"pan beyond maximum - duration", {0, 0, 10 * S}, [](DVDClip& c) { c.panWithNewOffset(12 * S); },
         {0, 5 * S, 10 * S}},
        {"pan snaps to the frame", {0, 0, 10 * S}, [F](DVDClip& c) { c.panWithNewOffset(3 * F + 1); },
         {0, 3 * F, 10 * S}},
        {"set end time keeps start and offset", {0, S, 2 * S}, [](DVDClip& c) { c.setEndTime(4 * S); },
         {0, S, 4 * S}},
        {"set asset offset pans", {0, 0, 2 * S}, [](DVDClip& c) { c.setAssetOffset(7 * S); }, {0, 7 * S, 2 * S}},
        {"set-all applies start, offset and duration", {0, 0, 2 * S},
         [](DVDClip& c) { c.setAllValuesWithNewStart(30 * S, 4 * S, 3 * S); }, {30 * S, 4 * S, 3 * S}},
        {"move with a hot spot", {0, 0, 2 * S}, [](DVDClip& c) { c.moveWithHotSpot(31 * S, S); },
         {30 * S, 0, 2 * S}},
        {"duration below the minimum for the media", {0, 0, 2 * S},
         [](DVDClip& c) { c.setDurationForInterface(1); }, {0, 0, kPALFrame}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ClipFixture f;
        // 15 s of audio; the clip lies alone on its stream.
        auto asset = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 15 * S);
        DVDClip* c = f.clip(f.newClip(f.audio(), asset->getID(), k.before.start, k.before.duration));
        ASSERT_TRUE(c);
        c->setClipOffset(k.before.offset);
        endTurn();
        f.undo->removeAllActions();
        k.edit(*c);
        endTurn();
        EXPECT_EQ(valuesOf(c), k.after);
        EXPECT_TRUE(rangeListAgrees(*f.audio()));
        // Undo restores the clip and the cache.
        f.undo->undo();
        EXPECT_EQ(valuesOf(c), k.before);
        EXPECT_TRUE(rangeListAgrees(*f.audio()));
        EXPECT_EQ(recordedErrors(), 0u);
    }
}

TEST(DVDClip, NeighboursLimitEditsAndRefusalsChangeNothing)
{
    ClipFixture f;
    auto asset = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 60 * S);
    DVDClip* a = f.clip(f.newClip(f.audio(), asset->getID(), 0, 10 * S));
    DVDClip* b = f.clip(f.newClip(f.audio(), asset->getID(), 20 * S, 10 * S));
    ASSERT_TRUE(a && b);
    endTurn();
    // Trims stop at the neighbour.
    b->trimStartWithNewStart(5 * S, true);
    EXPECT_EQ(b->getClipTimePosition(), 10 * S);
    a->trimEndWithNewEnd(25 * S, true);
    EXPECT_EQ(a->getClipTimePosition() + a->getClipDuration(), 10 * S);
    // A move onto the neighbour lands in the nearest gap that is long enough.
    a->moveWithNewStart(12 * S);
    EXPECT_TRUE(a->getClipTimePosition() >= b->getClipTimePosition() + b->getClipDuration() ||
                a->getClipTimePosition() + a->getClipDuration() <= b->getClipTimePosition());
    EXPECT_TRUE(rangeListAgrees(*f.audio()));
    endTurn();

    // A set-all that would run past the asset's end changes nothing and records one error.
    const Values before = valuesOf(b);
    const size_t errors = recordedErrors();
    b->setAllValuesWithNewStart(40 * S, 55 * S, 10 * S);
    EXPECT_EQ(valuesOf(b), before);
    EXPECT_EQ(recordedErrors(), errors + 1);
    // A message with values of other types is answered and changes nothing.
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CLIP_MOVE, 0, b->getID());
    m->appendUInt32Value(5);
    m->appendUInt32Value(0);
    EXPECT_TRUE(f.project->getDataDispatcher()->sendMessage(m.get()));
    EXPECT_EQ(valuesOf(b), before);
    // Every handled edit answers the clip's values.
    auto move = DVDMessage::createDVDMessage(eMESSAGE_CLIP_PAN, 0, b->getID());
    move->appendUInt64Value(S);
    f.project->getDataDispatcher()->sendMessage(move.get());
    ASSERT_EQ(move->getCountValues(), 4u);
    EXPECT_EQ(move->getUInt64Value(1), b->getClipTimePosition());
    EXPECT_EQ(move->getUInt64Value(2), S);
    EXPECT_EQ(move->getUInt64Value(3), b->getClipDuration());
}

TEST(DVDClip, MainVideoTrimStartShortensTheEnd)
{
    ClipFixture f;
    auto video = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 20 * S);
    DVDClip* c = f.clip(f.newClip(f.mainVideo(), video->getID(), 0, 10 * S));
    ASSERT_TRUE(c);
    EXPECT_EQ(f.mainVideo()->_getStreamType(), 1);
    EXPECT_EQ(f.angle()->_getStreamType(), 2);
    c->trimStartWithNewStart(2 * S);
    EXPECT_EQ(c->getClipTimePosition(), 0u);
    EXPECT_EQ(c->getClipDuration(), 8 * S);
    // The stream lays out its clips again, and the track checks its markers after a move.
    EXPECT_GT(f.stream(0)->layouts, 0);
    c->moveWithNewStart(5 * S);
    EXPECT_FALSE(f.track->revalidatedAfter.empty());
}

TEST(DVDClip, DirectStartChangesResortTheFolder)
{
    ClipFixture f;
    std::vector<DVDClip*> clips;
    for (int i = 0; i < 4; ++i)
        clips.push_back(f.clip(f.newClip(f.subtitles(), 0, uint64_t(i) * 10 * S, 2 * S)));
    endTurn();
    f.undo->removeAllActions();
    // Starts set directly (no validation) re-sort the folder and patch the cache.
    clips[3]->setClipTimePosition(5 * S);
    EXPECT_EQ(f.subtitles()->clipAt(1), clips[3]);
    EXPECT_TRUE(rangeListAgrees(*f.subtitles()));
    // A start equal to a neighbour's puts the changed clip before it.
    clips[0]->setClipTimePosition(20 * S);
    EXPECT_EQ(f.subtitles()->findChildByOID(clips[0]->getID()) + 1, f.subtitles()->findChildByOID(clips[2]->getID()));
    endTurn();
    f.undo->undo();
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.subtitles()->clipAt(i), clips[i]) << i;
    EXPECT_TRUE(rangeListAgrees(*f.subtitles()));
}

TEST(DVDClip, RandomMovesAndTrimsKeepOrderCacheAndGaps)
{
    for (DVDClipArray* (ClipFixture::*which)() const : {&ClipFixture::audio, &ClipFixture::subtitles, &ClipFixture::angle}) {
        ClipFixture f;
        DVDClipArray* folder = (f.*which)();
        const bool video = folder == f.angle();
        auto asset = video ? f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 40 * S)
                           : f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 40 * S);
        const DVDOID assetID = folder == f.subtitles() ? 0 : asset->getID();
        std::vector<DVDClip*> clips;
        for (int i = 0; i < 6; ++i)
            clips.push_back(f.clip(f.newClip(folder, assetID, uint64_t(i) * 12 * S, 5 * S)));
        endTurn();
        f.undo->removeAllActions();
        std::vector<Values> original;
        for (uint32_t i = 0; i < folder->getNumChildren(); ++i)
            original.push_back(valuesOf(folder->clipAt(i)));

        std::mt19937_64 rng(52);
        auto time = [&] { return rng() % (90 * S); };
        const int steps = 60;
        int changed = 0;
        for (int step = 0; step < steps; ++step) {
            DVDClip* c = clips[rng() % clips.size()];
            const Values before = valuesOf(c);
            switch (rng() % 6) {
            case 0: c->moveWithHotSpot(time(), rng() % (3 * S)); break;
            case 1: c->trimStartWithNewStart(time(), rng() % 2); break;
            case 2: c->trimEndWithNewEnd(c->getClipTimePosition() + rng() % (20 * S), rng() % 2); break;
            case 3: c->panWithNewOffset(rng() % (40 * S)); break;
            case 4: c->setAllValuesWithNewStart(time(), rng() % (10 * S), 1 + rng() % (10 * S)); break;
            default: c->setDurationForInterface(rng() % (15 * S)); break;
            }
            endTurn();
            changed += valuesOf(c) != before;
            SCOPED_TRACE(testing::Message() << "step " << step);
            ASSERT_TRUE(rangeListAgrees(*folder));
            for (uint32_t i = 0; i + 1 < folder->getNumChildren(); ++i) {
                const DVDClip* x = folder->clipAt(i);
                ASSERT_LE(x->getClipTimePosition() + x->getClipDuration(), folder->getClipTimePosition(i + 1))
                    << "clips " << i << " and " << i + 1 << " overlap";
            }
            for (const DVDClip* x : clips) {
                ASSERT_GT(x->getClipDuration(), 0u);
                if (assetID) { // the media never runs past the asset's end
                    ASSERT_LE(x->getClipOffset() + x->getClipDuration(), 40 * S);
                }
            }
        }
        EXPECT_GT(changed, steps / 2); // the run edits, it is not refused throughout
        // Undoing every step restores positions, offsets, lengths and the cache.
        while (f.undo->canUndo())
            f.undo->undo();
        ASSERT_EQ(folder->getNumChildren(), original.size());
        for (uint32_t i = 0; i < folder->getNumChildren(); ++i)
            EXPECT_EQ(valuesOf(folder->clipAt(i)), original[i]) << "clip " << i;
        EXPECT_TRUE(rangeListAgrees(*folder));
    }
}

TEST(DVDClipFolder, DeletedClipComesBackByUndo)
{
    ClipFixture f;
    auto asset = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 60 * S);
    for (int i = 0; i < 3; ++i)
        f.newClip(f.audio(), asset->getID(), uint64_t(i) * 10 * S, 5 * S);
    DVDClip* middle = f.audio()->clipAt(1);
    middle->panWithNewOffset(2 * S);
    endTurn();
    f.undo->removeAllActions();
    const DVDOID id = middle->getID();
    const Values before = valuesOf(middle);
    ASSERT_TRUE(rangeListAgrees(*f.audio()));

    auto m = DVDMessage::createDVDMessage(eMESSAGE_DELETE_CHILD, 0, f.audio()->getID());
    m->appendUInt64Value(id);
    f.project->getDataDispatcher()->sendMessage(m.get());
    endTurn();
    ASSERT_EQ(f.audio()->getNumChildren(), 2u);
    EXPECT_TRUE(rangeListAgrees(*f.audio()));

    // The clip is read back from its undo archive with its id, values and asset.
    f.undo->undo();
    endTurn();
    ASSERT_EQ(f.audio()->getNumChildren(), 3u);
    DVDClip* back = f.clip(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getClassID(), eDVDAudioClip_CLASSID);
    EXPECT_EQ(f.audio()->clipAt(1), back);
    EXPECT_EQ(valuesOf(back), before);
    EXPECT_EQ(back->getActualAsset(), asset->getID());
    EXPECT_TRUE(rangeListAgrees(*f.audio()));
    // Its edits work again.
    back->moveWithNewStart(40 * S);
    EXPECT_EQ(back->getClipTimePosition(), 40 * S);
    EXPECT_EQ(f.audio()->clipAt(2), back);
    EXPECT_TRUE(rangeListAgrees(*f.audio()));
}

TEST(DVDClip, SubtitleClipsCoverTheHighlightAreaTheyTouch)
{
    ClipFixture f;
    // Button highlights over [10 s, 20 s) and from 30 s to the end of the track.
    f.track->highlights = DVDRangeList::createDVDRangeList(2, 0);
    f.track->highlights->addRange(1, 10 * S, 10 * S);
    f.track->highlights->addRange(2, 30 * S, (kRangeNoTime - 15) - 30 * S);
    DVDClip* c = f.clip(f.newClip(f.subtitles(), 0, 0, 2 * S));
    ASSERT_TRUE(c);
    c->moveWithNewStart(12 * S);
    EXPECT_EQ(valuesOf(c), (Values{10 * S, 0, 10 * S}));
    // Inside its area a trim of either end snaps to the area.
    c->trimEndWithNewEnd(15 * S);
    EXPECT_EQ(c->getClipTimePosition() + c->getClipDuration(), 20 * S);
    c->trimStartWithNewStart(14 * S);
    EXPECT_EQ(c->getClipTimePosition(), 10 * S);
    // Audio clips ignore the highlights.
    DVDClip* a = f.clip(f.newClip(f.audio(), 0, 0, 2 * S));
    a->moveWithNewStart(12 * S);
    EXPECT_EQ(valuesOf(a), (Values{12 * S, 0, 2 * S}));
}

TEST(DVDClipFolder, DuplicatesAreAppendedAfterTheLastClip)
{
    ClipFixture f;
    auto asset = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 60 * S);
    DVDClip* first = f.clip(f.newClip(f.audio(), asset->getID(), 0, 5 * S));
    f.newClip(f.audio(), asset->getID(), 10 * S, 5 * S);
    ASSERT_TRUE(first);
    first->panWithNewOffset(3 * S);
    endTurn();
    ASSERT_TRUE(rangeListAgrees(*f.audio()));
    auto m = DVDMessage::createDVDMessage(eMESSAGE_DUPLICATE_OBJECT, 0, first->getID());
    f.project->getDataDispatcher()->sendMessage(m.get());
    endTurn();
    ASSERT_EQ(f.audio()->getNumChildren(), 3u);
    const DVDClip* copy = f.audio()->clipAt(2);
    EXPECT_NE(copy->getID(), first->getID());
    EXPECT_EQ(valuesOf(copy), (Values{15 * S, 3 * S, 5 * S}));
    EXPECT_EQ(copy->getActualAsset(), asset->getID());
    EXPECT_TRUE(rangeListAgrees(*f.audio()));
    // A new clip keeps the start it was asked for, even after the last clip's start.
    const DVDOID late = f.newClip(f.audio(), asset->getID(), 17 * S, S);
    EXPECT_EQ(f.clip(late)->getClipTimePosition(), 17 * S);
}
