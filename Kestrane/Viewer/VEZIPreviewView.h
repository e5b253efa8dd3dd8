// The viewer's video view: an OpenGL view that shows one object of the project (a track, story,
// slideshow or asset, by its id) at a DVD time and plays it through a QAVPreviewRenderer that draws
// into the view's canvas, with the title-safe and action-safe outlines over the picture. It carries
// the transport (play, pause, stop, step, the playback range and what happens when playback stops),
// follows the square-pixel and safe-area settings, and drives a display timer while playing. The
// machine is kept awake while something plays (TarnelDisableSleepNotification at the start,
// TarnelEnableSleepNotification at the end, always in pairs).
//
// Playback state: 0 paused, 1 playing, 2 stopped (2 without a renderer). Transport mask bits:
// 1 play, 2 stop and pause, 4 step backward, 8 step forward. Stop action: 0 and 3 stay where playback
// stopped, 1 back to the start time, 2 back to 0. Step amounts: 0 frame, 1 GOP, 2 second, 3 marker.
// Main thread only.
#pragma once

#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"
#include "Viewer/VEZIPreviewViewDelegate.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>

#include <cstdint>
#include <memory>

class QAbstractButton;
class QAction;
class QAVPreviewRenderer;
class QAVRenderCanvas;
class QAVViewingTransform;
class TVSafeAreaDrawing;
class VEZIPreviewView;
class VEZIProject;

// A status from the renderer's play and stream calls: 0 does nothing, anything else beeps.
void reportPlaybackError(int32_t status);

class VEZIPreviewView : public QAVOpenGLView {
public:
    enum PlaybackState { kPaused = 0, kPlaying = 1, kStopped = 2 };
    enum TransportBits { kMaskPlay = 1, kMaskStop = 2, kMaskStepBackward = 4, kMaskStepForward = 8 };
    enum MenuTag { kSquarePixelsTag = 32, kNonSquarePixelsTag = 33, kTitleSafeTag = 34, kActionSafeTag = 35 };
    static constexpr double kDefaultUpdateInterval = 1.0 / 30.0;

    explicit VEZIPreviewView(QWidget* parent = nullptr);
    // A view that lays its picture out with the viewing transform made for another class name (the
    // simulator's video view shows it as a television of its output would).
    VEZIPreviewView(const QString& transformClassName, QWidget* parent);
    ~VEZIPreviewView() override;

    // ---- Setup ----
    void setProject(VEZIProject* project);
    VEZIProject* project() const { return m_project; }
    void setOID(DVDOID oid);
    void setOID(DVDOID oid, uint8_t languageIndex);
    DVDOID oid() const { return m_previewOID; }
    // Resets the update interval to 1/30 s: a caller that wants another sets it afterwards.
    void setDelegate(VEZIPreviewViewDelegate* delegate);
    VEZIPreviewViewDelegate* delegate() const { return m_delegate; }
    QAVPreviewRenderer* playbackStreamer() const { return m_playbackStreamer.get(); }
    QAVRenderCanvas* canvas() const { return m_canvas; }
    TVSafeAreaDrawing* safeAreaDrawing() const { return m_TVSafeHandler.get(); }
    QAVViewingTransform* viewViewingTransform() const override { return m_viewingTransform.get(); }
    void setVideoBackgroundColor(const QColor& color) { m_videoBackgroundColor = color; }
    QColor videoBackgroundColor() const override { return m_videoBackgroundColor; }
    void setUpdateInterval(double seconds) { m_updateInterval = seconds; }
    double updateInterval() const { return m_updateInterval; }
    void setScanSpeed(int speed) { m_scanSpeed = speed & 7; }
    int scanSpeed() const { return m_scanSpeed; }
    void setStopAction(int action) { m_stopAction = action & 3; }
    int stopAction() const { return m_stopAction; }
    void setStartTimeAfterStepping(bool on) { m_setStartTimeAfterStepping = on; }
    bool setsStartTimeAfterStepping() const { return m_setStartTimeAfterStepping; }
    // The play/pause button of the transport (its checked state follows playback); none needed.
    void setPlayPauseButton(QAbstractButton* button);

    // ---- Transport ----
    void start();
    void pause();
    void stop();
    // Pauses while playing, else starts.
    void preview();
    // One step of the amount the modifier keys held now choose (stepAmountForModifiers).
    void stepForward();
    void stepBackward();
    void step(int amount, bool forward);
    // Shift one second, Alt one GOP, Control to the next or previous marker, else one frame (the
    // first that is held wins).
    static int stepAmountForModifiers(Qt::KeyboardModifiers modifiers);
    static void scanForward();
    static void scanBackward();
    unsigned transportControlMask() const;
    // Whether the action ("start:", "pause:", "stop:", "preview:", "stepForward:", "stepBackward:",
    // "changeDisplaySquarePixels:", "setSafeTitleArea:", "setSafeActionArea:") can be given now;
    // an item of the display actions is checked as the setting stands. Any other action is enabled.
    bool validateAction(const QString& action, QAction* item = nullptr) const;
    static unsigned transportControlMaskForOID(DVDOID oid, uint64_t time, VEZIProject* project);
    // The last time a cursor may step to in the object (its duration less one frame).
    static uint64_t endTimeForStepping(DVDOID oid, VEZIProject* project);
    static uint64_t objectDuration(DVDOID oid, VEZIProject* project);

    // The material of one of the shown object's streams changed: the renderer makes what it plays
    // from that stream anew (stopping playback) and shows the still of the current time.
    void streamChanged(DVDOID stream);

    // ---- Time and range ----
    // Ignored while playing.
    void setCurrentTime(uint64_t time, bool display = true);
    uint64_t currentTime() const;
    // From `from` to `to` (0: the object's end); the renderer is moved to `from` and playback starts
    // there next. A range that ends before it starts is ignored.
    void setPlaybackRange(uint64_t from, uint64_t to);
    // The range's start (keeping its end).
    void setStartTime(uint64_t time) { setPlaybackRange(time, m_stopTime); }
    uint64_t startTime() const { return m_startTime; }
    // The range's end, also for the playback under way; ignored unless after the start.
    void setFinishTime(uint64_t time);
    uint64_t finishTime() const { return m_stopTime; }
    int playbackState() const;
    bool isPlaying() const { return playbackState() == kPlaying; }
    bool isPaused() const { return playbackState() == kPaused; }
    bool isStopped() const { return playbackState() == kStopped; }
    bool isAtEndOfStream() const;

    // ---- Streams ----
    // INT32_MAX leaves an index unchanged; -1 is none.
    void setVideoIndex(int32_t video, int32_t audio, int32_t subpicture);
    void getVideoIndex(int32_t* video, int32_t* audio, int32_t* subpicture) const;
    // The track whose streams are chosen: the previewed track or story's; 0 for other objects.
    DVDOID trackOID() const { return m_trackOID; }

    // ---- Display ----
    void setDisplaySquarePixels(bool square);
    bool displaySquarePixels() const { return m_displaySquarePixels; }
    void setSafeTitleArea(bool on);
    void setSafeActionArea(bool on);
    bool showsSafeTitleArea() const;
    bool showsSafeActionArea() const;
    void updateVideoBounds();
    // The picture's size in pixels: the resolution of the track, slideshow or menu that shows the
    // object, or the disc's default one for anything else; the view's own size without a project.
    QSizeF videoSize() const;
    static QSizeF videoSizeFor(DVDOID oid, VEZIProject* project);
    // The picture's rectangle (0, 0, videoSize) in the window, its y measured from the window's top.
    QRectF videoFrame() const;
    // A point of the view (y down) as a pixel of the shown picture.
    QPointF contentPointFromViewPoint(QPointF point) const;

    // Sleep requests sent and not yet ended (0 or 1).
    int outstandingSleepRequests() const { return m_sleepDisabled ? 1 : 0; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    // Entering a window lets the renderer draw on screen at the next paint; leaving it pauses and
    // stops on-screen drawing.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Presses and releases go to the renderer in picture pixels (in-place subtitle and button editing).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Whether a stream selected in the project's editors and the square-pixel setting changed
    // elsewhere reach this view. A view whose streams and picture shape something else drives
    // answers no and keeps what it was given.
    virtual bool followsEditorSettings() const { return true; }

private:
    void willStartPlaying();
    void didStopPlaying();
    void tick();
    void renderStill();
    // What a paint found waiting (on-screen drawing to switch on, a time to show), done after the
    // paint has let go of the context.
    void drawPending();
    void flushOverlay();
    // The square-pixel display without storing the setting.
    void applySquarePixels(bool square);
    void observeObject(DVDOID oid, bool on);
    void selectionDidChange(const Platform::Notification& note);
    void previewObjectWasDeleted(const Platform::Notification& note);
    void previewObjectDidChange(const Platform::Notification& note);

    VEZIProject* m_project = nullptr;
    QAVRenderCanvas* m_canvas = nullptr; // one reference, ours
    std::unique_ptr<QAVViewingTransform> m_viewingTransform;
    std::unique_ptr<QAVPreviewRenderer> m_playbackStreamer;
    std::unique_ptr<TVSafeAreaDrawing> m_TVSafeHandler;
    DVDOID m_previewOID = 0;
    DVDOID m_trackOID = 0;
    int32_t m_videoStreamIndex = -1, m_audioStreamIndex = -1, m_subpictureStreamIndex = -1;
    uint64_t m_startTime = 0, m_stopTime = 0, m_playheadTime = 0, m_newCurrentTime = 0;
    int m_scanSpeed = 4;
    bool m_displaySquarePixels = false;
    bool m_playFromStartTime = false;
    bool m_needsSetCurrentTime = false;
    bool m_needsEnableOnScreenRendering = true;
    bool m_onScreen = false;
    bool m_drawPendingQueued = false;
    int m_stopAction = 0;
    bool m_setStartTimeAfterStepping = true;
    bool m_playing = false; // our own record: the renderer answers for the picture
    bool m_sleepDisabled = false;
    VEZIPreviewViewDelegate* m_delegate = nullptr;
    QTimer m_updateTimer;
    double m_updateInterval = kDefaultUpdateInterval;
    QColor m_videoBackgroundColor;
    QPointer<QAbstractButton> m_playPauseButton;
    Platform::ObserverGroup m_observers{this};        // selection, preferences and defaults
    Platform::ObserverGroup m_projectObservers{this}; // the disc's video standard
    Platform::ObserverGroup m_objectObservers{this};  // the previewed object, its owner and its parent
};
