// The bases of the editors.
//
// QAVEditorModule edits one object: it keeps the object's id, shows its editor view while the id is
// valid and an "empty" view otherwise, and follows the object's deletion (message 209 from its
// parent), validity (602) and name (its label names it; 4, a property changed). Model changes made
// in one go (message 3400 from the project) are bracketed: the end comes at the end of the
// event-loop turn (order 1000), when the editor checks its object again.
//
// QAVProjectEditorModule shows many objects and a selection: it decides per object which actions
// are allowed (a bit mask by class id) and deletes, duplicates, edits and adds to the selection
// ("delete:", "duplicate:", "editSelectedItem:", "addStory:" and the menu editor's add-with-button
// commands, through the window's menus and the responder chain).
//
// The log aspect "QAVEditorModule" takes its detail level from the user default
// "QAVEditorModuleDebugLevel" when the first editor is made.
#pragma once

#include "Modules/QAVModule.h"
#include "Modules/QAVPreviewableModule.h"
#include "Runtime/NotificationCenter.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

namespace Platform {
struct Notification;
}
class QMimeData;
class VEZIDragNDropManager;

// Order of the complex-change end on the end-of-turn queue.
inline constexpr int QAVComplexChangeEndOrder = 1000;

// The log aspect of the editors and the default that sets its detail level.
inline const QString QAVEditorModuleLogAspect = QStringLiteral("QAVEditorModule");
inline const QString QAVEditorModuleDebugLevelKey = QStringLiteral("QAVEditorModuleDebugLevel");
// The class of the document's menu editor, which takes the add-with-button commands.
inline const QString VEZIMenuEditorModuleClassName = QStringLiteral("VEZIMenuEditorModule");

class QAVEditorModule : public QAVModule, public QAVPreviewableModule {
public:
    explicit QAVEditorModule(const QString& moduleNibName = QString());
    ~QAVEditorModule() override;
    // Reads the log level default once per process (the first editor does it).
    static void setUpLogDetailLevel();

    // ---- The edited object ----
    void setOID(DVDOID oid) override;
    DVDOID oid() const override { return m_oid; }
    DVDOID selectedOID() const override { return m_oid; }
    DVDOID simulateOID() const override { return m_oid; }
    DVDOID previewOID() const override { return m_oid; }
    // The first valid child of the folder of the class's first editable type; 0 when none.
    virtual DVDOID firstEditableOID();
    void resetOIDIfNeeded();

    // ---- Views ----
    void setEditorView(QWidget* view);
    QWidget* editorView() const { return m_editorView; }
    void setEmptyView(QWidget* view);
    QWidget* emptyView();
    QWidget* currentView();
    virtual QString emptyMessage() const;
    bool loadView() override;
    QWidget* firstKeyView() override;
    void setFirstKeyView(QWidget* view) { m_firstKeyView = view; }
    bool moduleEnforcesViewMinSize() const override { return true; }

    // Selects the edited object in the project (the inspector follows the selection).
    void inspectEditedObject();

    // ---- Names ----
    virtual QString name() const { return QStringLiteral("Editor"); }
    QString editorLabel() const;
    QString tabLabel() override { return name(); }

    // ---- Complex changes ----
    virtual bool shouldManageComplexChange() const { return false; }
    virtual void complexChangeDidBegin() {}
    virtual void complexChangeDidEnd() { resetOIDIfNeeded(); }
    bool inComplexChange() const { return m_inComplexChange; }
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    // An editor installed (a tab restored with the workspace, say) edits the first object it can
    // when it has none.
    void moduleViewWasInstalled(NorvModule* module) override;

    // ---- What the model tells ----
    void editedObjectWasDeleted(const Platform::Notification& note);
    void editedObjectValidityDidChange();

    bool validateLocalUserInterfaceItem(QAction* item) override;

protected:
    QAVModule* previewableModule() override { return this; }
    void editFirstEditableOID();

private:
    void observe(DVDOID oid, bool on);
    void swapInCurrentView(QWidget* previous);
    VEZIProject* m_observedProject = nullptr;

    QPointer<QWidget> m_editorView;
    QPointer<QWidget> m_emptyView;
    QPointer<QWidget> m_firstKeyView;
    DVDOID m_oid = 0;
    bool m_inComplexChange = false;
    Platform::ObserverGroup m_observers{this};
};

// The action bits of QAVProjectEditorModule::actionMaskForOID.
enum QAVEditorAction : int {
    QAVActionSelect = 1,
    QAVActionRename = 2,
    QAVActionFirstPlay = 3,
    QAVActionAddMenu = 4,
    QAVActionAddTrack = 5,
    QAVActionAddStory = 6,
    QAVActionAddSlideshow = 7,
    QAVActionAddScript = 8,
    QAVActionAddLanguage = 9,
    QAVActionAddTitleSet = 10,
    QAVActionDelete = 11,
    QAVActionDuplicate = 12,
    QAVActionSimulate = 13,
    QAVActionSetAsListed = 14,
    QAVActionPinToTitleSet = 15,
};

// What validateDeletion answers.
enum QAVDeletionAnswer : int { QAVDeleteObject = 0, QAVCancelDeletion = 1, QAVSkipObject = 2 };

class QAVProjectEditorModule : public QAVModule, public QAVPreviewableModule {
public:
    explicit QAVProjectEditorModule(const QString& moduleNibName = QString());
    ~QAVProjectEditorModule() override;

    // ---- Selection ----
    virtual QList<DVDOID> selectedObjects() const { return {}; }
    DVDOID selectedOID() const override;
    bool postSelectionChange();
    bool ignoreProjectSelectionDidChange() const { return m_ignoreSelectionChange; }

    // ---- Actions ----
    // The actions the object allows, of those in wanted. Whether a simulation may start asks the object
    // to check itself, which grows with what it holds: a caller that does not want that bit is spared it.
    // Select and Rename follow the object's class alone (the outline keeps them per row on that account).
    virtual uint16_t actionMaskForOID(DVDOID oid, uint16_t wanted = 0xFFFF) const;
    bool canPerformAction(int bit, DVDOID oid) const { return (actionMaskForOID(oid, uint16_t(1u << bit)) >> bit) & 1u; }
    static int addActionForDataObjectType(int32_t classID);
    // 2 for "delete:" on an object that may not be deleted, else 0.
    int validateAction(const QString& action, DVDOID oid) const;
    // An object with stories (a track) asks first (Delete, Cancel, Skip).
    int validateDeletion(DVDOID oid);
    // Deletes the objects one by one after validateDeletion: Cancel stops, Skip leaves the object.
    // The number of objects deleted.
    int deleteObjects(const QList<DVDOID>& oids);
    virtual bool deleteObject(DVDOID oid) { return false; }
    // Duplicates the selection (one complex change for several); stops at the first failure, showing its error.
    void duplicateSelection();
    // "delete:", "deleteForward:" and "deleteBackward:": deletes the selection with deleteObjects
    // (nothing in the base, which has no selection).
    virtual void deleteSelection() { deleteObjects(selectedObjects()); }
    // Opens the editor of the selected object when the project reports it valid.
    void editSelectedItem();
    // A story for the selected track, else the document's own "addStory:".
    void addStory();
    // "addSubmenuWithMenuButton:", "addTrackWithMenuButton:", "addSlideshowWithMenuButton:": the
    // document's menu editor (made when needed) comes forward and performs the command.
    void forwardToMenuEditor(const QString& action);
    bool validateLocalUserInterfaceItem(QAction* item) override;

    // ---- Auto-selection (off while "VEZIStartPreventingSelectionChanges" holds) ----
    void enableAutoselection() { m_autoselectAddedItems = true; }
    virtual void disableAutoselection() { m_autoselectAddedItems = false; }
    bool isAutoselectionEnabled() const { return m_autoselectAddedItems; }

    // ---- Facts of the project the masks depend on (the adapter does not answer them yet) ----
    virtual uint32_t numberOfDiscLanguages() const;
    virtual bool canAddVideoTitleSet() const { return true; }
    // The stories that go with the object: those of a track, none for anything else.
    virtual uint32_t numberOfTrackStories(DVDOID oid) const;

    // ---- Viewer ----
    DVDOID simulateOID() const override;
    DVDOID previewOID() const override;

    // ---- Drops ----
    // One new track (menu) per dragged item, as one undo step, with the project's notifications
    // stopped meanwhile; the module hears of the manager's added items once (dropManagerDidAddItems).
    bool makeMultipleTracks(const QMimeData& drag);
    bool makeMultipleMenus(const QMimeData& drag);
    // A drop on the target (a track, slideshow, their folders, the disc or nothing) handed to the
    // drop manager of its kind, with this module as the drop's module; false when none takes it.
    // The manager makes its own undo step; the module hears of the added items as above.
    bool performDropOnTarget(const QMimeData& drag, DVDOID target, int32_t dragType);
    // Ends the observation of the manager; subclasses select what was added.
    virtual void dropManagerDidAddItems(const Platform::Notification& note);

    // ---- Complex changes ----
    virtual void complexChangeDidBegin() {}
    virtual void complexChangeDidEnd() {}
    bool inComplexChange() const { return m_inComplexChange; }
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;

protected:
    QAVModule* previewableModule() override { return this; }
    // The deletion question: 0 Delete, 1 Cancel, 2 Skip.
    virtual int runDeletionAlert(const QString& title, const QString& message);

private:
    bool makeWithDropManager(const QString& undoNameKey, const std::shared_ptr<VEZIDragNDropManager>& manager,
                             const std::function<bool()>& make);
    VEZIProject* m_observedProject = nullptr;
    bool m_ignoreSelectionChange = false;
    bool m_autoselectAddedItems = true;
    bool m_inComplexChange = false;
    Platform::ObserverGroup m_observers{this};
};
