#include "InfoPanes/VEZIInfoPaneAssetViewModules.h"
#include "DataObjects/DVDMessage.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/QAVAdditionsAssets.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int32_t kAssetFormatList = 84;
constexpr int32_t kAspectRatioList = 96;
constexpr int32_t kOrgFileSizeNr = 532;
constexpr int32_t kOrgFileModDateNr = 533;
const QString kAssetFinishedParsing = QStringLiteral("Asset Finished Parsing");

QString assetPaneText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("InfoPanes"));
}

QString choiceName(VEZIProject& project, int32_t list, uint64_t value)
{
    const std::shared_ptr<DVDChoiceList> choices = project.getChoiceList(list);
    if (!choices)
        return QString();
    for (uint32_t i = 0, n = choices->getNumItems(); i < n; ++i)
        if (choices->getItemValue(i) == value)
            return choices->getItemName(i);
    return QString();
}

QLabel* field(QWidget* parent, QFormLayout* form, const QString& key, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(assetPaneText(key), label);
    return label;
}

DVDTimecodeTextField* timecodeField(QWidget* parent, QFormLayout* form, const QString& key, const QString& name)
{
    auto* t = new DVDTimecodeTextField(parent);
    t->setObjectName(name);
    t->setReadOnly(true);
    form->addRow(assetPaneText(key), t);
    return t;
}

bool changesSourceFile(const Platform::Notification& note)
{
    const int32_t nr = DVDMessageHelper::getPropertyNameNrInNotification(note);
    return nr == kOrgFileSizeNr || nr == kOrgFileModDateNr;
}

QPixmap pixmapOf(const std::shared_ptr<Platform::Image>& image)
{
    return image ? QPixmap::fromImage(DVDThumbnailImages::toQImage(*image)) : QPixmap();
}

} // namespace

QString VEZIAssetFormatName(VEZIProject& project, int32_t format)
{
    return choiceName(project, kAssetFormatList, uint64_t(format));
}

QString VEZIDropFrameText(int32_t timeCodeFormat)
{
    switch (timeCodeFormat) {
    case 0: return assetPaneText(QStringLiteral("Non-Drop"));
    case 1: return assetPaneText(QStringLiteral("Drop"));
    default: return QString();
    }
}

QString VEZIGroupedNumber(uint64_t value)
{
    QLocale locale(QLocale::English, QLocale::UnitedStates);
    if (QLocale().groupSeparator().size() == 1)
        locale = QLocale();
    return locale.toString(qulonglong(value));
}

// ---- Audio ----

QString VEZIInspectorAudioAssetViewModule::getLabel() const
{
    return assetPaneText(QStringLiteral("General"));
}

QWidget* VEZIInspectorAudioAssetViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorAudioAssetViewModule"));
    auto* form = new QFormLayout(view);
    m_FormatText = field(view, form, QStringLiteral("AssetFormatLabel"), QStringLiteral("Format"));
    m_BitrateText = field(view, form, QStringLiteral("AssetBitRateLabel"), QStringLiteral("BitRate"));
    m_SampleRateText = field(view, form, QStringLiteral("AssetSampleRateLabel"), QStringLiteral("SampleRate"));
    m_SampleSizeText = field(view, form, QStringLiteral("AssetSampleSizeLabel"), QStringLiteral("SampleSize"));
    m_ChannelsText = field(view, form, QStringLiteral("AssetChannelsLabel"), QStringLiteral("Channels"));
    m_StartTimecode = timecodeField(view, form, QStringLiteral("AssetStartLabel"), QStringLiteral("Start"));
    m_DurationTimecode = timecodeField(view, form, QStringLiteral("AssetDurationLabel"), QStringLiteral("Duration"));
    return view;
}

void VEZIInspectorAudioAssetViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project())
        refreshAllControls();
}

void VEZIInspectorAudioAssetViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (oid() && project() && changesSourceFile(note))
        refreshAllControls();
}

void VEZIInspectorAudioAssetViewModule::refreshAllControls()
{
    VEZIProject* p = project();
    if (!p || !oid() || !isViewLoaded() || !m_FormatText)
        return;
    DVDAssetInterface ui(*p);
    const DVDOID a = oid();
    m_FormatText->setText(VEZIAssetFormatName(*p, ui.getAssetFormat(a)));
    _AudioAttributes attributes{};
    const bool described = ui.getAssetAudioAttributes(a, &attributes);
    const uint64_t bits = described ? attributes.originalBitsPerSample : 0;
    auto* asset = ui.assetObj(a);
    // The file's own rate and channels, with what the disc gets where that differs (the bin says the same).
    m_SampleRateText->setText(asset ? QAVAdditions::sampleRateString(*asset, false) : QString());
    m_SampleSizeText->setText(QString::number(qlonglong(bits)));
    m_BitrateText->setText(VEZIGroupedNumber(ui.getAudioAssetBitRate(a)));
    m_ChannelsText->setText(asset ? QAVAdditions::numberChannelsString(*asset) : QString());
    const int32_t format = ui.getAudioAssetTimeCodeFormat(a);
    m_StartTimecode->setTimecodeFormat(format);
    m_DurationTimecode->setTimecodeFormat(format);
    m_StartTimecode->setFromSCR(ui.getAudioAssetStartTimeCode(a));
    m_DurationTimecode->setFromSCR(ui.getAssetDuration(a));
}

// ---- Picture ----

VEZIInspectorGraphicAssetViewModule::~VEZIInspectorGraphicAssetViewModule() = default;

QString VEZIInspectorGraphicAssetViewModule::getLabel() const
{
    return assetPaneText(QStringLiteral("General"));
}

QWidget* VEZIInspectorGraphicAssetViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorGraphicAssetViewModule"));
    auto* outer = new QVBoxLayout(view);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    m_FormatText = field(view, form, QStringLiteral("AssetFormatLabel"), QStringLiteral("Format"));
    m_WidthText = field(view, form, QStringLiteral("AssetWidthLabel"), QStringLiteral("Width"));
    m_HeightText = field(view, form, QStringLiteral("AssetHeightLabel"), QStringLiteral("Height"));
    m_NumLayersText = field(view, form, QStringLiteral("AssetLayersLabel"), QStringLiteral("Layers"));
    m_PreviewImageView = new QLabel(view);
    m_PreviewImageView->setObjectName(QStringLiteral("Preview"));
    m_PreviewImageView->setFixedSize(184, 124);
    m_PreviewImageView->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_PreviewImageView, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return view;
}

void VEZIInspectorGraphicAssetViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project())
        refreshAllControls();
}

void VEZIInspectorGraphicAssetViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    refreshAllControls();
}

void VEZIInspectorGraphicAssetViewModule::refreshAllControls()
{
    VEZIProject* p = project();
    if (!isViewLoaded() || !m_FormatText)
        return;
    if (p && oid()) {
        DVDAssetInterface ui(*p);
        m_WidthText->setText(QString::number(ui.getPictureAssetWidth(oid())));
        m_HeightText->setText(QString::number(ui.getPictureAssetHeight(oid())));
        m_FormatText->setText(VEZIAssetFormatName(*p, ui.getAssetFormat(oid())));
        m_NumLayersText->setText(QString::number(ui.getLayerCountOfPictureAsset(oid())));
    }
    refreshPreviewImage();
}

void VEZIInspectorGraphicAssetViewModule::refreshPreviewImage()
{
    VEZIProject* p = project();
    if (!p || !oid() || !MethodsFromInterfaceLayer(*p).getObjectPtr(oid())) {
        m_PreviewImageView->clear();
        return;
    }
    const std::optional<VEZIColor> c = VEZIUserPreferences().getSlideShowDefaultBackgroundColor();
    const QColor background = c ? QColor::fromRgbF(float(c->red), float(c->green), float(c->blue), float(c->alpha))
                                : QColor(Qt::black);
    const QSizeF size(m_PreviewImageView->width() - 4, m_PreviewImageView->height() - 4);
    const DVDResolutionSpecPtr discFrame = DVDVisualContentInterface(*p).getDefaultResolutionSpec();
    m_PreviewImageView->setPixmap(
        pixmapOf(DVDAssetInterface(*p).getPictureAssetScaleImage(oid(), size, background, true, false, discFrame.get())));
}

// ---- Video ----

VEZIInspectorVideoAssetViewModule::~VEZIInspectorVideoAssetViewModule() = default;

QString VEZIInspectorVideoAssetViewModule::getLabel() const
{
    return assetPaneText(QStringLiteral("General"));
}

QWidget* VEZIInspectorVideoAssetViewModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorVideoAssetViewModule"));
    auto* outer = new QVBoxLayout(view);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    m_FormatText = field(view, form, QStringLiteral("AssetFormatLabel"), QStringLiteral("Format"));
    m_BitrateText = field(view, form, QStringLiteral("AssetBitRateLabel"), QStringLiteral("BitRate"));
    m_WidthText = field(view, form, QStringLiteral("AssetWidthLabel"), QStringLiteral("Width"));
    m_HeightText = field(view, form, QStringLiteral("AssetHeightLabel"), QStringLiteral("Height"));
    m_FrameRateText = field(view, form, QStringLiteral("AssetFrameRateLabel"), QStringLiteral("FrameRate"));
    m_DropFrameText = field(view, form, QStringLiteral("AssetDropFrameLabel"), QStringLiteral("DropFrame"));
    m_ClosedGOPText = field(view, form, QStringLiteral("AssetClosedGOPLabel"), QStringLiteral("ClosedGOP"));
    m_AspectRatioText = field(view, form, QStringLiteral("AssetAspectLabel"), QStringLiteral("Aspect"));
    m_BeginTimecodeText = timecodeField(view, form, QStringLiteral("AssetBeginLabel"), QStringLiteral("Begin"));
    m_EndTimecodeText = timecodeField(view, form, QStringLiteral("AssetEndLabel"), QStringLiteral("End"));
    m_DurationText = timecodeField(view, form, QStringLiteral("AssetDurationLabel"), QStringLiteral("Duration"));
    m_PreviewImageView = new QLabel(view);
    m_PreviewImageView->setObjectName(QStringLiteral("Preview"));
    m_PreviewImageView->setFixedSize(184, 124);
    m_PreviewImageView->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_PreviewImageView, 0, Qt::AlignHCenter);
    m_FrameSlider = new QSlider(Qt::Horizontal, view);
    m_FrameSlider->setObjectName(QStringLiteral("FrameSlider"));
    m_FrameSlider->setRange(0, kSliderSteps);
    outer->addWidget(m_FrameSlider);
    outer->addStretch(1);
    QObject::connect(m_FrameSlider, &QSlider::valueChanged, m_FrameSlider, [this] {
        if (!m_settingSlider)
            setPreviewFrame();
    });
    QObject::connect(m_FrameSlider, &QSlider::sliderPressed, m_FrameSlider, [this] { startSliderAction(); });
    QObject::connect(m_FrameSlider, &QSlider::sliderReleased, m_FrameSlider, [this] { endSliderAction(); });
    return view;
}

void VEZIInspectorVideoAssetViewModule::resetFrameFromPreference()
{
    VEZIProject* p = project();
    if (!p)
        return;
    // Single precision and truncated, as the preference has always been applied.
    const float frame = VEZIUserPreferences().getVideoThumbnailOffset() * float(DVDDiskInterface(*p).getDVDTimePerSecond());
    m_FrameSCR = frame > 0 ? uint64_t(frame) : 0;
}

void VEZIInspectorVideoAssetViewModule::observe(DVDOID asset)
{
    m_assetObservers.clear();
    if (!asset || !project())
        return;
    m_assetObservers.add(kAssetFinishedParsing, nullptr,
                         [this](const Platform::Notification&) { refreshAllControls(); });
    MethodsFromInterfaceLayer(*project())
        .addDVDObserver(
            m_assetObservers, [this](const Platform::Notification&) { refreshAllControls(); },
            eMESSAGE_PROPERTY_CHANGED, asset);
}

void VEZIInspectorVideoAssetViewModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (oid() && project()) {
        resetFrameFromPreference();
        refreshAllControls();
        observe(oid());
    }
}

void VEZIInspectorVideoAssetViewModule::setOID(DVDOID newOID)
{
    resetFrameFromPreference();
    observe(newOID);
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorVideoAssetViewModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (oid() && project() && changesSourceFile(note))
        refreshAllControls();
}

float VEZIInspectorVideoAssetViewModule::normalizeSCRTime(uint64_t time, uint64_t end)
{
    if (end == 0)
        return 0;
    if (time > end) {
        qWarning("VEZIInspectorVideoAssetViewModule: a frame beyond the asset's end");
        return 1;
    }
    return float(double(time) / double(end));
}

void VEZIInspectorVideoAssetViewModule::refreshAllControls()
{
    VEZIProject* p = project();
    if (!p || !oid() || !isViewLoaded() || !m_FormatText)
        return;
    DVDAssetInterface ui(*p);
    const DVDOID a = oid();
    _VideoAttributes attributes{};
    const bool has = ui.getAssetVideoAttributes(a, &attributes) != nullptr;
    m_BitrateText->setText(has ? VEZIGroupedNumber(attributes.bitRate) : QString());
    m_FrameRateText->setText(has ? QLocale().toString(attributes.frameRate, 'g', 6) : QString());
    m_DropFrameText->setText(has ? VEZIDropFrameText(attributes.timeCodeFormat) : QString());
    m_FormatText->setText(has ? VEZIAssetFormatName(*p, attributes.type) : QString());
    m_ClosedGOPText->setText(assetPaneText(has && attributes.closedGop ? QStringLiteral("Yes") : QStringLiteral("No")));
    m_AspectRatioText->setText(choiceName(*p, kAspectRatioList, uint64_t(std::max(0, ui.getVideoAssetAspectRatio(a)))));
    // Timecodes: end and duration are estimates until the whole stream has been parsed.
    const int32_t format = ui.getVideoAssetTimeCodeFormat(a);
    for (DVDTimecodeTextField* f : {m_BeginTimecodeText, m_EndTimecodeText, m_DurationText})
        f->setTimecodeFormat(format);
    const bool estimated = ui.getAssetParsingStatus(a) < 2;
    m_DurationText->setEstimatedFlag(estimated);
    m_EndTimecodeText->setEstimatedFlag(estimated);
    const uint64_t start = ui.getVideoAssetStartTimeCode(a), duration = ui.getAssetDuration(a);
    m_BeginTimecodeText->setFromSCR(start);
    m_EndTimecodeText->setFromSCR(start + duration);
    m_DurationText->setFromSCR(duration);
    m_WidthText->setText(has ? QString::number(attributes.frameWidth) : QString());
    m_HeightText->setText(has ? QString::number(attributes.frameHeight) : QString());
    // The frame slider.
    m_FrameSCR = std::min(m_FrameSCR, duration);
    m_settingSlider = true;
    m_FrameSlider->setValue(int(std::lround(normalizeSCRTime(m_FrameSCR, duration) * kSliderSteps)));
    m_settingSlider = false;
    refreshPreviewImage();
}

void VEZIInspectorVideoAssetViewModule::setPreviewFrame()
{
    VEZIProject* p = project();
    if (!p || !oid() || !m_FrameSlider)
        return;
    const uint64_t duration = DVDAssetInterface(*p).getAssetDuration(oid());
    m_FrameSCR = previewFrameAt(duration, float(m_FrameSlider->value()) / float(kSliderSteps));
    refreshPreviewImage();
}

uint64_t VEZIInspectorVideoAssetViewModule::previewFrameAt(uint64_t duration, float fraction)
{
    const float product = float(duration) * fraction;
    const uint64_t t = product > 0 ? uint64_t(product) : 0;
    const bool nearEnd = t >= duration || duration - t < kEndSnap;
    return nearEnd ? duration : t;
}

void VEZIInspectorVideoAssetViewModule::endSliderAction()
{
    m_isScrubbing = false;
    refreshPreviewImage();
}

void VEZIInspectorVideoAssetViewModule::refreshPreviewImage()
{
    VEZIProject* p = project();
    if (!p || !oid() || !m_PreviewImageView)
        return;
    const auto exporter = QAVAssetThumbnailExporter::createExporterForAsset(oid(), p);
    if (!exporter)
        return;
    const QSizeF size(m_PreviewImageView->width() - 4, m_PreviewImageView->height() - 4);
    const QPixmap image = pixmapOf(exporter->getThumbnailWith(size, m_FrameSCR, QColor(Qt::black), !m_isScrubbing));
    if (!image.isNull())
        m_PreviewImageView->setPixmap(image); // no picture keeps the previous one
}

void VEZIRegisterInspectorAssetPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorAudioAssetViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorAudioAssetViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorGraphicAssetViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorGraphicAssetViewModule; });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIInspectorVideoAssetViewModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIInspectorVideoAssetViewModule; });
}
