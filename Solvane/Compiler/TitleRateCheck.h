// The data rate a DVD-Video title's subtitles need beside its video and audio, judged before anything
// is encoded. Every angle of an angle block carries the title's audio and subpicture packs beside its
// own video in its own share of the disc (8 Mbit/s each; a title without angles has 10.08 Mbit/s),
// and each subpicture unit must have arrived whole by its time. By a subtitle's time T the angle must
// therefore have carried at least:
//   - its video up to T at the video's rate (the largest of the angles' rates), in packs of 2025
//     bytes of video each;
//   - the audio streams up to T at their rates, in packs of at most 2020 bytes of sound;
//   - a navigation pack a second (a VOBU lasts one at most);
//   - every subpicture unit due by T, in whole packs (2016 bytes in the first, 2024 in each later).
// A unit of the title's first cell has nothing before it to carry its data, and the multiplexer
// shows it the pictures later its data needs (Muxer/MuxerPackRules.h, SubPicEarliestTime90): such a
// unit is due by that later time at the latest, counted here as the lead of all the first cell's
// packs due by its time plus a picture. Each of these counts is the least the multiplexer can do
// with, so a title found short cannot be built at its rates; one that fits may still meet a limit
// the multiplexer names itself (a stream's decoder buffer, a cell that begins too shortly before).
#pragma once

#include <cstdint>
#include <vector>

namespace TitleRateCheck {

// The multiplex rate of one angle's share of the disc, in bits a second.
constexpr double kAngleBlockRate = 8000000.0;
constexpr double kTitleRate = 10080000.0;
// What the multiplexer leaves free for what the counts above leave out (the last pack of each
// picture and unit, padding at the VOBU ends, the scheduler's own lead): the rate this check names
// as one that fits lies this far below the least rate that could.
constexpr double kNamedRateMargin = 200000.0;

struct SubtitleUnit {
    uint32_t stream = 0;      // 0-31
    uint64_t time90 = 0;      // from the title's start
    uint32_t bytes = 0;       // the unit's size
    bool firstCell = false;   // in the title's first cell
};

struct Title {
    uint32_t angles = 1;
    double videoBitRate = 0;              // the largest of the angles' video rates
    std::vector<double> audioBitRates;    // one a stream
    uint32_t frameTicks90 = 3003;         // one picture
    std::vector<SubtitleUnit> units;
};

struct Verdict {
    bool fits = true;
    // The first time by which the data due cannot arrive, and what is due by it.
    uint64_t time90 = 0;
    uint32_t units = 0;
    uint32_t streams = 0;
    uint64_t subtitleBytes = 0;           // in whole packs
    double neededBitRate = 0;             // the angle's least rate for video, audio and subtitles by then
    double muxBitRate = 0;                // what the angle's share carries
    // The highest video rate, in whole 100 kbit/s, at which the subtitles of every time fit with
    // kNamedRateMargin to spare; 0 when none does.
    double fittingVideoBitRate = 0;
};

// The packs a unit of `bytes` takes.
uint32_t UnitPacks(uint32_t bytes);

Verdict Judge(const Title& title);

} // namespace TitleRateCheck
