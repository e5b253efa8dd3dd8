// The application's preferences window: a toolbar with one item per pane and the chosen pane
// below it, with Cancel, Apply and OK. Panes load their values when first shown and each time the
// window opens; Apply (and OK) stores the panes marked changed, and Cancel or closing the window
// drops what was not applied. One window serves the application (Edit > Preferences…).
//
//   VEZIPreferences::showSharedPreferences();
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QPushButton;
class QStackedWidget;
class QToolBar;
class VEZIPreferencesPane;

class VEZIPreferences : public QWidget {
public:
    VEZIPreferences();
    ~VEZIPreferences() override;

    // The application's window, made on first use.
    static VEZIPreferences* sharedPreferences();
    static void showSharedPreferences();
    // Closes and deletes the application's window (the next use makes a new one).
    static void releaseSharedPreferences();

    // Shows the window (loading the stored values afresh when it was closed) and brings it forward.
    void showPreferences();
    void selectPane(int index);
    void selectPaneWithIdentifier(const QString& identifier);
    // Stores the changed panes and writes the settings file.
    void apply();
    // Drops what was not applied and closes.
    void cancel();
    // Applies and closes.
    void ok();

    int paneCount() const { return int(m_panes.size()); }
    VEZIPreferencesPane* pane(int index) const { return m_panes.at(size_t(index)).get(); }
    VEZIPreferencesPane* paneWithIdentifier(const QString& identifier) const;
    VEZIPreferencesPane* selectedPane() const;
    bool hasChanges() const;
    QToolBar* toolbar() const { return m_toolbar; }
    QAction* toolbarItem(int index) const { return m_items.at(size_t(index)); }
    QPushButton* applyButton() const { return m_applyButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* okButton() const { return m_okButton; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addPane(std::unique_ptr<VEZIPreferencesPane> pane);
    void refreshButtons();
    void dropUnappliedChanges();

    std::vector<std::unique_ptr<VEZIPreferencesPane>> m_panes;
    std::vector<QAction*> m_items;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_itemGroup = nullptr;
    QStackedWidget* m_paneStack = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_okButton = nullptr;
    int m_selected = -1;
};
