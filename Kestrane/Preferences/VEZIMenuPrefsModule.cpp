#include "Preferences/VEZIMenuPrefsModule.h"
#include "Utilities/VEZITableTexts.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIColorWell.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

} // namespace

VEZIMenuPrefsModule::VEZIMenuPrefsModule() = default;
VEZIMenuPrefsModule::~VEZIMenuPrefsModule() = default;

QString VEZIMenuPrefsModule::label() const
{
    return preferencesText("Menu");
}

QWidget* VEZIMenuPrefsModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(identifier());
    auto* form = new QFormLayout(view);

    auto* order = new QVBoxLayout;
    m_ButtonNavigationOrderMatrix = radioMatrix(
        view, order, QStringLiteral("m_ButtonNavigationOrderMatrix"),
        {{preferencesText("Left to right, then top to bottom"), 0}, {preferencesText("Top to bottom, then left to right"), 1}});
    form->addRow(preferencesText("Automatic button navigation:"), order);

    auto* renderer = new QVBoxLayout;
    m_HardwareRendererMatrix = radioMatrix(view, renderer, QStringLiteral("m_HardwareRendererMatrix"),
                                           {{preferencesText("Render menus with the graphics card"), 0}, {preferencesText("Render menus in software"), 1}});
    form->addRow(preferencesText("Rendering:"), renderer);

    auto* delayRow = new QHBoxLayout;
    m_DropTargetPaletteDelaySlider = new QSlider(Qt::Horizontal, view);
    m_DropTargetPaletteDelaySlider->setObjectName(QStringLiteral("m_DropTargetPaletteDelaySlider"));
    m_DropTargetPaletteDelaySlider->setRange(0, 3 * kDelaySliderUnitsPerSecond / 2);
    m_DropTargetPaletteDelaySlider->setSingleStep(5);
    m_DropTargetPaletteDelaySlider->setPageStep(25);
    m_DropTargetPaletteDelaySlider->setTickInterval(25);
    m_DropTargetPaletteDelaySlider->setTickPosition(QSlider::TicksBelow);
    m_DropTargetPaletteDelaySlider->setTracking(false);
    m_DropTargetPaletteDelaySlider->setMinimumWidth(300);
    m_DelayLabel = new QLabel(view);
    m_DelayLabel->setObjectName(QStringLiteral("m_DelayLabel"));
    m_DelayLabel->setMinimumWidth(60);
    delayRow->addWidget(m_DropTargetPaletteDelaySlider, 1);
    delayRow->addWidget(m_DelayLabel);
    form->addRow(preferencesText("Drop palette delay:"), delayRow);

    m_MenuColorWell = new VEZIColorWell(view);
    m_MenuColorWell->setObjectName(QStringLiteral("m_MenuColorWell"));
    m_MenuColorWell->setFixedSize(m_MenuColorWell->sizeHint());
    form->addRow(preferencesText("Background color:"), m_MenuColorWell);

    auto* durationRow = new QHBoxLayout;
    m_DurationTextField = new QLineEdit(view);
    m_DurationTextField->setObjectName(QStringLiteral("m_DurationTextField"));
    m_DurationTextField->setValidator(new QIntValidator(1, 999999, m_DurationTextField));
    m_DurationTextField->setMaximumWidth(70);
    durationRow->addWidget(m_DurationTextField);
    durationRow->addWidget(new QLabel(preferencesText("seconds"), view));
    durationRow->addStretch(1);
    form->addRow(preferencesText("Motion duration:"), durationRow);

    QObject::connect(m_ButtonNavigationOrderMatrix, &QButtonGroup::idClicked, view, [this] { setAutoAssignButtonOrder(); });
    QObject::connect(m_HardwareRendererMatrix, &QButtonGroup::idClicked, view, [this] { hardwarRendererCheckboxDidChange(); });
    QObject::connect(m_DropTargetPaletteDelaySlider, &QSlider::valueChanged, view, [this] {
        if (!m_refreshing)
            setDropTargetPaletteDelay();
    });
    m_MenuColorWell->setAction([this](VEZIColorWell*) { didChange(); });
    QObject::connect(m_DurationTextField, &QLineEdit::textEdited, view, [this] { didChange(); });
    return view;
}

void VEZIMenuPrefsModule::initializeFromDefaults()
{
    VEZIPreferencesPane::initializeFromDefaults();
    const VEZIUserPreferences preferences;
    m_AutoAssignButtonOrder = preferences.getMenuAutoAssignButtonReading();
    selectCellWithTag(m_ButtonNavigationOrderMatrix, m_AutoAssignButtonOrder);
    m_UseHardwareRenderer = preferences.getUseHardwareRenderer();
    selectCellWithTag(m_HardwareRendererMatrix, m_UseHardwareRenderer ? 0 : 1);
    m_DropTargetPaletteDelay = preferences.getDropTargetPaletteDelay();
    if (m_MenuColorWell) {
        const VEZIColor c = preferences.getMenuDefaultBackgroundColor().value_or(VEZIColor{0.2, 0.2118, 0.2314, 1});
        m_MenuColorWell->setColor(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
        m_MenuColorWell->deactivate();
    }
    // Showing the stored delay is not a change of it.
    showDelay();
    if (m_DurationTextField)
        m_DurationTextField->setText(QString::number(preferences.getMenuMotionDuration()));
}

void VEZIMenuPrefsModule::saveChanges()
{
    VEZIPreferencesPane::saveChanges();
    VEZIUserPreferences preferences;
    const int row = m_ButtonNavigationOrderMatrix ? m_ButtonNavigationOrderMatrix->checkedId() : 0;
    preferences.setMenuAutoAssignButtonReading(row > 0 ? 1 : 0);
    preferences.setUseHardwareRenderer(m_UseHardwareRenderer);
    preferences.setDropTargetPaletteDelay(m_DropTargetPaletteDelay);
    if (m_MenuColorWell) {
        const QColor c = m_MenuColorWell->color().toRgb();
        preferences.setMenuDefaultBackgroundColor(VEZIColor{c.redF(), c.greenF(), c.blueF(), c.alphaF()});
    }
    if (m_DurationTextField)
        preferences.setMenuMotionDuration(m_DurationTextField->text().toInt());
}

void VEZIMenuPrefsModule::setAutoAssignButtonOrder()
{
    m_AutoAssignButtonOrder = m_ButtonNavigationOrderMatrix && m_ButtonNavigationOrderMatrix->checkedId() > 0 ? 1 : 0;
    didChange();
}

void VEZIMenuPrefsModule::hardwarRendererCheckboxDidChange()
{
    m_UseHardwareRenderer = m_HardwareRendererMatrix && m_HardwareRendererMatrix->checkedId() == 0;
    didChange();
}

void VEZIMenuPrefsModule::setDropTargetPaletteDelay()
{
    if (!m_DropTargetPaletteDelaySlider)
        return;
    float seconds = float(m_DropTargetPaletteDelaySlider->value()) / float(kDelaySliderUnitsPerSecond);
    if (seconds > 1.0f)
        seconds = 1.0f;
    m_DropTargetPaletteDelay = seconds < 0.1f ? 100000 : int32_t(std::trunc(double(seconds) * 1000000.0));
    _refreshDropTargetPaletteDelay();
}

void VEZIMenuPrefsModule::_refreshDropTargetPaletteDelay()
{
    showDelay();
    didChange();
}

void VEZIMenuPrefsModule::showDelay()
{
    if (!m_DropTargetPaletteDelaySlider)
        return;
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    const double seconds = double(m_DropTargetPaletteDelay) / 1000000.0;
    m_DropTargetPaletteDelaySlider->setValue(int(std::lround(seconds * kDelaySliderUnitsPerSecond)));
    if (m_DelayLabel)
        m_DelayLabel->setText(QStringLiteral("%1 s").arg(seconds, 0, 'f', 2));
    m_refreshing = wasRefreshing;
}
