#include "InfoPanes/VEZIInfoPaneButtonGroups.h"

#include "Controls/VEZISmallControls.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "InfoPanes/VEZIInfoPaneAssetViewModules.h"
#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIColorUtilities.h"
#include "VEZIShellPanels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int32_t kButtonGroupsVideoAssetClass = 26;
// The dial turns in tenths of a degree; its minimum is drawn at the top.
constexpr int kButtonGroupsDialSteps = 3600;
constexpr int kButtonGroupsDialTop = kButtonGroupsDialSteps / 2;

QString buttonGroupsText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

QPixmap buttonGroupsPixmap(const std::shared_ptr<Platform::Image>& image)
{
    return image ? QPixmap::fromImage(DVDThumbnailImages::toQImage(*image)) : QPixmap();
}

void buttonGroupsShowNumber(QSpinBox* box, int value)
{
    if (box->value() != value || box->text().isEmpty())
        box->setValue(value);
    box->setSpecialValueText(QString());
}

} // namespace

QString VEZIButtonPaneUndoName()
{
    return buttonGroupsText("ButtonChangeUndo");
}

QDial* VEZIMakeTurnDial(QWidget* parent, const QString& name)
{
    auto* dial = new QDial(parent);
    dial->setObjectName(name);
    dial->setRange(0, kButtonGroupsDialSteps - 1);
    dial->setWrapping(true);
    dial->setTracking(true);
    dial->setFixedSize(48, 48);
    return dial;
}

int VEZITurnDialValue(double fraction)
{
    const int steps = int(std::lround(fraction * kButtonGroupsDialSteps)) % kButtonGroupsDialSteps;
    return (steps + kButtonGroupsDialTop + kButtonGroupsDialSteps) % kButtonGroupsDialSteps;
}

double VEZITurnDialFraction(int value)
{
    return double((value - kButtonGroupsDialTop + kButtonGroupsDialSteps) % kButtonGroupsDialSteps) / kButtonGroupsDialSteps;
}

// ==== Geometry ====

QWidget* VEZIButtonGeometryGroup::makeControls(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("GeometryGroup"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    static const std::array<const char*, 6> names{"m_LeftCoord", "m_RightCoord", "m_TopCoord", "m_BottomCoord", "m_Width", "m_Height"};
    static const std::array<const char*, 6> labels{"LeftLabel", "RightLabel", "TopLabel", "BottomLabel", "WidthLabel", "HeightLabel"};
    for (size_t i = 0; i < 6; ++i) {
        auto* scrubber = new QSpinBox(box);
        scrubber->setObjectName(QString::fromLatin1(names[i]));
        scrubber->setRange(-8192, 8192);
        scrubber->setKeyboardTracking(false);
        m_Coords[i] = scrubber;
        grid->addWidget(new QLabel(buttonGroupsText(labels[i]), box), int(i / 2), int(i % 2) * 2);
        grid->addWidget(scrubber, int(i / 2), int(i % 2) * 2 + 1);
        QObject::connect(scrubber, &QSpinBox::valueChanged, box, [this, i](int value) {
            if (!m_refreshing)
                coordinateDidChange(VEZIButtonRectEditing::Edge(i), double(value));
        });
    }
    return box;
}

void VEZIButtonGeometryGroup::refreshButtonCoordinates()
{
    if (!m_pane->project() || !m_pane->oid() || !m_Coords[0])
        return;
    showEdges(VEZIButtonEdges::fromRect(DVDButtonInterface(*m_pane->project()).getButtonRect(m_pane->oid())));
}

void VEZIButtonGeometryGroup::showEdges(const VEZIButtonEdges& edges)
{
    const bool was = std::exchange(m_refreshing, true);
    const std::array<double, 6> values{edges.left, edges.right, edges.top, edges.bottom, edges.width, edges.height};
    for (size_t i = 0; i < 6; ++i)
        buttonGroupsShowNumber(m_Coords[i], int(std::lround(values[i])));
    m_refreshing = was;
}

void VEZIButtonGeometryGroup::clear()
{
    const bool was = std::exchange(m_refreshing, true);
    for (QSpinBox* scrubber : m_Coords)
        if (scrubber) {
            // An empty field: the minimum shown as no text.
            scrubber->setSpecialValueText(QStringLiteral(" "));
            scrubber->setValue(scrubber->minimum());
        }
    m_refreshing = was;
}

void VEZIButtonGeometryGroup::setEnabled(bool on)
{
    for (QSpinBox* scrubber : m_Coords)
        if (scrubber)
            scrubber->setEnabled(on);
}

void VEZIButtonGeometryGroup::coordinateDidChange(VEZIButtonRectEditing::Edge edge, double value)
{
    VEZIProject* project = m_pane->project();
    if (!project || !m_pane->oid())
        return;
    const DVDResolutionSpecPtr frame = m_pane->visualResolutionSpec();
    if (!frame)
        return;
    // The edges as the model has them: a field left half-typed never takes part.
    const VEZIButtonEdges stored = VEZIButtonEdges::fromRect(DVDButtonInterface(*project).getButtonRect(m_pane->oid()));
    const VEZIButtonEdges edges = VEZIButtonRectEditing::edit(stored, edge, value, double(frame->width()), double(frame->height()));
    showEdges(edges);
    VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(), [&] { DVDButtonInterface(*project).setButtonRect(m_pane->oid(), edges.rect()); });
}

// ==== Loop point ====

QWidget* VEZIButtonLoopPointGroup::makeControls(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("LoopPointGroup"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    m_PreviewImageView = new QLabel(box);
    m_PreviewImageView->setObjectName(QStringLiteral("m_PreviewImageView"));
    m_PreviewImageView->setFixedSize(84, 64);
    m_PreviewImageView->setFrameShape(QFrame::Box);
    m_PreviewImageView->setAlignment(Qt::AlignCenter);
    row->addWidget(m_PreviewImageView);
    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);
    column->addWidget(new QLabel(buttonGroupsText("LoopPointLabel"), box));
    auto* timeRow = new QHBoxLayout;
    m_LoopTimecodeText = new DVDTimecodeTextField(box);
    m_LoopTimecodeText->setObjectName(QStringLiteral("m_LoopTimecodeText"));
    m_LoopPointStepper = new VEZIInspectorStepper(box);
    m_LoopPointStepper->setObjectName(QStringLiteral("m_LoopPointStepper"));
    timeRow->addWidget(m_LoopTimecodeText, 1);
    timeRow->addWidget(m_LoopPointStepper);
    column->addLayout(timeRow);
    m_LoopPointSlider = new VEZIScrubbingProSlider(Qt::Horizontal, box);
    m_LoopPointSlider->setObjectName(QStringLiteral("m_LoopPointSlider"));
    m_LoopPointSlider->setRange(0, kSliderSteps);
    column->addWidget(m_LoopPointSlider);
    m_MotionCheckbox = new QCheckBox(buttonGroupsText("Motion"), box);
    m_MotionCheckbox->setObjectName(QStringLiteral("m_MotionCheckbox"));
    column->addWidget(m_MotionCheckbox);

    QObject::connect(m_LoopTimecodeText, &QLineEdit::editingFinished, box, [this] {
        if (!m_refreshing && m_LoopTimecodeText->isModified())
            setLoopTimecode(m_LoopTimecodeText);
    });
    QObject::connect(m_LoopPointStepper, &QDoubleSpinBox::valueChanged, box, [this] {
        if (!m_refreshing)
            setLoopTimecode(m_LoopPointStepper);
    });
    // The loop point is set where the author lets go of the slider (or by the keyboard).
    QObject::connect(m_LoopPointSlider, &QSlider::sliderReleased, box, [this] {
        if (!m_refreshing)
            setLoopTimecode(m_LoopPointSlider);
    });
    QObject::connect(m_LoopPointSlider, &QSlider::actionTriggered, box, [this](int) {
        if (!m_refreshing && !m_LoopPointSlider->isSliderDown())
            QMetaObject::invokeMethod(m_LoopPointSlider, [this] { setLoopTimecode(m_LoopPointSlider); }, Qt::QueuedConnection);
    });
    QObject::connect(m_MotionCheckbox, &QCheckBox::clicked, box, [this] {
        VEZIProject* project = m_pane->project();
        if (!m_refreshing && project && m_pane->oid())
            VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(),
                                  [&] { DVDButtonInterface(*project).setButtonMotion(m_pane->oid(), m_MotionCheckbox->isChecked()); });
    });
    return box;
}

float VEZIButtonLoopPointGroup::normalizeSCRTime(uint64_t time, uint64_t endTime)
{
    if (endTime == 0)
        return 0;
    if (time > endTime)
        qWarning("scrTime <= endTime");
    return float(time) / float(endTime);
}

DVDOID VEZIButtonLoopPointGroup::contentVideoAsset() const
{
    VEZIProject* project = m_pane->project();
    const DVDOID asset = DVDButtonInterface(*project).getButtonContentAsset(m_pane->oid());
    if (asset == 0 || asset == kDVDInvalidChildOID)
        return 0;
    return MethodsFromInterfaceLayer(*project).getClassID(asset) == kButtonGroupsVideoAssetClass ? asset : 0;
}

void VEZIButtonLoopPointGroup::setLoopControlsEnabled(bool on)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_LoopTimecodeText, m_LoopPointSlider, m_LoopPointStepper, m_MotionCheckbox})
        if (control)
            control->setEnabled(on);
}

void VEZIButtonLoopPointGroup::refreshMotionCheckbox()
{
    VEZIProject* project = m_pane->project();
    if (!project || !m_pane->oid() || !m_MotionCheckbox)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_MotionCheckbox->setChecked(DVDButtonInterface(*project).getButtonMotion(m_pane->oid()));
    m_refreshing = was;
}

void VEZIButtonLoopPointGroup::refreshLoopControls()
{
    VEZIProject* project = m_pane->project();
    if (!project || !m_pane->oid() || !m_LoopTimecodeText)
        return;
    const bool was = std::exchange(m_refreshing, true);
    const DVDOID asset = DVDButtonInterface(*project).getButtonContentAsset(m_pane->oid());
    const DVDOID video = contentVideoAsset();
    QPixmap preview;
    if (!video) {
        m_LoopTimecodeText->removeMaxTimecode();
        m_LoopTimecodeText->setFromSCR(0);
        m_LoopPointSlider->setValue(0);
        m_LoopPointStepper->setValue(0);
        setLoopControlsEnabled(false);
        if (isValidOID(asset) && MethodsFromInterfaceLayer(*project).getObjectPtr(asset)) {
            const std::optional<VEZIColor> c = VEZIUserPreferences().getMenuDefaultBackgroundColor();
            const QColor background = c ? QColor::fromRgbF(float(c->red), float(c->green), float(c->blue), float(c->alpha)) : QColor(Qt::black);
            const DVDOID menu = m_pane->ancestorOfClass(36);
            const DVDResolutionSpecPtr menuFrame = menu ? DVDVisualContentInterface(*project).getResolutionSpec(menu) : nullptr;
            preview = buttonGroupsPixmap(
                DVDAssetInterface(*project).getPictureAssetScaleImage(asset, QSizeF(80, 60), background, true, false, menuFrame.get()));
        }
    } else {
        setLoopControlsEnabled(true);
        DVDAssetInterface assets(*project);
        const uint64_t start = DVDButtonInterface(*project).getButtonStartFrame(m_pane->oid());
        const uint64_t duration = assets.getAssetDuration(video);
        m_LoopTimecodeText->setTimecodeFormat(assets.getVideoAssetTimeCodeFormat(video));
        m_LoopTimecodeText->setMinTimecode(0);
        m_LoopTimecodeText->setMaxTimecode(duration);
        m_LoopTimecodeText->setFromSCR(start);
        m_LoopTimecodeText->setModified(false);
        m_LoopPointSlider->setValue(int(std::lround(double(normalizeSCRTime(start, duration)) * kSliderSteps)));
        m_LoopPointStepper->setSingleStep(double(m_pane->timePerFrame()));
        m_LoopPointStepper->setValue(double(start));
        if (const auto exporter = QAVAssetThumbnailExporter::createExporterForAsset(video, project)) {
            const QSizeF size(m_PreviewImageView->width() - 4, m_PreviewImageView->height() - 4);
            preview = buttonGroupsPixmap(exporter->getThumbnailWith(size, start, QColor(Qt::black), true));
        }
    }
    if (preview.isNull())
        m_PreviewImageView->clear();
    else
        m_PreviewImageView->setPixmap(preview);
    m_refreshing = was;
}

void VEZIButtonLoopPointGroup::setLoopTimecode(QObject* sender)
{
    VEZIProject* project = m_pane->project();
    if (!project || !m_pane->oid())
        return;
    const DVDOID asset = contentVideoAsset();
    if (!asset) {
        // The group is disabled without a video asset.
        refreshLoopControls();
        return;
    }
    DVDAssetInterface assets(*project);
    const uint64_t duration = assets.getAssetDuration(asset);
    const uint64_t stored = DVDButtonInterface(*project).getButtonStartFrame(m_pane->oid());
    uint64_t t = 0;
    if (sender == m_LoopTimecodeText) {
        t = m_LoopTimecodeText->scrTime();
        assets.getAssetGOPAdjustedSCR(asset, &t, 0, true);
    } else if (sender == m_LoopPointSlider) {
        t = VEZIInspectorVideoAssetViewModule::previewFrameAt(duration, float(m_LoopPointSlider->value()) / float(kSliderSteps));
        if (t != duration)
            assets.getAssetGOPAdjustedSCR(asset, &t, 0, true);
    } else if (sender == m_LoopPointStepper) {
        t = uint64_t(std::max(0.0, m_LoopPointStepper->value()));
        if (t > duration)
            t = duration;
        else
            assets.getAssetGOPAdjustedSCR(asset, &t, stored >= t ? -1 : 1, true);
    } else {
        return;
    }
    if (t > assets.getAssetDuration(asset)) {
        VEZIShellPanels::shared().beep();
        refreshLoopControls();
        return;
    }
    if (t == stored) {
        refreshLoopControls();
        return;
    }
    VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(), [&] { DVDButtonInterface(*project).setButtonStartFrame(m_pane->oid(), t); });
}

// ==== Rotation ====

QWidget* VEZIButtonRotationGroup::makeControls(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("RotationGroup"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(buttonGroupsText("RotationLabel"), box));
    m_RotationDial = VEZIMakeTurnDial(box, QStringLiteral("m_RotationDial"));
    row->addWidget(m_RotationDial);
    m_Rotation = new QLineEdit(box);
    m_Rotation->setObjectName(QStringLiteral("m_Rotation"));
    m_Rotation->setMaximumWidth(70);
    row->addWidget(m_Rotation);
    m_RotationStepper = new VEZIInspectorStepper(box);
    m_RotationStepper->setObjectName(QStringLiteral("m_RotationStepper"));
    m_RotationStepper->setRange(0, kStepperMaximum);
    m_RotationStepper->setDecimals(1);
    m_RotationStepper->setSingleStep(1);
    row->addWidget(m_RotationStepper);
    row->addWidget(new QLabel(QStringLiteral("°"), box));
    row->addStretch(1);

    QObject::connect(m_RotationDial, &QDial::valueChanged, box, [this] {
        if (!m_refreshing)
            setRotation(m_RotationDial);
    });
    QObject::connect(m_RotationStepper, &QDoubleSpinBox::valueChanged, box, [this] {
        if (!m_refreshing)
            setRotationFromStepper(m_RotationStepper);
    });
    QObject::connect(m_Rotation, &QLineEdit::editingFinished, box, [this] {
        if (!m_refreshing && m_Rotation->isModified())
            rotationTextDidChange(m_Rotation);
    });
    return box;
}

double VEZIButtonRotationGroup::degreesForRotation(float rotation)
{
    const double degrees = (1.0 - double(rotation)) * 360.0;
    return degrees == 360.0 ? 0.0 : degrees;
}

float VEZIButtonRotationGroup::rotationForDegrees(double degrees)
{
    return float(1.0 - degrees / 360.0);
}

void VEZIButtonRotationGroup::setEnabled(bool on)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_RotationDial, m_Rotation, m_RotationStepper})
        if (control)
            control->setEnabled(on);
}

void VEZIButtonRotationGroup::refreshRotation()
{
    VEZIProject* project = m_pane->project();
    if (!project || !m_pane->oid() || !m_RotationDial)
        return;
    const float r = DVDButtonInterface(*project).getButtonRotation(m_pane->oid());
    const double turn = 1.0 - double(r);
    const double degrees = degreesForRotation(r);
    const bool was = std::exchange(m_refreshing, true);
    m_RotationDial->setValue(VEZITurnDialValue(turn));
    m_Rotation->setText(QString::number(degrees, 'g', 6));
    m_Rotation->setModified(false);
    m_RotationStepper->setValue(degrees);
    m_refreshing = was;
}

void VEZIButtonRotationGroup::store(float rotation)
{
    VEZIProject* project = m_pane->project();
    if (!project || !m_pane->oid())
        return;
    if (DVDButtonInterface(*project).getButtonRotation(m_pane->oid()) == rotation) {
        refreshRotation();
        return;
    }
    VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(), [&] { DVDButtonInterface(*project).setButtonRotation(m_pane->oid(), rotation); });
}

void VEZIButtonRotationGroup::setRotation(QObject* sender)
{
    if (sender != m_RotationDial || !m_RotationDial)
        return;
    store(float(1.0 - VEZITurnDialFraction(m_RotationDial->value())));
}

void VEZIButtonRotationGroup::setRotationFromStepper(QObject* sender)
{
    if (sender == m_RotationStepper && m_RotationStepper)
        store(rotationForDegrees(m_RotationStepper->value()));
}

void VEZIButtonRotationGroup::rotationTextDidChange(QObject* sender)
{
    if (sender != m_Rotation || !m_Rotation)
        return;
    bool ok = false;
    const double degrees = m_Rotation->text().trimmed().toDouble(&ok);
    if (!ok) {
        refreshRotation();
        return;
    }
    store(rotationForDegrees(degrees));
}

// ==== Highlight set, pattern colour and contrast ====

namespace {
constexpr int32_t kButtonGroupsPropertyChanged = 4;
constexpr int32_t kButtonGroupsMenuClass = 36;
} // namespace

VEZIButtonHighlightGroup::VEZIButtonHighlightGroup(VEZIInspectorSubCategoryViewModule* pane)
    : m_pane(pane), m_observations(std::make_unique<VEZIInspectorPaneObservations>())
{
}

VEZIButtonHighlightGroup::~VEZIButtonHighlightGroup() = default;

QWidget* VEZIButtonHighlightGroup::makeControls(QWidget* parent)
{
    auto* highlight = new QGroupBox(buttonGroupsText("HighlightBox"), parent);
    highlight->setObjectName(QStringLiteral("HighlightGroup"));
    auto* form = new QFormLayout(highlight);
    m_HighlightSetMatrix = new QButtonGroup(highlight);
    auto* sets = new QHBoxLayout;
    for (int tag = 0; tag < 3; ++tag) {
        auto* cell = new QRadioButton(QString::number(tag + 1), highlight);
        cell->setObjectName(QStringLiteral("m_HighlightSetMatrix%1").arg(tag));
        m_HighlightSetMatrix->addButton(cell, tag);
        sets->addWidget(cell);
    }
    sets->addStretch(1);
    form->addRow(buttonGroupsText("HighlightSetLabel"), sets);
    m_HighlightColorPopup = new QComboBox(highlight);
    m_HighlightColorPopup->setObjectName(QStringLiteral("m_HighlightColorPopup"));
    form->addRow(buttonGroupsText("HighlightColorLabel"), m_HighlightColorPopup);
    m_HighlightContrastSlider = new VEZIScrubbingProSlider(Qt::Horizontal, highlight);
    m_HighlightContrastSlider->setObjectName(QStringLiteral("m_HighlightContrastSlider"));
    m_HighlightContrastSlider->setRange(0, 15);
    m_HighlightContrastText = new QLineEdit(highlight);
    m_HighlightContrastText->setObjectName(QStringLiteral("m_HighlightContrastText"));
    m_HighlightContrastText->setMaximumWidth(40);
    auto* opacity = new QHBoxLayout;
    opacity->addWidget(m_HighlightContrastSlider, 1);
    opacity->addWidget(m_HighlightContrastText);
    form->addRow(buttonGroupsText("HighlightOpacityLabel"), opacity);

    QObject::connect(m_HighlightSetMatrix, &QButtonGroup::idClicked, highlight, [this](int tag) {
        if (!m_refreshing)
            setHighlightSet(tag);
    });
    QObject::connect(m_HighlightColorPopup, &QComboBox::activated, highlight, [this](int index) {
        if (!m_refreshing)
            setHighlightColor(index);
    });
    QObject::connect(m_HighlightContrastSlider, &QSlider::valueChanged, highlight, [this] {
        if (!m_refreshing)
            setHighlightOpacity(m_HighlightContrastSlider);
    });
    QObject::connect(m_HighlightContrastText, &QLineEdit::editingFinished, highlight, [this] {
        if (!m_refreshing && m_HighlightContrastText->isModified())
            setHighlightOpacity(m_HighlightContrastText);
    });
    return highlight;
}

void VEZIButtonHighlightGroup::attach(DVDOID button)
{
    m_observations->clear();
    VEZIProject* project = m_pane->project();
    if (!button || !project) {
        m_HighlightInfoID = m_ColorPaletteID = m_MenuOID = 0;
        return;
    }
    DVDMenuInterface menus(*project);
    const DVDOID menu = MethodsFromInterfaceLayer(*project).getParentIDOfType(button, kButtonGroupsMenuClass);
    const bool newMenu = menu != m_MenuOID;
    m_MenuOID = isValidOID(menu) ? menu : 0;
    m_ColorPaletteID = m_MenuOID ? menus.getMenuColorPaletteID(m_MenuOID) : 0;
    m_HighlightInfoID = m_MenuOID ? menus.getMenuHighlightInfoID(m_MenuOID) : 0;
    m_observations->observe(project, this, kButtonGroupsPropertyChanged, m_ColorPaletteID, [this](const Platform::Notification&) {
        if (m_pane->oid() && m_pane->project())
            configureHighlightColorPopUp();
    });
    if (isValidOID(m_HighlightInfoID)) {
        DVDThemeInterface themes(*project);
        for (int32_t set = 0; set < 6; ++set)
            m_observations->observe(project, this, kButtonGroupsPropertyChanged, themes.getColorInfoID(m_HighlightInfoID, set),
                                    [this](const Platform::Notification&) {
                                        refreshHighlightColor(false);
                                        refreshHighlightOpacity();
                                    });
    }
    if (newMenu && m_HighlightColorPopup)
        m_HighlightColorPopup->clear();
}

void VEZIButtonHighlightGroup::refreshAll()
{
    refreshHighlightSet();
    refreshHighlightColor(false);
    refreshHighlightOpacity();
}

void VEZIButtonHighlightGroup::refreshHighlightSet()
{
    VEZIProject* project = m_pane->project();
    if (!m_pane->oid() || !project || !m_HighlightSetMatrix)
        return;
    const int group = DVDButtonInterface(*project).getButtonGroup(m_pane->oid());
    const bool was = std::exchange(m_refreshing, true);
    if (QAbstractButton* cell = m_HighlightSetMatrix->button(group))
        cell->setChecked(true);
    m_refreshing = was;
}

int32_t VEZIButtonHighlightGroup::selectionColorSet() const
{
    VEZIProject* project = m_pane->project();
    if (!m_pane->oid() || !project)
        return 0;
    const int group = DVDButtonInterface(*project).getButtonGroup(m_pane->oid());
    return group >= 0 && group <= 2 ? 2 * group : 0;
}

void VEZIButtonHighlightGroup::configureHighlightColorPopUp()
{
    VEZIProject* project = m_pane->project();
    if (!m_pane->oid() || !project || !isValidOID(m_MenuOID) || !m_HighlightColorPopup)
        return;
    const DVDOID palette = DVDMenuInterface(*project).getMenuColorPaletteID(m_MenuOID);
    DVDColorPaletteInterface palettes(*project);
    const bool was = std::exchange(m_refreshing, true);
    const int current = m_HighlightColorPopup->currentIndex();
    m_HighlightColorPopup->clear();
    for (uint8_t i = 0; i < 16; ++i) {
        const QColor color = VEZIColorUtilities::colorWithIntValueEx(palettes.getPaletteColor(palette, i));
        m_HighlightColorPopup->addItem(QIcon(QPixmap::fromImage(VEZIColorUtilities::createSwatchForColor(color))), QString(), color);
    }
    m_HighlightColorPopup->setCurrentIndex(current);
    m_refreshing = was;
}

void VEZIButtonHighlightGroup::refreshHighlightColor(bool rebuild)
{
    VEZIProject* project = m_pane->project();
    if (!m_pane->oid() || !project || !m_HighlightColorPopup)
        return;
    if (rebuild || m_HighlightColorPopup->count() == 0)
        configureHighlightColorPopUp();
    const DVDOID highlight = m_MenuOID ? DVDMenuInterface(*project).getMenuHighlightInfoID(m_MenuOID) : 0;
    if (!isValidOID(highlight))
        return;
    const int index = DVDThemeInterface(*project).getHighlightColorIndex(highlight, selectionColorSet(), 0);
    const bool was = std::exchange(m_refreshing, true);
    m_HighlightColorPopup->setCurrentIndex(index);
    m_refreshing = was;
}

void VEZIButtonHighlightGroup::refreshHighlightOpacity()
{
    VEZIProject* project = m_pane->project();
    if (!m_pane->oid() || !project || !isValidOID(m_HighlightInfoID) || !m_HighlightContrastSlider)
        return;
    const int contrast = DVDThemeInterface(*project).getHighlightContrastIndex(m_HighlightInfoID, selectionColorSet(), 0);
    const bool was = std::exchange(m_refreshing, true);
    m_HighlightContrastSlider->setValue(contrast);
    m_HighlightContrastText->setText(QString::number(contrast));
    m_HighlightContrastText->setModified(false);
    m_refreshing = was;
}

void VEZIButtonHighlightGroup::setHighlightSet(int tag)
{
    VEZIProject* project = m_pane->project();
    if (project && m_pane->oid() && tag >= 0 && tag <= 2)
        VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(),
                              [&] { DVDButtonInterface(*project).setButtonGroup(m_pane->oid(), uint8_t(tag)); });
}

void VEZIButtonHighlightGroup::setHighlightColor(int index)
{
    VEZIProject* project = m_pane->project();
    if (!m_pane->oid() || !project || index < 0 || index > 15 || !m_MenuOID)
        return;
    const DVDOID highlight = DVDMenuInterface(*project).getMenuHighlightInfoID(m_MenuOID);
    const int group = DVDButtonInterface(*project).getButtonGroup(m_pane->oid());
    if (!isValidOID(highlight) || group < 0 || group > 2)
        return;
    VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(),
                          [&] { DVDThemeInterface(*project).setHighlightColorIndex(highlight, 2 * group, 0, uint8_t(index)); });
}

void VEZIButtonHighlightGroup::setHighlightOpacity(QObject* sender)
{
    VEZIProject* project = m_pane->project();
    if (!m_MenuOID || !project)
        return;
    int value = 0;
    if (sender == m_HighlightContrastText)
        value = m_HighlightContrastText->text().trimmed().toInt();
    else if (sender == m_HighlightContrastSlider)
        value = m_HighlightContrastSlider->value();
    // The code is four bits where the highlight is packed: anything above 15 would spill into the
    // neighbouring field.
    value = std::clamp(value, 0, 15);
    if (isValidOID(m_HighlightInfoID) && DVDThemeInterface(*project).getHighlightContrastIndex(m_HighlightInfoID, selectionColorSet(), 0) != value)
        VEZIInspectorUndoStep(project, VEZIButtonPaneUndoName(), [&] {
            DVDThemeInterface(*project).setHighlightContrastIndex(m_HighlightInfoID, selectionColorSet(), 0, uint8_t(value));
        });
    refreshHighlightOpacity();
}
