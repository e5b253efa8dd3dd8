// The shared wait for an asset's parse: it ends as soon as the asset is parsed (also right after a
// parse step of the waiting thread), at a stop request, or at its limit; every pause lasts at most the
// period and never runs past the limit.
#include "Support/AssetParseWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// An asset whose parse ends after a number of parse steps (never without them).
struct ParseWaitAsset {
    enum { ePARSESTATE_NOT_PARSED = 0, ePARSESTATE_PARSED = 2 };
    int stepsLeft = 0;
    int getParsingState() const { return stepsLeft == 0 ? ePARSESTATE_PARSED : ePARSESTATE_NOT_PARSED; }
};

} // namespace

TEST(AssetParseWait, EndsWhenParsedStoppedOrPastTheLimit)
{
    using std::chrono::milliseconds;
    struct Row {
        const char* what;
        int steps;            // parse steps the asset needs; -1: it never parses
        int stopAtLook;       // the look at which the stop request answers true; 0: never
        bool stepsHere;       // the waiting thread takes the parse steps
        AssetParseWait::End end;
        size_t pauses;        // pauses taken; SIZE_MAX: some, at the limit
    } const rows[] = {
        {"parsed already", 0, 0, true, AssetParseWait::End::Parsed, 0},
        {"parsed by the third step, no pause after it", 3, 0, true, AssetParseWait::End::Parsed, 2},
        {"stopped at the second look", -1, 2, true, AssetParseWait::End::Stopped, 1},
        {"stopped at once", -1, 1, false, AssetParseWait::End::Stopped, 0},
        {"never parsed", -1, 0, false, AssetParseWait::End::TimedOut, SIZE_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ParseWaitAsset asset{row.steps < 0 ? 1 : row.steps};
        int looks = 0;
        std::vector<milliseconds> pauses;
        AssetParseWait::Options options;
        options.limit = milliseconds(row.steps < 0 && row.stopAtLook == 0 ? 30 : 60000);
        options.period = milliseconds(7);
        options.stopRequested = [&] { return ++looks == row.stopAtLook; };
        options.pause = [&pauses](milliseconds pause) {
            pauses.push_back(pause);
            std::this_thread::sleep_for(pause);
        };
        if (row.stepsHere)
            options.parseStep = [&asset, &row] {
                if (row.steps > 0)
                    --asset.stepsLeft;
            };
        EXPECT_EQ(AssetParseWait::Wait(asset, options), row.end);
        if (row.pauses == SIZE_MAX)
            EXPECT_GE(pauses.size(), 1u);
        else
            EXPECT_EQ(pauses.size(), row.pauses);
        milliseconds paused{0};
        for (const milliseconds pause : pauses) {
            EXPECT_GE(pause.count(), 1);
            EXPECT_LE(pause, options.period);
            paused += pause;
        }
        // A pause is cut to what is left of the limit (rounded up to a whole millisecond).
        EXPECT_LE(paused, options.limit + milliseconds(1));
    }
}
