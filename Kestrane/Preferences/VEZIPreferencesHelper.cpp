#include "Preferences/VEZIPreferencesHelper.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDProjectChoiceLists.h"
#include "Runtime/Bundle.h"

#include <QComboBox>

namespace {

// The pseudo device that stands for no device.
const QString kPreferencesHelperNoDevice = QStringLiteral("** None");

VEZIPreferencesHelper::DeviceListProvider& preferencesHelperDeviceListProvider()
{
    static VEZIPreferencesHelper::DeviceListProvider provider;
    return provider;
}

QString preferencesHelperText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("Simulator"));
}

} // namespace

const QStringList& VEZIPreferencesHelper::simulatorResolutions()
{
    static const QStringList resolutions{QStringLiteral("SimulatorResolution_SD"),
                                         QStringLiteral("SimulatorResolution_HD_720"),
                                         QStringLiteral("SimulatorResolution_HD_1080")};
    return resolutions;
}

void VEZIPreferencesHelper::setVideoOutDeviceListProvider(DeviceListProvider provider)
{
    preferencesHelperDeviceListProvider() = std::move(provider);
}

QVariantList VEZIPreferencesHelper::videoOutDeviceList()
{
    if (const DeviceListProvider& provider = preferencesHelperDeviceListProvider())
        return provider();
    return QAVMediaPipeline::videoOutDeviceList();
}

QString VEZIPreferencesHelper::getValidDefaultSimulationVideoDevice()
{
    const QString device = VEZIUserPreferences().getDefaultSimulationVideoDevice();
    if (device.isEmpty() || device == kPreferencesHelperNoDevice)
        return QString();
    for (const QVariant& entry : videoOutDeviceList())
        if (entry.toMap().value(QStringLiteral("unlocalizedName")).toString() == device)
            return device;
    return QString();
}

void VEZIPreferencesHelper::populateLanguageMenuForPopup(QComboBox* popup, const QString& defaultItemString)
{
    if (!popup)
        return;
    const QSignalBlocker quiet(popup);
    popup->clear();
    const std::shared_ptr<DVDChoiceList> languages = DVDCreateTempChoiceListForLanguage();
    for (uint32_t i = 0; languages && i < languages->getNumItems(); ++i)
        if (!languages->isSeparator(i))
            popup->addItem(languages->getItemName(i), QVariant::fromValue(uint32_t(languages->getItemValue(i))));
    const int index = defaultItemString.isEmpty() ? -1 : popup->findText(defaultItemString);
    popup->setCurrentIndex(index < 0 ? 0 : index);
}

void VEZIPreferencesHelper::populateSimulatorResolutionPopup(QComboBox* popup, const QString& defaultItemString)
{
    if (!popup)
        return;
    const QSignalBlocker quiet(popup);
    popup->clear();
    for (const QString& resolution : simulatorResolutions())
        popup->addItem(preferencesHelperText(resolution), resolution);
    const int index = popup->findData(defaultItemString);
    popup->setCurrentIndex(index < 0 ? 0 : index);
}
