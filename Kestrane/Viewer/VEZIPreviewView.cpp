#include "Viewer/VEZIPreviewView.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Modules/QAVPreviewableModule.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/QAVAdditionsModel.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "Utilities/VEZIProjectItem.h"
#include "Viewer/VEZIPlaybackStartAlert.h"
#include "VEZIProjectDocument.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <climits>
#include <limits>

namespace {

namespace QA = QAVAdditions;

constexpr uint64_t kNTSCFrame = 900900;  // 27 MHz ticks
constexpr uint64_t kPALFrame = 1080000;
constexpr uint64_t kSecond = 27000000;

uint64_t frameTicks()
{
    return VEZIUserPreferences().isNTSC() ? kNTSCFrame : kPALFrame;
}

bool validIn(VEZIProject* project, DVDOID oid)
{
    return project && isValidOID(oid) && project->getObjectByID(oid);
}

void beep()
{
    Glaze::beep();
}

const QString kStreamSelectionDidChange = QStringLiteral("VEZIStreamSelectionDidChangeNotification");
constexpr int32_t kUInt64ValueType = 514;

// Property numbers of the previewed object that matter to the view.
enum : int32_t {
    kAspectRatioProperty = 6,
    kDisplayModeProperty = 53,
    kEncodedFileProperty = 68,
    kIsEncodedProperty = 73,
    kPercentEncodedProperty = 74,
    kMaintainAspectRatioProperty = 467,
    kResolutionProperty = 555,
};

bool isAssetClass(int32_t classID)
{
    return classID == eDVDAsset_CLASSID || classID == eDVDAudioAsset_CLASSID || classID == eDVDPictureAsset_CLASSID ||
           classID == eDVDVideoAsset_CLASSID;
}

} // namespace

// A start that failed has stopped playback again; the author is told why nothing plays.
void reportPlaybackError(int32_t status)
{
    if (status != 0)
        VEZIShowPlaybackStartFailure();
}

VEZIPreviewView::VEZIPreviewView(QWidget* parent) : VEZIPreviewView(QStringLiteral("VEZIPreviewView"), parent)
{
    // The class's own log level (a view made for another transform is a subclass's).
    static const bool logLevelSet =
        (TSSetLogDetailLevelFromDefault(QStringLiteral("VEZIPreviewView"), QStringLiteral("VEZIPreviewViewDebugLevel")),
         true);
    (void)logLevelSet;
}

VEZIPreviewView::VEZIPreviewView(const QString& transformClassName, QWidget* parent) : QAVOpenGLView(parent)
{
    QSurfaceFormat surface = format();
    surface.setRedBufferSize(8);
    surface.setGreenBufferSize(8);
    surface.setBlueBufferSize(8);
    surface.setDepthBufferSize(16);
    setFormat(surface);
    setFocusPolicy(Qt::StrongFocus);

    m_canvas = QAVRenderCanvasFactory::createCanvas(QStringLiteral("QAVOpenGLViewCanvas"),
                                                    {{QStringLiteral("view"),
                                                      QVariant::fromValue<QAVCanvasHostView*>(this)}});
    m_viewingTransform = QAVViewingTransformFactory::createUsingClassName(transformClassName);
    if (m_viewingTransform)
        m_viewingTransform->initWithFrame(viewFrame());
    m_playbackStreamer = std::make_unique<QAVPreviewRenderer>(m_canvas);
    if (m_playbackStreamer->impl())
        m_TVSafeHandler = std::make_unique<TVSafeAreaDrawing>(m_playbackStreamer->impl(), QRectF(rect()));

    m_displaySquarePixels = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
    if (m_viewingTransform)
        m_viewingTransform->useSquarePixels(m_displaySquarePixels);
    m_videoBackgroundColor = QColor(0x26, 0x26, 0x26);

    m_updateTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_updateTimer, &QTimer::timeout, this, [this] { tick(); });

    const VEZIUserPreferences prefs;
    setSafeTitleArea(prefs.getShowTVSafeArea());
    setSafeActionArea(prefs.getShowActionSafeArea());

    const auto selection = [this](const Platform::Notification& note) { selectionDidChange(note); };
    m_observers.add(VEZISelectionDidChangeNotification, nullptr, selection);
    m_observers.add(kStreamSelectionDidChange, nullptr, selection);
    m_observers.add(VEZIPreferenceNotifications::PreviewPrefChanged, nullptr, [this](const Platform::Notification&) {
        const VEZIUserPreferences preferences;
        setSafeTitleArea(preferences.getShowTVSafeArea());
        setSafeActionArea(preferences.getShowActionSafeArea());
    });
    m_observers.add(Platform::kUserDefaultsDidChangeNotification, nullptr, [this](const Platform::Notification&) {
        // Another view or the preferences changed the setting; it is already stored.
        if (!followsEditorSettings())
            return;
        const bool square = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
        if (square != m_displaySquarePixels)
            applySquarePixels(square);
    });
}

VEZIPreviewView::~VEZIPreviewView()
{
    m_objectObservers.clear();
    m_projectObservers.clear();
    m_observers.clear();
    m_updateTimer.stop();
    if (m_playbackStreamer && m_playbackStreamer->impl())
        m_playbackStreamer->stop();
    if (m_sleepDisabled) {
        m_sleepDisabled = false;
        Platform::NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(TarnelEnableSleepNotification), this);
    }
    m_TVSafeHandler.reset();
    m_playbackStreamer.reset();
    if (m_canvas)
        m_canvas->release();
}

// ---- Setup ----

void VEZIPreviewView::setProject(VEZIProject* project)
{
    if (project == m_project)
        return;
    stop();
    if (isValidOID(m_previewOID))
        setOID(0);
    m_projectObservers.clear();
    m_project = project;
    if (m_playbackStreamer)
        m_playbackStreamer->setProject(project);
    if (!project)
        return;
    MethodsFromInterfaceLayer(*project).addDVDObserver(
        m_projectObservers,
        [this](const Platform::Notification& note) {
            const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(note));
            if (property && property->getPersistenceNameNS() == QLatin1String("VideoStandard"))
                updateVideoBounds();
        },
        eMESSAGE_PROPERTY_CHANGED, DVDDiskInterface(*project).getDiskID());
}

void VEZIPreviewView::setOID(DVDOID oid)
{
    setOID(oid, m_project ? uint8_t(DVDDiskInterface(*m_project).getCurrentLanguageIndex()) : uint8_t(0));
}

void VEZIPreviewView::observeObject(DVDOID oid, bool on)
{
    if (!on) {
        m_objectObservers.clear();
        return;
    }
    if (!validIn(m_project, oid))
        return;
    MethodsFromInterfaceLayer ui(*m_project);
    const DVDOID parent = ui.getParentID(oid);
    if (isValidOID(parent))
        ui.addDVDObserver(
            m_objectObservers, [this](const Platform::Notification& note) { previewObjectWasDeleted(note); },
            eMESSAGE_CHILD_DELETED, parent);
    // The object and the track, slideshow or menu that shows it.
    const auto changed = [this](const Platform::Notification& note) { previewObjectDidChange(note); };
    ui.addDVDObserver(m_objectObservers, changed, eMESSAGE_PROPERTY_CHANGED, oid);
    const DVDOID visual = DVDVisualContentInterface(*m_project).visualObjectIDFor(oid);
    if (isValidOID(visual) && visual != oid)
        ui.addDVDObserver(m_objectObservers, changed, eMESSAGE_PROPERTY_CHANGED, visual);
}

void VEZIPreviewView::setOID(DVDOID oid, uint8_t languageIndex)
{
    if (oid == m_previewOID)
        return;
    if (isValidOID(m_previewOID)) {
        stop();
        observeObject(m_previewOID, false);
    }
    m_previewOID = oid;
    const bool valid = validIn(m_project, oid);
    observeObject(oid, true);
    const bool live = m_playbackStreamer && m_playbackStreamer->impl();
    if (live)
        m_playbackStreamer->setOID(valid ? oid : 0, languageIndex);
    m_startTime = m_playheadTime = live ? m_playbackStreamer->currentTime() : 0;
    m_stopTime = 0;
    m_stopAction = 0;
    m_scanSpeed = 4;
    m_playFromStartTime = false;

    // The streams to play: a track's or story's as the track editor selects them.
    int32_t video = 0, audio = -1, subpicture = -1;
    m_trackOID = 0;
    const int32_t classID = valid ? MethodsFromInterfaceLayer(*m_project).getClassID(oid) : 0;
    if (classID == eDVDTrack_CLASSID || classID == eDVDStory_CLASSID) {
        m_trackOID = classID == eDVDTrack_CLASSID ? oid : DVDStoryInterface(*m_project).getStoryParentTrack(oid);
        const DVDTrackInterface tracks(*m_project);
        video = tracks.getTrackSelectedVideoStreamIndex(m_trackOID);
        audio = tracks.getTrackSelectedAudioStreamIndex(m_trackOID);
        subpicture = tracks.getTrackSelectedSubtitleStreamIndex(m_trackOID);
    } else if (classID == eDVDSlideShow_CLASSID) {
        audio = 0;
    }
    setVideoIndex(video, audio, subpicture);
    if (valid)
        updateVideoBounds();
    renderStill();
}

void VEZIPreviewView::selectionDidChange(const Platform::Notification& note)
{
    if (!followsEditorSettings() || !m_project || !validIn(m_project, m_trackOID))
        return;
    const QVariantMap representation = note.userInfo.value(VEZISelectionArrayKey).toMap();
    constexpr uint64_t streams = kDVDVideoStream_ProjectItem | kDVDAudioStream_ProjectItem | kDVDSubtitleStream_ProjectItem;
    if (!(VEZIProjectItem::maskFromPropertyListRepresentation(representation) & streams))
        return;
    const MethodsFromInterfaceLayer ui(*m_project);
    const DVDTrackInterface tracks(*m_project);
    int32_t chosen[3] = {INT32_MAX, INT32_MAX, INT32_MAX}; // video, audio, subtitle
    const int32_t playing[3] = {m_videoStreamIndex, m_audioStreamIndex, m_subpictureStreamIndex};
    for (const VEZIProjectItem& item : VEZIProjectItem::arrayFromPropertyListRepresentation(representation, *m_project)) {
        const DVDOID stream = item.itemOID();
        int kind = -1, index = -1;
        switch (ui.getClassID(stream)) {
        case eDVDVideoStream_CLASSID:
            kind = 0, index = tracks.getTrackVideoStreamIndex(m_trackOID, stream);
            break;
        case eDVDAudioStream_CLASSID:
            kind = 1, index = tracks.getTrackAudioStreamIndex(m_trackOID, stream);
            break;
        case eDVDSubtitleStream_CLASSID:
            kind = 2, index = tracks.getTrackSubtitleStreamIndex(m_trackOID, stream);
            break;
        default:
            continue;
        }
        if (index < 0)
            continue; // another track's stream
        if (ui.isSelected(stream))
            chosen[kind] = index;
        else
            chosen[kind] = index == playing[kind] ? -1 : INT32_MAX; // the stream playing is switched off
    }
    if (chosen[0] != INT32_MAX || chosen[1] != INT32_MAX || chosen[2] != INT32_MAX)
        setVideoIndex(chosen[0], chosen[1], chosen[2]);
}

void VEZIPreviewView::previewObjectWasDeleted(const Platform::Notification& note)
{
    if (DVDMessageHelper::countValuesInNotification(note) < 2 ||
        DVDMessageHelper::getValueType(1, note) != kUInt64ValueType)
        return;
    if (isValidOID(m_previewOID) && DVDMessageHelper::getUInt64Value(1, note) == m_previewOID)
        setOID(0);
}

void VEZIPreviewView::previewObjectDidChange(const Platform::Notification& note)
{
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kAspectRatioProperty:
    case kDisplayModeProperty:
    case kMaintainAspectRatioProperty:
    case kResolutionProperty:
        updateVideoBounds();
        return;
    case kEncodedFileProperty:
    case kIsEncodedProperty:
    case kPercentEncodedProperty:
        return;
    default:
        break;
    }
    if (!validIn(m_project, m_previewOID) || !isAssetClass(MethodsFromInterfaceLayer(*m_project).getClassID(m_previewOID)))
        return;
    // The asset is read again from its (changed) source and shown where its range started.
    const DVDOID oid = m_previewOID;
    const uint64_t start = m_startTime;
    setOID(0);
    setOID(oid);
    m_startTime = start;
    setCurrentTime(start);
}

void VEZIPreviewView::setDelegate(VEZIPreviewViewDelegate* delegate)
{
    m_delegate = delegate;
    m_updateInterval = kDefaultUpdateInterval;
}

void VEZIPreviewView::setPlayPauseButton(QAbstractButton* button)
{
    m_playPauseButton = button;
    if (button)
        button->setCheckable(true);
}

// ---- Transport ----

uint64_t VEZIPreviewView::objectDuration(DVDOID oid, VEZIProject* project)
{
    if (!validIn(project, oid))
        return 0;
    MethodsFromInterfaceLayer ui(*project);
    if (ui.getClassID(oid) == eDVDStory_CLASSID)
        return DVDStoryInterface(*project).getStoryLength(oid);
    Tarnelobject* object = ui.getDataObject(oid);
    return object ? object->getDuration() : 0;
}

uint64_t VEZIPreviewView::endTimeForStepping(DVDOID oid, VEZIProject* project)
{
    if (!validIn(project, oid))
        return 0;
    MethodsFromInterfaceLayer ui(*project);
    const uint64_t duration = objectDuration(oid, project);
    switch (ui.getClassID(oid)) {
    case eDVDTrack_CLASSID:
        return QA::endTimeForSteppingInFormat(duration, DVDTrackInterface(*project).getTrackTimeCodeFormat(oid));
    case eDVDStory_CLASSID: {
        const DVDOID track = ui.getParentIDOfType(oid, eDVDTrack_CLASSID);
        return QA::endTimeForSteppingInFormat(duration, DVDTrackInterface(*project).getTrackTimeCodeFormat(track));
    }
    case eDVDSlideShow_CLASSID:
        return QA::trackEndTimeForStepping(*project, oid);
    default:
        return QA::endTimeForStepping(duration, frameTicks());
    }
}

unsigned VEZIPreviewView::transportControlMaskForOID(DVDOID oid, uint64_t time, VEZIProject* project)
{
    if (!validIn(project, oid))
        return 0;
    switch (MethodsFromInterfaceLayer(*project).getClassID(oid)) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID:
    case eDVDStory_CLASSID:
    case eDVDVideoAsset_CLASSID: {
        const uint64_t duration = objectDuration(oid, project);
        unsigned mask = duration ? (kMaskPlay | kMaskStop) : 0;
        if (time != 0)
            mask = duration ? (kMaskPlay | kMaskStop | kMaskStepBackward) : kMaskStepBackward;
        if (time < endTimeForStepping(oid, project))
            mask |= kMaskStepForward;
        return mask;
    }
    case eDVDAudioAsset_CLASSID:
        return kMaskPlay | kMaskStop;
    case eDVDPictureAsset_CLASSID:
        return kMaskPlay;
    default:
        return 0;
    }
}

unsigned VEZIPreviewView::transportControlMask() const
{
    if (!isValidOID(m_previewOID) || !m_playbackStreamer)
        return 0;
    return transportControlMaskForOID(m_previewOID, currentTime(), m_project);
}

bool VEZIPreviewView::validateAction(const QString& action, QAction* item) const
{
    const unsigned mask = transportControlMask();
    if (action == QLatin1String("preview:"))
        return mask & (isPlaying() ? kMaskStop : kMaskPlay);
    static const QHash<QString, unsigned> transport{{QStringLiteral("start:"), kMaskPlay},
                                                    {QStringLiteral("pause:"), kMaskStop},
                                                    {QStringLiteral("stop:"), kMaskStop},
                                                    {QStringLiteral("stepBackward:"), kMaskStepBackward},
                                                    {QStringLiteral("stepForward:"), kMaskStepForward}};
    if (const auto bits = transport.constFind(action); bits != transport.cend())
        return mask & *bits;
    if (item && item->isCheckable()) {
        const VEZIUserPreferences preferences;
        if (action == QLatin1String("changeDisplaySquarePixels:")) {
            const bool square = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
            const int tag = item->property("tag").toInt();
            item->setChecked(tag == 0 ? square : (tag == 2 && square) || (tag == 1 && !square));
        } else if (action == QLatin1String("setSafeTitleArea:")) {
            item->setChecked(preferences.getShowTVSafeArea());
        } else if (action == QLatin1String("setSafeActionArea:")) {
            item->setChecked(preferences.getShowActionSafeArea());
        }
    }
    return true;
}

void VEZIPreviewView::willStartPlaying()
{
    if (m_delegate)
        m_delegate->previewViewWillStartPlaying(this);
    if (!m_sleepDisabled) {
        m_sleepDisabled = true;
        Platform::NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(TarnelDisableSleepNotification), this);
    }
    m_updateTimer.start(std::max(1, int(m_updateInterval * 1000.0 + 0.5)));
}

void VEZIPreviewView::didStopPlaying()
{
    m_updateTimer.stop();
    const bool wasPlaying = m_playing;
    m_playing = false;
    if (m_playPauseButton)
        m_playPauseButton->setChecked(false);
    const bool rendering = m_playbackStreamer && m_playbackStreamer->impl();
    // Where playback stopped or paused: the renderer's own position.
    const uint64_t now = rendering ? m_playbackStreamer->currentTime() : m_playheadTime;
    m_playheadTime = now;
    // The stop action answers a stop or the end of the range; a pause stays where it is. A start
    // time of all ones is no position.
    if (playbackState() == kStopped || isAtEndOfStream()) {
        if (m_stopAction == 1 && m_startTime != std::numeric_limits<uint64_t>::max())
            m_playheadTime = m_startTime;
        else if (m_stopAction == 2)
            m_playheadTime = 0;
    }
    if (m_sleepDisabled) {
        m_sleepDisabled = false;
        Platform::NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(TarnelEnableSleepNotification), this);
    }
    if (m_playheadTime != now)
        renderStill();
    if (wasPlaying && m_delegate) {
        m_delegate->previewViewDidUpdate(this, m_playheadTime);
        m_delegate->previewViewDidStopPlaying(this);
    }
}

void VEZIPreviewView::start()
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl() || !isValidOID(m_previewOID)) {
        beep();
        return;
    }
    uint64_t from = m_playheadTime;
    if (m_playFromStartTime)
        from = m_startTime;
    else if (isPlaying())
        return;
    uint64_t end = m_stopTime ? m_stopTime : objectDuration(m_previewOID, m_project);
    if (from >= end)
        from = m_startTime;
    m_playFromStartTime = false;
    if (!isPlaying())
        willStartPlaying();
    const int32_t status = m_playbackStreamer->playFromSCR(from, end);
    m_playing = m_playbackStreamer->isPlaying();
    if (m_playing) {
        if (m_playPauseButton)
            m_playPauseButton->setChecked(true);
        m_needsSetCurrentTime = false;
    } else {
        didStopPlaying();
    }
    // Told once the view is back to stopped: the alert runs its own event loop.
    reportPlaybackError(status);
}

void VEZIPreviewView::pause()
{
    if (!isPlaying())
        return;
    m_playbackStreamer->pause();
    if (m_playbackStreamer->playbackState() != kPlaying)
        didStopPlaying();
}

void VEZIPreviewView::stop()
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl())
        return;
    const bool wasPlaying = isPlaying();
    m_playbackStreamer->stop();
    if (wasPlaying || m_sleepDisabled)
        didStopPlaying();
}

void VEZIPreviewView::preview()
{
    if (isPlaying())
        pause();
    else
        start();
}

int VEZIPreviewView::stepAmountForModifiers(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier)
        return QA::kStepSecond;
    if (modifiers & Qt::AltModifier)
        return QA::kStepGOP;
    if (modifiers & Qt::ControlModifier)
        return QA::kStepMarker;
    return QA::kStepFrame;
}

void VEZIPreviewView::stepForward()
{
    step(stepAmountForModifiers(QApplication::keyboardModifiers()), true);
}

void VEZIPreviewView::stepBackward()
{
    step(stepAmountForModifiers(QApplication::keyboardModifiers()), false);
}

void VEZIPreviewView::step(int amount, bool forward)
{
    if (!validIn(m_project, m_previewOID))
        return;
    pause();
    const uint64_t now = currentTime();
    uint64_t next = now;
    switch (MethodsFromInterfaceLayer(*m_project).getClassID(m_previewOID)) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID:
        next = QA::trackIncrementTime(*m_project, m_previewOID, now, amount, forward);
        break;
    case eDVDStory_CLASSID:
        next = QA::storyIncrementTime(*m_project, m_previewOID, now, amount, forward);
        break;
    default: {
        const uint64_t stride = amount == QA::kStepSecond ? kSecond : frameTicks();
        next = QA::stepTime(now, stride, forward, endTimeForStepping(m_previewOID, m_project));
        break;
    }
    }
    if (next == now)
        return;
    if (m_setStartTimeAfterStepping)
        setStartTime(next);
    setCurrentTime(next, true);
    if (m_delegate)
        m_delegate->previewViewDidUpdate(this, next);
}

void VEZIPreviewView::scanForward() { beep(); }

void VEZIPreviewView::scanBackward() { beep(); }

// ---- Time ----

void VEZIPreviewView::setCurrentTime(uint64_t time, bool display)
{
    if (isPlaying())
        return;
    m_playheadTime = time;
    m_newCurrentTime = time;
    m_needsSetCurrentTime = true;
    if (display)
        renderStill();
}

uint64_t VEZIPreviewView::currentTime() const
{
    if (m_playing && m_playbackStreamer && m_playbackStreamer->impl())
        return m_playbackStreamer->currentTime();
    return m_playheadTime;
}

void VEZIPreviewView::setPlaybackRange(uint64_t from, uint64_t to)
{
    const uint64_t end = to ? to : objectDuration(m_previewOID, m_project);
    if (end < from)
        return;
    m_playheadTime = m_startTime = from;
    m_stopTime = to;
    if (m_playbackStreamer && m_playbackStreamer->impl())
        m_playbackStreamer->setCurrentTime(from, end);
    m_playFromStartTime = true;
}

void VEZIPreviewView::setFinishTime(uint64_t time)
{
    if (time <= m_startTime)
        return;
    m_stopTime = time;
    if (m_playbackStreamer && m_playbackStreamer->impl())
        m_playbackStreamer->setEndSCR(time);
}

int VEZIPreviewView::playbackState() const
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl())
        return kStopped;
    return m_playbackStreamer->playbackState();
}

bool VEZIPreviewView::isAtEndOfStream() const
{
    return m_playbackStreamer && m_playbackStreamer->impl() && m_playbackStreamer->isAtEndOfStream();
}

void VEZIPreviewView::tick()
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl())
        return;
    if (!m_playbackStreamer->isPlaying() || m_playbackStreamer->isAtEndOfStream()) {
        // Playback reached the end of the range by itself, or the stream has nothing more to give.
        m_playbackStreamer->stop();
        didStopPlaying();
        return;
    }
    if (m_delegate)
        m_delegate->previewViewDidUpdate(this, m_playbackStreamer->currentTime());
}

void VEZIPreviewView::streamChanged(DVDOID stream)
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl() || !isValidOID(m_previewOID))
        return;
    if (isPlaying())
        stop();
    m_playbackStreamer->streamChanged(stream);
    renderStill();
}

void VEZIPreviewView::renderStill()
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl() || isPlaying() || !isValidOID(m_previewOID))
        return;
    m_newCurrentTime = m_playheadTime;
    if (!m_onScreen) { // shown at the next paint (only the last time set)
        m_needsSetCurrentTime = true;
        update();
        return;
    }
    m_needsSetCurrentTime = false;
    m_playbackStreamer->setCurrentTime(m_newCurrentTime);
}

void VEZIPreviewView::drawPending()
{
    m_drawPendingQueued = false;
    if (!isValid() || !m_playbackStreamer || !m_playbackStreamer->impl())
        return;
    if (m_needsEnableOnScreenRendering) {
        m_needsEnableOnScreenRendering = false;
        m_onScreen = true;
        m_playbackStreamer->enableOnScreenRendering(true);
        updateVideoBounds();
        m_needsSetCurrentTime = !isPlaying();
    }
    if (m_needsSetCurrentTime && !isPlaying())
        renderStill();
    m_needsSetCurrentTime = false;
}

void VEZIPreviewView::showEvent(QShowEvent* event)
{
    QAVOpenGLView::showEvent(event);
    m_needsEnableOnScreenRendering = true;
    update();
}

void VEZIPreviewView::hideEvent(QHideEvent* event)
{
    pause();
    if (m_onScreen && m_playbackStreamer && m_playbackStreamer->impl())
        m_playbackStreamer->enableOnScreenRendering(false);
    m_onScreen = false;
    m_needsEnableOnScreenRendering = true;
    QAVOpenGLView::hideEvent(event);
}

// ---- Streams ----

void VEZIPreviewView::setVideoIndex(int32_t video, int32_t audio, int32_t subpicture)
{
    if (video != INT32_MAX)
        m_videoStreamIndex = video;
    if (audio != INT32_MAX)
        m_audioStreamIndex = audio;
    if (subpicture != INT32_MAX)
        m_subpictureStreamIndex = subpicture;
    if (m_playbackStreamer && m_playbackStreamer->impl())
        reportPlaybackError(
            m_playbackStreamer->setPreferredAngle(m_videoStreamIndex, m_audioStreamIndex, m_subpictureStreamIndex));
}

void VEZIPreviewView::getVideoIndex(int32_t* video, int32_t* audio, int32_t* subpicture) const
{
    if (video)
        *video = m_videoStreamIndex;
    if (audio)
        *audio = m_audioStreamIndex;
    if (subpicture)
        *subpicture = m_subpictureStreamIndex;
}

// ---- Display ----

void VEZIPreviewView::setDisplaySquarePixels(bool square)
{
    if (square == m_displaySquarePixels)
        return;
    applySquarePixels(square);
    Platform::UserDefaults::standard().setBool(square, QAVDisplaySquarePixelsKey);
}

void VEZIPreviewView::applySquarePixels(bool square)
{
    m_displaySquarePixels = square;
    if (m_viewingTransform)
        m_viewingTransform->useSquarePixels(square);
    if (m_playbackStreamer && m_playbackStreamer->impl())
        m_playbackStreamer->setSquarePixel(square);
    updateVideoBounds();
}

void VEZIPreviewView::setSafeTitleArea(bool on)
{
    if (m_TVSafeHandler)
        m_TVSafeHandler->setVisible(on, false);
    flushOverlay();
}

void VEZIPreviewView::setSafeActionArea(bool on)
{
    if (m_TVSafeHandler)
        m_TVSafeHandler->setVisible(on, true);
    flushOverlay();
}

void VEZIPreviewView::flushOverlay()
{
    // The picture with the outlines as they are now (while playing, the next frame shows them).
    if (m_onScreen && !isPlaying() && m_playbackStreamer && m_playbackStreamer->impl())
        m_playbackStreamer->flushOverlay();
    update();
}

bool VEZIPreviewView::showsSafeTitleArea() const { return m_TVSafeHandler && m_TVSafeHandler->isVisible(false); }

bool VEZIPreviewView::showsSafeActionArea() const { return m_TVSafeHandler && m_TVSafeHandler->isVisible(true); }

void VEZIPreviewView::updateVideoBounds()
{
    // The transform fits the object's picture into the view; its bounds are the content rectangle
    // the view shows (wider or taller than the picture where bars are added).
    QRectF picture(0, 0, width(), height());
    if (m_viewingTransform) {
        m_viewingTransform->configureWithScreenRect(viewFrame(), m_previewOID, m_project);
        const QAVRect b = m_viewingTransform->bounds();
        if (b.size.width > 0 && b.size.height > 0) {
            // The overlay covers the picture: the view inset by the bars, in the view's pixels.
            const double dx = -(b.origin.x * width() / b.size.width);
            const double dy = -(b.origin.y * height() / b.size.height);
            picture = QRectF(0, 0, width(), height()).adjusted(dx, dy, -dx, -dy);
        }
    }
    if (m_playbackStreamer && m_playbackStreamer->impl())
        m_playbackStreamer->updateVideoBounds();
    if (m_TVSafeHandler)
        m_TVSafeHandler->setBounds(picture);
}

QSizeF VEZIPreviewView::videoSize() const
{
    if (!m_project)
        return QSizeF(width(), height());
    return videoSizeFor(m_previewOID, m_project);
}

QRectF VEZIPreviewView::videoFrame() const
{
    const QSizeF size = videoSize();
    QWidget* top = window();
    const QPointF origin = mapTo(top, QPoint(0, 0));
    const QRectF inWindow = QRectF(origin, size).toAlignedRect();
    // Measured from the window's top edge.
    return QRectF(inWindow.x(), top->height() - (inWindow.y() + inWindow.height()), inWindow.width(), inWindow.height());
}

QPointF VEZIPreviewView::contentPointFromViewPoint(QPointF point) const
{
    if (!m_viewingTransform || width() <= 0 || height() <= 0)
        return point;
    const QAVRect b = m_viewingTransform->bounds();
    // The view's pixels span the transform's bounds, which count upwards.
    const VEZIPoint bounds{float(b.origin.x + point.x() * b.size.width / width()),
                           float(b.origin.y + (height() - point.y()) * b.size.height / height())};
    const VEZIPoint content = m_viewingTransform->dvdPointFromBounds(bounds);
    return QPointF(content.x, content.y);
}

void VEZIPreviewView::mousePressEvent(QMouseEvent* event)
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl()) {
        QAVOpenGLView::mousePressEvent(event);
        return;
    }
    m_playbackStreamer->processMouse(contentPointFromViewPoint(event->position()), true, event->modifiers(),
                                     event->type() == QEvent::MouseButtonDblClick ? 2 : 1, event);
}

void VEZIPreviewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_playbackStreamer || !m_playbackStreamer->impl()) {
        QAVOpenGLView::mouseReleaseEvent(event);
        return;
    }
    m_playbackStreamer->processMouse(contentPointFromViewPoint(event->position()), false, event->modifiers(), 1, event);
}

QSizeF VEZIPreviewView::videoSizeFor(DVDOID oid, VEZIProject* project)
{
    if (!project)
        return QSizeF();
    DVDVisualContentInterface ui(*project);
    const DVDOID visual = validIn(project, oid) ? ui.visualObjectIDFor(oid) : 0;
    const DVDResolutionSpecPtr spec = isValidOID(visual) ? ui.getResolutionSpec(visual) : ui.getDefaultResolutionSpec();
    if (!spec)
        return QSizeF(); // the interface has reported it
    return QSizeF(spec->width(), spec->height());
}

void VEZIPreviewView::initializeGL()
{
    QAVOpenGLView::initializeGL();
    // The renderer is told after the widget lets go of its context (it may wait for its render thread).
    QMetaObject::invokeMethod(this, [this] { updateVideoBounds(); }, Qt::QueuedConnection);
}

void VEZIPreviewView::resizeGL(int w, int h)
{
    QAVOpenGLView::resizeGL(w, h);
    QMetaObject::invokeMethod(
        this,
        [this] {
            updateVideoBounds();
            if (!isPlaying())
                renderStill();
        },
        Qt::QueuedConnection);
}

void VEZIPreviewView::paintGL()
{
    // The renderer draws its frames into the framebuffer outside paintGL, and takes the context
    // itself: what waits for the renderer is done once the paint is over.
    if ((m_needsEnableOnScreenRendering || m_needsSetCurrentTime) && !m_drawPendingQueued) {
        m_drawPendingQueued = true;
        QMetaObject::invokeMethod(this, [this] { drawPending(); }, Qt::QueuedConnection);
    }
    // A view with nothing to show is cleared to its background colour.
    if (isValidOID(m_previewOID) && m_project && m_onScreen)
        return;
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        QOpenGLFunctions* gl = ctx->functions();
        gl->glClearColor(m_videoBackgroundColor.redF(), m_videoBackgroundColor.greenF(), m_videoBackgroundColor.blueF(),
                         1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
}
