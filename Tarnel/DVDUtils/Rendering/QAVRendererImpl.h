// The implementation behind a renderer facade: the one operation set the facades forward, each
// with a neutral default (do nothing, answer 0, false, none or the zero size), so that the menu
// and the compositor implementations override only what applies to them and a facade can forward
// any operation to either.
//
// Shared vocabulary:
// - display state: 0 background and subpicture overlay shown, 1 background only, 2 overlay only;
// - rendering state: 0 normal, 1 selected, 2 activated (the editing states), 3 simulation,
//   4 export;
// - times are 27 MHz counts, object ids the model's 64-bit ids.
//
// A facade makes its implementation, hands it itself with setHandle and owns it. Drawing locks
// (lock, lockAndFinish, unlock) map onto the compositor's recursive drawing lock; the base has none.
#pragma once

#include "CoreUtils/VEZIUserPreferences.h"

#include <QImage>
#include <cstdint>

class DVDProject;
class MSDPipelineAdapter;
class QAVRenderCanvas;
class QAVRenderer;
class QColor;
class QFont;
class QPainter;
class VEZICompositeDrawing;
class VEZICompositeLayerBase;
class VEZICompositorStackInfo;
class VEZISubpictureOverlayManager;
struct _StreamConfig;

class QAVRendererImpl {
public:
    enum DisplayState : int32_t {
        kDisplayBackgroundAndOverlay = 0,
        kDisplayBackgroundOnly = 1,
        kDisplayOverlayOnly = 2,
    };
    enum RenderingState : int32_t {
        kRenderingNormal = 0,
        kRenderingSelected = 1,
        kRenderingActivated = 2,
        kRenderingSimulation = 3,
        kRenderingExport = 4,
    };

    // The canvas and decoder are kept by the implementations themselves, not here.
    QAVRendererImpl() = default;
    explicit QAVRendererImpl(QAVRenderCanvas* canvas) { (void)canvas; }
    QAVRendererImpl(QAVRenderCanvas* canvas, MSDPipelineAdapter* decoder)
    {
        (void)canvas;
        (void)decoder;
    }
    virtual ~QAVRendererImpl();
    QAVRendererImpl(const QAVRendererImpl&) = delete;
    QAVRendererImpl& operator=(const QAVRendererImpl&) = delete;

    // The facade that owns this implementation (not owned here).
    void setHandle(QAVRenderer* handle) { mHandle = handle; }
    QAVRenderer* handle() const { return mHandle; }

    // ---- Canvas and content ----
    virtual void setCanvas(QAVRenderCanvas* canvas) { (void)canvas; }
    virtual QAVRenderCanvas* canvas() const { return nullptr; }
    // The canvas's view changed size: recompute the viewport and draw.
    virtual void reshape() {}
    virtual void setProject(DVDProject* project) { (void)project; }
    virtual DVDProject* project() const { return nullptr; }
    // The content's size in pixels.
    virtual VEZISize size() const { return {}; }
    virtual uint64_t loopDuration() const { return 0; }
    virtual uint64_t duration() const { return 0; }
    virtual void correctLoopPointIfNecessary() {}
    virtual void setDecoder(MSDPipelineAdapter* decoder) { (void)decoder; }
    virtual void streamReady(const _StreamConfig* config) { (void)config; }
    virtual bool isAtEndOfStream() const { return false; }
    virtual uint64_t currentTime() const { return 0; }

    // ---- Display ----
    virtual void setDisplayState(int32_t state) { (void)state; }
    virtual int32_t getDisplayState() const { return 0; }
    virtual void setRenderingState(int32_t state) { (void)state; }
    virtual int32_t getRenderingState() const { return 0; }
    virtual void setButtonOutlinesVisible(bool visible) { (void)visible; }
    virtual bool getButtonOutlinesVisible() const { return false; }
    virtual void setOverlayVisible(bool visible) { (void)visible; }
    virtual void setBackgroundLayersVisible(bool visible) { (void)visible; }
    virtual bool getBackgroundLayersVisible() const { return false; }
    virtual void enableOnScreenRendering(bool enable) { (void)enable; }

    // ---- Drawing and locking ----
    virtual void process() {}
    virtual void render() {}
    virtual void redraw() {}
    virtual void lock() {}
    virtual void unlock() {}
    virtual void lockAndFinish() {}
    // The canvas's current frame; a null image when there is none.
    virtual QImage readFrameBuffer() { return {}; }
    virtual void beginScrubbing() {}
    virtual void endScrubbing() {}

    // ---- Overlay ----
    virtual void compositeOverlay() {}
    virtual void tintOverlay() {}
    // The new layer's stack info, which removes it again; none when nothing was inserted.
    virtual VEZICompositorStackInfo* insertOverlayLayer(VEZICompositeLayerBase* layer, VEZICompositeLayerBase* behind)
    {
        (void)layer;
        (void)behind;
        return nullptr;
    }
    virtual void removeOverlayLayerByHandler(VEZICompositorStackInfo* handler) { (void)handler; }
    virtual void insertOverlayDrawing(VEZICompositeDrawing* drawing, VEZICompositeDrawing* behind)
    {
        (void)drawing;
        (void)behind;
    }
    virtual void removeOverlayDrawing(VEZICompositeDrawing* drawing) { (void)drawing; }
    virtual void refreshDrawing() {}
    virtual void flushOverlay() {}
    virtual bool suspendRefresh() const { return false; }
    virtual void setSuspendRefresh(bool suspend) { (void)suspend; }

    // ---- Buttons and text ----
    virtual void setButtonActive(uint64_t buttonOID) { (void)buttonOID; }
    virtual void setButtonSelect(uint64_t buttonOID) { (void)buttonOID; }
    virtual void drawButtonsIntoContext(QPainter* context, bool ignoreSelectSetting,
                                        VEZISubpictureOverlayManager* overlayManager)
    {
        (void)context;
        (void)ignoreSelectSetting;
        (void)overlayManager;
    }
    virtual void setFont(const QFont& font) { (void)font; }
    virtual void setColor(const QColor& color) { (void)color; }
    virtual void selectAdjacentSubtitleClip(bool next) { (void)next; }
    virtual void handleEnterKey() {}

private:
    QAVRenderer* mHandle = nullptr;
};
