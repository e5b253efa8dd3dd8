// Helpers for the preference pop-ups that more than one window shows: the simulation video device
// that is actually there, and the pop-up of the simulator's output resolutions.
//
//   const QString device = VEZIPreferencesHelper::getValidDefaultSimulationVideoDevice();   // none: the window
//   VEZIPreferencesHelper::populateSimulatorResolutionPopup(popup, "SimulatorResolution_SD");
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QComboBox;

class VEZIPreferencesHelper {
public:
    // The resolution strings the simulator offers, in the pop-up's order.
    static const QStringList& simulatorResolutions();
    // The "SimulationVideoDevice" preference when the video-out device list holds it (by its
    // unlocalised name) and it is not the "None" pseudo device; none otherwise.
    static QString getValidDefaultSimulationVideoDevice();
    // Fills the pop-up with the simulator resolutions (localised names, the resolution strings as
    // the items' data) and selects the default item (the first when the default is not among them).
    static void populateSimulatorResolutionPopup(QComboBox* popup, const QString& defaultItemString);
    // Fills the pop-up with the disc languages the model knows (their names, each item's data its
    // two-letter language code as a number, 0x656e for "en") and selects the item titled
    // defaultItemString, the first when none is.
    static void populateLanguageMenuForPopup(QComboBox* popup, const QString& defaultItemString = {});

    // Where the device list comes from (the media pipeline's unless set; none puts it back).
    using DeviceListProvider = std::function<QVariantList()>;
    static void setVideoOutDeviceListProvider(DeviceListProvider provider);
    static QVariantList videoOutDeviceList();
};
