#include "MenuEditor/VEZIMenuEditorPlaybackController.h"

#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/VEZIProject.h"
#include "Runtime/NotificationCenter.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QTimer>

namespace {

constexpr int32_t kMenuPlaybackPropertyChanged = 4;
constexpr int32_t kMenuPlaybackMotionDuration = 184;
constexpr int32_t kMenuPlaybackLoopPoint = 241;
constexpr int32_t kMenuPlaybackMotionStart = 475;

void menuPlaybackAssert(const char* condition, int line)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "VEZIMenuEditorPlaybackController", __FILE__, line,
                      QStringLiteral("%@"), QString::fromLatin1(condition));
}

} // namespace

void VEZIMenuRendererPlaybackClient::setCurrentTime(uint64_t time, uint64_t endTime)
{
    m_renderer.setCurrentTime(time, endTime);
}

void VEZIMenuRendererPlaybackClient::setCurrentTime(uint64_t time) { m_renderer.setCurrentTime(time); }

void VEZIMenuRendererPlaybackClient::play() { m_renderer.play(); }

void VEZIMenuRendererPlaybackClient::pause() { m_renderer.pause(); }

bool VEZIMenuRendererPlaybackClient::isAtEndOfStream() { return m_renderer.isAtEndOfStream(); }

VEZIMenuEditorPlaybackController::VEZIMenuEditorPlaybackController(VEZIProject* project, VEZIMenuPlaybackClient* client)
    : _project(project), _client(client)
{
    if (!project)
        menuPlaybackAssert("project != nil", __LINE__);
    if (!client)
        menuPlaybackAssert("client != nil", __LINE__);
}

VEZIMenuEditorPlaybackController::~VEZIMenuEditorPlaybackController()
{
    killTimer();
    m_observers.clear();
}

void VEZIMenuEditorPlaybackController::setMenu(DVDOID menu)
{
    _menuID = menu;
    m_observers.clear();
    if (!_project || !isValidOID(menu))
        return;
    DVDMenuInterface menus(*_project);
    _menuDuration = menus.getMenuMotionDuration(menu);
    menus.addDVDObserver(
        m_observers, [this](const Platform::Notification& note) { _menuMessageHandler(note); },
        kMenuPlaybackPropertyChanged, menu);
    if (_client)
        _client->setCurrentTime(0, _menuDuration);
}

void VEZIMenuEditorPlaybackController::start()
{
    _looping = false;
    killTimer();
    if (_menuDuration != 0)
        createTimer();
    if (_client)
        _client->play();
    _playing = true;
}

void VEZIMenuEditorPlaybackController::createTimer()
{
    if (_timer)
        return;
    // A QTimer fires in nested event loops too (drags, modal panels): the menu loops on meanwhile.
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(kPollMilliseconds);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [this] { _timerFired(); });
    _timer->start();
}

void VEZIMenuEditorPlaybackController::killTimer()
{
    if (!_timer)
        return;
    _timer->stop();
    _timer.reset();
}

void VEZIMenuEditorPlaybackController::_timerFired()
{
    if (!_playing)
        menuPlaybackAssert("_playing", __LINE__);
    if (_client && _client->isAtEndOfStream())
        loop();
}

uint64_t VEZIMenuEditorPlaybackController::loopRestartTime() const
{
    if (!_project || !isValidOID(_menuID))
        return 0;
    DVDMenuInterface menus(*_project);
    const uint64_t loopPoint = menus.getMenuLoopPoint(_menuID);
    const uint64_t start = menus.getMenuMotionStart(_menuID);
    return loopPoint > start ? loopPoint - start : 0;
}

void VEZIMenuEditorPlaybackController::loop()
{
    const uint64_t restart = loopRestartTime();
    _looping = true;
    if (_client) {
        _client->setCurrentTime(restart);
        _client->play();
    }
    if (_project && isValidOID(_menuID))
        _menuDuration = DVDMenuInterface(*_project).getMenuMotionDuration(_menuID);
}

void VEZIMenuEditorPlaybackController::stop()
{
    _looping = false;
    _playing = false;
    if (_client) {
        _client->pause();
        _client->setCurrentTime(loopRestartTime());
    }
    killTimer();
}

void VEZIMenuEditorPlaybackController::_menuMessageHandler(const Platform::Notification& note)
{
    if (note.userInfo.isEmpty() || DVDMessageHelper::getMessageTypeInNotification(note) != kMenuPlaybackPropertyChanged)
        return;
    const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
    if (property != kMenuPlaybackMotionDuration && property != kMenuPlaybackLoopPoint &&
        property != kMenuPlaybackMotionStart)
        return;
    if (_project && isValidOID(_menuID))
        _menuDuration = DVDMenuInterface(*_project).getMenuMotionDuration(_menuID);
    if (_playing)
        start();
    if (_client)
        _client->setCurrentTime(0, _menuDuration);
}
