#include "Palettes/VEZIThemePaletteController.h"

VEZIThemePaletteController& VEZIThemePaletteController::sharedThemePaletteController()
{
    static VEZIThemePaletteController shared;
    return shared;
}

QVariantMap VEZIThemePaletteController::configurationDictionary()
{
    return {{QStringLiteral("Class"), QStringLiteral("VEZIThemePaletteController")}};
}
