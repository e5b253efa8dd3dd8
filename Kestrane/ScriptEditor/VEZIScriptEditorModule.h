// The editor of one navigation script: a table with one row per command (number, command text,
// editable comment), buttons that append, insert, delete and reorder commands, a pop-up that
// switches to another script of the disc, and a check box that shows immediate values in
// hexadecimal (the user default "VEZIScriptEditorHexValues", shared with the command inspector).
// Commands are copied, cut and pasted through the clipboard, reordered by dragging one row, and a
// dropped script file ("qavScript", any case) is imported and edited. The whole script is copied
// as text, one "<number>\t<command>\n" line per command.
//
// The editor keeps no copy of the script: every row is read from the project through the script
// adapters, every change is an adapter write (one undo step), and the table follows the model's
// messages. A script that grows past 124 assembled commands is warned about once per crossing.
#pragma once

#include "Modules/QAVEditorModule.h"
#include "Runtime/NotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QMimeData;
class QPushButton;
class QTableView;
class VEZIScriptEditorTableModel;
class VEZIScriptEditorTableView;

inline const QString VEZIScriptEditorHexValuesKey = QStringLiteral("VEZIScriptEditorHexValues");
inline const QString VEZIScriptModuleCopyPastePboardType = QStringLiteral("VEZIScriptModuleCopyPastePboardType");
inline const QString VEZIScriptModuleDragDropPboardType = QStringLiteral("VEZIScriptModuleDragDropPboardType");

class VEZIScriptEditorModule : public QAVEditorModule {
public:
    static constexpr int32_t kScriptClassID = 5;
    static constexpr int kMaxNavigationCommands = 124;
    static inline const QString kClassName = QStringLiteral("VEZIScriptEditorModule");

    VEZIScriptEditorModule();
    ~VEZIScriptEditorModule() override;
    // Registers the class with the workspace (it edits scripts).
    static void registerModuleClass();
    // The clipboard and drag MIME types of the two pasteboard types.
    static QString mimeTypeFor(const QString& pboardType);

    QString moduleClassName() const override { return kClassName; }
    QString moduleWindowFrameAutosaveName() const { return kClassName; }
    QString name() const override;
    QSize viewMinSize() const override { return QSize(470, 150); }
    void setOID(DVDOID oid) override;
    bool loadView() override;
    void moduleViewWasInstalled(NorvModule* module) override;
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    // The script selector and the hexadecimal check box, shown in the editor's tab header.
    QWidget* tabAccessoryView() override;

    // ---- What the table shows ----
    QString getStringForCommand(DVDOID command) const;
    QString getCompareString(DVDOID command) const;
    int numberOfRows() const;
    DVDOID commandAtRow(int row) const;
    QList<int> selectedRows() const;
    void selectRow(int row);
    static bool hexValues();

    // ---- Actions ----
    void refreshAllControls();
    void postSelectionNotification();
    void changeScript(int index);
    void moveCommand(DVDOID command, int index);
    void exportScript();
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    void handleCommandAdded();
    void handleInsertButton();
    void handleMoveToTopButton();
    void handleMoveUpButton();
    void handleMoveDownButton();
    void handleMoveToBottomButton();
    void handleClipboardButton();
    void handleHexValueButton();
    void rebuildScriptSelector();
    bool validateLocalUserInterfaceItem(QAction* item) override;

    // ---- Drag and drop (the table's) ----
    QMimeData* mimeDataForRows(const QList<int>& rows) const;
    // The drop operation for a proposed row (-1: below the last row); Qt::IgnoreAction refuses.
    Qt::DropAction validateDrop(const QMimeData& data, int proposedRow);
    bool acceptDrop(const QMimeData& data);

    // ---- Controls (for tests and the window) ----
    QTableView* commandTableView() const;
    QCheckBox* hexValueCheckBox() const { return m_HexValueCheckBox; }
    QComboBox* scriptSelectorPopup() const { return m_ScriptSelectorPopup; }
    QPushButton* addButton() const { return m_AddButton; }
    QPushButton* insertButton() const { return m_InsertButton; }
    QPushButton* deleteButton() const { return m_DeleteButton; }
    QPushButton* moveTopButton() const { return m_MoveTopButton; }
    QPushButton* moveUpButton() const { return m_MoveUpButton; }
    QPushButton* moveDownButton() const { return m_MoveDownButton; }
    QPushButton* moveBottomButton() const { return m_MoveBottomButton; }
    QPushButton* clipboardButton() const { return m_ClipboardButton; }
    QPushButton* exportButton() const { return m_ExportButton; }
    int lastNumCommands() const { return m_lastNumCommands; }

    // Keys the table does not take itself (arrows, page keys, home/end, delete) and the three
    // shortcut keys with Ctrl; true when handled.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

private:
    QWidget* makeEditorView();
    void updateButtonStates();
    bool _testScriptMaxCommands();
    void registerAsObserver(bool on);
    void doDeleteWithDirection(bool forward);
    void insertCommandAt(int index, bool selectIt);
    // Runs change as one named undo step.
    void edit(const QString& name, const std::function<void()>& change);

    VEZIScriptEditorTableModel* m_model = nullptr;
    VEZIScriptEditorTableView* m_CommandTableView = nullptr;
    QPointer<QWidget> m_ScriptEditorTopTile;
    QCheckBox* m_HexValueCheckBox = nullptr;
    QPushButton* m_DeleteButton = nullptr;
    QPushButton* m_MoveTopButton = nullptr;
    QPushButton* m_MoveUpButton = nullptr;
    QPushButton* m_MoveDownButton = nullptr;
    QPushButton* m_MoveBottomButton = nullptr;
    QPushButton* m_AddButton = nullptr;
    QPushButton* m_InsertButton = nullptr;
    QPushButton* m_ClipboardButton = nullptr;
    QPushButton* m_ExportButton = nullptr;
    QComboBox* m_ScriptSelectorPopup = nullptr;
    int m_ProposedRow = -1;
    int m_SelectedRow = -1;
    DVDOID m_ScriptOID = 0;
    DVDOID m_observedScript = 0;
    DVDOID m_observedCommandFolder = 0;
    DVDOID m_observedScriptFolder = 0;
    VEZIProject* m_observedProject = nullptr;
    QString m_AddLineShortCutKey;
    QString m_InsertLineShortCutKey;
    QString m_RemoveSelectedLinesShortCutKey;
    int m_lastNumCommands = kMaxNavigationCommands;
    bool m_refreshing = false;
    QList<DVDOID> m_scriptSelectorIDs;
    Platform::ObserverGroup m_observers{this};
};
