// The menu renderer follows the model: the messages it observes for the disc, the menu folder, the
// menu, its children and its colours, the preference notifications, grouped (complex) changes that
// hold drawing back until they end, the two hold-off notifications of the editor, and the subpicture
// overlay's composition.
#include "VEZIMenuRenderer.h"
#include "VEZIMenuRefreshSuspension.h"

#include "QAVMenuRendererPerformanceMonitor.h"
#include "SXStackHandleClass.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererLayer.h"
#include "VEZIMenuRendererMotionTarget.h"
#include "VEZISubpictureOverlayManager.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Rendering/QAVPlaybackStateController.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

#include <QElapsedTimer>

#include <algorithm>

#include <cmath>

const QString MenuRenderHoldOffFlushNotification = QStringLiteral("MenuRenderHoldOffFlushNotification");
const QString MenuRenderAllowFlushNotification = QStringLiteral("MenuRenderAllowFlushNotification");

namespace {

enum : int32_t {
    kMessagePropertyChanged = 4,
    kMessageChildAdded = 206,
    kMessageChildChanged = 207,
    kMessageChildMoved = 208,
    kMessageChildDeleted = 209,
    kMessageComplexChange = 3400,
};

enum MenuProperty : int32_t {
    kPropAsset = 7,
    kPropDisplayMode = 53,
    kPropLayer = 93,
    kPropLayersAlwaysVisible = 95,
    kPropOverlayPicture = 105,
    kPropVideoStandard = 174,
    kPropMotionDuration = 184,
    kPropLoopPoint = 241,
    kPropOverlayEncoding = 369,
    kPropMotionStart = 475,
    kPropShadowRadius = 479,
    kPropMenuBackgroundColor = 499,
    kPropShadowOpacity = 520,
    kPropShadowAngle = 521,
    kPropShadowOffset = 522,
    kPropShadowColor = 523,
    kPropIsSingleFieldBG = 530,
    kPropResolution = 555,
};

// The value type of a 64-bit unsigned value in a message.
constexpr int32_t kValueUInt64 = 514;

const QString kEndOfComplexChange = QStringLiteral("_endComplexNotificationHandler:");

DVDMessagePtr messageOf(const Platform::Notification& note)
{
    return note.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
}


} // namespace

// ---- Installing and removing ----------------------------------------------------------------------------

void VEZIMenuRenderer::_installObservers()
{
    if (!m_Project || m_MenuOID == 0 || m_Observing)
        return;
    m_Observing = true;
    m_observers.add(VEZIPreferenceNotifications::MenuDefaultBackgroundColorChanged, nullptr,
                    [this](const Platform::Notification&) { _defaultMenuBackgroundColorChanged(); });
    m_observers.add(VEZIPreferenceNotifications::PreviewPrefChanged, nullptr,
                    [this](const Platform::Notification&) { _handlePreviewOptionChanged(); });
    // The editor's hold-off: drawing waits from the first notification to the second.
    m_observers.add(MenuRenderHoldOffFlushNotification, nullptr,
                    [this](const Platform::Notification&) { setSuspendRefresh(true); });
    m_observers.add(MenuRenderAllowFlushNotification, nullptr, [this](const Platform::Notification&) {
        setSuspendRefresh(false);
        if (m_NeedsCompositeOverlay)
            compositeOverlay();
        render();
    });

    DVDNotificationInterface notes(*m_Project);
    auto handler = [this](void (VEZIMenuRenderer::*method)(const DVDMessage*)) {
        return [this, method](const Platform::Notification& note) {
            const DVDMessagePtr message = messageOf(note);
            (this->*method)(message.get());
        };
    };
    if (Tarnelobject* disk = m_Project->getDVDDisk())
        notes.addDVDObserver(m_observers, handler(&VEZIMenuRenderer::_discMessageHandler), kMessagePropertyChanged,
                             disk->getID());
    if (m_MenuArrayOID)
        notes.addDVDObserver(m_observers, handler(&VEZIMenuRenderer::_menuMessageHandler), kMessageChildDeleted,
                             m_MenuArrayOID);
    notes.addObserverForComplexChangeNotification(
        m_observers, [this](const Platform::Notification& note) { _complexNotificationHandler(note.userInfo); });
    for (int32_t type : {kMessageChildAdded, kMessageChildDeleted, kMessageChildChanged})
        notes.addDVDObserver(m_observers, handler(&VEZIMenuRenderer::_buttonMessageHandler), type, m_MenuOID);
    for (int32_t type : {kMessagePropertyChanged, kMessageChildMoved})
        notes.addDVDObserver(m_observers, handler(&VEZIMenuRenderer::_menuMessageHandler), type, m_MenuOID);
    const DVDMenuInterface menus(*m_Project);
    auto colours = [this](const Platform::Notification&) { _handleColorChanged(); };
    if (const uint64_t colourInfo = menus.getMenuColorInfoID(m_MenuOID))
        notes.addDVDObserver(m_observers, colours, kMessagePropertyChanged, colourInfo);
    if (m_ColorPaletteOID)
        notes.addDVDObserver(m_observers, colours, kMessagePropertyChanged, m_ColorPaletteOID);
    if (m_HighlightInfoOID) {
        notes.addDVDObserver(m_observers, colours, kMessagePropertyChanged, m_HighlightInfoOID);
        // The highlight colours themselves change in the colour sets below it.
        const DVDThemeInterface themes(*m_Project);
        for (int32_t set = 0; set < 6; ++set)
            if (const DVDOID info = themes.getColorInfoID(m_HighlightInfoOID, set); isValidOID(info))
                notes.addDVDObserver(m_observers, colours, kMessagePropertyChanged, info);
    }
    m_observers.add(MethodsFromInterfaceLayer::getProjectNotificationCenter(), QStringLiteral("MenuAudioChanged"),
                    nullptr, [this](const Platform::Notification&) { _handleAudioChanged(); });
}

void VEZIMenuRenderer::_removeObservers()
{
    if (!m_Observing)
        return;
    m_Observing = false;
    m_observers.clear();
    if (m_Project)
        DVDNotificationInterface(*m_Project).cancelAllRequests(this);
}

// The buttons in the menu's order, their layers stacked the same way under the overlay.
void VEZIMenuRenderer::restackInModelOrder()
{
    if (!m_Project || m_MenuOID == 0)
        return;
    const DVDMenuInterface menus(*m_Project);
    const uint32_t count = menus.getNumMenuButtons(m_MenuOID);
    std::vector<uint64_t> order;
    order.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        order.push_back(menus.getMenuButtonID(m_MenuOID, i));
    const auto rank = [&](uint64_t oid) {
        return size_t(std::find(order.begin(), order.end(), oid) - order.begin());
    };
    std::stable_sort(m_MenuButtons.begin(), m_MenuButtons.end(),
                     [&](const auto& a, const auto& b) { return rank(a->getOID()) < rank(b->getOID()); });
    lock();
    for (const auto& button : m_MenuButtons)
        button->insertBehindLayerIndex(-1);
    if (m_SubpictureOverlayLayer)
        m_SubpictureOverlayLayer->setLayerIndex(-1);
    unlock();
}

// ---- Handlers -------------------------------------------------------------------------------------------

void VEZIMenuRenderer::_menuMessageHandler(const DVDMessage* message)
{
    if (!m_Project)
        return;
    const bool playing = isPlaying();
    uint64_t time = currentTime();
    bool draw = true;
    auto stopWhenPlaying = [&] {
        if (isPlaying())
            stopPlayback();
    };
    const DVDMenuInterface menus(*m_Project);
    if (!message) {
        // Nothing more to read: draw what there is.
    } else if (message->getMessageType() == kMessageChildMoved) {
        restackInModelOrder();
    } else if (message->getMessageType() == kMessageChildDeleted) {
        stopWhenPlaying();
        if (message->getOIDFromChildProperty() == m_MenuOID) {
            setMenu(0, m_Project);
            return;
        }
    } else if (message->getMessageType() == kMessagePropertyChanged) {
        switch (message->getPropertyNameNr()) {
        case kPropAsset: {
            stopWhenPlaying();
            const uint64_t asset = message->getValueFromChoiceListProperty();
            // A value the still refresh never takes for the same asset, so that it is never skipped.
            m_BackgroundAssetID = asset == 0 ? 1 : 0;
            _setBackground(asset);
            break;
        }
        case kPropDisplayMode:
            stopWhenPlaying();
            m_Is16X9OutputSize = menus.isMenuAspectRatio16x9(m_MenuOID);
            _setOverlayImageOID(menus.getMenuSubpictureAssetID(m_MenuOID));
            _refreshThumbnailImageFromAsset(_menuVideoAsset(), true);
            for (const auto& button : m_MenuButtons)
                button->menuAspectRatioChanged();
            _setupCanvasAndRender(true);
            break;
        case kPropLayer:
        case kPropOverlayPicture:
        case kPropOverlayEncoding:
            _setOverlayImageOID(menus.getMenuSubpictureAssetID(m_MenuOID));
            compositeOverlay();
            break;
        case kPropLayersAlwaysVisible:
        case kPropMenuBackgroundColor:
            _refreshThumbnailImageFromAsset(_menuVideoAsset(), false);
            break;
        case kPropMotionDuration:
        case kPropLoopPoint:
        case kPropMotionStart: {
            stopWhenPlaying();
            const uint64_t start = menus.getMenuMotionStart(m_MenuOID);
            const uint64_t loop = menus.getMenuLoopPoint(m_MenuOID);
            m_MenuDuration = menus.getMenuMotionDuration(m_MenuOID);
            m_LoopDuration = m_MenuDuration + start - loop;
            if (message->getPropertyNameNr() == kPropMotionDuration)
                setEndTime(m_MenuDuration);
            time = 0;
            if (m_IsInScrubbingSession) {
                if (message->getPropertyNameNr() != kPropMotionDuration)
                    _refreshThumbnailImageFromAsset(_menuVideoAsset(), false);
            } else {
                _rebuildMotionMedia();
            }
            break;
        }
        case kPropShadowRadius:
        case kPropShadowOpacity:
        case kPropShadowAngle:
        case kPropShadowOffset:
        case kPropShadowColor: {
            switch (message->getPropertyNameNr()) {
            case kPropShadowRadius: {
                const float radius = message->getValueFromFloatProperty();
                m_ShadowInfo.radius = std::isfinite(radius) ? int32_t(radius) : 0;
                break;
            }
            case kPropShadowOpacity: m_ShadowInfo.opacity = menus.getShadowOpacity(m_MenuOID); break;
            case kPropShadowAngle: m_ShadowInfo.angle = menus.getShadowAngle(m_MenuOID); break;
            case kPropShadowOffset: m_ShadowInfo.offset = menus.getShadowOffset(m_MenuOID); break;
            default: {
                const std::optional<VEZIColor> shadow = menus.getShadowColor(m_MenuOID);
                m_ShadowInfo.color = shadow ? QColor::fromRgbF(float(shadow->red), float(shadow->green),
                                                               float(shadow->blue), float(shadow->alpha))
                                            : QColor();
                break;
            }
            }
            for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
                (*it)->setShadowInfo(m_ShadowInfo);
            break;
        }
        case kPropIsSingleFieldBG:
            stopWhenPlaying();
            _setBackground(_menuVideoAsset());
            break;
        case kPropResolution:
            stopWhenPlaying();
            _onResolutionChange();
            draw = false;
            break;
        default:
            break;
        }
    }
    if (playing && !isPlaying())
        startPlaybackWithTime(time);
    else if (draw)
        render();
}

void VEZIMenuRenderer::_buttonMessageHandler(const DVDMessage* message)
{
    if (!m_Project)
        return;
    const bool playing = isPlaying();
    const uint64_t time = currentTime();
    bool selectionTouched = false;
    {
        RefreshSuspension suspension(this, true);
        if (playing)
            stopPlayback();
        if (message && message->getMessageType() == kMessageChildAdded) {
            const uint64_t child = message->getOIDFromChildProperty();
            auto button = VEZIMenuRendererButton::initWithOID(child, m_Project, this, m_ShadowInfo);
            if (button) {
                button->setMenuRenderingState(m_renderingState);
                button->setBackgroundLayersVisible(m_BackgroundVisible);
                button->setOutlineVisible(m_IsButtonOutlineVisible);
                selectionTouched = button->isSelected();
                m_MenuButtons.push_back(std::move(button));
            }
            correctLoopPointIfNecessary();
        } else if (message && message->getMessageType() == kMessageChildDeleted) {
            const uint64_t child = message->getOIDFromChildProperty();
            auto it = std::find_if(m_MenuButtons.begin(), m_MenuButtons.end(),
                                   [child](const auto& button) { return button->getOID() == child; });
            if (it != m_MenuButtons.end()) {
                selectionTouched = (*it)->isSelected();
                if (m_KeyButtonOID == child) {
                    m_KeyButtonOID = 0;
                    for (const auto& other : m_MenuButtons)
                        if (other.get() != it->get() && other->isSelected()) {
                            m_KeyButtonOID = other->getOID();
                            break;
                        }
                }
                // The button may be the one whose call deleted it (an emptied text object ending its
                // edit): it leaves the list now and goes once the event that reached it has returned.
                std::unique_ptr<VEZIMenuRendererButton> gone = std::move(*it);
                lock();
                m_MenuButtons.erase(it);
                unlock();
                _retireButton(std::move(gone));
                if (m_EventDepth == 0)
                    _releaseRetiredButtons();
            }
        }
        if (message)
            compositeOverlay();
    }
    compositeOverlay();
    if (playing)
        startPlaybackWithTime(time);
    else
        render();
    (void)selectionTouched;
}

void VEZIMenuRenderer::_discMessageHandler(const DVDMessage* message)
{
    if (message && message->getMessageType() == kMessagePropertyChanged &&
        message->getPropertyNameNr() == kPropVideoStandard)
        _reloadMenuAndRender(true);
}

void VEZIMenuRenderer::_reloadMenuAndRender(bool draw)
{
    if (!m_Project || m_MenuOID == 0)
        return;
    const bool complex = m_ComplexNotificationInProgress;
    {
        RefreshSuspension suspension(this, true);
        DVDProject* project = m_Project;
        const uint64_t menu = m_MenuOID;
        const uint32_t language = m_CurrentLanguageIndex;
        setMenu(0, project, language);
        setMenu(menu, project, language);
        if (complex && !m_ComplexNotificationInProgress) {
            m_ComplexNotificationInProgress = true;
            DVDNotificationInterface(*m_Project).requestForEndOfComplexChangeNotification(
                this, kEndOfComplexChange, this, [this](const void*) { _endComplexNotificationHandler(); });
        }
    }
    if (draw)
        render();
}

void VEZIMenuRenderer::_onResolutionChange() { _reloadMenuAndRender(false); }

void VEZIMenuRenderer::_handleColorChanged()
{
    if (!m_Project || m_MenuOID == 0)
        return;
    if (m_SubpictureOverlayManager)
        m_SubpictureOverlayManager->setColorTables(m_Project, m_ColorPaletteOID,
                                                   DVDMenuInterface(*m_Project).getMenuColorInfoID(m_MenuOID),
                                                   m_HighlightInfoOID);
    compositeOverlay();
    render();
}

void VEZIMenuRenderer::_handleAudioChanged()
{
    if (m_MenuOID == 0)
        return;
    const bool playing = isPlaying();
    const uint64_t time = currentTime();
    if (playing)
        stopPlayback();
    _setBackgroundAudio(_menuAudioStream());
    if (playing)
        startPlaybackWithTime(time);
}

void VEZIMenuRenderer::_defaultMenuBackgroundColorChanged()
{
    if (m_MenuOID == 0)
        return;
    _setupLayerStackBackgroundColor();
    _refreshThumbnailImageFromAsset(_menuVideoAsset(), true);
    render();
}

void VEZIMenuRenderer::_handlePreviewOptionChanged()
{
    const bool useField = VEZIUserPreferences().getShowSingleFieldPreview();
    if (useField == m_UseField) {
        m_UseField = useField;
        return;
    }
    m_UseField = useField;
    if (m_MenuOID == 0)
        return;
    const bool playing = isPlaying();
    const uint64_t time = currentTime();
    if (playing)
        stopPlayback();
    m_BackgroundStillDirty = true;
    _setBackground(_menuVideoAsset());
    if (playing)
        startPlaybackWithTime(time);
    else
        render();
}

// ---- Complex changes ------------------------------------------------------------------------------------

void VEZIMenuRenderer::_complexNotificationHandler(const QVariantMap& userInfo)
{
    if (m_ComplexNotificationInProgress || !m_Project)
        return;
    const DVDMessagePtr message = userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
    if (message && message->getMessageType() == kMessageComplexChange && message->getCountValues() > 0 &&
        message->getValueType(0) == kValueUInt64 && message->getUInt64Value(0) != m_MenuOID)
        return;
    const bool playing = isPlaying();
    m_RestartPlayback = playing;
    if (playing)
        stopPlayback();
    m_ComplexNotificationInProgress = true;
    lockAndFinish();
    if (mStackHandle && mActive)
        SXStack_PerformStop(mStackHandle->getStackHandle());
    unlock();
    m_ComplexChangeMemento = {{QStringLiteral("RestartPlayback"), playing}};
    DVDNotificationInterface(*m_Project).requestForEndOfComplexChangeNotification(
        this, kEndOfComplexChange, this, [this](const void*) { _endComplexNotificationHandler(); });
}

void VEZIMenuRenderer::_endComplexNotificationHandler()
{
    if (!m_ComplexNotificationInProgress)
        return;
    m_ComplexNotificationInProgress = false;
    bool restart = m_RestartPlayback;
    if (m_ComplexChangeMemento.contains(QStringLiteral("RestartPlayback")))
        restart = m_ComplexChangeMemento.value(QStringLiteral("RestartPlayback")).toBool();
    m_ComplexChangeMemento.clear();
    {
        RefreshSuspension suspension(this, true);
        if (m_MenuOID != 0) {
            for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
                (*it)->reReadButton();
            if (m_IsLayeredMenu)
                _refreshThumbnailImageFromAsset(_menuVideoAsset(), true);
        }
        if (m_NeedToRecreateBackgroundStreamingLayer)
            _createBackgroundStreamingLayer(_menuVideoAsset());
        if (m_NeedToRerenderBackgroundThumbnail)
            _renderThumbnailImageFromAsset(_menuVideoAsset());
    }
    lockAndFinish();
    if (mStackHandle && mActive) {
        SXStack_PerformStart(mStackHandle->getStackHandle());
        mStackHandle->stopTime(false);
    }
    unlock();
    compositeOverlay();
    restackInModelOrder();
    if (restart)
        startPlayback();
    else
        render();
}

// ---- The overlay ----------------------------------------------------------------------------------------

void VEZIMenuRenderer::compositeOverlay()
{
    m_NeedsCompositeOverlay = true;
    if (m_IsInScrubbingSession || m_ComplexNotificationInProgress || m_SuspendRefresh || m_MenuOID == 0)
        return;
    if (!m_SubpictureOverlayManager || !m_SubpictureOverlayLayer)
        return;
    QElapsedTimer timer;
    timer.start();
    tintOverlay();
    m_SubpictureOverlayLayer->markAsDirty();
    m_SubpictureOverlayLayer->refresh();
    m_NeedsCompositeOverlay = false;
    QAVMenuRendererPerformanceMonitor::getTheMonitor()->getRecorder().recordOverlayTime(double(timer.nsecsElapsed()) / 1e9);
}

void VEZIMenuRenderer::tintOverlay()
{
    if (!m_SubpictureOverlayManager)
        return;
    lock();
    const bool simulation = m_renderingState == kRenderingSimulation && m_SubpictureOverlayLayer;
    if (simulation)
        m_SubpictureOverlayLayer->setVisible(false);
    m_SubpictureOverlayManager->renderOverlay();
    if (simulation)
        m_SubpictureOverlayLayer->setVisible(m_SubpictureOverlayLayerVisible);
    unlock();
}

bool VEZIMenuRenderer::_willGetPeriodicRenderCall() const { return isPlaying() && m_MenuDuration != 0; }

void VEZIMenuRenderer::flushOverlay()
{
    if (m_ComplexNotificationInProgress || m_SuspendRefresh || !m_OnScreenRenderingEnabled ||
        _willGetPeriodicRenderCall())
        return;
    _doRender();
}
