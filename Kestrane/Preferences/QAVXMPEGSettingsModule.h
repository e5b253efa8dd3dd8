// The MPEG-2 encoder settings of one codec (standard definition: the DVD-Video standard's codec;
// HD: the HD DVD standard's, whose keys carry the "MPEG2HD" prefix), as a form over the encoding keys
// the encoder reads: bit rate, maximum bit rate, passes (0 constant, 1 one-pass variable, 2 two-pass
// variable), aspect ratio (0 4:3, 1 16:9, 2 each movie's own shape), field order (0 automatic, 1 top first, 2 bottom first),
// motion estimation (0 good, 1 better, 2 best), start timecode and drop frame. The form edits
// through the staged defaults controller, so nothing is stored until the controller is saved.
//
//   QAVXMPEGSDSettingsModule sd(codec, &ownerPane);   // primes the controller with the codec's keys
//   sd.loadInterface();                              // builds sd.view()
//   sd.initializeFromDefaults();
#pragma once

#include "CoreUtils/VEZIUserPreferencesServices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class VEZIPreferencesPane;
class VEZIUserDefaultsController;

class QAVXMPEGSettingsModule {
public:
    QAVXMPEGSettingsModule(const VEZICodecSpecInfo& codec, VEZIPreferencesPane* owner);
    virtual ~QAVXMPEGSettingsModule();
    QAVXMPEGSettingsModule(const QAVXMPEGSettingsModule&) = delete;
    QAVXMPEGSettingsModule& operator=(const QAVXMPEGSettingsModule&) = delete;

    // The name of the form; the window's tab holds the view once it is built.
    virtual QString interfaceName() const = 0;
    bool loadInterface();
    QWidget* view() const { return m_view; }

    void initializeFromDefaults();
    // The controller's save commits the form's values; nothing is left to do here.
    void saveChanges() {}

    const VEZICodecSpecInfo& codec() const { return m_codec; }
    // The key of a root ("EncodingBitrate") for this form's codec.
    QString keyFor(const char* root) const;

    QDoubleSpinBox* bitrateField() const { return m_bitrate; }
    QDoubleSpinBox* maxBitrateField() const { return m_maxBitrate; }
    QComboBox* passPopUp() const { return m_pass; }
    QComboBox* aspectRatioPopUp() const { return m_aspectRatio; }
    QComboBox* fieldOrderPopUp() const { return m_fieldOrder; }
    QComboBox* motionEstimationPopUp() const { return m_motion; }
    QSpinBox* timecodeField() const { return m_timecode; }
    QCheckBox* dropFrameCheckBox() const { return m_dropFrame; }

private:
    void edit(const char* root, const QVariant& value);
    void refreshEnabling();

    VEZICodecSpecInfo m_codec;
    VEZIPreferencesPane* m_owner;
    VEZIUserDefaultsController* m_controller;
    QPointer<QWidget> m_view;
    QDoubleSpinBox* m_bitrate = nullptr;
    QDoubleSpinBox* m_maxBitrate = nullptr;
    QComboBox* m_pass = nullptr;
    QComboBox* m_aspectRatio = nullptr;
    QComboBox* m_fieldOrder = nullptr;
    QComboBox* m_motion = nullptr;
    QSpinBox* m_timecode = nullptr;
    QCheckBox* m_dropFrame = nullptr;
    bool m_refreshing = false;
};

class QAVXMPEGSDSettingsModule : public QAVXMPEGSettingsModule {
public:
    using QAVXMPEGSettingsModule::QAVXMPEGSettingsModule;
    QString interfaceName() const override { return QStringLiteral("QAVXMPEGSDSettingsModule"); }
};

class QAVXMPEGHDSettingsModule : public QAVXMPEGSettingsModule {
public:
    using QAVXMPEGSettingsModule::QAVXMPEGSettingsModule;
    QString interfaceName() const override { return QStringLiteral("QAVXMPEGHDSettingsModule"); }
};
