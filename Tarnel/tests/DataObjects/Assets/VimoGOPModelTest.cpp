// The stream a movie becomes before it is encoded: GOP layout at the end of a movie and at markers,
// picture types, temporal references and times, and the time-to-unit lookup over whole layouts.
#include "DataObjects/DVDVimoGOPModel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr uint64_t kNTSC = 900900, kPAL = 1080000;

struct Unit {
    uint64_t gop, gopSize, position;
    int32_t type, temporalRef;
};

Unit unitOf(const DVDVimoGOPModel& m, uint64_t id)
{
    _VideoAccessUnitDescriptor d;
    m.describe(id, &d);
    return {d.gopInfo.gopHeaderID, d.gopInfo.gopSize, id - d.tempRefZeroID, d.FrameType, d.temporalRef};
}

std::vector<int> referencesOfGOP(const DVDVimoGOPModel& m, uint64_t first)
{
    _VideoAccessUnitDescriptor d;
    m.describe(first, &d);
    std::vector<int> refs;
    for (uint64_t i = 0; i < d.gopInfo.gopSize; ++i) {
        _VideoAccessUnitDescriptor u;
        m.describe(first + i, &u);
        refs.push_back(u.temporalRef);
    }
    return refs;
}

} // namespace

TEST(VimoGOPModel, NTSCMovieEndsInTwoShorterGOPs)
{
    const DVDVimoGOPModel m(40, true, kNTSC);
    EXPECT_EQ(unitOf(m, 0).gopSize, 15u);
    EXPECT_EQ(unitOf(m, 14).gop, 1u);
    EXPECT_EQ(unitOf(m, 15).gopSize, 13u);
    EXPECT_EQ(unitOf(m, 15).gop, 2u);
    EXPECT_EQ(unitOf(m, 27).gop, 2u);
    EXPECT_EQ(unitOf(m, 28).gopSize, 12u);
    const Unit u30 = unitOf(m, 30);
    EXPECT_EQ(u30.gop, 3u);
    EXPECT_EQ(u30.position, 2u);
    EXPECT_EQ(u30.type, 3);
    EXPECT_EQ(u30.temporalRef, 1);
    EXPECT_EQ(m.gopCount(), 3u);

    _VideoAccessUnitDescriptor d0, d1;
    m.describe(0, &d0);
    m.describe(1, &d1);
    EXPECT_EQ(d0.pts, 3 * kNTSC);
    EXPECT_EQ(d0.dts, 2 * kNTSC);
    EXPECT_EQ(d0.prevPTS, kNTSC);
    EXPECT_EQ(d0.prevDTS, kNTSC);
    EXPECT_EQ(d1.FrameType, 2);
    EXPECT_EQ(d1.pts, 6 * kNTSC);
    EXPECT_EQ(d1.dts, 3 * kNTSC);
    EXPECT_EQ(d0.gopInfo.gopStartPTS, 3 * kNTSC);
    EXPECT_EQ(d0.gopInfo.gopEndPTS, 18 * kNTSC);
}

TEST(VimoGOPModel, TemporalReferencesOfShortGOPs)
{
    struct Case {
        bool ntsc;
        uint64_t frames;
        std::vector<int> refs;
    };
    const Case cases[] = {
        {false, 10, {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}},
        {false, 11, {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 10}},
        {true, 14, {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 12, 10, 11, 13}},
        {true, 15, {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 12, 10, 11, 14, 13}},
        {true, 3, {0, 2, 1}},
        {true, 2, {0, 1}},
        {true, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(referencesOfGOP(DVDVimoGOPModel(c.frames, c.ntsc, c.ntsc ? kNTSC : kPAL), 0), c.refs);
    }
    // Every GOP size: references are 0 … size − 1 once each, and the display-to-decode table inverts them.
    for (bool ntsc : {true, false}) {
        const uint16_t g = ntsc ? 15 : 12;
        for (uint16_t size = 1; size <= g; ++size) {
            std::set<int> seen;
            for (uint16_t i = 0; i < size; ++i) {
                const uint16_t ref = DVDVimoGOPModel::temporalReference(i, ntsc, size);
                seen.insert(ref);
                EXPECT_EQ(DVDVimoGOPModel::decodePosition(ref, ntsc, size), i) << ntsc << " " << size << " " << i;
            }
            EXPECT_EQ(seen.size(), size_t(size)) << ntsc << " " << size;
        }
    }
}

TEST(VimoGOPModel, MarkerStartsAGOP)
{
    DVDVimoGOPModel m(50, true, kNTSC);
    m.setMarkerTimes({20 * kNTSC});
    ASSERT_EQ(m.markerAUIDs(), std::vector<uint64_t>{20});
    ASSERT_EQ(m.markerGOPIDs(), std::vector<uint64_t>{3});
    // GOPs 0–9, 10–19 | 20–34, 35–49.
    const std::pair<uint64_t, uint64_t> firsts[] = {{1, 0}, {2, 10}, {3, 20}, {4, 35}};
    for (const auto& [gop, first] : firsts) {
        SCOPED_TRACE(gop);
        EXPECT_EQ(m.firstAUIDOfGOP(gop), first);
        EXPECT_EQ(unitOf(m, first).gop, gop);
        EXPECT_EQ(unitOf(m, first).position, 0u);
        EXPECT_EQ(unitOf(m, first).type, 1);
    }
    EXPECT_EQ(unitOf(m, 19).gop, 2u);
    EXPECT_EQ(unitOf(m, 49).gop, 4u);
    EXPECT_EQ(m.gopCount(), 4u);

    // A marker at time 0 is the first GOP; one past the end is ignored.
    DVDVimoGOPModel atZero(30, true, kNTSC);
    atZero.setMarkerTimes({0, 40 * kNTSC});
    EXPECT_EQ(atZero.markerAUIDs(), std::vector<uint64_t>{0});
    EXPECT_EQ(atZero.markerGOPIDs(), std::vector<uint64_t>{1});
}

TEST(VimoGOPModel, EveryShownFrameIsFoundOnceAtItsTime)
{
    struct Case {
        const char* name;
        uint64_t frames;
        bool ntsc;
        std::vector<uint64_t> markerFrames;
    };
    const Case cases[] = {
        {"ntsc 40", 40, true, {}},
        {"ntsc 50, marker 20", 50, true, {20}},
        {"ntsc 61, markers 7, 33", 61, true, {7, 33}},
        {"pal 10", 10, false, {}},
        {"pal 37, marker 25", 37, false, {25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t T = c.ntsc ? kNTSC : kPAL;
        DVDVimoGOPModel m(c.frames, c.ntsc, T);
        std::vector<uint64_t> times;
        for (uint64_t f : c.markerFrames)
            times.push_back(f * T);
        m.setMarkerTimes(times);
        std::set<uint64_t> found;
        for (uint64_t e = 0; e < c.frames; ++e) {
            const uint64_t id = m.closestAUID(e * T + T / 2);
            _VideoAccessUnitDescriptor d;
            m.describe(id, &d);
            EXPECT_EQ(d.pts, (e + 3) * T) << "frame " << e;
            EXPECT_EQ(d.timeCode, d.pts);
            EXPECT_LE(d.gopInfo.gopStartPTS, d.pts);
            EXPECT_LT(d.pts, d.gopInfo.gopEndPTS);
            EXPECT_LE(d.dts, d.pts) << "decoded no later than shown";
            found.insert(id);
        }
        EXPECT_EQ(found.size(), size_t(c.frames));
        // GOP starts found by id agree with the descriptors.
        for (uint64_t gop = 1; gop <= m.gopCount(); ++gop) {
            const uint64_t first = m.firstAUIDOfGOP(gop);
            EXPECT_EQ(unitOf(m, first).gop, gop);
            EXPECT_EQ(unitOf(m, first).position, 0u);
        }
    }
}
