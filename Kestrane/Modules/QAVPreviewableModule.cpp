#include "Modules/QAVPreviewableModule.h"

#include "Modules/QAVModule.h"

#include <QEvent>
#include <QKeyEvent>

namespace {

QAVPreviewableModule::ViewerProvider& viewerProvider()
{
    static QAVPreviewableModule::ViewerProvider provider;
    return provider;
}

// One flag for the process: only one key is held at a time.
bool& spaceHeld()
{
    static bool held = false;
    return held;
}

class KeyFilter : public QObject {
public:
    KeyFilter(QAVPreviewableModule* module, QObject* parent) : QObject(parent), m_module(module) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        return m_module->handleKeyEvent(static_cast<QKeyEvent*>(event));
    }

private:
    QAVPreviewableModule* m_module;
};

} // namespace

QAVPreviewableModule::~QAVPreviewableModule()
{
    delete m_keyFilter.data();
}

void QAVPreviewableModule::setViewerProvider(ViewerProvider provider)
{
    viewerProvider() = std::move(provider);
}

VEZIPreviewViewer* QAVPreviewableModule::viewer() const
{
    auto* self = const_cast<QAVPreviewableModule*>(this);
    QAVModule* module = self->previewableModule();
    return viewerProvider() && module ? viewerProvider()(module->projectDocument()) : nullptr;
}

VEZIPreviewViewer* QAVPreviewableModule::acquirePreviewModule()
{
    VEZIPreviewViewer* v = viewer();
    if (v && (v->currentDelegate() != this || !canPreview()))
        v->previewObject(previewOID(), this);
    return v;
}

VEZIPreviewViewer* QAVPreviewableModule::currentPreviewModule() const
{
    VEZIPreviewViewer* v = viewer();
    return v && v->currentDelegate() == this ? v : nullptr;
}

void QAVPreviewableModule::releasePreviewModule()
{
    if (VEZIPreviewViewer* v = currentPreviewModule()) {
        v->stop();
        v->previewObject(0, nullptr);
    }
}

bool QAVPreviewableModule::isPlaying() const
{
    VEZIPreviewViewer* v = currentPreviewModule();
    return v && v->isPlaying();
}

void QAVPreviewableModule::preview()
{
    playPause();
}

void QAVPreviewableModule::play()
{
    if (VEZIPreviewViewer* v = acquirePreviewModule())
        v->play();
}

void QAVPreviewableModule::playPause()
{
    if (VEZIPreviewViewer* v = acquirePreviewModule())
        v->isPlaying() ? v->pause() : v->play();
}

void QAVPreviewableModule::stop()
{
    if (VEZIPreviewViewer* v = currentPreviewModule())
        v->stop();
}

void QAVPreviewableModule::stepForward()
{
    if (VEZIPreviewViewer* v = acquirePreviewModule())
        v->stepForward();
}

void QAVPreviewableModule::stepBackward()
{
    if (VEZIPreviewViewer* v = acquirePreviewModule())
        v->stepBackward();
}

bool QAVPreviewableModule::handleKeyEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space || !canPreview())
        return false;
    if (event->type() == QEvent::KeyPress) {
        if (!event->isAutoRepeat()) {
            spaceHeld() = false;
            playPauseOrStop();
        } else if (isPlaying()) {
            spaceHeld() = true;
        }
        return true;
    }
    // Auto-repeat brings release and press pairs while the key is down: only the last release counts.
    if (!event->isAutoRepeat() && spaceHeld()) {
        spaceHeld() = false;
        playPauseOrStop();
    }
    return true;
}

void QAVPreviewableModule::installKeyHandling(QObject* view)
{
    delete m_keyFilter.data();
    m_keyFilter = new KeyFilter(this, view);
    view->installEventFilter(m_keyFilter);
}
