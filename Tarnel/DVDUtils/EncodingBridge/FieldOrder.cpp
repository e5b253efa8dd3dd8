#include "FieldOrder.h"

#include "DVDUtils/EncodingBridge/MovieToYUV.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kThresholds[9] = {30, 40, 50, 60, 70, 80, 100, 120, 150};
constexpr int kStrongVote = 50;
constexpr int kSmooth = 9;

// Counts the vote; true when it is strong.
bool addVote(uint32_t* histogram, int vote)
{
    for (int i = 0; i < 9; ++i) {
        if (vote > kThresholds[i])
            ++histogram[i + 1];
    }
    return vote > kStrongVote;
}

// Does row 1 of `own` lie nearer to row 1 of `other` than to itself? The vote is by how much.
int voteFor(int own0, int own1, int own2, int other1)
{
    if (std::abs(own0 - own2) > kSmooth)
        return 0;
    const int e = (own0 + own2) / 2;
    const int n = std::abs(e - other1);
    const int o = std::abs(e - own1);
    return n <= kSmooth && n < o ? o - n : 0;
}

} // namespace

void InitializeAnalyzeRecord(SAnalyzeRecord& record)
{
    std::fill(std::begin(record.h0), std::end(record.h0), 0u);
    std::fill(std::begin(record.h1), std::end(record.h1), 0u);
}

int AnalyzeRecord(const SAnalyzeRecord& record)
{
    int top = 0, bottom = 0;
    for (int i = 0; i < 10; ++i) {
        top += record.h1[i] > record.h0[i];
        bottom += record.h0[i] > record.h1[i];
    }
    if (std::abs(top - bottom) < 3)
        return 0;
    return top > bottom ? 1 : -1;
}

namespace {

// The luma of sample x is byte x * Step + Offset of a row: '2vuy' (2, 1) or a luma plane (1, 0).
template <int Step, int Offset>
int analyzeLine(const uint8_t* a0, const uint8_t* a1, const uint8_t* a2, const uint8_t* b0, const uint8_t* b1,
                const uint8_t* b2, int parity, SAnalyzeRecord& record)
{
    uint32_t* same = parity ? record.h1 : record.h0;
    uint32_t* other = parity ? record.h0 : record.h1;
    int strong = 0;
    for (int x = 0; x < record.width; ++x) {
        const int i = x * Step + Offset;
        const int v1 = voteFor(a0[i], a1[i], a2[i], b1[i]);
        if (v1 && addVote(same, v1))
            ++strong;
        const int v2 = voteFor(b0[i], b1[i], b2[i], a1[i]);
        if (v2 && addVote(other, v2))
            ++strong;
    }
    return strong;
}

} // namespace

int AnalyzeLine(const uint8_t* a0, const uint8_t* a1, const uint8_t* a2, const uint8_t* b0, const uint8_t* b1,
                const uint8_t* b2, int parity, SAnalyzeRecord& record)
{
    if (record.planar)
        return analyzeLine<1, 0>(a0, a1, a2, b0, b1, b2, parity, record);
    return analyzeLine<2, 1>(a0, a1, a2, b0, b1, b2, parity, record);
}

static int analyzeRow(const uint8_t* frame1, const uint8_t* frame2, int row, SAnalyzeRecord& record)
{
    const size_t rowBytes = size_t(record.width) * (record.planar ? 1 : 2);
    const uint8_t* a = frame1 + rowBytes * row;
    const uint8_t* b = frame2 + rowBytes * row;
    return AnalyzeLine(a, a + rowBytes, a + 2 * rowBytes, b, b + rowBytes, b + 2 * rowBytes, row & 1, record);
}

void AnalyzeFieldOrderL(const uint8_t* frame1, const uint8_t* frame2, int linesBeforeEarlyStop, int lineLimit,
                        SAnalyzeRecord& record)
{
    const int span = record.height - 4;
    if (span <= 0)
        return;
    int rows = 0;
    int strong = 0;
    // Rows at the elevenths of the frame, then halfway between, and so on.
    for (int64_t denominator = 11; rows < lineLimit && denominator <= int64_t(span) * 22; denominator *= 2) {
        const int step = denominator == 11 ? 1 : 2;
        for (int64_t k = 1; k < denominator && rows < lineLimit; k += step) {
            strong += analyzeRow(frame1, frame2, int(span * k / denominator), record);
            ++rows;
            if (rows > linesBeforeEarlyStop + 1 && strong > linesBeforeEarlyStop)
                return;
        }
    }
}

void AnalyzeFieldOrderB(const uint8_t* frame1, const uint8_t* frame2, SAnalyzeRecord& record)
{
    for (int row = 0; row <= record.height - 5; ++row)
        analyzeRow(frame1, frame2, row, record);
}

int64_t GetNextTimeVal(int64_t total, int32_t& numerator, int32_t& denominator, bool& firstPass)
{
    if (numerator == 0) {
        numerator = 1;
        firstPass = denominator != 0;
        if (denominator == 0)
            denominator = 2;
    } else {
        numerator += firstPass ? 1 : 2;
        if (numerator >= denominator) {
            denominator *= 2;
            numerator = 1;
            firstPass = false;
        }
    }
    return int64_t((__int128)total * numerator / denominator);
}

std::vector<SFieldOrderPlace> FieldOrderPlaces(QAVVimoMovie movie, int64_t start, int64_t duration,
                                               int earlyDecisionPairs, int pairLimit)
{
    std::vector<SFieldOrderPlace> places;
    const int64_t end = start + duration;
    // The frames are the movie's own samples wherever they lie in time, so a movie of varying frame
    // rate is sampled at real frames too.
    const std::vector<uint32_t> visual{Platform::fourCC("vide")};
    const auto nextSample = [&](int64_t time) {
        return QAVVimoGetMovieNextInterestingTime(movie, kQAVVimoNextTimeMediaSample, visual, time, 0x10000);
    };

    // The first pass spreads the places over the range, later passes fall halfway between
    // (GetNextTimeVal). A place whose pair runs past the range ends them.
    int32_t numerator = 0, denominator = earlyDecisionPairs + 1;
    bool firstPass = false;
    for (int pair = 1; pair <= pairLimit; ++pair) {
        int64_t position = start + GetNextTimeVal(duration, numerator, denominator, firstPass);
        if (position > 0)
            --position;
        // The next sample after the position, and the one after it.
        const int64_t firstTime = nextSample(position);
        const int64_t secondTime = firstTime < 0 ? -1 : nextSample(firstTime);
        if (secondTime < 0 || secondTime >= end)
            break;
        places.push_back(SFieldOrderPlace{firstTime, secondTime});
    }

    // Each place moves to the key frame nearest it (the earlier of two as near) where that lies within a
    // quarter of the least distance between two places: its pair is then drawn from the key frame and
    // the frame after it alone, where it would otherwise be decoded from the key frame before it. The
    // places keep their order and at least half their distance, so they stay as many and as spread
    // over the range; where key frames are further apart (long GOPs, a short movie) they stay as they are.
    std::vector<int64_t> times;
    for (const SFieldOrderPlace& place : places)
        times.push_back(place.firstTime);
    std::sort(times.begin(), times.end());
    int64_t gap = -1;
    for (size_t i = 1; i < times.size(); ++i)
        gap = gap < 0 ? times[i] - times[i - 1] : std::min(gap, times[i] - times[i - 1]);
    const int64_t reach = gap / 4;
    if (reach <= 0)
        return places;
    const auto keyFrame = [&](int64_t time, int32_t rate) {
        return QAVVimoGetMovieNextInterestingTime(movie, kQAVVimoNextTimeSyncSample | kQAVVimoNextTimeEdgeOK,
                                                  visual, time, rate);
    };
    for (SFieldOrderPlace& place : places) {
        const int64_t before = keyFrame(place.firstTime, -0x10000);
        const int64_t after = keyFrame(place.firstTime, 0x10000);
        int64_t key = -1;
        if (before >= start && place.firstTime - before <= reach)
            key = before;
        if (after >= 0 && after - place.firstTime <= reach
            && (key < 0 || after - place.firstTime < place.firstTime - key))
            key = after;
        if (key < 0 || key == place.firstTime)
            continue;
        const int64_t second = nextSample(key);
        if (second < 0 || second >= end)
            continue;
        place = SFieldOrderPlace{key, second};
    }
    return places;
}

int AnalyzeStreamForFieldOrder(CMovieToYUV* converter, int linesPerPair, int lineLimit, int earlyDecisionPairs,
                               int pairLimit, int64_t start, int64_t duration)
{
    if (!converter || !converter->IsValid())
        return 0;
    SAnalyzeRecord record;
    converter->GetMovieRectSize(&record.width, &record.height);
    record.planar = converter->GetPixelFormat() == kQAVVimoY420PixelFormat;
    record.converter = converter;
    record.movie = converter->GetMovie();
    InitializeAnalyzeRecord(record);

    const int64_t movieDuration = converter->GetMovieDuration();
    if (movieDuration <= 0)
        return 0;
    if (duration < 0)
        duration = movieDuration - start;

    // The places, in the order the votes are counted in.
    struct Place {
        SFieldOrderPlace times;
        bool drawn = false;
        uint32_t h0[10] = {};
        uint32_t h1[10] = {};
    };
    std::vector<Place> places;
    for (const SFieldOrderPlace& times : FieldOrderPlaces(converter->GetMovie(), start, duration, earlyDecisionPairs,
                                                          pairLimit))
        places.push_back(Place{times});

    // Each pair's votes are its own and add up, so the pairs can be drawn in any order and counted in
    // theirs. Drawn in time order, the movie is decoded forward from place to place (a seek to a key
    // frame only where one lies between) instead of from the key frame before each place, so that where
    // the places are close together (a short movie, long GOPs) the range is decoded about once. All the
    // places are drawn, also those an early decision would not count: where they are far apart each
    // costs at most a GOP's decoding (two frames at a key frame), small beside the encode of so long a movie.
    const size_t frameBytes = converter->GetDeliveredBytes();
    std::vector<uint8_t> first(frameBytes), second(frameBytes);
    std::vector<size_t> order(places.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return places[a].times.firstTime < places[b].times.firstTime; });
    for (const size_t i : order) {
        Place& place = places[i];
        // A pair with a frame that did not render gives no votes.
        if (converter->MovieToYUV(place.times.firstTime, first.data()) != 0
            || converter->MovieToYUV(place.times.secondTime, second.data()) != 0)
            continue;
        SAnalyzeRecord votes;
        votes.width = record.width;
        votes.height = record.height;
        votes.planar = record.planar;
        InitializeAnalyzeRecord(votes);
        AnalyzeFieldOrderL(first.data(), second.data(), linesPerPair, lineLimit, votes);
        std::copy(std::begin(votes.h0), std::end(votes.h0), place.h0);
        std::copy(std::begin(votes.h1), std::end(votes.h1), place.h1);
        place.drawn = true;
    }
    for (size_t i = 0; i < places.size(); ++i) {
        const Place& place = places[i];
        if (!place.drawn)
            continue;
        for (int k = 0; k < 10; ++k) {
            record.h0[k] += place.h0[k];
            record.h1[k] += place.h1[k];
        }
        if (int(i) + 1 > earlyDecisionPairs + 1 && AnalyzeRecord(record) != 0)
            break;
    }
    return AnalyzeRecord(record);
}

int16_t IsTopFieldFirst(bool isNTSC, int16_t width, int16_t height, QAVVimoMovie movie, int64_t start,
                        int64_t duration, bool* topFieldFirst, int32_t* detection)
{
    if (!topFieldFirst || !detection)
        return -50;
    if (!movie)
        return -2010;
    if (width == 0 || height == 0) {
        width = 720;
        height = isNTSC ? 480 : 576;
    }
    // The analysis draws a copy, so the caller's movie keeps its box, hints, world and time. Copies
    // are of whole movies here; the sampling keeps to the range instead.
    QAVVimoMovie copy = MakeMovieCopy(movie, 0, 0);
    if (!copy)
        return -2010;
    int16_t status = 0;
    {
        // The vote reads luma alone. Pictures of 8-bit 4:2:0 in video range are drawn as planes, scaled
        // across (where the width differs) by the encode's own scaler instead of converted to '2vuy': at
        // the picture's own height each luma row is then the same row filtered across with the same
        // rounding either way, so the votes are the same, at a fraction of the conversion's cost.
        CMovieToYUV converter(copy, width, height, kGamma22, 0.0,
                              MovieIsVideoRange420(copy) ? kQAVVimoY420PixelFormat : kQAVVimo2vuyPixelFormat);
        if (!converter.IsValid()) {
            status = kFieldOrderConverterFailed;
        } else if (converter.VideoIsScaled()) {
            *topFieldFirst = true;
            *detection = kFieldOrderScaled;
        } else if (MovieIsDV(copy)) {
            *topFieldFirst = false;
            *detection = kFieldOrderDV;
        } else if (const int32_t shown = MovieFieldOrderShown(copy); shown != 0) {
            // A file without a declared order whose pictures carry one: theirs, never a guess.
            *topFieldFirst = shown == 1;
            *detection = kFieldOrderShownByPictures;
        } else {
            const int answer = AnalyzeStreamForFieldOrder(&converter, 10, 50, 5, 20, start, duration);
            *topFieldFirst = answer >= 0;
            *detection = answer == 0 ? kFieldOrderUndecided : kFieldOrderAnalyzed;
        }
    }
    QAVVimoDisposeMovie(copy);
    return status;
}

int16_t IsTopFieldFirst(bool isNTSC, QAVVimoMovie movie, int64_t start, int64_t duration, bool* topFieldFirst,
                        int32_t* detection)
{
    return IsTopFieldFirst(isNTSC, 0, 0, movie, start, duration, topFieldFirst, detection);
}

int16_t IsTopFieldFirst(bool isNTSC, QAVVimoMovie* movie, uint64_t start, uint64_t duration, bool* topFieldFirst,
                        int32_t* detection)
{
    if (!movie || !*movie)
        return -2010;
    const uint64_t scale = uint64_t(QAVVimoGetMovieTimeScale(*movie));
    const auto toMovieTime = [scale](uint64_t value) { return int64_t((unsigned __int128)scale * value / 27000000u); };
    return IsTopFieldFirst(isNTSC, *movie, toMovieTime(start), toMovieTime(duration), topFieldFirst, detection);
}

extern "C" int16_t IsVimoTopFieldFirst(bool isNTSC, QAVVimoMovie* movie, uint64_t start, uint64_t duration,
                                       bool* topFieldFirst, int32_t* detection)
{
    return IsTopFieldFirst(isNTSC, movie, start, duration, topFieldFirst, detection);
}
