#include "InfoPanes/VEZIInfoPaneMenuModules.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"

#include "Controls/VEZISmallControls.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "InfoPanes/VEZIInfoPaneButtonGroups.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPanePanelTableModel.h"
#include "Runtime/Bundle.h"
#include "SlideShow/SlideShowTableViewCells.h"
#include "Utilities/VEZIColorWell.h"

#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int32_t kMenuPanePropertyChanged = 4;
constexpr int32_t kMenuPaneAssetNr = 7;
constexpr int32_t kMenuPaneButtonOffsetNr = 27;
constexpr uint32_t kMenuPaneNumPadNr = 28;
constexpr uint32_t kMenuPaneDefaultButtonNr = 29;
constexpr uint32_t kMenuPaneCurrentLanguageNr = 39;
constexpr int32_t kMenuPaneDisplayModeNr = 53;
constexpr int32_t kMenuPaneLayersNr = 95;
constexpr uint32_t kMenuPanePreselectNr = 262;
constexpr uint32_t kMenuPaneReturnNr = 371;
constexpr int32_t kMenuPaneShadowRadiusNr = 479;
constexpr int32_t kMenuPaneShadowOpacityNr = 520;
constexpr int32_t kMenuPaneShadowAngleNr = 521;
constexpr int32_t kMenuPaneShadowOffsetNr = 522;
constexpr int32_t kMenuPaneShadowColorNr = 523;
constexpr int32_t kMenuPaneStandardVersionNr = 554;
constexpr int32_t kMenuPaneResolutionNr = 555;

QString menuPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("InfoPanes"));
}

QString menuPaneTabText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("MenuProperties"));
}

QString menuPaneErrorTitle(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("ErrorMessages"));
}

DVDPopupButton* menuPanePopUp(QWidget* parent, QFormLayout* form, const char* labelKey, const char* name)
{
    auto* popUp = new DVDPopupButton(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    form->addRow(menuPaneText(labelKey), popUp);
    return popUp;
}

QDoubleSpinBox* menuPaneStepper(QWidget* parent, const char* name, double maximum, double step)
{
    auto* stepper = new QDoubleSpinBox(parent);
    stepper->setObjectName(QString::fromLatin1(name));
    stepper->setRange(0, maximum);
    stepper->setDecimals(2);
    stepper->setSingleStep(step);
    VEZIMakeStepperOfSpinBox(stepper);
    return stepper;
}

QLineEdit* menuPaneField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaximumWidth(70);
    return field;
}

QColor menuPaneColor(const std::optional<VEZIColor>& c)
{
    return c ? QColor::fromRgbF(float(c->red), float(c->green), float(c->blue), float(c->alpha)) : QColor(Qt::black);
}

} // namespace

VEZIMenuPIModule::VEZIMenuPIModule(const QString& viewName) : m_layered(viewName == QStringLiteral("VEZILayeredMenuAdvancedPIModule")) {}

VEZIMenuPIModule::~VEZIMenuPIModule()
{
    m_diskObservation.clear();
}

QString VEZIMenuPIModule::getLabel() const
{
    return menuPaneTabText("Advanced");
}

template <class Change>
void VEZIMenuPIModule::edit(Change&& change)
{
    if (project() && oid())
        VEZIInspectorUndoStep(project(), menuPaneText("MenuChangeUndo"), std::forward<Change>(change));
}

QWidget* VEZIMenuPIModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(m_layered ? QStringLiteral("VEZILayeredMenuAdvancedPIModule") : QStringLiteral("VEZIMenuEditorMenuTabModule"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(8, 6, 8, 6);

    auto* playback = new QGroupBox(menuPaneText("MenuPlaybackBox"), view);
    auto* form = new QFormLayout(playback);
    m_ReturnActionPopUp = menuPanePopUp(playback, form, "ReturnLabel", "m_ReturnActionPopUp");
    m_DefaultButtonPopUp = menuPanePopUp(playback, form, "DefaultButtonLabel", "m_DefaultButtonPopUp");
    m_HighlightConditionPopUp = menuPanePopUp(playback, form, "HighlightConditionLabel", "m_HighlightConditionPopUp");
    m_LanguagesPopUp = menuPanePopUp(playback, form, "CurrentLanguageLabel", "m_LanguagesPopUp");
    m_NumberPadPopUp = menuPanePopUp(playback, form, "NumberPadLabel", "m_NumberPadPopUp");
    m_ButtonOffset = menuPaneField(playback, "m_ButtonOffset");
    form->addRow(menuPaneText("ButtonOffsetLabel"), m_ButtonOffset);
    outer->addWidget(playback);

    auto* shadow = new QGroupBox(menuPaneText("DropShadowBox"), view);
    auto* shadowForm = new QFormLayout(shadow);
    const auto valueRow = [&](const char* label, QLineEdit*& text, QDoubleSpinBox*& stepper, const char* textName, const char* stepperName,
                              double maximum, double step) {
        text = menuPaneField(shadow, textName);
        stepper = menuPaneStepper(shadow, stepperName, maximum, step);
        auto* row = new QHBoxLayout;
        row->addWidget(text);
        row->addWidget(stepper);
        row->addStretch(1);
        shadowForm->addRow(menuPaneText(label), row);
    };
    valueRow("ShadowOpacityLabel", m_AlphaText, m_AlphaStepper, "m_AlphaText", "m_AlphaStepper", 1, 0.05);
    valueRow("ShadowRadiusLabel", m_DiffusionText, m_DiffusionStepper, "m_DiffusionText", "m_DiffusionStepper", 100, 1);
    valueRow("ShadowOffsetLabel", m_DistanceText, m_DistanceStepper, "m_DistanceText", "m_DistanceStepper", 100, 1);
    auto* angleRow = new QHBoxLayout;
    m_AngleDial = VEZIMakeTurnDial(shadow, QStringLiteral("m_AngleDial"));
    m_AngleText = menuPaneField(shadow, "m_AngleText");
    m_AngleStepper = menuPaneStepper(shadow, "m_AngleStepper", 360, 1);
    angleRow->addWidget(m_AngleDial);
    angleRow->addWidget(m_AngleText);
    angleRow->addWidget(m_AngleStepper);
    angleRow->addStretch(1);
    shadowForm->addRow(menuPaneText("ShadowAngleLabel"), angleRow);
    // The well shares the dial's parent.
    m_ShadowColorWell = new VEZIColorWell(shadow);
    m_ShadowColorWell->setObjectName(QStringLiteral("m_ShadowColorWell"));
    shadowForm->addRow(menuPaneText("ShadowColorLabel"), m_ShadowColorWell);
    outer->addWidget(shadow);

    auto* display = new QGroupBox(menuPaneText("MenuDisplayBox"), view);
    auto* displayForm = new QFormLayout(display);
    m_ResolutionPopUp = new QComboBox(display);
    m_ResolutionPopUp->setObjectName(QStringLiteral("m_ResolutionPopUp"));
    m_ResolutionTextField = new QLabel(display);
    m_ResolutionTextField->setObjectName(QStringLiteral("m_ResolutionTextField"));
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(m_ResolutionPopUp, 1);
    resolutionRow->addWidget(m_ResolutionTextField, 1);
    displayForm->addRow(menuPaneText("ResolutionLabel"), resolutionRow);
    m_DisplayModePopUp = new QComboBox(display);
    m_DisplayModePopUp->setObjectName(QStringLiteral("m_DisplayModePopUp"));
    displayForm->addRow(menuPaneText("DisplayModeLabel"), m_DisplayModePopUp);
    outer->addWidget(display);

    if (m_layered) {
        auto* layers = new QGroupBox(menuPaneText("BackgroundLayersBox"), view);
        auto* layersLayout = new QVBoxLayout(layers);
        m_BackgroundTableView = new VEZITableViewForPanels(layers);
        m_BackgroundTableView->setObjectName(QStringLiteral("m_BackgroundTableView"));
        m_layersModel = new VEZIInspectorPanelTableModel(
            {QStringLiteral("Name"), QStringLiteral("Visible")}, [this] { return numberOfRows(); },
            [this](const QString& column, int row) -> QVariant {
                if (!m_BackgroundLayerList || !project() || !oid())
                    return QVariant();
                const int layer = layerOfRow(row, numberOfRows());
                if (column == QStringLiteral("Name"))
                    return m_BackgroundLayerList->getItemName(uint32_t(layer));
                const auto bits = DVDMenuInterface(*project()).getSelectedBackgroundLayers(oid());
                return bits && bits->get(uint32_t(layer));
            },
            m_BackgroundTableView);
        m_layersModel->checkColumns = {QStringLiteral("Visible")};
        m_layersModel->toggle = [this](const QString&, int row) { toggleBackgroundLayer(row); };
        m_layersModel->isSeparator = [this](int row) {
            return m_BackgroundLayerList &&
                   m_BackgroundLayerList->getItemName(uint32_t(layerOfRow(row, numberOfRows()))) == QStringLiteral("-");
        };
        m_BackgroundTableView->setModel(m_layersModel);
        m_BackgroundTableView->verticalHeader()->hide();
        m_BackgroundTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_BackgroundTableView->setMinimumHeight(110);
        layersLayout->addWidget(m_BackgroundTableView, 1);
        auto* buttons = new QHBoxLayout;
        auto* all = new QPushButton(menuPaneText("SelectAllLayers"), layers);
        all->setObjectName(QStringLiteral("selectAllBackgroundLayers"));
        auto* none = new QPushButton(menuPaneText("DeselectAllLayers"), layers);
        none->setObjectName(QStringLiteral("deselectAllBackgroundLayers"));
        buttons->addWidget(all);
        buttons->addWidget(none);
        buttons->addStretch(1);
        layersLayout->addLayout(buttons);
        outer->addWidget(layers, 1);
        QObject::connect(all, &QPushButton::clicked, view, [this] { setAllBackgroundLayers(true); });
        QObject::connect(none, &QPushButton::clicked, view, [this] { setAllBackgroundLayers(false); });
    }
    outer->addStretch(1);

    QObject::connect(m_ButtonOffset, &QLineEdit::editingFinished, view, [this] {
        if (!m_refreshing && m_ButtonOffset->isModified())
            setButtonOffset();
    });
    const auto floatControls = [&](QLineEdit* text, QDoubleSpinBox* stepper, void (VEZIMenuPIModule::*action)(QObject*)) {
        QObject::connect(text, &QLineEdit::editingFinished, view, [this, text, action] {
            if (!m_refreshing && text->isModified())
                (this->*action)(text);
        });
        QObject::connect(stepper, &QDoubleSpinBox::valueChanged, view, [this, stepper, action] {
            if (!m_refreshing)
                (this->*action)(stepper);
        });
    };
    floatControls(m_AlphaText, m_AlphaStepper, &VEZIMenuPIModule::setShadowAlpha);
    floatControls(m_DiffusionText, m_DiffusionStepper, &VEZIMenuPIModule::setShadowDiffusion);
    floatControls(m_DistanceText, m_DistanceStepper, &VEZIMenuPIModule::setShadowDistance);
    floatControls(m_AngleText, m_AngleStepper, &VEZIMenuPIModule::setShadowAngle);
    QObject::connect(m_AngleDial, &QDial::valueChanged, view, [this] {
        if (!m_refreshing)
            setShadowAngle(m_AngleDial);
    });
    m_ShadowColorWell->setAction([this](VEZIColorWell*) {
        if (!m_refreshing)
            setShadowColor();
    });
    QObject::connect(m_ResolutionPopUp, &QComboBox::activated, view, [this](int index) { setResolution(index); });
    QObject::connect(m_DisplayModePopUp, &QComboBox::activated, view, [this](int index) { setAspectRatioMode(index); });
    view->resize(340, m_layered ? 780 : 620);
    return scrollingView(view);
}

void VEZIMenuPIModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (m_BackgroundTableView)
        m_BackgroundTableView->setItemDelegateForColumn(1, new SlideShowTableViewButtonCell(m_BackgroundTableView));
    if (oid() && project()) {
        bindPopUps();
        rebuildResolutionPopup(m_ResolutionPopUp);
        refreshAllControls();
    }
}

void VEZIMenuPIModule::bindPopUps()
{
    if (!oid() || !project() || !m_ReturnActionPopUp)
        return;
    const DVDOID folder = DVDMenuInterface(*project()).getMenuButtonFolder(oid());
    m_ReturnActionPopUp->setParentID(oid(), kMenuPaneReturnNr, project());
    m_DefaultButtonPopUp->setParentID(folder, kMenuPaneDefaultButtonNr, project());
    m_HighlightConditionPopUp->setParentID(oid(), kMenuPanePreselectNr, project());
    m_LanguagesPopUp->setParentID(DVDDiskInterface(*project()).getDiskID(), kMenuPaneCurrentLanguageNr, project());
    m_NumberPadPopUp->setParentID(folder, kMenuPaneNumPadNr, project());
}

void VEZIMenuPIModule::setOID(DVDOID newOID)
{
    if (newOID != oid())
        m_diskObservation.clear();
    if (newOID && newOID != oid() && project()) {
        m_BackgroundLayerList = DVDMenuInterface(*project()).getBackgroundLayerList(newOID);
        m_diskObservation.observe(project(), this, kMenuPanePropertyChanged, DVDDiskInterface(*project()).getDiskID(),
                                  [this](const Platform::Notification& note) { handleDiskChanged(note); });
    }
    if (!isValidOID(newOID))
        m_BackgroundLayerList.reset();
    const bool changed = newOID != oid();
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
    if (changed && newOID && isViewLoaded()) {
        bindPopUps();
        rebuildResolutionPopup(m_ResolutionPopUp);
    }
}

void VEZIMenuPIModule::handleDiskChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded() || DVDMessageHelper::getPropertyNameNrInNotification(note) != kMenuPaneStandardVersionNr)
        return;
    _adjustControlsForStandardVersion();
    rebuildResolutionPopup(m_ResolutionPopUp);
    _refreshResolution();
}

void VEZIMenuPIModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid() || !isViewLoaded())
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kMenuPaneAssetNr:
        if (project())
            m_BackgroundLayerList = DVDMenuInterface(*project()).getBackgroundLayerList(oid());
        reloadBackgroundTable();
        break;
    case kMenuPaneLayersNr: reloadBackgroundTable(); break;
    case kMenuPaneButtonOffsetNr: refreshButtonOffset(); break;
    case kMenuPaneDisplayModeNr: _refreshDisplayModePopup(); break;
    case kMenuPaneShadowRadiusNr: refreshShadowDiffusion(); break;
    case kMenuPaneShadowOpacityNr: refreshShadowAlpha(); break;
    case kMenuPaneShadowAngleNr: refreshShadowAngle(); break;
    case kMenuPaneShadowOffsetNr: refreshShadowDistance(); break;
    case kMenuPaneShadowColorNr: refreshShadowColor(); break;
    case kMenuPaneResolutionNr: _refreshResolution(); break;
    default: break;
    }
}

void VEZIMenuPIModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    _adjustControlsForStandardVersion();
    refreshPopUpButtons();
    refreshButtonOffset();
    refreshShadowAlpha();
    refreshShadowDiffusion();
    refreshShadowDistance();
    refreshShadowAngle();
    refreshShadowColor();
    reloadBackgroundTable();
}

void VEZIMenuPIModule::refreshPopUpButtons()
{
    if (!oid() || !project() || !m_ReturnActionPopUp)
        return;
    bindPopUps();
    for (DVDPopupButton* popUp : {m_ReturnActionPopUp, m_DefaultButtonPopUp, m_HighlightConditionPopUp, m_LanguagesPopUp, m_NumberPadPopUp})
        popUp->refreshButton();
    _refreshResolution();
    _refreshDisplayModePopup();
}

void VEZIMenuPIModule::refreshButtonOffset()
{
    if (!oid() || !project() || !m_ButtonOffset)
        return;
    m_ButtonOffset->setText(QString::number(DVDMenuInterface(*project()).getMenuButtonOffset(oid())));
    m_ButtonOffset->setModified(false);
}

void VEZIMenuPIModule::showFloat(QLineEdit* text, QDoubleSpinBox* stepper, float value)
{
    const bool was = std::exchange(m_refreshing, true);
    text->setText(QString::number(double(value), 'g', 6));
    text->setModified(false);
    stepper->setValue(double(value));
    m_refreshing = was;
}

void VEZIMenuPIModule::refreshShadowAlpha()
{
    if (oid() && project() && m_AlphaText)
        showFloat(m_AlphaText, m_AlphaStepper, DVDMenuInterface(*project()).getShadowOpacity(oid()));
}

void VEZIMenuPIModule::refreshShadowDiffusion()
{
    if (oid() && project() && m_DiffusionText)
        showFloat(m_DiffusionText, m_DiffusionStepper, DVDMenuInterface(*project()).getShadowRadius(oid()));
}

void VEZIMenuPIModule::refreshShadowDistance()
{
    if (oid() && project() && m_DistanceText)
        showFloat(m_DistanceText, m_DistanceStepper, DVDMenuInterface(*project()).getShadowOffset(oid()));
}

void VEZIMenuPIModule::refreshShadowAngle()
{
    if (!oid() || !project() || !m_AngleDial)
        return;
    const float angle = DVDMenuInterface(*project()).getShadowAngle(oid());
    showFloat(m_AngleText, m_AngleStepper, angle * 360.0f);
    const bool was = std::exchange(m_refreshing, true);
    m_AngleDial->setValue(VEZITurnDialValue(double(angle)));
    m_refreshing = was;
}

void VEZIMenuPIModule::refreshShadowColor()
{
    if (!oid() || !project() || !m_ShadowColorWell)
        return;
    const bool was = std::exchange(m_refreshing, true);
    m_ShadowColorWell->setColor(menuPaneColor(DVDMenuInterface(*project()).getShadowColor(oid())));
    m_refreshing = was;
}

void VEZIMenuPIModule::_adjustControlsForStandardVersion()
{
    if (!project() || !m_ResolutionPopUp)
        return;
    // A standard-definition disc has one resolution: shown, not chosen.
    const bool sd = DVDDiskInterface(*project()).getDVDStandardVersion() == 1;
    m_ResolutionPopUp->setHidden(sd);
    m_ResolutionTextField->setHidden(!sd);
}

void VEZIMenuPIModule::_refreshResolution()
{
    if (!oid() || !project() || !m_ResolutionPopUp)
        return;
    const QString key = DVDMenuInterface(*project()).getMenuResolutionString(oid());
    int index = m_ResolutionPopUp->findData(key);
    if (index < 0) {
        rebuildResolutionPopup(m_ResolutionPopUp);
        index = m_ResolutionPopUp->findData(key);
    }
    if (index < 0)
        qWarning("the menu's resolution is not offered");
    const QSignalBlocker quiet(m_ResolutionPopUp);
    m_ResolutionPopUp->setCurrentIndex(index);
    m_ResolutionTextField->setText(menuPaneText(key.toLatin1().constData()));
}

void VEZIMenuPIModule::_refreshDisplayModePopup()
{
    if (!oid() || !project() || !m_DisplayModePopUp)
        return;
    DVDMenuInterface menus(*project());
    const DVDStandard* standard = DVDDiskInterface(*project()).getDVDStandard();
    const QString resolution = menus.getMenuResolutionString(oid());
    const bool can4x3 = !standard || resolution.isEmpty() || standard->canResolutionBe4x3(resolution);
    showDisplayModes(m_DisplayModePopUp, can4x3, menus.getMenuAspectRatio(oid()));
}

void VEZIMenuPIModule::reloadBackgroundTable()
{
    if (m_layersModel)
        m_layersModel->reload();
}

int VEZIMenuPIModule::numberOfRows() const
{
    return m_BackgroundLayerList ? int(m_BackgroundLayerList->getNumItems()) : 0;
}

// ---- Actions ----

void VEZIMenuPIModule::setButtonOffset()
{
    if (!oid() || !project())
        return;
    bool ok = false;
    const qlonglong typed = m_ButtonOffset->text().trimmed().toLongLong(&ok);
    if (ok) {
        const auto offset = uint8_t(std::clamp<qlonglong>(typed, 0, 255));
        if (offset != DVDMenuInterface(*project()).getMenuButtonOffset(oid()))
            edit([&] { DVDMenuInterface(*project()).setMenuButtonOffset(oid(), offset); });
    }
    refreshButtonOffset();
}

namespace {
// The float a text field or stepper sends; none from a field that holds no number.
std::optional<float> menuPaneFloatOf(QObject* sender)
{
    if (auto* stepper = qobject_cast<QDoubleSpinBox*>(sender))
        return float(stepper->value());
    if (auto* text = qobject_cast<QLineEdit*>(sender)) {
        bool ok = false;
        const float value = text->text().trimmed().toFloat(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}
} // namespace

void VEZIMenuPIModule::setShadowAlpha(QObject* sender)
{
    if (!oid() || !project())
        return;
    if (const auto value = menuPaneFloatOf(sender))
        edit([&] { DVDMenuInterface(*project()).setShadowOpacity(oid(), *value); });
    else
        refreshShadowAlpha();
}

void VEZIMenuPIModule::setShadowDiffusion(QObject* sender)
{
    if (!oid() || !project())
        return;
    if (const auto value = menuPaneFloatOf(sender))
        edit([&] { DVDMenuInterface(*project()).setShadowRadius(oid(), *value); });
    refreshShadowDiffusion();
}

void VEZIMenuPIModule::setShadowDistance(QObject* sender)
{
    if (!oid() || !project())
        return;
    if (const auto value = menuPaneFloatOf(sender))
        edit([&] { DVDMenuInterface(*project()).setShadowOffset(oid(), *value); });
    refreshShadowDistance();
}

void VEZIMenuPIModule::setShadowAngle(QObject* sender)
{
    if (!oid() || !project())
        return;
    float angle = 0;
    if (sender == m_AngleDial) {
        angle = float(VEZITurnDialFraction(m_AngleDial->value()));
    } else if (const auto degrees = menuPaneFloatOf(sender)) {
        angle = *degrees / 360.0f;
    } else {
        refreshShadowAngle();
        return;
    }
    edit([&] { DVDMenuInterface(*project()).setShadowAngle(oid(), angle); });
}

void VEZIMenuPIModule::setShadowColor()
{
    if (!oid() || !project() || !m_ShadowColorWell)
        return;
    const QColor c = m_ShadowColorWell->color();
    const VEZIColor color{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
    if (DVDMenuInterface(*project()).getShadowColor(oid()) == std::optional<VEZIColor>(color))
        return;
    edit([&] { DVDMenuInterface(*project()).setShadowColor(oid(), color); });
}

void VEZIMenuPIModule::reportRefusal()
{
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    if (const DVDErrorPtr error = errors.currentError()) {
        DVDDialogManagerInterface::showError(error->message(), menuPaneErrorTitle("ErrorChangeMenuAspectRatio"));
        errors.clear();
    }
}

void VEZIMenuPIModule::setAspectRatioMode(int index)
{
    if (!oid() || !project() || index < 0)
        return;
    const int32_t aspect = int32_t(m_DisplayModePopUp->itemData(index).toULongLong());
    bool done = true;
    edit([&] { done = DVDMenuInterface(*project()).setMenuAspectRatio(oid(), aspect); });
    if (!done)
        reportRefusal();
    refreshPopUpButtons();
}

void VEZIMenuPIModule::setResolution(int index)
{
    if (!oid() || !project() || index < 0)
        return;
    DVDErrorContext::currentErrorContext().clear();
    const QString resolution = m_ResolutionPopUp->itemData(index).toString();
    if (resolution != DVDMenuInterface(*project()).getMenuResolutionString(oid()))
        edit([&] { DVDMenuInterface(*project()).setMenuResolution(oid(), resolution); });
    reportRefusal();
    refreshPopUpButtons();
}

void VEZIMenuPIModule::toggleBackgroundLayer(int row)
{
    if (!oid() || !project() || row < 0 || row >= numberOfRows())
        return;
    DVDMenuInterface menus(*project());
    const auto current = menus.getSelectedBackgroundLayers(oid());
    const auto bits = current ? current->clone() : DVDBitset::createDVDBitset();
    bits->toggle(uint32_t(layerOfRow(row, numberOfRows())));
    edit([&] { menus.setSelectedBackgroundLayers(oid(), bits); });
}

void VEZIMenuPIModule::setAllBackgroundLayers(bool on)
{
    if (!oid() || !project())
        return;
    DVDMenuInterface menus(*project());
    const auto current = menus.getSelectedBackgroundLayers(oid());
    const auto bits = current ? current->clone() : DVDBitset::createDVDBitset();
    for (int i = 0; i < numberOfRows(); ++i)
        bits->set(uint32_t(i), on);
    edit([&] { menus.setSelectedBackgroundLayers(oid(), bits); });
    reloadBackgroundTable();
}

// ---- The menu editor's Advanced tab ----

VEZIMenuEditorMenuTabModule::VEZIMenuEditorMenuTabModule() : VEZIMenuPIModule(QStringLiteral("VEZIMenuEditorMenuTabModule")) {}

void VEZIMenuEditorMenuTabModule::refreshAllControls()
{
    if (!oid() || !project())
        return;
    VEZIMenuPIModule::refreshAllControls();
}

void VEZIRegisterInspectorMenuPaneClasses()
{
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuPIModule"),
                                   [](const VEZIInspectorPaneEntry& entry) { return new VEZIMenuPIModule(entry.viewName); });
    VEZIRegisterInspectorPaneClass(QStringLiteral("VEZIMenuEditorMenuTabModule"),
                                   [](const VEZIInspectorPaneEntry&) { return new VEZIMenuEditorMenuTabModule; });
}
