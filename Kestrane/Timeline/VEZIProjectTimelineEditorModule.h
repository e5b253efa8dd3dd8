// The track editor: the workspace's editor of tracks (class id 3). It shows one track as rows of
// streams on a common time axis: the time ruler over the primary video row (video stream 0), and
// below them a split view of three tables, the video angles (streams 1-8), the audio streams (0-7)
// and the subtitle streams (0-31). Each row has a header with its number, a viewer (selection)
// toggle, a lock toggle and, for audio and subtitles, a language pop-up. Four timecode fields show
// the play cursor, the time under the mouse, and the start and end of the last selected clip; a
// pop-up switches tracks; the zoom slider, the row-height selector and the split-visibility buttons
// sit in the bottom bar.
//
// Keys and menu commands move the play cursor, play through the document's viewer, zoom, add and
// delete markers and subtitle clips, change row heights and lock all streams; marker lists and Line 21
// caption files are imported from the Track menu. The view state of each track (zoom, scroll
// position, row height, split heights) is kept in the track's extended properties ("QAV:Timeline:…",
// persistent, outside the undo history) and comes back when the track is opened again.
// Main thread only.
#pragma once

#include "DVDStandard/DVDStandard.h"
#include "Modules/QAVEditorModule.h"
#include "Runtime/NotificationCenter.h"
#include "Timeline/QAVStreamColumn.h"
#include "Timeline/VEZIStreamView.h"
#include "Timeline/VEZITimescaleView.h"
#include "Viewer/VEZIPreviewViewDelegate.h"

#include <QPointer>
#include <QSlider>
#include <QStringList>
#include <array>
#include <optional>
#include <cstdint>
#include <memory>
#include <vector>

class DVDPopupButton;
class ModalProgressController;
class DVDTimecodeTextField;
class QAVStreamScrollView;
class QAVTimelineFillerView;
class QAVTimelineSeparator;
class QAbstractButton;
class QKeyEvent;
class QSplitter;
class VEZISubViewContainer;
class VEZIVideoStreamView;
class VEZISubtitleStreamView;
namespace Glaze {
class PopUpButton;
}

inline const QString VEZIProjectTimelineEditorModuleClassName = QStringLiteral("VEZIProjectTimelineEditorModule");
inline constexpr int kMaxNumDVDVideoStreams = int(DVDStandard::kMaxAngleCount);
inline constexpr int kMaxNumDVDAudioStreams = int(DVDStandard::kMaxAudioStreamCount);
inline constexpr int kMaxNumDVDSubtitleStreams = int(DVDStandard::kMaxSubtitleStreamCount);
inline constexpr int kImportLine21FileContextMenuTag = 1243;
inline constexpr int kImportLine21FileContextMenuIndex = 5;
inline constexpr int kImportLine21FileMenuTag = 243;
inline constexpr int kImportLine21FileMenuIndex = 2;
inline constexpr float QAVTimelineMinZoomValue = 0.0f;
inline constexpr float QAVTimelineMaxZoomValue = 1.0f;
inline constexpr float QAVTimelineDefaultZoomValue = 1.0f;
inline constexpr float QAVTimelineAltZoomIncrement = 0.1f;

// Tags of the controls in a row header.
enum VEZITimelineControlTag : int {
    kTimelineSelectionToggleTag = 100,
    kTimelineLockToggleTag = 101,
    kTimelineLanguagePopupTag = 102,
    kTimelineLanguagePopupBoundTag = 91,
    kTimelineRowLabelTag = 200,
};

// The track's view-state properties and their keys.
inline const QString kTimelineStreamHeightSelectedIndexKey = QStringLiteral("StreamHeightSelectedIndex");
inline const QString kTimelineZoomLevelKey = QStringLiteral("ZoomLevel");
inline const QString kTimelineScrolledXPositionKey = QStringLiteral("ScrolledXPosition");
inline const QString kTimelineVideoSplitterHeightKey = QStringLiteral("VideoSplitterHeight");
inline const QString kTimelineAudioSplitterHeightKey = QStringLiteral("AudioSplitterHeight");
inline const QString kTimelineSubtitleSplitterHeightKey = QStringLiteral("SubtitleSplitterHeight");
// The extended property that holds the key's dictionary: "QAV:Timeline:" and the key.
QString VEZITimelineExtPropName(const QString& key);

// The counts of a marker-list import: entries in the file, markers added, entries that landed on
// an existing marker (which takes the entry's name), entries skipped. Of the skipped ones, those
// before the track's start, those that would have stood closer than 0.4 s to another marker, and
// those at, past or within 0.4 s of the movie's end; the rest met the track's limits. Of the added
// ones, those moved by a frame or more to where a chapter can begin (a GOP start of a movie that is
// encoded already).
struct VEZIMarkerImportCounts {
    uint32_t total = 0;
    uint32_t added = 0;
    uint32_t existing = 0;
    uint32_t skipped = 0;
    QStringList lines; // the list's lines that were skipped, or why it was refused
    uint32_t beforeStart = 0;
    uint32_t tooClose = 0;
    uint32_t nearEnd = 0;
    uint32_t moved = 0;
    bool operator==(const VEZIMarkerImportCounts&) const = default;
};


// The zoom slider: a value from 0 to 1; with a power value above 0 the knob position p stands for
// the value p^power, so the slider gives finer steps where the rows are zoomed in.
class VEZITimelineZoomSlider : public QSlider {
public:
    static constexpr int kSteps = 1000;
    explicit VEZITimelineZoomSlider(QWidget* parent = nullptr);
    void setPowerValue(float power) { m_power = power; }
    float powerValue() const { return m_power; }
    float zoomValue() const;
    void setZoomValue(float value);

private:
    float m_power = 0;
};

// The context menu of the ruler's marker band away from any marker (template
// "VEZIMarkerViewContextMenu", registered by the track editor with its items).
class VEZIMarkerViewContextMenu : public VEZIContextSensitiveMenuHandler {
public:
    QString menuNibName() const override { return QStringLiteral("VEZIMarkerViewContextMenu"); }
};

class VEZIProjectTimelineEditorModule : public QAVEditorModule,
                                        public VEZITimelineEditorHost,
                                        public QAVStreamColumnDelegate,
                                        public VEZITimescaleViewDelegate,
                                        public VEZIPreviewViewDelegate {
public:
    VEZIProjectTimelineEditorModule();
    ~VEZIProjectTimelineEditorModule() override;

    static QString className() { return VEZIProjectTimelineEditorModuleClassName; }
    static QList<int32_t> editableTypes();
    // The user default "ScrollDuringPlayback".
    static bool autoscrollWhenPlaying();
    QString moduleClassName() const override { return className(); }
    QString name() const override;
    QStringList localModuleActions() const override;

    // ---- The edited track ----
    void setOID(DVDOID oid) override;
    DVDOID trackOID() const { return m_TrackOID; }
    DVDOID previewOID() const override { return m_TrackOID; }
    qint64 currentTime() const override;
    // The transport for a clip's editor: the clip's track is edited, the play cursor goes to the
    // clip's start, and the viewer then carries out the action (1 play, 2 stop, 3 pause, 4 step
    // forward, 5 step backward). Without a clip only the action is carried out.
    void playFromStartOfMediaClip(DVDOID clip, int playAction);
    bool shouldManageComplexChange() const override { return true; }
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    bool loadView() override;
    QSize viewMinSize() const override;
    bool validateLocalUserInterfaceItem(QAction* item) override;
    QVariantMap contentConfigurationDictionary() override;
    void takeContentConfigurationFromDictionary(const QVariantMap& dictionary) override;
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // ---- VEZITimelineEditorHost ----
    DVDOID timelineEditorOID() const override { return m_TrackOID; }
    bool isPlaying() const override { return QAVPreviewableModule::isPlaying(); }
    void stop() override { QAVPreviewableModule::stop(); }
    bool isPreviewModuleVisible() const override { return QAVPreviewableModule::isPreviewModuleVisible(); }
    bool hasCurrentPreviewModule() const override { return currentPreviewModule() != nullptr; }
    void setLockedStateForStream(DVDOID stream) override;

    // ---- Rows ----
    void streamColumnWillAddView(QAVStreamColumn* column, QWidget* view, unsigned row) override;
    void initSubViewsWithTrackID(DVDOID track);
    VEZIVideoStreamView* primaryRow() const { return m_VideoStreamView; }
    VEZITimescaleView* ruler() const { return m_Ruler; }
    // Tables in the order primary, video, audio, subtitle.
    QAVStreamScrollView* streamTable(int index) const;
    VEZIStreamView* videoRow(unsigned index) const;    // angle rows: video stream index + 1
    VEZIStreamView* audioRow(unsigned index) const;
    VEZIStreamView* subtitleRow(unsigned index) const;
    VEZIContainerView* controlsForStream(int32_t classID, unsigned streamIndex) const;
    // The track's stream of the class (10 video, 9 audio, 11 subtitles) at the index; 0 when none.
    DVDOID trackStreamID(int32_t classID, unsigned index) const;
    static unsigned maxStreamsOfClass(int32_t classID);
    QSplitter* splitterView() const { return m_SplitterView; }
    Glaze::PopUpButton* trackSelectorPopup() const { return m_TrackSelectorPopup; }
    DVDTimecodeTextField* playCursorField() const { return m_PlayCursorTimeCodeView; }
    DVDTimecodeTextField* startField() const { return m_StartTimeCodeView; }
    DVDTimecodeTextField* stopField() const { return m_StopTimeCodeView; }
    DVDTimecodeTextField* cursorField() const { return m_CursorTimeCodeView; }
    VEZITimelineZoomSlider* zoomSlider() const { return m_TrackZoomSlider; }
    QSlider* streamHeightSelector() const { return m_StreamHeightSelector; }
    QAbstractButton* splitVisibilityButton(int tag) const;
    // The two-letter code of the stream's language ("%c%c", high byte first), "--" for none.
    static QString languageTitleForCode(uint16_t code);

    // ---- Track pop-up ----
    void updateTrackSelectorItems();
    // Switches to the track at the pop-up's index through the document's selection; false when
    // nothing was posted (no track there, the current track, or a track still missing its assets).
    bool changeTrack(int index);

    // ---- Timecode fields ----
    void updateTimeCodeFieldsForOID(DVDOID clip);
    void updateCursorTimeCodeViewWithDVDTime(uint64_t time);
    void updatePlayCursorTimeCodeViewWithDVDTime(uint64_t time);
    DVDOID lastSelectedClipOID() const { return m_LastSelectedClipOID; }
    void controlTextDidEndEditing(DVDTimecodeTextField* field);

    // The preview material of the stream changed: the viewer redisplays, or the stream's kind is
    // remembered until playback starts when no viewer previews for the module.
    void invalidatePreviewVirtualAssetsForOID(DVDOID stream);
    uint64_t streamAssetsNeedingUpdate() const { return m_StreamProjectItemAssetsNeedsUpdate; }
    // The viewer starts playing the track: the kinds of stream whose material changed meanwhile
    // reach its view (the track's selected stream of each), and the remembered kinds are cleared.
    void previewViewWillStartPlaying(VEZIPreviewView* view) override;
    void windowDidChangeFirstResponder(const Platform::Notification& note);

    // ---- Selection and locks of streams ----
    void handleStreamSelectionChanged(QAbstractButton* toggle);
    void handleLockingSelectionChanged(QAbstractButton* toggle);

    // ---- Play cursor and playback (VEZIProjectTimelineEditorCommands.cpp) ----
    uint64_t _setTimelineWithPlayCursorDVDTime(uint64_t time, bool movePlayHead);
    uint64_t _updateTimelineAndPreviewWithPlayCursorDVDTime(uint64_t time, bool movePlayHead);
    uint64_t _acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(uint64_t time);
    void _initTimelineAndPreviewWithPlayCursorDVDTime(uint64_t time);
    void _setupPreviewWithDVDTime(uint64_t time);
    void movePlayCursorFromOldPosition(float oldX, float newX);
    void _invalidatePlayCursorLocation(float x);
    void setOrderForPlayCursorWindow(bool on);
    void handlePlayCursorChanged(const Platform::Notification& note);
    void playPauseOrStop();
    void setPlayCursorToHere(VEZITimescaleView* ruler, QPointF point) override;
    // The marker whose image is at the point of the ruler (ruler coordinates); 0 when none.
    DVDOID _getMarkerOIDAtPoint(const VEZITimescaleView* ruler, QPointF point) const;
    // The ruler or one of the rows of this editor.
    bool isOwnTimelineView(const void* object) const;

    // ---- Keys and commands (VEZIProjectTimelineEditorCommands.cpp) ----
    // True when the key was taken; otherwise the base (the viewer's keys and Space) gets it.
    bool keyDown(QKeyEvent* event);
    bool performKeyEquivalent(QKeyEvent* event) override;
    // The zoom value one key step away from the knob proportion (zoom in or out), in 0 to 1.
    static float zoomStepValue(float knobProportion, bool zoomIn);
    void addChapterToPlayCursorGOP();
    // Flips the marker's button highlight as one undo step.
    void setMarkerButtonHighlight(DVDOID marker);
    bool deleteMarker(DVDOID marker);
    void deleteAllMarkers();
    void deleteSelection();
    void addSubtitleClipAtPlayCursor();
    bool canAddSubtitleClipAtPlayCursor() const;
    // The next (or previous) clip of the target subtitle stream from the play cursor, shown in the
    // viewer and selected; false when there is none.
    bool goToSubtitle(bool next);
    bool canGoToSubtitle(bool next) const;
    // The target of the subtitle commands: the subtitle row with the keyboard, else the first
    // selected subtitle stream; 0 when none.
    DVDOID _selectedSubtitleStreamOID() const;
    DVDOID _clipNextToPlayCursorForStream(DVDOID stream, bool after) const;
    void lockAllStreams();
    bool _isAllStreamsViewLockedState() const;
    void _setAllStreamsViewLockedState(bool locked);
    void setTimescaleType(int32_t type);
    bool isTapeTimeScale() const;
    uint64_t _trackOffsetSCR() const;

    // ---- Context menus of the ruler (VEZIProjectTimelineEditorCommands.cpp) ----
    // Made on first use and kept; the point (ruler coordinates) is where the menu's commands act.
    QMenu* menuForTimescaleView(VEZITimescaleView* ruler, QPoint point) override;
    QMenu* menuForMarkerClickedInView(VEZITimescaleView* ruler, QPoint point) override;
    QMenu* menuForMarkerView(VEZITimescaleView* ruler, QPoint point) override;
    // The ruler point of the last context click; none before the first.
    std::optional<QPointF> contextMenuPoint() const { return m_contextMenuPoint; }
    // The marker under the last context click; 0 when none.
    DVDOID contextMenuMarkerOID() const;
    // The simulator from the track's first marker, or from the marker under the last context click.
    void simulateTrack();
    void simulateMarker();

    // ---- Zoom, heights and split view (VEZIProjectTimelineEditorLayout.cpp) ----
    void setZoomValue(float value, const void* sender);
    float knobProportion() const;
    void zoomToSelection();
    void sizeToFit();
    void setStreamHeightByIndex(int index);
    int streamHeightIndex() const;
    void changeStreamHeight();
    void setViewHeightForVideo(float video, float audio, float subtitle, bool save);
    void changeSplitterConfiguration();
    int _bitMaskStateForSplitVisibilityMatrixButtons() const;
    void _setStateForSplitVisibilityMatrixButtonsFromBitMask(int mask);
    // The (video, audio, subtitle) heights for a mask of the visibility buttons.
    static std::array<float, 3> splitHeightsForMask(int mask);
    float minHeightOfSplitView() const;
    float minHeight() const;

    // ---- Saved state (extended properties of the track) ----
    int getTimelineExtProp_StreamHeightSelectedIndex() const;
    void setTimelineExtProp_StreamHeightSelectedIndex(int index);
    float getTimelineExtProp_ZoomLevel() const;
    void setTimelineExtProp_ZoomLevel(float zoom);
    float getTimelineExtProp_ScrolledXPosition() const;
    void setTimelineExtProp_ScrolledXPosition(float x);
    float getTimelineExtProp_SplitterHeightForSubViewIndex(int index) const;
    void setTimelineExtProp_SplitterHeight(float height, int index);
    float getTimelineExtProp_FloatForKey(const QString& key) const;
    void setTimelineExtProp_Float(float value, const QString& key);
    void _setExtendedPropertiesFromSubViewInfo();
    void _setExtendedPropertiesFromResizedSplitterSubViews();
    void _setSubViewInfoFromExtendedProperties();
    void _setSubViewHeightInfoFromExtendedProperties();

    // ---- Import (VEZIProjectTimelineEditorImport.cpp) ----
    void importMarkers();
    // 0 done, -1 cancelled, 1 some entry did not become a marker. Metrics: entries, added, landed
    // on an existing marker, skipped.
    int importMarkersFromFile(const QString& path, VEZIMarkerImportCounts* metrics);
    void importLine21File();
    bool isImportingMarkers() const { return _isImportingMarkers; }
    // The progress sheet of the running marker import (its Cancel stops the import between entries).
    ModalProgressController* markerImportProgress() const { return m_markerImportProgress; }
    // Whether the primary row's context menu offers Line 21 import (standard-definition projects).
    bool offersLine21Import() const;
    // The primary row's menu gets "Import Markers…" and, in standard definition, the Line 21 item
    // (tag kImportLine21FileContextMenuTag at kImportLine21FileContextMenuIndex).
    void timelineContextMenuWillShow(QMenu& menu, VEZIStreamView* row) override;

private:
    void buildEditorView();
    QAVStreamScrollView* makeTable(VEZISubViewContainer* rows, QAVStreamColumn* controls, unsigned count, int kind);
    VEZIContainerView* makeRowControls(int kind);
    void _initSubViewsWithProject(VEZIProject* project);
    void _resetUserInterface();
    void _removeTimelineObservers();
    void _addTrackObservers();
    void _removeTrackObservers();
    void _updateTimecodeFieldFormats();
    void _updateTimecodeFieldOffsets();
    void _setLastSelectedClipOID(DVDOID clip);
    void _setupSelectionButtonControls();
    bool _setupSelectionForStreamOID(DVDOID stream, int32_t classID);
    void _setupLockingButtonControls();
    void _setupLanguageForStream(int32_t classID, unsigned index);
    void _setupLanguagePopupControls();
    DVDOID streamForControls(const VEZIContainerView* controls, int32_t* classID) const;
    void handleSelectionChanged(const Platform::Notification& note);
    void handleLanguageChanged(const Platform::Notification& note);
    void handleTrackZoomChanged(const Platform::Notification& note);
    void handleCursorChanged(const Platform::Notification& note);
    void handleMarkerChanged(const Platform::Notification& note);
    void handleScrubbing(const Platform::Notification& note, bool begin);
    void handleResizedClip(const Platform::Notification& note, bool start);
    void handleSubtitleDidEndEditing();
    void handlePropertyChanges(const Platform::Notification& note);
    // A thumbnail made in the background is ready: the rows showing the clips it names (the users of
    // its picture) draw them again.
    void receiveAsynchImage(const Platform::Notification& note);
    void _synchronizeStreamViewsWithView(VEZIStreamView* row);
    void _streamClipViewBoundsChanged(int table);
    void _updateZoomEnabled();
    void _updateZoomSliderValue();
    void layoutPrimaryArea();
    void applySplitSizes(const std::array<int, 3>& sizes);
    // The zoom, scroll position and split heights wait until the views have their sizes.
    void _applyPendingLayout();
    VEZISubtitleStreamView* _subtitleStreamViewForOID(DVDOID stream) const;
    DVDOID _selectedSubtitleStreamOIDVetoIfLocked(bool veto) const;
    DVDOID markerBefore(uint64_t time) const;
    DVDOID markerAfter(uint64_t time) const;
    QMenu* contextMenuOf(VEZIContextSensitiveMenuHandler& handler, QPoint point);
    // The items of the three ruler menus, registered once under their templates' names.
    static void registerContextMenuTemplates();

    // Views (owned by the editor view).
    QSlider* m_StreamHeightSelector = nullptr;
    VEZITimelineZoomSlider* m_TrackZoomSlider = nullptr;
    VEZIVideoStreamView* m_VideoStreamView = nullptr;
    QAVTimelineFillerView* _primaryFillerView = nullptr;
    QAVTimelineSeparator* _primarySeparator = nullptr;
    VEZISubViewContainer* _primaryStreamColumn = nullptr;
    VEZISubViewContainer* _videoStreamColumn = nullptr;
    VEZISubViewContainer* _audioStreamColumn = nullptr;
    VEZISubViewContainer* _subtitleStreamColumn = nullptr;
    QAVStreamColumn* _primaryControlColumn = nullptr;
    QAVStreamColumn* _videoControlColumn = nullptr;
    QAVStreamColumn* _audioControlColumn = nullptr;
    QAVStreamColumn* _subtitleControlColumn = nullptr;
    std::vector<QAVStreamScrollView*> _streamScrollViews; // primary, video, audio, subtitle
    QWidget* m_PrimaryArea = nullptr;
    QSplitter* m_SplitterView = nullptr;
    QAbstractButton* m_SplitVisibilityButtons[3] = {nullptr, nullptr, nullptr};
    DVDTimecodeTextField* m_StartTimeCodeView = nullptr;
    DVDTimecodeTextField* m_StopTimeCodeView = nullptr;
    DVDTimecodeTextField* m_PlayCursorTimeCodeView = nullptr;
    DVDTimecodeTextField* m_CursorTimeCodeView = nullptr;
    VEZIContainerView* m_PrimaryVideoControlsMatrix = nullptr;
    Glaze::PopUpButton* m_TrackSelectorPopup = nullptr;
    VEZITimescaleView* m_Ruler = nullptr;

    VEZIProject* m_observedProject = nullptr;
    DVDOID m_TrackOID = 0;
    int32_t m_TrackTCFormat = 1;
    DVDOID m_LastSelectedClipOID = 0;
    bool m_ScrubbingPlayCursor = false;
    bool _disableZoomSliderUpdate = false;
    bool _isImportingMarkers = false;
    bool m_enabled = false;
    bool m_updatingControls = false;
    bool m_applyingSplit = false;
    int m_heightIndex = -1;
    uint64_t m_StreamProjectItemAssetsNeedsUpdate = 0;
    ModalProgressController* m_markerImportProgress = nullptr;
    // The ruler's context menus, made on first use.
    std::unique_ptr<VEZIMarkerContextMenu> m_VEZIMarkerContextMenu;
    std::unique_ptr<VEZIMarkerViewContextMenu> m_VEZIMarkerViewContextMenu;
    std::unique_ptr<VEZITimescaleViewContextMenu> m_VEZITimescaleViewContextMenu;
    std::optional<QPointF> m_contextMenuPoint;
    bool m_zoomPending = false;
    float m_pendingZoom = 1;
    float m_pendingX = -1;
    std::optional<std::array<float, 3>> m_pendingSplit;
    QString m_CreateMarkerShortCutKey;
    QString m_CreateSubtitleShortCutKey;
    QString m_ChangeStreamSizeShortCutKey;
    QString m_ZoomInShortCutKey;
    QString m_ZoomOutShortCutKey;
    QString m_GotoClipStartEndShortCutKey;
    QString m_FitTimelineShortCutKey;
    Platform::ObserverGroup m_notificationObservers{this};
    Platform::ObserverGroup m_observers{this};
    Platform::ObserverGroup m_trackObservers{this};
    Platform::ObserverGroup m_formatObservers{this};
    Platform::ObserverGroup m_clipObservers{this};
};
