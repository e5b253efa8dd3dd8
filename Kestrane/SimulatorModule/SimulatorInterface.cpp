#include "SimulatorModule/SimulatorInterface.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Simulator/CSimulatorEngine.h"
#include "Simulator/SimulatorActivity.h"
#include "Simulator/SimulatorClock.h"
#include "SimulatorModule/SimulatorDeviceOutput.h"
#include "SimulatorModule/SimulatorDisplay.h"
#include "SimulatorModule/SimulatorOutputViews.h"

namespace {

void SimulatorInterfaceAssertion(const char* function, const char* text)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, function, __FILE__, 0, QStringLiteral("Assertion failed: %s"), text);
}

QString SimulatorInterfaceString(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("Simulator"));
}

// The rows of one object: a row is added only for a string or single-choice property it has.
class SimulatorPropertyRows {
public:
    SimulatorPropertyRows(DVDProject& project, QList<SimulatorInterface::Property>& rows) : m_ui(project), m_rows(rows)
    {
    }
    // A property read by name, labelled with the given text or the property's own display name.
    void add(DVDOID oid, const QString& propertyName, const QString& label = QString())
    {
        if (!isValidOID(oid))
            return;
        Tarnelobject* object = m_ui.getDataObject(oid);
        DVDProperty* property = object ? object->getPropertyByNameNS(Tarnelobject::kInspectList, propertyName) : nullptr;
        if (!property)
            return;
        QString value;
        switch (property->getPropertyType()) {
        case 1:
            value = m_ui.getNSStringProperty(oid, propertyName);
            break;
        case 8:
            value = m_ui.getSelectedStringOfSingleChoiceProperty(oid, propertyName);
            break;
        default:
            return;
        }
        m_rows.append({label.isNull() ? property->getPropertyNameNS() : label, value});
    }
    void name(DVDOID oid, const char* labelKey) { add(oid, QStringLiteral("Name"), SimulatorInterfaceString(labelKey)); }

    MethodsFromInterfaceLayer m_ui;

private:
    QList<SimulatorInterface::Property>& m_rows;
};

} // namespace

SimulatorInterface::SimulatorInterface(std::shared_ptr<DVDProject> project, VEZISimulatorVideoView* videoView,
                                       SimulatorMenuView* menuView, CSimulatorEngineDelegate* delegate,
                                       std::shared_ptr<SimulatorClock> clock)
{
    commonInit(std::move(project), delegate, std::move(clock));
    _simulatorEngine->SetViews(videoView, menuView);
}

SimulatorInterface::SimulatorInterface(std::shared_ptr<SimulatorDisplay> device, std::shared_ptr<DVDProject> project,
                                       VEZISimulatorVideoView* videoView, SimulatorMenuView* menuView,
                                       CSimulatorEngineDelegate* delegate, std::shared_ptr<SimulatorClock> clock)
{
    (void)videoView;
    (void)menuView;
    commonInit(project, delegate, std::move(clock));
    _deviceOutput = std::make_unique<SimulatorDeviceOutput>(std::move(device), dynamic_cast<VEZIProject*>(project.get()));
    _simulatorEngine->SetViews(_deviceOutput->videoView(), _deviceOutput->menuView());
    _simulatorEngine->SetDeviceCanvas(_deviceOutput.get());
}

namespace {
std::shared_ptr<SimulatorClock>& simulatorInterfaceDefaultClock()
{
    static std::shared_ptr<SimulatorClock> clock;
    return clock;
}
} // namespace

void SimulatorInterface::setDefaultClock(std::shared_ptr<SimulatorClock> clock)
{
    simulatorInterfaceDefaultClock() = std::move(clock);
}

void SimulatorInterface::commonInit(std::shared_ptr<DVDProject> project, CSimulatorEngineDelegate* delegate,
                                    std::shared_ptr<SimulatorClock> clock)
{
    if (!clock)
        clock = simulatorInterfaceDefaultClock();
    _project = std::move(project);
    _simulatorEngine = std::make_unique<CSimulatorEngine>(_project, std::move(clock));
    _simulatorEngine->InitWithDelegate(delegate);
    QString error;
    if (SimulatorBuildRegisterRows(_simulatorEngine.get(), _project.get(), _registerArray, &error) == 0)
        _simulatorEngine->SetRegisterInfoArray(_registerArray);
    else
        _registerArray.clear();
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(kTickMilliseconds);
    QObject::connect(&_timer, &QTimer::timeout, [this] { _timerFired(); });
}

SimulatorInterface::~SimulatorInterface()
{
    if (_simulatorEngine)
        SimulatorInterfaceAssertion(__PRETTY_FUNCTION__, "_simulatorEngine == 0");
    _teardown();
}

// ---- Lifetime ----

void SimulatorInterface::startSimulation(DVDOID oid)
{
    // A QTimer fires in every nested event loop of its thread, the window's modal loop among them.
    _timer.start();
    if (_simulatorEngine)
        _simulatorEngine->OnStartAtObject(oid);
}

void SimulatorInterface::stopSimulation()
{
    _timer.stop();
    _teardown();
}

void SimulatorInterface::_teardown()
{
    _timer.stop();
    _registerArray.clear();
    _simulatorEngine.reset();
    _deviceOutput.reset();
}

void SimulatorInterface::_timerFired()
{
    if (!_simulatorEngine)
        return;
    ++_ticks;
    _simulatorEngine->OnTimer();
}

CSimulatorEngineDelegate* SimulatorInterface::delegate() const
{
    return _simulatorEngine ? _simulatorEngine->GetDelegate() : nullptr;
}

void SimulatorInterface::setDelegate(CSimulatorEngineDelegate* delegate)
{
    if (_simulatorEngine)
        _simulatorEngine->SetDelegate(delegate);
}

// ---- Remote control ----

#define SIMULATOR_INTERFACE_ACTION(action, operation)                                                                  \
    void SimulatorInterface::action()                                                                                  \
    {                                                                                                                  \
        if (_simulatorEngine)                                                                                          \
            _simulatorEngine->operation();                                                                             \
    }

SIMULATOR_INTERFACE_ACTION(angleAction, OnAngle)
SIMULATOR_INTERFACE_ACTION(audioAction, OnAudio)
SIMULATOR_INTERFACE_ACTION(chapterAction, OnChapter)
SIMULATOR_INTERFACE_ACTION(downAction, OnDown)
SIMULATOR_INTERFACE_ACTION(enterAction, OnEnter)
SIMULATOR_INTERFACE_ACTION(firstPlayAction, OnFirstPlay)
SIMULATOR_INTERFACE_ACTION(leftAction, OnLeft)
SIMULATOR_INTERFACE_ACTION(menuAction, OnMenu)
SIMULATOR_INTERFACE_ACTION(nextChapterAction, OnSkipNext)
SIMULATOR_INTERFACE_ACTION(playPauseAction, OnPlayPause)
SIMULATOR_INTERFACE_ACTION(previousChapterAction, OnSkipPrev)
SIMULATOR_INTERFACE_ACTION(returnAction, OnReturn)
SIMULATOR_INTERFACE_ACTION(rightAction, OnRight)
SIMULATOR_INTERFACE_ACTION(stopAction, OnStop)
SIMULATOR_INTERFACE_ACTION(subtitleAction, OnSubtitle)
SIMULATOR_INTERFACE_ACTION(titleAction, OnTitle)
SIMULATOR_INTERFACE_ACTION(trackEndAction, OnTrackEnd)
SIMULATOR_INTERFACE_ACTION(trackStartAction, OnTrackStart)
SIMULATOR_INTERFACE_ACTION(upAction, OnUp)
SIMULATOR_INTERFACE_ACTION(onResolutionChange, OnResolutionChange)

#undef SIMULATOR_INTERFACE_ACTION

void SimulatorInterface::buttonClicked(std::optional<DVDOID> button)
{
    if (!button)
        SimulatorInterfaceAssertion(__PRETTY_FUNCTION__, "theButton != nil");
    if (_simulatorEngine)
        _simulatorEngine->ButtonActivated(button.value_or(0));
}

void SimulatorInterface::buttonSelected(std::optional<DVDOID> button)
{
    if (!button)
        SimulatorInterfaceAssertion(__PRETTY_FUNCTION__, "theButton != nil");
    if (_simulatorEngine)
        _simulatorEngine->ButtonSelected(button.value_or(0));
}

// ---- Streams ----

int32_t SimulatorInterface::videoStreamIndex() const
{
    int32_t angle = 0, audio = 0, subtitle = 0;
    if (_simulatorEngine)
        _simulatorEngine->GetSelectedStreamNumbers(&angle, &audio, &subtitle);
    return angle;
}

int32_t SimulatorInterface::audioStreamIndex() const
{
    int32_t angle = 0, audio = 0, subtitle = 0;
    if (_simulatorEngine)
        _simulatorEngine->GetSelectedStreamNumbers(&angle, &audio, &subtitle);
    return audio;
}

int32_t SimulatorInterface::subtitleStreamIndex() const
{
    int32_t angle = 0, audio = 0, subtitle = 0;
    if (_simulatorEngine)
        _simulatorEngine->GetSelectedStreamNumbers(&angle, &audio, &subtitle);
    return subtitle;
}

void SimulatorInterface::setVideoStreamIndex(int32_t index)
{
    if (_simulatorEngine)
        _simulatorEngine->UserChangeStreamSelection(kVideoStream, index);
}

void SimulatorInterface::setAudioStreamIndex(int32_t index)
{
    if (_simulatorEngine)
        _simulatorEngine->UserChangeStreamSelection(kAudioStream, index);
}

void SimulatorInterface::setSubtitleStreamIndex(int32_t index)
{
    if (_simulatorEngine)
        _simulatorEngine->UserChangeStreamSelection(kSubtitleStream, index);
}

uint32_t SimulatorInterface::videoStreamCount(DVDOID track) const
{
    return _project ? DVDTrackInterface(*_project).getNumTrackVideoStreams(track, true) : 0;
}

uint32_t SimulatorInterface::audioStreamCount(DVDOID track) const
{
    return _project ? DVDTrackInterface(*_project).getNumTrackAudioStreams(track, true) : 0;
}

uint32_t SimulatorInterface::subtitleStreamCount(DVDOID track) const
{
    return _project ? DVDTrackInterface(*_project).getNumTrackSubtitleStreams(track, true) : 0;
}

std::optional<QList<SimulatorInterface::StreamProperty>> SimulatorInterface::_streamArrayForType(int32_t type,
                                                                                                 DVDOID oid) const
{
    if (!isValidOID(oid) || !_project)
        return std::nullopt;
    MethodsFromInterfaceLayer ui(*_project);
    const bool story = ui.getClassID(oid) == eDVDStory_CLASSID;
    const DVDOID track = story ? ui.getParentIDOfType(oid, eDVDTrack_CLASSID) : oid;
    uint32_t count = 0;
    switch (type) {
    case kVideoStream:
        count = videoStreamCount(track);
        break;
    case kAudioStream:
        count = audioStreamCount(track);
        break;
    case kSubtitleStream:
        count = subtitleStreamCount(track);
        break;
    default:
        return QList<StreamProperty>();
    }
    std::shared_ptr<DVDBitset> flags;
    if (story && type == kAudioStream)
        flags = DVDStoryInterface(*_project).getStoryAudioFlags(oid);
    else if (story && type == kSubtitleStream)
        flags = DVDStoryInterface(*_project).getStorySubtitleFlags(oid);
    QList<StreamProperty> entries;
    for (uint32_t i = 0; i < count; ++i)
        entries.append({int32_t(i), flags ? flags->get(i) : true});
    return entries;
}

bool SimulatorInterface::isSubtitlingEnabled() const
{
    return _simulatorEngine && _simulatorEngine->IsSubtitleDisplayOn();
}

void SimulatorInterface::setSubtitlingEnabled(bool enabled)
{
    if (_simulatorEngine)
        _simulatorEngine->SetSubtitleOnOff(enabled);
}

bool SimulatorInterface::isTrackAngleValid() const
{
    return _simulatorEngine && _simulatorEngine->CurrentTrackAnglesAreValid();
}

// ---- Properties ----

std::optional<QList<SimulatorInterface::Property>> SimulatorInterface::properties(DVDOID oid) const
{
    if (oid == 0 || !_project)
        return std::nullopt;
    QList<Property> list;
    SimulatorPropertyRows rows(*_project, list);
    MethodsFromInterfaceLayer& ui = rows.m_ui;
    switch (ui.getClassID(oid)) {
    case eDVDButton_CLASSID:
    case eDVDMenu_CLASSID: {
        const bool isMenu = ui.getClassID(oid) == eDVDMenu_CLASSID;
        const DVDOID menu = isMenu ? oid : ui.getParentIDOfType(oid, eDVDMenu_CLASSID);
        const DVDOID button = isMenu ? 0 : oid;
        rows.name(menu, "Menu Name");
        rows.add(menu, QStringLiteral("PreScript"));
        rows.add(menu, QStringLiteral("MenuTimeoutTarget"));
        rows.name(button, "Button Name");
        rows.add(button, QStringLiteral("JumpWhenActivated"));
        if (isValidOID(menu) && DVDMenuInterface(*_project).getMenuAccessEnabled(menu))
            rows.add(menu, QStringLiteral("AccessURL"));
        break;
    }
    case eDVDMarker_CLASSID: {
        DVDOID owner = ui.getParentIDOfType(oid, eDVDTrack_CLASSID);
        const bool isTrack = owner != kDVDInvalidChildOID;
        if (!isTrack)
            owner = ui.getParentIDOfType(oid, eDVDSlideShow_CLASSID);
        if (owner == kDVDInvalidChildOID)
            break;
        rows.name(oid, "Marker Name");
        rows.name(owner, "Track Name");
        for (const char* name : {"PreScript", "Chapter", "NextJump", "PrevJump", "Menu", "Audio", "Subtitle", "Angle",
                                 "JumpWhenFinished"})
            rows.add(owner, QString::fromLatin1(name));
        if (isTrack && DVDTrackInterface(*_project).getTrackAccessEnabled(owner))
            rows.add(owner, QStringLiteral("AccessURL"));
        break;
    }
    case eDVDStoryEntry_CLASSID: {
        const DVDOID story = ui.getParentIDOfType(oid, eDVDStory_CLASSID);
        const DVDOID track = ui.getParentIDOfType(oid, eDVDTrack_CLASSID);
        rows.name(oid, "Entry Name");
        rows.name(story, "Story Name");
        rows.name(track, "Track Name");
        rows.add(story, QStringLiteral("StoryPrescriptTarget"));
        rows.add(track, QStringLiteral("Chapter"));
        rows.add(story, QStringLiteral("StoryNextTarget"));
        rows.add(story, QStringLiteral("StoryPrevTarget"));
        rows.add(oid, QStringLiteral("MenuKey"));
        for (const char* name : {"Audio", "Subtitle", "Angle"})
            rows.add(track, QString::fromLatin1(name));
        rows.add(oid, QStringLiteral("EndJump"));
        break;
    }
    default:
        break;
    }
    return list;
}
