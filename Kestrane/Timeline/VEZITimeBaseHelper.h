// VEZITimeBaseHelper: frames and seconds to DVD time (27 MHz), snapping to frame boundaries, and
// the time-scale units of the track editor's ruler. Class functions only.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One unit of the time ruler: a timecode second of a family of frame rates. The ruler counts in
// units; pointsPerUnit is the length of one unit in real seconds (1.001 for a 29.97 timecode
// second). Labels stand at least minimumLabelSpacing points apart, hash marks minimumHashSpacing.
struct VEZIRulerUnit {
    QString name;
    double pointsPerUnit = 1.0;
    std::vector<double> stepUpCycle;
    std::vector<double> stepDownCycle;
    float minimumLabelSpacing = 70;
    float minimumHashSpacing = 7;
};

class VEZITimeBaseHelper {
public:
    // 0 when no timecode can be made in that format.
    static uint64_t convertFramesToDVDTime(uint64_t frames, int32_t timeCodeFormat);
    static uint64_t convertSecondsToDVDTime(uint32_t seconds, int32_t timeCodeFormat);
    // The DVD time of one frame in the format; 0 for an unknown format.
    static uint64_t dvdTimePerFrame(int32_t timeCodeFormat);
    // The nearest frame boundary (half a frame goes up); t itself when the frame is unknown.
    static uint64_t gridDVDTimeToFrameBoundary(uint64_t time, int32_t timeCodeFormat);
    // The frame boundary at or before t.
    static uint64_t floorDVDTimeToFrameBoundary(uint64_t time, int32_t timeCodeFormat);
    static int32_t mapUserPreferenceTagToSnapDirection(int32_t tag) { return tag; }

    // ---- Ruler units ----
    // "Timecode 2997Drop" for drop-frame formats, "Timecode 2997" for the 29.97 and 59.94 formats,
    // "Timecode 25" for 25 and 50 fps, "Timecode 24" for 24 fps and "Timecode 30" for 30 and 60 fps.
    static QString rulerUnitNameForTimeCodeFormat(int32_t timeCodeFormat);
    // The registered units; an unknown name gives "Timecode 2997".
    static const VEZIRulerUnit& rulerUnitNamed(const QString& name);
    static const std::vector<VEZIRulerUnit>& rulerUnits();
    // The steps (in units) the ruler may mark, ascending: the step-down cycle below 1, then 1 and
    // the step-up cycle above it up to ten hours.
    static std::vector<double> rulerSteps(const VEZIRulerUnit& unit);
};
