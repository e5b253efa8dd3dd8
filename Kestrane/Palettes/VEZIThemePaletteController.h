// The theme, style and shape palette as the menu editor reaches it: one shared object that hears
// when the menu editor was installed or removed and which menu it shows. Its tool window lists the
// theme manager's themes by name (reloaded when "VEZIThemeStyleNumChangedNotification" says their
// number changed) and carries the sheets that save themes and styles. Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "VEZIShellComponents.h"

#include <QPointer>

class QListWidget;
class QWidget;

inline const QString VEZIThemeStyleNumChangedNotification = QStringLiteral("VEZIThemeStyleNumChangedNotification");

class VEZIThemePaletteController : public VEZIConfigurableModule {
public:
    static VEZIThemePaletteController& sharedThemePaletteController();

    // The menu editor's view was installed in or removed from a window.
    void menuEditorViewWasMoved() { ++m_moves; }
    void setCurrentMenu(DVDOID menu) { m_currentMenu = menu; }
    DVDOID currentMenu() const { return m_currentMenu; }
    int menuEditorMoves() const { return m_moves; }

    // The palette's tool window (made on first use; it lives until the program ends).
    QWidget* window();
    QListWidget* themeList() const;
    // The names of the theme manager's themes, in its order.
    QStringList themeNames() const;
    void reloadThemeList();
    void orderOutWindows() override;

    QVariantMap configurationDictionary() override;
    void applyConfigurationDictionary(const QVariantMap& dict) override { (void)dict; }

private:
    DVDOID m_currentMenu = 0;
    int m_moves = 0;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_themeList;
};
