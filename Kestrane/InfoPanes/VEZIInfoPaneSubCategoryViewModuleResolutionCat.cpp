#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConstantStrings.h"

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QComboBox>
#include <QStandardItemModel>

namespace {

constexpr int32_t kPaneDisplayModeList = 17;

QString resolutionTitle(const QString& resolution)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(resolution, resolution, QStringLiteral("InfoPanes"));
}

} // namespace

void VEZIInspectorSubCategoryViewModule::rebuildResolutionPopup(QComboBox* popup)
{
    if (!popup || !project() || !isValidOID(oid()))
        return;
    VEZIProject& p = *project();
    QString resolution;
    switch (MethodsFromInterfaceLayer(p).getClassID(oid())) {
    case eDVDMenu_CLASSID: resolution = DVDMenuInterface(p).getMenuResolutionString(oid()); break;
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: resolution = DVDTrackInterface(p).getTrackResolutionString(oid()); break;
    default: break;
    }
    if (resolution.isEmpty()) {
        _TSAssertionToLog(TSAssertionObject(this), "rebuildResolutionPopup:", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("resolutionString"));
        resolution = QString();
    }
    const QSignalBlocker quiet(popup);
    DVDDiskInterface disc(p);
    QStringList resolutions;
    if (disc.getDVDStandardVersion() == 1) {
        resolutions << resolution;
    } else {
        const DVDStandard* standard = disc.getDVDStandard();
        const bool ntsc = disc.isNTSC();
        QString sd = ntsc ? QStringLiteral("DVDResolution720x480at2997i") : QStringLiteral("DVDResolution720x576at25i");
        // A narrower SD resolution of the object's own (half or two-thirds width) stands for SD.
        if (standard && !resolution.isEmpty() && standard->sizeOfResolution(resolution).width < standard->sizeOfResolution(sd).width)
            sd = resolution;
        resolutions << sd;
        if (ntsc)
            resolutions << QStringLiteral("DVDResolution720x480at5994p") << QStringLiteral("DVDResolution1280x720at5994p")
                        << QStringLiteral("DVDResolution1440x1080at2997i") << QStringLiteral("DVDResolution1920x1080at2997i");
        else
            resolutions << QStringLiteral("DVDResolution720x576at50p") << QStringLiteral("DVDResolution1280x720at50p")
                        << QStringLiteral("DVDResolution1440x1080at25i") << QStringLiteral("DVDResolution1920x1080at25i");
    }
    popup->clear();
    for (const QString& r : resolutions)
        popup->addItem(r.isEmpty() ? QString() : resolutionTitle(r), r);
}

void VEZIInspectorSubCategoryViewModule::showDisplayModes(QComboBox* popup, bool can4x3, int32_t aspect) const
{
    if (!popup || !project())
        return;
    const QSignalBlocker quiet(popup);
    if (popup->count() == 0)
        if (const auto modes = project()->getChoiceList(kPaneDisplayModeList))
            for (uint32_t i = 0; i < modes->getNumItems(); ++i)
                popup->addItem(modes->getItemName(i),
                               QVariant::fromValue(qulonglong(
                                   DVDVisualContentInterface::aspectRatioFromDisplayMode(modes->getItemValue(i)))));
    const auto itemOf = [popup](int32_t code) { return popup->findData(QVariant::fromValue(qulonglong(code))); };
    if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
        if (QStandardItem* item = model->item(itemOf(DVDVisualContentInterface::kAspect4x3)))
            item->setEnabled(can4x3);
    popup->setCurrentIndex(itemOf(aspect));
}

DVDResolutionSpecPtr VEZIInspectorSubCategoryViewModule::visualResolutionSpec() const
{
    if (!isValidOID(oid()) || !project())
        return nullptr;
    DVDVisualContentInterface visuals(*project());
    const DVDOID visual = visuals.visualObjectIDFor(oid());
    DVDResolutionSpecPtr resolution = isValidOID(visual) ? visuals.getResolutionSpec(visual) : nullptr;
    return resolution ? resolution : visuals.getDefaultResolutionSpec();
}

uint64_t VEZIInspectorSubCategoryViewModule::timePerFrame() const
{
    const DVDResolutionSpecPtr resolution = visualResolutionSpec();
    return resolution ? resolution->dvdTimePerFrame() : 0;
}

DVDOID VEZIInspectorSubCategoryViewModule::ancestorOfClass(int32_t classID) const
{
    if (!oid() || !project())
        return 0;
    const DVDOID ancestor = MethodsFromInterfaceLayer(*project()).getParentIDOfType(oid(), classID);
    return isValidOID(ancestor) ? ancestor : 0;
}
