// Element folders: where themes, styles, shapes, patches, templates, transitions and
// configurations live outside the project, by element kind — stock elements installed with the
// product, custom ones the user makes, and the resources of the program and of this library.
//
// On Linux the user's application-support folder is "$XDG_DATA_HOME/Vantaro" (QStandardPaths'
// generic data location), the machine-wide one "Vantaro" in the first folder of $XDG_DATA_DIRS
// (by default /usr/local/share/Vantaro). The installed-content registry is the property-list file
// "InstalledContent.plist" in the machine-wide folder (docs/formats.md). The operations that name
// an application-support folder create it when it is missing; a folder that cannot be made or
// written shows only as the next candidate being taken (or none).
#pragma once

#include <QString>
#include <cstdint>

class DVDProjectStore;

class DVDPathInterface {
public:
    // An instance answers for one open project, whose bundle path its store keeps.
    DVDPathInterface() = default;
    explicit DVDPathInterface(const DVDProjectStore& store) : m_store(&store) {}

    enum ElementKind : int32_t {
        kBase = 0,
        kConfigurations = 1,
        kShapes = 2,
        kPatches = 3,
        kTemplates = 4,
        kStyles = 5,
        kNimbrel = 6,
        kTransitions = 7,
        kTovarin = 8,
    };

    // The kind's folder name; "" (the base folder itself) for 0 and unknown kinds.
    static QString subPathOfType(int32_t kind);
    // Shapes, templates and styles may live in a folder the user chose.
    static bool userDefinedPathSupportedForType(int32_t kind);

    // The alternate stock / custom path of the preferences with the kind's folder; none when unset.
    static QString userDefinedStockElementsPathForType(int32_t kind);
    static bool userDefinedStockElementsPathExistsForType(int32_t kind);
    static QString userDefinedCustomElementsPathForType(int32_t kind);
    static bool userDefinedCustomElementsPathExistsForType(int32_t kind);

    // The folder of the installed content package with the earliest time stamp, with the kind's
    // folder; none without a registry or a package that names a folder.
    static QString installedStockElementsPathForType(int32_t kind);
    static QString installedContentRegistryPath();

    static QString applicationResourcePath(int32_t kind); // the program's resources
    static QString frameworkResourcePath(int32_t kind);   // this library's resources
    static QString userApplicationSupportPath(int32_t kind);
    static QString localApplicationSupportPath(int32_t kind);
    // The first writable of: the user-defined custom folder (when preferred and the kind allows
    // one), the machine-wide folder, the user's folder; none when none is writable.
    static QString sharedWritablePathForType(int32_t kind, bool userDefinedPathPreferred);

    // The installed stock folder; without one the machine-wide folder (kind 0 taken as 8).
    static QString getFactoryDefaultStockElementsFolderForType(int32_t kind);
    static QString getFactoryDefaultCustomElementsFolderForType(int32_t kind);

    // The local path of a file URL; any other text unchanged.
    static QString _pathStringForURLRepresentation(const QString& text);

    // The resource folder of the project's bundle with the kind's folder; none while the project
    // has no path (or the instance has no project).
    QString projectResourcePath(int32_t kind) const;

private:
    const DVDProjectStore* m_store = nullptr;
};
