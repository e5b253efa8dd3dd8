// The subtitle clips under button-highlight markers: the span operations on their own (a clip cut
// at the span's start, three clips made one), and the upkeep the markers start when they switch
// to highlight, move, appear or go, each change undone in one step with the marker's.
#include "DataObjects/adapter/DVDClipStreamInterfacePrivate.h"

#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "../BuilderTestSupport.h"
#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <gtest/gtest.h>

using namespace track_test;

namespace {

// A track with 40 s of video and subtitle clips placed in its first subtitle stream.
struct SubtitleFixture : InterfaceFixture {
    SubtitleFixture() : streams(*project), clips(*project), markers(*project)
    {
        place(track->getVideoStream(0), {{0, 40}});
        subtitles = track->getSubtitleStream(0)->getID();
    }
    // Clips of [start, end) in seconds.
    void subtitle(std::initializer_list<std::pair<uint64_t, uint64_t>> spans)
    {
        for (auto [start, end] : spans)
            ASSERT_TRUE(isValidOID(streams.newStreamClipAt(subtitles, 0, start * second, (end - start) * second)));
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    struct Span {
        uint64_t start, end, offset;
        bool operator==(const Span&) const = default;
    };
    // The clips as [start, end) and offset, in seconds.
    std::vector<Span> spans() const
    {
        std::vector<Span> out;
        for (uint32_t i = 0; i < streams.getNumStreamClips(subtitles); ++i) {
            const DVDOID c = streams.getStreamClipID(subtitles, i);
            out.push_back({clips.getClipStartTime(c) / second, clips.getClipEndTime(c) / second,
                           clips.getClipAssetOffset(c) / second});
        }
        return out;
    }
    DVDStreamInterface streams;
    DVDClipInterface clips;
    DVDMarkerInterface markers;
    DVDOID subtitles = 0;
};

using Spans = std::vector<SubtitleFixture::Span>;

TEST(DVDClipStreamInterfacePrivate, SpanOperationsOnTheirOwn)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<uint64_t, uint64_t>> before;
        bool expand, flag;
        Spans after;
    };
    const Case cases[] = {
        {"a clip into the span is cut at its start", {{5, 15}}, true, false, {{5, 10, 0}}},
        {"three clips become one, the last starts at the end",
         {{10, 12}, {13, 15}, {17, 25}}, true, false, {{10, 20, 0}, {20, 25, 0}}},
        {"one clip inside grows over the span", {{12, 14}}, true, false, {{10, 20, 0}}},
        {"a clip from before is moved in when the left side counts", {{6, 12}}, true, true, {{10, 20, 0}}},
        {"emptied keeping the left side", {{5, 12}, {13, 15}, {18, 30}}, false, true, {{5, 10, 0}}},
        {"emptied keeping the right side", {{5, 12}, {13, 15}, {18, 30}}, false, false, {{20, 30, 0}}},
        {"clips outside the span stay", {{2, 10}, {20, 22}}, true, false, {{2, 10, 0}, {20, 22, 0}}},
    };
    for (const Case& c : cases) {
        SubtitleFixture f;
        f.subtitle(c.before);
        DVDClipStreamInterfacePrivate upkeep(*f.project);
        if (c.expand)
            upkeep.__expandAndTrimAllClips(f.track->getID(), 10 * f.second, 20 * f.second, c.flag);
        else
            upkeep.__deleteAndTrimAllClips(f.track->getID(), 10 * f.second, 20 * f.second, c.flag);
        Platform::EndOfTurnQueue::instance().drain();
        const Spans now = f.spans();
        ASSERT_EQ(now.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].start, c.after[i].start) << c.what << " " << i;
            EXPECT_EQ(now[i].end, c.after[i].end) << c.what << " " << i;
            EXPECT_EQ(now[i].offset, c.after[i].offset) << c.what << " " << i;
        }
        // One undo step puts the clips back.
        f.undo->undo();
        EXPECT_EQ(f.spans().size(), c.before.size()) << c.what;
    }
}

TEST(DVDClipStreamInterfacePrivate, TheClipsInASpanAreThoseReachingIntoIt)
{
    SubtitleFixture f;
    f.subtitle({{2, 10}, {12, 14}, {20, 22}});
    const DVDRangeListPtr within =
        DVDClipStreamInterfacePrivate(*f.project).__getClipsOfRangeList(f.subtitles, 10 * f.second, 20 * f.second);
    ASSERT_TRUE(within);
    ASSERT_EQ(within->numRanges(), 1u);
    EXPECT_EQ(within->startposOfNthRange(0), 12 * f.second);
    // An object that keeps no range list gives none.
    EXPECT_EQ(DVDClipStreamInterfacePrivate(*f.project).__getClipsOfRangeList(f.track->getMarker(0)->getID(), 0, 5),
              nullptr);
}

TEST(DVDClipStreamInterfacePrivate, SwitchingAMarkerToHighlightFillsItsSpanInOneUndoStep)
{
    SubtitleFixture f;
    DVDMarker* ten = f.addMarker(10 * f.second);
    DVDMarker* twenty = f.addMarker(20 * f.second);
    ASSERT_TRUE(ten && twenty);
    f.subtitle({{5, 12}, {13, 15}, {17, 25}});
    const Spans before = f.spans();

    EXPECT_TRUE(f.markers.setMarkerButtonHighlight(ten->getID(), true));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.spans(), (Spans{{5, 10, 0}, {10, 20, 0}, {20, 25, 0}}));
    f.undo->undo();
    EXPECT_FALSE(f.markers.isMarkerButtonHighlight(ten->getID()));
    EXPECT_EQ(f.spans(), before);
    f.undo->redo();
    EXPECT_EQ(f.spans(), (Spans{{5, 10, 0}, {10, 20, 0}, {20, 25, 0}}));

    // Switching it off again changes no clip.
    const Spans on = f.spans();
    EXPECT_TRUE(f.markers.setMarkerButtonHighlight(ten->getID(), false));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.spans(), on);
}

TEST(DVDClipStreamInterfacePrivate, MarkersMovedAddedAndDeleted)
{
    SubtitleFixture f;
    DVDMarker* ten = f.addMarker(10 * f.second, kChapterCell | kHighlight);
    DVDMarker* twenty = f.addMarker(20 * f.second);
    ASSERT_TRUE(ten && twenty);
    f.subtitle({{10, 20}});
    const DVDOID track = f.track->getID();

    // The first marker cannot leave 0; nothing changes.
    f.markers.setMarkerPos(f.track->getMarker(0)->getID(), 4 * f.second);
    DVDClipStreamInterfacePrivate(*f.project)._checkSubTitleHighLight_MarkerMoved(f.track->getMarker(0)->getID(), 0,
                                                                                  track, 0);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.spans(), (Spans{{10, 20, 0}}));

    // The end of the span moves later: the clip follows it.
    f.markers.setMarkerPos(twenty->getID(), 24 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.spans(), (Spans{{10, 24, 0}}));
    // The highlight marker moves later: the clip starts with it.
    f.markers.setMarkerPos(ten->getID(), 14 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.spans(), (Spans{{14, 24, 0}}));
    f.undo->undo();
    EXPECT_EQ(f.markers.getMarkerPos(ten->getID()), 10 * f.second);
    EXPECT_EQ(f.spans(), (Spans{{10, 24, 0}}));

    // A marker added inside the span cuts it; deleting it lets the span reach on again.
    DVDMarker* added = f.addMarker(16 * f.second);
    ASSERT_NE(added, nullptr);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.spans(), (Spans{{10, 16, 0}}));
    // One undo step takes out the marker and the cut together; redo brings both back.
    f.undo->undo();
    EXPECT_EQ(f.track->getNumMarkers(), 3u);
    EXPECT_EQ(f.spans(), (Spans{{10, 24, 0}}));
    f.undo->redo();
    ASSERT_EQ(f.track->getNumMarkers(), 4u);
    EXPECT_EQ(f.markers.getMarkerPos(f.track->getMarker(2)->getID()), 16 * f.second);
    EXPECT_EQ(f.spans(), (Spans{{10, 16, 0}}));
    const DVDOID cut = f.track->getMarker(2)->getID();
    EXPECT_TRUE(DVDTrackInterface(*f.project).deleteTrackMarker(track, cut));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.spans(), (Spans{{10, 24, 0}}));
    f.undo->undo();
    EXPECT_EQ(f.track->getNumMarkers(), 4u);
    EXPECT_EQ(f.spans(), (Spans{{10, 16, 0}}));
    f.undo->redo();
    EXPECT_EQ(f.track->getNumMarkers(), 3u);
    EXPECT_EQ(f.spans(), (Spans{{10, 24, 0}}));
}

TEST(DVDClipStreamInterfacePrivate, TheLastHighlightSpanFollowsTheVideoWhenItGrows)
{
    SubtitleFixture f;
    DVDMarker* thirty = f.addMarker(30 * f.second, kChapterCell | kHighlight);
    ASSERT_TRUE(thirty);
    f.subtitle({{30, 40}});
    // Ten more seconds of video after the first clip: the span from the last marker now runs to 50 s.
    auto more = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 10 * f.second);
    ASSERT_TRUE(f.track->getVideoStream(0)->newClipAtWithAsset(more.get(), 40 * f.second));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(f.track->getPrimaryStreamLength(), 50 * f.second);
    EXPECT_EQ(thirty->getTimePosition(), 30 * f.second);
    EXPECT_EQ(f.spans(), (Spans{{30, 50, 0}}));
}

} // namespace
