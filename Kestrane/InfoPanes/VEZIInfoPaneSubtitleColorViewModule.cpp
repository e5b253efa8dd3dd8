#include "InfoPanes/VEZIInfoPaneSubtitleColorViewModule.h"

#include "CoreUtils/VEZIColorInfo.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIColorWell.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int32_t kSubtitleColorPropertyChanged = 4;
constexpr int32_t kSubtitleColorChildAdded = 206;
constexpr int32_t kSubtitleColorChildDeleted = 209;
constexpr int32_t kSubtitleColorTrackClass = 3;
constexpr int32_t kSubtitleColorStreamClass = 11;
constexpr int32_t kSubtitleColorMarkerClass = 12;
constexpr int32_t kSubtitleColorMarkerType = 58;
constexpr int32_t kSubtitleColorStreamAttribute = 208;
constexpr int32_t kSubtitleColorOverlayEncoding = 369;

QString subtitleColorText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

QString subtitleColorMenuText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("MenuProperties"));
}

} // namespace

VEZIInspectorSubtitleColorViewModule::~VEZIInspectorSubtitleColorViewModule()
{
    m_observations.clear();
    stopObservingColorObjects();
}

QString VEZIInspectorSubtitleColorViewModule::getLabel() const
{
    return subtitleColorMenuText("Colors");
}

QWidget* VEZIInspectorSubtitleColorViewModule::makeView()
{
    QWidget* view = VEZIColorMappingModule::makeView();
    view->setObjectName(QStringLiteral("VEZIInspectorSubtitleColorViewModule"));
    m_SaveButton = view->findChild<QPushButton*>(QStringLiteral("setDefaults"));
    m_RestoreButton = view->findChild<QPushButton*>(QStringLiteral("restoreDefaults"));
    m_ApplyButton = new QPushButton(subtitleColorText("ApplyToStream"), view);
    m_ApplyButton->setObjectName(QStringLiteral("m_ApplyButton"));
    if (auto* outer = qobject_cast<QVBoxLayout*>(view->layout()))
        outer->insertWidget(outer->count() - 1, m_ApplyButton, 0, Qt::AlignLeft);
    QObject::connect(m_ApplyButton, &QPushButton::clicked, view, [this] { applyToStream(m_ApplyButton); });
    return view;
}

// ---- Hooks ----

void VEZIInspectorSubtitleColorViewModule::getColorInfo(DVDOID, BColorInfo* colorInfo) const
{
    if (isValidOID(m_SubtitleOID) && project())
        DVDSubtitlePropInterface(*project()).getSubPropColorInfo(m_SubtitleOID, colorInfo);
}

void VEZIInspectorSubtitleColorViewModule::setColorInfo(DVDOID, const BColorInfo* colorInfo)
{
    if (isValidOID(m_SubtitleOID) && project())
        DVDSubtitlePropInterface(*project()).setSubPropColorInfo(m_SubtitleOID, colorInfo);
}

uint64_t VEZIInspectorSubtitleColorViewModule::getOverlayEncoding() const
{
    if (!isValidOID(m_TrackOID) || !project())
        return 0;
    return uint64_t(uint32_t(DVDTrackInterface(*project()).getTrackOverlayEncoding(m_TrackOID)));
}

void VEZIInspectorSubtitleColorViewModule::setOverlayEncoding(uint64_t encoding)
{
    if (isValidOID(m_TrackOID) && project())
        DVDTrackInterface(*project()).setTrackOverlayEncoding(m_TrackOID, int32_t(encoding));
}

bool VEZIInspectorSubtitleColorViewModule::isSimpleColorMapping() const
{
    // Subtitles are mapped in the advanced way only: the track's simple mapping goes off.
    const_cast<VEZIInspectorSubtitleColorViewModule*>(this)->setSimpleColorMapping(false);
    return false;
}

void VEZIInspectorSubtitleColorViewModule::setSimpleColorMapping(bool simple)
{
    if (!isValidOID(m_TrackOID) || !project())
        return;
    DVDTrackInterface tracks(*project());
    // Writing the value it already has would only add an empty undo step.
    if (tracks.isTrackSimpleColorMapping(m_TrackOID) != simple)
        tracks.setTrackSimpleColorMapping(m_TrackOID, simple);
}

void VEZIInspectorSubtitleColorViewModule::getDefaultNormalColorInfo(BColorInfo* colorInfo) const
{
    uint8_t bytes[4];
    VEZIUserPreferences().getSubtitleDefaultNormalColorInfo(bytes);
    *colorInfo = DVDColorInfoFromBytes(bytes);
}

void VEZIInspectorSubtitleColorViewModule::setDefaultNormalColorInfo(const BColorInfo* colorInfo)
{
    uint8_t bytes[4];
    colorInfoBytes(*colorInfo, bytes);
    VEZIUserPreferences().setSubtitleDefaultNormalColorInfo(bytes);
}

void VEZIInspectorSubtitleColorViewModule::getDefaultHighlightColorInfo(BColorInfo* colorInfo, int32_t colorSetType) const
{
    uint8_t bytes[4];
    colorInfoBytes(*colorInfo, bytes);
    VEZIUserPreferences().getMarkerDefaultHighlightColorInfo(bytes, colorSetType);
    *colorInfo = DVDColorInfoFromBytes(bytes);
}

void VEZIInspectorSubtitleColorViewModule::setDefaultHighlightColorInfo(const BColorInfo* colorInfo, int32_t colorSetType)
{
    uint8_t bytes[4];
    colorInfoBytes(*colorInfo, bytes);
    VEZIUserPreferences().setMarkerDefaultHighlightColorInfo(bytes, colorSetType);
}

void VEZIInspectorSubtitleColorViewModule::setColorPaletteDefaults()
{
    if (!project() || !isValidOID(m_ColorPaletteID))
        return;
    DVDPalette palette{};
    if (DVDColorPaletteInterface(*project()).getPalette(m_ColorPaletteID, &palette))
        VEZIUserPreferences().setTrackDefaultColorPalette(palette.data());
}

void VEZIInspectorSubtitleColorViewModule::restoreColorPaletteDefaults()
{
    if (!project() || !isValidOID(m_ColorPaletteID))
        return;
    DVDPalette palette{};
    VEZIUserPreferences().getTrackDefaultColorPalette(palette.data());
    DVDColorPaletteInterface(*project()).setPalette(m_ColorPaletteID, &palette);
}

// ---- Object ----

DVDOID VEZIInspectorSubtitleColorViewModule::subtitleStream() const
{
    if (!oid() || !project())
        return 0;
    const DVDOID stream = MethodsFromInterfaceLayer(*project()).getParentIDOfType(oid(), kSubtitleColorStreamClass);
    return isValidOID(stream) ? stream : 0;
}

void VEZIInspectorSubtitleColorViewModule::clearIDs()
{
    m_SubtitleOID = m_ColorMappingObjectID = m_MarkerOID = m_TrackOID = 0;
    m_ColorPaletteID = m_NormalColorInfoID = m_SelectedButtonOID = m_HighlightInfoID = 0;
    m_IsButtonMarker = false;
}

void VEZIInspectorSubtitleColorViewModule::setOID(DVDOID newOID)
{
    if (newOID != oid()) {
        m_observations.clear();
        stopObservingColorObjects();
        VEZIInspectorSubCategoryViewModule::setOID(newOID);
        clearIDs();
        if (!newOID || !project())
            return;
        DVDClipInterface clips(*project());
        m_SubtitleOID = m_ColorMappingObjectID = clips.getClipSubtitlePropID(newOID);
        m_MarkerOID = clips.getClipParentMarker(newOID);
        m_observations.observe(project(), this, kSubtitleColorPropertyChanged, m_MarkerOID,
                               [this](const Platform::Notification& note) { handleMarkerChanged(note); });
        const DVDOID track = clips.getParentIDOfType(newOID, kSubtitleColorTrackClass);
        m_TrackOID = isValidOID(track) ? track : 0;
        m_observations.observe(project(), this, kSubtitleColorPropertyChanged, m_TrackOID,
                               [this](const Platform::Notification& note) { handleTrackChanged(note); });
        const auto trackChild = [this](const Platform::Notification& note) { handleTrackChildAddedOrDeleted(note); };
        m_observations.observe(project(), this, kSubtitleColorChildAdded, m_TrackOID, trackChild);
        m_observations.observe(project(), this, kSubtitleColorChildDeleted, m_TrackOID, trackChild);
        m_observations.observe(project(), this, kSubtitleColorPropertyChanged, subtitleStream(),
                               [this](const Platform::Notification& note) { handleStreamChanged(note); });
    }
    if (!oid() || !project())
        return;
    stopObservingColorObjects();
    m_ColorPaletteID = m_TrackOID ? DVDTrackInterface(*project()).getTrackColorPaletteID(m_TrackOID) : 0;
    m_NormalColorInfoID = m_SubtitleOID ? DVDSubtitlePropInterface(*project()).getSubPropColorInfoID(m_SubtitleOID) : 0;
    m_IsButtonMarker = isValidOID(m_MarkerOID) && DVDMarkerInterface(*project()).isMarkerButtonHighlight(m_MarkerOID);
    m_HighlightInfoID = 0;
    observeColorObjects();
    setHighlightInfoAndShowControls(m_IsButtonMarker);
    refreshAllControls();
    m_SelectionColorSet = 0;
    m_ActionColorSet = 1;
}

void VEZIInspectorSubtitleColorViewModule::refreshAllControls()
{
    VEZIColorMappingModule::refreshAllControls();
    refreshButtonControls();
    refreshLockedState();
}

void VEZIInspectorSubtitleColorViewModule::refreshButtonControls()
{
    m_IsButtonMarker = project() && isValidOID(m_MarkerOID) && DVDMarkerInterface(*project()).isMarkerButtonHighlight(m_MarkerOID);
    setHighlightInfoAndShowControls(m_IsButtonMarker);
}

void VEZIInspectorSubtitleColorViewModule::setHighlightInfoAndShowControls(bool show)
{
    if (QButtonGroup* modes = modeButtons())
        if (QAbstractButton* simple = modes->button(1))
            simple->setEnabled(false);
    QButtonGroup* states = stateButtons();
    if (show) {
        if (states) {
            states->button(1)->setEnabled(true);
            states->button(2)->setEnabled(true);
        }
        if (QButtonGroup* sets = setMatrix())
            for (QAbstractButton* cell : sets->buttons())
                cell->setEnabled(m_SelectionState != 0);
        const DVDOID highlight = project() && isValidOID(m_MarkerOID)
                                     ? DVDMarkerInterface(*project()).getMarkerHighlightInfoID(m_MarkerOID)
                                     : 0;
        const DVDOID held = isValidOID(highlight) ? highlight : 0;
        if (held != m_HighlightInfoID) {
            // Follow the colour sets of the new highlight info instead of the old one's.
            stopObservingColorObjects();
            m_HighlightInfoID = held;
            observeColorObjects();
        }
        return;
    }
    if (states) {
        states->button(1)->setEnabled(false);
        states->button(2)->setEnabled(false);
    }
    if (QButtonGroup* sets = setMatrix())
        for (QAbstractButton* cell : sets->buttons())
            cell->setEnabled(false);
    if (m_SelectionState != 0) {
        m_SelectionState = 0;
        refreshNormalPopUps();
        refreshNormalOpacity();
        refreshSelectionState();
    }
    if (m_HighlightInfoID) {
        stopObservingColorObjects();
        m_HighlightInfoID = 0;
        observeColorObjects();
    }
}

void VEZIInspectorSubtitleColorViewModule::refreshLockedState()
{
    if (!isViewLoaded() || !project())
        return;
    const DVDOID stream = subtitleStream();
    const bool locked = stream && DVDStreamInterface(*project()).isStreamLocked(stream);
    // Every mapping control of the pane, the buttons included.
    const QList<QWidget*> all = view()->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w) ||
            qobject_cast<QLineEdit*>(w) || dynamic_cast<VEZIColorWell*>(w) ||
            (qobject_cast<QLabel*>(w) && w->objectName().startsWith(QLatin1String("m_"))))
            if (!qobject_cast<QLineEdit*>(w) || !qobject_cast<QComboBox*>(w->parentWidget()))
                w->setEnabled(!locked);
    if (!locked) {
        refreshMode();
        refreshButtonControls();
    }
}

void VEZIInspectorSubtitleColorViewModule::updateTrackExtSubtitleNormalColors()
{
    if (!isValidOID(m_TrackOID) || !project())
        return;
    BColorInfo info = 0;
    getColorInfo(m_ColorMappingObjectID, &info);
    uint8_t bytes[4];
    colorInfoBytes(info, bytes);
    VEZIColorInfo colors;
    colors.setColorInfo(bytes);
    DVDTrackInterface(*project()).setTrackExtSubtitleNormalColors(m_TrackOID, colors);
}

void VEZIInspectorSubtitleColorViewModule::applyToStream(QObject* sender)
{
    if (!sender || !oid() || !project())
        return;
    VEZIInspectorUndoStep(project(), subtitleColorText("UndoApplyColorSettings"), [&] {
        const DVDOID stream = subtitleStream();
        if (!stream)
            return;
        DVDStreamInterface streams(*project());
        DVDClipInterface clips(*project());
        DVDSubtitlePropInterface subtitles(*project());
        BColorInfo normal = 0;
        getColorInfo(m_ColorMappingObjectID, &normal);
        const uint32_t count = streams.getNumStreamClips(stream);
        for (uint32_t i = 0; i < count; ++i) {
            const DVDOID other = clips.getClipSubtitlePropID(streams.getStreamClipID(stream, i));
            if (isValidOID(other) && other != m_SubtitleOID)
                subtitles.setSubPropColorInfo(other, &normal);
        }
        DVDMarkerInterface markers(*project());
        if (!isValidOID(m_MarkerOID) || !markers.isMarkerButtonHighlight(m_MarkerOID))
            return;
        const DVDOID highlight = markers.getMarkerHighlightInfoID(m_MarkerOID);
        if (!isValidOID(highlight))
            return;
        DVDThemeInterface looks(*project());
        std::array<BColorInfo, 6> sets{};
        for (int32_t set = 0; set < 6; ++set)
            looks.getHighlightColorInfo(highlight, set, &sets[size_t(set)]);
        const DVDOID track = streams.getParentIDOfType(stream, kSubtitleColorTrackClass);
        DVDTrackInterface tracks(*project());
        const uint32_t markerCount = tracks.getNumTrackMarkers(track);
        for (uint32_t i = 0; i < markerCount; ++i) {
            const DVDOID marker = tracks.getTrackMarkerID(track, i);
            if (marker == m_MarkerOID || !markers.isMarkerButtonHighlight(marker))
                continue;
            const DVDOID info = markers.getMarkerHighlightInfoID(marker);
            if (!isValidOID(info))
                continue;
            for (int32_t set = 0; set < 6; ++set)
                looks.setHighlightColorInfo(info, set, &sets[size_t(set)]);
        }
    });
}

// ---- Notifications ----

void VEZIInspectorSubtitleColorViewModule::handleNormalColorInfoChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIColorMappingModule::handleNormalColorInfoChanged(note);
    updateTrackExtSubtitleNormalColors();
}

void VEZIInspectorSubtitleColorViewModule::handleTrackChanged(const Platform::Notification& note)
{
    if (oid() && DVDMessageHelper::getPropertyNameNrInNotification(note) == kSubtitleColorOverlayEncoding)
        refreshColorMapType();
}

void VEZIInspectorSubtitleColorViewModule::handleStreamChanged(const Platform::Notification& note)
{
    if (oid() && DVDMessageHelper::getPropertyNameNrInNotification(note) == kSubtitleColorStreamAttribute)
        refreshLockedState();
}

void VEZIInspectorSubtitleColorViewModule::handleMarkerChanged(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    const DVDOID owner = DVDMessageHelper::getSourceInNotification(note);
    if (owner != m_MarkerOID || owner != DVDClipInterface(*project()).getClipParentMarker(oid()))
        return;
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) == kSubtitleColorMarkerType) {
        m_IsButtonMarker = DVDMarkerInterface(*project()).isMarkerButtonHighlight(m_MarkerOID);
        setHighlightInfoAndShowControls(m_IsButtonMarker);
    }
}

void VEZIInspectorSubtitleColorViewModule::handleTrackChildAddedOrDeleted(const Platform::Notification& note)
{
    if (!oid() || !project())
        return;
    if (DVDMessageHelper::getClassIDFromChildPropertyInNotification(note) != kSubtitleColorMarkerClass)
        return;
    const DVDOID marker = DVDClipInterface(*project()).getClipParentMarker(oid());
    if (marker == m_MarkerOID)
        return;
    DVDMarkerInterface markers(*project());
    const bool wasButtonMarker = m_IsButtonMarker;
    const bool isButtonMarker = isValidOID(marker) && markers.isMarkerButtonHighlight(marker);
    m_MarkerOID = marker;
    m_observations.observe(project(), this, kSubtitleColorPropertyChanged, m_MarkerOID,
                           [this](const Platform::Notification& n) { handleMarkerChanged(n); });
    if (wasButtonMarker != isButtonMarker || isButtonMarker) {
        m_IsButtonMarker = isButtonMarker;
        setHighlightInfoAndShowControls(isButtonMarker);
    }
}

void VEZIRegisterInspectorSubtitleColorPaneClass()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorSubtitleColorViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorSubtitleColorViewModule; });
}
