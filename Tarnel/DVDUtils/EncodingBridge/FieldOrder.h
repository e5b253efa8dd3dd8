// Field dominance of interlaced movies: decided by rule for scaled and DV material, else by voting
// over pairs of consecutive frames whether each field sits nearer in time to the previous or the next
// frame's other field.
#pragma once

#include "Pellador/Vimo.h"

#include <cstdint>
#include <vector>

class CMovieToYUV;

enum EFieldOrderDetectection : int32_t {
    kFieldOrderChosenByUser = 1,
    kFieldOrderDV = 2,
    kFieldOrderScaled = 3,
    kFieldOrderAnalyzed = 4,
    kFieldOrderUndecided = 5,
    kFieldOrderShownByPictures = 6, // the decoded pictures' own flags, where the file declares no order
    kFieldOrderFilmCadence = 7,     // a film coded at its own cadence: each picture's order is its pulldown's
};

constexpr int16_t kFieldOrderConverterFailed = 30092;

struct SAnalyzeRecord {
    int16_t width = 0;
    int16_t height = 0;
    CMovieToYUV* converter = nullptr;
    QAVVimoMovie movie = nullptr;
    // The frames are 4:2:0 planes (the luma plane's rows `width` bytes each) instead of '2vuy'.
    bool planar = false;
    // Votes for bottom field first (H0) and top field first (H1); counter 0 stays zero.
    uint32_t h0[10] = {};
    uint32_t h1[10] = {};
};

void InitializeAnalyzeRecord(SAnalyzeRecord& record);
// 1 top field first, -1 bottom field first, 0 undecided.
int AnalyzeRecord(const SAnalyzeRecord& record);
// Rows r, r + 1, r + 2 of two consecutive frames ('2vuy', or luma planes where the record is planar);
// returns the strong votes found.
int AnalyzeLine(const uint8_t* a0, const uint8_t* a1, const uint8_t* a2, const uint8_t* b0, const uint8_t* b1,
                const uint8_t* b2, int parity, SAnalyzeRecord& record);
void AnalyzeFieldOrderL(const uint8_t* frame1, const uint8_t* frame2, int linesBeforeEarlyStop, int lineLimit,
                        SAnalyzeRecord& record);
void AnalyzeFieldOrderB(const uint8_t* frame1, const uint8_t* frame2, SAnalyzeRecord& record);
// The next sampling position total × numerator ÷ denominator (see the sequence in the source).
int64_t GetNextTimeVal(int64_t total, int32_t& numerator, int32_t& denominator, bool& firstPass);
// The pairs of frames the vote draws over [start, start + duration) of the movie (movie time), in the
// order they are counted in: the times of each pair's first and second frame.
struct SFieldOrderPlace {
    int64_t firstTime = 0;
    int64_t secondTime = 0;
};
std::vector<SFieldOrderPlace> FieldOrderPlaces(QAVVimoMovie movie, int64_t start, int64_t duration,
                                               int earlyDecisionPairs, int pairLimit);
int AnalyzeStreamForFieldOrder(CMovieToYUV* converter, int linesPerPair, int lineLimit, int earlyDecisionPairs,
                               int pairLimit, int64_t start = 0, int64_t duration = -1);

// start and duration in movie time; a width or height of 0 means 720 × 480 (NTSC) or 720 × 576.
int16_t IsTopFieldFirst(bool isNTSC, int16_t width, int16_t height, QAVVimoMovie movie, int64_t start,
                        int64_t duration, bool* topFieldFirst, int32_t* detection);
int16_t IsTopFieldFirst(bool isNTSC, QAVVimoMovie movie, int64_t start, int64_t duration, bool* topFieldFirst,
                        int32_t* detection);
// start and duration in 27 MHz units.
int16_t IsTopFieldFirst(bool isNTSC, QAVVimoMovie* movie, uint64_t start, uint64_t duration, bool* topFieldFirst,
                        int32_t* detection);
extern "C" int16_t IsVimoTopFieldFirst(bool isNTSC, QAVVimoMovie* movie, uint64_t start, uint64_t duration,
                                       bool* topFieldFirst, int32_t* detection);
