#include "InfoPanes/VEZIColorMappingModule.h"
#include "Utilities/VEZITableTexts.h"
#include "DataObjects/DVDMessage.h"

#include "InfoPanes/VEZIColorMappingControls.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "Glaze/Glaze.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/VEZIColorPaletteController.h"
#include "Utilities/VEZIColorUtilities.h"
#include "Utilities/VEZIColorWell.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <utility>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int32_t kOverlayEncodingProperty = 369;
constexpr int kAfterLoadRefreshOrder = 100;

// Field index of the single-field highlight operations, by key (red, black, blue, white).
constexpr std::array<int32_t, 4> kFieldIndex{kPartEmphasis1, kPartPattern, kPartEmphasis2, kPartBackground};
using VEZIColorMappingControls::colorInfoToBytes;
using VEZIColorMappingControls::contrastField;
using VEZIColorMappingControls::contrastSlider;
using VEZIColorMappingControls::kColorField;
using VEZIColorMappingControls::kContrastField;
using VEZIColorMappingControls::segmentStyle;

void select(QComboBox* popUp, uint32_t index)
{
    VEZIColorMappingControls::selectIndex(popUp, index);
}

} // namespace

VEZIColorMappingModule::VEZIColorMappingModule() = default;

void VEZIColorMappingModule::colorInfoBytes(BColorInfo word, uint8_t bytes[4])
{
    colorInfoToBytes(word, bytes);
}

VEZIColorMappingModule::~VEZIColorMappingModule()
{
    endSliderAction();
    stopObservingPreview();
    stopObservingColorObjects();
    Platform::EndOfTurnQueue::instance().cancel(this);
    delete m_ColorPaletteController;
}

// ---- Hooks ----

void VEZIColorMappingModule::getColorInfo(DVDOID, BColorInfo* colorInfo) const
{
    if (isValidOID(m_MenuOID) && project())
        DVDMenuInterface(*project()).getMenuColorInfo(m_MenuOID, colorInfo);
}

void VEZIColorMappingModule::setColorInfo(DVDOID, const BColorInfo* colorInfo)
{
    if (isValidOID(m_MenuOID) && project())
        DVDMenuInterface(*project()).setMenuColorInfo(m_MenuOID, colorInfo);
}

uint64_t VEZIColorMappingModule::getOverlayEncoding() const
{
    if (!isValidOID(m_MenuOID) || !project())
        return 0;
    return uint64_t(uint32_t(DVDMenuInterface(*project()).getMenuOverlayEncoding(m_MenuOID)));
}

void VEZIColorMappingModule::setOverlayEncoding(uint64_t encoding)
{
    if (isValidOID(m_MenuOID) && project())
        DVDMenuInterface(*project()).setMenuOverlayEncoding(m_MenuOID, int32_t(encoding));
}

bool VEZIColorMappingModule::isSimpleColorMapping() const
{
    return isValidOID(m_MenuOID) && project() && DVDMenuInterface(*project()).isMenuSimpleColorMapping(m_MenuOID);
}

void VEZIColorMappingModule::setSimpleColorMapping(bool simple)
{
    if (isValidOID(m_MenuOID) && project())
        DVDMenuInterface(*project()).setMenuSimpleColorMapping(m_MenuOID, simple);
}

void VEZIColorMappingModule::getDefaultNormalColorInfo(BColorInfo* colorInfo) const
{
    if (!isValidOID(m_MenuOID))
        return;
    uint8_t bytes[4];
    VEZIUserPreferences().getMenuDefaultNormalColorInfo(bytes);
    *colorInfo = DVDColorInfoFromBytes(bytes);
}

void VEZIColorMappingModule::setDefaultNormalColorInfo(const BColorInfo* colorInfo)
{
    if (!isValidOID(m_MenuOID))
        return;
    uint8_t bytes[4];
    colorInfoToBytes(*colorInfo, bytes);
    VEZIUserPreferences().setMenuDefaultNormalColorInfo(bytes);
}

void VEZIColorMappingModule::getDefaultHighlightColorInfo(BColorInfo* colorInfo, int32_t colorSetType) const
{
    if (!isValidOID(m_MenuOID))
        return;
    uint8_t bytes[4];
    colorInfoToBytes(*colorInfo, bytes);
    VEZIUserPreferences().getMenuDefaultHighlightColorInfo(bytes, colorSetType);
    *colorInfo = DVDColorInfoFromBytes(bytes);
}

void VEZIColorMappingModule::setDefaultHighlightColorInfo(const BColorInfo* colorInfo, int32_t colorSetType)
{
    if (!isValidOID(m_MenuOID))
        return;
    uint8_t bytes[4];
    colorInfoToBytes(*colorInfo, bytes);
    VEZIUserPreferences().setMenuDefaultHighlightColorInfo(bytes, colorSetType);
}

void VEZIColorMappingModule::setColorPaletteDefaults()
{
    if (!project() || !isValidOID(m_ColorPaletteID))
        return;
    DVDPalette palette{};
    if (DVDColorPaletteInterface(*project()).getPalette(m_ColorPaletteID, &palette))
        VEZIUserPreferences().setMenuDefaultColorPalette(palette.data());
}

void VEZIColorMappingModule::restoreColorPaletteDefaults()
{
    if (!project() || !isValidOID(m_ColorPaletteID))
        return;
    DVDPalette palette{};
    VEZIUserPreferences().getMenuDefaultColorPalette(palette.data());
    DVDColorPaletteInterface(*project()).setPalette(m_ColorPaletteID, &palette);
}

// ---- View ----

void VEZIColorMappingModule::buildKeyRow(QGridLayout* grid, int row, Key key, const QString& label)
{
    static const char* const names[4] = {"Red", "Black", "Blue", "White"};
    QWidget* parent = grid->parentWidget();
    auto* title = new QLabel(label, parent);
    title->setObjectName(QStringLiteral("m_%1Label").arg(QLatin1String(names[key])));
    auto* well = new VEZIColorWell(parent);
    well->setObjectName(QStringLiteral("m_%1ColorWell").arg(QLatin1String(names[key])));
    well->setDisplayOnly(true);
    well->setFixedSize(30, 18);
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(QStringLiteral("m_%1PopUp").arg(QLatin1String(names[key])));
    QSlider* slider = contrastSlider(parent, QStringLiteral("m_%1Slider").arg(QLatin1String(names[key])));
    QLineEdit* field = contrastField(parent, QStringLiteral("m_%1TextField").arg(QLatin1String(names[key])));
    grid->addWidget(title, row, 0);
    grid->addWidget(well, row, 1);
    grid->addWidget(popUp, row, 2);
    grid->addWidget(slider, row, 3);
    grid->addWidget(field, row, 4);
    m_KeyLabels[key] = title;
    m_KeyColorWells[key] = well;
    m_KeyPopUps[key] = popUp;
    m_KeySliders[key] = slider;
    m_KeyTextFields[key] = field;
    QObject::connect(popUp, &QComboBox::activated, parent, [this, key](int index) { setKeyMap(key, index); });
    QObject::connect(slider, &QSlider::valueChanged, parent, [this, key, slider] {
        if (!m_refreshing)
            setKeyOpacity(key, slider);
    });
    QObject::connect(slider, &QSlider::sliderPressed, parent, [this] { startSliderAction(); });
    QObject::connect(slider, &QSlider::sliderReleased, parent, [this] { endSliderAction(); });
    QObject::connect(field, &QLineEdit::editingFinished, parent, [this, key, field] {
        if (!m_refreshing && field->isModified())
            setKeyOpacity(key, field);
    });
}

QWidget* VEZIColorMappingModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIColorMappingModule"));
    auto* outer = new QVBoxLayout(view);

    // Mode and overlay keys.
    auto* modeRow = new QHBoxLayout;
    outer->addLayout(modeRow);
    m_ModeButtons = new QButtonGroup(view);
    auto* simple = new QRadioButton(menuPropertiesText("Simple"), view);
    simple->setObjectName(QStringLiteral("m_SimpleModeButton"));
    auto* advanced = new QRadioButton(menuPropertiesText("Advanced"), view);
    advanced->setObjectName(QStringLiteral("m_AdvancedModeButton"));
    m_ModeButtons->addButton(simple, 1);
    m_ModeButtons->addButton(advanced, 0);
    modeRow->addWidget(new QLabel(menuPropertiesText("Mapping:"), view));
    modeRow->addWidget(simple);
    modeRow->addWidget(advanced);
    modeRow->addStretch(1);
    m_MappingButtons = new QButtonGroup(view);
    auto* chroma = new QRadioButton(menuPropertiesText("Chroma"), view);
    chroma->setObjectName(QStringLiteral("m_ChromaMappingButton"));
    auto* gray = new QRadioButton(menuPropertiesText("Grayscale"), view);
    gray->setObjectName(QStringLiteral("m_GrayscaleMappingButton"));
    m_MappingButtons->addButton(chroma, 0);
    m_MappingButtons->addButton(gray, 1);
    modeRow->addWidget(chroma);
    modeRow->addWidget(gray);

    // State and highlight set.
    auto* stateRow = new QHBoxLayout;
    outer->addLayout(stateRow);
    m_StateButtons = new QButtonGroup(view);
    const char* stateNames[3] = {"Normal", "Selected", "Activated"};
    const char* stateObjects[3] = {"m_NormalStateButton", "m_SelectedStateButton", "m_ActivatedStateButton"};
    stateRow->addWidget(new QLabel(menuPropertiesText("State:"), view));
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(menuPropertiesText(stateNames[i]), view);
        b->setObjectName(QLatin1String(stateObjects[i]));
        m_StateButtons->addButton(b, i);
        stateRow->addWidget(b);
    }
    stateRow->addStretch(1);
    stateRow->addWidget(new QLabel(menuPropertiesText("Set:"), view));
    m_SetMatrix = new QButtonGroup(view);
    m_SetMatrix->setExclusive(false);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        auto* cell = new QPushButton(QString::number(i + 1), view);
        cell->setObjectName(QStringLiteral("m_SetMatrix%1").arg(i));
        cell->setCheckable(true);
        cell->setFixedWidth(28);
        cell->setStyleSheet(segmentStyle(i == 0 ? -1 : i == 2 ? 1 : 0));
        m_SetMatrix->addButton(cell, i);
        segments->addWidget(cell);
    }
    stateRow->addLayout(segments);

    // Advanced (tab 0) and simple (tab 1) controls.
    m_ModeTabView = new QStackedWidget(view);
    m_ModeTabView->setObjectName(QStringLiteral("m_ModeTabView"));
    outer->addWidget(m_ModeTabView);
    auto* advancedPage = new QWidget;
    auto* grid = new QGridLayout(advancedPage);
    buildKeyRow(grid, 0, kBlack, menuPropertiesText("Black"));
    buildKeyRow(grid, 1, kRed, menuPropertiesText("Red"));
    buildKeyRow(grid, 2, kBlue, menuPropertiesText("Blue"));
    buildKeyRow(grid, 3, kWhite, menuPropertiesText("White"));
    grid->setColumnStretch(3, 1);
    m_ModeTabView->addWidget(advancedPage);
    auto* simplePage = new QWidget;
    auto* simpleGrid = new QGridLayout(simplePage);
    const char* simpleNames[3] = {"Normal", "Selected", "Activated"};
    for (int s = 0; s < 3; ++s) {
        auto* popUp = new QComboBox(simplePage);
        popUp->setObjectName(QStringLiteral("m_Simple%1PopUp").arg(QLatin1String(simpleNames[s])));
        QSlider* slider = contrastSlider(simplePage, QStringLiteral("m_Simple%1Slider").arg(QLatin1String(simpleNames[s])));
        QLineEdit* field = contrastField(simplePage, QStringLiteral("m_Simple%1TextField").arg(QLatin1String(simpleNames[s])));
        simpleGrid->addWidget(new QLabel(menuPropertiesText(simpleNames[s]), simplePage), s, 0);
        simpleGrid->addWidget(popUp, s, 1);
        simpleGrid->addWidget(slider, s, 2);
        simpleGrid->addWidget(field, s, 3);
        m_SimplePopUps[size_t(s)] = popUp;
        m_SimpleSliders[size_t(s)] = slider;
        m_SimpleTextFields[size_t(s)] = field;
        QObject::connect(popUp, &QComboBox::activated, simplePage, [this, s](int index) {
            s == 0 ? setNormalMap(index) : s == 1 ? setSelectedMap(index) : setActivatedMap(index);
        });
        const auto opacity = [this, s](QObject* sender) {
            s == 0 ? setNormalOpacity(sender) : s == 1 ? setSelectedOpacity(sender) : setActivatedOpacity(sender);
        };
        QObject::connect(slider, &QSlider::valueChanged, simplePage, [this, slider, opacity] {
            if (!m_refreshing)
                opacity(slider);
        });
        QObject::connect(slider, &QSlider::sliderPressed, simplePage, [this] { startSliderAction(); });
        QObject::connect(slider, &QSlider::sliderReleased, simplePage, [this] { endSliderAction(); });
        QObject::connect(field, &QLineEdit::editingFinished, simplePage, [this, field, opacity] {
            if (!m_refreshing && field->isModified())
                opacity(field);
        });
    }
    simpleGrid->setColumnStretch(2, 1);
    m_ModeTabView->addWidget(simplePage);

    // Palette and defaults.
    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    auto* editButton = new QPushButton(menuPropertiesText("Edit Palette..."), view);
    editButton->setObjectName(QStringLiteral("editPalette"));
    m_EditPaletteButton = editButton;
    auto* save = new QPushButton(menuPropertiesText("Save as Default"), view);
    save->setObjectName(QStringLiteral("setDefaults"));
    auto* restore = new QPushButton(menuPropertiesText("Restore Default"), view);
    restore->setObjectName(QStringLiteral("restoreDefaults"));
    buttons->addWidget(editButton);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(restore);
    outer->addStretch(1);

    QObject::connect(m_MappingButtons, &QButtonGroup::idClicked, view, [this](int tag) { setMappingType(tag); });
    QObject::connect(m_ModeButtons, &QButtonGroup::idClicked, view, [this](int tag) { setMode(tag); });
    QObject::connect(m_StateButtons, &QButtonGroup::idClicked, view, [this](int tag) { setSelectionState(tag); });
    QObject::connect(m_SetMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setHighlightSet(tag); });
    QObject::connect(editButton, &QPushButton::clicked, view, [this] { editPalette(); });
    QObject::connect(save, &QPushButton::clicked, view, [this] { setDefaults(); });
    QObject::connect(restore, &QPushButton::clicked, view, [this] { restoreDefaults(); });
    return view;
}

void VEZIColorMappingModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (!project() || !oid())
        return;
    m_Mode = isSimpleColorMapping() ? 1 : 0;
    m_SelectionState = VEZIUserPreferences().getRenderingState();
    m_HighlightSetNumber = 0;
    observePreview();
    scheduleRefresh(kAfterLoadRefreshOrder);
}

void VEZIColorMappingModule::scheduleRefresh(int order)
{
    Platform::EndOfTurnQueue::instance().perform([this] { refreshAllControls(); }, order, this,
                                                 QStringLiteral("refreshAllControls"));
}

void VEZIColorMappingModule::observePreview()
{
    if (m_previewObservation.isActive())
        return;
    m_previewObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        this, VEZIPreferenceNotifications::PreviewPrefChanged, nullptr,
        [this](const Platform::Notification& note) { _handlePreviewOptionChanged(note); });
}

void VEZIColorMappingModule::stopObservingPreview()
{
    m_previewObservation.reset();
}

void VEZIColorMappingModule::observeColorObjects()
{
    if (!project())
        return;
    DVDThemeInterface looks(*project());
    const auto observe = [&](DVDOID id, void (VEZIColorMappingModule::*handler)(const Platform::Notification&)) {
        if (!isValidOID(id))
            return;
        looks.addDVDObserver(
            m_colorObjectObservers, [this, handler](const Platform::Notification& note) { (this->*handler)(note); },
            eMESSAGE_PROPERTY_CHANGED, id);
    };
    observe(m_ColorPaletteID, &VEZIColorMappingModule::handleColorPaletteChanged);
    observe(m_NormalColorInfoID, &VEZIColorMappingModule::handleNormalColorInfoChanged);
    if (isValidOID(m_HighlightInfoID))
        for (int32_t set = 0; set < 6; ++set)
            observe(looks.getColorInfoID(m_HighlightInfoID, set), &VEZIColorMappingModule::handleHighlightInfoChanged);
}

void VEZIColorMappingModule::stopObservingColorObjects()
{
    m_colorObjectObservers.clear();
}

void VEZIColorMappingModule::followMenuColorObjects(DVDOID menu)
{
    stopObservingColorObjects();
    m_MenuOID = m_ColorMappingObjectID = menu;
    m_ColorPaletteID = m_NormalColorInfoID = m_HighlightInfoID = 0;
    if (!menu || !project())
        return;
    DVDMenuInterface menus(*project());
    m_ColorPaletteID = menus.getMenuColorPaletteID(menu);
    m_NormalColorInfoID = menus.getMenuColorInfoID(menu);
    m_HighlightInfoID = menus.getMenuHighlightInfoID(menu);
    observeColorObjects();
}

bool VEZIColorMappingModule::edit(const std::function<void()>& change)
{
    if (!oid() || !project())
        return false;
    // The values of one slider drag join one step.
    const DVDUndoFrameScope frame(project()->getUndoManager(), menuPropertiesText("Color Settings"), m_SliderJoinKey);
    change();
    return true;
}

void VEZIColorMappingModule::startSliderAction()
{
    endSliderAction();
    // No frame stays open over the drag's turns (a release that never comes would keep it open for
    // whatever the author does next): the writes of each value join one step under the drag's key.
    m_SliderJoinKey = DVDUndoManager::newJoinKey();
}

void VEZIColorMappingModule::endSliderAction()
{
    m_SliderJoinKey = 0;
}

// ---- Actions ----

void VEZIColorMappingModule::setMappingType(int tag)
{
    edit([&] { setOverlayEncoding(tag == 0 ? 1 : 0); });
}

void VEZIColorMappingModule::setMode(int tag)
{
    m_Mode = tag == 1 ? 1 : 0;
    edit([&] { setSimpleColorMapping(m_Mode == 1); });
    refreshAllControls();
}

void VEZIColorMappingModule::setHighlightSet(int tag)
{
    if (!oid())
        return;
    m_HighlightSetNumber = tag;
    setColorSetVars(tag);
    refreshSelectionPopUps();
    refreshSelectedOpacity();
    refreshActionPopUps();
    refreshActivatedOpacity();
    refreshHighlightSet();
}

void VEZIColorMappingModule::setSelectionState(int tag)
{
    if (tag >= 0 && tag <= 2) {
        m_SelectionState = tag;
        if (tag == 0) {
            refreshNormalPopUps();
            refreshNormalOpacity();
        } else if (tag == 1) {
            refreshSelectionPopUps();
            refreshSelectedOpacity();
        } else {
            refreshActionPopUps();
            refreshActivatedOpacity();
        }
    }
    // Every colour pane and the previews follow through the preference's notification.
    VEZIUserPreferences().setRenderingState(m_SelectionState);
    refreshSelectionState();
}

void VEZIColorMappingModule::setNormalMap(int index)
{
    edit([&] {
        BColorInfo info = 0;
        getColorInfo(m_ColorMappingObjectID, &info);
        info = DVDColorInfoSet(info, DVDColorInfoField::PatternColor, uint32_t(index));
        setColorInfo(m_ColorMappingObjectID, &info);
    });
}

void VEZIColorMappingModule::setSelectedMap(int index)
{
    if (isValidOID(m_HighlightInfoID))
        edit([&] { DVDThemeInterface(*project()).setHighlightColorIndex(m_HighlightInfoID, m_SelectionColorSet, kPartPattern, uint8_t(index)); });
}

void VEZIColorMappingModule::setActivatedMap(int index)
{
    if (isValidOID(m_HighlightInfoID))
        edit([&] { DVDThemeInterface(*project()).setHighlightColorIndex(m_HighlightInfoID, m_ActionColorSet, kPartPattern, uint8_t(index)); });
}

int32_t VEZIColorMappingModule::contrastFromSender(QObject* sender, QLineEdit* field, QSlider* slider) const
{
    if (sender && sender == field)
        return field->text().trimmed().toInt();
    if (sender && sender == slider)
        return slider->value();
    return -1;
}

void VEZIColorMappingModule::setNormalOpacity(QObject* sender)
{
    if (!oid() || !project())
        return;
    const int32_t contrast = _validateContrastCode(contrastFromSender(sender, m_SimpleTextFields[0], m_SimpleSliders[0]));
    edit([&] {
        BColorInfo info = 0;
        getColorInfo(m_ColorMappingObjectID, &info);
        info = DVDColorInfoSet(info, DVDColorInfoField::PatternContrast, uint32_t(contrast));
        setColorInfo(m_ColorMappingObjectID, &info);
    });
    refreshNormalOpacity();
}

void VEZIColorMappingModule::setSelectedOpacity(QObject* sender)
{
    if (!oid() || !project() || !isValidOID(m_HighlightInfoID))
        return;
    const int32_t contrast = _validateContrastCode(contrastFromSender(sender, m_SimpleTextFields[1], m_SimpleSliders[1]));
    edit([&] { DVDThemeInterface(*project()).setHighlightContrastIndex(m_HighlightInfoID, m_SelectionColorSet, kPartPattern, uint8_t(contrast)); });
    refreshSelectedOpacity();
}

void VEZIColorMappingModule::setActivatedOpacity(QObject* sender)
{
    if (!oid() || !project() || !isValidOID(m_HighlightInfoID))
        return;
    const int32_t contrast = _validateContrastCode(contrastFromSender(sender, m_SimpleTextFields[2], m_SimpleSliders[2]));
    edit([&] { DVDThemeInterface(*project()).setHighlightContrastIndex(m_HighlightInfoID, m_ActionColorSet, kPartPattern, uint8_t(contrast)); });
    refreshActivatedOpacity();
}

void VEZIColorMappingModule::setKeyMap(Key key, int index)
{
    if (!oid() || !project() || index < 0)
        return;
    const int32_t set = m_SelectionState == 1 ? m_SelectionColorSet : m_ActionColorSet;
    if (m_SelectionState == 0) {
        edit([&] {
            BColorInfo info = 0;
            getColorInfo(m_ColorMappingObjectID, &info);
            info = DVDColorInfoSet(info, kColorField[key], uint32_t(index));
            setColorInfo(m_ColorMappingObjectID, &info);
        });
    } else if ((m_SelectionState == 1 || m_SelectionState == 2) && isValidOID(m_HighlightInfoID)) {
        edit([&] { DVDThemeInterface(*project()).setHighlightColorIndex(m_HighlightInfoID, set, kFieldIndex[key], uint8_t(index)); });
    }
}

void VEZIColorMappingModule::setKeyOpacity(Key key, QObject* sender)
{
    if (!oid() || !project())
        return;
    const int32_t contrast = _validateContrastCode(contrastFromSender(sender, m_KeyTextFields[key], m_KeySliders[key]));
    const int32_t set = m_SelectionState == 1 ? m_SelectionColorSet : m_ActionColorSet;
    if (m_SelectionState == 0) {
        edit([&] {
            BColorInfo info = 0;
            getColorInfo(m_ColorMappingObjectID, &info);
            info = DVDColorInfoSet(info, kContrastField[key], uint32_t(contrast));
            setColorInfo(m_ColorMappingObjectID, &info);
        });
    } else if ((m_SelectionState == 1 || m_SelectionState == 2) && isValidOID(m_HighlightInfoID)) {
        edit([&] { DVDThemeInterface(*project()).setHighlightContrastIndex(m_HighlightInfoID, set, kFieldIndex[key], uint8_t(contrast)); });
    }
}

int32_t VEZIColorMappingModule::_validateContrastCode(int32_t value)
{
    // The controls show the stored value again; the change's message brings the new one.
    refreshStateOpacity(m_SelectionState);
    return std::clamp(value, 0, 15);
}

void VEZIColorMappingModule::editPalette()
{
    if (m_ColorPaletteController)
        return;
    QWidget* parent = isViewLoaded() ? view()->window() : nullptr;
    auto* sheet = new VEZIColorPaletteController(project(), m_ColorPaletteID, 0, parent);
    m_ColorPaletteController = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    QObject::connect(sheet, &QDialog::finished, sheet, [this](int code) { _colorPaletteSheetDidEnd(code); });
    sheet->open();
}

void VEZIColorMappingModule::_colorPaletteSheetDidEnd(int)
{
    if (VEZIColorPaletteController* sheet = m_ColorPaletteController) {
        sheet->hide();
        sheet->deleteLater();
    }
    m_ColorPaletteController = nullptr;
}

void VEZIColorMappingModule::setDefaults()
{
    if (!oid() || !project())
        return;
    BColorInfo info = 0;
    getColorInfo(m_ColorMappingObjectID, &info);
    setDefaultNormalColorInfo(&info);
    if (isValidOID(m_HighlightInfoID)) {
        DVDThemeInterface looks(*project());
        for (int32_t set = 0; set < 6; ++set) {
            BColorInfo highlight = 0;
            if (looks.getHighlightColorInfo(m_HighlightInfoID, set, &highlight))
                setDefaultHighlightColorInfo(&highlight, set);
        }
    }
    setColorPaletteDefaults();
}

void VEZIColorMappingModule::restoreDefaults()
{
    // One undo step for the whole mapping, highlight sets and palette.
    edit([&] {
        BColorInfo info = 0;
        getColorInfo(m_ColorMappingObjectID, &info);
        getDefaultNormalColorInfo(&info);
        setColorInfo(m_ColorMappingObjectID, &info);
        if (isValidOID(m_HighlightInfoID)) {
            DVDThemeInterface looks(*project());
            for (int32_t set = 0; set < 6; ++set) {
                BColorInfo highlight = 0;
                looks.getHighlightColorInfo(m_HighlightInfoID, set, &highlight);
                getDefaultHighlightColorInfo(&highlight, set);
                looks.setHighlightColorInfo(m_HighlightInfoID, set, &highlight);
            }
        }
        restoreColorPaletteDefaults();
    });
}

// ---- Refreshes ----

void VEZIColorMappingModule::refreshAllControls()
{
    if (!isViewLoaded())
        return;
    refreshColorMapType();
    refreshSelectionState();
    refreshMode();
    refreshHighlightSet();
    configurePopUpMenus();
    refreshNormalPopUps();
    refreshSelectionPopUps();
    refreshActionPopUps();
    refreshNormalOpacity();
    refreshSelectedOpacity();
    refreshActivatedOpacity();
}

void VEZIColorMappingModule::refreshColorMapType()
{
    if (!oid() || !project() || !m_MappingButtons)
        return;
    const uint64_t encoding = getOverlayEncoding();
    if (encoding == 1) {
        m_MappingButtons->button(0)->setChecked(true);
        m_KeyColorWells[kRed]->setColor(QColor::fromRgbF(1, 0, 0));
        m_KeyColorWells[kBlue]->setColor(QColor::fromRgbF(0, 0, 1));
    } else if (encoding == 0) {
        m_MappingButtons->button(1)->setChecked(true);
        m_KeyColorWells[kRed]->setColor(QColor::fromRgbF(0.33f, 0.33f, 0.33f));
        m_KeyColorWells[kBlue]->setColor(QColor::fromRgbF(0.67f, 0.67f, 0.67f));
    }
    m_KeyColorWells[kBlack]->setColor(Qt::black);
    m_KeyColorWells[kWhite]->setColor(Qt::white);
}

void VEZIColorMappingModule::configurePopUpMenus()
{
    if (!oid() || !project() || !isValidOID(m_ColorPaletteID) || !m_KeyPopUps[0])
        return;
    DVDColorPaletteInterface palettes(*project());
    QList<QColor> colors;
    for (int i = 0; i < 16; ++i)
        colors.append(VEZIColorUtilities::colorWithIntValueEx(palettes.getPaletteColor(m_ColorPaletteID, uint8_t(i))));
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    const auto fill = [&](QComboBox* popUp) { VEZIColorMappingControls::fillPalettePopUp(popUp, colors); };
    for (QComboBox* p : m_SimplePopUps)
        fill(p);
    for (QComboBox* p : m_KeyPopUps)
        fill(p);
    m_refreshing = wasRefreshing;
}

void VEZIColorMappingModule::refreshNormalPopUps()
{
    if (!oid() || !project() || !m_KeyPopUps[0])
        return;
    BColorInfo info = 0;
    getColorInfo(m_ColorMappingObjectID, &info);
    if (m_Mode == 1) {
        select(m_SimplePopUps[0], DVDColorInfoGet(info, DVDColorInfoField::PatternColor));
    } else if (m_SelectionState == 0) {
        for (int k = 0; k < 4; ++k)
            select(m_KeyPopUps[size_t(k)], DVDColorInfoGet(info, kColorField[size_t(k)]));
    }
}

void VEZIColorMappingModule::refreshSelectionPopUps()
{
    if (!oid() || !project() || !isValidOID(m_HighlightInfoID) || !m_KeyPopUps[0])
        return;
    DVDThemeInterface looks(*project());
    if (m_Mode == 1)
        select(m_SimplePopUps[1], looks.getHighlightColorIndex(m_HighlightInfoID, m_SelectionColorSet, kPartPattern));
    else if (m_SelectionState == 1)
        for (int k = 0; k < 4; ++k)
            select(m_KeyPopUps[size_t(k)], looks.getHighlightColorIndex(m_HighlightInfoID, m_SelectionColorSet, kFieldIndex[size_t(k)]));
}

void VEZIColorMappingModule::refreshActionPopUps()
{
    if (!oid() || !project() || !isValidOID(m_HighlightInfoID) || !m_KeyPopUps[0])
        return;
    DVDThemeInterface looks(*project());
    if (m_Mode == 1)
        select(m_SimplePopUps[2], looks.getHighlightColorIndex(m_HighlightInfoID, m_ActionColorSet, kPartPattern));
    else if (m_SelectionState == 2)
        for (int k = 0; k < 4; ++k)
            select(m_KeyPopUps[size_t(k)], looks.getHighlightColorIndex(m_HighlightInfoID, m_ActionColorSet, kFieldIndex[size_t(k)]));
}

void VEZIColorMappingModule::setContrastControls(QLineEdit* field, QSlider* slider, uint32_t value)
{
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    if (field) {
        field->setText(QString::number(value));
        field->setModified(false);
    }
    if (slider)
        slider->setValue(int(value));
    m_refreshing = wasRefreshing;
}

void VEZIColorMappingModule::refreshNormalOpacity()
{
    if (!oid() || !project() || !m_KeyPopUps[0])
        return;
    BColorInfo info = 0;
    getColorInfo(m_ColorMappingObjectID, &info);
    if (m_Mode == 1) {
        setContrastControls(m_SimpleTextFields[0], m_SimpleSliders[0], DVDColorInfoGet(info, DVDColorInfoField::PatternContrast));
    } else if (m_SelectionState == 0) {
        for (size_t k = 0; k < 4; ++k)
            setContrastControls(m_KeyTextFields[k], m_KeySliders[k], DVDColorInfoGet(info, kContrastField[k]));
    }
}

void VEZIColorMappingModule::refreshSelectedOpacity()
{
    if (!oid() || !project() || !isValidOID(m_HighlightInfoID) || !m_KeyPopUps[0])
        return;
    DVDThemeInterface looks(*project());
    if (m_Mode == 1)
        setContrastControls(m_SimpleTextFields[1], m_SimpleSliders[1],
                            looks.getHighlightContrastIndex(m_HighlightInfoID, m_SelectionColorSet, kPartPattern));
    else if (m_SelectionState == 1)
        for (size_t k = 0; k < 4; ++k)
            setContrastControls(m_KeyTextFields[k], m_KeySliders[k],
                                looks.getHighlightContrastIndex(m_HighlightInfoID, m_SelectionColorSet, kFieldIndex[k]));
}

void VEZIColorMappingModule::refreshActivatedOpacity()
{
    if (!oid() || !project() || !isValidOID(m_HighlightInfoID) || !m_KeyPopUps[0])
        return;
    DVDThemeInterface looks(*project());
    if (m_Mode == 1)
        setContrastControls(m_SimpleTextFields[2], m_SimpleSliders[2],
                            looks.getHighlightContrastIndex(m_HighlightInfoID, m_ActionColorSet, kPartPattern));
    else if (m_SelectionState == 2)
        for (size_t k = 0; k < 4; ++k)
            setContrastControls(m_KeyTextFields[k], m_KeySliders[k],
                                looks.getHighlightContrastIndex(m_HighlightInfoID, m_ActionColorSet, kFieldIndex[k]));
}

void VEZIColorMappingModule::refreshStateOpacity(int32_t state)
{
    if (state == 0)
        refreshNormalOpacity();
    else if (state == 1)
        refreshSelectedOpacity();
    else if (state == 2)
        refreshActivatedOpacity();
}

void VEZIColorMappingModule::refreshMode()
{
    if (!m_ModeButtons)
        return;
    if (oid() && project())
        m_Mode = isSimpleColorMapping() ? 1 : 0;
    const bool simple = m_Mode == 1;
    m_ModeButtons->button(simple ? 1 : 0)->setChecked(true);
    for (QAbstractButton* b : m_StateButtons->buttons())
        b->setEnabled(!simple);
    for (QAbstractButton* b : m_MappingButtons->buttons())
        b->setEnabled(!simple);
    if (simple) {
        for (QAbstractButton* b : m_SetMatrix->buttons())
            b->setEnabled(true);
        m_ModeTabView->setCurrentIndex(1);
    } else {
        m_ModeTabView->setCurrentIndex(0);
        refreshSelectionState();
    }
}

void VEZIColorMappingModule::refreshSelectionState()
{
    if (!m_StateButtons || m_Mode == 1)
        return;
    const int state = std::clamp(m_SelectionState, 0, 2);
    m_StateButtons->button(state)->setChecked(true);
    for (QAbstractButton* b : m_SetMatrix->buttons())
        b->setEnabled(state != 0);
    refreshHighlightSet();
}

void VEZIColorMappingModule::refreshHighlightSet()
{
    if (!m_SetMatrix)
        return;
    for (QAbstractButton* b : m_SetMatrix->buttons())
        b->setChecked(false);
    QAbstractButton* cell = m_SetMatrix->button(m_HighlightSetNumber);
    if (cell && cell->isEnabled())
        cell->setChecked(true);
}

void VEZIColorMappingModule::setColorSetVars(int32_t choice)
{
    if (choice < 0 || choice > 2)
        return;
    m_SelectionColorSet = 2 * choice;
    m_ActionColorSet = 2 * choice + 1;
}

// ---- Notifications ----

void VEZIColorMappingModule::handleOIDChanged(const Platform::Notification& note)
{
    stopObservingPreview();
    if (!oid())
        return;
    if (DVDMessageHelper::getPropertyNameNrInNotification(note) == kOverlayEncodingProperty)
        refreshAllControls();
    observePreview();
}

void VEZIColorMappingModule::handleHighlightInfoChanged(const Platform::Notification&)
{
    if (!oid())
        return;
    refreshSelectionPopUps();
    refreshActionPopUps();
    refreshSelectedOpacity();
    refreshActivatedOpacity();
}

void VEZIColorMappingModule::handleNormalColorInfoChanged(const Platform::Notification&)
{
    if (!oid())
        return;
    refreshNormalPopUps();
    refreshNormalOpacity();
}

void VEZIColorMappingModule::handleColorPaletteChanged(const Platform::Notification&)
{
    if (!oid())
        return;
    configurePopUpMenus();
    refreshNormalPopUps();
    refreshSelectionPopUps();
    refreshActionPopUps();
}

void VEZIColorMappingModule::_handlePreviewOptionChanged(const Platform::Notification&)
{
    m_SelectionState = VEZIUserPreferences().getRenderingState();
    if (oid())
        refreshAllControls();
}
