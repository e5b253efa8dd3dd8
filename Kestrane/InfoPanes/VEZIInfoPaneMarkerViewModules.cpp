#include "InfoPanes/VEZIInfoPaneMarkerViewModules.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/QAVStringFormatter.h"
#include "InfoPanes/QAVXUOPList.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPaneTrackViewModules.h"
#include "Runtime/Bundle.h"
#include "Timeline/VEZIStreamView.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIShellPanels.h"
#include "Utilities/QAVViewAdditions.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int32_t kMarkerPanePropertyChanged = 4;
constexpr int32_t kMarkerPaneTrackClass = 3;
constexpr int32_t kMarkerPaneMarkerClass = 12;

constexpr int32_t kStillProperty = 60;
constexpr int32_t kMacrovisionLevelProperty = 98;
constexpr int32_t kTimePositionProperty = 139;
constexpr int32_t kMarkerMenuKeyProperty = 250;
constexpr int32_t kUserOperationsSameAsTrackProperty = 462;

constexpr QSizeF kMarkerThumbnailSize(80, 60);

QString markerPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

QString markerPaneTextOf(const char* key, const char* table)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QString::fromLatin1(table));
}

QCheckBox* markerPaneCheckBox(QWidget* parent, const char* key, const char* name)
{
    auto* box = new QCheckBox(markerPaneText(key), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

void markerPaneShowText(QLineEdit* field, const QString& value)
{
    if (field && field->text() != value)
        field->setText(value);
    if (field)
        field->setModified(false);
}

} // namespace

// ---- Time slider ----

VEZIInspectorTimeSlider::VEZIInspectorTimeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, kSteps);
}

void VEZIInspectorTimeSlider::setMaxValue(double max)
{
    m_max = std::max(0.0, max);
}

double VEZIInspectorTimeSlider::doubleValue() const
{
    return m_max * double(value()) / double(kSteps);
}

void VEZIInspectorTimeSlider::setDoubleValue(double value)
{
    const int step = m_max > 0 ? int(std::lround(std::clamp(value / m_max, 0.0, 1.0) * kSteps)) : 0;
    if (step != QSlider::value())
        setValue(step);
}

// ==== General pane ====

VEZIInspectorMarkerViewModule::VEZIInspectorMarkerViewModule()
{
    m_cursorToken = Platform::NotificationCenter::defaultCenter().addObserver(
        this, VEZICursorChangedNotification, nullptr, [this](const Platform::Notification& note) { handleTrackingMarkerChanged(note); });
}

VEZIInspectorMarkerViewModule::~VEZIInspectorMarkerViewModule()
{
    m_cursorToken.reset();
    m_observations.clear();
}

QString VEZIInspectorMarkerViewModule::getLabel() const
{
    return markerPaneText("General");
}

template <class Change>
void VEZIInspectorMarkerViewModule::edit(Change&& change)
{
    VEZIInspectorUndoStep(project(), markerPaneText("MarkerChangeUndo"), std::forward<Change>(change));
}

QWidget* VEZIInspectorMarkerViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorMarkerViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    // Place: the two timecodes with their steppers beside the thumbnail and its slider.
    auto* place = new QGroupBox(markerPaneText("MarkerPositionBox"), view);
    auto* placeColumn = new QVBoxLayout(place);
    auto* times = new QFormLayout;
    const auto timeRow = [&](const char* key, const char* name, DVDTimecodeTextField*& field, VEZIInspectorStepper*& stepper) {
        field = new DVDTimecodeTextField(place);
        field->setObjectName(QString::fromLatin1(name));
        stepper = new VEZIInspectorStepper(place);
        stepper->setObjectName(QString::fromLatin1(name) + QStringLiteral("Stepper"));
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(field, 1);
        line->addWidget(stepper);
        times->addRow(markerPaneText(key), line);
    };
    timeRow("AbsoluteTimeLabel", "m_AbsoluteTimecode", m_AbsoluteTimecode, m_AbsoluteGOPStepper);
    timeRow("RelativeTimeLabel", "m_RelativeTimecode", m_RelativeTimecode, m_RelativeGOPStepper);
    placeColumn->addLayout(times);
    auto* thumbRow = new QHBoxLayout;
    m_ChapterThumbnailImage = new QLabel(place);
    m_ChapterThumbnailImage->setObjectName(QStringLiteral("m_ChapterThumbnailImage"));
    m_ChapterThumbnailImage->setFixedSize(int(kMarkerThumbnailSize.width()) + 4, int(kMarkerThumbnailSize.height()) + 4);
    m_ChapterThumbnailImage->setAlignment(Qt::AlignCenter);
    m_ChapterThumbnailImage->setFrameShape(QFrame::StyledPanel);
    thumbRow->addWidget(m_ChapterThumbnailImage);
    auto* thumbColumn = new QVBoxLayout;
    m_ChapterThumbnailSlider = new VEZIInspectorTimeSlider(place);
    m_ChapterThumbnailSlider->setObjectName(QStringLiteral("m_ChapterThumbnailSlider"));
    thumbColumn->addWidget(m_ChapterThumbnailSlider);
    m_SaveThumbnailButton = new QPushButton(markerPaneText("SaveThumbnail..."), place);
    m_SaveThumbnailButton->setObjectName(QStringLiteral("saveThumbnail"));
    thumbColumn->addWidget(m_SaveThumbnailButton, 0, Qt::AlignRight);
    thumbRow->addLayout(thumbColumn, 1);
    placeColumn->addLayout(thumbRow);
    outer->addWidget(place);

    // Kinds.
    auto* kinds = new QGroupBox(markerPaneText("MarkerTypeBox"), view);
    auto* kindGrid = new QGridLayout(kinds);
    m_ChapterButton = markerPaneCheckBox(kinds, "ChapterMarker", "m_ChapterButton");
    m_CellButton = markerPaneCheckBox(kinds, "CellMarker", "m_CellButton");
    m_HighlightButton = markerPaneCheckBox(kinds, "ButtonHighlightMarker", "m_HighlightButton");
    m_DualLayerButton = markerPaneCheckBox(kinds, "DualLayerBreakMarker", "m_DualLayerButton");
    kindGrid->addWidget(m_ChapterButton, 0, 0);
    kindGrid->addWidget(m_CellButton, 0, 1);
    kindGrid->addWidget(m_HighlightButton, 1, 0);
    kindGrid->addWidget(m_DualLayerButton, 1, 1);
    outer->addWidget(kinds);

    // Playback: pause, menu, and the protection level (absent on HD DVD discs).
    auto* playback = new QGroupBox(markerPaneText("MarkerPlaybackBox"), view);
    auto* playbackForm = new QFormLayout(playback);
    m_PauseAfterVOBUButton = markerPaneCheckBox(playback, "PauseAfterVOBU", "m_PauseAfterVOBUButton");
    playbackForm->addRow(QString(), m_PauseAfterVOBUButton);
    m_MenuPopUp = new DVDPopupButton(playback);
    m_MenuPopUp->setObjectName(QStringLiteral("m_MenuPopUp"));
    playbackForm->addRow(markerPaneText("MenuKeyLabel"), m_MenuPopUp);
    QGroupBox* hdBox = conditionalHideBox(playback);
    auto* hdForm = new QFormLayout(hdBox);
    hdForm->setContentsMargins(0, 0, 0, 0);
    m_MacrovisionLevelPopUp = new DVDPopupButton(hdBox);
    m_MacrovisionLevelPopUp->setObjectName(QStringLiteral("m_MacrovisionLevelPopUp"));
    hdForm->addRow(markerPaneText("MacrovisionLabel"), m_MacrovisionLevelPopUp);
    playbackForm->addRow(hdBox);
    outer->addWidget(playback);

    // Web link.
    auto* link = new QGroupBox(markerPaneText("WebLinkBox"), view);
    auto* linkForm = new QFormLayout(link);
    m_LintrelCheckbox = markerPaneCheckBox(link, "WebLinkEnabled", "m_LintrelCheckbox");
    linkForm->addRow(QString(), m_LintrelCheckbox);
    m_AccessNameTextField = new Glaze::TextField(link);
    m_AccessNameTextField->setObjectName(QStringLiteral("m_AccessNameTextField"));
    auto formatter = std::make_unique<QAVStringFormatter>();
    formatter->setMaxLength(128);
    m_AccessNameTextField->setFormatter(std::move(formatter));
    linkForm->addRow(markerPaneText("WebLinkNameLabel"), m_AccessNameTextField);
    m_AccessURLTextField = new Glaze::TextField(link);
    m_AccessURLTextField->setObjectName(QStringLiteral("m_AccessURLTextField"));
    linkForm->addRow(markerPaneText("WebLinkURLLabel"), m_AccessURLTextField);
    outer->addWidget(link);

    outer->addWidget(makeWaitControls(view));
    outer->addStretch(1);

    // Actions.
    const auto onEdited = [&](QLineEdit* field, auto action) {
        QObject::connect(field, &QLineEdit::editingFinished, view, [this, field, action] {
            if (!m_refreshing && field->isModified())
                action();
        });
    };
    onEdited(m_AbsoluteTimecode, [this] { setTimecodeAbsolute(); });
    onEdited(m_RelativeTimecode, [this] { setTimecodeRelative(); });
    onEdited(m_AccessNameTextField, [this] { setAccessName(); });
    onEdited(m_AccessURLTextField, [this] { setAccessURL(); });
    for (VEZIInspectorStepper* stepper : {m_AbsoluteGOPStepper, m_RelativeGOPStepper})
        QObject::connect(stepper, &QDoubleSpinBox::valueChanged, view, [this, stepper] {
            if (!m_refreshing)
                setMarkerDVDTime(stepper);
        });
    QObject::connect(m_ChapterThumbnailSlider, &QSlider::valueChanged, view, [this] {
        if (!m_refreshing)
            setMarkerDVDTime(m_ChapterThumbnailSlider);
    });
    const auto onClick = [&](QAbstractButton* button, auto action) {
        QObject::connect(button, &QAbstractButton::clicked, view, [this, action] {
            if (!m_refreshing)
                action();
        });
    };
    onClick(m_ChapterButton, [this] { setChapterState(); });
    onClick(m_CellButton, [this] { setCellState(); });
    onClick(m_HighlightButton, [this] { setHighlightState(); });
    onClick(m_DualLayerButton, [this] { setDualLayerState(); });
    onClick(m_LintrelCheckbox, [this] { setAccessState(); });
    onClick(m_PauseAfterVOBUButton, [this] { setPauseAfterVOBUButton(); });
    onClick(m_SaveThumbnailButton, [this] { saveThumbnail(); });
    view->resize(340, 700);
    return scrollingView(view);
}

void VEZIInspectorMarkerViewModule::viewDidLoad()
{
    VEZIInspectorWaitAfterPlaybackModule::viewDidLoad();
    if (oid() && project()) {
        hideHDBoxes();
        refreshAllControls();
    }
}

void VEZIInspectorMarkerViewModule::hideHDBoxes()
{
    if (project())
        _subviewsBoxesWithTitle(VEZI_CONDITIONAL_HIDE_BOX_TAG, DVDDiskInterface(*project()).getDVDStandardVersion() == 2);
}

DVDOID VEZIInspectorMarkerViewModule::parentTrack() const
{
    if (!oid() || !project())
        return 0;
    const DVDOID track = DVDTrackInterface(*project()).getParentTrackOrSlideShowID(oid());
    return isValidOID(track) ? track : 0;
}

uint64_t VEZIInspectorMarkerViewModule::relativeStart() const
{
    const DVDOID track = parentTrack();
    return track ? DVDTrackInterface(*project()).getTrackRelativeStartSCR(track) : 0;
}

void VEZIInspectorMarkerViewModule::setOID(DVDOID newOID)
{
    if (newOID != oid()) {
        m_observations.clear();
        m_FirstStreamID = 0;
    }
    if (newOID && newOID != oid() && project()) {
        hideHDBoxes();
        DVDDiskInterface disc(*project());
        m_observations.observe(project(), this, kMarkerPanePropertyChanged, disc.getDiskID(),
                               [this](const Platform::Notification& note) { handleDiskChanged(note); });
        DVDTrackInterface tracks(*project());
        const DVDOID track = MethodsFromInterfaceLayer(*project()).getParentIDOfType(newOID, kMarkerPaneTrackClass);
        if (isValidOID(track)) {
            const DVDOID stream = tracks.getTrackVideoStreamID(track, 0);
            if (isValidOID(stream)) {
                m_FirstStreamID = stream;
                m_observations.observe(project(), this, kMarkerPanePropertyChanged, stream,
                                       [this](const Platform::Notification& note) { handleStreamChanged(note); });
            }
        }
    }
    VEZIInspectorWaitAfterPlaybackModule::setOID(newOID);
}

// ---- Notifications ----

void VEZIInspectorMarkerViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorWaitAfterPlaybackModule::handleOIDChanged(note);
    if (!oid() || !isViewLoaded())
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kTimePositionProperty:
        refreshAbsoluteTimecode();
        refreshRelativeTimecode();
        refreshChapterThumbnailSlider();
        refreshChapterThumbnailImage();
        refreshGOPSteppers();
        break;
    case kMarkerTypeProperty: refreshMarkerType(); break;
    case kStillProperty: refreshPauseAfterVOBUButton(); break;
    case kMacrovisionLevelProperty: m_MacrovisionLevelPopUp->refreshButton(); break;
    case kMarkerMenuKeyProperty: m_MenuPopUp->refreshButton(); break;
    case kAccessURLProperty: refreshAccessURL(); break;
    case kAccessNameProperty: refreshAccessName(); break;
    case kAccessEnabledProperty: refreshAccessState(); break;
    default: break;
    }
}

void VEZIInspectorMarkerViewModule::handleDiskChanged(const Platform::Notification& note)
{
    if (oid() && isViewLoaded() && DVDMessageHelper::getPropertyNameNrInNotification(note) == kDualLayerBreakProperty)
        refreshMarkerType();
}

void VEZIInspectorMarkerViewModule::handleStreamChanged(const Platform::Notification& note)
{
    if (oid() && isViewLoaded() && DVDMessageHelper::getPropertyNameNrInNotification(note) == kDurationProperty) {
        refreshChapterThumbnailSlider();
        refreshChapterThumbnailImage();
    }
}

void VEZIInspectorMarkerViewModule::handleTrackingMarkerChanged(const Platform::Notification& note)
{
    if (!project() || !oid() || !isViewLoaded() || note.userInfo.isEmpty())
        return;
    const QVariant marker = note.userInfo.value(kDVDTrackingMarkerOIDKey);
    const QVariant time = note.userInfo.value(kDVDPreviewUpdateNeededKey);
    if (!marker.isValid() || !time.isValid() || marker.toULongLong() != oid())
        return;
    // The picture follows the drag; the stored position is the track editor's business.
    const QImage image = _getThumbnailWithSize(kMarkerThumbnailSize, time.toULongLong(), true);
    if (!image.isNull())
        m_ChapterThumbnailImage->setPixmap(QPixmap::fromImage(image));
}

// ---- Refreshes ----

void VEZIInspectorMarkerViewModule::showTime(DVDTimecodeTextField* field, uint64_t time)
{
    const bool was = std::exchange(m_refreshing, true);
    if (const DVDOID track = parentTrack())
        field->setTimecodeFormat(DVDTrackInterface(*project()).getTrackTimeCodeFormat(track));
    field->setFromSCR(time);
    field->setModified(false);
    m_refreshing = was;
}

void VEZIInspectorMarkerViewModule::refreshAbsoluteTimecode()
{
    if (oid() && project() && m_AbsoluteTimecode)
        showTime(m_AbsoluteTimecode, DVDMarkerInterface(*project()).getMarkerPos(oid()));
}

void VEZIInspectorMarkerViewModule::refreshRelativeTimecode()
{
    if (oid() && project() && m_RelativeTimecode)
        showTime(m_RelativeTimecode, DVDMarkerInterface(*project()).getMarkerPos(oid()) + relativeStart());
}

void VEZIInspectorMarkerViewModule::setStepIncrement()
{
    if (!oid() || !project() || !m_AbsoluteGOPStepper)
        return;
    const double frame = double(std::max<uint64_t>(timePerFrame(), 1));
    m_AbsoluteGOPStepper->setSingleStep(frame);
    m_RelativeGOPStepper->setSingleStep(frame);
}

void VEZIInspectorMarkerViewModule::refreshGOPSteppers()
{
    if (!oid() || !project() || !m_AbsoluteGOPStepper)
        return;
    setStepIncrement();
    const uint64_t position = DVDMarkerInterface(*project()).getMarkerPos(oid());
    const bool was = std::exchange(m_refreshing, true);
    m_AbsoluteGOPStepper->setValue(double(position));
    m_RelativeGOPStepper->setValue(double(position + relativeStart()));
    m_refreshing = was;
}

void VEZIInspectorMarkerViewModule::refreshChapterThumbnailSlider()
{
    const DVDOID track = parentTrack();
    if (!track || !m_ChapterThumbnailSlider)
        return;
    const double length = double(DVDTrackInterface(*project()).getTrackLength(track));
    const double position = double(DVDMarkerInterface(*project()).getMarkerPos(oid()));
    const bool was = std::exchange(m_refreshing, true);
    if (m_ChapterThumbnailSlider->maxValue() != length)
        m_ChapterThumbnailSlider->setMaxValue(length);
    m_ChapterThumbnailSlider->setDoubleValue(position);
    m_refreshing = was;
}

QImage VEZIInspectorMarkerViewModule::_getThumbnailWithSize(QSizeF size, uint64_t time, bool adjustSize) const
{
    const DVDOID track = parentTrack();
    if (!track)
        return QImage();
    const DVDOID stream = DVDTrackInterface(*project()).getTrackVideoStreamID(track, 0);
    if (!isValidOID(stream))
        return QImage();
    const auto exporter = QAVStreamThumbnailExporter::createExporterForStream(stream, track, project());
    const QAVThumbnailImagePtr image = exporter ? exporter->getThumbnailWith(size, time, QColor(Qt::black), adjustSize) : nullptr;
    return image ? DVDThumbnailImages::toQImage(*image) : QImage();
}

QImage VEZIInspectorMarkerViewModule::getThumbnailWithSize(QSizeF size, bool adjustSize) const
{
    if (!oid() || !project())
        return QImage();
    if (MethodsFromInterfaceLayer(*project()).getClassID(oid()) != kMarkerPaneMarkerClass)
        qWarning("the marker pane shows an object that is no marker");
    return _getThumbnailWithSize(size, DVDMarkerInterface(*project()).getMarkerPos(oid()), adjustSize);
}

void VEZIInspectorMarkerViewModule::refreshChapterThumbnailImage()
{
    if (!m_ChapterThumbnailImage)
        return;
    // The chapter's picture is decoded here on the GUI thread, seconds for a frame far into a long
    // group of pictures: the marker just added or moved shows in the timeline first.
    QAVAdditions::drawPendingWindowUpdates();
    const QImage image = getThumbnailWithSize(kMarkerThumbnailSize, true);
    if (image.isNull())
        m_ChapterThumbnailImage->clear();
    else
        m_ChapterThumbnailImage->setPixmap(QPixmap::fromImage(image));
}

void VEZIInspectorMarkerViewModule::refreshMarkerType()
{
    if (!oid() || !project() || !m_ChapterButton)
        return;
    DVDMarkerInterface markers(*project());
    const std::shared_ptr<DVDBitset> type = markers.getMarkerType(oid());
    const bool was = std::exchange(m_refreshing, true);
    m_ChapterButton->setChecked(type && type->get(kChapterBit));
    m_HighlightButton->setChecked(type && type->get(kHighlightBit));
    m_CellButton->setChecked(type && type->get(kCellBit));
    m_DualLayerButton->setChecked(markers.isMarkerLayerBreak(oid()));
    m_refreshing = was;
    refreshCellRelatedControls();
}

void VEZIInspectorMarkerViewModule::refreshAccessName()
{
    if (oid() && project() && m_AccessNameTextField)
        markerPaneShowText(m_AccessNameTextField, DVDMarkerInterface(*project()).getMarkerAccessName(oid()));
}

void VEZIInspectorMarkerViewModule::refreshAccessURL()
{
    if (oid() && project() && m_AccessURLTextField)
        markerPaneShowText(m_AccessURLTextField, DVDMarkerInterface(*project()).getMarkerAccessURL(oid()));
}

void VEZIInspectorMarkerViewModule::refreshAccessState()
{
    if (!oid() || !project() || !m_LintrelCheckbox)
        return;
    DVDMarkerInterface markers(*project());
    const bool cell = markers.isMarkerCell(oid());
    const bool enabled = markers.getMarkerAccessEnabled(oid());
    refreshAccessName();
    refreshAccessURL();
    m_AccessNameTextField->setEnabled(cell && enabled);
    m_AccessURLTextField->setEnabled(cell && enabled);
    m_LintrelCheckbox->setEnabled(cell);
    if (cell) {
        const bool was = std::exchange(m_refreshing, true);
        m_LintrelCheckbox->setChecked(enabled);
        m_refreshing = was;
    }
}

void VEZIInspectorMarkerViewModule::refreshPauseAfterVOBUButton()
{
    if (!oid() || !project() || !m_PauseAfterVOBUButton)
        return;
    DVDMarkerInterface markers(*project());
    const bool cell = markers.isMarkerCell(oid());
    m_PauseAfterVOBUButton->setEnabled(cell);
    if (cell) {
        const bool was = std::exchange(m_refreshing, true);
        m_PauseAfterVOBUButton->setChecked(markers.isMarkerVobuStill(oid()));
        m_refreshing = was;
    }
}

void VEZIInspectorMarkerViewModule::refreshCellRelatedControls()
{
    if (!oid() || !project() || !m_MacrovisionLevelPopUp)
        return;
    refreshAccessState();
    refreshPauseAfterVOBUButton();
    DVDMarkerInterface markers(*project());
    const DVDOID marker = oid();
    if (markers.isMarkerCell(marker)) {
        VEZIInspectorShowMacrovisionLevel(m_MacrovisionLevelPopUp, *project(), marker, kMacrovisionLevelProperty,
            markers.getMarkerMacrovisionLevel(marker), [&](int32_t level) { markers.setMarkerMacrovisionLevel(marker, level); });
    } else {
        m_MacrovisionLevelPopUp->setEnabled(false);
    }
    if (markers.isMarkerChapter(oid())) {
        m_MenuPopUp->setEnabled(true);
        m_MenuPopUp->setParentID(oid(), kMenuProperty, project());
    } else {
        m_MenuPopUp->setEnabled(false);
    }
}

void VEZIInspectorMarkerViewModule::refreshPopUpButtons()
{
    if (m_MenuPopUp && oid())
        m_MenuPopUp->refreshButton();
}

void VEZIInspectorMarkerViewModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshWaitAfterPlayback();
    refreshAbsoluteTimecode();
    refreshRelativeTimecode();
    refreshMarkerType();
    refreshChapterThumbnailSlider();
    refreshChapterThumbnailImage();
    refreshGOPSteppers();
    // The first marker of a track stays where it is and stays a chapter.
    const DVDOID track = parentTrack();
    const bool movable = track && DVDTrackInterface(*project()).getTrackMarkerIndex(track, oid()) > 0;
    for (QWidget* control : std::initializer_list<QWidget*>{m_AbsoluteTimecode, m_RelativeTimecode, m_AbsoluteGOPStepper,
                                                            m_RelativeGOPStepper, m_ChapterThumbnailSlider, m_ChapterButton})
        control->setEnabled(movable);
}

// ---- Moving ----

bool VEZIInspectorMarkerViewModule::canMoveTo(DVDOID track, uint64_t time)
{
    DVDTrackInterface tracks(*project());
    return tracks.getTrackMarkerIndexAtExactTime(track, time) == -1 && tracks.validate_Marker(track, oid(), time) == time;
}

void VEZIInspectorMarkerViewModule::moveMarkerTo(uint64_t time)
{
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const DVDErrorPtr before = errors.currentError();
    DVDMarkerInterface markers(*project());
    edit([&] { markers.setMarkerPos(oid(), time); });
    if (markers.getMarkerPos(oid()) == time)
        return;
    // The track refused the time (a chapter past the movie's end) and says why.
    if (const DVDErrorPtr refusal = errors.currentError(); refusal && refusal != before) {
        DVDDialogManagerInterface::showError(refusal->message(), markerPaneTextOf("CannotMoveMarker", "ErrorMessages"));
        errors.clear();
    }
}

void VEZIInspectorMarkerViewModule::_setMarkerPosition(uint64_t time)
{
    const DVDOID track = parentTrack();
    if (!oid() || !project() || !track)
        return;
    DVDTrackInterface tracks(*project());
    const DVDOID stream = tracks.getTrackVideoStreamID(track, 0);
    if (!isValidOID(stream))
        return;
    DVDStreamInterface streams(*project());
    // Placed as the slider and the steppers place it: on a movie the build encodes itself the
    // marker keeps the frame typed, elsewhere it goes to the nearest GOP boundary.
    if (time < streams.getStreamLength(stream))
        streams.getStreamMarkerAdjustedSCR(stream, &time, 0, true);
    DVDMarkerInterface markers(*project());
    if (time != markers.getMarkerPos(oid()) && canMoveTo(track, time)) {
        moveMarkerTo(time);
        if (markers.getMarkerPos(oid()) == time)
            return;
    }
    // Refused: the fields show where the marker stands.
    refreshAbsoluteTimecode();
    refreshRelativeTimecode();
}

void VEZIInspectorMarkerViewModule::setTimecodeAbsolute()
{
    if (!oid() || !m_AbsoluteTimecode)
        return;
    m_AbsoluteTimecode->validateEditing();
    _setMarkerPosition(m_AbsoluteTimecode->scrTime());
}

void VEZIInspectorMarkerViewModule::setTimecodeRelative()
{
    if (!oid() || !m_RelativeTimecode)
        return;
    m_RelativeTimecode->validateEditing();
    const uint64_t typed = m_RelativeTimecode->scrTime();
    const uint64_t start = relativeStart();
    if (parentTrack() && typed > start)
        _setMarkerPosition(typed - start);
    else
        refreshRelativeTimecode();
}

void VEZIInspectorMarkerViewModule::setMarkerDVDTime(QObject* sender)
{
    const DVDOID track = parentTrack();
    if (!oid() || !track)
        return;
    DVDTrackInterface tracks(*project());
    const DVDOID stream = tracks.getTrackVideoStreamID(track, 0);
    if (!isValidOID(stream))
        return;
    DVDMarkerInterface markers(*project());
    const uint64_t position = markers.getMarkerPos(oid());
    uint64_t time = 0;
    int32_t direction = 0;
    if (sender == m_ChapterThumbnailSlider) {
        time = uint64_t(std::ceil(std::max(0.0, m_ChapterThumbnailSlider->doubleValue())));
        direction = VEZITimeBaseHelper::mapUserPreferenceTagToSnapDirection(VEZIUserPreferences().getSnapDirection());
    } else if (sender == m_AbsoluteGOPStepper || sender == m_RelativeGOPStepper) {
        const double value = static_cast<VEZIInspectorStepper*>(sender)->value();
        time = value > 0 ? uint64_t(value) : 0;
        if (sender == m_RelativeGOPStepper) {
            const uint64_t start = relativeStart();
            time = time > start ? time - start : 0;
        }
        direction = time <= position ? -1 : 1;
    } else {
        return;
    }
    DVDStreamInterface streams(*project());
    if (time < streams.getStreamLength(stream))
        // A stepper's time is already a frame off the marker: the snap in its direction reaches the
        // next GOP boundary (or frame, on a movie not yet encoded) without a forced move, which
        // would go one further.
        streams.getStreamMarkerAdjustedSCR(stream, &time, direction, false, true);
    if (time != position && canMoveTo(track, time))
        moveMarkerTo(time);
    time = markers.getMarkerPos(oid());
    // The sender shows where the marker stands, so a refused move springs back.
    const bool was = std::exchange(m_refreshing, true);
    if (sender == m_ChapterThumbnailSlider)
        m_ChapterThumbnailSlider->setDoubleValue(double(time));
    else if (sender == m_RelativeGOPStepper)
        m_RelativeGOPStepper->setValue(double(time + relativeStart()));
    else
        m_AbsoluteGOPStepper->setValue(double(time));
    m_refreshing = was;
}

// ---- Kinds ----

void VEZIInspectorMarkerViewModule::setChapterState()
{
    if (!oid() || !project())
        return;
    DVDMarkerInterface markers(*project());
    bool toggled = true;
    edit([&] {
        if (m_ChapterButton->isChecked())
            markers.setMarkerCell(oid(), true);
        toggled = markers.toggleMarkerChapter(oid());
    });
    if (!toggled) {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        if (const DVDErrorPtr error = errors.currentError()) {
            DVDDialogManagerInterface::showError(error->message(), markerPaneTextOf("CannotSwitchChapterMarker", "ErrorMessages"));
            errors.clear();
        }
    }
    refreshMarkerType();
}

void VEZIInspectorMarkerViewModule::setCellState()
{
    if (!oid() || !project())
        return;
    DVDMarkerInterface markers(*project());
    edit([&] {
        if (!m_CellButton->isChecked()) {
            // A marker that stops being a cell stops being a chapter or a highlight.
            markers.setMarkerChapter(oid(), false);
            markers.setMarkerButtonHighlight(oid(), false);
        }
        markers.toggleMarkerCell(oid());
    });
    refreshMarkerType();
}

void VEZIInspectorMarkerViewModule::setDualLayerState()
{
    if (!oid() || !project())
        return;
    DVDMarkerInterface markers(*project());
    DVDDiskInterface disc(*project());
    edit([&] {
        if (m_DualLayerButton->isChecked()) {
            markers.setMarkerCell(oid(), true);
            disc.setDiskDualLayerBreakMarker(oid());
        } else {
            disc.setDiskDualLayerBreakMarker(0);
        }
    });
    refreshMarkerType();
}

void VEZIInspectorMarkerViewModule::setHighlightState()
{
    if (!oid() || !project())
        return;
    DVDMarkerInterface markers(*project());
    edit([&] {
        if (m_HighlightButton->isChecked())
            markers.setMarkerCell(oid(), true);
        markers.toggleMarkerButtonHighlight(oid());
    });
    refreshMarkerType();
}

void VEZIInspectorMarkerViewModule::toggleMarkerTypeValue(uint32_t bit)
{
    if (!oid() || !project())
        return;
    DVDMarkerInterface markers(*project());
    auto type = std::make_shared<DVDBitset>(*markers.getMarkerType(oid()));
    type->set(bit, !type->get(bit));
    edit([&] { markers.setMarkerType(oid(), type); });
}

void VEZIInspectorMarkerViewModule::setMarkerTypeValue(uint32_t bit, bool value)
{
    if (!oid() || !project())
        return;
    DVDMarkerInterface markers(*project());
    auto type = std::make_shared<DVDBitset>(*markers.getMarkerType(oid()));
    type->set(bit, value);
    edit([&] { markers.setMarkerType(oid(), type); });
}

// ---- Web link, pause ----

void VEZIInspectorMarkerViewModule::setAccessState()
{
    if (!oid() || !project())
        return;
    const bool on = m_LintrelCheckbox->isChecked();
    DVDDiskInterface disc(*project());
    edit([&] {
        DVDMarkerInterface(*project()).setMarkerAccessEnabled(oid(), on);
        // A web link needs the disc's text information.
        if (on && !disc.isDiskTextInfo())
            disc.setDiskTextInfo(true);
    });
}

void VEZIInspectorMarkerViewModule::setAccessName()
{
    if (!oid() || !project())
        return;
    const QString name = m_AccessNameTextField->text();
    edit([&] { DVDMarkerInterface(*project()).setMarkerAccessName(oid(), name); });
}

void VEZIInspectorMarkerViewModule::setAccessURL()
{
    if (!oid() || !project())
        return;
    const QString url = m_AccessURLTextField->text();
    edit([&] { DVDMarkerInterface(*project()).setMarkerAccessURL(oid(), url); });
}

void VEZIInspectorMarkerViewModule::setPauseAfterVOBUButton()
{
    if (!oid() || !project())
        return;
    const bool on = m_PauseAfterVOBUButton->isChecked();
    edit([&] { DVDMarkerInterface(*project()).setMarkerVobuStill(oid(), on); });
}

// ---- Thumbnail file ----

void VEZIInspectorMarkerViewModule::saveThumbnail()
{
    if (!oid() || !project())
        return;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kSave;
    panel.title = markerPaneText("Title of save Thumbnail As Tiff");
    panel.prompt = markerPaneTextOf("Save", "AppGeneral");
    panel.directory = VEZIUserPreferences().getDefaultAssetImportFolder();
    panel.suggestedName = DVDMarkerInterface(*project()).getMarkerName(oid()) + QStringLiteral(".tiff");
    panel.types = {QStringLiteral("tiff")};
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    if (result.paths.isEmpty())
        return;
    VEZIUserPreferences().setDefaultAssetImportFolder(result.directory);
    saveThumbnailToPath(result.paths.first());
}

bool VEZIInspectorMarkerViewModule::saveThumbnailToPath(const QString& path)
{
    if (!oid() || !project())
        return false;
    const DVDResolutionSpecPtr resolution = visualResolutionSpec();
    const QImage image = resolution ? getThumbnailWithSize(QSizeF(resolution->width(), resolution->height()), false) : QImage();
    if (image.isNull() || !image.save(path, "TIFF")) {
        VEZIShellPanels::shared().beep();
        return false;
    }
    return true;
}

// ==== User operations pane ====

VEZIInspectorMarkerViewUserOpsModule::VEZIInspectorMarkerViewUserOpsModule()
    : VEZIInspectorTrackViewModule2(kMarkerSubCategory)
{
}

void VEZIInspectorMarkerViewUserOpsModule::addControlsAboveOutline(QWidget* view, QVBoxLayout* layout)
{
    _sameAsTrackButton = new QCheckBox(markerPaneText("SameAsTrack"), view);
    _sameAsTrackButton->setObjectName(QStringLiteral("_sameAsTrackButton"));
    layout->addWidget(_sameAsTrackButton);
    QObject::connect(_sameAsTrackButton, &QCheckBox::clicked, view, [this] { setSameAsTrack(); });
}

void VEZIInspectorMarkerViewUserOpsModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project())
        _disableTable = DVDMarkerInterface(*project()).isMarkerUserOperationsSameAsTrack(newOID);
    VEZIInspectorTrackViewModule2::setOID(newOID);
}

void VEZIInspectorMarkerViewUserOpsModule::setSameAsTrack()
{
    if (!oid() || !project() || !_sameAsTrackButton)
        return;
    _disableTable = _sameAsTrackButton->isChecked();
    VEZIInspectorUndoStep(project(), markerPaneText("UserOperationsUndo"),
                          [&] { DVDMarkerInterface(*project()).setMarkerUserOperationsSameAsTrack(oid(), _disableTable); });
    _setPushButtonStates();
}

void VEZIInspectorMarkerViewUserOpsModule::_setPushButtonStates()
{
    if (m_DisableAllButton)
        m_DisableAllButton->setEnabled(!_disableTable);
    if (m_EnableAllButton)
        m_EnableAllButton->setEnabled(!_disableTable);
    if (uopModel())
        uopModel()->setCellsEnabled(!_disableTable);
}

void VEZIInspectorMarkerViewUserOpsModule::refreshAllControls()
{
    if (oid() && project()) {
        _disableTable = DVDMarkerInterface(*project()).isMarkerUserOperationsSameAsTrack(oid());
        if (_sameAsTrackButton)
            _sameAsTrackButton->setChecked(_disableTable);
        _setPushButtonStates();
    }
    VEZIInspectorTrackViewModule2::refreshAllControls();
}

void VEZIInspectorMarkerViewUserOpsModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorTrackViewModule2::handleOIDChanged(note);
    if (oid() && DVDMessageHelper::getPropertyNameNrInNotification(note) == kUserOperationsSameAsTrackProperty)
        refreshAllControls();
}

void VEZIRegisterInspectorMarkerPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorMarkerViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorMarkerViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorMarkerViewUserOpsModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorMarkerViewUserOpsModule; });
}
