// The menu defaults pane: the reading order for automatic button navigation, whether menus are
// rendered by the hardware renderer, the delay before the drop palette opens (0.1 to 1 second, kept in
// microseconds), the default menu background colour and the default motion-menu duration (seconds).
#pragma once

#include "Preferences/VEZIPreferencesPane.h"

#include <cstdint>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QSlider;
class VEZIColorWell;

class VEZIMenuPrefsModule : public VEZIPreferencesPane {
public:
    VEZIMenuPrefsModule();
    ~VEZIMenuPrefsModule() override;

    QString label() const override;
    QString identifier() const override { return QStringLiteral("VEZIMenuPrefsModule"); }

    void initializeFromDefaults() override;
    void saveChanges() override;

    // ---- Actions ----
    void setAutoAssignButtonOrder();
    void hardwarRendererCheckboxDidChange();
    // The slider's value in seconds becomes the delay: at most 1 second, at least 0.1.
    void setDropTargetPaletteDelay();
    void _refreshDropTargetPaletteDelay();

    // The slider counts hundredths of a second.
    static constexpr int kDelaySliderUnitsPerSecond = 100;

    int32_t autoAssignButtonOrder() const { return m_AutoAssignButtonOrder; }
    bool useHardwareRenderer() const { return m_UseHardwareRenderer; }
    int32_t dropTargetPaletteDelay() const { return m_DropTargetPaletteDelay; }
    QButtonGroup* buttonNavigationOrderMatrix() const { return m_ButtonNavigationOrderMatrix; }
    QButtonGroup* hardwareRendererMatrix() const { return m_HardwareRendererMatrix; }
    QSlider* dropTargetPaletteDelaySlider() const { return m_DropTargetPaletteDelaySlider; }
    VEZIColorWell* menuColorWell() const { return m_MenuColorWell; }
    QLineEdit* durationTextField() const { return m_DurationTextField; }

protected:
    QWidget* makeView() override;

private:
    void showDelay();

    QButtonGroup* m_ButtonNavigationOrderMatrix = nullptr;
    QButtonGroup* m_HardwareRendererMatrix = nullptr;
    int32_t m_AutoAssignButtonOrder = 0;
    bool m_UseHardwareRenderer = true;
    QSlider* m_DropTargetPaletteDelaySlider = nullptr;
    int32_t m_DropTargetPaletteDelay = 250000;
    VEZIColorWell* m_MenuColorWell = nullptr;
    QLineEdit* m_DurationTextField = nullptr;
    QLabel* m_DelayLabel = nullptr;
    bool m_refreshing = false;
};
