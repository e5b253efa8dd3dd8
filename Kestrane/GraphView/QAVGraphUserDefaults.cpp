#include "GraphView/QAVGraphUserDefaults.h"

#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

namespace QAVGraphUserDefaults {

namespace {

// The stored number read as unsigned 32 bits (a negative number reads large and so out of range).
uint32_t graphDefaultsUnsigned(const QString& key)
{
    return uint32_t(Platform::UserDefaults::standard().integerForKey(key));
}

void graphDefaultsStoreAndPost(const QString& key, uint32_t value, const QString& notification)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    defaults.setInteger(qint64(value), key);
    if (!notification.isEmpty())
        Platform::NotificationCenter::defaultCenter().postNotification(notification, &defaults);
}

} // namespace

uint32_t getGraphViewTileDisplayFlags()
{
    return graphDefaultsUnsigned(VEZIGraphViewTileDisplayFlagsPref);
}

void setGraphViewTileDisplayFlags(uint32_t mask)
{
    graphDefaultsStoreAndPost(VEZIGraphViewTileDisplayFlagsPref, mask, GraphViewTileDisplayFlagsChangedNotification);
}

uint32_t joinMenuBits(uint32_t mask)
{
    return (mask & 3u) ? (mask | 3u) : mask;
}

uint32_t joinedTileDisplayFlags()
{
    return joinMenuBits(getGraphViewTileDisplayFlags());
}

uint32_t graphViewConnectionDisplayMode()
{
    const uint32_t mode = graphDefaultsUnsigned(VEZIGraphViewConnectionDisplayModePref);
    return mode >= 3 ? 1 : mode;
}

void setGraphViewConnectionDisplayMode(uint32_t mode)
{
    graphDefaultsStoreAndPost(VEZIGraphViewConnectionDisplayModePref, mode,
                              GraphViewConnectionDisplayModeChangedNotification);
}

uint32_t graphViewConnectionMask()
{
    const uint32_t mask = graphDefaultsUnsigned(VEZIGraphViewConnectionMask);
    return mask >= 8 ? 3 : mask;
}

void setGraphViewConnectionMask(uint32_t mask)
{
    graphDefaultsStoreAndPost(VEZIGraphViewConnectionMask, mask, GraphViewConnectionMaskChangedNotification);
}

bool graphViewSnapsToGrid()
{
    return Platform::UserDefaults::standard().boolForKey(VEZIGraphViewGridSnapFlagPref);
}

void setGraphViewSnapsToGrid(bool snaps)
{
    Platform::UserDefaults::standard().setBool(snaps, VEZIGraphViewGridSnapFlagPref);
}

bool graphViewPinsTopLeftCorner()
{
    return Platform::UserDefaults::standard().boolForKey(VEZIGraphViewPinTopLeftCornerPref);
}

} // namespace QAVGraphUserDefaults
