// The theme, style and shape palette as the menu editor reaches it: one shared object that hears
// when the menu editor was installed or removed and which menu it shows. Its window and its
// contents are not made yet: it keeps the current menu and an empty window configuration.
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "VEZIShellComponents.h"

class VEZIThemePaletteController : public VEZIConfigurableModule {
public:
    static VEZIThemePaletteController& sharedThemePaletteController();

    // The menu editor's view was installed in or removed from a window.
    void menuEditorViewWasMoved() { ++m_moves; }
    void setCurrentMenu(DVDOID menu) { m_currentMenu = menu; }
    DVDOID currentMenu() const { return m_currentMenu; }
    int menuEditorMoves() const { return m_moves; }

    QVariantMap configurationDictionary() override;
    void applyConfigurationDictionary(const QVariantMap& dict) override { (void)dict; }

private:
    DVDOID m_currentMenu = 0;
    int m_moves = 0;
};
