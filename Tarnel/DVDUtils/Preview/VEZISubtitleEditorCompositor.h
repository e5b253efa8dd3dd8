// The track preview: shows and plays any project content by DVD time (27 MHz) in a render canvas:
// a video, audio or picture asset, a track or slideshow, a story of a track, a transition. Video is
// decoded by the multi-stream decoder from virtual assets built for the content; pictures and
// rendered transitions are drawn without it. When not playing it shows a still: the paused
// decoder's frame while scrubbing, else a thumbnail drawn into the background layer.
//
// Times: content time is the position in what is shown (story time for a story); stream time is
// the position on the track's streams: content time + m_ChapterPos - m_StoryEntryCurrentTime. For
// anything but a story both offsets are 0.
//
//   VEZISubtitleEditorCompositor preview(canvas);        // viewer mode, makes its own decoder
//   preview.setProject(project);
//   preview.setOID(trackID);                             // stopped at 0, a still shown
//   preview.playFromSCR(0);                              // frame ticks on the main thread
//
// Everything runs on the main thread except processFrame, which the decoder calls on its own
// thread and which only marks the streaming picture dirty, sets the time and draws under the
// compositor's lock.
#pragma once

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"
#include "DVDUtils/Preview/QAVPreviewLayerGraph.h"
#include "DVDUtils/Rendering/QAVPlaybackStateController.h"
#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DVDUtils/Subtitles/VEZISubtitleObject.h"
#include "Runtime/NotificationCenter.h"

#include <qnamespace.h>

#include <array>
#include <vector>
#include <cstdint>
#include <memory>

class DVDVideoAsset;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;
class QAViContentState;
class QAVStreamingLayer;
class QTimer;
class VEZICompositeManager;
class VEZIOpenGLStackInfo;
class VEZISubtitleViewRegions;
class VEZISubpictureOverlayManager;
class VEZISubtitleLayoutManager;
class VEZISubtitleTextView;
class QTextDocument;
class QKeyEvent;
class QMouseEvent;
class VEZIAlignmentController;
class VEZICompositeLine;
class VEZICompositeRect;
class VEZIPreviewDelegate;
namespace Platform {
struct Notification;
}

// The track streams in use (object ids, 0 for none).
struct SEC_StreamInfo {
    DVDOID m_VideoStreamID = 0;
    DVDOID m_AudioStreamID = 0;
    DVDOID m_SubtitleStreamID = 0;
};

// The subtitle shown (or edited) and the stream times of its lookup and fades (0 = none).
struct SEC_SubtitleParams {
    uint64_t mSubtitleProperty = 0;
    uint64_t mSubtitleClipProperty = 0;
    uint64_t mSubtitleTrackProperty = 0;
    uint64_t mSubtitleMarkerProperty = 0;
    uint64_t mMarkerButtonFolderID = 0;
    uint64_t mSubtitleStreamSwitchTime = ~uint64_t(0);
    uint64_t mCurrentSubtitleFadeInStartTime = 0;
    uint64_t mCurrentSubtitleFadeInEndTime = 0;
    uint64_t mCurrentSubtitleFadeOutStartTime = 0;
    uint64_t mCurrentSubtitleFadeOutEndTime = 0;
};

class VEZISubtitleEditorCompositor : public QAVRendererImpl,
                                     public MSDFrameTarget,
                                     public VEZISubtitleObjectHost,
                                     public QAVTextEditDelegate {
public:
    static constexpr uint64_t kAllOnes = ~uint64_t(0);

    // Editor mode: no canvas, no decoder, subtitle editing allowed.
    VEZISubtitleEditorCompositor();
    // Viewer mode (linear playback) on the canvas (may be null) with a decoder of its own.
    explicit VEZISubtitleEditorCompositor(QAVRenderCanvas* canvas);
    // Viewer mode with the given decoder.
    VEZISubtitleEditorCompositor(QAVRenderCanvas* canvas, std::shared_ptr<MSDPipelineAdapter> decoder);
    ~VEZISubtitleEditorCompositor() override;

    // The log aspect "VEZISubtitleEditorCompositor" takes its detail level from the user default
    // "VEZISubtitleEditorCompositorDebugLevel"; done once, by the first preview made.
    static void initialize();

    // ---- Wiring ----
    void setDecoder(std::shared_ptr<MSDPipelineAdapter> decoder);
    MSDPipelineAdapter* decoder() const { return m_MultiStreamDecoder.get(); }
    void setCanvas(QAVRenderCanvas* canvas) override;
    QAVRenderCanvas* canvas() const override { return m_canvas.get(); }
    QAVRenderCanvas* getCanvas() const { return m_canvas.get(); }
    void setProject(DVDProject* project) override;
    DVDProject* project() const override { return m_Project; }

    // ---- Content ----
    void setOID(DVDOID oid);
    void setOID(DVDOID oid, uint8_t languageIndex);
    bool _hasValidContent() const;
    VEZISize size() const override { return mEntityParams.mSize; }
    VEZISize overlaySize() const { return mEntityParams.mOverlaySize; }
    const QAViContentState& contentState() const { return *mContentState; }

    // ---- Playback (27 MHz) ----
    void play();
    void pause();
    void stop();
    int32_t playbackState() const { return m_PlaybackStateController.playbackState(); }
    bool isPlaying() const { return playbackState() == QAVPlaybackStateController::kPlaying; }
    uint64_t currentTime() const override { return m_PlaybackStateController.currentTime(); }
    uint64_t endTime() const { return m_PlaybackStateController.endTime(); }
    void setSpeed(float speed) { m_PlaybackStateController.setSpeed(speed); }
    int32_t getState() const { return 2; }
    int32_t scanPlayLPBStreamer(void* streamer, float speed) const
    {
        (void)streamer;
        (void)speed;
        return 22;
    }
    bool setCurrentTime(uint64_t time);
    bool setCurrentTime(uint64_t time, uint64_t end);
    bool setEndTime(uint64_t end);
    void setEndSCR(uint64_t end);
    // What playFromSCR answers when the decoder could not start; playback is then stopped again.
    static constexpr int32_t kPlaybackStartFailed = -1;
    // 0 once playback runs, kPlaybackStartFailed when its decoder could not start.
    int32_t playFromSCR(uint64_t time);
    int32_t playFromSCR(uint64_t time, uint64_t end);
    void beginScrubbing() override;
    void endScrubbing() override;
    bool inScrubbingSession() const { return mInScrubbingSession; }
    bool isAtEndOfStream() const override;
    // The decoder's callback for every decoded frame (its own thread).
    void processFrame(uint64_t scr) override;

    // ---- Streams ----
    int32_t setPreferredAngle(uint32_t stream);
    int32_t setPreferredAudioStream(uint32_t stream);
    int32_t setPreferredSubPictureStream(uint32_t stream);
    int32_t setPreferredAngle(uint32_t angle, uint32_t audioStream, uint32_t subPictureStream);
    bool streamChanged(DVDOID stream);
    void setShowsSingleField(bool flag);
    bool showsSingleField() const { return m_UseField; }
    const SEC_StreamInfo& streamInfo() const { return mStreamInfo; }

    // ---- Still frames and drawing ----
    int32_t _thumbnailAtSCR(uint64_t time);
    void setBackgroundAsset(DVDOID oid) { mBackgroundAssetOID = oid; }
    void setBackgroundAssetStartFrame(uint64_t time);
    void render() override;
    void redraw() override;
    void reshape() override;
    int32_t updateVideoBounds();
    void enableOnScreenRendering(bool enable) override;
    void setDisplayState(int32_t state) override;
    int32_t getDisplayState() const override { return m_DisplayState; }
    void setRenderingState(int32_t state) override;
    int32_t getRenderingState() const override { return m_renderingState; }
    void setSimulationDisplayMode(int32_t mode);
    void setSquarePixel(bool square);
    int32_t getSimulationDisplayMode() const { return m_SimulationDisplayMode; }
    void compositeOverlay() override;
    void tintOverlay() override;
    void flushOverlay() override;
    void _playOptimizedOverlayTinting();
    VEZICompositorStackInfo* insertOverlayLayer(VEZICompositeLayerBase* layer, VEZICompositeLayerBase* behind) override;
    void removeOverlayLayerByHandler(VEZICompositorStackInfo* handler) override;
    // Outlines over the picture (the viewer's safe areas); the caller keeps the drawing until it
    // removes it.
    void insertOverlayDrawing(VEZICompositeDrawing* drawing, VEZICompositeDrawing* behind) override;
    void removeOverlayDrawing(VEZICompositeDrawing* drawing) override;
    void refreshDrawing() override;
    void lock() override;
    void unlock() override;
    QImage readFrameBuffer() override;
    void setSuspendRefresh(bool suspend) override { m_SuspendRefresh = suspend; }
    bool suspendRefresh() const override { return m_SuspendRefresh; }
    void process() override {}
    void _buildLayerTextures();
    void _setDisplayGeometry();
    // The still layers of the graph (for the thumbnail makers and tests); none without content.
    const SEC_LayerSet& layerSet() const { return mLayerSet; }
    const SEC_EntityParams& entityParams() const { return mEntityParams; }
    const QAVLayerElementArray& layerElements() const { return mLayerElements; }

    // ---- What the preview shows at a time ----
    // The story entry covering the story time (0 when none), setting the entry's start and end.
    DVDOID _getStoryEntryForTime(uint64_t time);
    void _updateStoryEntry();
    void _updateCurrentVideoClip();
    void _setupVirtualVideoAssetAndRestart(bool restart);
    void _releaseVirtualVideoAsset();
    void _setupVirtualAudioAsset();
    void _updateTimeDuringPlayback(uint64_t time);
    void _renderRenderedTransitionAndPictureContentAt(uint64_t streamTime);
    bool _containsRenderedTransitionOrPictureContent() const
    {
        return m_CurrentClipIsVimoreel || m_CurrentClipIsRenderedTransition;
    }
    uint64_t streamTimeOf(uint64_t contentTime) const { return contentTime + m_ChapterPos - m_StoryEntryCurrentTime; }
    DVDOID currentStoryEntry() const { return m_CurrentStoryEntryOID; }
    uint64_t storyEntrySwitchTime() const { return m_StoryEntrySwitchTime; }
    uint64_t storyEntryCurrentTime() const { return m_StoryEntryCurrentTime; }
    uint64_t chapterPos() const { return m_ChapterPos; }
    uint64_t videoStreamSwitchTime() const { return m_VideoStreamSwitchTime; }
    bool currentClipIsPicture() const { return m_CurrentClipIsVimoreel; }
    bool currentClipIsRenderedTransition() const { return m_CurrentClipIsRenderedTransition; }
    DVDOID backgroundAsset() const { return mBackgroundAssetOID; }
    uint64_t backgroundAssetStartFrame() const { return mBackgroundAssetStartFrame; }
    bool backgroundNeedsRedraw() const { return m_BackgroundNeedsRedraw; }
    uint64_t frameCount() const { return m_FrameCount; }
    bool isLinearPlayback() const { return m_IsLinearPlayback; }
    const std::shared_ptr<DVDVirtualVideoAsset>& virtualVideoAsset() const { return m_VirtualVideoAsset; }
    const std::shared_ptr<DVDVirtualAudioAsset>& virtualAudioAsset() const { return m_VirtualAudioAsset; }
    // A frame tick is scheduled.
    bool frameTickPending() const;

    // The delay in seconds before the next frame tick: frame n is due at n frame durations from
    // the start; a late tick comes at once.
    static float frameTickDelay(uint64_t n, uint64_t frameDuration, uint64_t progress);

    // Used by the playback set-up of playFromSCR and beginScrubbing.
    class PlaybackSetupContext;
    // 0, or kPlaybackStartFailed (playback stopped again) when the decoder could not start.
    int32_t _setupPlaybackAt(uint64_t time, PlaybackSetupContext& context);
    int32_t _stopPlayback();

    // ---- Subtitles ----
    // Only forced subtitles show while the stream is hidden.
    void hideSubtitleStream(bool hide);
    bool subtitlesHidden() const { return m_HideSubtitles; }
    // Edits this subtitle (a subtitle info id); 0 ends editing.
    void setSubtitleProperty(DVDOID oid);
    DVDOID getSubtitleProperty() const override { return mSubtitleParams.mSubtitleProperty; }
    DVDOID getSubtitleClip() const { return mSubtitleParams.mSubtitleClipProperty; }
    DVDOID track() const { return mSubtitleParams.mSubtitleTrackProperty; }
    const SEC_SubtitleParams& subtitleParams() const { return mSubtitleParams; }
    // The overlay's fade at stream time s: 1 outside the fades, stepped by 62 thousandths inside.
    static float computeFade(uint64_t s, const SEC_SubtitleParams& params);
    void setFont(const QFont& font) override;
    void setColor(const QColor&) override {}
    void makeTextViewFirstResponder() { _setupSubtitleTextView(); }
    void handleEnterKey() override { endTextEditSession(); }
    bool endCurrentTextEditSession() { return endTextEditSession(); }
    VEZISubtitleTextView* currentEditor() const { return mCurTextView; }
    void selectAdjacentSubtitleClip(bool next) override;
    void controlTextDidChange(QObject* notification) override;
    bool endTextEditSession() override;
    // Dragging the subtitle's text (points in overlay coordinates, y from the top): a press inside the
    // text, the drags that follow, the release. The text moves once the pointer has gone 2 units.
    void _moveSubtitleTextWithEvent(QPointF start);
    void _moveSubtitleTextDragged(QPointF point);
    void _moveSubtitleTextEnded() { m_MovingText = false; }
    // The subtitle's text rectangle in overlay coordinates (y from the top), for editing or not.
    QRectF _getTextBoundsWithMinWidthIsEditing(bool editing) const;
    // The button objects of the shown subtitle's marker.
    const std::vector<std::unique_ptr<VEZISubtitleEditorSPButtonObject>>& buttonObjects() const { return mButtons; }
    DVDOID keyButtonOID() const { return m_KeyButtonOID; }
    VEZISubpictureOverlayManager* overlayManager() const { return mOverlayManager.get(); }
    const std::array<uint32_t, 16>& colorPalette() const { return m_ColorPalette; }

    // ---- What the subtitle's buttons ask ----
    QSizeF hostOverlaySize() const override { return {mEntityParams.mOverlaySize.width, mEntityParams.mOverlaySize.height}; }
    DVDOID getMenuHighlightInfoID() const override { return m_HighlightInfoOID; }
    void setKeyButtonOID(DVDOID oid) override { m_KeyButtonOID = oid; }
    void deselectAllButtons() override;
    // Simulation highlights: one button shown activated or selected (forced, the model unchanged),
    // and it becomes the key button; an id without a button object only sets the key button.
    void setButtonActive(uint64_t buttonOID) override;
    void setButtonSelect(uint64_t buttonOID) override;
    void _deactivateAllButtons();
    QWidget* canvasView() const override;
    // Copies the selected marker buttons moved by offset and selects the copies (the last one the
    // key button); false, changing nothing, when the track's button limit would be passed.
    bool duplicateSelectionWithOffset(QPointF offset) override;
    void moveSelectionBy(double dx, double dy) override;
    // Rebuilds the tooltip and cursor areas of the buttons on the canvas view (unless refresh is
    // suspended): one tooltip per button frame outside simulation, the navigation sockets' cursors.
    void resetCursorRects() override;
    const VEZISubtitleViewRegions* viewRegions() const { return m_ViewRegions.get(); }
    void drawButtonsIntoContext(QPainter* context, bool ignoreSelectSetting,
                                VEZISubpictureOverlayManager* overlayManager) override;

    // ---- Editing the subtitle's buttons ----
    // Mouse input of the canvas view, in picture coordinates (y from the top): a press (down) or a
    // release, each with its modifiers and click count. A press starts one gesture (a button's own
    // handling, a click or a drag on the video, moving the text); the drags that follow go to
    // mouseDragged and the release ends the gesture.
    // event is the view's own mouse event when there is one: a duplicating press watches the drag
    // that follows it in the view.
    void processMouse(QPointF point, bool down, Qt::KeyboardModifiers modifiers, int clickCount = 1,
                      const QMouseEvent* event = nullptr);
    void mouseDragged(QPointF point, Qt::KeyboardModifiers modifiers);
    void _mouseDown(QPointF point, Qt::KeyboardModifiers modifiers);
    void _mouseUp(QPointF point) { (void)point; }
    void _startRubberBand(bool shift);
    void _drawNavigationLink(QPointF to);
    void _removeNavigationLink();
    bool _startNewButton();
    // Starts dragging the selected buttons from a press at start (the button objects ask for it).
    void dragSelection(QPointF start);
    // Starts dragging a navigation link out of the button's socket (1 up, 2 down, 3 left, 4 right).
    void buttonNavigationDragWithEvent(QPointF start, DVDOID button, int32_t socket);
    // The gesture under way, for the view and tests.
    enum class Gesture { None, ButtonObject, BackgroundPress, BackgroundDrag, RubberBand, NewButton, TextMove,
                         SelectionDrag, NavigationDrag };
    Gesture currentGesture() const { return m_Gesture; }
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event) { (void)event; }
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    bool showNavigationCursor() const { return m_ShowNavigationCursor; }
    // The selected button objects, topmost first.
    std::vector<VEZISubtitleEditorSPButtonObject*> getSelection() const;
    bool hasSelection() const;
    QRectF calcSelectionRect() const;
    void selectAllButtons();
    void selectionChanged() override;
    DVDOID buttonHit(QPointF point) const;
    void deleteSelection();
    bool duplicateSelection(bool withOffset);
    VEZISubtitleEditorSPButtonObject* _getButtonByOID(DVDOID oid) const;
    void _deleteButtonWithOID(DVDOID oid);
    const std::vector<std::unique_ptr<VEZISubtitleEditorSPButtonObject>>& getContents() const { return mButtons; }
    void setButtonOutlinesVisible(bool visible) override;
    bool getButtonOutlinesVisible() const override { return m_IsButtonOutlinesVisible; }
    // Tells the delegate of the click a moment later; a second click before then cancels it.
    void broadcastPreviewButtonClick(DVDOID button) override;
    // A double click on a button with a jump target: a hit for the canvas's event dispatch.
    void registerHitFor(DVDOID button) override;
    static constexpr int kPreviewButtonClickDelayMs = 1000;
    bool previewButtonClickPending() const;
    void setDelegate(VEZIPreviewDelegate* delegate) { mDelegate = delegate; }
    VEZIPreviewDelegate* delegate() const { return mDelegate; }
    void setAlignmentController(std::shared_ptr<VEZIAlignmentController> controller);
    VEZIAlignmentController* getAlignmentController() const override { return m_AlignmentController.get(); }
    void showDropHighlightByOID(DVDOID, bool) {}
    void dropHighlightReset() {}
    void showDropHighlight(bool) {}
    // The overlay drawings of a rubber band under way (outline, fill); none otherwise.
    std::pair<VEZICompositeRect*, VEZICompositeRect*> rubberBandDrawings() const;
    // The overlay drawings of a navigation link under way (the black edge, the line over it); none
    // otherwise.
    std::pair<VEZICompositeLine*, VEZICompositeLine*> navigationLinkDrawings() const;

    // ---- Following the model ----
    // Stops every observation for good and ends the editing: called before the preview goes, so no
    // notification reaches it afterwards. Safe to call more than once.
    void tearDown();
    // What the model's changes made the preview do, counted for the editors' instruments and tests.
    struct RedrawCounts {
        uint64_t compositeOverlay = 0;
        uint64_t render = 0;
        uint64_t layerGraphBuilds = 0;
        uint64_t buttonRebuilds = 0;
        uint64_t displayGeometry = 0;
        uint64_t stills = 0;
        uint64_t videoReloads = 0; // virtual video assets built for the decoder
    };
    const RedrawCounts& redrawCounts() const { return m_RedrawCounts; }
    void _observeUntargetedNotifications();
    void _removeUntargetedObservers();
    void _addProjectAndClassObservers();
    void _removeProjectAndClassObservers();
    void _addPropertyChangedObserver();
    void _remPropertyChangedObserver();
    void _addSubtitleObservers();
    void _removeSubtitleObservers(bool forGood);
    void _addMarkerAndHighlightObservers();
    void _removeMarkerAndHighlightObservers();
    void _addClipAndTrackArrayObserverForOID(DVDOID clip);
    void _removeClipAndTrackArrayObserverForOID(DVDOID clip);
    void _showSingleFieldPreviewChanged(const Platform::Notification& note);
    void _contentPropertyChange(const Platform::Notification& note);
    void _handleDiscPropertyChanged(const Platform::Notification& note);
    void _handleColorPaletteChanged(const Platform::Notification& note);
    void _handleColorInfoChanged(const Platform::Notification& note);
    void _handleHighlightInfoChanged(const Platform::Notification& note);
    void _subtitleChanged(const Platform::Notification& note);
    void _subtitleClipChanged(const Platform::Notification& note);
    void _subtitleTrackChanged(const Platform::Notification& note);
    void _subtitleTrackMarkerAdded(const Platform::Notification& note);
    void _subtitleTrackMarkerDeleted(const Platform::Notification& note) { (void)note; }
    void _subtitleMarkerButtonAdded(const Platform::Notification& note);
    void _subtitleMarkerButtonDeleted(const Platform::Notification& note);
    void _subtitleClipWasDeleted(const Platform::Notification& note);
    void _trackWasDeleted(const Platform::Notification& note);
    void _encodedAssetWillChange(const Platform::Notification& note);
    void _encodedAssetDidChange(const Platform::Notification& note);
    void _encodedAssetFinishedParsing(const Platform::Notification& note);
    // The virtual video asset built again after a re-encode, and playback or scrubbing resumed as
    // they were when the change was announced.
    void _reloadAfterEncodedAssetChange();
    void _deleteSubtitleClip(DVDOID clip);
    void _updateMarker(DVDOID marker);
    void _onAspectRatioChange(DVDOID oid);
    void _onResolutionChange(DVDOID oid);

private:
    void _setInitialState();
    void _internalDecoderCreate();
    void _updateContent(DVDOID oid);
    void _buildLayerGraph(DVDOID oid);
    void _destroyLayerGraph();
    void _drawFrame();
    void _stopPipeline();
    void _removeStreamingLayer();
    void _updateSubtitleOverlay();
    void _applySubtitleFadeAt(uint64_t streamTime);
    void _readSubtitlePropertiesFromDO();
    void _refreshTextBoxAndContent();
    void _setupSubtitleTextView();
    void _setSubtitleLayoutManagerColors();
    void _drawSubtitleIntoOverlay(DVDOID subtitle, DVDOID track);
    void _readSubtitleColors(DVDOID subtitle, DVDOID track, DVDOID marker);
    void _makeButtonObjects(DVDOID marker);
    void _releaseButtonObjects();
    void _thumbnailWhenScrubbingAt(uint64_t time);
    void _thumbnailWhenNotScrubbingAt(uint64_t time);
    // Whether a slide's own transition is rendered at the stream time of a track or slideshow.
    bool _slideTransitionIsRenderedAt(uint64_t streamTime) const;
    void _drawAudioPlayingImage();
    void eraseBackground();
    uint64_t clampedThumbnailTime(uint64_t time) const;
    uint64_t contentLength() const;
    DVDOID storyOID() const;
    DVDOID trackOfContent() const;
    void setStackInfoVisibility(bool background, bool transition, bool streaming);

    DVDProject* m_Project = nullptr;
    std::unique_ptr<VEZICompositeManager> m_CompositeManager;
    QAVLayerElementArray mLayerElements;
    int32_t m_SimulationDisplayMode = 2;
    int32_t m_renderingState = 0;
    int32_t m_DisplayState = 0;
    bool m_IsButtonOutlinesVisible = true;
    DVDOID mBackgroundAssetOID = 0;
    uint64_t mBackgroundAssetStartFrame = 0;
    int32_t m_DecoderStreamID = 0;
    bool m_BackgroundNeedsRedraw = false;
    bool m_CurrentClipIsVimoreel = false;
    bool m_CurrentClipIsRenderedTransition = false;
    uint64_t m_FrameCount = 0;
    QAVRenderCanvasRef m_canvas;
    bool m_OnScreenRenderingEnabled = true;
    std::array<uint32_t, 16> m_ColorPalette {};
    std::shared_ptr<MSDPipelineAdapter> m_MultiStreamDecoder;
    bool m_IsLinearPlayback = false;
    uint8_t m_LanguageIndex = 0;
    bool m_SuspendRefresh = false;
    uint64_t m_VideoStreamSwitchTime = 0;
    DVDOID m_CurrentStoryEntryOID = 0;
    uint64_t m_StoryEntrySwitchTime = kAllOnes;
    uint64_t m_StoryEntryCurrentTime = 0;
    uint64_t m_ChapterPos = 0;
    SEC_StreamInfo mStreamInfo;
    bool m_UseField = false;
    std::shared_ptr<DVDVirtualVideoAsset> m_VirtualVideoAsset;
    std::shared_ptr<DVDVirtualAudioAsset> m_VirtualAudioAsset;
    QAVPlaybackStateController m_PlaybackStateController;
    std::unique_ptr<VEZISubpictureOverlayManager> mOverlayManager;
    std::shared_ptr<QAVStreamingLayer> mBackgroundStreamingObject;
    std::shared_ptr<VEZIOpenGLStackInfo> mBackgroundStreamingObjectStackInfo;
    SEC_EntityParams mEntityParams;
    SEC_LayerSet mLayerSet;
    std::unique_ptr<QAViContentState> mContentState;
    bool mInScrubbingSession = false;
    // The next frame tick: a single-shot timer on the main thread, stopped to cancel it.
    std::unique_ptr<QTimer> mFrameTick;
    // Subtitles.
    SEC_SubtitleParams mSubtitleParams;
    bool m_HideSubtitles = false;
    DVDOID m_ColorPaletteOID = 0;
    DVDOID m_ColorInfoOID = 0;
    DVDOID m_HighlightInfoOID = 0;
    DVDOID m_KeyButtonOID = 0;
    std::vector<std::unique_ptr<VEZISubtitleEditorSPButtonObject>> mButtons;
    std::unique_ptr<VEZISubtitleViewRegions> m_ViewRegions;
    VEZISubtitleTextView* mCurTextView = nullptr;
    std::unique_ptr<QTextDocument> mCurTextStorage;
    std::unique_ptr<VEZISubtitleLayoutManager> m_SubtitleLayoutManager;
    bool m_InTextDidChangeNotification = false;
    bool m_MovingText = false;
    bool m_TextMoveStarted = false;
    QPoint m_TextMoveStart;
    QPoint m_TextMoveLast;
    // Button editing.
    Gesture m_Gesture = Gesture::None;
    QPointF m_GestureStart;
    QPointF m_GestureLast;
    QRectF m_GestureRect;
    DVDOID m_GestureTarget = 0;
    int32_t m_GestureSocket = 0;
    bool m_GestureShift = false;
    std::vector<DVDOID> m_RubberBandKept;
    std::shared_ptr<VEZICompositeRect> m_RubberBandOutline;
    std::shared_ptr<VEZICompositeRect> m_RubberBandFill;
    std::shared_ptr<VEZICompositeLine> m_NavigationLinkEdge;
    std::shared_ptr<VEZICompositeLine> m_NavigationLink;
    DVDOID m_GestureButtonID = 0;
    bool m_GestureMoving = false;
    QRectF m_GestureRectCurrent;
    bool m_ShowNavigationCursor = false;
    VEZIPreviewDelegate* mDelegate = nullptr;
    std::shared_ptr<VEZIAlignmentController> m_AlignmentController;
    std::unique_ptr<QTimer> m_PreviewButtonClick;
    // Model observation.
    bool m_TornDown = false;
    Platform::ObserverToken m_SingleFieldObserver;
    bool m_ContentObserved = false;
    DVDOID m_ObservedDisc = 0;
    DVDOID m_ObservedContent = 0;
    DVDOID m_ObservedClipFolder = 0;
    DVDOID m_ObservedTrackFolder = 0;
    DVDOID m_ObservedMarkerFolder = 0;
    std::vector<DVDOID> m_ObservedColorInfos;
    int32_t _decoderStateDuringEncodedAssetNotification = 0;
    // A previewed asset whose new encoded stream is still being parsed: the reload waits for it.
    std::weak_ptr<DVDVideoAsset> m_AssetAwaitingParse;
    RedrawCounts m_RedrawCounts;
    Platform::ObserverGroup m_observers{this};
};

// A playback set-up for one call of _setupPlaybackAt: continuous (from playFromSCR) or scrubbing
// (from beginScrubbing, the decoder placed in pause).
class VEZISubtitleEditorCompositor::PlaybackSetupContext {
public:
    PlaybackSetupContext(MSDPipelineAdapter* decoder, int32_t state) : mDecoder(decoder), mState(state) {}
    virtual ~PlaybackSetupContext() = default;
    virtual void setupAudio(VEZISubtitleEditorCompositor& compositor) = 0;
    int32_t getState() const { return mState; }
    void primeDecoderForPlayback(uint64_t time);
    // 0, or non-zero when the decoder could not start.
    virtual int32_t startDecoder() = 0;
    int32_t getStreamCount() const { return mStreamCount; }
    const _StreamConfig* getStreamConfig() const { return mStreamConfig; }

protected:
    MSDPipelineAdapter* mDecoder;
    const _StreamConfig* mStreamConfig = nullptr;
    int32_t mStreamCount = 0;
    int32_t mState;
};

class ContinuousPlaybackSetupContext : public VEZISubtitleEditorCompositor::PlaybackSetupContext {
public:
    explicit ContinuousPlaybackSetupContext(MSDPipelineAdapter* decoder)
        : PlaybackSetupContext(decoder, QAVPlaybackStateController::kPlaying)
    {
    }
    void setupAudio(VEZISubtitleEditorCompositor& compositor) override { compositor._setupVirtualAudioAsset(); }
    int32_t startDecoder() override;
};

class ScrubbingPlaybackSetupContext : public VEZISubtitleEditorCompositor::PlaybackSetupContext {
public:
    explicit ScrubbingPlaybackSetupContext(MSDPipelineAdapter* decoder)
        : PlaybackSetupContext(decoder, QAVPlaybackStateController::kPaused)
    {
    }
    void setupAudio(VEZISubtitleEditorCompositor&) override {}
    int32_t startDecoder() override;
    void startDecoderWithoutVirtualVideoAsset(VEZISubtitleEditorCompositor&, uint64_t) {}
};
