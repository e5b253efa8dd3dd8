// The model's property numbers that the info panes bind their controls to, named once for all panes.
#pragma once

#include <cstdint>

constexpr int32_t kMarkerTypeProperty = 58;
constexpr int32_t kDurationProperty = 66;
constexpr int32_t kJumpWhenActivatedProperty = 82;
constexpr int32_t kLanguageProperty = 91;
constexpr int32_t kMenuProperty = 99;
constexpr int32_t kNameProperty = 101;
constexpr int32_t kSetSubtitleProperty = 123;
constexpr int32_t kSizeProperty = 124;
constexpr int32_t kVideoStandardProperty = 174;
constexpr int32_t kClipPositionProperty = 201;
constexpr int32_t kClipLengthProperty = 202;
constexpr int32_t kStreamAttributeProperty = 208;
constexpr int32_t kAccessURLProperty = 259;
constexpr int32_t kAccessNameProperty = 260;
constexpr int32_t kAccessEnabledProperty = 261;
constexpr int32_t kButtonGroupProperty = 270;
constexpr int32_t kSubtitleStringProperty = 277;
constexpr int32_t kDualLayerBreakProperty = 378;
constexpr int32_t kDVDStandardVersionProperty = 554;
