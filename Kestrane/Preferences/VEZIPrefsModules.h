// Four small preference panes: the folder builds are written to ("CompilerDirectory") with the
// disc format and video standard of new projects, the
// encoding mode ("EncodingMode": 0 encode in the background, 1 only when building) with the MPEG-2
// encoder settings for standard definition and HD in two tabs, the default slide length, and the
// menu canvas's alignment aids (rulers, their unit and origin, guides, snapping, the guide colour and
// the position tip).
#pragma once

#include "Preferences/VEZIPreferencesPane.h"

#include <QColor>

#include <memory>
#include <optional>

class QAVXMPEGHDSettingsModule;
class QAVXMPEGSDSettingsModule;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class VEZIColorWell;

class VEZIBuildFormatPrefsModule : public VEZIPreferencesPane {
public:
    QString label() const override;
    QString identifier() const override { return QStringLiteral("VEZIBuildFormatPrefsModule"); }

    void initializeFromDefaults() override;
    void saveChanges() override;

    // The choose button: a chosen folder goes into the field and marks the pane changed.
    void setBuildPathAction();
    // A folders-only open panel starting in startingFolder (the panel's own when that is empty or
    // missing); the chosen folder, none when cancelled.
    static std::optional<QString> _askUserForExistingFolderLocationWithTitle(const QString& title, const QString& startingFolder);

    QPushButton* chooseButton() const { return m_chooseButton; }
    QLineEdit* buildPathTextField() const { return m_buildPathTextField; }
    // New projects: tag 0 DVD-Video, 1 HD DVD; tag 0 NTSC, 1 PAL. The first-launch dialog sets the
    // same two defaults; here they can be changed later (an HD DVD project cannot become a DVD).
    QButtonGroup* discFormatMatrix() const { return m_discFormatMatrix; }
    QButtonGroup* videoStandardMatrix() const { return m_videoStandardMatrix; }
    // The shape of new menus, tracks and slideshows of a DVD (tag 0 4:3, 1 16:9), as the first-launch
    // dialog asks it; with HD DVD chosen it shows 16:9 and is disabled (an HD DVD is always 16:9).
    QButtonGroup* pictureShapeMatrix() const { return m_pictureShapeMatrix; }

protected:
    QWidget* makeView() override;

private:
    QPushButton* m_chooseButton = nullptr;
    QLineEdit* m_buildPathTextField = nullptr;
    QButtonGroup* m_discFormatMatrix = nullptr;
    QButtonGroup* m_videoStandardMatrix = nullptr;
    QButtonGroup* m_pictureShapeMatrix = nullptr;
    int m_dvdPictureShape = 0; // the DVD's choice, kept while HD DVD is shown
    void showPictureShapeForFormat();
};

// Tab identifiers of the encoder settings.
inline const QString VEZI_SDMPEG_TAB_IDENTIFIER = QStringLiteral("VEZI_SDMPEG_TAB_IDENTIFIER");
inline const QString VEZI_HDMPEG_TAB_IDENTIFIER = QStringLiteral("VEZI_HDMPEG_TAB_IDENTIFIER");

class VEZIEncodingPrefsModule : public VEZIPreferencesPane {
public:
    VEZIEncodingPrefsModule();
    ~VEZIEncodingPrefsModule() override;

    QString label() const override;
    QString identifier() const override { return QStringLiteral("VEZIEncodingPrefsModule"); }

    void initializeFromDefaults() override;
    // Commits the encoder settings' staged edits, then stores the mode (which tells the encoding
    // managers to start or stop background encoding).
    void saveChanges() override;
    // Drops the encoder settings' staged edits.
    void cancelChanges() override;
    void changeEncodingModeAction() { didChange(); }
    void _addSettingViewToSelectedTabItem();

    QTabWidget* encoderTabView() const { return m_EncoderTabView; }
    QButtonGroup* encodingModeMatrix() const { return m_encodingModeMatrix; }
    QAVXMPEGSDSettingsModule* sdSettings() const { return m_MPEGSDEncodeSettings.get(); }
    QAVXMPEGHDSettingsModule* hdSettings() const { return m_MPEGHDEncodeSettings.get(); }
    // The tab whose identifier is given; -1 when there is none.
    int tabWithIdentifier(const QString& identifier) const;

protected:
    QWidget* makeView() override;
    void awakeFromNib() override { _addSettingViewToSelectedTabItem(); }

private:
    QTabWidget* m_EncoderTabView = nullptr;
    std::unique_ptr<QAVXMPEGSDSettingsModule> m_MPEGSDEncodeSettings;
    std::unique_ptr<QAVXMPEGHDSettingsModule> m_MPEGHDEncodeSettings;
    QButtonGroup* m_encodingModeMatrix = nullptr;
};

class VEZISlideShowPrefsModule : public VEZIPreferencesPane {
public:
    QString label() const override;
    QString identifier() const override { return QStringLiteral("VEZISlideShowPrefsModule"); }

    void initializeFromDefaults() override;
    void saveChanges() override;
    void setSlideLength() { didChange(); }

    QComboBox* slideDurationPopup() const { return m_SlideDurationPopup; }

protected:
    QWidget* makeView() override;

private:
    QComboBox* m_SlideDurationPopup = nullptr;
};

// The menu canvas's alignment aids. Applying stores the changed settings through their setters, whose
// notifications the open canvases follow, between "MenuRenderHoldOffFlushNotification" and
// "MenuRenderAllowFlushNotification", so that a menu is drawn once for the whole batch.
// The simulator's output: the video-out device a simulation plays to, stored by the device's
// "unlocalizedName" ("** None", or nothing stored, plays in the simulator's own window). The list is
// the media pipeline's, read each time the pane loads; a stored device that is not in it (unplugged)
// shows as the first item and stays stored until the author chooses another.
class VEZISimulatorPrefsModule : public VEZIPreferencesPane {
public:
    QString label() const override;
    QString identifier() const override { return QStringLiteral("VEZISimulatorPrefsModule"); }

    void initializeFromDefaults() override;
    void saveChanges() override;

    // One item per entry of the video-out device list: its "name", its "unlocalizedName" as data.
    QComboBox* videoDevicePopup() const { return m_VideoDevicePopup; }

protected:
    QWidget* makeView() override;

private:
    QComboBox* m_VideoDevicePopup = nullptr;
    int m_loadedIndex = -1;
};

class VEZIAlignmentPrefsModule : public VEZIPreferencesPane {
public:
    QString label() const override;
    QString identifier() const override { return QStringLiteral("VEZIAlignmentPrefsModule"); }

    void initializeFromDefaults() override;
    void saveChanges() override;

    QCheckBox* showRulersCheckBox() const { return m_ShowRulersCheckBox; }
    // Items "Pixels", "Centimeters", "Inches", "Percentage" (the unit's name is the item's data).
    QComboBox* rulerUnitPopup() const { return m_RulerUnitPopup; }
    QCheckBox* centerOriginCheckBox() const { return m_CenterOriginCheckBox; }
    QCheckBox* showGuidesCheckBox() const { return m_ShowGuidesCheckBox; }
    QCheckBox* snapCheckBox() const { return m_SnapCheckBox; }
    // Items for the snap types 0 (edges and centres), 1 (centres) and 2 (edges), in that order.
    QComboBox* snapTypePopup() const { return m_SnapTypePopup; }
    VEZIColorWell* guideColorWell() const { return m_GuideColorWell; }
    QCheckBox* showHelpTagsCheckBox() const { return m_ShowHelpTagsCheckBox; }

protected:
    QWidget* makeView() override;

private:
    QCheckBox* m_ShowRulersCheckBox = nullptr;
    QComboBox* m_RulerUnitPopup = nullptr;
    QCheckBox* m_CenterOriginCheckBox = nullptr;
    QCheckBox* m_ShowGuidesCheckBox = nullptr;
    QCheckBox* m_SnapCheckBox = nullptr;
    QComboBox* m_SnapTypePopup = nullptr;
    VEZIColorWell* m_GuideColorWell = nullptr;
    QCheckBox* m_ShowHelpTagsCheckBox = nullptr;

    // The settings as the pane loaded them: Apply stores only what the author changed here, so a
    // setting changed elsewhere meanwhile (View > Show Rulers) is not put back.
    struct Loaded {
        bool showRulers = true;
        QString unit;
        bool centerOrigin = false;
        bool showGuides = true;
        QColor guideColor;
        bool snap = true;
        int32_t snapType = 0;
        bool showHelpTags = true;
    };
    Loaded m_loaded;
};
