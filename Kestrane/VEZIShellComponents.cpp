#include "VEZIShellComponents.h"

#include "Modules/QAVModule.h"
#include "VEZIWindowFitting.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"

namespace {
std::shared_ptr<VEZIShellComponents>& installed()
{
    static std::shared_ptr<VEZIShellComponents> components;
    return components;
}

QString errorMessage(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("ErrorMessages"));
}

bool notAvailable()
{
    DVDProjectBundle::recordError(errorMessage(QStringLiteral("ImporterNotAvailable")));
    return false;
}
} // namespace

VEZIShellComponents& VEZIShellComponents::shared()
{
    static VEZIShellComponents standard;
    return installed() ? *installed() : standard;
}

void VEZIShellComponents::setShared(std::shared_ptr<VEZIShellComponents> components)
{
    installed() = std::move(components);
}

std::unique_ptr<VEZIWorkspace> VEZIShellComponents::makeWorkspace(const QVariantMap&, VEZIProjectDocument&)
{
    return nullptr;
}

void VEZIShellComponents::fitWindowsToScreen()
{
    VEZIFitWindowsToScreen(QAVModule::visibleWindowsPostConfiguration());
}

std::unique_ptr<VEZIWorkspaceTemplateState> VEZIShellComponents::defaultWorkspaceTemplate(bool)
{
    return nullptr;
}

uint32_t VEZIShellComponents::retrieveNimbrelVersion(VEZIProject&, const QString&)
{
    return 0;
}

bool VEZIShellComponents::importProjectData(VEZIProject&, const QString&)
{
    return notAvailable();
}

bool VEZIShellComponents::importNimbrel(VEZIProject&, const QString&)
{
    return notAvailable();
}

bool VEZIShellComponents::importDiskItemDescription(VEZIProject&, const QString&)
{
    return notAvailable();
}

bool VEZIShellComponents::newAssetInMainFolder(VEZIProject& project, const QString& path, DVDOID* assetID1,
                                               DVDOID* assetID2)
{
    DVDOID first = 0, second = 0;
    if (Tarnelobject* folder = project.getMainAssetArray())
        MethodsFromInterfaceLayer(project).sendAddAsset(folder->getID(), path, &first, &second);
    if (assetID1)
        *assetID1 = first;
    if (assetID2)
        *assetID2 = second;
    if (first == 0 || first == ~DVDOID(0)) {
        DVDProjectBundle::recordError(errorMessage(QStringLiteral("AssetNotAdded")));
        return false;
    }
    return true;
}
