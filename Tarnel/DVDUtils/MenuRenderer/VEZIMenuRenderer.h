// The menu renderer: shows one menu of one project as a layer-engine stack of menu-renderer layers,
// bottom to top the background streaming layer (motion backgrounds), the background still layer, the
// layers of every button, text object and drop zone in the menu's button order, and the subpicture
// overlay layer, always on top.
//
// In the menu editor and the simulator it draws into a render canvas through its own compositor (the
// OpenGL back end); made with initWithForExport it renders offscreen for the compilers and for menu
// thumbnails, installs no model observers and never draws into a canvas.
//
//   VEZIMenuRenderer renderer(canvas);
//   renderer.setMenu(menuID, project);     // builds the stack from the model
//   renderer.render();
//   renderer.setMenu(0, project);          // unloads
//
// Menu coordinates run y-down in pixels of the menu's resolution; they meet the engine's units only in
// the stack's coordinate system. Times are 27 MHz counts from the menu's motion start. Main thread
// only; the compositor's recursive lock (lock, lockAndFinish, unlock) guards the stack against the
// decoder's callback thread.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Runtime/NotificationCenter.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DVDAudioAsset;
class DVDMessage;
struct EncodingParams;
struct YUVFrameWorld;
class DVDVideoAsset;
class MSDPipelineAdapter;
class QTimer;
class VEZIMenuRendererStreamClient;
class VEZIMenuRendererStreamingClient;
struct _StreamConfig;
class QAVMenuExportState;
class QAVPlaybackStateController;
class QAVRenderCanvas;
class SXStackHandleClass;
class VEZICompositeManager;
class VEZIMenuRendererButton;
class Aligner;
class VEZICompositeDrawing;
class VEZICustomLayoutManager;
class VEZIMenuRendererLayer;
class VEZISubpictureOverlayManager;
class VEZIMenuGesture;
class VEZIMenuGestureUndoStep;
class VEZIMenuCursorTracker;
class VEZIMenuPreviewController;
struct VEZIMenuEvent;
struct VEZIMenuRendererGestures;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class QAVXNSTextView;
namespace Platform {
class GLContextInterface;
class HeadlessGLContext;
} // namespace Platform

// The menu's size (pixels of its resolution) and one frame of it in 27 MHz counts.
struct MR_EntityParams {
    VEZISize mSize;
    uint64_t mFrameDuration = 0;
};

// The menu's drop shadow, handed to every button.
struct ShadowInfo {
    QColor color;
    int32_t radius = 0;
    float offset = 0;
    float angle = 0; // turns
    double opacity = 0;
};

// Whether the buttons' content layers use the picture's alpha channel; read from the user default
// "VEZIEnableButtonAlphaChannel" (true when absent) whenever a renderer takes its initial state.
extern bool gEnableButtonAlphaChannel;

class VEZIMenuRenderer : public QAVRendererImpl {
public:
    // A renderer without a canvas (an editor gives it one later).
    VEZIMenuRenderer();
    // A renderer that draws into the canvas (retained).
    explicit VEZIMenuRenderer(QAVRenderCanvas* canvas);
    // The offscreen renderer of the compilers and menu thumbnails: rendering state export, display
    // state background only, outlines hidden.
    static std::unique_ptr<VEZIMenuRenderer> initWithForExport();
    ~VEZIMenuRenderer() override;

    // ---- Canvas ----
    void setCanvas(QAVRenderCanvas* canvas) override;
    QAVRenderCanvas* canvas() const override { return m_canvas; }

    // ---- Menu ----
    // Loads the menu (0 unloads) in the project's current language.
    void setMenu(uint64_t menuOID, DVDProject* project);
    void setMenu(uint64_t menuOID, DVDProject* project, uint32_t languageIndex);
    // Loading the menu already loaded only shows its start point again.
    void setMenu(uint64_t menuOID, DVDProject* project, uint32_t languageIndex, uint64_t defaultButton);
    uint64_t menu() const { return m_MenuOID; }
    DVDProject* project() const override { return m_Project; }
    uint32_t getMenuLanguageIndex() const { return m_CurrentLanguageIndex; }
    uint64_t getMenuHighlightInfoID() const { return m_HighlightInfoOID; }
    bool isLayeredMenu() const { return m_IsLayeredMenu; }
    VEZISize size() const override { return mMenuParams.mSize; }
    void _setMenuRenderingSize(VEZISize size) { mMenuParams.mSize = size; }
    uint64_t frameDuration() const { return mMenuParams.mFrameDuration; }
    uint64_t loopDuration() const override { return m_LoopDuration; }
    uint64_t duration() const override { return m_MenuDuration; }
    const ShadowInfo& getShadowInfo() const { return m_ShadowInfo; }
    SXStackHandleClass* getStackHandleClass() const { return mStackHandle.get(); }
    int32_t getMinLayerIndex() const { return 1; }
    int32_t getMaxLayerIndex() const;
    const std::vector<std::unique_ptr<VEZIMenuRendererButton>>& getContents() const { return m_MenuButtons; }
    bool useRGBAForPatch() const { return true; }
    uint64_t keyButtonOID() const { return m_KeyButtonOID; }
    // Also shows the key button's font in the font panel.
    void setKeyButtonOID(uint64_t button);
    void setButtonSelect(uint64_t buttonOID) override;
    bool isComplexNotificationInProgress() const { return m_ComplexNotificationInProgress; }
    bool isPlaying() const { return mTimeRunning; }
    bool isActive() const { return mActive; }
    uint64_t currentTime() const override;

    // Layers of the stack, for the stack's readers (tests, the menu-render tool).
    VEZIMenuRendererLayer* backgroundLayer() const { return m_BackgroundMediaLayer.get(); }
    VEZIMenuRendererLayer* overlayLayer() const { return m_SubpictureOverlayLayer.get(); }
    VEZISubpictureOverlayManager* overlayManager() const { return m_SubpictureOverlayManager.get(); }
    // The packed background colour the stack was given (alpha << 24 | red << 16 | green << 8 | blue).
    static uint32_t packedMenuBackgroundColor();

    // ---- Views and visibility ----
    void setDisplayState(int32_t state) override;
    int32_t getDisplayState() const override { return m_menuDisplayState; }
    void setRenderingState(int32_t state) override;
    int32_t getRenderingState() const override { return m_renderingState; }
    void setButtonOutlinesVisible(bool visible) override;
    bool getButtonOutlinesVisible() const override { return m_IsButtonOutlineVisible; }
    void setOverlayVisible(bool visible) override;
    void setBackgroundLayersVisible(bool visible) override;
    bool getBackgroundLayersVisible() const override { return m_BackgroundVisible; }
    void enableOnScreenRendering(bool enable) override;
    void activate();
    void deactivate();

    // ---- Drawing ----
    void render() override;
    void process() override;
    void reshape() override;
    // The compositor's call back: draws the stack into the canvas.
    void redraw() override;
    QImage readFrameBuffer() override;
    void lock() override;
    void unlock() override;
    void lockAndFinish() override;
    void compositeOverlay() override;
    void drawButtonsIntoContext(QPainter* context, bool ignoreSelectSetting,
                                VEZISubpictureOverlayManager* overlayManager) override;

    // ---- Refresh suspension (one flag; every holder saves and restores it) ----
    bool suspendRefresh() const override { return m_SuspendRefresh; }
    void setSuspendRefresh(bool suspend) override { m_SuspendRefresh = suspend; }

    // ---- Export ----
    // The loaded menu drawn offscreen at its own size, upright (host-order premultiplied ARGB); a null
    // image without a menu or without OpenGL.
    QImage exportStillImage(uint64_t atTime);
    // (Menu thumbnails answer full renders through RendererRegistry::registerAsStillRenderer.)

private:
    struct ExportTag {};
    explicit VEZIMenuRenderer(ExportTag);

    void _setInitialState();
    void _preLoadMenu();
    void _postLoadMenu();
    void _loadMenu(uint64_t menuOID, DVDProject* project, uint32_t languageIndex, uint64_t defaultButton);
    void _unloadMenu();
    void _readMenuFromDO();
    void _createLayerStack();
    void _newLayerStack();
    void _deleteLayerStack();
    void _setupLayerStackBackgroundColor();
    void _createOverlayLayers();
    void _deleteOverlayLayers();
    void _setOverlayImageOID(uint64_t assetOID);
    void _setBackground(uint64_t assetOID);
    void _deleteBackgroundLayers();
    void _setDisplayAndClipRects();
    void _setupCanvasAndRender(bool render);
    void _doRender();
    void _clearBackground();
    void _loadStartPoint();
    void _stopTime();
    void _releaseButtons();
    std::shared_ptr<DVDResolutionSpec> _resolutionSpec() const;
    // The output context the stack draws into: the canvas's, or the export renderer's own.
    Platform::GLContextInterface* outputContext();
    int32_t outputOrientation() const;

    friend void reshape(VEZIMenuRenderer* renderer, bool render);

    QAVRenderCanvas* m_canvas = nullptr;
    std::unique_ptr<VEZICompositeManager> m_CompositeManager;
    std::unique_ptr<Platform::GLContextInterface> m_CanvasContext;
    DVDProject* m_Project = nullptr;
    uint64_t m_MenuOID = 0;
    uint64_t m_MenuArrayOID = 0;
    uint32_t m_CurrentLanguageIndex = 0;
    bool m_OnScreenRenderingEnabled = true;
    uint64_t m_ColorPaletteOID = 0;
    uint64_t m_HighlightInfoOID = 0;
    std::vector<std::unique_ptr<VEZIMenuRendererButton>> m_MenuButtons;
    uint64_t m_KeyButtonOID = 0;
    std::unique_ptr<SXStackHandleClass> mStackHandle;
    bool mActive = false;
    bool mTimeRunning = false;
    int32_t m_menuDisplayState = kDisplayBackgroundAndOverlay;
    int32_t m_renderingState = kRenderingNormal;
    bool m_IsButtonOutlineVisible = true;
    bool m_IsLayeredMenu = false;
    bool m_Is16X9OutputSize = false;
    uint64_t m_LoopDuration = 0;
    uint64_t m_MenuDuration = 0;
    uint64_t m_BackgroundAssetID = 0;
    uint64_t m_BackgroundAssetTime = 0;
    std::unique_ptr<VEZIMenuRendererLayer> m_BackgroundMediaLayer;
    bool m_BackgroundVisible = true;
    QImage m_ThumbnailImage; // the background still's pixels (the still layer reads them)
    int32_t m_colorBytesPerRow = 0;
    bool m_SubpictureOverlayLayerVisible = true;
    std::unique_ptr<VEZIMenuRendererLayer> m_SubpictureOverlayLayer;
    std::vector<uint32_t> m_SubpictureOverlayLayerMemory;
    std::unique_ptr<VEZISubpictureOverlayManager> m_SubpictureOverlayManager;
    bool m_ComplexNotificationInProgress = false;
    bool m_RestartPlayback = false;
    bool m_SuspendRefresh = false;
    bool m_UseField = false;
    ShadowInfo m_ShadowInfo;
    std::unique_ptr<QAVPlaybackStateController> m_PlaybackStateController;
    MR_EntityParams mMenuParams;
    std::unique_ptr<QAVMenuExportState> mExportState;
    // The export renderer's own offscreen context, made at the menu's size when a still is asked for.
    std::unique_ptr<Platform::HeadlessGLContext> mExportContext;
    // While an editor's or the simulator's renderer draws a thumbnail: the context it draws into.
    std::unique_ptr<Platform::HeadlessGLContext> mThumbnailContext;
    bool mEngineOpened = false;

public:
    // ---- Editing in the view: selection and arrangement ----
    bool hasSelection() const;
    // The selected buttons, front-most first.
    std::vector<VEZIMenuRendererButton*> getSelection() const;
    QAVRect calcSelectionRect() const;
    void selectButton(VEZIMenuRendererButton* button, bool extend);
    void deselectButton(VEZIMenuRendererButton* button);
    void selectAllButtons();
    void deselectAllButtons();
    void selectionChanged();
    void setButtonActive(uint64_t buttonOID) override;
    uint64_t buttonHit(const QPointF& point) const;
    void broadcastPreviewButtonClick(uint64_t buttonOID);
    void setPreviewController(VEZIMenuPreviewController* controller);
    void moveSelectionBy(float dx, float dy);
    void sendSelectionToFront();
    void sendSelectionToBack();
    void sendSelectionForward();
    void sendSelectionBackward();
    bool duplicateSelection(bool useOffset);
    bool duplicateSelectionWithOffset(const QPointF& offset);
    void deleteSelection();
    void convertButton(uint64_t buttonOID);
    void setFont(const QFont& font) override;
    void setColor(const QColor& color) override;
    void setGridActive(bool active) { m_GridActive = active; }
    bool isGridActive() const { return m_GridActive; }
    // Each coordinate truncated, then to the nearer multiple of 20 (a remainder of 10 goes down).
    static VEZIPoint alignCoordinateToGrid(const VEZIPoint& point);
    // Brings the buttons in line with the model's button list: new ones are built, gone ones
    // released, and the layers follow the list's order.
    void reloadButtonsFromModel();

    // ---- Editing in the view: mouse and keys ----
    // The view's left-button press, double click, move and release.
    void handleMouseEvent(QMouseEvent* event);
    bool processMouse(const QPointF& point, bool mouseDown, const VEZIMenuEvent& event);
    void mouseDragged(const VEZIMenuEvent& event);
    void mouseReleased(const VEZIMenuEvent& event);
    void beginGesture(std::shared_ptr<VEZIMenuGesture> gesture);
    void endGesture(const VEZIMenuGesture* gesture);
    VEZIMenuGesture* currentGesture() const { return m_Gesture.get(); }
    // Moves the selection with the mouse from the press on; onEnd runs when the mouse goes up.
    void dragSelection(const VEZIMenuEvent& mouseDown, std::function<void()> onEnd = {});
    void buttonNavigationDragWithEvent(const VEZIMenuEvent& mouseDown, uint64_t button, int32_t socket);
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event);
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    bool showNavigationCursor() const { return m_ShowNavigationCursor; }
    void resetCursorRects();
    void resetTooltipRects();
    uint32_t cursorRectsResets() const { return m_CursorRectsResets; }
    VEZIMenuCursorTracker* cursorTracker() const { return m_CursorTracker.get(); }
    Qt::CursorShape cursorAt(const QPointF& point) const;
    QString toolTipAt(const QPointF& point) const;

    // ---- Editing in the view: the in-place text edit session ----
    // A call from outside that may reach a button (an event of the view, a callback of an edit field):
    // a button that leaves the model meanwhile is kept until the outermost call has returned.
    class EventScope {
    public:
        explicit EventScope(VEZIMenuRenderer* renderer) : m_renderer(renderer) { ++m_renderer->m_EventDepth; }
        ~EventScope()
        {
            // The layers of the buttons let go leave the picture too.
            if (--m_renderer->m_EventDepth == 0 && m_renderer->_releaseRetiredButtons())
                m_renderer->render();
        }
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        VEZIMenuRenderer* m_renderer;
    };
    bool beginTextEditSession(VEZIMenuRendererButton* object);
    bool endCurrentTextEditSession();
    VEZIMenuRendererButton* currentTextEditingButton() const { return m_CurTextEditingButton; }
    // Runs change, a keystroke's change of the model in the running edit session, in the session's
    // one undo step ("Typing"): everything typed from the session's start to its end undoes at once.
    void typingStep(const std::function<void()>& change);
    QWidget* currentEditor() const;
    // The renderer's own floating field at a point: its first character makes a text object there.
    void _beginMenuTextEditSession(const QPointF& point);
    bool endTextEditSession();

private:
    friend struct VEZIMenuRendererGestures;
    enum ReorderCommand : int32_t { kToFront, kToBack, kForward, kBackward };
    uint64_t _nextKeyButtonOID(const VEZIMenuRendererButton* button) const;
    void _reorderSelection(int32_t command);
    void _resortButtonLayers();
    VEZIMenuRendererButton* _buttonWithOID(uint64_t oid) const;
    void _reportTooManyButtons(int32_t aspectRatio, uint32_t limit);
    // Each copy a duplication made (with its source) named after its own button number where the
    // model numbered it after the first free number instead.
    void nameCopiesAfterTheirNumbers(const std::vector<std::pair<uint64_t, uint64_t>>& copies);
    void mouseDown_(const QPointF& point, const VEZIMenuEvent& event);
    void mouseUp_(const QPointF& point, const VEZIMenuEvent& event);
    void _emptySpaceClick(const VEZIMenuEvent& press);
    void _createTextObjectAt(const QPointF& point);
    void _startDrawing(const VEZIMenuEvent& press, const VEZIMenuEvent& threshold);
    float _viewScale() const;
    // Whether any went.
    bool _releaseRetiredButtons();
    // A button the model no longer lists: its edit field closes now, the button itself waits among the
    // retired ones for the outermost event to end (see EventScope).
    void _retireButton(std::unique_ptr<VEZIMenuRendererButton> button);
    // Closes the floating field without making a text object of it.
    void _closeMenuTextField();
    void _menuTextFieldDidChange();

    bool m_GridActive = false;
    bool m_IsResortingButtons = false;
    bool m_ShowNavigationCursor = false;
    uint32_t m_CursorRectsResets = 0;
    int32_t m_EventDepth = 0;
    std::shared_ptr<VEZIMenuGesture> m_Gesture;
    // The undo step of the press being handled, for the gesture it starts.
    std::shared_ptr<VEZIMenuGestureUndoStep> m_PressUndoStep;
    VEZIMenuPreviewController* m_PreviewController = nullptr;
    std::shared_ptr<bool> m_PreviewControllerGuard = std::make_shared<bool>(false);
    VEZIMenuRendererButton* m_CurTextEditingButton = nullptr;
    bool m_RendererTextEditing = false;
    uint64_t m_TextEditSessionKey = 0; // the running session's undo key
    std::shared_ptr<QAVXNSTextView> m_MenuTextField;
    QPointF m_MenuTextFieldPoint;
    // Buttons that left the model while one of them may still be on the call stack.
    std::vector<std::unique_ptr<VEZIMenuRendererButton>> m_RetiredButtons;
    // Sets the cursor of the canvas's widget by region as the mouse moves over it (none without one).
    void _updateCursorTracker();
    std::unique_ptr<VEZIMenuCursorTracker> m_CursorTracker;
    // ---- Motion playback and background media (VEZIMenuRendererMotion.cpp) ----
public:
    // The decoder the renderer plays motion through (kept); the renderer becomes its frame target.
    void setDecoder(std::shared_ptr<MSDPipelineAdapter> decoder);
    void setDecoder(MSDPipelineAdapter* decoder) override;
    MSDPipelineAdapter* multiStreamDecoder() const { return m_MultiStreamDecoder.get(); }
    // False when the menu's decoder could not start: playback is then stopped again. True also when
    // there is nothing to start (rendering off screen, a scrubbing session, no menu).
    bool startPlayback();
    bool startPlaybackWithTime(uint64_t time);
    void stopPlayback();
    void pause();
    void pausePlaybackWithTime(uint64_t time);
    void play();
    void stop();
    int32_t playbackState() const;
    uint64_t endTime() const;
    void setSpeed(float speed);
    bool setCurrentTime(uint64_t time);
    bool setCurrentTime(uint64_t time, uint64_t endTime);
    bool setEndTime(uint64_t endTime);
    bool isAtEndOfStream() const override;
    void correctLoopPointIfNecessary() override;
    void beginScrubbing() override;
    void endScrubbing() override;
    bool isInScrubbingSession() const { return m_IsInScrubbingSession; }
    // A decoded stream for the asset at the size, shown by the client; none when the decoder refuses it.
    std::shared_ptr<VEZIMenuRendererStreamingClient> addVideoStream(const std::shared_ptr<DVDVideoAsset>& asset,
                                                                    VEZISize imageSize, bool useOriginal,
                                                                    int32_t pixelFormat, int32_t displayMode,
                                                                    VEZIMenuRendererStreamClient* client);
    void removeVideoStream(const std::shared_ptr<VEZIMenuRendererStreamingClient>& client);
    // The decoder's frame callback (its thread): refreshes the streamed layers and draws the frame.
    void processFrame(uint64_t time);
    void refreshPhotoShopLayer();
    void setSquarePixel(bool squarePixel);
    // The layer that shows the decoded background while the menu plays; none otherwise.
    VEZIMenuRendererLayer* backgroundStreamingLayer() const { return m_BackgroundStreamingLayer.get(); }
    const std::shared_ptr<DVDAudioAsset>& backgroundAudio() const { return m_BackgroundVirtualAudioAsset; }
    bool overlayVisible() const { return m_SubpictureOverlayLayerVisible; }
    size_t streamCount() const { return m_StreamedAssets.size(); }
    // Frames drawn since playback last started, and the time of the last one.
    uint64_t frameCount() const { return m_FrameCount.load(); }
    // Whether the last start found the decoder's streams differing from the renderer's and stopped.
    bool streamRoutingStopped() const { return m_StreamRoutingStopped.load(); }

    // ---- Overlay layers of the compositor ----
    VEZICompositorStackInfo* insertOverlayLayer(VEZICompositeLayerBase* layer, VEZICompositeLayerBase* behind) override;
    void removeOverlayLayerByHandler(VEZICompositorStackInfo* handler) override;
    void insertOverlayDrawing(VEZICompositeDrawing* drawing, VEZICompositeDrawing* behind) override;
    void removeOverlayDrawing(VEZICompositeDrawing* drawing) override;
    void refreshDrawing() override;

    // ---- Model messages and refresh (VEZIMenuRendererObservers.cpp) ----
    void tintOverlay() override;
    void flushOverlay() override;
    // Draws done since the renderer was made (renders and frames that reached the compositor).
    uint64_t refreshCount() const { return m_RefreshCount.load(); }

private:
    class MotionTarget;
    MSDPipelineAdapter* _internalDecoderCreate();
    void _stopPipeline();
    // Stops the decoder's thread and waits for it, after giving back any hold this thread keeps on the
    // view's context outside a drawing: that thread takes the renderer's lock and then the context for
    // each frame.
    void _stopDecoderThread();
    void _createBackgroundStreamingLayer(uint64_t assetOID);
    void _deleteBackgroundStreamingLayer();
    void _backgroundStreamReady(const _StreamConfig& config);
    void _renderThumbnailImageFromAsset(uint64_t assetOID);
    void _refreshThumbnailImageFromAsset(uint64_t assetOID, bool force);
    void _refreshThumbnailImageFromAsset(uint64_t assetOID, uint64_t assetTime, bool force);
    std::optional<uint64_t> _getPSLayerBitset() const;
    void _setBackgroundAudio(uint64_t audioStreamOID);
    void _releaseBackgroundAudio();
    // Stops, configures the decoder for the menu's streams and starts it at the time; true when it is
    // ready to run (its configuration done once the layers are set to play).
    bool _configureAndStartDecoderAt(uint64_t time);
    void _setupToPlayAt(uint64_t time);
    void _drawFrame();
    void _drawFrameAt(uint64_t time);
    bool _showFrameAtTime(uint64_t time);
    void _closeAllStreamingClients();
    uint64_t _menuVideoAsset() const;
    uint64_t _menuAudioStream() const;
    void _rebuildMotionMedia();
    bool _willGetPeriodicRenderCall() const;

    std::shared_ptr<MSDPipelineAdapter> m_MultiStreamDecoder;
    std::unique_ptr<MotionTarget> m_MotionTarget;
    std::vector<std::shared_ptr<VEZIMenuRendererStreamingClient>> m_StreamedAssets;
    std::shared_ptr<VEZIMenuRendererStreamingClient> m_BackgroundStreamClient;
    std::shared_ptr<DVDVideoAsset> m_BackgroundVirtualVideoAsset;
    std::shared_ptr<DVDAudioAsset> m_BackgroundVirtualAudioAsset;
    std::unique_ptr<VEZIMenuRendererLayer> m_BackgroundStreamingLayer;
    std::unique_ptr<QTimer> m_DrawFrameTimer;
    std::atomic<uint64_t> m_FrameCount{0};
    std::atomic<bool> m_DrawingFromSeperateThread{false};
    std::atomic<bool> m_DisplayOverlayOnLoopPoint{false};
    std::atomic<bool> m_StreamRoutingStopped{false};
    std::atomic<uint64_t> m_RefreshCount{0};
    bool m_IsInScrubbingSession = false;
    bool m_BackgroundStillDirty = false;
    bool m_NeedsCompositeOverlay = false;
    bool m_NeedToRecreateBackgroundStreamingLayer = false;
    bool m_NeedToRerenderBackgroundThumbnail = false;

    // ---- Observers ----
    void _installObservers();
    void _removeObservers();
    void _discMessageHandler(const DVDMessage* message);
    void _menuMessageHandler(const DVDMessage* message);
    void _buttonMessageHandler(const DVDMessage* message);
    void _handleColorChanged();
    void _handleAudioChanged();
    void _defaultMenuBackgroundColorChanged();
    void _handlePreviewOptionChanged();
    void _complexNotificationHandler(const QVariantMap& userInfo);
    void _endComplexNotificationHandler();
    void _reloadMenuAndRender(bool render);
    void _onResolutionChange();
    void restackInModelOrder();
    bool m_Observing = false;
    QVariantMap m_ComplexChangeMemento;

// ---- Export for the compilers and thumbnails (VEZIMenuRendererExport.cpp) ----
public:
    // The menu in one language at a time (27 MHz counts from the motion start), drawn offscreen at the
    // menu's size without its overlay; opaque host-order ARGB. Null without a menu or without OpenGL.
    QImage exportStillImage(uint8_t languageIndex, uint64_t atTime);
    // The same with the background loaded as a single field (or both fields); the background stays
    // loaded that way for the next export.
    QImage exportStillImage(uint8_t languageIndex, bool useSingleField, uint64_t atTime);
    // The subpicture overlay of the language in the four export colours of the menu's overlay encoding,
    // every pixel opaque; no OpenGL involved.
    QImage exportOverlayImage(uint8_t languageIndex);
    // Renders the motion background of the language frame by frame and encodes it into an MPEG-2
    // elementary stream at the path: duration ÷ frame frames, a marker at the loop point. Answers 0, -1
    // without OpenGL, -120 when the path's folder does not exist, or the encoder's status; a failed
    // encode leaves no file behind.
    int16_t exportBackgroundVideoWithParams(EncodingParams& params, const QString& filePath,
                                            const std::function<int16_t(int32_t, int32_t, int32_t)>& progress,
                                            uint8_t languageIndex);
    // The whole menu, or one button's bounds clipped to the menu, scaled to the size; null without
    // OpenGL (and for a button that lies wholly outside the menu, a transparent picture).
    QImage exportThumbnailImageWithSize(const QSize& size);
    QImage exportButtonThumbnailImage(uint64_t buttonOID, const QSize& size);
    // Renders frame n of the background export into the export state's "2vuy" world.
    void renderFrame(long frameNumber);
    QAVMenuExportState* exportState() const { return mExportState.get(); }
    // How often an export restarted the decoder because a frame was asked for out of order.
    uint32_t exportDecoderRestarts() const { return m_ExportDecoderRestarts; }

    // Row bytes of a thumbnail's read-back: 4 × the width rounded up to a multiple of 8.
    static int32_t thumbnailRowBytes(int32_t width);
    // Rows per band of the 4:2:2 conversion for source rows of that many bytes (8 KB a band, at least 1).
    static int32_t conversionBandRows(int32_t sourceRowBytes);
    // The stack's time in seconds for frame n: one tenth of a frame after the frame's start.
    static double exportStackTime(long frameNumber, uint64_t frameDuration);
    // A button's bounds in whole menu pixels, clipped to the menu (empty when nothing is left).
    static QRect clippedButtonBounds(const QRectF& bounds, int32_t menuWidth, int32_t menuHeight);

private:
    void _setLanguage(uint32_t languageIndex);
    void _tintOverlayForExport();
    bool _setupCanvas();
    void _tearDownCanvasIfNecessary();
    void _restartDecoderAt(long frameNumber);
    void _convertOffScreenToYUV(uint8_t* baseAddress, int32_t rowBytes, int32_t width, int32_t height,
                                bool firstElementIsUpperLeft);
    // One picture at the stack time into rows of pitch bytes (w × h pixels); false without OpenGL.
    bool _drawExportPicture(double stackSeconds, bool restart, bool hideOverlay, uint8_t* into, int32_t pitch);
    QImage _exportThumbnail(const QSize& size, const QRectF* buttonBounds);
    // The export renderer draws thumbnails into its export context; any other renderer into a
    // context of its own for the one picture, given up (back to the canvas) by the tear-down.
    bool _setupThumbnailContext();
    void _tearDownThumbnailContext();
    Platform::HeadlessGLContext* _pictureContext() const;

    uint32_t m_ExportDecoderRestarts = 0;

    // ---- The alignment controller, drop highlights and the view's remaining entries ----
public:
    // The view's alignment controller (kept): it snaps drags, draws and resizes and answers the
    // buttons' handle and socket hit tests. None: every gesture uses its own geometry.
    void setAlignmentController(std::shared_ptr<Aligner> controller);
    Aligner* getAlignmentController() const { return m_AlignmentController.get(); }
    // The drop highlight of the whole menu (an outline over the menu from the alignment controller).
    void showDropHighlight(bool visible);
    // The drop highlight of one button, or of the menu when the id is the menu's.
    void showDropHighlightByOID(uint64_t oid, bool visible);
    // Hides every button's and the menu's drop highlight.
    void dropHighlightReset();
    bool isDropHighlightShown() const { return m_OverlayHighlightObject != nullptr; }
    // What no button took: a press on empty space starts drawing or a marquee; a release clears the
    // selection.
    void mouseDown(const QPointF& point, const VEZIMenuEvent& event);
    void mouseUp(const QPointF& point, const VEZIMenuEvent& event);
    // The layout manager lent to the text being edited.
    VEZICustomLayoutManager* getTextLayoutManager() const;
    // The in-place editor's text changed: the button being edited writes it to the model, the
    // renderer's own floating field makes its text object.
    void controlTextDidChange();
    VEZIMenuPreviewController* getPreviewController() const { return m_PreviewController; }

private:
    std::shared_ptr<Aligner> m_AlignmentController;
    std::shared_ptr<VEZICompositeDrawing> m_OverlayHighlightObject;
    mutable std::unique_ptr<VEZICustomLayoutManager> m_TextLayoutManager;
    Platform::ObserverGroup m_observers{this};
};

// The encoder's frame procedure of a background export: renders the frame and hands over the world.
int16_t menuRendererGetFrameProc(uint32_t frameNumber, YUVFrameWorld* world, void* renderer);

// Posted around changes that must not be drawn half done (the guides of the alignment preferences):
// every renderer that shows a menu in a view holds its refresh off from the first to the second.
extern const QString MenuRenderHoldOffFlushNotification;
extern const QString MenuRenderAllowFlushNotification;
