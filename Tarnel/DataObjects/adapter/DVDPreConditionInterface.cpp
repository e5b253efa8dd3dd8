#include "DataObjects/adapter/DVDPreConditionInterface.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDStringConstants_Property.h"

#include <array>

namespace {
const char* const kDVDPreConditionInterfaceSource = "DVDPreConditionInterface";

struct Condition {
    const char* property;
    int8_t registerNumber;
};
// By condition code.
constexpr std::array<Condition, 13> kConditions{{
    {"MenuLanguage", 0},
    {"AudioLanguage", 16},
    {"SubtitleLanguage", 18},
    {"AudioStreamNumber", 1},
    {"SubtitleStreamNumber", 2},
    {"AspectRatioCond", 100},
    {"LastTrackPlayed", 4},
    {"LastChapterPlayed", 7},
    {"LastButtonSelected", 8},
    {"PlayerRegionCode", 20},
    {"ParentalLevelCond", 13},
    {"VideoPlayerConfig", 14},
    {"AudioPlayerConfig", 15},
}};
const QString kVariable = QStringLiteral("Variable");

bool isStreamNumber(const QString& p)
{
    return p == QLatin1String("AudioStreamNumber") || p == QLatin1String("SubtitleStreamNumber");
}
} // namespace

DVDOID DVDPreConditionInterface::getPreConditionID(DVDOID item) const
{
    const int32_t classID = getClassID(item);
    if (classID == eDVDTrack_CLASSID || classID == eDVDStory_CLASSID || classID == eDVDMenu_CLASSID)
        return item;
    return ~DVDOID(0);
}

uint64_t DVDPreConditionInterface::getPreCondition(DVDOID item) const
{
    return getSingleChoiceProperty(item, QStringLiteral("DisplayCondition"));
}

void DVDPreConditionInterface::setPreCondition(DVDOID item, uint64_t condition)
{
    setUInt64Property(item, QStringLiteral("DisplayCondition"), condition);
}

bool DVDPreConditionInterface::isPreConditionEnabled(DVDOID item) const
{
    return getSingleChoiceProperty(item, QStringLiteral("DisplayConditionEnabled")) != 0;
}

void DVDPreConditionInterface::setPreConditionEnabled(DVDOID item, bool enable)
{
    setUInt64Property(item, QStringLiteral("DisplayConditionEnabled"), enable ? 1 : 0);
}

int32_t DVDPreConditionInterface::getPreConditionCompareOperator(DVDOID item) const
{
    return int32_t(getSingleChoiceProperty(item, QStringLiteral("CompareOperator")));
}

void DVDPreConditionInterface::setPreConditionCompareOperator(DVDOID item, int32_t compareOp)
{
    setUInt64Property(item, QStringLiteral("CompareOperator"), uint64_t(compareOp));
}

uint64_t DVDPreConditionInterface::getPreConditionElseTarget(DVDOID item) const
{
    return getSingleChoiceProperty(item, QStringLiteral("OtherwiseGoTo"));
}

void DVDPreConditionInterface::setPreConditionElseTarget(DVDOID item, uint64_t elseTarget)
{
    setUInt64Property(item, QStringLiteral("OtherwiseGoTo"), elseTarget);
}

QString DVDPreConditionInterface::getPreConditionPropertyName(DVDOID item) const
{
    const uint64_t condition = getPreCondition(item);
    if (condition < kConditions.size())
        return QString::fromLatin1(kConditions[condition].property);
    return kVariable;
}

uint32_t DVDPreConditionInterface::getPreConditionPropertyNumber(DVDOID item) const
{
    return findNumberOfPropertyString(getPreConditionPropertyName(item));
}

int8_t DVDPreConditionInterface::getPreConditionRegisterNumber(DVDOID item) const
{
    const uint64_t condition = getPreCondition(item);
    if (getClassID(condition) == eDVDRegisterCell_CLASSID)
        return int8_t(uint8_t(getRegisterCellRegNr_OID(condition) - 56u));
    if (condition < kConditions.size())
        return kConditions[condition].registerNumber;
    DVDModelAssertText("FALSE", kDVDPreConditionInterfaceSource);
    return -1;
}

uint64_t DVDPreConditionInterface::getPreConditionRightValue(DVDOID item) const
{
    const QString p = getPreConditionPropertyName(item);
    if (p == kVariable || p == QLatin1String("VideoPlayerConfig") || p == QLatin1String("AudioPlayerConfig") ||
        p == QLatin1String("LastTrackPlayed") || p == QLatin1String("LastChapterPlayed"))
        return getUInt32Property(item, p);
    const uint64_t stored = getSingleChoiceProperty(item, p);
    if (isStreamNumber(p))
        return stored == 0 ? 0 : stored - 1;
    return stored;
}

void DVDPreConditionInterface::setPreConditionRightValue(DVDOID item, uint64_t rightValue)
{
    const QString p = getPreConditionPropertyName(item);
    if (p == kVariable || p == QLatin1String("VideoPlayerConfig") || p == QLatin1String("AudioPlayerConfig")) {
        setUInt32Property(item, p, uint32_t(rightValue));
        return;
    }
    setSingleChoiceProperty(item, p, isStreamNumber(p) ? rightValue + 1 : rightValue);
}
