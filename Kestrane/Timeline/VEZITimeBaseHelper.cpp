#include "Timeline/VEZITimeBaseHelper.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"

uint64_t VEZITimeBaseHelper::convertFramesToDVDTime(uint64_t frames, int32_t timeCodeFormat)
{
    const auto timecode = DVDTimecode::initNumFrames(timeCodeFormat, int64_t(frames));
    return timecode ? timecode->getSCR() : 0;
}

uint64_t VEZITimeBaseHelper::convertSecondsToDVDTime(uint32_t seconds, int32_t timeCodeFormat)
{
    const auto timecode = DVDTimecode::initTotalSeconds(timeCodeFormat, seconds);
    return timecode ? timecode->getSCR() : 0;
}

uint64_t VEZITimeBaseHelper::dvdTimePerFrame(int32_t timeCodeFormat)
{
    if (timeCodeFormat < kTimeCode2997 || timeCodeFormat > kTimeCode50)
        return 0;
    return convertFramesToDVDTime(1, timeCodeFormat);
}

uint64_t VEZITimeBaseHelper::gridDVDTimeToFrameBoundary(uint64_t time, int32_t timeCodeFormat)
{
    const uint64_t frame = dvdTimePerFrame(timeCodeFormat);
    if (frame == 0)
        return time;
    const uint64_t half = time + frame / 2;
    return half - half % frame;
}

uint64_t VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(uint64_t time, int32_t timeCodeFormat)
{
    const uint64_t frame = dvdTimePerFrame(timeCodeFormat);
    return frame == 0 ? time : time - time % frame;
}

const std::vector<VEZIRulerUnit>& VEZITimeBaseHelper::rulerUnits()
{
    static const std::vector<VEZIRulerUnit> units = {
        {QStringLiteral("Timecode 2997Drop"), 1.0, {5, 2, 3, 2}, {1.0 / 3, 1.0 / 2, 1.0 / 5}},
        {QStringLiteral("Timecode 2997"), 1.001, {5, 2, 3, 2}, {1.0 / 3, 1.0 / 2, 1.0 / 5}},
        {QStringLiteral("Timecode 25"), 1.0, {5, 2, 3, 2}, {1.0 / 5, 1.0 / 5}},
        {QStringLiteral("Timecode 24"), 1.0, {5, 2, 3, 2}, {1.0 / 2, 1.0 / 2, 1.0 / 2, 1.0 / 3}},
        {QStringLiteral("Timecode 30"), 1.0, {5, 2, 3, 2}, {1.0 / 3, 1.0 / 2, 1.0 / 5}},
    };
    return units;
}

QString VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(int32_t timeCodeFormat)
{
    switch (timeCodeFormat) {
    case kTimeCode2997Drop:
    case kTimeCode5994Drop:
        return QStringLiteral("Timecode 2997Drop");
    case kTimeCode25:
    case kTimeCode50:
        return QStringLiteral("Timecode 25");
    case kTimeCode24:
        return QStringLiteral("Timecode 24");
    case kTimeCode30:
    case kTimeCode30Drop:
    case kTimeCode60:
    case kTimeCode60Drop:
        return QStringLiteral("Timecode 30");
    default:
        return QStringLiteral("Timecode 2997");
    }
}

const VEZIRulerUnit& VEZITimeBaseHelper::rulerUnitNamed(const QString& name)
{
    for (const VEZIRulerUnit& unit : rulerUnits())
        if (unit.name == name)
            return unit;
    return rulerUnits()[1];
}

std::vector<double> VEZITimeBaseHelper::rulerSteps(const VEZIRulerUnit& unit)
{
    std::vector<double> below;
    double step = 1;
    for (double factor : unit.stepDownCycle)
        below.insert(below.begin(), step *= factor);
    std::vector<double> steps = below;
    step = 1;
    for (size_t i = 0; step <= 36000; ++i) {
        steps.push_back(step);
        step *= unit.stepUpCycle.empty() ? 10 : unit.stepUpCycle[i % unit.stepUpCycle.size()];
    }
    return steps;
}
