// The track preview keeps itself in step with the project: it observes the disc, the content, the
// current subtitle with its clip, track, marker, buttons and colour objects through the adapter's
// model notifications, the two asset re-encode notifications and the single-field preference, and
// reloads, redraws or restarts playback for each.
//
// Every observation is made with this object as its owner, so tearDown (or a non-final removal)
// takes them away in one sweep; tearDown runs before the preview goes, so no notification reaches
// it afterwards.
#include "VEZISubtitleEditorCompositor.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Preview/QAVPreviewLayerGraph.h"
#include "DVDUtils/Preview/QAVPreviewVirtualAssets.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"
#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"
#include "DVDUtils/Preview/VEZIPreviewEditorServices.h"
#include "DVDUtils/Rendering/QAVContentState.h"
#include "DVDUtils/Subtitles/VEZISubtitleTextView.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr int32_t kPropertyChanged = eMESSAGE_PROPERTY_CHANGED;
constexpr int32_t kChildAdded = eMESSAGE_CHILD_ADDED;
constexpr int32_t kChildDeleted = eMESSAGE_CHILD_DELETED;

// Property-name numbers the handlers look at.
constexpr int32_t kDisplayModeNr = 53;
constexpr int32_t kResolutionNr = 555;
constexpr int32_t kVideoStandardNr = 174;
constexpr int32_t kBitmapFilenameNr = 275;
constexpr int32_t kSubtitleImageOffsetNr = 528;
constexpr int32_t kStringNr = 277;
constexpr int32_t kSubtitleTextOffsetNr = 285;
constexpr int32_t kVerticalTextAlignmentNr = 287;
constexpr int32_t kClipPositionNr = 201;
constexpr int32_t kTimePositionNr = 139;
constexpr int32_t kMarkerTypeNr = 58;
constexpr int32_t kOverlayEncodingNr = 369;

// Class ids of the content's kinds and folders.
constexpr int32_t kTrackClassID = 3;
constexpr int32_t kSlideshowClassID = 4;
constexpr int32_t kSubtitleStreamClassID = 11;
constexpr int32_t kTrackFolderClassID = 29;
constexpr int32_t kMenuClassID = 36;
constexpr int32_t kFirstTransitionClassID = 61;
constexpr int32_t kLastTransitionClassID = 63;

constexpr int32_t kDecoderRunning = 1;
constexpr int32_t kDecoderPaused = 3;

const QString kEncodedAssetWillChange = QStringLiteral("DVDAssetEncodedAssetWillChange");
const QString kEncodedAssetDidChange = QStringLiteral("DVDAssetEncodedAssetDidChange");
const QString kAssetFinishedParsing = QStringLiteral("Asset Finished Parsing");

// The encoded stream of a movie asset; none for other assets.
const DVDMPEGVideoAsset* encodedStreamOf(const DVDVideoAsset* asset)
{
    const auto* movie = dynamic_cast<const DVDVimoVideoAsset*>(asset);
    return movie ? movie->getEncodedAsset() : nullptr;
}

// The new encoded stream of a re-encoded asset while it is still being parsed; none when the asset has
// none or it is parsed.
const DVDMPEGVideoAsset* encodedStreamBeingParsed(const DVDVideoAsset& asset)
{
    const DVDMPEGVideoAsset* encoded = encodedStreamOf(&asset);
    return encoded && encoded->getParsingState() != DVDAsset::ePARSESTATE_PARSED ? encoded : nullptr;
}

bool valid(DVDOID oid)
{
    return oid != 0 && oid != ~DVDOID(0);
}

} // namespace

// ---- Registration ----

void VEZISubtitleEditorCompositor::_observeUntargetedNotifications()
{
    if (m_TornDown)
        return;
    _removeUntargetedObservers();
    m_observers.add(kEncodedAssetWillChange, nullptr,
                    [this](const Platform::Notification& n) { _encodedAssetWillChange(n); });
    m_observers.add(kEncodedAssetDidChange, nullptr,
                    [this](const Platform::Notification& n) { _encodedAssetDidChange(n); });
    m_observers.add(kAssetFinishedParsing, nullptr,
                    [this](const Platform::Notification& n) { _encodedAssetFinishedParsing(n); });
}

void VEZISubtitleEditorCompositor::_removeUntargetedObservers()
{
    for (const QString& name : {kEncodedAssetWillChange, kEncodedAssetDidChange, kAssetFinishedParsing})
        m_observers.remove(name);
}

void VEZISubtitleEditorCompositor::_addProjectAndClassObservers()
{
    if (!m_Project || m_TornDown)
        return;
    MethodsFromInterfaceLayer model(*m_Project);
    _removeProjectAndClassObservers();
    m_ObservedDisc = DVDDiskInterface(*m_Project).getDiskID();
    if (valid(m_ObservedDisc))
        model.addDVDObserver(
            m_observers, [this](const Platform::Notification& n) { _handleDiscPropertyChanged(n); }, kPropertyChanged,
            m_ObservedDisc);
}

void VEZISubtitleEditorCompositor::_removeProjectAndClassObservers()
{
    if (m_Project && valid(m_ObservedDisc))
        MethodsFromInterfaceLayer(*m_Project).removeDVDObserver(m_observers, kPropertyChanged, m_ObservedDisc);
    m_ObservedDisc = 0;
}

void VEZISubtitleEditorCompositor::_addPropertyChangedObserver()
{
    if (!m_Project || m_TornDown || !mContentState)
        return;
    _remPropertyChangedObserver();
    MethodsFromInterfaceLayer model(*m_Project);
    DVDOID content = mContentState->getOID();
    const int32_t classID = valid(content) ? model.getClassID(content) : 0;
    // A transition changes with the menu, slideshow or track that holds it.
    if (classID >= kFirstTransitionClassID && classID <= kLastTransitionClassID)
        content = model.getParentIDOfType(content, {kMenuClassID, kSlideshowClassID, kTrackClassID});
    if (!valid(content))
        return;
    m_ObservedContent = content;
    model.addDVDObserver(
        m_observers, [this](const Platform::Notification& n) { _contentPropertyChange(n); }, kPropertyChanged, content);
}

void VEZISubtitleEditorCompositor::_remPropertyChangedObserver()
{
    if (m_Project && valid(m_ObservedContent))
        MethodsFromInterfaceLayer(*m_Project).removeDVDObserver(m_observers, kPropertyChanged, m_ObservedContent);
    m_ObservedContent = 0;
}

void VEZISubtitleEditorCompositor::_addClipAndTrackArrayObserverForOID(DVDOID clip)
{
    if (!m_Project || !valid(clip))
        return;
    MethodsFromInterfaceLayer model(*m_Project);
    const DVDOID clipFolder = model.getParentID(clip);
    const DVDOID trackFolder = model.getParentIDOfType(clip, kTrackFolderClassID);
    if (valid(clipFolder)) {
        m_ObservedClipFolder = clipFolder;
        model.addDVDObserver(
            m_observers, [this](const Platform::Notification& n) { _subtitleClipWasDeleted(n); }, kChildDeleted,
            clipFolder);
    }
    if (valid(trackFolder)) {
        m_ObservedTrackFolder = trackFolder;
        model.addDVDObserver(
            m_observers, [this](const Platform::Notification& n) { _trackWasDeleted(n); }, kChildDeleted, trackFolder);
    }
}

void VEZISubtitleEditorCompositor::_removeClipAndTrackArrayObserverForOID(DVDOID clip)
{
    (void)clip;
    if (!m_Project)
        return;
    MethodsFromInterfaceLayer model(*m_Project);
    if (valid(m_ObservedClipFolder))
        model.removeDVDObserver(m_observers, kChildDeleted, m_ObservedClipFolder);
    if (valid(m_ObservedTrackFolder))
        model.removeDVDObserver(m_observers, kChildDeleted, m_ObservedTrackFolder);
    m_ObservedClipFolder = m_ObservedTrackFolder = 0;
}

void VEZISubtitleEditorCompositor::_addSubtitleObservers()
{
    if (!m_Project || m_TornDown)
        return;
    const SEC_SubtitleParams& p = mSubtitleParams;
    MethodsFromInterfaceLayer model(*m_Project);
    auto observe = [&](DVDOID source, int32_t type, void (VEZISubtitleEditorCompositor::*handler)(const Platform::Notification&)) {
        if (valid(source))
            model.addDVDObserver(
                m_observers, [this, handler](const Platform::Notification& n) { (this->*handler)(n); }, type, source);
    };
    observe(p.mSubtitleProperty, kPropertyChanged, &VEZISubtitleEditorCompositor::_subtitleChanged);
    _addClipAndTrackArrayObserverForOID(p.mSubtitleClipProperty);
    observe(p.mSubtitleClipProperty, kPropertyChanged, &VEZISubtitleEditorCompositor::_subtitleClipChanged);
    observe(p.mSubtitleTrackProperty, kPropertyChanged, &VEZISubtitleEditorCompositor::_subtitleTrackChanged);
    observe(p.mSubtitleTrackProperty, kChildAdded, &VEZISubtitleEditorCompositor::_subtitleTrackMarkerAdded);
    observe(p.mSubtitleTrackProperty, kChildDeleted, &VEZISubtitleEditorCompositor::_subtitleTrackMarkerDeleted);
    _addMarkerAndHighlightObservers();
    observe(m_ColorPaletteOID, kPropertyChanged, &VEZISubtitleEditorCompositor::_handleColorPaletteChanged);
    observe(m_ColorInfoOID, kPropertyChanged, &VEZISubtitleEditorCompositor::_handleColorInfoChanged);
}

void VEZISubtitleEditorCompositor::_removeSubtitleObservers(bool forGood)
{
    if (valid(mSubtitleParams.mSubtitleProperty))
        _removeClipAndTrackArrayObserverForOID(mSubtitleParams.mSubtitleClipProperty);
    // Every model observation of this object goes, and the untargeted ones with them.
    m_observers.clear();
    m_ObservedDisc = m_ObservedContent = m_ObservedClipFolder = m_ObservedTrackFolder = m_ObservedMarkerFolder = 0;
    m_ObservedColorInfos.clear();
    if (forGood)
        return;
    _observeUntargetedNotifications();
    _addProjectAndClassObservers();
    if (mContentState && valid(mContentState->getOID()))
        _addPropertyChangedObserver();
}

void VEZISubtitleEditorCompositor::_addMarkerAndHighlightObservers()
{
    if (!m_Project || m_TornDown)
        return;
    MethodsFromInterfaceLayer model(*m_Project);
    const DVDOID folder = mSubtitleParams.mMarkerButtonFolderID;
    if (valid(mSubtitleParams.mSubtitleMarkerProperty) && valid(folder)) {
        m_ObservedMarkerFolder = folder;
        model.addDVDObserver(
            m_observers, [this](const Platform::Notification& n) { _subtitleMarkerButtonAdded(n); }, kChildAdded,
            folder);
        model.addDVDObserver(
            m_observers, [this](const Platform::Notification& n) { _subtitleMarkerButtonDeleted(n); }, kChildDeleted,
            folder);
    }
    if (valid(m_HighlightInfoOID)) {
        DVDThemeInterface themes(*m_Project);
        for (int32_t set = 0; set < 6; ++set) {
            const DVDOID info = themes.getColorInfoID(m_HighlightInfoOID, set);
            if (!valid(info))
                continue;
            m_ObservedColorInfos.push_back(info);
            model.addDVDObserver(
                m_observers, [this](const Platform::Notification& n) { _handleHighlightInfoChanged(n); },
                kPropertyChanged, info);
        }
    }
}

void VEZISubtitleEditorCompositor::_removeMarkerAndHighlightObservers()
{
    if (!m_Project || !valid(mSubtitleParams.mSubtitleMarkerProperty))
        return;
    MethodsFromInterfaceLayer model(*m_Project);
    if (!m_ObservedMarkerFolder)
        TSAssert(!"the marker has no button folder");
    if (valid(m_ObservedMarkerFolder)) {
        model.removeDVDObserver(m_observers, kChildAdded, m_ObservedMarkerFolder);
        model.removeDVDObserver(m_observers, kChildDeleted, m_ObservedMarkerFolder);
    }
    for (const DVDOID info : m_ObservedColorInfos)
        model.removeDVDObserver(m_observers, kPropertyChanged, info);
    m_ObservedColorInfos.clear();
    m_ObservedMarkerFolder = 0;
}

void VEZISubtitleEditorCompositor::tearDown()
{
    if (m_TornDown)
        return;
    m_Gesture = Gesture::None;
    if (m_PreviewButtonClick)
        m_PreviewButtonClick->stop();
    _removeSubtitleObservers(true);
    m_SingleFieldObserver.reset();
    m_TornDown = true;
}

// ---- Handlers ----

void VEZISubtitleEditorCompositor::_showSingleFieldPreviewChanged(const Platform::Notification& note)
{
    if (note.object != &Platform::UserDefaults::standard() ||
        note.userInfo.value(QStringLiteral("key")).toString() != QStringLiteral("ShowSingleFieldPreview"))
        return;
    setShowsSingleField(VEZIUserPreferences().getShowSingleFieldPreview());
}

void VEZISubtitleEditorCompositor::_contentPropertyChange(const Platform::Notification& note)
{
    if (note.userInfo.isEmpty() || DVDMessageHelper::getMessageTypeInNotification(note) != kPropertyChanged)
        return;
    // Several model objects may notify through one sender: only the content's own changes count.
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    if (source != m_ObservedContent)
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kDisplayModeNr: _onAspectRatioChange(source); break;
    case kResolutionNr: _onResolutionChange(source); break;
    default: break;
    }
}

void VEZISubtitleEditorCompositor::_handleDiscPropertyChanged(const Platform::Notification& note)
{
    if (note.userInfo.isEmpty() || DVDMessageHelper::getPropertyNameNrInNotification(note) != kVideoStandardNr)
        return;
    if (!mContentState)
        TSAssert(!"no content state");
    _onResolutionChange(mContentState ? mContentState->getOID() : 0);
    _thumbnailAtSCR(currentTime());
}

void VEZISubtitleEditorCompositor::_handleColorPaletteChanged(const Platform::Notification& note)
{
    if (DVDMessageHelper::getSourceInNotification(note) != m_ColorPaletteOID)
        return;
    if (m_Project && valid(mSubtitleParams.mSubtitleProperty))
        _readSubtitleColors(mSubtitleParams.mSubtitleProperty, mSubtitleParams.mSubtitleTrackProperty,
                            mSubtitleParams.mSubtitleMarkerProperty);
    _setSubtitleLayoutManagerColors();
    compositeOverlay();
}

void VEZISubtitleEditorCompositor::_handleColorInfoChanged(const Platform::Notification& note)
{
    if (!mSubtitleParams.mSubtitleProperty || DVDMessageHelper::getSourceInNotification(note) != m_ColorInfoOID)
        return;
    _setSubtitleLayoutManagerColors();
    compositeOverlay();
}

void VEZISubtitleEditorCompositor::_handleHighlightInfoChanged(const Platform::Notification& note)
{
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    if (!mSubtitleParams.mSubtitleProperty ||
        std::find(m_ObservedColorInfos.begin(), m_ObservedColorInfos.end(), source) == m_ObservedColorInfos.end())
        return;
    for (const auto& button : mButtons)
        button->refreshColorInfo();
    _setSubtitleLayoutManagerColors();
    compositeOverlay();
}

void VEZISubtitleEditorCompositor::_subtitleChanged(const Platform::Notification& note)
{
    const DVDOID subtitle = mSubtitleParams.mSubtitleProperty;
    if (!subtitle || DVDMessageHelper::getSourceInNotification(note) != subtitle)
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kBitmapFilenameNr:
    case kSubtitleImageOffsetNr:
        if (mCurTextView)
            _drawSubtitleIntoOverlay(subtitle, mSubtitleParams.mSubtitleTrackProperty);
        else
            _refreshTextBoxAndContent();
        compositeOverlay();
        break;
    case kStringNr:
    case kSubtitleTextOffsetNr:
    case kVerticalTextAlignmentNr:
        _refreshTextBoxAndContent();
        compositeOverlay();
        break;
    default: break;
    }
}

void VEZISubtitleEditorCompositor::_subtitleClipChanged(const Platform::Notification& note)
{
    if (!mSubtitleParams.mSubtitleProperty ||
        DVDMessageHelper::getSourceInNotification(note) != mSubtitleParams.mSubtitleClipProperty)
        return;
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) == kClipPositionNr)
        _refreshTextBoxAndContent();
    render();
}

void VEZISubtitleEditorCompositor::_subtitleTrackChanged(const Platform::Notification& note)
{
    if (!mSubtitleParams.mSubtitleProperty || !m_Project)
        return;
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
    MethodsFromInterfaceLayer model(*m_Project);
    const bool fromMarker = valid(source) && model.getClassID(source) == eDVDMarker_CLASSID;
    // The track's own changes and its markers'; others that arrive through the same sender do not count.
    if (!fromMarker && source != mSubtitleParams.mSubtitleTrackProperty)
        return;
    const DVDOID parentMarker = fromMarker ? DVDClipInterface(*m_Project).getClipParentMarker(mSubtitleParams.mSubtitleClipProperty)
                                           : 0;
    if (fromMarker && property == kTimePositionNr) {
        if (source == parentMarker && source != mSubtitleParams.mSubtitleMarkerProperty)
            _updateMarker(source);
        compositeOverlay();
        return;
    }
    if (fromMarker && property == kMarkerTypeNr) {
        if (source == parentMarker)
            _updateMarker(source);
        compositeOverlay();
        return;
    }
    if (property == kOverlayEncodingNr) {
        _refreshTextBoxAndContent();
        compositeOverlay();
        return;
    }
    if (!m_IsLinearPlayback) {
        DVDTrackInterface tracks(*m_Project);
        const DVDOID track = mSubtitleParams.mSubtitleTrackProperty;
        if (tracks.getNumTrackVideoStreams(track, true) > 0)
            mStreamInfo.m_VideoStreamID = tracks.getTrackVideoStreamID(track, 0);
        setBackgroundAssetStartFrame(DVDClipInterface(*m_Project).getClipStartTime(mSubtitleParams.mSubtitleClipProperty));
    }
    compositeOverlay();
}

void VEZISubtitleEditorCompositor::_subtitleTrackMarkerAdded(const Platform::Notification& note)
{
    if (!m_Project)
        return;
    const DVDOID marker = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    if (!marker)
        TSAssert(!"a marker was added without an id");
    if (mSubtitleParams.mSubtitleProperty && valid(marker) &&
        marker == DVDClipInterface(*m_Project).getClipParentMarker(mSubtitleParams.mSubtitleClipProperty) &&
        marker != mSubtitleParams.mSubtitleMarkerProperty)
        _updateMarker(marker);
    compositeOverlay();
}

void VEZISubtitleEditorCompositor::_subtitleMarkerButtonAdded(const Platform::Notification& note)
{
    if (!m_Project)
        return;
    const DVDOID button = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    // A button that this preview made itself (drawn or duplicated) has its object already.
    if (valid(button) && !_getButtonByOID(button)) {
        auto object = std::make_unique<VEZISubtitleEditorSPButtonObject>(this, button, m_Project);
        object->setOutlineVisible(m_IsButtonOutlinesVisible);
        if (m_AlignmentController)
            m_AlignmentController->alignedObjectCreated(object.get());
        mButtons.push_back(std::move(object));
    }
    compositeOverlay();
    resetCursorRects();
}

void VEZISubtitleEditorCompositor::_subtitleMarkerButtonDeleted(const Platform::Notification& note)
{
    const DVDOID button = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    if (m_KeyButtonOID == button)
        m_KeyButtonOID = 0;
    // The object stops observing the button as it goes.
    _deleteButtonWithOID(button);
    compositeOverlay();
    resetCursorRects();
}

void VEZISubtitleEditorCompositor::_subtitleClipWasDeleted(const Platform::Notification& note)
{
    if (!mSubtitleParams.mSubtitleProperty)
        return;
    _deleteSubtitleClip(DVDMessageHelper::getOIDFromChildPropertyInNotification(note));
}

void VEZISubtitleEditorCompositor::_trackWasDeleted(const Platform::Notification& note)
{
    if (!mSubtitleParams.mSubtitleProperty)
        return;
    if (DVDMessageHelper::getOIDFromChildPropertyInNotification(note) == mSubtitleParams.mSubtitleTrackProperty)
        _deleteSubtitleClip(mSubtitleParams.mSubtitleClipProperty);
}

void VEZISubtitleEditorCompositor::_encodedAssetWillChange(const Platform::Notification& note)
{
    if (!QAVPreviewVirtualAssets::containsPostedOriginalAsset(m_VirtualVideoAsset.get(), note.object))
        return;
    _decoderStateDuringEncodedAssetNotification = m_MultiStreamDecoder ? m_MultiStreamDecoder->getState() : 0;
    if (_decoderStateDuringEncodedAssetNotification == kDecoderRunning)
        _stopPlayback();
    else if (_decoderStateDuringEncodedAssetNotification == kDecoderPaused)
        endScrubbing();
}

void VEZISubtitleEditorCompositor::_encodedAssetDidChange(const Platform::Notification& note)
{
    std::shared_ptr<DVDVideoAsset> original =
        QAVPreviewVirtualAssets::postedOriginalAsset(m_VirtualVideoAsset.get(), note.object);
    // Encoded once more while the preview waits for it: its media is already let go of.
    if (std::shared_ptr<DVDVideoAsset> waiting = m_AssetAwaitingParse.lock();
        !original && waiting && note.object == static_cast<const DVDVideoAsset*>(waiting.get()))
        original = std::move(waiting);
    if (!original)
        return;
    // The asset announces its new encoded stream before the stream is parsed, and a virtual asset
    // built over an unparsed stream shows nothing: the old media is let go of now and the reload
    // waits until the parse is done.
    if (encodedStreamBeingParsed(*original)) {
        _releaseVirtualVideoAsset();
        m_AssetAwaitingParse = original;
        return;
    }
    _reloadAfterEncodedAssetChange();
}

void VEZISubtitleEditorCompositor::_encodedAssetFinishedParsing(const Platform::Notification& note)
{
    const std::shared_ptr<DVDVideoAsset> waiting = m_AssetAwaitingParse.lock();
    const DVDMPEGVideoAsset* encoded = encodedStreamOf(waiting.get());
    if (!encoded || note.object != static_cast<const DVDVideoAsset*>(encoded) ||
        encoded->getParsingState() != DVDAsset::ePARSESTATE_PARSED)
        return;
    m_AssetAwaitingParse.reset();
    _reloadAfterEncodedAssetChange();
}

void VEZISubtitleEditorCompositor::_reloadAfterEncodedAssetChange()
{
    _setupVirtualVideoAssetAndRestart(false);
    if (_decoderStateDuringEncodedAssetNotification == kDecoderRunning)
        playFromSCR(currentTime(), endTime());
    else if (_decoderStateDuringEncodedAssetNotification == kDecoderPaused)
        beginScrubbing();
}

// ---- What the handlers change ----

void VEZISubtitleEditorCompositor::_deleteSubtitleClip(DVDOID clip)
{
    const bool current = clip && clip == mSubtitleParams.mSubtitleClipProperty;
    if (m_Project && current) {
        const DVDOID stream = MethodsFromInterfaceLayer(*m_Project).getParentIDOfType(clip, kSubtitleStreamClassID);
        if (valid(stream) && !streamChanged(stream))
            _updateSubtitleOverlay();
    }
    setSubtitleProperty(0);
    if (current && mSubtitleParams.mSubtitleClipProperty == clip) {
        // The deleted subtitle must not stay on screen; the next still looks the current one up again.
        _releaseButtonObjects();
        m_KeyButtonOID = 0;
        mSubtitleParams.mSubtitleClipProperty = 0;
        mSubtitleParams.mSubtitleStreamSwitchTime = 0;
        if (mOverlayManager && m_Project)
            mOverlayManager->setUserImage(
                QImage(), DVDSubtitlePropInterface(*m_Project).getTrackOverlayEncoding(mSubtitleParams.mSubtitleTrackProperty),
                false, false);
        if (mLayerSet.mOverlayStackInfo)
            mLayerSet.mOverlayStackInfo->setVisible(false);
        tintOverlay();
        compositeOverlay();
    }
}

void VEZISubtitleEditorCompositor::_updateMarker(DVDOID marker)
{
    if (valid(mSubtitleParams.mSubtitleMarkerProperty))
        _removeMarkerAndHighlightObservers();
    SEC_SubtitleParams& p = mSubtitleParams;
    p.mSubtitleMarkerProperty = valid(marker) ? marker : 0;
    p.mMarkerButtonFolderID = 0;
    _releaseButtonObjects();
    if (!p.mSubtitleMarkerProperty || !m_Project)
        return;
    DVDMarkerInterface markers(*m_Project);
    p.mMarkerButtonFolderID = markers.getMarkerButtonFolderID(marker);
    m_HighlightInfoOID = markers.getMarkerHighlightInfoID(marker);
    _addMarkerAndHighlightObservers();
    ++m_RedrawCounts.buttonRebuilds;
    if (markers.isMarkerButtonHighlight(marker)) {
        _makeButtonObjects(marker);
    }
}

void VEZISubtitleEditorCompositor::_onAspectRatioChange(DVDOID oid)
{
    if (!mContentState || oid != m_ObservedContent)
        return;
    _setDisplayGeometry();
    render();
}

void VEZISubtitleEditorCompositor::_onResolutionChange(DVDOID oid)
{
    (void)oid;
    if (!mContentState || !valid(mContentState->getOID()))
        return;
    // A resolution of the same size and frame rate keeps the layers (and the playback) as they are.
    if (QAVPreviewLayerGraph::hasSameResolution(mEntityParams, mContentState->getOID(), m_Project))
        return;
    // The layer graph follows the content's size; the observers come back with it. Playback stops
    // around the rebuild, so that no frame is drawn into layers that are going, and goes on after it.
    const bool wasPlaying = isPlaying();
    if (wasPlaying)
        _stopPlayback();
    _buildLayerGraph(mContentState->getOID());
    _setDisplayGeometry();
    if (wasPlaying)
        playFromSCR(currentTime(), endTime());
    else
        _thumbnailAtSCR(currentTime());
}
