// What the editors and the simulator hold instead of a renderer implementation: a facade whose
// class says what it renders (QAVMenuRenderer, QAVPreviewRenderer). The facade makes its
// implementation itself, owns it and forwards every operation to it.
//
// Each operation follows one of three rules:
// - forward: without an implementation nothing happens and the answer is zero (0, false, none,
//   the zero size);
// - check and forward: as forward, but a missing implementation is reported through
//   _TSAssertionToLog (the operation's name and the facade's source file) first;
// - check only: the report when there is no implementation; the operation never reaches it.
// A facade never fails hard: it reports and carries on.
//
//   QAVPreviewRenderer preview(canvas);   // makes its VEZISubtitleEditorCompositor
//   preview.setProject(project);
//   preview.setOID(trackID);
//
// Main thread only, as the implementations.
#pragma once

#include "DVDUtils/Rendering/QAVRendererImpl.h"

#include <memory>

class QAVRenderer {
public:
    virtual ~QAVRenderer();
    QAVRenderer(const QAVRenderer&) = delete;
    QAVRenderer& operator=(const QAVRenderer&) = delete;

    // The implementation (none before it is made and after it is cleared).
    QAVRendererImpl* impl() const { return mImpl.get(); }

    // ---- Forwarded as they are ----
    void setCanvas(QAVRenderCanvas* canvas);
    QAVRenderCanvas* canvas() const;
    void reshape();
    void setProject(DVDProject* project);
    DVDProject* project() const;
    void setDisplayState(int32_t state);
    void setRenderingState(int32_t state);
    void setButtonOutlinesVisible(bool visible);
    void setOverlayVisible(bool visible);
    void setBackgroundLayersVisible(bool visible);
    void process();
    void render();
    void enableOnScreenRendering(bool enable);
    void streamReady(const _StreamConfig* config);
    void beginScrubbing();
    void endScrubbing();
    virtual void setFont(const QFont& font);
    virtual void setColor(const QColor& color);
    void lock();
    void lockAndFinish();
    void unlock();
    void compositeOverlay();
    void tintOverlay();
    VEZICompositorStackInfo* insertOverlayLayer(VEZICompositeLayerBase* layer, VEZICompositeLayerBase* behind);
    void removeOverlayLayerByHandler(VEZICompositorStackInfo* handler);
    void insertOverlayDrawing(VEZICompositeDrawing* drawing, VEZICompositeDrawing* behind);
    void removeOverlayDrawing(VEZICompositeDrawing* drawing);
    void refreshDrawing();
    void flushOverlay();
    void setSuspendRefresh(bool suspend);
    virtual void setButtonActive(uint64_t buttonOID);
    virtual void setButtonSelect(uint64_t buttonOID);
    QImage readFrameBuffer();
    void setDecoder(MSDPipelineAdapter* decoder);

    // ---- Checked, then forwarded ----
    VEZISize size() const;
    uint64_t loopDuration() const;
    uint64_t duration() const;
    int32_t getDisplayState() const;
    int32_t getRenderingState() const;
    bool getButtonOutlinesVisible() const;
    bool getBackgroundLayersVisible() const;
    bool suspendRefresh() const;

protected:
    // The base facade is used only through its subclasses, which make the implementation; the
    // canvas and decoder are theirs to pass on.
    QAVRenderer() = default;

    // True with an implementation; otherwise reports the operation (function text) from the source
    // file that defines it (the facade's own when none is given) and answers false.
    bool checkImpl(const char* function, int line, const char* file = nullptr) const;
    // The facade's source, named in its reports.
    virtual const char* sourceName() const { return "Tarnel/DVDUtils/Rendering/QAVRenderer"; }
    // A check-only operation: reports a missing implementation, never forwards.
    void checkOnly(const char* function, int line) const { (void)checkImpl(function, line); }

    std::unique_ptr<QAVRendererImpl> mImpl;
};

// Inside a facade's operation: report a missing implementation under the operation's name.
#define QAV_FACADE_CHECK(cls, op) checkImpl(#cls "::" #op, __LINE__)
