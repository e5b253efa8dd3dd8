// The theme, style and shape palette as the menu editor reaches it: one shared object that hears
// when the menu editor was installed or removed and which menu it shows. Its tool window lists, on
// three tabs, the theme manager's themes and styles by name (reloaded when
// "VEZIThemeStyleNumChangedNotification" says their number changed) and the shapes of the current
// project; a click on a row applies it to the current menu editor's menu or selection, as one undo
// step. The window also carries the sheets that save themes and styles. Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"
#include "VEZIShellComponents.h"

#include <QPointer>

class QListWidget;
class QTabWidget;
class QWidget;

inline const QString VEZIThemeStyleNumChangedNotification = QStringLiteral("VEZIThemeStyleNumChangedNotification");

class VEZIThemePaletteController : public VEZIConfigurableModule {
public:
    static VEZIThemePaletteController& sharedThemePaletteController();

    // The menu editor's view was installed in or removed from a window.
    void menuEditorViewWasMoved() { ++m_moves; }
    void setCurrentMenu(DVDOID menu);
    DVDOID currentMenu() const { return m_currentMenu; }
    int menuEditorMoves() const { return m_moves; }

    // The palette's tool window (made on first use; it lives until the program ends).
    QWidget* window();
    // Whether its window is made and shows.
    bool isWindowShown() const;
    // Shows the window in front; the first time beside the project window, as the inspector is.
    void showWindowBeside(const QWidget* projectWindow);
    QTabWidget* tabs() const;
    QListWidget* themeList() const;
    QListWidget* styleList() const;
    QListWidget* shapeList() const;
    // The names of the theme manager's themes, in its order.
    QStringList themeNames() const;
    void reloadThemeList();
    // The shapes of the current menu editor's project (core, user and project shapes).
    void reloadShapeList();
    // What a click on the row does: the current menu editor applies the theme, style or shape
    // (applyQAVTheme, applyQAVStyle, applyShapeOID) as one undo step; false without a menu to apply to.
    bool applyThemeAtRow(int row);
    bool applyStyleAtRow(int row);
    bool applyShapeAtRow(int row);
    void orderOutWindows() override;

    QVariantMap configurationDictionary() override;
    void applyConfigurationDictionary(const QVariantMap& dict) override { (void)dict; }

private:
    DVDOID m_currentMenu = 0;
    int m_moves = 0;
    QPointer<QWidget> m_window;
    bool m_placed = false;
    QPointer<QWidget> m_tabs;
    QPointer<QWidget> m_themeList;
    QPointer<QWidget> m_styleList;
    QPointer<QWidget> m_shapeList;
    Platform::ObserverGroup m_observers{this};
};
