// The two sheets of the workspace templates: the templates dialog (the list with its shortcuts, kinds,
// auto-layout flags and bounds; add, modify, duplicate, remove, apply; OK saves the changes, Cancel
// forgets them) and the create-template dialog (saves the current layout under a new name). Both take
// the project's current configuration array through a function. Main thread only.
#pragma once

#include "Templates/VEZIWorkspaceTemplate.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <vector>

class QComboBox;

using VEZICurrentConfiguration = std::function<QVariantList()>;

class TemplatesDialogController : public QDialog {
public:
    enum Column { kNameColumn = 0, kShortcutColumn, kTypeColumn, kAutoLayoutColumn, kBoundsColumn };

    TemplatesDialogController(VEZIWorkspaceTemplateManager& manager, VEZICurrentConfiguration current,
                              QWidget* parent = nullptr);

    // Reloads the table and runs the dialog: 1 for OK, 0 for Cancel.
    int beginSheet();
    void reloadTable();

    void setAdvancedMode(bool on);
    bool advancedMode() const { return _advancedMode; }

    // ---- Actions ----
    void ok();
    void cancel();
    void addTemplate();
    void updateTemplate();
    void duplicateTemplate();
    void removeTemplate();
    void applyTemplate();
    bool canDeleteSelection() const;
    // Renames the row's template, or refuses with an alert (the old name stays).
    bool renameTemplate(int row, const QString& name);
    // The shortcut pop-up index (0 none, n for Fn) of the row.
    void setShortcut(int row, int index);

    QList<int> selectedRows() const;
    void selectRows(const QList<int>& rows);
    QTableWidget* table() const { return m_TemplateTable; }
    VEZIWorkspaceTemplateRef templateAtRow(int row) const;
    // Which buttons are on: remove, modify, duplicate, apply.
    bool removeEnabled() const { return m_RemoveButton->isEnabled(); }
    bool modifyEnabled() const { return m_ModifyButton->isEnabled(); }
    bool duplicateEnabled() const { return m_DuplicateButton->isEnabled(); }
    bool applyEnabled() const { return m_ApplyButton->isEnabled(); }

private:
    void tableViewSelectionDidChange();
    void fillRow(int row);
    void validateShortcutPopUps();

    VEZIWorkspaceTemplateManager& m_manager;
    VEZICurrentConfiguration m_current;
    std::vector<VEZIWorkspaceTemplateRef> m_rows;
    QPointer<QTableWidget> m_TemplateTable;
    QPointer<QPushButton> m_AddButton, m_RemoveButton, m_ModifyButton, m_DuplicateButton, m_ApplyButton;
    QPointer<QCheckBox> _autosizesButton;
    bool _advancedMode = false;
    bool m_reloading = false;
};

class CreateTemplateDialogController : public QDialog {
public:
    CreateTemplateDialogController(VEZIWorkspaceTemplateManager& manager, VEZICurrentConfiguration current,
                                   QWidget* parent = nullptr);
    int beginSheet() { return exec() == QDialog::Accepted ? 1 : 0; }
    // Saves the layout under the field's name; false (the sheet stays) when refused.
    bool save();
    QLineEdit* nameField() const { return _templateName; }
    bool saveEnabled() const { return _saveButton->isEnabled(); }

private:
    VEZIWorkspaceTemplateManager& m_manager;
    VEZICurrentConfiguration m_current;
    QPointer<QLineEdit> _templateName;
    QPointer<QPushButton> _saveButton;
    QPointer<QPushButton> _cancelButton;
};
