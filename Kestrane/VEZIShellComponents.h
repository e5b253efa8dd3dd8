// What the project document needs from the parts of the shell that are made elsewhere: the
// workspace window module, the shared inspector and theme palette, the simulator's window state,
// the workspace templates, the project importers and the asset import. The application installs
// the real ones; until they exist the defaults below stand in (no windows; importers that say
// plainly that they are not available), and tests install doubles.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class VEZIProject;
class VEZIProjectDocument;

// A module whose windows are kept in the per-user "Configurations".
class VEZIConfigurableModule {
public:
    virtual ~VEZIConfigurableModule() = default;
    virtual QVariantMap configurationDictionary() = 0;
    virtual void applyConfigurationDictionary(const QVariantMap& dict) = 0;
    virtual void orderOutWindows() {}
};

// The project's workspace window module.
class VEZIWorkspace : public VEZIConfigurableModule {
public:
    virtual void setDocumentEdited(bool edited) = 0;
    // The project's name, shown as the window's title (with the mark of unsaved changes).
    virtual void setDocumentTitle(const QString& name) {}
    // Made key and ordered front when its window is neither visible nor minimised.
    virtual void orderFrontIfNeeded() = 0;
};

// A workspace template: its configuration array and whether its windows are fitted to the screen.
struct VEZIWorkspaceTemplateState {
    QVariantList configurations;
    bool isAutolayout = false;
};

class VEZIShellComponents {
public:
    virtual ~VEZIShellComponents() = default;

    virtual std::unique_ptr<VEZIWorkspace> makeWorkspace(const QVariantMap& configuration, VEZIProjectDocument& document);
    virtual VEZIConfigurableModule* sharedInspector() { return nullptr; }
    virtual VEZIConfigurableModule* sharedThemePalette() { return nullptr; }
    virtual VEZIConfigurableModule* simulator() { return nullptr; }
    // The theme palette and the application delegate follow the open project (none: closed).
    virtual void setProject(VEZIProject* project) {}

    // The default workspace template, made when asked and missing; none without one.
    virtual std::unique_ptr<VEZIWorkspaceTemplateState> defaultWorkspaceTemplate(bool createIfNeeded);
    virtual void saveDefaultWorkspaceTemplate(const VEZIWorkspaceTemplateState& state) {}
    // Whether the first-launch question was cancelled: the program is quitting and makes no project.
    virtual bool firstLaunchCancelled() { return false; }
    virtual bool autosizesTemplates() { return false; }
    // Fits the visible windows of a freshly applied auto-layout template to the screen.
    virtual void fitWindowsToScreen();
    virtual bool applicationIsHidden() { return false; }

    // ---- Reading other project kinds and importing files (errors go to the error context) ----
    // The major version of a Nimbrel project file; 0 when it cannot be read.
    virtual uint32_t retrieveNimbrelVersion(VEZIProject& project, const QString& path);
    virtual bool importProjectData(VEZIProject& project, const QString& path);
    virtual bool importNimbrel(VEZIProject& project, const QString& path);
    virtual bool importDiskItemDescription(VEZIProject& project, const QString& path);
    // A new asset for the file in the project's main asset folder.
    virtual bool newAssetInMainFolder(VEZIProject& project, const QString& path, DVDOID* assetID1, DVDOID* assetID2);

    static VEZIShellComponents& shared();
    // None puts the stand-ins back.
    static void setShared(std::shared_ptr<VEZIShellComponents> components);
};
