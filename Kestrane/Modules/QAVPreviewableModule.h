// The viewer commands of editor modules: the transport keys and menu items drive the document's
// viewer on the module's behalf, for the object the module previews (previewOID).
//
// The space bar: a tap toggles playback; held from a stopped state (once auto-repeat has begun) it
// plays until it is released; held while playing it pauses at the press and the release changes
// nothing. The viewer is the document's viewer module: the module of the class
// "VEZIProjectPreviewModule" in the document's workspace (made when needed), which answers
// VEZIPreviewViewer.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QAVModule;
class QKeyEvent;
class VEZIProjectDocument;

// The document's viewer as the editors drive it.
class VEZIPreviewViewer {
public:
    virtual ~VEZIPreviewViewer() = default;
    // Makes the viewer show the object for the module (its current preview).
    virtual void previewObject(DVDOID oid, const void* delegate) = 0;
    virtual const void* currentDelegate() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void stepForward() = 0;
    virtual void stepBackward() = 0;
    // What the transport may do for the object at time: bit 0 play, 1 pause, 2 step backward,
    // 3 step forward. A viewer that cannot tell allows all four.
    virtual unsigned transportControlMask(DVDOID oid, qint64 time) const { return isValidOID(oid) ? 0xF : 0; }
    // The object the viewer shows (0 for none).
    virtual DVDOID shownObject() const = 0;
    // The preview view: what Stop does (1: back to where playback started) and where playback
    // starts after stepping (1: at the stepped-to picture).
    virtual void setStopAction(int action) = 0;
    virtual void setStartTimeAfterStepping(int mode) = 0;
    // The preview view's current time (DVD time).
    virtual void setCurrentTime(qint64 dvdTime) = 0;
    // The material of a stream of the object shown changed: what plays from it is made anew.
    virtual void streamChanged(DVDOID stream) { (void)stream; }
};

// The class of the document's viewer module.
inline const QString VEZIProjectPreviewModuleClassName = QStringLiteral("VEZIProjectPreviewModule");

enum QAVTransportBit : unsigned {
    QAVTransportPlay = 1u << 0,
    QAVTransportPause = 1u << 1,
    QAVTransportStepBackward = 1u << 2,
    QAVTransportStepForward = 1u << 3,
};

// The user default that shows pictures with square pixels.
inline const QString QAVDisplaySquarePixelsKey = QStringLiteral("DisplaySquarePixels");

class QAVPreviewableModule {
public:
    virtual ~QAVPreviewableModule();

    virtual DVDOID previewOID() const { return 0; }
    virtual qint64 currentTime() const { return 0; }
    bool canPreview() const { return isValidOID(previewOID()); }
    // The viewer, made to show previewOID for this module; none without one.
    virtual VEZIPreviewViewer* acquirePreviewModule();
    // The viewer while it previews for this module.
    VEZIPreviewViewer* currentPreviewModule() const;
    void releasePreviewModule();
    // Stop goes back to where playback started; playback after stepping starts at the stepped-to picture.
    static void resetPreviewView(VEZIPreviewViewer* view);
    // Whether the document's viewer module is shown.
    bool isPreviewModuleVisible() const;
    // Shows the module's object in the viewer at the time: a viewer that previews something else
    // (or for another module) is taken over, paused and brought into view first.
    void updateViewerWithDVDTime(qint64 dvdTime);
    bool isPlaying() const;

    void preview();
    void play();
    void playPause();
    void playPauseOrStop() { playPause(); }
    void stop();
    void stepForward();
    void stepBackward();

    static void toggleSquarePixel();

    // The transport keys of the "ShortCutKeys" table: their characters and the commands they send.
    static const QHash<QString, QString>& keyBindingDictionary();
    // A key press without Ctrl whose characters are bound; true when its command was sent. Modules
    // with keys of their own answer them first.
    virtual bool performKeyEquivalent(QKeyEvent* event);
    // The space bar and the bound keys; true when the event was taken.
    bool handleKeyEvent(QKeyEvent* event);
    unsigned transportControlMask() const;

    // The viewer commands as module actions ("play:", "playPause:", "toggleSquarePixel:", ...),
    // for the module to register.
    QList<std::pair<QString, std::function<void()>>> viewerActions();
    // The answer for a viewer command's item (retitling "playPause:"); none for other actions.
    std::optional<bool> validateViewerItem(QAction* item) const;
    // Watches the module's view for the space bar.
    void installKeyHandling(QObject* view);

protected:
    virtual QAVModule* previewableModule() = 0;

    // The document's viewer module, made when asked and missing; none without a workspace or class.
    QAVModule* viewerModule(bool createIfNeeded) const;

private:
    VEZIPreviewViewer* viewer(bool createIfNeeded = false) const;
    QPointer<QObject> m_keyFilter; // a child of the view
};
