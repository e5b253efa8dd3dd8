// The simulator's two OpenGL output views, which the player engine drives:
// - VEZISimulatorVideoView plays tracks, stories, slideshows and transitions through the viewer's
//   playback machinery, laid out as a television of the simulated output shows them, with the
//   buttons over the video;
// - SimulatorMenuView plays menus through a menu renderer on its own canvas; a click on a menu
//   button activates it there.
// Both keep a tracking rectangle for every selectable button the engine shows: the pointer over one
// selects the button (SimulatorTrackingRectManager). Main thread only; the views are never moved to
// another parent (a renderer may hold their context on its thread).
#pragma once

#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "Simulator/SimulatorViews.h"
#include "SimulatorModule/SimulatorStopStateView.h"
#include "Viewer/VEZIPreviewView.h"

#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditing.h"

#include <memory>

class QAVMenuRenderer;
class QAVRenderCanvas;
class QAVViewingTransform;
class VEZIProject;
class VEZIProjectDocument;

// The rectangle of a button given in the transform's bounds (content pixels, y up) in the view's own
// coordinates (pixels, y down).
QRectF SimulatorViewRectFromBounds(const QAVViewingTransform* transform, const QRectF& boundsRect, const QSizeF& viewSize);
// The view point in DVD picture coordinates.
QPointF SimulatorDvdPointFromView(const QAVViewingTransform* transform, const QPointF& point, const QSizeF& viewSize);

class VEZISimulatorVideoView : public VEZIPreviewView, public SimulatorVideoOutput, private VEZIPreviewViewDelegate {
public:
    explicit VEZISimulatorVideoView(QWidget* parent = nullptr);
    ~VEZISimulatorVideoView() override;

    void setDocument(VEZIProjectDocument* document) { m_Document = document; }
    void setTrackingRectDelegate(SimulatorTrackingDelegate* delegate);
    SimulatorTrackingRectManager& trackingRectManager() { return *m_TrackingRectManager; }
    void setMouseDownDelegate(SimulatorTrackingDelegate* delegate) { _mouseDownDelegate = delegate; }
    // Answers the previous setting.
    bool suspendRendering(bool suspend);
    void setOutputDisplayMode(int32_t mode);
    // The transform configured for the view's frame and the shown object; marks for redisplay.
    void updateBounds();

    // ---- What the engine drives ----
    // The player's transport belongs to the engine: playback that runs out at the finish time counts
    // as playing, at that time, until the engine stops, pauses or moves it (the engine then sees the
    // end of its chapter however late its tick comes).
    void start() override;
    void stop() override;
    void pause() override;
    bool isPlaying() const override { return VEZIPreviewView::isPlaying() || m_ranToEnd; }
    bool isPaused() const override { return VEZIPreviewView::isPaused() && !m_ranToEnd; }
    bool isStopped() const override { return VEZIPreviewView::isStopped() && !m_ranToEnd; }
    uint64_t currentTime() const override { return VEZIPreviewView::currentTime(); }
    void setCurrentTime(uint64_t time) override;
    void setFinishTime(uint64_t time) override { VEZIPreviewView::setFinishTime(time); }
    void setPlaybackRange(uint64_t from, uint64_t to) override;
    void setStreams(int32_t video, int32_t audio, int32_t subpicture) override;
    void hideSubtitleStream(bool hide) override;
    DVDOID oid() const override { return VEZIPreviewView::oid(); }
    void setOID(DVDOID oid, uint32_t languageIndex) override;
    void setButtonSelect(DVDOID button) override;
    void setButtonActive(DVDOID button) override;
    void removeTrackingRects() override;
    QRectF boundsRectFromDvd(const QRectF& dvd) const override;
    void addTrackingRect(const QRectF& rect, DVDOID button) override;
    void stepForward() override { VEZIPreviewView::stepForward(); }
    void stepBackward() override { VEZIPreviewView::stepBackward(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The remote and the simulation choose the streams; the editors' selection and the viewer's
    // square-pixel setting leave the simulator's picture alone.
    bool followsEditorSettings() const override { return false; }

private:
    // VEZIPreviewViewDelegate: playback stopped by itself.
    void previewViewDidStopPlaying(VEZIPreviewView*) override;

    VEZIProjectDocument* m_Document = nullptr;
    // Started by the engine and not stopped or paused by it since.
    bool m_transportRunning = false;
    bool m_ranToEnd = false;
    std::unique_ptr<SimulatorTrackingRectManager> m_TrackingRectManager;
    SimulatorTrackingDelegate* _mouseDownDelegate = nullptr;
};

class SimulatorMenuView : public QAVOpenGLView, public SimulatorMenuOutput, private VEZIMenuPreviewController {
public:
    explicit SimulatorMenuView(QWidget* parent = nullptr);
    ~SimulatorMenuView() override;

    void setProject(VEZIProject* project) { mProject = project; }
    QAVMenuRenderer* renderer() const { return m_MenuRenderer.get(); }
    void setTrackingRectDelegate(SimulatorTrackingDelegate* delegate);
    SimulatorTrackingRectManager& trackingRectManager() { return *m_TrackingRectManager; }
    void setMouseDownDelegate(SimulatorTrackingDelegate* delegate) { _mouseDownDelegate = delegate; }
    // A click on a menu button (the menu renderer reports it after its event).
    void setButtonClickHandler(std::function<void(DVDOID)> handler) { m_ButtonClicked = std::move(handler); }
    bool suspendRendering(bool suspend);
    void setOutputDisplayMode(int32_t mode);
    void updateBounds();
    DVDOID menu() const { return mMenuOID; }
    QAVViewingTransform* viewViewingTransform() const override { return mViewingTransform.get(); }
    QImage readFrameBuffer() override;

    // ---- What the engine drives ----
    void setMenu(DVDOID menu, uint32_t languageIndex, DVDOID button) override;
    void startPlayback(uint64_t time) override;
    uint64_t currentTime() const override;
    void pause() override;
    void setCurrentTime(uint64_t time) override;
    void pausePlayback(uint64_t time) override;
    void setButtonSelect(DVDOID button) override;
    void setButtonActive(DVDOID button) override;
    void removeTrackingRects() override;
    QRectF boundsRectFromDvd(const QRectF& dvd) const override;
    void addTrackingRect(const QRectF& rect, DVDOID button) override;
    QRectF canvasFrame() const override { return QRectF(QPointF(0, 0), QSizeF(size())); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The renderer is told about the screen after the widget lets go of its context.
    void scheduleRefresh();
    void refresh();
    // VEZIMenuPreviewController
    void keyDown(QKeyEvent*) override {}
    void keyUp(QKeyEvent*) override {}
    void buttonClicked(uint64_t buttonOID) override;

    QAVRenderCanvas* m_Canvas = nullptr; // one reference, ours
    std::unique_ptr<QAVMenuRenderer> m_MenuRenderer;
    std::unique_ptr<SimulatorTrackingRectManager> m_TrackingRectManager;
    std::unique_ptr<QAVViewingTransform> mViewingTransform;
    SimulatorTrackingDelegate* _mouseDownDelegate = nullptr;
    std::function<void(DVDOID)> m_ButtonClicked;
    DVDOID mMenuOID = 0;
    VEZIProject* mProject = nullptr;
    // The set's display mode, kept across the transform's new frames (a new frame starts it at 16:9).
    int32_t m_OutputDisplayMode = 2;
    bool m_OnScreen = false;
    bool m_RefreshQueued = false;
};
