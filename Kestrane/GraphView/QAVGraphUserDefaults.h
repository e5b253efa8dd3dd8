// The graph view's settings that belong to the user and hold for every project: which tile types
// show, how and which connections are drawn, grid snapping and the pinning of the canvas's top-left
// corner. They are user defaults; a change of the first three is broadcast on the default
// notification centre (object: the user defaults) after it is stored, so that every open graph
// module follows it. Out-of-range stored values read as the nearest sensible setting.
//
//   QAVGraphUserDefaults::setGraphViewConnectionDisplayMode(2);   // posts the change
//   const uint32_t mask = QAVGraphUserDefaults::joinedTileDisplayFlags();
#pragma once

#include <QString>
#include <cstdint>

inline const QString VEZIGraphViewTileDisplayFlagsPref = QStringLiteral("GraphViewItemMask");
inline const QString VEZIGraphViewConnectionDisplayModePref = QStringLiteral("GraphViewConnectionDisplayMode");
inline const QString VEZIGraphViewConnectionMask = QStringLiteral("GraphViewConnectionMask");
inline const QString VEZIGraphViewGridSnapFlagPref = QStringLiteral("GraphViewSnapToGridFlag");
inline const QString VEZIGraphViewPinTopLeftCornerPref = QStringLiteral("GraphViewPinTopLeftCorner");

inline const QString GraphViewTileDisplayFlagsChangedNotification =
    QStringLiteral("GraphViewTileDisplayFlagsChangedNotification");
inline const QString GraphViewConnectionMaskChangedNotification =
    QStringLiteral("GraphViewConnectionMaskChangedNotification");
inline const QString GraphViewConnectionDisplayModeChangedNotification =
    QStringLiteral("GraphViewConnectionDisplayModeChangedNotification");

namespace QAVGraphUserDefaults {

// The tile-type bit set as stored (bit n for tile type n; all ones shows everything).
uint32_t getGraphViewTileDisplayFlags();
void setGraphViewTileDisplayFlags(uint32_t mask);
// Menus and layered menus are one choice: a mask with bit 0 or bit 1 gets both.
uint32_t joinMenuBits(uint32_t mask);
uint32_t joinedTileDisplayFlags();
// 0 none, 1 those of the selected tiles, 2 all; a stored 3 or more reads 1.
uint32_t graphViewConnectionDisplayMode();
void setGraphViewConnectionDisplayMode(uint32_t mode);
// Bit n shows connections of graph type n; a stored 8 or more reads 3.
uint32_t graphViewConnectionMask();
void setGraphViewConnectionMask(uint32_t mask);
bool graphViewSnapsToGrid();
void setGraphViewSnapsToGrid(bool snaps);
bool graphViewPinsTopLeftCorner();

} // namespace QAVGraphUserDefaults
