// The dialog that edits the disc's languages: add, remove, rename, and choose each language's
// code. Every change reaches the project when it is made (with undo); the dialog's result only
// tells how it ended (1 OK, 0 Cancel or closed).
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"

#include <QDialog>

class DVDPopupButton;
class KorrelUndoManager;
class QTableWidget;
class VEZIProject;

class VEZILanguageDialogController : public QDialog {
public:
    // A fixed limit of this dialog, below what the DVD standard allows.
    static constexpr uint32_t kMaxLanguages = 16;
    static constexpr uint32_t kLanguageCodePropertyID = 91;

    explicit VEZILanguageDialogController(VEZIProject* project, QWidget* parent = nullptr);
    ~VEZILanguageDialogController() override;

    // Makes and appends a language; with kMaxLanguages already, says so and changes nothing.
    void addLanguage();
    void removeLanguage();
    void OK();
    void Cancel();

    // The window's undo steps are the project's: the dialog's Undo and Redo keys take back and do
    // again the project's last steps (none without a project).
    KorrelUndoManager* windowWillReturnUndoManager() const;

    QTableWidget* languageTable() const { return m_LanguageTable; }
    DVDPopupButton* languageCodePopup() const { return m_LanguageCodePopup; }
    int selectedLanguageIndex() const { return m_SelectedLanguageIndex; }
    DVDOID currentLanguageOID() const { return m_CurrentLanguageOID; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadTable();
    void handleSelectionChanged();
    void _refreshLanguageCodePopup();
    void languageNameEdited(int row, const QString& name);

    QTableWidget* m_LanguageTable = nullptr;
    DVDPopupButton* m_LanguageCodePopup = nullptr;
    DVDOID m_CurrentLanguageOID = 0;
    int m_SelectedLanguageIndex = -1;
    VEZIProject* m_Project;
    bool m_reloading = false;
    Platform::ObserverGroup m_observers{this};
};
