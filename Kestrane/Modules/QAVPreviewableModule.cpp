#include "Modules/QAVPreviewableModule.h"

#include "Modules/QAVModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>

namespace {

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

QAVModule* QAVPreviewableModule::viewerModule(bool createIfNeeded) const
{
    auto* self = const_cast<QAVPreviewableModule*>(this);
    QAVModule* module = self->previewableModule();
    return module ? dynamic_cast<QAVModule*>(module->documentModuleWithClass(VEZIProjectPreviewModuleClassName, createIfNeeded))
                  : nullptr;
}

VEZIPreviewViewer* QAVPreviewableModule::viewer(bool createIfNeeded) const
{
    return dynamic_cast<VEZIPreviewViewer*>(viewerModule(createIfNeeded));
}

VEZIPreviewViewer* QAVPreviewableModule::acquirePreviewModule()
{
    VEZIPreviewViewer* v = viewer(true);
    if (!v)
        return nullptr;
    if (v->currentDelegate() != this || v->shownObject() != previewOID()) {
        v->previewObject(previewOID(), this);
        resetPreviewView(v);
    }
    return v;
}

void QAVPreviewableModule::resetPreviewView(VEZIPreviewViewer* view)
{
    if (!view)
        return;
    view->setStopAction(1);
    view->setStartTimeAfterStepping(1);
}

bool QAVPreviewableModule::isPreviewModuleVisible() const
{
    QAVModule* module = viewerModule(false);
    return module && module->isVisible();
}

void QAVPreviewableModule::updateViewerWithDVDTime(qint64 dvdTime)
{
    auto* self = const_cast<QAVPreviewableModule*>(this);
    QAVModule* receiver = self->previewableModule();
    VEZIPreviewViewer* v = currentPreviewModule();
    if (!v || !receiver || v->shownObject() != receiver->oid()) {
        v = acquirePreviewModule();
        if (!v)
            return;
        v->pause();
        QAVModule* module = viewerModule(false);
        const QWidget* ownWindow = receiver && receiver->isViewLoaded() ? receiver->view()->window() : nullptr;
        const QWidget* viewerWindow = module && module->isViewLoaded() ? module->view()->window() : nullptr;
        if (module && ownWindow && ownWindow == viewerWindow)
            module->makeVisible();
        else if (module)
            module->orderFront();
    }
    v->setCurrentTime(dvdTime);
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

void QAVPreviewableModule::toggleSquarePixel()
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    defaults.setBool(!defaults.boolForKey(QAVDisplaySquarePixelsKey), QAVDisplaySquarePixelsKey);
}

const QHash<QString, QString>& QAVPreviewableModule::keyBindingDictionary()
{
    static const QHash<QString, QString> bindings = [] {
        const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Kestrane"));
        QHash<QString, QString> map;
        const std::pair<const char*, const char*> keys[] = {{"PlayPauseShortCutKey", "preview:"},
                                                            {"StopShortCutKey", "stop:"},
                                                            {"PixelDisplayShortCutKey", "toggleSquarePixel:"}};
        for (const auto& [key, action] : keys) {
            // A key missing from the table binds nothing (the lookup answers the empty default).
            const QString characters = bundle.localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("ShortCutKeys"));
            if (!characters.isEmpty())
                map.insert(characters, QString::fromLatin1(action));
        }
        return map;
    }();
    return bindings;
}

bool QAVPreviewableModule::performKeyEquivalent(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || (event->modifiers() & Qt::ControlModifier) || !canPreview())
        return false;
    const QString action = keyBindingDictionary().value(event->text());
    if (action.isEmpty())
        return false;
    if (action == QStringLiteral("preview:"))
        preview();
    else if (action == QStringLiteral("stop:"))
        stop();
    else
        toggleSquarePixel();
    return true;
}

unsigned QAVPreviewableModule::transportControlMask() const
{
    VEZIPreviewViewer* v = viewer();
    return v ? v->transportControlMask(previewOID(), currentTime()) : 0;
}

QList<std::pair<QString, std::function<void()>>> QAVPreviewableModule::viewerActions()
{
    const std::pair<const char*, void (QAVPreviewableModule::*)()> commands[] = {
        {"preview:", &QAVPreviewableModule::preview},
        {"play:", &QAVPreviewableModule::play},
        {"playPause:", &QAVPreviewableModule::playPause},
        {"playPauseOrStop:", &QAVPreviewableModule::playPauseOrStop},
        {"stop:", &QAVPreviewableModule::stop},
        {"stepForward:", &QAVPreviewableModule::stepForward},
        {"stepBackward:", &QAVPreviewableModule::stepBackward},
        {"moveRight:", &QAVPreviewableModule::stepForward},
        {"moveWordForward:", &QAVPreviewableModule::stepForward},
        {"moveForwardAndModifySelection:", &QAVPreviewableModule::stepForward},
        {"moveLeft:", &QAVPreviewableModule::stepBackward},
        {"moveWordBackward:", &QAVPreviewableModule::stepBackward},
        {"moveBackwardAndModifySelection:", &QAVPreviewableModule::stepBackward},
    };
    QList<std::pair<QString, std::function<void()>>> actions;
    for (const auto& [action, command] : commands)
        actions.append({QString::fromLatin1(action), [this, command = command] { (this->*command)(); }});
    actions.append({QStringLiteral("toggleSquarePixel:"), [] { toggleSquarePixel(); }});
    return actions;
}

std::optional<bool> QAVPreviewableModule::validateViewerItem(QAction* item) const
{
    const QString action = NorvActionName(item);
    const auto mask = [this] { return transportControlMask(); };
    if (action == QStringLiteral("play:"))
        return !isPlaying() && (mask() & QAVTransportPlay);
    if (action == QStringLiteral("stop:"))
        return isPlaying();
    if (action == QStringLiteral("toggleSquarePixel:")) {
        if (item->isCheckable())
            item->setChecked(Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey));
        return true;
    }
    if (action == QStringLiteral("stepForward:"))
        return bool(mask() & QAVTransportStepForward);
    if (action == QStringLiteral("stepBackward:"))
        return bool(mask() & QAVTransportStepBackward);
    if (action == QStringLiteral("preview:") || action == QStringLiteral("playPause:")) {
        const bool playing = isPlaying();
        if (action == QStringLiteral("playPause:"))
            item->setText(Platform::Bundle::named(QStringLiteral("Kestrane"))
                              .localizedString(playing ? QStringLiteral("Pause Title") : QStringLiteral("Play Title"),
                                               QString(""), QStringLiteral("AppGeneral")));
        return bool(mask() & (playing ? QAVTransportPause : QAVTransportPlay));
    }
    return std::nullopt;
}

bool QAVPreviewableModule::handleKeyEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space)
        return performKeyEquivalent(event);
    if (!canPreview())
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
