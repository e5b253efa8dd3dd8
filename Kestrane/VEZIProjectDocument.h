// VEZIProjectDocument: one open project. It owns the project tree (the project and its store),
// the workspace module and the per-user workspace state kept in the bundle; it reads every
// document type that can become a project, saves with a backup of the data files, keeps the
// edited mark in step with the project's dirty flag and posts the project's notifications.
//
// At most one exists: making one first asks the document controller to close the open one, and a
// refusal leaves the new one unusable (isUsable() false; the controller discards it). Questions
// are application-modal alerts (VEZIShellPanels). Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/QAVAdditions.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <set>

class DVDProjectStore;
class KorrelUndoManager;
class NorvModule;
class QAction;
class VEZIProject;
class VEZIWorkspace;
struct VEZIWorkspaceTemplateState;

inline const QString QAVConfigurationArrayKey = QStringLiteral("Configurations");
inline const QString VEZIConfigurationChangeStartNotification = QStringLiteral("VEZIConfigurationChangeStartNotification");
inline const QString VEZISelectionDidChangeNotification = QStringLiteral("VEZISelectionDidChangeNotification");
inline const QString VEZISelectionArrayKey = QStringLiteral("VEZISelectionArrayKey");
inline const QString VEZIPropertyInspectorSubCategoryKey = QStringLiteral("VEZIPropertyInspectorSubCategoryKey");

class VEZIProjectDocument : public NorvDocument, public NSObjectQAVAdditions {
public:
    // Save operations.
    enum SaveOperation { kSaveOperation = 0, kSaveAsOperation = 1, kSaveToOperation = 2 };

    // Closes every open document first (through the controller); when that is refused the
    // document stays unusable. A new untitled document (File > New) gets a disc with one track
    // and one menu; an opened one is filled by readFromFile.
    VEZIProjectDocument();
    ~VEZIProjectDocument() override;
    bool isUsable() const { return m_project != nullptr; }

    QString className() const override { return QStringLiteral("VEZIProjectDocument"); }

    VEZIProject* project() const { return m_project.get(); }
    // The project for those that share its lifetime (a build keeps it while it runs).
    std::shared_ptr<VEZIProject> sharedProject() const { return m_project; }
    DVDProjectStore* store() const { return m_store.get(); }
    VEZIWorkspace* workspace() const { return m_workspace.get(); }

    // ---- The platform document's part ----
    QString fileName() const override { return m_fileName; }
    // Also the project's bundle path (a path change is announced).
    void setFileName(const QString& path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& type) { m_fileType = type; }
    QString displayName() const override;
    bool isDocumentEdited() const;
    // 0 done, 2 cleared (the other codes of the platform are not used).
    void updateChangeCount(int change);
    void setDocumentEdited(bool edited);
    void updateProjectDirtyStatus(bool dirty);
    // The edited state before; undo recording stops until enableDocumentModifications.
    int disableDocumentModifications();
    void enableDocumentModifications(int previous);

    // ---- Reading and writing ----
    bool readFromFile(const QString& path, const QString& type);
    bool writeToFile(const QString& path, const QString& type);
    bool writeWithBackupToFile(const QString& path, const QString& type, SaveOperation operation);
    // The backup folder made beside the project ("<path>~", "<path>~1" ...); none when it cannot
    // be made.
    QString _getUniqueBackupPathForFile(const QString& path);
    virtual bool keepBackupFile() const { return false; }
    // Save, Save As (asks for a path), Save To (asks, keeps the document's own path). A failure is
    // reported with an alert; the answer is whether the document was written.
    bool saveDocument();
    bool saveDocumentAs() { return saveThroughPanel(kSaveAsOperation); }
    bool saveDocumentTo() { return saveThroughPanel(kSaveToOperation); }
    bool saveToFile(const QString& path, const QString& type, SaveOperation operation);
    void revertDocumentToSaved();

    // ---- Closing ----
    // The save question (or the revert question while the controller reverts): true when the
    // document may close (saved, not saved on purpose, or revert chosen).
    bool canCloseDocument();
    void close();
    bool isClosing() const { return flag(kIsClosing); }

    // ---- Workspace state and windows ----
    void makeWindowControllers();
    void applyConfigurationArray(const QVariantList& array);
    // None without a workspace.
    std::optional<QVariantList> configurationArray();
    void applyWorkspaceTemplate(const VEZIWorkspaceTemplateState* state);
    void removePerProjectTemplateState();
    void _saveConfigurationIfNeeded();
    void _saveConfigurationInProject();
    void setIsReadingConfiguration(bool on);
    bool isReadingConfiguration() const { return flag(kIsReadingConfiguration); }
    void setIsWritingConfiguration(bool on) { setFlag(kIsWritingConfiguration, on); }
    bool isWritingConfiguration() const { return flag(kIsWritingConfiguration); }
    bool needsSaveConfiguration() const { return flag(kNeedsSaveConfiguration); }
    bool needsGraphAutolayout() const { return flag(kNeedsGraphAutolayout); }
    void setNeedsGraphAutolayout(bool on) { setFlag(kNeedsGraphAutolayout, on); }
    void orderOutAllWindows();
    void showWindowsUsingViewConfiguration() {}

    void addViewController(NorvModule* module);
    void removeViewController(NorvModule* module);
    QList<NorvModule*> viewControllers() const { return m_viewControllers; }

    // Application notifications: hide and terminate save the state; unhide allows the next save.
    void applicationWillTerminate() { _saveConfigurationIfNeeded(); }

    // A copy of the project's object data in a new bundle at the path; the document and its project
    // are left as they were (path, name, edited state).
    bool writeRecoveryCopy(const QString& bundle, QString* error = nullptr) const;
    // The document was read from a recovery copy: it becomes the edited project of the original
    // bundle (untitled when that bundle is gone), which is written only when the author saves.
    void adoptRecoveredCopy(const QString& original);
    void applicationWillHide() { _saveConfigurationIfNeeded(); }
    void applicationDidUnhide() { setFlag(kNeedsSaveConfiguration, true); }

    // ---- Selection and project notifications ----
    void selectItems(const QList<DVDOID>& items, DVDOID lastSelectedItem = 0);
    void selectItem(DVDOID item) { selectItems({item}, item); }
    // The selection with the last selected object at the end.
    QList<DVDOID> selectedItems() const;
    DVDOID lastSelectedItem() const { return m_lastSelectedItem; }
    void addProjectObserver(Platform::ObserverGroup& observers, const QString& name,
                            Platform::NotificationHandler handler);
    void removeProjectObserver(Platform::ObserverGroup& observers, const QString& name);
    void postProjectNotificationName(const QString& name, const QVariantMap& userInfo);
    void stopProjectNotifications() { setFlag(kStopProjectNotifications, true); }
    void startProjectNotifications() { setFlag(kStopProjectNotifications, false); }
    bool projectNotificationsStopped() const { return flag(kStopProjectNotifications); }
    // Drops the project notifications (selection changes) the document would post while an action
    // makes and links several objects, and starts them again when the action ends, on every way out.
    // Stopping is a flag, not a count: the end of any pause starts them. A project without an open
    // document: nothing.
    class NotificationsPause {
    public:
        explicit NotificationsPause(VEZIProjectDocument* document);
        explicit NotificationsPause(const VEZIProject* project);
        ~NotificationsPause();
        NotificationsPause(const NotificationsPause&) = delete;
        NotificationsPause& operator=(const NotificationsPause&) = delete;

    private:
        VEZIProjectDocument* m_document;
    };

    // Seconds since the platform's reference date (1 January 2001, UTC) as decimal text.
    static QString referenceDateSecondsText(const QDateTime& when);

    // Shared by the controller: a text of "AppGeneral" / "ErrorMessages".
    static QString appGeneral(const QString& key);
    static QString errorMessages(const QString& key);
    // The Edit menu's Undo or Redo item (action "undo:" or "redo:") for the project's steps: enabled
    // when there is a step, named after it ("Undo Add Track"), plain without a name.
    static bool validateUndoItem(QAction* item, KorrelUndoManager* undo);

protected:
    // The store's write (the workspace state first); overridable to test failed writes.
    virtual bool writeProjectFiles(const QString& path);

private:
    enum Flag : uint32_t {
        kIsClosing = 1u << 0,
        kNeedsSaveConfiguration = 1u << 1,
        kNeedsGraphAutolayout = 1u << 2,
        kStopProjectNotifications = 1u << 3,
        kIsReadingConfiguration = 1u << 4,
        kIsWritingConfiguration = 1u << 5,
        kIgnoreSelectionChanges = 1u << 6,
    };
    bool flag(uint32_t bit) const { return (m_pdFlags & bit) != 0; }
    void setFlag(uint32_t bit, bool on) { m_pdFlags = on ? (m_pdFlags | bit) : (m_pdFlags & ~bit); }
    void _didInitializeProject();
    void _projDirtyFlagChanged();
    void _observeSelection() { setFlag(kIgnoreSelectionChanges, false); }
    void _ignoreSelection();
    void _selectItems(const std::set<DVDOID>& items, DVDOID last);
    void projectOpenedByAnotherUser(const QVariantMap& info);
    bool writeWithStandardImplementation(const QString& path, const QString& type);
    bool saveThroughPanel(SaveOperation operation);
    // An application-modal alert with the display name as the format argument of its texts.
    int runAlert(const QString& titleKey, const QString& messageKey, const QStringList& buttonKeys);

    QList<NorvModule*> m_viewControllers;
    std::shared_ptr<VEZIProject> m_project;
    std::unique_ptr<DVDProjectStore> m_store;
    std::unique_ptr<VEZIWorkspace> m_workspace;
    uint32_t m_pdFlags = 0;
    std::set<DVDOID> m_selectedObjectSet;
    bool m_hasSelection = false;
    DVDOID m_lastSelectedItem = 0;

    QString m_fileName;
    QString m_fileType;
    int m_changeCount = 0;
    bool m_edited = false;
    bool m_wasHidden = false;
    Platform::ObserverGroup m_observers{this};
};
