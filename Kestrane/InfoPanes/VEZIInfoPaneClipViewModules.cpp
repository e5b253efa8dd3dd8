#include "InfoPanes/VEZIInfoPaneClipViewModules.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"
#include "DataObjects/DVDConstantStrings.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "InfoPanes/VEZIInfoPaneAssetViewModules.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "Runtime/Bundle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int32_t kClipPanePropertyChanged = 4;
constexpr int32_t kClipPaneExtendedPropertyChanged = 301;
constexpr int32_t kClipPaneTrackClass = 3;
constexpr int32_t kAudioClipClass = 16;
constexpr int32_t kSubtitleClipClass = 18;
constexpr int32_t kPictureAssetClass = 24;
constexpr int32_t kVideoAssetClass = 26;
constexpr int32_t kStillAssetType = 3;

constexpr int32_t kClipOffsetProperty = 203;
constexpr int32_t kTrackResolutionProperty = 555;

QString clipPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

int32_t clipPaneProperty(const Platform::Notification& note)
{
    return DVDMessageHelper::getPropertyNameNrInNotification(note);
}

} // namespace

// ==== Base ====

VEZIInspectorClipViewModule::~VEZIInspectorClipViewModule()
{
    m_streamObservations.clear();
}

QWidget* VEZIInspectorClipViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorClipViewModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    const auto timeRow = [&](const char* key, const char* name, DVDTimecodeTextField*& field, VEZIInspectorStepper*& stepper) {
        field = new DVDTimecodeTextField(view);
        field->setObjectName(QString::fromLatin1(name));
        stepper = new VEZIInspectorStepper(view);
        stepper->setObjectName(QString::fromLatin1(name) + QStringLiteral("Stepper"));
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(field, 1);
        line->addWidget(stepper);
        form->addRow(clipPaneText(key), line);
    };
    timeRow("ClipStartLabel", "m_ClipStartTimeText", m_ClipStartTimeText, m_ClipStartTimeTextStepper);
    timeRow("ClipOffsetLabel", "m_ClipOffsetText", m_ClipOffsetText, m_ClipOffsetTextStepper);
    timeRow("ClipLengthLabel", "m_ClipLengthText", m_ClipLengthText, m_ClipLengthTextStepper);
    m_StreamLengthText = new DVDTimecodeTextField(view);
    m_StreamLengthText->setObjectName(QStringLiteral("m_StreamLengthText"));
    m_StreamLengthText->setReadOnly(true);
    form->addRow(clipPaneText("StreamLengthLabel"), m_StreamLengthText);
    m_StreamNumberText = new QLabel(view);
    m_StreamNumberText->setObjectName(QStringLiteral("m_StreamNumberText"));
    form->addRow(clipPaneText("StreamNumberLabel"), m_StreamNumberText);
    m_StreamBitrateText = new QLabel(view);
    m_StreamBitrateText->setObjectName(QStringLiteral("m_StreamBitrateText"));
    form->addRow(clipPaneText("BitRateLabel"), m_StreamBitrateText);
    addRows(view, form);
    outer->addStretch(1);

    const auto connect = [&](DVDTimecodeTextField* field, VEZIInspectorStepper* stepper, void (VEZIInspectorClipViewModule::*action)(QObject*)) {
        QObject::connect(field, &QLineEdit::editingFinished, view, [this, field, action] {
            if (!m_refreshing && field->isModified())
                (this->*action)(field);
        });
        QObject::connect(stepper, &QDoubleSpinBox::valueChanged, view, [this, stepper, action] {
            if (!m_refreshing)
                (this->*action)(stepper);
        });
    };
    connect(m_ClipStartTimeText, m_ClipStartTimeTextStepper, &VEZIInspectorClipViewModule::setClipStart);
    connect(m_ClipLengthText, m_ClipLengthTextStepper, &VEZIInspectorClipViewModule::setClipLength);
    connect(m_ClipOffsetText, m_ClipOffsetTextStepper, &VEZIInspectorClipViewModule::setClipOffset);
    view->resize(320, 420);
    return view;
}

void VEZIInspectorClipViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project())
        refreshAllControls();
}

DVDOID VEZIInspectorClipViewModule::clipTrack() const
{
    return ancestorOfClass(kClipPaneTrackClass);
}

DVDOID VEZIInspectorClipViewModule::clipAsset() const
{
    if (!oid() || !project())
        return 0;
    const DVDOID asset = DVDClipInterface(*project()).getClipAssetID(oid());
    return isValidOID(asset) ? asset : 0;
}

void VEZIInspectorClipViewModule::setOID(DVDOID newOID)
{
    if (newOID != oid()) {
        m_streamObservations.clear();
        m_streamID = 0;
    }
    if (project() && isValidOID(newOID) && newOID != oid()) {
        MethodsFromInterfaceLayer layer(*project());
        const int32_t cls = layer.getClassID(newOID);
        if (cls == kAudioClipClass || cls == eDVDVideoClip_CLASSID || cls == kSubtitleClipClass) {
            // The clip's parent is the stream's clip folder.
            const DVDOID stream = layer.getParentID(layer.getParentID(newOID));
            if (isValidOID(stream) && stream) {
                m_streamID = stream;
                const DVDOID track = DVDStreamInterface(*project()).getStreamParentTrack(stream);
                m_streamObservations.observe(project(), this, kClipPanePropertyChanged, stream,
                                             [this](const Platform::Notification& note) { handleStreamChanged(note); });
                m_streamObservations.observe(project(), this, kClipPanePropertyChanged, track,
                                             [this](const Platform::Notification& note) { handleTrackChanged(note); });
                m_streamObservations.observe(project(), this, kClipPaneExtendedPropertyChanged, track,
                                             [this](const Platform::Notification& note) { handleExtendedPropertyChanges(note); });
                // The timecode fields follow the disc's video standard.
                m_streamObservations.observe(project(), this, kClipPanePropertyChanged, DVDDiskInterface(*project()).getDiskID(),
                                             [this](const Platform::Notification& note) {
                                                 if (oid() && isViewLoaded() && clipPaneProperty(note) == kVideoStandardProperty)
                                                     refreshTimecodeTextFields();
                                             });
            }
        }
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorClipViewModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (clipPaneProperty(note)) {
    case kDurationProperty: refreshStreamLength(); break;
    case kLanguageProperty: refreshLanguage(); break;
    case kClipPositionProperty:
    case kClipLengthProperty:
    case kClipOffsetProperty: refreshTimecodeTextFields(); break;
    default: break;
    }
}

void VEZIInspectorClipViewModule::handleStreamChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (clipPaneProperty(note)) {
    case kLanguageProperty: refreshLanguage(); break;
    case kStreamAttributeProperty: refreshLockedState(); break;
    case kDurationProperty: refreshStreamLength(); break;
    default: break;
    }
}

void VEZIInspectorClipViewModule::handleTrackChanged(const Platform::Notification& note)
{
    if (oid() && isViewLoaded() && clipPaneProperty(note) == kTrackResolutionProperty)
        refreshTimecodeTextFields();
}

void VEZIInspectorClipViewModule::handleExtendedPropertyChanges(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(note));
    if (property && property->getPersistenceNameNS() == QLatin1String("DVDTrackExtTimescaleType"))
        refreshTimecodeTextFieldOffsets();
}

void VEZIInspectorClipViewModule::setStepIncrement()
{
    const double frame = double(std::max<uint64_t>(timePerFrame(), 1));
    for (VEZIInspectorStepper* stepper : {m_ClipStartTimeTextStepper, m_ClipLengthTextStepper, m_ClipOffsetTextStepper})
        stepper->setSingleStep(frame);
}

void VEZIInspectorClipViewModule::refreshAllControls()
{
    if (!isValidOID(oid()) || !project() || !isViewLoaded())
        return;
    setStepIncrement();
    refreshStreamNumber();
    refreshStreamLength();
    refreshClipBitrate();
    refreshTimecodeTextFieldOffsets();
    refreshTimecodeTextFields();
    refreshLockedState();
}

void VEZIInspectorClipViewModule::refreshLockedState()
{
    if (!m_streamID || !project() || !m_ClipStartTimeText)
        return;
    const bool locked = DVDStreamInterface(*project()).isStreamLocked(m_streamID);
    for (QWidget* control : std::initializer_list<QWidget*>{m_ClipStartTimeText, m_ClipStartTimeTextStepper, m_ClipLengthText,
                                                            m_ClipLengthTextStepper, m_ClipOffsetText, m_ClipOffsetTextStepper})
        control->setEnabled(!locked);
}

void VEZIInspectorClipViewModule::refreshTimecodeTextFieldOffsets()
{
    const DVDOID track = clipTrack();
    if (!track || !m_ClipStartTimeText)
        return;
    DVDTrackInterface tracks(*project());
    m_ClipStartTimeText->setOffsetSCR(tracks.getTrackTimescaleType(track) == 1 ? tracks.getTrackRelativeStartSCR(track) : 0);
}

void VEZIInspectorClipViewModule::showTime(DVDTimecodeTextField* field, VEZIInspectorStepper* stepper, uint64_t time)
{
    const bool was = std::exchange(m_refreshing, true);
    if (const DVDOID track = clipTrack())
        field->setTimecodeFormat(DVDTrackInterface(*project()).getTrackTimeCodeFormat(track));
    field->setFromSCR(time);
    field->setModified(false);
    if (stepper)
        stepper->setValue(double(time));
    m_refreshing = was;
}

void VEZIInspectorClipViewModule::refreshTimecodeTextFields()
{
    if (!oid() || !project() || !m_ClipStartTimeText)
        return;
    DVDClipInterface clips(*project());
    showTime(m_ClipStartTimeText, m_ClipStartTimeTextStepper, clips.getClipStartTime(oid()));
    const DVDOID asset = clipAsset();
    const bool picture = asset && MethodsFromInterfaceLayer(*project()).getClassID(asset) == kPictureAssetClass;
    if (picture) {
        // A picture may stand for as long as the author likes, and has no in-point.
        m_ClipLengthText->removeMaxTimecode();
        showTime(m_ClipOffsetText, m_ClipOffsetTextStepper, 0);
        m_ClipOffsetText->setEnabled(false);
        m_ClipOffsetTextStepper->setEnabled(false);
    } else {
        const uint64_t duration = asset ? DVDAssetInterface(*project()).getAssetDuration(asset) : 0;
        m_ClipOffsetText->setMaxTimecode(duration);
        m_ClipLengthText->setMaxTimecode(duration);
        m_ClipOffsetText->setEnabled(true);
        m_ClipOffsetTextStepper->setEnabled(true);
        showTime(m_ClipOffsetText, m_ClipOffsetTextStepper, clips.getClipAssetOffset(oid()));
    }
    showTime(m_ClipLengthText, m_ClipLengthTextStepper, clips.getClipDuration(oid()));
}

void VEZIInspectorClipViewModule::refreshStreamLength()
{
    if (!m_streamID || !project() || !m_StreamLengthText)
        return;
    showTime(m_StreamLengthText, nullptr, DVDStreamInterface(*project()).getStreamLength(m_streamID));
}

uint64_t VEZIInspectorClipViewModule::timeFromSender(QObject* sender, DVDTimecodeTextField* field, VEZIInspectorStepper* stepper) const
{
    if (sender && sender == stepper) {
        const double value = stepper->value();
        return value > 0 ? uint64_t(value) : 0;
    }
    field->validateEditing();
    return field->scrTime();
}

void VEZIInspectorClipViewModule::setClipStart(QObject* sender)
{
    if (!oid() || !project())
        return;
    const uint64_t start = timeFromSender(sender, m_ClipStartTimeText, m_ClipStartTimeTextStepper);
    VEZIInspectorUndoStep(project(), clipPaneText("ClipChangeUndo"), [&] { DVDClipInterface(*project()).moveClip(oid(), start); });
    refreshTimecodeTextFields();
}

void VEZIInspectorClipViewModule::setClipLength(QObject* sender)
{
    if (!oid() || !project())
        return;
    uint64_t length = timeFromSender(sender, m_ClipLengthText, m_ClipLengthTextStepper);
    DVDClipInterface clips(*project());
    const uint64_t old = clips.getClipDuration(oid());
    const DVDOID asset = clipAsset();
    const uint64_t assetDuration = asset ? DVDAssetInterface(*project()).getAssetDuration(asset) : 0;
    const int32_t assetClass = asset ? MethodsFromInterfaceLayer(*project()).getClassID(asset) : 0;
    const bool picture = assetClass == kPictureAssetClass;
    if (length > assetDuration && !picture)
        length = assetDuration;
    VEZIInspectorUndoStep(project(), clipPaneText("ClipChangeUndo"), [&] {
        if (assetClass == kVideoAssetClass && length != old)
            clips.getClipGOPAdjustedSCRIncludeEndSCR(oid(), &length, length < old ? -1 : 1, false, true);
        if (length != old)
            clips.setClipDuration(oid(), length);
        const uint64_t result = clips.getClipDuration(oid());
        const uint64_t offset = clips.getClipAssetOffset(oid());
        // Lengthened less than asked: the clip is panned earlier into its asset by the shortfall.
        if (result != length && result >= old && !picture && offset != 0) {
            const int64_t shortfall = int64_t(length) - int64_t(result);
            uint64_t newOffset = shortfall >= int64_t(offset) ? 0 : uint64_t(int64_t(offset) - shortfall);
            if (assetClass == kVideoAssetClass)
                clips.getClipGOPAdjustedSCRForPan(oid(), &newOffset, newOffset != 0 ? 1 : 0, false, true);
            clips.panClip(oid(), newOffset);
            clips.setClipDuration(oid(), length);
        }
    });
    if (clips.getClipDuration(oid()) == old)
        refreshTimecodeTextFields();
}

void VEZIInspectorClipViewModule::setClipOffset(QObject* sender)
{
    if (!oid() || !project())
        return;
    uint64_t offset = timeFromSender(sender, m_ClipOffsetText, m_ClipOffsetTextStepper);
    DVDClipInterface clips(*project());
    DVDAssetInterface assets(*project());
    const DVDOID asset = clipAsset();
    const uint64_t assetDuration = asset ? assets.getAssetDuration(asset) : 0;
    const bool video = asset && MethodsFromInterfaceLayer(*project()).getClassID(asset) == kVideoAssetClass;
    const uint64_t old = clips.getClipAssetOffset(oid());
    offset = std::min(offset, assetDuration);
    const uint64_t requested = offset;
    const int32_t direction = offset < old ? -1 : offset > old ? 1 : 0;
    if (video)
        clips.getClipGOPAdjustedSCRForPan(oid(), &offset, direction, true, true);
    uint64_t length = clips.getClipDuration(oid());
    // An offset past the asset's end leaves no more of it than there is.
    if (offset + length > assetDuration)
        length = assetDuration > offset ? assetDuration - offset : 0;
    if (video) {
        uint64_t end = offset + length;
        assets.getAssetGOPAdjustedSCR(asset, &end, 1, false);
        length = end > offset ? end - offset : 0;
    }
    const uint64_t start = clips.getClipStartTime(oid());
    VEZIInspectorUndoStep(project(), clipPaneText("ClipChangeUndo"), [&] {
        if (requested <= old) {
            clips.panClip(oid(), offset);
            clips.trimClipEnd(oid(), start + length);
        } else {
            clips.trimClipEnd(oid(), start + length);
            clips.panClip(oid(), offset);
        }
        if (m_streamID) {
            const DVDOID track = DVDStreamInterface(*project()).getStreamParentTrack(m_streamID);
            DVDTrackInterface tracks(*project());
            if (isValidOID(track) && tracks.getTrackVideoStreamID(track, 0) == m_streamID)
                tracks.revalidateTrackMarkers(track, start);
        }
    });
    if (clips.getClipAssetOffset(oid()) == old)
        refreshTimecodeTextFields();
}

// ==== Video clip ====

VEZIInspectorVideoClipViewModule::~VEZIInspectorVideoClipViewModule() = default;

QString VEZIInspectorVideoClipViewModule::getLabel() const
{
    return clipPaneText("General");
}

void VEZIInspectorVideoClipViewModule::addRows(QWidget* view, QFormLayout* form)
{
    m_AssetStartTimestamp = new DVDTimecodeTextField(view);
    m_AssetStartTimestamp->setObjectName(QStringLiteral("m_AssetStartTimestamp"));
    m_AssetStartTimestamp->setReadOnly(true);
    form->addRow(clipPaneText("AssetTimecodeLabel"), m_AssetStartTimestamp);
    m_PreviewImageView = new QLabel(view);
    m_PreviewImageView->setObjectName(QStringLiteral("m_PreviewImageView"));
    m_PreviewImageView->setFixedSize(164, 124);
    m_PreviewImageView->setAlignment(Qt::AlignCenter);
    m_PreviewImageView->setFrameShape(QFrame::StyledPanel);
    form->addRow(clipPaneText("PreviewLabel"), m_PreviewImageView);
    m_FrameSlider = new QSlider(Qt::Horizontal, view);
    m_FrameSlider->setObjectName(QStringLiteral("m_FrameSlider"));
    m_FrameSlider->setRange(0, kSliderSteps);
    form->addRow(QString(), m_FrameSlider);
    QObject::connect(m_FrameSlider, &QSlider::sliderPressed, view, [this] { startSliderAction(); });
    QObject::connect(m_FrameSlider, &QSlider::sliderReleased, view, [this] { endSliderAction(); });
    QObject::connect(m_FrameSlider, &QSlider::valueChanged, view, [this] {
        if (!m_refreshing)
            setPreviewFrame();
    });
}

void VEZIInspectorVideoClipViewModule::viewDidLoad()
{
    m_FrameSCR = 0;
    VEZIInspectorClipViewModule::viewDidLoad();
    _setFrameSCRAndRefresh();
}

void VEZIInspectorVideoClipViewModule::setOID(DVDOID newOID)
{
    m_FrameSCR = 0;
    VEZIInspectorClipViewModule::setOID(newOID);
    _setFrameSCRAndRefresh();
    m_assetToken.reset();
    if (project() && isValidOID(newOID))
        if (const void* clip = MethodsFromInterfaceLayer(*project()).getObjectPtr(newOID))
            m_assetToken = Platform::NotificationCenter::defaultCenter().addObserver(
                this, QStringLiteral("QAVAssociatedAssetWasModifiedNotification"), clip,
                [this](const Platform::Notification&) { refreshAllControls(); });
}

void VEZIInspectorVideoClipViewModule::_setFrameSCRAndRefresh()
{
    if (!oid() || !project() || DVDClipInterface(*project()).getClipStartTime(oid()) != 0)
        return;
    const float seconds = float(VEZIUserPreferences().getVideoThumbnailOffset());
    const uint64_t frame = uint64_t(seconds * float(DVDDiskInterface(*project()).getDVDTimePerSecond()));
    const DVDOID asset = clipAsset();
    if (!asset || frame > DVDAssetInterface(*project()).getAssetDuration(asset)) {
        m_FrameSCR = 0;
        return;
    }
    m_FrameSCR = frame;
    refreshAllControls();
}

void VEZIInspectorVideoClipViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorClipViewModule::handleOIDChanged(note);
    if (oid() && isViewLoaded() && clipPaneProperty(note) == kClipOffsetProperty)
        refreshAssetStartTimestamp();
}

void VEZIInspectorVideoClipViewModule::refreshAllControls()
{
    if (!isValidOID(oid()) || !project() || !isViewLoaded())
        return;
    VEZIInspectorClipViewModule::refreshAllControls();
    refreshClipBitrate();
    refreshFrameSlider();
    refreshPreviewImage();
    refreshAssetStartTimestamp();
}

void VEZIInspectorVideoClipViewModule::setStepIncrement()
{
    const DVDOID asset = clipAsset();
    if (asset && MethodsFromInterfaceLayer(*project()).getClassID(asset) == kPictureAssetClass) {
        // A picture steps by half a second or so.
        const double frame = double(std::max<uint64_t>(timePerFrame(), 1));
        const double step = frame * (DVDDiskInterface(*project()).isNTSC() ? 15 : 12);
        for (VEZIInspectorStepper* stepper : {m_ClipStartTimeTextStepper, m_ClipLengthTextStepper, m_ClipOffsetTextStepper})
            stepper->setSingleStep(step);
        return;
    }
    VEZIInspectorClipViewModule::setStepIncrement();
}

void VEZIInspectorVideoClipViewModule::refreshStreamNumber()
{
    const DVDOID track = clipTrack();
    if (track && m_streamID && m_StreamNumberText)
        m_StreamNumberText->setText(QString::number(DVDTrackInterface(*project()).getTrackVideoStreamIndex(track, m_streamID) + 1));
}

void VEZIInspectorVideoClipViewModule::refreshClipBitrate()
{
    const DVDOID asset = clipAsset();
    if (!asset || !m_StreamBitrateText)
        return;
    DVDAssetInterface assets(*project());
    m_StreamBitrateText->setText(assets.getAssetType(asset) == kStillAssetType ? clipPaneText("NotApplicable")
                                                                               : QString::number(assets.getVideoAssetBitRate(asset)));
}

void VEZIInspectorVideoClipViewModule::refreshAssetStartTimestamp()
{
    const DVDOID asset = clipAsset();
    if (!asset || !m_AssetStartTimestamp)
        return;
    const bool video = MethodsFromInterfaceLayer(*project()).getClassID(asset) == kVideoAssetClass;
    if (const DVDOID track = clipTrack())
        m_AssetStartTimestamp->setTimecodeFormat(DVDTrackInterface(*project()).getTrackTimeCodeFormat(track));
    m_AssetStartTimestamp->setEnabled(video);
    m_AssetStartTimestamp->setFromSCR(
        video ? DVDAssetInterface(*project()).getVideoAssetStartTimeCode(asset) + DVDClipInterface(*project()).getClipAssetOffset(oid()) : 0);
    m_ClipOffsetText->setEnabled(video);
    m_ClipOffsetTextStepper->setEnabled(video);
}

void VEZIInspectorVideoClipViewModule::refreshFrameSlider()
{
    const DVDOID asset = clipAsset();
    if (!m_FrameSlider)
        return;
    const bool video = asset && MethodsFromInterfaceLayer(*project()).getClassID(asset) == kVideoAssetClass;
    const bool was = std::exchange(m_refreshing, true);
    m_FrameSlider->setEnabled(video);
    m_FrameSlider->setValue(video ? int(std::lround(VEZIInspectorVideoAssetViewModule::normalizeSCRTime(
                                        m_FrameSCR, DVDAssetInterface(*project()).getAssetDuration(asset)) *
                                    kSliderSteps))
                                  : 0);
    m_refreshing = was;
}

void VEZIInspectorVideoClipViewModule::setPreviewFrame()
{
    const DVDOID asset = clipAsset();
    if (!asset || MethodsFromInterfaceLayer(*project()).getClassID(asset) != kVideoAssetClass)
        return;
    m_FrameSCR = VEZIInspectorVideoAssetViewModule::previewFrameAt(DVDAssetInterface(*project()).getAssetDuration(asset),
                                                                   float(m_FrameSlider->value()) / float(kSliderSteps));
    refreshPreviewImage();
}

void VEZIInspectorVideoClipViewModule::endSliderAction()
{
    m_isScrubbing = false;
    refreshPreviewImage();
}

void VEZIInspectorVideoClipViewModule::refreshPreviewImage()
{
    const DVDOID asset = clipAsset();
    if (!asset || !isViewLoaded() || !m_PreviewImageView)
        return;
    const auto exporter = QAVAssetThumbnailExporter::createExporterForAsset(asset, project());
    if (!exporter)
        return;
    const bool picture = MethodsFromInterfaceLayer(*project()).getClassID(asset) == kPictureAssetClass;
    const QSizeF size(m_PreviewImageView->width() - 4, m_PreviewImageView->height() - 4);
    const auto image = exporter->getThumbnailWith(size, picture ? 0 : m_FrameSCR, QColor(Qt::black), !m_isScrubbing);
    if (image)
        m_PreviewImageView->setPixmap(QPixmap::fromImage(DVDThumbnailImages::toQImage(*image))); // none keeps the old one
}

// ==== Audio clip ====

QString VEZIInspectorAudioClipViewModule::getLabel() const
{
    return clipPaneText("General");
}

void VEZIInspectorAudioClipViewModule::addRows(QWidget* view, QFormLayout* form)
{
    m_LanguagePopUp = new DVDPopupButton(view);
    m_LanguagePopUp->setObjectName(QStringLiteral("m_LanguagePopUp"));
    form->addRow(clipPaneText("LanguageCodeLabel"), m_LanguagePopUp);
}

void VEZIInspectorAudioClipViewModule::setOID(DVDOID newOID)
{
    VEZIInspectorClipViewModule::setOID(newOID);
    if (m_streamID && m_LanguagePopUp)
        m_LanguagePopUp->setParentID(m_streamID, kLanguageProperty, project());
}

void VEZIInspectorAudioClipViewModule::refreshAllControls()
{
    if (!isValidOID(oid()) || !project() || !isViewLoaded())
        return;
    if (m_streamID)
        m_LanguagePopUp->setParentID(m_streamID, kLanguageProperty, project());
    VEZIInspectorClipViewModule::refreshAllControls();
    refreshLanguage();
    refreshClipBitrate();
}

void VEZIInspectorAudioClipViewModule::refreshLanguage()
{
    if (m_LanguagePopUp && m_streamID)
        m_LanguagePopUp->refreshButton();
}

void VEZIInspectorAudioClipViewModule::refreshStreamNumber()
{
    const DVDOID track = clipTrack();
    if (track && m_streamID && m_StreamNumberText)
        m_StreamNumberText->setText(QString::number(DVDTrackInterface(*project()).getTrackAudioStreamIndex(track, m_streamID) + 1));
}

void VEZIInspectorAudioClipViewModule::refreshClipBitrate()
{
    if (const DVDOID asset = clipAsset(); asset && m_StreamBitrateText)
        m_StreamBitrateText->setText(QString::number(DVDAssetInterface(*project()).getAudioAssetBitRate(asset)));
}

void VEZIInspectorAudioClipViewModule::refreshLockedState()
{
    if (m_streamID && m_LanguagePopUp && project())
        m_LanguagePopUp->setEnabled(!DVDStreamInterface(*project()).isStreamLocked(m_streamID));
    VEZIInspectorClipViewModule::refreshLockedState();
}

void VEZIRegisterInspectorClipPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorVideoClipViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorVideoClipViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorAudioClipViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorAudioClipViewModule; });
}
