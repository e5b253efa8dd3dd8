// The preference pane of the default subpicture colour mapping that new menus (type 0) or new
// subtitles (any other type) receive: the overlay mapping type, the normal colour info and the six
// highlight colour infos, shown against the default palette of that kind. The pane edits copies;
// only saveChanges writes its own kind's values (the palettes are shown, never written).
//
// Controls by state (0 normal, 1 selected, 2 activated) and key (red, black, blue, white): a palette
// pop-up, a contrast slider and field (0-15, clamped) and a well showing the key colour; the state
// pop-up switches the three groups, the set cells choose which highlight set the selected and
// activated groups edit (colour sets 2n and 2n+1).
#pragma once

#include "DataObjects/Menus/DVDColorRecords.h"
#include "Preferences/VEZIPreferencesPane.h"

#include <array>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class VEZIColorWell;

class VEZIColorMappingBaseModule : public VEZIPreferencesPane {
public:
    enum Key { kRed = 0, kBlack = 1, kBlue = 2, kWhite = 3 };
    enum State { kNormal = 0, kSelected = 1, kActivated = 2 };

    // Type 0: menu defaults; any other: subtitle defaults.
    explicit VEZIColorMappingBaseModule(int32_t colorMapObjectType = 0);
    ~VEZIColorMappingBaseModule() override;

    QString label() const override;
    QString identifier() const override { return QStringLiteral("VEZIColorMappingBaseModule"); }

    void initializeFromDefaults() override;
    void saveChanges() override;
    void willBeDisplayed() override;

    // ---- Actions ----
    // The palette entry of a key in a state (pop-up action).
    void setMap(State state, Key key, int index);
    // The contrast of a key in a state from a typed entry (not a number counts as 0), clamped.
    void contrastTextDidChange(State state, Key key, const QString& text);
    // Any of the twelve sliders; a slider that is none of them only marks the pane changed.
    void handleSliderChange(QSlider* sender);
    // Pop-up item 0 chroma (mapping type 1), any other grayscale (0).
    void setMappingType(int item);
    void setHighlightSet(int column);
    void setSelectState(int item);
    void setColorSetVars(int32_t choice);
    static int32_t _validateContrastCode(int32_t value) { return value < 0 ? 0 : value > 15 ? 15 : value; }

    // ---- Refreshes ----
    void refreshAllControls();
    void configurePopUpMenus();
    void refreshNormalPopUps();
    void refreshSelectionPopUps();
    void refreshActionPopUps();
    void refreshNormalTextFields();
    void refreshHighlightTextFields();
    void refreshColorMapType();
    void setColorMapLabels(int32_t type);

    // ---- State (for subclasses and tests) ----
    int32_t colorMapObjectType() const { return m_ColorMapObjectType; }
    int32_t mappingType() const { return m_MappingType; }
    int32_t selectionColorSet() const { return m_SelectionColorSet; }
    int32_t actionColorSet() const { return m_ActionColorSet; }
    BColorInfo normalColorInfo() const;
    BColorInfo highlightColorInfo(int32_t colorSet) const;
    const std::array<uint32_t, 16>& palette() const { return m_Palette; }

    QComboBox* popUp(State state, Key key) const { return m_PopUps[state][key]; }
    QSlider* slider(State state, Key key) const { return m_Sliders[state][key]; }
    QLineEdit* textField(State state, Key key) const { return m_TextFields[state][key]; }
    VEZIColorWell* colorWell(State state, Key key) const { return m_ColorWells[state][key]; }
    VEZIColorWell* paletteWell(int entry) const { return m_PaletteWells[size_t(entry)]; }
    QButtonGroup* highlightSetMatrix() const { return m_HighlightSetMatrix; }
    QComboBox* mappingTypePopup() const { return m_MappingTypePopup; }
    QComboBox* selectStatePopup() const { return m_SelectStatePopup; }
    QStackedWidget* selectStateTab() const { return m_SelectStateTab; }

protected:
    QWidget* makeView() override;
    // The colour-mapping controls alone, for panes that show more around them.
    QWidget* makeColorMappingView();

private:
    BColorInfo& infoFor(State state);
    void setContrast(State state, Key key, int32_t value);
    void showContrast(State state, Key key, uint32_t value);
    void refreshPopUps(State state);
    void refreshTextFields(State state);

    int32_t m_ColorMapObjectType = 0;
    int32_t m_ColorSetType = 0;
    int32_t m_SelectionColorSet = 0;
    int32_t m_ActionColorSet = 1;
    int32_t m_MappingType = 0;
    std::array<uint32_t, 16> m_SubtitlePalette{};
    std::array<uint32_t, 16> m_MenuPalette{};
    std::array<uint32_t, 16> m_Palette{};
    BColorInfo m_MenuNormalColorInfo = 0;
    std::array<BColorInfo, 6> m_MenuHighlightColorInfo{};
    BColorInfo m_SubtitleNormalColorInfo = 0;
    std::array<BColorInfo, 6> m_SubtitleHighlightColorInfo{};

    std::array<std::array<QComboBox*, 4>, 3> m_PopUps{};
    std::array<std::array<QLineEdit*, 4>, 3> m_TextFields{};
    std::array<std::array<QSlider*, 4>, 3> m_Sliders{};
    std::array<std::array<VEZIColorWell*, 4>, 3> m_ColorWells{};
    std::array<VEZIColorWell*, 16> m_PaletteWells{};
    std::array<QLabel*, 4> m_KeyLabels{};
    QButtonGroup* m_HighlightSetMatrix = nullptr;
    QComboBox* m_MappingTypePopup = nullptr;
    QStackedWidget* m_SelectStateTab = nullptr;
    QComboBox* m_SelectStatePopup = nullptr;
    bool m_refreshing = false;
};
