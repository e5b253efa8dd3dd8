#include "Preferences/VEZIColorMappingBaseModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "InfoPanes/VEZIColorMappingControls.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIColorUtilities.h"
#include "Utilities/VEZIColorWell.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString text(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("Preferences"));
}

using VEZIColorMappingControls::kColorField;
using VEZIColorMappingControls::kContrastField;

BColorInfo colorMappingBaseFromBytes(const uint8_t bytes[4])
{
    return DVDColorInfoFromBytes(bytes);
}

const char* const kColorMappingBaseStateNames[3] = {"Normal", "Selected", "Activated"};
const char* const kColorMappingBaseKeyNames[4] = {"Red", "Black", "Blue", "White"};

} // namespace

VEZIColorMappingBaseModule::VEZIColorMappingBaseModule(int32_t colorMapObjectType)
    : m_ColorMapObjectType(colorMapObjectType)
{
}

VEZIColorMappingBaseModule::~VEZIColorMappingBaseModule() = default;

QString VEZIColorMappingBaseModule::label() const
{
    return m_ColorMapObjectType == 0 ? text("Menu Colors") : text("Subtitles");
}

BColorInfo& VEZIColorMappingBaseModule::infoFor(State state)
{
    const bool menu = m_ColorMapObjectType == 0;
    if (state == kNormal)
        return menu ? m_MenuNormalColorInfo : m_SubtitleNormalColorInfo;
    const size_t set = size_t(state == kSelected ? m_SelectionColorSet : m_ActionColorSet);
    return menu ? m_MenuHighlightColorInfo[set] : m_SubtitleHighlightColorInfo[set];
}

BColorInfo VEZIColorMappingBaseModule::normalColorInfo() const
{
    return m_ColorMapObjectType == 0 ? m_MenuNormalColorInfo : m_SubtitleNormalColorInfo;
}

BColorInfo VEZIColorMappingBaseModule::highlightColorInfo(int32_t colorSet) const
{
    if (colorSet < 0 || colorSet > 5)
        return 0;
    return m_ColorMapObjectType == 0 ? m_MenuHighlightColorInfo[size_t(colorSet)]
                                     : m_SubtitleHighlightColorInfo[size_t(colorSet)];
}

// ---- View ----

QWidget* VEZIColorMappingBaseModule::makeView()
{
    QWidget* view = makeColorMappingView();
    view->setObjectName(identifier());
    return view;
}

QWidget* VEZIColorMappingBaseModule::makeColorMappingView()
{
    auto* view = new QWidget;
    auto* outer = new QVBoxLayout(view);

    auto* top = new QHBoxLayout;
    outer->addLayout(top);
    top->addWidget(new QLabel(text("Mapping:"), view));
    m_MappingTypePopup = new QComboBox(view);
    m_MappingTypePopup->setObjectName(QStringLiteral("m_MappingTypePopup"));
    m_MappingTypePopup->addItems({text("Chroma"), text("Grayscale")});
    top->addWidget(m_MappingTypePopup);
    top->addSpacing(16);
    top->addWidget(new QLabel(text("State:"), view));
    m_SelectStatePopup = new QComboBox(view);
    m_SelectStatePopup->setObjectName(QStringLiteral("m_SelectStatePopup"));
    for (const char* name : kColorMappingBaseStateNames)
        m_SelectStatePopup->addItem(text(name));
    top->addWidget(m_SelectStatePopup);
    top->addStretch(1);
    top->addWidget(new QLabel(text("Set:"), view));
    m_HighlightSetMatrix = new QButtonGroup(view);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        auto* cell = new QPushButton(QString::number(i + 1), view);
        cell->setObjectName(QStringLiteral("m_HighlightSetMatrix%1").arg(i));
        cell->setCheckable(true);
        cell->setFixedWidth(28);
        cell->setStyleSheet(VEZIColorMappingControls::segmentStyle(i == 0 ? -1 : i == 2 ? 1 : 0));
        m_HighlightSetMatrix->addButton(cell, i);
        segments->addWidget(cell);
    }
    top->addLayout(segments);

    m_SelectStateTab = new QStackedWidget(view);
    m_SelectStateTab->setObjectName(QStringLiteral("m_SelectStateTab"));
    outer->addWidget(m_SelectStateTab);
    for (int s = 0; s < 3; ++s) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        const QString stateName = QLatin1String(kColorMappingBaseStateNames[s]);
        // Rows in the order the overlay's keys are usually read: black, red, blue, white.
        const Key rows[4] = {kBlack, kRed, kBlue, kWhite};
        for (int r = 0; r < 4; ++r) {
            const Key key = rows[r];
            const QString name = stateName + QLatin1String(kColorMappingBaseKeyNames[key]);
            auto* title = new QLabel(text(kColorMappingBaseKeyNames[key]), page);
            if (s == 0)
                m_KeyLabels[key] = title;
            auto* well = new VEZIColorWell(page);
            well->setObjectName(QStringLiteral("m_%1ColorWell").arg(name));
            well->setDisplayOnly(true);
            well->setFixedSize(30, 18);
            auto* popUp = new QComboBox(page);
            popUp->setObjectName(QStringLiteral("m_%1PopUp").arg(name));
            QSlider* slider = VEZIColorMappingControls::contrastSlider(page, QStringLiteral("m_%1Slider").arg(name));
            slider->setTracking(false);
            QLineEdit* field = VEZIColorMappingControls::contrastField(page, QStringLiteral("m_%1TextField").arg(name));
            grid->addWidget(title, r, 0);
            grid->addWidget(well, r, 1);
            grid->addWidget(popUp, r, 2);
            grid->addWidget(slider, r, 3);
            grid->addWidget(field, r, 4);
            m_ColorWells[size_t(s)][key] = well;
            m_PopUps[size_t(s)][key] = popUp;
            m_Sliders[size_t(s)][key] = slider;
            m_TextFields[size_t(s)][key] = field;
            const State state = State(s);
            QObject::connect(popUp, &QComboBox::activated, page, [this, state, key](int index) { setMap(state, key, index); });
            QObject::connect(slider, &QSlider::valueChanged, page, [this, slider] {
                if (!m_refreshing)
                    handleSliderChange(slider);
            });
            QObject::connect(field, &QLineEdit::editingFinished, page, [this, state, key, field] {
                if (!m_refreshing && field->isModified())
                    contrastTextDidChange(state, key, field->text());
            });
        }
        grid->setColumnStretch(3, 1);
        m_SelectStateTab->addWidget(page);
    }

    auto* paletteBox = new QGroupBox(text("Default Palette"), view);
    auto* paletteGrid = new QGridLayout(paletteBox);
    paletteGrid->setSpacing(2);
    for (int i = 0; i < 16; ++i) {
        auto* well = new VEZIColorWell(paletteBox);
        well->setObjectName(QStringLiteral("m_ColorPalette_%1_%2_Menu").arg(i / 8 + 1).arg(i % 8 + 1));
        well->setDisplayOnly(true);
        well->setFixedSize(26, 18);
        well->setTag(i);
        paletteGrid->addWidget(well, i / 8, i % 8);
        m_PaletteWells[size_t(i)] = well;
    }
    outer->addWidget(paletteBox);
    outer->addStretch(1);

    QObject::connect(m_MappingTypePopup, &QComboBox::activated, view, [this](int item) { setMappingType(item); });
    QObject::connect(m_SelectStatePopup, &QComboBox::activated, view, [this](int item) { setSelectState(item); });
    QObject::connect(m_HighlightSetMatrix, &QButtonGroup::idClicked, view, [this](int column) { setHighlightSet(column); });
    return view;
}

// ---- Protocol ----

void VEZIColorMappingBaseModule::initializeFromDefaults()
{
    VEZIPreferencesPane::initializeFromDefaults();
    const VEZIUserPreferences preferences;
    preferences.getMenuDefaultColorPalette(m_MenuPalette.data());
    preferences.getTrackDefaultColorPalette(m_SubtitlePalette.data());
    uint8_t bytes[4] = {};
    if (m_ColorMapObjectType != 0) {
        m_MappingType = preferences.getTrackDefaultColorMapType();
        m_Palette = m_SubtitlePalette;
        preferences.getSubtitleDefaultNormalColorInfo(bytes);
        m_SubtitleNormalColorInfo = colorMappingBaseFromBytes(bytes);
    } else {
        m_MappingType = preferences.getMenuDefaultColorMapType();
        m_Palette = m_MenuPalette;
        preferences.getMenuDefaultNormalColorInfo(bytes);
        m_MenuNormalColorInfo = colorMappingBaseFromBytes(bytes);
    }
    if (m_MappingTypePopup)
        m_MappingTypePopup->setCurrentIndex(m_MappingType != 0 ? 0 : 1);
    for (int32_t set = 0; set < 6; ++set) {
        preferences.getMenuDefaultHighlightColorInfo(bytes, set);
        m_MenuHighlightColorInfo[size_t(set)] = colorMappingBaseFromBytes(bytes);
        preferences.getMarkerDefaultHighlightColorInfo(bytes, set);
        m_SubtitleHighlightColorInfo[size_t(set)] = colorMappingBaseFromBytes(bytes);
    }
    for (size_t i = 0; i < 16; ++i)
        if (VEZIColorWell* well = m_PaletteWells[i]) {
            well->setColor(VEZIColorUtilities::colorWithIntValueEx(m_Palette[i]));
            well->deactivate();
        }
    configurePopUpMenus();
    setColorSetVars(0);
    if (m_HighlightSetMatrix) {
        if (QAbstractButton* cell = m_HighlightSetMatrix->button(0))
            cell->setChecked(true);
        const bool enabled = m_SelectStatePopup && m_SelectStatePopup->currentIndex() != 0;
        for (QAbstractButton* cell : m_HighlightSetMatrix->buttons())
            cell->setEnabled(enabled);
    }
    for (auto& wells : m_ColorWells) {
        if (wells[kRed])
            wells[kRed]->setColor(QColor::fromRgbF(1, 0, 0));
        if (wells[kBlue])
            wells[kBlue]->setColor(QColor::fromRgbF(0, 0, 1));
        if (wells[kBlack])
            wells[kBlack]->setColor(Qt::black);
        if (wells[kWhite])
            wells[kWhite]->setColor(Qt::white);
    }
    refreshAllControls();
}

void VEZIColorMappingBaseModule::saveChanges()
{
    VEZIPreferencesPane::saveChanges();
    VEZIUserPreferences preferences;
    uint8_t bytes[4] = {};
    if (m_ColorMapObjectType == 0) {
        preferences.setMenuDefaultColorMapType(m_MappingType);
        VEZIColorMappingControls::colorInfoToBytes(m_MenuNormalColorInfo, bytes);
        preferences.setMenuDefaultNormalColorInfo(bytes);
        for (int32_t set = 0; set < 6; ++set) {
            VEZIColorMappingControls::colorInfoToBytes(m_MenuHighlightColorInfo[size_t(set)], bytes);
            preferences.setMenuDefaultHighlightColorInfo(bytes, set);
        }
    } else {
        preferences.setTrackDefaultColorMapType(m_MappingType);
        VEZIColorMappingControls::colorInfoToBytes(m_SubtitleNormalColorInfo, bytes);
        preferences.setSubtitleDefaultNormalColorInfo(bytes);
        for (int32_t set = 0; set < 6; ++set) {
            VEZIColorMappingControls::colorInfoToBytes(m_SubtitleHighlightColorInfo[size_t(set)], bytes);
            preferences.setMarkerDefaultHighlightColorInfo(bytes, set);
        }
    }
}

void VEZIColorMappingBaseModule::willBeDisplayed()
{
    setColorSetVars(0);
    if (m_HighlightSetMatrix)
        if (QAbstractButton* cell = m_HighlightSetMatrix->button(0))
            cell->setChecked(true);
    refreshAllControls();
}

// ---- Actions ----

void VEZIColorMappingBaseModule::setMap(State state, Key key, int index)
{
    if (index < 0 || index > 15)
        return;
    BColorInfo& info = infoFor(state);
    info = DVDColorInfoSet(info, kColorField[key], uint32_t(index));
    didChange();
}

void VEZIColorMappingBaseModule::setContrast(State state, Key key, int32_t value)
{
    const int32_t contrast = _validateContrastCode(value);
    BColorInfo& info = infoFor(state);
    info = DVDColorInfoSet(info, kContrastField[key], uint32_t(contrast));
    didChange();
    showContrast(state, key, uint32_t(contrast));
}

void VEZIColorMappingBaseModule::contrastTextDidChange(State state, Key key, const QString& entry)
{
    // Not a number counts as 0; a number too large for an integer counts as the largest.
    bool ok = false;
    const qlonglong value = entry.trimmed().toLongLong(&ok);
    setContrast(state, key, !ok ? 0 : value > 15 ? 15 : value < 0 ? 0 : int32_t(value));
}

void VEZIColorMappingBaseModule::handleSliderChange(QSlider* sender)
{
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 4; ++k)
            if (sender && m_Sliders[size_t(s)][size_t(k)] == sender) {
                if (QLineEdit* field = m_TextFields[size_t(s)][size_t(k)])
                    field->setText(QString::number(sender->value()));
                setContrast(State(s), Key(k), sender->value());
                return;
            }
    didChange();
}

void VEZIColorMappingBaseModule::setMappingType(int item)
{
    m_MappingType = item == 0 ? 1 : 0;
    setColorMapLabels(m_MappingType);
    didChange();
}

void VEZIColorMappingBaseModule::setHighlightSet(int column)
{
    setColorSetVars(column);
    refreshSelectionPopUps();
    refreshActionPopUps();
    refreshHighlightTextFields();
    didChange();
}

void VEZIColorMappingBaseModule::setSelectState(int item)
{
    if (item < 0 || item > 2 || !m_SelectStateTab)
        return;
    m_SelectStateTab->setCurrentIndex(item);
    if (m_HighlightSetMatrix)
        for (QAbstractButton* cell : m_HighlightSetMatrix->buttons())
            cell->setEnabled(item != 0);
}

void VEZIColorMappingBaseModule::setColorSetVars(int32_t choice)
{
    if (choice < 0 || choice > 2)
        return;
    m_SelectionColorSet = 2 * choice;
    m_ActionColorSet = 2 * choice + 1;
}

// ---- Refreshes ----

void VEZIColorMappingBaseModule::refreshAllControls()
{
    configurePopUpMenus();
    refreshNormalPopUps();
    refreshSelectionPopUps();
    refreshActionPopUps();
    refreshNormalTextFields();
    refreshHighlightTextFields();
    refreshColorMapType();
}

void VEZIColorMappingBaseModule::configurePopUpMenus()
{
    QList<QColor> colors;
    for (uint32_t entry : m_Palette)
        colors.append(VEZIColorUtilities::colorWithIntValueEx(entry));
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    for (const auto& popUps : m_PopUps)
        for (QComboBox* popUp : popUps)
            VEZIColorMappingControls::fillPalettePopUp(popUp, colors);
    m_refreshing = wasRefreshing;
}

void VEZIColorMappingBaseModule::refreshPopUps(State state)
{
    const BColorInfo info = infoFor(state);
    for (size_t k = 0; k < 4; ++k)
        VEZIColorMappingControls::selectIndex(m_PopUps[size_t(state)][k], DVDColorInfoGet(info, kColorField[k]));
}

void VEZIColorMappingBaseModule::refreshNormalPopUps() { refreshPopUps(kNormal); }
void VEZIColorMappingBaseModule::refreshSelectionPopUps() { refreshPopUps(kSelected); }
void VEZIColorMappingBaseModule::refreshActionPopUps() { refreshPopUps(kActivated); }

void VEZIColorMappingBaseModule::showContrast(State state, Key key, uint32_t value)
{
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    if (QLineEdit* field = m_TextFields[size_t(state)][key]) {
        field->setText(QString::number(value));
        field->setModified(false);
    }
    if (QSlider* slider = m_Sliders[size_t(state)][key])
        slider->setValue(int(value));
    m_refreshing = wasRefreshing;
}

void VEZIColorMappingBaseModule::refreshTextFields(State state)
{
    const BColorInfo info = infoFor(state);
    for (size_t k = 0; k < 4; ++k)
        showContrast(state, Key(k), DVDColorInfoGet(info, kContrastField[k]));
}

void VEZIColorMappingBaseModule::refreshNormalTextFields() { refreshTextFields(kNormal); }

void VEZIColorMappingBaseModule::refreshHighlightTextFields()
{
    refreshTextFields(kSelected);
    refreshTextFields(kActivated);
}

void VEZIColorMappingBaseModule::refreshColorMapType()
{
    setColorMapLabels(m_MappingType);
}

void VEZIColorMappingBaseModule::setColorMapLabels(int32_t type)
{
    QColor red, blue;
    if (type == 1) {
        red = QColor::fromRgbF(1, 0, 0);
        blue = QColor::fromRgbF(0, 0, 1);
    } else if (type == 0) {
        red = QColor::fromRgbF(0.33f, 0.33f, 0.33f);
        blue = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
    } else {
        return;
    }
    if (m_MappingTypePopup)
        m_MappingTypePopup->setCurrentIndex(type == 1 ? 0 : 1);
    for (auto& wells : m_ColorWells) {
        if (wells[kRed])
            wells[kRed]->setColor(red);
        if (wells[kBlue])
            wells[kBlue]->setColor(blue);
    }
}
