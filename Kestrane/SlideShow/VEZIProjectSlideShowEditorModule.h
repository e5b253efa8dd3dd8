// The slideshow editor: the workspace's editor of slideshows (class id 4), opened by a double click
// on a slideshow in the outline and reused for every slideshow. Each slide of the slideshow's video
// stream 0 is a row of its table: number, thumbnail (with a badge when the slide has a transition),
// file name, own audio, transition (only with the user default "VEZISlideShowTransitionColumn"),
// start, duration and a real pause check box. A pop-up switches slideshows, a button toggles the
// thumbnail size, and the audio well below holds the slideshow's overall audio.
//
// The editor keeps one DVDSlide per slide in step with the model through model notifications;
// edits go through the adapter (undo steps of the project). Refreshes are coalesced at the end of
// the event-loop turn; during a grouped model change (message 3400) the table waits for its end
// (order 1000), and the well follows added and removed audio at orders 24500 and 24501. Selected
// slides go to the inspector; while the viewer plays the slideshow, the row of the slide on screen
// is selected and scrolled into view, and a selected row moves the viewer there.
//
// The editor's per-slideshow settings (VEZIProjectSlideShowEditorModuleExtendedProperties.cpp) are
// extended properties of the slideshow, one-entry dictionaries saved with the project; storing one
// is no undo step. Where a slideshow has no such property the user's defaults answer.
//
//   "QAV:SlideShowEditor:Pause"              {"Pause": bool}                manual advance
//   "QAV:SlideShowEditor:SlideDuration"      {"SlideDuration": float}       seconds per new slide
//   "QAV:SlideShowEditor:SlideLastAudioMode" {"SlideLastAudioMode": int}    the last duration option
//
// The thumbnail size is not per slideshow: it is the preference "SlideThumbnailSizeSmall".
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Modules/QAVEditorModule.h"
#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"
#include "Runtime/NotificationCenter.h"
#include "SlideShow/BackgroundWell.h"
#include "SlideShow/DVDSlideShowTableView.h"
#include "Viewer/VEZIPreviewViewDelegate.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class DVDSlide;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;
class VEZIProjectItem;
class VEZIProject;
class VEZISlideShowTableModel;
namespace Glaze {
class PopUpButton;
}
namespace Platform {
struct Notification;
}

inline const QString VEZIProjectSlideShowEditorModuleClassName = QStringLiteral("VEZIProjectSlideShowEditorModule");
// The user default that keeps the table's "transition" column.
inline const QString kSlideShowTransitionColumnDefaultsKey = QStringLiteral("VEZISlideShowTransitionColumn");
// End-of-turn orders of the well's updates after audio was added or removed.
inline constexpr int kSlideShowAudioAddedOrder = 24500;
inline constexpr int kSlideShowAudioDeletedOrder = 24501;

class VEZIProjectSlideShowEditorModule : public QAVEditorModule,
                                         public DVDSlideShowTableDelegate,
                                         public NorvTableViewDelegate,
                                         public NorvTableViewDataSource,
                                         public NorvTableRowDeleter,
                                         public BackgroundWellDelegate,
                                         public VEZIPreviewViewDelegate {
public:
    static inline const QString kPauseProperty = QStringLiteral("QAV:SlideShowEditor:Pause");
    static inline const QString kSlideDurationProperty = QStringLiteral("QAV:SlideShowEditor:SlideDuration");
    static inline const QString kLastAudioModeProperty = QStringLiteral("QAV:SlideShowEditor:SlideLastAudioMode");
    // Thumbnail sizes and the row heights and image-column widths that go with them.
    static constexpr QSize kSmallThumbnailSize{44, 33};
    static constexpr QSize kLargeThumbnailSize{60, 45};
    static constexpr int kSmallRowHeight = 37;
    static constexpr int kLargeRowHeight = 49;
    static constexpr int kSmallImageColumnWidth = 50;
    static constexpr int kLargeImageColumnWidth = 66;

    VEZIProjectSlideShowEditorModule();
    ~VEZIProjectSlideShowEditorModule() override;

    static QString className() { return VEZIProjectSlideShowEditorModuleClassName; }
    static QList<int32_t> editableTypes();
    QString moduleClassName() const override { return className(); }
    QString name() const override;
    QStringList localModuleActions() const override { return {}; }
    QSize viewMinSize() const override { return QSize(570, 125); }
    // The header (slideshow pop-up, thumbnail size, inspector): in the tab bar when the editor is a tab,
    // else at the top of the editor.
    QWidget* tabAccessoryView() override { return m_TabHeaderBox; }
    bool loadView() override;
    bool validateLocalUserInterfaceItem(QAction* item) override;
    bool performKeyEquivalent(QKeyEvent* event) override;

    // The project and slideshow without the module's document (the settings alone).
    void setProject(VEZIProject* project) { m_Project = project; }
    void setTrackOID(DVDOID slideshow) { m_TrackOID = slideshow; }
    DVDOID trackOID() const { return m_TrackOID; }

    // ---- The edited slideshow ----
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    void setOID(DVDOID oid) override;
    DVDOID streamID() const { return m_StreamID; }
    void setStreamID(DVDOID stream) { m_StreamID = stream; }
    DVDOID audioStreamID() const { return m_AudioStreamID; }
    void setAudioStreamID(DVDOID stream) { m_AudioStreamID = stream; }
    DVDOID previewOID() const override;
    DVDOID simulateOID() const override { return previewOID(); }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void updateUIElements();
    void refreshTableView();
    bool isComplexTaskInProgress() const { return m_ComplexTaskInProgress; }
    bool isRegisteredForNewSlideshows() const { return m_RegisteredForNewSlideshows; }
    const std::vector<std::shared_ptr<DVDSlide>>& contentObjects() const { return m_ContentObjects; }

    // ---- Views ----
    DVDSlideShowTableView* tableView() const { return m_TableView; }
    BackgroundWell* audioWell() const { return m_AudioWell; }
    Glaze::PopUpButton* slideShowSelectorPopup() const { return m_SlideShowSelectorPopup; }
    QAbstractButton* thumbnailSizeButton() const { return m_ThumbnailSizeButton; }

    // ---- Table data source ----
    int numberOfRows() const { return int(m_ContentObjects.size()); }
    QVariant objectValue(const QString& column, int row) const;
    bool shouldEditColumn(const QString& column, int row) const;
    void setObjectValue(const QVariant& value, const QString& column, int row);
    std::shared_ptr<DVDSlide> slideItemAtRow(int row) override;
    std::shared_ptr<DVDSlide> selectedSlide() const;
    DVDOID _firstSelectedSlideOID() const;
    // The start of the selected slide (0 without one); the end of the slideshow.
    qint64 currentTime() const override;
    uint64_t getDuration() const;
    bool transitionInCellFrame(const QString& frame) override;
    void tableViewRowWasClicked(NorvExtendedTableView* table, int row) override;
    QMenu* tableViewMenuForTableColumn(NorvExtendedTableView* table, int column, int row) override;

    // ---- Selection and viewer ----
    void postSelectionNotificationForOID(DVDOID oid);
    void postProjectSelectionNotificationForOID(DVDOID oid);
    void showPropertyInspectorForSlideshow() { postSelectionNotificationForOID(0); }
    // The row of the slide at the time (the last row past the end) selected alone and the next row
    // scrolled into view; -1 for an empty table.
    int _selectRowAtTime(uint64_t time);
    void _selectedSlideChangedInTableView();
    void _updateViewerWithCurrentSelection(bool acquire);
    void displaySelectedItem();
    void togglePlayStop(bool pauseOnly);
    // The viewer for this editor; its video view reports playback to the editor.
    VEZIPreviewViewer* acquirePreviewModule() override;
    void previewViewWillStartPlaying(VEZIPreviewView* view) override;
    void previewViewDidStopPlaying(VEZIPreviewView* view) override;
    void previewViewDidUpdate(VEZIPreviewView* view, uint64_t currentTime) override;
    uint64_t delegateCurrentTime() const override { return uint64_t(currentTime()); }

    // ---- Slideshow selector ----
    void _updateSlideShowSelectorItems();
    void changeSlideShow(int index);

    // ---- Thumbnails ----
    bool usesSmallThumbnails() const { return m_UseSmallThumbnails; }
    QSize thumbnailSize() const { return m_UseSmallThumbnails ? kSmallThumbnailSize : kLargeThumbnailSize; }
    void toggleThumbnailSize();
    void handleThumbnailSizeChanged();
    void _reflectThumbnailSizePreference();
    void receiveAsynchImage(const Platform::Notification& note);

    // ---- Overall audio and the well ----
    std::optional<int> numAudiosInWell() override;
    bool addSlideShowAudioFromWell(const QMimeData& drag, Qt::DropActions sourceActions) override;
    // The well's context menu: "Remove Audio" (removeOverallAudio:).
    QMenu* menuForWell(BackgroundWell* well) override;
    bool _newAudioClipFromAsset(DVDOID asset, int32_t index);
    void setOverallAudioUIElementsForPath(const QString& path);
    void _refreshAudioWellTooltip();
    // The well's action: the file it holds now (none: the overall audio goes).
    void setBackgroundAudio(BackgroundWell* well);
    // The overall audio goes, as one grouped change.
    void removeOverallAudio();
    void _removeOverallAudio();

    // ---- Durations, pauses and audio modes (VEZIProjectSlideShowEditorModuleTiming.cpp) ----
    // Seconds to DVD time (single-precision product, truncated, snapped to the slideshow's frame
    // grid) and back.
    uint64_t calculateSCRForSlideDuration(float seconds) const;
    float calculateSlideDurationFromSCR(uint64_t time) const;
    // "3.0 seconds": one decimal and the seconds word, singular only at exactly 1.0.
    static QString slideDurationText(float seconds);
    // False when the slides are fitted to an overall audio (their durations are the model's).
    bool slideDurationIsApplicable() const;
    void updateSelectionDependentUIElements();
    // The duration box's action: its value applied to the selected slides.
    void setSlideDuration();
    void applySlideDurationToSelection(float seconds);
    void setAllSlidesToDefaultDuration();
    // Editing of the duration box ended: the text is rewritten and applied.
    void durationBoxDidEndEditing();
    // The pause of the selected slides: the switch's state; from a menu item the opposite of the
    // state it shows.
    void setManualAdvance(QObject* sender);
    int numberOfSelectedRowsPaused() const;
    void setDurationOptionsFromSlideShowAudioMode();
    // 2 fit to audio, 1 loop, 0 keep the durations.
    void setSlideShowDurationOption(int32_t option);
    void setSlideShowLoopAudio(bool loop);
    // From a menu item: tag 101 fits the slides to the audio, 103 loops the audio, any other keeps
    // the durations.
    void setSlideShowDurationOptions(QAction* item);
    // The settings pop-up's menu: "Pause After Slide" and the three duration options (tags 101 to 103).
    QMenu* settingsMenu() const { return m_SettingsMenu; }
    QAbstractButton* settingsPopup() const { return m_SettingsPopup; }
    int32_t lastSlideShowDurationOption() const { return m_LastSlideShowDurationOption; }
    void setSlideShowAudioModeFromDurationOptions(int32_t option);
    void setSlideShowAudioModeFromDurationOptionsWithOverallAudioFile(const QString& path);
    DVDOID _makeSlideshowOverallAudioFromAsset(DVDOID asset);
    QComboBox* slideDurationComboBox() const { return m_SlideDurationComboBox; }
    QLabel* slideDurationLabel() const { return m_SlideDurationLabel; }
    QAbstractButton* defaultPauseSwitchButton() const { return m_DefaultPauseSwitchButton; }
    QButtonGroup* durationOptionsRadioButtons() const { return m_SlideShowDurationOptionsRadioButtons; }
    QCheckBox* loopAudioCheckbox() const { return m_SlideShowLoopAudioCheckbox; }

    // ---- Transitions (VEZIProjectSlideShowEditorModuleTransitions.cpp) ----
    static constexpr uint64_t kTransitionNone = 0;
    static constexpr uint64_t kTransitionSameAsParent = 0xFFFFFF08;
    static constexpr uint64_t kTransitionOwnType = 0xFFFFFF0B;
    // A new menu of the transition types (tags 1, 2, … in the manager's order) after "None" (tag
    // 0) and, with the flag, "Same as Slideshow" (tag -1).
    QMenu* _contextMenuFromTransitionDictionaryWithSameAsParentMenuItem(bool sameAsParent);
    QMenu* transitionContextMenu();
    void _setupTransitionPopupMenu(bool selectCurrent);
    QComboBox* transitionPopup() const { return m_TransitionPopup; }
    QString _localizedTitleOfTransitionForOID(DVDOID oid) const;
    QString _nameForTransitionTypeKey(const QString& key) const;
    // A menu item's choice: from the pop-up for the slideshow, from any other menu for the selection.
    void setTransitionType(QAction* item);
    bool applyTransitionToSelectedSlides(const QString& key);
    void applyTransitionToSlideShow(const QString& key);
    void applyTransitionModeToSelectedSlides(uint64_t mode);
    void applyTransitionModeToSlideShow(uint64_t mode);
    bool _applySlideTransitionTypeKey(const QString& key, const QList<int>& rows);
    bool _applySlideTransitionTypeKey(const QString& key, const DVDSlide* slide);
    void _applySlideTransitionMode(uint64_t mode, const QList<int>& rows);
    // True for OK.
    bool _runShortSlidesAlertPanel(int count);
    // The "transition" cell: "Same as Slideshow", "None", or the type and its duration.
    QString transitionColumnText(int row) const;
    bool _slideTransitionIsSameAsParent(int row) const;
    void _updateTransitionBadgeForSlides();
    void postBadgeClickedNotificationForSlideAt(int row) override;
    // Tab or Backtab out of a duration reopens the duration of the selected row after the event.
    void tableViewEditEndedWithTab(bool backward) override;
    void _performDelayedDurationEditOnSelectedRow();
    // Edits the column of the selected row with its text selected (nothing without a selected row).
    void editSelectedRow(const QString& column);
    int _numSlidesWithActiveTransitions() const;
    void refreshSlideshowMarkers();
    bool tableViewWillReturnMenu(NorvExtendedTableView*, QMenu*, int, int) override { return true; }
    QMenu* tableMenu() const { return m_TableMenu; }

    // ---- Drag and drop and editing (VEZIProjectSlideShowEditorModuleDragAndDrop.cpp) ----
    static inline const QString kSlideShowItemsDragType =
        QStringLiteral("application/x-vantaro-VEZIDragDropSlideShowItemsPboardType");
    static constexpr int kMaxSlidesByDrop = 99;
    QMimeData* tableViewWriteRows(const QList<int>& rows) override;
    SlideShowDropTarget tableViewValidateDrop(const QMimeData& drag, Qt::DropActions sourceActions, bool fromTable,
                                              int proposedRow) override;
    bool tableViewAcceptDrop(const QMimeData& drag, bool fromTable, int row) override;
    SlideShowDropTarget handleExternalDropRow(int row, int rowCount, bool isAudioDragged) const;
    // 2 when slides were added, else 0.
    int dragChildOperation(const QMimeData& drag);
    void tableViewDeleteRows(NorvExtendedTableView* view, const QList<int>& rows) override;
    bool deleteChildFromList(int index);
    void convertToTrack();
    bool projectItemIsPicture(const VEZIProjectItem& item) const;
    bool projectItemIsAudio(const VEZIProjectItem& item) const;
    bool fileAtPathIsPicture(const QString& path) const;
    bool fileAtPathIsAudio(const QString& path) const;

    // ---- Settings (VEZIProjectSlideShowEditorModuleExtendedProperties.cpp) ----
    // Small thumbnails (the default) or large.
    bool getSlideShowExtProp_ThumbSize() const;
    void setSlideShowExtProp_ThumbSize(bool small);
    // Manual advance; storing it also makes it the user's default for new slideshows.
    bool getSlideShowExtProp_Pause() const;
    void setSlideShowExtProp_Pause(bool pause);
    // Seconds per slide; the default slide length (5 when unset or not positive) where unset.
    float getSlideShowExtProp_SlideDuration() const;
    void setSlideShowExtProp_SlideDuration(float seconds);
    // The last slideshow-duration option; 0 where unset.
    int32_t getSlideShowExtProp_LastAudioMode() const;
    void setSlideShowExtProp_LastAudioMode(int32_t mode);

protected:
    VEZIProject* m_Project = nullptr;
    DVDOID m_TrackOID = 0;

private:
    QVariant extendedValue(const QString& property, const QString& key) const;
    void storeExtendedValue(const QString& property, const QString& key, const QVariant& value);

    void buildEditorView();
    void registerModuleForGenericNotifications();
    void observeNewSlideshows(bool on);
    void _importClipsFromVideoStream(DVDOID stream);
    void _registerChildMessagesForVideoStream(DVDOID stream);
    void _registerChildMessagesForAudioStream(DVDOID stream);
    void receiveSlideshowAdded(const Platform::Notification& note);
    void receiveStreamAdded(const Platform::Notification& note, bool video);
    void receiveSlideAdded(const Platform::Notification& note);
    void receiveSlideDeleted(const Platform::Notification& note);
    void receiveSlideMoved(const Platform::Notification& note);
    void receiveVideoStreamPropertyChanged(const Platform::Notification& note);
    void receiveAudioAdded(const Platform::Notification& note);
    void receiveAudioDeleted(const Platform::Notification& note);
    void handleAudioPropertyChanges(const Platform::Notification& note);
    void receiveMarkerArrayPropertyChanged(const Platform::Notification& note);
    void receiveMarkerAdded(const Platform::Notification& note);
    void receiveTrackPropertyChanged(const Platform::Notification& note);
    void _complexTaskStarted();
    void receiveComplexTaskEnd();
    void _performDelayedVirtualAssetUpdate();
    void _performDelayedPreviewViewRefresh();
    void buildTimingControls(QWidget* parent, QHBoxLayout* row);
    void buildSettingsPopup(QWidget* parent, QHBoxLayout* row);
    // The pause and duration-option items: whether they are enabled, and their state; none for
    // other items.
    std::optional<bool> validateTimingItem(QAction* item);
    bool addSlidesFromDrop(const QMimeData& drag, int row);
    bool addAudioToSlideFromDrop(int row);
    bool reorderSlidesFromDrop(const QMimeData& drag, int row);
    void _setupTimecodeTableCells();
    void _updateTimecodeFieldFormats();
    int32_t timecodeFormat() const;
    int rowOfClip(DVDOID clip) const;
    void redrawCell(const QString& column, int row);
    void removeAllWrappers();
    VEZIPreviewView* previewViewOfViewer() const;

    // Views (owned by the editor view).
    DVDSlideShowTableView* m_TableView = nullptr;
    VEZISlideShowTableModel* m_TableModel = nullptr;
    BackgroundWell* m_AudioWell = nullptr;
    Glaze::PopUpButton* m_SlideShowSelectorPopup = nullptr;
    QAbstractButton* m_ShowPropertyInspectorButton = nullptr;
    QAbstractButton* m_ThumbnailSizeButton = nullptr;
    // Owned by the editor: a tab bar that shows it lets it go again when another tab is chosen.
    QPointer<QWidget> m_TabHeaderBox;
    QLabel* m_AudioWellLabel = nullptr;
    QComboBox* m_SlideDurationComboBox = nullptr;
    QLabel* m_SlideDurationLabel = nullptr;
    // The duration box's value in seconds (its text shows one decimal).
    float m_SlideDurationSeconds = 0;
    QAbstractButton* m_DefaultPauseSwitchButton = nullptr;
    QButtonGroup* m_SlideShowDurationOptionsRadioButtons = nullptr;
    QCheckBox* m_SlideShowLoopAudioCheckbox = nullptr;
    QComboBox* m_TransitionPopup = nullptr;
    QMenu* m_TableMenu = nullptr;
    QAbstractButton* m_SettingsPopup = nullptr;
    QMenu* m_SettingsMenu = nullptr;
    QMenu* m_AudioWellMenu = nullptr;
    QPointer<QMenu> m_TransitionContextMenu;
    QPointer<QMenu> m_TransitionPopupMenu;
    TextCellCenterClass* m_TimeCell = nullptr;
    TextCellCenterClass* m_DurationCell = nullptr;
    SlideShowSwitchButtonColumn* m_PauseColumn = nullptr;

    DVDOID m_StreamID = 0;
    DVDOID m_AudioStreamID = 0;
    bool m_RegisteredForNewSlideshows = false;
    bool m_ComplexTaskInProgress = false;
    bool m_UseSmallThumbnails = true;
    bool m_ShowsTransitionColumn = false;
    bool m_enabled = true;
    int32_t m_LastSlideShowDurationOption = 0;
    // The drag in progress over the table.
    int m_SelectedRow = -1;
    int m_ProposedRow = -1;
    QString m_DraggedAudioPath;
    DVDOID m_DraggedAudioOID = ~DVDOID(0);
    QStringList m_DragFiles;
    int m_NumberOfFilesInCurrentDragOperation = 0;
    uint64_t m_DropTime = 0;
    std::vector<std::shared_ptr<DVDSlide>> m_ContentObjects;
    QString m_LargeThumbnailShortCutKey;
    QString m_SmallThumbnailShortCutKey;
    bool m_VirtualAssetNeedsUpdate = false;
    bool m_PreviewViewNeedsUpdate = false;
    VEZIProject* m_observedProject = nullptr;
    // The viewer's video view that reports to this editor (let go of when the editor goes).
    QPointer<VEZIPreviewView> m_delegatingView;
    // Owners of the model observations: the slideshow's (ended on every switch) and the disc's.
    Platform::ObserverGroup m_slideshowObservations{this};
    Platform::ObserverGroup m_discObservations{this};
    Platform::ObserverGroup m_observers{this};
};
