// The viewer commands of editor modules: the transport keys and menu items drive the document's
// viewer on the module's behalf, for the object the module previews (previewOID).
//
// The space bar: a tap toggles playback; held from a stopped state (once auto-repeat has begun) it
// plays until it is released; held while playing it pauses at the press and the release changes
// nothing. The viewer itself (VEZIPreviewViewer) is the document's and is found through
// QAVPreviewableModule::setViewerProvider.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QObject>
#include <QPointer>
#include <functional>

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
};

class QAVPreviewableModule {
public:
    virtual ~QAVPreviewableModule();

    using ViewerProvider = std::function<VEZIPreviewViewer*(VEZIProjectDocument*)>;
    static void setViewerProvider(ViewerProvider provider);

    virtual DVDOID previewOID() const { return 0; }
    bool canPreview() const { return isValidOID(previewOID()); }
    // The viewer, made to show previewOID for this module; none without one.
    VEZIPreviewViewer* acquirePreviewModule();
    // The viewer while it previews for this module.
    VEZIPreviewViewer* currentPreviewModule() const;
    void releasePreviewModule();
    bool isPlaying() const;

    void preview();
    void play();
    void playPause();
    void playPauseOrStop() { playPause(); }
    void stop();
    void stepForward();
    void stepBackward();

    // The space bar; true when the event was taken.
    bool handleKeyEvent(QKeyEvent* event);
    // Watches the module's view for the space bar.
    void installKeyHandling(QObject* view);

protected:
    virtual QAVModule* previewableModule() = 0;

private:
    VEZIPreviewViewer* viewer() const;
    QPointer<QObject> m_keyFilter; // a child of the view
};
