// Timecode labels (hours, minutes, seconds, frames) in the eleven timecode formats, with drop-frame
// numbering, text and BCD forms, the DVD-Video and HD DVD playback-time records, and arithmetic with
// frame counts and 27 MHz clock values.
//
// A label counts N labels per second (the nominal rate); the frame count of a label is the label
// count, passed through the drop-frame rule for formats 1, 3, 7 and 9. Seconds and clock values use
// the actual rate R (30000/1001 for the 29.97 formats). Format numbers outside 0-10 behave as format 0.
#pragma once

#include <cstdint>
#include <string>

enum ETimeCodeFormat : int32_t {
    kTimeCode2997 = 0,       // 30 labels, 29.97 fps
    kTimeCode2997Drop = 1,   // 30 labels, 29.97 fps, drop frame
    kTimeCode30 = 2,
    kTimeCode30Drop = 3,
    kTimeCode25 = 4,
    kTimeCode24 = 5,
    kTimeCode5994 = 6,       // 60 labels, 59.94 fps
    kTimeCode5994Drop = 7,
    kTimeCode60 = 8,
    kTimeCode60Drop = 9,
    kTimeCode50 = 10,
};

// The DVD-Video playback time: BCD hours, minutes and seconds; byte 3 holds the rate code in bits 7-6
// (01 for 25 fps, 11 for 30 fps) and the BCD frames (two bits of tens). Read and written byte by byte.
struct PB_TIME_STRUCT {
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint8_t frames;
};
static_assert(sizeof(PB_TIME_STRUCT) == 4);

// The HD DVD playback time: BCD hours; bit 7 of byte 1 marks the 50/60 family, bit 7 of byte 2 the
// 30-based rates, bit 7 of byte 3 is always set; the other fields carry three bits of tens.
struct HD_PB_TIME_STRUCT {
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint8_t frames;
};
static_assert(sizeof(HD_PB_TIME_STRUCT) == 4);

class CTimeCode {
public:
    explicit CTimeCode(ETimeCodeFormat format = kTimeCode2997);
    virtual ~CTimeCode() = default;
    CTimeCode(const CTimeCode&) = default;
    CTimeCode& operator=(const CTimeCode&) = default;

    // Labels per second (30, 25, 24, 60 or 50) and frames per second of real time.
    static int NominalRate(int32_t format);
    static double ActualRate(int32_t format);
    static bool IsDropFrameFormat(int32_t format);

    static int64_t DropFrames(int64_t labelCount);
    static int64_t UnDropFrames(int64_t frameCount);

    // 27 MHz clock values of a frame count and back, rounded to the nearest unit and frame.
    static int64_t FramesToClock(int64_t frames, int32_t format);
    static int64_t ClockToFrames(int64_t clock, int32_t format);

    int64_t GetLabelCount() const;
    int64_t GetTotalFrames() const;
    // Negative counts give 00:00:00:00; counts beyond the hours byte give the last label of hour 255.
    CTimeCode& SetFromTotalFrames(int64_t frames);
    CTimeCode& RecalculateTimecode();

    uint32_t GetTotalSeconds() const;
    uint32_t GetTotalMinutes() const;
    uint32_t GetTotalHours() const;
    CTimeCode& SetFromTotalSeconds(uint32_t seconds);

    uint32_t GetBCDEncodedTimeCodeHMSF() const;
    CTimeCode& SetFromBCDEncodedTimeCodeHMSF(uint32_t bcd);

    void FillPBTimeStruct(PB_TIME_STRUCT* out) const;
    CTimeCode& SetPBTimeStruct(const PB_TIME_STRUCT& time);
    void FillHDPBTimeStruct(HD_PB_TIME_STRUCT* out) const;
    CTimeCode& SetHDPBTimeStruct(const HD_PB_TIME_STRUCT& time);

    // hh:mm:ss:ff (';' before the frames in drop-frame formats) or hhmmssff. out holds 12 bytes.
    void TimeCodeToString(char* out, uint8_t separators) const;
    std::string TimeCodeToString(bool separators = true) const;
    static int IsValidTCString(const char* text);
    CTimeCode& SetFromString(const char* text);
    // Clamps the digits of a typed text in place so that it names a label of the format.
    static void ValidateString(char* text, int32_t format);
    CTimeCode& SetFromStringAndValidate(const char* text);

    CTimeCode& AddTo(const CTimeCode& other);
    CTimeCode& SubtractFrom(const CTimeCode& other);
    CTimeCode& AddTo(uint32_t frames);
    CTimeCode& SubtractFrom(uint32_t frames);
    CTimeCode& AddTo(uint64_t clock);
    CTimeCode& SubtractFrom(uint64_t clock);

    bool operator==(const CTimeCode& other) const = default;

    uint8_t frames = 0;
    uint8_t seconds = 0;
    uint8_t minutes = 0;
    uint8_t hours = 0;
    ETimeCodeFormat format = kTimeCode2997;
};
