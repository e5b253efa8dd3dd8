// The viewer's submodule that plays everything but subtitle clips: its view is a drawer view whose
// document is the video view (VEZIPreviewView) and whose strip holds the transport (step back,
// play/pause, stop, step forward, scan) and the tool buttons; a control strip for the viewer's tab
// header switches square pixels and the title-safe and action-safe outlines. It forwards the
// transport to the video view, enables the transport buttons while there is something to play, and
// pauses playback for the length of a module drag. Main thread only.
#pragma once

#include "Modules/QAVEditorModule.h"
#include "Tabs/QAVTabModule.h"
#include "Runtime/NotificationCenter.h"

#include <QPointer>
#include <QSizeF>

class QAbstractButton;
class QAVDrawerView;
class VEZIPreviewView;
class VEZIPreviewViewDelegate;

class QAVPreviewSubmodule : public QAVEditorModule, public QAVModuleDragging {
public:
    QAVPreviewSubmodule();
    ~QAVPreviewSubmodule() override;

    QString className() const { return QStringLiteral("QAVPreviewSubmodule"); }
    QString moduleClassName() const override { return className(); }
    QString name() const override;
    bool loadView() override;
    QSize viewMinSize() const override;
    QWidget* tabAccessoryView() override;
    bool wantsFirstResponder() const override { return true; }

    // A quarter of the video plus the drawer's strip; halves round to even.
    static QSizeF minimumSizeForVideoSize(QSizeF videoSize);

    // The video view (made with the module's view).
    VEZIPreviewView* previewView();
    QAVDrawerView* drawerView() const;

    void setOID(DVDOID oid) override;
    // The editor that plays (a QAVPreviewableModule); none after stopAndReset. An editor that is a
    // VEZIPreviewViewDelegate becomes the video view's delegate too.
    void setDelegate(const void* delegate);
    VEZIPreviewViewDelegate* viewDelegate() const;
    const void* delegate() const { return m_delegate; }
    void setCurrentTime(uint64_t time, bool display);

    // ---- Transport ----
    void start();
    void pause();
    void stop();
    void toggleStartPause();
    // By the amount the modifier keys choose (see VEZIPreviewView::stepAmountForModifiers).
    void stepForward();
    void stepBackward();
    // Detaches the submodule from its delegate and object; it disables itself.
    void stopAndReset();
    bool isPlaying();
    bool validateAction(const QString& action);
    QAbstractButton* transportButton(int tag) const;

    // ---- Module drags ----
    void moduleWillStartDragging() override;
    void moduleDidEndDragging() override;

    // The submodule plays for its delegate: asking for the viewer changes nothing.
    VEZIPreviewViewer* acquirePreviewModule() override;

    bool validateLocalUserInterfaceItem(QAction* item) override;

private:
    void updateTransportButtons();
    VEZIPreviewView* video() const;

    QPointer<QWidget> m_drawerView;  // a QAVDrawerView
    QPointer<QWidget> m_previewView; // a VEZIPreviewView
    QPointer<QWidget> m_TabHeaderBox;
    QList<QPointer<QAbstractButton>> m_transportButtons; // by tag: 1 play, 2 stop, 3 play/pause, 4 back, 8 fwd
    const void* m_delegate = nullptr;
    bool m_resumePlayingAfterDrag = false;
    bool m_reset = false;
    Platform::ObserverGroup m_observers{this};
};
