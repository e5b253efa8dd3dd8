// The subpicture colour-mapping pane: which of the sixteen palette entries each key colour of a
// menu's overlay (red, black, white, blue; chroma or grayscale keys) shows, and with which contrast,
// in the normal state and in the selected and activated states of the three highlight sets.
//
// The base edits a menu (m_MenuOID) and the menu defaults; subclasses choose the objects by filling
// the ids in their setOID and may replace the hooks. Controls hold palette indices and contrast
// codes directly (0-15, contrasts clamped). Every action is one undo step through the adapters;
// the controls follow the model through its change messages. The selection state is the shared
// preference "Rendering", so every colour pane and the previews show the same state.
#pragma once

#include "DataObjects/Menus/DVDColorRecords.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Utilities/VEZIColorPaletteController.h"

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class VEZIColorWell;

class VEZIColorMappingModule : public VEZIInspectorSubCategoryViewModule {
public:
    enum Key { kRed = 0, kBlack = 1, kBlue = 2, kWhite = 3 };

    VEZIColorMappingModule();
    ~VEZIColorMappingModule() override;

    // ---- Hooks ----
    virtual void getColorInfo(DVDOID oid, BColorInfo* colorInfo) const;
    virtual void setColorInfo(DVDOID oid, const BColorInfo* colorInfo);
    virtual uint64_t getOverlayEncoding() const;
    virtual void setOverlayEncoding(uint64_t encoding);
    virtual bool isSimpleColorMapping() const;
    virtual void setSimpleColorMapping(bool simple);
    virtual void getDefaultNormalColorInfo(BColorInfo* colorInfo) const;
    virtual void setDefaultNormalColorInfo(const BColorInfo* colorInfo);
    virtual void getDefaultHighlightColorInfo(BColorInfo* colorInfo, int32_t colorSetType) const;
    virtual void setDefaultHighlightColorInfo(const BColorInfo* colorInfo, int32_t colorSetType);
    virtual void setColorPaletteDefaults();
    virtual void restoreColorPaletteDefaults();

    // ---- Actions (the sender's tag or value) ----
    void setMappingType(int tag);
    void setMode(int tag);
    void setHighlightSet(int tag);
    void setSelectionState(int tag);
    void setNormalMap(int index);
    void setSelectedMap(int index);
    void setActivatedMap(int index);
    void setNormalOpacity(QObject* sender);
    void setSelectedOpacity(QObject* sender);
    void setActivatedOpacity(QObject* sender);
    void setKeyMap(Key key, int index);
    void setKeyOpacity(Key key, QObject* sender);
    void editPalette();
    void setDefaults();
    void restoreDefaults();

    // ---- Refreshes ----
    void refreshAllControls() override;
    void refreshColorMapType();
    void configurePopUpMenus();
    void refreshNormalPopUps();
    void refreshSelectionPopUps();
    void refreshActionPopUps();
    void refreshNormalOpacity();
    void refreshSelectedOpacity();
    void refreshActivatedOpacity();
    void refreshMode();
    void refreshSelectionState();
    void refreshHighlightSet();
    void setColorSetVars(int32_t choice);
    int32_t _validateContrastCode(int32_t value);
    // The packed record as the four bytes the preferences and the track defaults keep, byte 0 first.
    static void colorInfoBytes(BColorInfo word, uint8_t bytes[4]);

    void handleOIDChanged(const Platform::Notification& note) override;
    void handleHighlightInfoChanged(const Platform::Notification& note);
    virtual void handleNormalColorInfoChanged(const Platform::Notification& note);
    void handleColorPaletteChanged(const Platform::Notification& note);
    void _handlePreviewOptionChanged(const Platform::Notification& note);

    // ---- State (for subclasses and tests) ----
    DVDOID colorMappingObjectID() const { return m_ColorMappingObjectID; }
    DVDOID menuOID() const { return m_MenuOID; }
    DVDOID colorPaletteID() const { return m_ColorPaletteID; }
    DVDOID highlightInfoID() const { return m_HighlightInfoID; }
    DVDOID normalColorInfoID() const { return m_NormalColorInfoID; }
    int32_t selectionColorSet() const { return m_SelectionColorSet; }
    int32_t actionColorSet() const { return m_ActionColorSet; }
    int32_t mode() const { return m_Mode; }
    int32_t selectionState() const { return m_SelectionState; }
    int32_t highlightSetNumber() const { return m_HighlightSetNumber; }
    VEZIColorPaletteController* colorPaletteController() const { return m_ColorPaletteController; }

    // ---- Controls (by key: red, black, blue, white; simple ones by state) ----
    QComboBox* keyPopUp(Key key) const { return m_KeyPopUps[key]; }
    QSlider* keySlider(Key key) const { return m_KeySliders[key]; }
    QLineEdit* keyTextField(Key key) const { return m_KeyTextFields[key]; }
    VEZIColorWell* keyColorWell(Key key) const { return m_KeyColorWells[key]; }
    QComboBox* simplePopUp(int state) const { return m_SimplePopUps[size_t(state)]; }
    QSlider* simpleSlider(int state) const { return m_SimpleSliders[size_t(state)]; }
    QLineEdit* simpleTextField(int state) const { return m_SimpleTextFields[size_t(state)]; }
    QButtonGroup* stateButtons() const { return m_StateButtons; }
    QButtonGroup* modeButtons() const { return m_ModeButtons; }
    QButtonGroup* mappingButtons() const { return m_MappingButtons; }
    QButtonGroup* setMatrix() const { return m_SetMatrix; }
    QStackedWidget* modeTabView() const { return m_ModeTabView; }
    QAbstractButton* editPaletteButton() const { return m_EditPaletteButton; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    // Subclasses: drop and take the observations of the palette, normal colour info and highlight
    // colour infos of the ids set now.
    void stopObservingColorObjects();
    void observeColorObjects();
    // The pane edits menu's colours (0: none): the menu becomes the colour-mapping object, and its
    // palette, normal colour info and highlight info (0 where missing) are taken and observed.
    void followMenuColorObjects(DVDOID menu);
    void scheduleRefresh(int order);
    // Runs change as one named undo step; nothing without an object or a project.
    bool edit(const std::function<void()>& change);
    // A contrast slider's drag: every value it sets between press and release is one undo step.
    void startSliderAction();
    void endSliderAction();

    DVDOID m_ColorMappingObjectID = 0;
    DVDOID m_MenuOID = 0;
    DVDOID m_ColorPaletteID = 0;
    DVDOID m_HighlightInfoID = 0;
    DVDOID m_NormalColorInfoID = 0;
    int32_t m_SelectionColorSet = 0;
    int32_t m_ActionColorSet = 1;
    int32_t m_Mode = 1;
    int32_t m_SelectionState = 0;
    int32_t m_HighlightSetNumber = 0;

private:
    void buildKeyRow(class QGridLayout* grid, int row, Key key, const QString& label);
    void setContrastControls(QLineEdit* field, QSlider* slider, uint32_t value);
    int32_t contrastFromSender(QObject* sender, QLineEdit* field, QSlider* slider) const;
    void refreshStateOpacity(int32_t state);
    void observePreview();
    void stopObservingPreview();
    void _colorPaletteSheetDidEnd(int returnCode);

    QPointer<VEZIColorPaletteController> m_ColorPaletteController;
    std::array<QComboBox*, 4> m_KeyPopUps{};
    std::array<QSlider*, 4> m_KeySliders{};
    std::array<QLineEdit*, 4> m_KeyTextFields{};
    std::array<VEZIColorWell*, 4> m_KeyColorWells{};
    std::array<QLabel*, 4> m_KeyLabels{};
    std::array<QComboBox*, 3> m_SimplePopUps{};
    std::array<QSlider*, 3> m_SimpleSliders{};
    std::array<QLineEdit*, 3> m_SimpleTextFields{};
    QButtonGroup* m_MappingButtons = nullptr;
    QButtonGroup* m_StateButtons = nullptr;
    QButtonGroup* m_ModeButtons = nullptr;
    QButtonGroup* m_SetMatrix = nullptr;
    QStackedWidget* m_ModeTabView = nullptr;
    QAbstractButton* m_EditPaletteButton = nullptr;
    bool m_refreshing = false;
    uint64_t m_SliderJoinKey = 0; // while a slider is held
    Platform::ObserverToken m_previewObservation;
    Platform::ObserverGroup m_colorObjectObservers{this};
};
