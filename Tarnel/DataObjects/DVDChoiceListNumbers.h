// The numbers of the constant choice lists that several property tables use (the number a table passes to
// getChoiceList). Lists that only one table uses keep their number in its own file.
#pragma once

#include <cstdint>

inline constexpr int32_t kYesNoList = 0;
inline constexpr int32_t kOnOffList = 3;
inline constexpr int32_t kDisplayModeList = 17;
inline constexpr int32_t kOverlayEncodingList = 22;
inline constexpr int32_t kTargetList = 35;
inline constexpr int32_t kScriptList = 53;
inline constexpr int32_t kUserOperationsList = 71;
inline constexpr int32_t kResolutionList = 126;
