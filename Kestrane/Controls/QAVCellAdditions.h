// What every cell answers for drawing with the theme's images: the state code that picks the
// pressed (2) or disabled (4) variant; 0 for the normal one. Pressing wins over disabling.
#pragma once

#include <QStyleOption>
#include <cstdint>

namespace QAVAdditions {

constexpr int32_t kThemeStateNormal = 0;
constexpr int32_t kThemeStatePressed = 2;
constexpr int32_t kThemeStateDisabled = 4;

constexpr int32_t themeState(bool highlighted, bool enabled)
{
    return highlighted ? kThemeStatePressed : !enabled ? kThemeStateDisabled : kThemeStateNormal;
}

// A cell is highlighted while it is pressed (sunken) or selected.
inline int32_t themeState(const QStyleOption& option)
{
    return themeState(option.state & (QStyle::State_Sunken | QStyle::State_Selected),
                      bool(option.state & QStyle::State_Enabled));
}

} // namespace QAVAdditions
