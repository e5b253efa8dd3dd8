// The viewer commands of editor modules: the transport keys and menu items drive the document's
// viewer on the module's behalf, for the object the module previews (previewOID).
//
// The space bar: a tap toggles playback; held from a stopped state (once auto-repeat has begun) it
// plays until it is released; held while playing it pauses at the press and the release changes
// nothing. The viewer itself (VEZIPreviewViewer) is the document's and is found through
// QAVPreviewableModule::setViewerProvider.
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
};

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

    using ViewerProvider = std::function<VEZIPreviewViewer*(VEZIProjectDocument*)>;
    static void setViewerProvider(ViewerProvider provider);

    virtual DVDOID previewOID() const { return 0; }
    virtual qint64 currentTime() const { return 0; }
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

    static void toggleSquarePixel();

    // The transport keys of the "ShortCutKeys" table: their characters and the commands they send.
    static const QHash<QString, QString>& keyBindingDictionary();
    // A key press without Ctrl whose characters are bound; true when its command was sent.
    bool performKeyEquivalent(QKeyEvent* event);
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

private:
    VEZIPreviewViewer* viewer() const;
    QPointer<QObject> m_keyFilter; // a child of the view
};
