// The encoder settings of one movie asset, as a sheet the author reads and changes: what the movie
// is (size, rate, shape) and what it becomes on the disc (size, rate it is converted to, aspect
// ratio, letterbox or pillarbox, bit rates, passes, field order, motion estimation, timecode). OK
// writes the changed settings to the asset, which starts its encode over for them.
//
//   VEZIEncodingPrefsAsset::showSettingsPanelForAsset(project, movieID);   // modal; true on OK
//
//   VEZIEncodingPrefsAsset sheet(project, movieID);                        // driven by a test
//   sheet.aspectRatioPopUp()->setCurrentIndex(1);
//   sheet.apply();
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QDialog>

class DVDVimoVideoAsset;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class VEZIProject;

class VEZIEncodingPrefsAsset : public QDialog {
public:
    // False (and nothing shown) for anything but a movie-file video asset.
    static bool showSettingsPanelForAsset(VEZIProject& project, DVDOID asset);

    VEZIEncodingPrefsAsset(VEZIProject& project, DVDOID asset, QWidget* parent = nullptr);
    // The movie the sheet is for; null when the id names none.
    DVDVimoVideoAsset* asset() const;
    // Writes the sheet's settings to the asset; true when any changed.
    bool apply();

    QLabel* sourceLabel() const { return m_source; }
    QLabel* targetLabel() const { return m_target; }
    // Item data: 1 encodes 4:3, 0 16:9.
    QComboBox* aspectRatioPopUp() const { return m_aspect; }
    QDoubleSpinBox* bitrateField() const { return m_bitrate; }
    QDoubleSpinBox* maxBitrateField() const { return m_maxBitrate; }
    QComboBox* passPopUp() const { return m_pass; }
    QComboBox* fieldOrderPopUp() const { return m_fieldOrder; }
    QComboBox* motionEstimationPopUp() const { return m_motion; }
    QLineEdit* timecodeField() const { return m_timecode; }
    QCheckBox* dropFrameCheckBox() const { return m_dropFrame; }

    // "30 fps", "29.97 fps".
    static QString rateText(double framesPerSecond);

private:
    void build(DVDVimoVideoAsset& movie);

    VEZIProject& m_project;
    DVDOID m_asset = 0;
    QLabel* m_source = nullptr;
    QLabel* m_target = nullptr;
    QComboBox* m_aspect = nullptr;
    QDoubleSpinBox* m_bitrate = nullptr;
    QDoubleSpinBox* m_maxBitrate = nullptr;
    QComboBox* m_pass = nullptr;
    QComboBox* m_fieldOrder = nullptr;
    QComboBox* m_motion = nullptr;
    QLineEdit* m_timecode = nullptr;
    QCheckBox* m_dropFrame = nullptr;
};
