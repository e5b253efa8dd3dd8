// The assets bin: the project's source media as a table with an outline column of asset folders and
// assets, information columns per asset and a progress column for assets still being parsed or
// encoded. It imports files and folders (the file-system walk runs on a worker thread behind a
// modal progress window; every folder and asset is made on the main thread), makes folders,
// renames, removes, relinks missing files (and the others missing from the same folder), refreshes,
// reveals an asset in the file manager and opens it in its own or a chosen application. A double
// click previews the asset in the document's viewer.
//
// Columns: the header's context menu hides and shows them; their widths, order and visibility are
// part of the module's geometry ("ColumnWidths", "ColumnOrder", "VisibleColumns").
//
// Main thread only, except the import worker, which touches nothing but the file system and the
// module's import counters and hands every model change to the main thread.
#pragma once

#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "Modules/QAVEditorModule.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "Runtime/NotificationCenter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DVDAsset;
class ProgressTableColumn;
class QAbstractItemModel;
class QToolButton;
class VEZIBinModel;
class VEZIProjectItem;
class QMimeData;

// One column of the bin. The identifier is also the asset answer that fills the column.
struct VEZIBinColumn {
    QString identifier;
    QString titleKey;   // key of the "AssetBin" string table
    QString sortKey;
    bool numericCompare = false; // case-insensitive, embedded numbers by value
    bool resizable = true;
    int minWidth = 15, width = 60, maxWidth = 400;
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::TextElideMode elide = Qt::ElideNone;
    bool image = false;
};

inline const QString QAVNameColumnIdentifier = QStringLiteral("getName");
inline const QString QAVStatusImageColumnIdentifier = QStringLiteral("statusImage");
inline const QString QAVAssetIsUsedIdentifier = QStringLiteral("assetIsUsed");
inline const QString QAVProgressColumnIdentifier = QStringLiteral("progressStatusObject");
inline const QString QAVTypeColumnIdentifier = QStringLiteral("typeString");
inline const QString QAVDurationColumnIdentifier = QStringLiteral("durationDVDTimecode");
inline const QString QAVTimestampColumnIdentifier = QStringLiteral("startDVDTimecode");
inline const QString QAVFileSizeColumnIdentifier = QStringLiteral("sizeValue");
inline const QString QAVSizeValueColumnIdentifier = QAVFileSizeColumnIdentifier;
inline const QString QAVFrameRateColumnIdentifier = QStringLiteral("frameRateValue");
inline const QString QAVAspectRatioColumnIdentifier = QStringLiteral("aspectString");
inline const QString QAVChannelsColumnIdentifier = QStringLiteral("numberChannelsString");
inline const QString QAVMarkersColumnIdentifier = QStringLiteral("numberChaptersString");
inline const QString QAVLayersColumnIdentifier = QStringLiteral("numberLayersValue");
inline const QString QAVDimensionsColumnIdentifier = QStringLiteral("frameSizeString");
inline const QString QAVBitDepthColumnIdentifier = QStringLiteral("bitDepthString");
inline const QString QAVLocationColumnIdentifier = QStringLiteral("displayPathString");

// Every column of the bin in the order of the header menu (the progress column's item is the
// ninth, tag 8).
const QList<VEZIBinColumn>& VEZIBinColumnTable();
// The widest values a column can show whatever the rows hold (its width is measured on them); none
// for a column whose values only its rows tell.
QStringList VEZIBinColumnSamples(const QString& identifier);
// The column of an identifier; none for an unknown one.
const VEZIBinColumn* VEZIBinColumnWithIdentifier(const QString& identifier);
// The shown columns of a fresh bin, in order.
QStringList VEZIBinDefaultColumnOrder();

// The stable sort of a folder's children for display: by the key's value (a missing value first
// when ascending), with folders kept together before the assets when ascending and after them when
// descending, unless the key is the name.
QList<DVDOID> VEZIBinSortItems(const QList<DVDOID>& items, const QString& key, bool ascending, bool numeric,
                               const std::function<QVariant(DVDOID)>& value,
                               const std::function<bool(DVDOID)>& isFolder);

// The bin's outline view: a click renames only when the button comes up within half a second.
class ImageAndTextCell;

class VEZIBinOutlineView : public NorvExtendedOutlineView {
public:
    static constexpr int kEditHoldLimitMilliseconds = 500;
    using NorvExtendedOutlineView::NorvExtendedOutlineView;
    using NorvExtendedOutlineView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_buttonDown = false;
    QElapsedTimer m_pressClock;
    QPersistentModelIndex m_pendingEdit;
};

class VEZIProjectBinModule : public QAVProjectEditorModule,
                             public NorvOutlineViewDataSource,
                             public NorvOutlineViewDelegate,
                             public NorvOutlineReturnKeyHandler,
                             public NorvOutlineItemDeleter,
                             public ModalProgressCaller {
public:
    VEZIProjectBinModule();
    ~VEZIProjectBinModule() override;
    QString moduleClassName() const override { return QStringLiteral("VEZIProjectBinModule"); }

    // ---- Module ----
    bool loadView() override;
    QWidget* firstKeyView() override;
    QWidget* tabAccessoryView() override { return m_MyTabRodView; }
    QSize viewMinSize();
    QStringList localModuleActions() const override { return {"importAsset:", "newFolder:"}; }
    bool validateLocalUserInterfaceItem(QAction* item) override;
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    QVariantMap geometryConfigurationDictionary() override;
    void takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary) override;

    // ---- Rows ----
    VEZIBinOutlineView* outlineView() const { return m_assetBinOutlineView; }
    QAbstractItemModel* model() const;
    DVDOID rootFolderOID() const { return _rootAssetOID; }
    void setNewRoot(DVDOID folder);
    // The displayed children of a folder (the root for 0), from the cache.
    QList<DVDOID> childrenOfFolder(DVDOID folder);
    bool isItemExpandable(DVDOID oid) const;
    QModelIndex indexForOID(DVDOID oid) const;
    // The row icon: the theme's folder, video, audio, picture or subtitle image, 16 by 16.
    QPixmap iconFor(DVDOID oid) const;
    // What a cell shows: text, number or image; folders show only their name and in-use image.
    QVariant valueForColumn(DVDOID oid, const QString& identifier) const;
    QVariant sortValue(DVDOID oid, const QString& key) const;
    void setSortDescriptor(const QString& identifier, bool ascending);
    // Drops every cached folder list and reloads the rows, keeping expansion and selection.
    void reloadAll();

    // ---- Selection ----
    QList<DVDOID> selectedObjects() const override;
    DVDOID selectedOID() const override;
    DVDOID selectedFolderOID() const;
    DVDOID previewOID() const override;
    void selectOIDs(const QList<DVDOID>& oids, bool extend = false, bool scroll = true);

    // ---- Commands ----
    void importAsset();
    // Starts an import of absolute paths into the folder (0: the root); it runs 0.05 s later.
    unsigned importFiles(const QStringList& paths, DVDOID folder);
    // Runs a scheduled import now (tests and scripts that cannot wait for the timer).
    void runScheduledImport();
    bool isImporting() const { return m_importRunning; }
    void newFolder();
    void rename();
    void removeAsset();
    void relinkAsset();
    void relinkMissingAssets(const QList<DVDOID>& assets, const QString& folder);
    void refreshAsset();
    void openAssetWithFinder();
    // Alt with the "OpenWithEditorShortCutKey" key opens the selected asset in its own application;
    // other keys go to the viewer's bindings.
    bool performKeyEquivalent(QKeyEvent* event) override;
    void openAssetCustomWithFinder();
    void showAssetInFinder();
    void showEncoderSettings();
    void doubleClickAction(const QModelIndex& index);
    // A committed name; the empty string keeps the old one. The rename is an undo step.
    bool commitName(DVDOID oid, const QString& name);

    // ---- Columns ----
    QStringList shownColumns() const { return m_shownColumns; }
    QStringList hiddenColumns() const { return m_HiddenColumns; }
    double columnWidth(const QString& identifier) const;
    QMenu* headerMenu() const { return m_HeaderCellMenu; }
    void makeOptionMenu();
    int getLastRightClickedColumn() const;
    void setLastRightClickedColumn(int column) { m_LastRightClickedColumn = column; }
    void hideShowColumn(QAction* item);
    void hideColumn(QAction* item);
    void showColumn(QAction* item);
    void makeDefaultColumnOrder();
    void removeProgressBars();

    // ---- Status polling ----
    bool isWatching(DVDOID asset) const { return m_StatusMap.contains(asset); }
    bool statusTimerRunning() const { return m_StatusTimer && m_StatusTimer->isActive(); }
    void _registerStatusCheckForAsset(DVDOID asset);
    void _unregisterStatusCheckForAsset(DVDOID asset);
    void _statusTimerFires();
    ProgressTableColumn* progressColumn() const { return m_progressColumn.get(); }

    // ---- Import (the worker's side is public for the progress window's callback) ----
    bool cancelCalledInProgress(ModalProgressController* controller) override;
    uint32_t invalidFileCount() const { return m_InvalidFileCount; }
    QList<DVDOID> lastImportedObjects() const { return m_lastCreatedObjects; }
    // The files of the last import that were not imported, each "<file>: <why>", the file named from
    // the folder that was chosen (a file chosen alone by its name).
    QStringList lastImportFailures() const { return m_lastImportFailures; }
    // The package kinds: directory extensions the bin takes as one file (upper case, no dot).
    static const QStringList& packageExtensions();
    static bool isPackage(const QString& path);
    // The import panel's filters: the kinds of file an import reads, named, then every file.
    static QStringList importNameFilters();
    // Shows the movie-file asset's encoding settings; true when the author pressed OK.
    static bool showSettingsPanelForAsset(VEZIProject& project, DVDOID asset);

    // ---- Drag and drop ----
    // A drag of the rows' objects: refused (false, no drag) unless each is a folder or an asset
    // ready for use. One folder alone drags its ready pictures, in display order, instead.
    bool outlineViewWriteItems(const QList<DVDOID>& objects, QMimeData& pasteboard);
    // One project item per object that gives one, in the objects' order; a part of a container
    // asset names the container with the part's own file.
    QList<VEZIProjectItem> projectItemsFromObjectArray(const QList<DVDOID>& objects) const;
    // A drop onto the folder `proposed` (0: between the top-level rows) at a child index (-1: onto
    // the row). fromThisTable: the drag began in this bin; the move goes into the folder, files
    // are linked (imported), anything else is refused.
    Qt::DropAction outlineViewValidateDrop(const QMimeData& drag, bool fromThisTable, DVDOID proposed, int childIndex);
    bool outlineViewAcceptDrop(const QMimeData& drag, bool fromThisTable, DVDOID item, int childIndex,
                               Qt::KeyboardModifiers modifiers);
    // The objects of the bin's last drag out.
    QList<DVDOID> savedDragObjects() const { return m_savedDragObjects; }
    bool isOwnDrag(const QMimeData* drag) const;
    bool findsMatchingAudio() const { return m_FindMatchingAudio; }

    // ---- Outline view ----
    void outlineViewHandleReturnKey(NorvExtendedOutlineView* view, QKeyEvent* event, bool changeFocus) override;
    void outlineViewDeleteItems(NorvExtendedOutlineView* view, const QModelIndexList& items) override;
    bool outlineViewWillReturnMenu(NorvExtendedOutlineView*, QMenu*, int, int) override { return true; }

    // Where "Open With" looks for applications (XDG desktop entries); tests point it elsewhere.
    static void setApplicationDirectories(const QStringList& directories);
    // The command of a desktop entry for a file, as a program and its arguments (never a shell
    // line); empty when the entry cannot be run.
    static QStringList commandForDesktopEntry(const QString& desktopFile, const QString& filePath);

private:
    friend class VEZIBinModel;
    void observeProject(VEZIProject* project, bool on);
    void scheduleReload();
    void selectionDidChange(bool forContextMenu);
    void postSelectionNotification();
    void applyColumns();
    // Widens each column but the name to what its heading and values need (the name stretches);
    // with arrange, first puts the shown columns in their order with their resize modes.
    void fitColumns(bool arrange = false);
    int neededColumnWidth(int section) const;
    void rebuildModelColumns();
    // Resets the table's model around the given steps, keeping expanded folders and the selection.
    void resetModelKeepingRows(const std::function<void()>& before, const std::function<void()>& after);
    void followSelectionAfterReload(const QList<DVDOID>& before);
    void _deleteAllProgressesOfColumn();
    void watchIfNeeded(DVDOID oid);
    void watchFolder(DVDOID folder, bool on);
    DVDAsset* assetObject(DVDOID oid) const;
    // The percentage of a background encode that runs for the asset; none when none runs.
    std::optional<uint32_t> backgroundEncodePercent(DVDOID oid) const;
    bool checkValidity(DVDOID oid) const;
    QString localized(const QString& table, const QString& key) const;
    void beep() const;

    // Import, worker side.
    void _importFilesInSubthread(ModalProgressController* controller);
    uint32_t _importFiles(const QStringList& names, DVDOID folder, const QString& base);
    uint32_t _importFolder(const QString& path, DVDOID folder);
    uint32_t _importFile(const QString& path, DVDOID folder);
    uint32_t _countDraggedFiles(const QStringList& paths);
    void _countFilesInFolder(const QString& path);
    void _displaySkipVolumeAlert(const QString& volume);
    void _displayInvalidFilesAlert(uint32_t count);

    VEZIProject* m_Project = nullptr;
    DVDOID _rootAssetOID = 0;
    std::unique_ptr<VEZIBinModel> m_model;
    QPointer<VEZIBinOutlineView> m_assetBinOutlineView;
    QMenu* m_RowMenu = nullptr; // a child of the table
    QPointer<QWidget> m_MyTabRodView;
    QPointer<QToolButton> m_TabrodRemoveButton;
    QPointer<QMenu> m_HeaderCellMenu;
    QPointer<ImageAndTextCell> m_nameCell; // the name column's cell, owned by the table
    QHash<DVDOID, QList<DVDOID>> _sortedFolderDictionary;
    QSet<DVDOID> m_expanded;
    QStringList m_shownColumns;
    QStringList m_HiddenColumns;
    QHash<QString, double> m_columnWidths;
    QString m_sortKeyColumn;
    bool m_sortAscending = true;
    int m_LastRightClickedColumn = -1;
    QPointer<QTimer> m_StatusTimer;
    QSet<DVDOID> m_StatusMap;
    std::unique_ptr<ProgressTableColumn> m_progressColumn;
    QList<DVDOID> _lastSelectedProjectItems;
    bool m_hasLastSelection = false;
    bool m_ignoreSelection = false;
    bool m_reloadScheduled = false;

    // The running import.
    QStringList m_ImportFilenames;
    DVDOID m_ImportFolderOID = 0;
    QString m_ImportFolderPath;
    std::atomic<bool> m_UserCanceledImport{false};
    bool m_FindMatchingAudio = true;
    bool m_ImportDialogIsOpen = false;
    bool m_importRunning = false;
    bool m_importScheduled = false;
    std::atomic<uint32_t> m_DraggedFilesCount{0};
    std::atomic<uint32_t> m_InvalidFileCount{0};
    std::atomic<uint32_t> m_NumFilesToImport{0};
    std::atomic<uint32_t> m_NumFilesImported{0};
    ModalProgressController* m_ProgressController = nullptr;
    QString m_lastImportError; // the message, read on the main thread where the creation ran
    // Each file not imported and why, in the order met (the worker adds, the main thread reads
    // after it has ended).
    QList<std::pair<QString, QString>> m_importFailures;
    QStringList m_lastImportFailures;
    void noteImportFailure(const QString& path, const QString& reason);
    // The reason a subtitle file gives (where it is imported instead), else otherwise.
    QString subtitleFileReason(const QString& path, const QString& otherwise) const;
    QStringList importFailureLines() const;
    QList<DVDOID> m_createdObjects;
    QList<DVDOID> m_lastCreatedObjects;
    QSet<QString> m_volumePaths;

    // The bin's own drag (its data while it is under way) and the objects it carries.
    mutable QPointer<QMimeData> m_ownDrag;
    QList<DVDOID> m_savedDragObjects;
    Platform::ObserverGroup m_observers{this};
    Platform::ObserverGroup m_projectObservers{this};
};
