// The story editor: the workspace's editor of stories (class id 13), opened by a double click on a
// story in the outline and reused for every story. On the left the chapter markers of the story's
// track (a drag source only), on the right the story's entries with their running time (where each
// entry ends when the story plays); above them the track's name and a pop-up of its stories.
//
// Chapter markers dragged (or pasted) into the entry table become entries where the gap opens
// between the rows, each one undo step; entries dragged inside the table move (copy with the Alt
// key); Delete and Backspace remove the selected entries; cut, copy and paste carry project items
// on the clipboard. An entry is named "<marker name> <EntryLabel>" and follows its marker's name;
// deleting a chapter marker deletes the edited story's entries that use it. Items that make no
// entry (a story holds at most the standard's 99 chapters) are reported in the omitted-markers
// sheet. A double click shows the entry in the viewer; the viewer's playback selects the entry on
// screen; Simulate plays the story in the simulator.
//
// The running time of a row is the sum of the entries' durations up to it. The table asks for the
// visible rows at every redraw, so the sum of the entries above the first visible row is cached.
//
// The log aspect "StoryEditor" takes its level from the environment variable "QuenvelLogLevel"
// (1 when unset). Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Modules/QAVEditorModule.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/DVDAnimatedTableView.h"
#include "Viewer/VEZIPreviewViewDelegate.h"

#include <QPointer>
#include <QStyledItemDelegate>

class QComboBox;
class QLineEdit;
class QMenu;
class VEZIProject;
class VEZIProjectItem;
class VEZIStoryEditorTableModel;
class VEZIPreviewView;
namespace Platform {
struct Notification;
}

inline const QString VEZIStoryEditorModuleClassName = QStringLiteral("VEZIStoryEditorModule");

// The cell of the entry names, in the table font.
class VEZIStoryItemCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The entry table: edit commands go to the editor (its data source), the delete keys to its
// delegate; it takes the keyboard on the first click.
class VEZIStoryEntryTableView : public DVDAnimatedTableView {
public:
    explicit VEZIStoryEntryTableView(QWidget* parent = nullptr);
    // The selected rows in ascending order.
    QList<int> sortedSelectedRows() const;
};

class VEZIStoryEditorModule : public QAVEditorModule,
                              public DVDAnimatedTableViewDelegate,
                              public DVDTableViewDropDataSource,
                              public NorvTableViewDataSource,
                              public NorvTableRowDeleter,
                              public NorvTablePasteboardWriter,
                              public NorvTablePasteboardReader,
                              public NorvTableViewDelegate,
                              public VEZIPreviewViewDelegate {
public:
    // Tags of the entry table's context menu items.
    static constexpr int kMarkerMenuItemTag = 10;
    static constexpr int kSimulateMenuItemTag = 13;

    VEZIStoryEditorModule();
    ~VEZIStoryEditorModule() override;

    static QString className() { return VEZIStoryEditorModuleClassName; }
    static QList<int32_t> editableTypes();
    static void registerModuleClass();
    QString moduleClassName() const override { return className(); }
    QString name() const override;
    QStringList localModuleActions() const override { return {}; }
    QSize viewMinSize() const override;
    QWidget* tabAccessoryView() override { return m_tabAccessoryView; }
    bool loadView() override;
    bool validateLocalUserInterfaceItem(QAction* item) override;

    // ---- Edited objects ----
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    void setOID(DVDOID oid) override { setStoryOID(oid); }
    void setStoryOID(DVDOID story);
    DVDOID storyOID() const { return oid(); }
    DVDOID previewOID() const override { return oid(); }
    DVDOID simulateOID() const override;
    void setTrackOID(DVDOID track);
    DVDOID trackOID() const { return m_TrackOID; }
    // The start of the selected entry in story time; 0 for the first row or none.
    qint64 currentTime() const override;
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // ---- Views ----
    VEZIStoryEntryTableView* storyMarkerTable() const { return m_StoryMarkerTable; }
    NorvExtendedTableView* trackMarkerTable() const { return m_TrackMarkerTable; }
    QLineEdit* trackTextField() const { return m_TrackTextField; }
    QComboBox* storySelectorPopup() const { return m_StorySelectorPopup; }

    // ---- Actions ----
    void changeStory(int index);
    void displaySelectedItem();
    void playPause();
    // The story (represented object "story") or what simulateOID names, in the simulator.
    void simulate(bool story);
    void updateStorySelectorItems();

    // ---- Tables ----
    int numberOfRows(const NorvExtendedTableView* table) const;
    QVariant objectValue(const NorvExtendedTableView* table, const QString& column, int row) const;
    uint64_t markerDurationForIndex(int row) const;
    uint64_t storyEntryDurationForIndex(int row) const;
    // The sum of the durations of entries 0 to row, through the cache of the first visible row.
    uint64_t getRunningTime(int row);
    int firstVisibleStoryEntryRow() const { return m_FirstVisibleStoryEntryRow; }
    void invalidateRunningTimeCache();
    // The project items of the rows of either table (markers or entries).
    QList<VEZIProjectItem> projectItemsFromRows(const QList<int>& rows, const NorvExtendedTableView* table) const;
    QMimeData* mimeDataForRows(const QList<int>& rows, const NorvExtendedTableView* table);

    // ---- Drag and drop, copy and paste ----
    bool deleteChildFromList(int row) override;
    Qt::DropAction dragChildOperation(const DVDTableDragInfo& info, int dropOperation) override;
    Qt::DropAction tableViewValidateDrop(DVDAnimatedTableView* table, const DVDTableDragInfo& info,
                                         int& proposedRow) override;
    bool tableViewAcceptDrop(DVDAnimatedTableView* table, const DVDTableDragInfo& info, int row) override;
    void tableViewDeleteRows(NorvExtendedTableView* view, const QList<int>& rows) override;
    bool tableViewPlaceRowsOntoPasteboard(NorvExtendedTableView* view, const QList<int>& rows,
                                          QClipboard* pasteboard) override;
    bool tableViewCreateRowsFromPasteboard(NorvExtendedTableView* view, QClipboard* pasteboard) override;
    // Makes or moves entries from the items' property list; whether any entry was made or moved.
    // copy: a paste or a drag with Alt; otherwise entries of this story move.
    bool createRowsFromItems(const QVariantMap& items, bool copy);
    // How many items of the last drop or paste made no entry.
    int lastOmittedCount() const { return m_lastOmittedCount; }

    // ---- Entry names ----
    bool updateStoryEntryName(DVDOID entry, DVDOID marker);
    // Deletes the edited story's entries that use the marker; whether any was deleted.
    bool updateStoryEntriesForMarker(DVDOID marker, bool wasDeleted);

    // ---- Context menu ----
    QMenu* tableViewMenuForTableColumn(NorvExtendedTableView* table, int column, int row) override;
    void tableViewRowWasClicked(NorvExtendedTableView* table, int row) override;
    DVDOID contextMenuEntry() const { return m_SelectedStoryEntryOID; }

    // ---- Viewer ----
    void previewViewWillStartPlaying(VEZIPreviewView*) override {}
    void previewViewDidStopPlaying(VEZIPreviewView*) override {}
    void previewViewDidUpdate(VEZIPreviewView* view, uint64_t currentTime) override;
    uint64_t delegateCurrentTime() const override { return uint64_t(currentTime()); }
    VEZIPreviewViewer* acquirePreviewModule() override;
    // Selects the entry playing at the story time.
    void setCurrentSelectionFromStartTime(uint64_t time);
    // The entry table took the keyboard in the module's window: the viewer shows the selected entry.
    void windowDidChangeFirstResponder(const Platform::Notification& note);
    // A clip's asset changed: when it is the video under the selected entry's marker, the viewer
    // rebuilds the story's playable form.
    void handleAssetWasModified(const Platform::Notification& note);

private:
    void buildEditorView();
    void reloadEntryTable();
    void reloadMarkerTable();
    void entryTableReset();
    void refreshTrackName();
    void selectionStateDidChange(NorvExtendedTableView* table);
    void postSelectionForOID(DVDOID oid);
    void projectSelectionChanged(const Platform::Notification& note);
    void updateTrackMarkerTableView(const Platform::Notification& note, int32_t message);
    void updateStoryMarkerTableView(const Platform::Notification& note, int32_t message);
    void receiveStoryPropertyChanged(const Platform::Notification& note);
    void observeTrack(bool on);
    void observeStory(bool on);
    void performDelayedPreviewViewRefresh();
    bool updateViewerWithCurrentSelection(bool acquire);
    void showOmittedMarkersSheet();
    VEZIPreviewView* previewViewOfViewer() const;

    VEZIStoryEntryTableView* m_StoryMarkerTable = nullptr;
    NorvExtendedTableView* m_TrackMarkerTable = nullptr;
    QLineEdit* m_TrackTextField = nullptr;
    QComboBox* m_StorySelectorPopup = nullptr;
    QPointer<QWidget> m_tabAccessoryView;
    VEZIStoryEditorTableModel* m_entryModel = nullptr;
    VEZIStoryEditorTableModel* m_markerModel = nullptr;
    QPointer<QMenu> m_entryMenu;
    VEZIProject* m_Project = nullptr;
    DVDOID m_TrackOID = 0;
    DVDOID m_SelectedStoryEntryOID = 0;
    int32_t m_ProposedRow = -1;
    int32_t m_SelectedRow = -1;
    int32_t m_FirstVisibleStoryEntryRow = -1;
    uint64_t m_RememberStorySoFarDuration = 0;
    bool m_VirtualAssetNeedsUpdate = false;
    bool m_PreviewViewNeedsUpdate = false;
    bool m_PostSelectionNotifications = true;
    bool m_enabled = false;
    int m_lastOmittedCount = 0;
    VEZIProjectDocument* m_observedDocument = nullptr;
    QPointer<VEZIPreviewView> m_delegatingView;
    // Owners of the model observations: the track's, the story's and the project's; and of the
    // notification-centre observations (focus, modified assets).
    Platform::ObserverGroup m_centreObservations{this};
    Platform::ObserverGroup m_trackObservations{this};
    Platform::ObserverGroup m_storyObservations{this};
    Platform::ObserverGroup m_projectObservations{this};
    Platform::ObserverGroup m_observers{this};
};
