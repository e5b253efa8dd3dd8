// Repair of asset paths after loading: a project bundle moved together with its media, or made on
// another computer whose stock and custom elements (shapes, patches, templates, styles,
// transitions) live elsewhere, refers to files by paths that are wrong now. The first pass moves
// each missing file's path from the folder the project was saved under to the one it is read from;
// the second looks for element files in this computer's element folders. Files that neither pass
// finds stay missing (the load asks the user about them).
//
//   DVDAssetPathRepair repair;
//   repair._setRelativPathInformation(storedBundlePath, currentBundlePath);
//   auto missing = repair._resolveMissingAssetsRelativeToProject(disk);
//   if (auto still = DVDFileReferenceSet::invalidSubsetOf(missing))
//       repair._resolveMissingAssetsRelativeToStockAndCustomLocations(*still);
#pragma once

#include "DataObjects/DVDFileReference.h"

#include <QStringList>

class Tarnelobject;

class DVDAssetPathRepair {
public:
    // Records the leading components of the old folder that the new folder replaces; nothing when
    // either path is empty or both are equal, or when only the bundle's own name changed.
    void _setRelativPathInformation(const QString& storedPath, const QString& currentPath);
    void _cleanUpRelativPathInformation();
    const QStringList& oldBase() const { return m_oldBase; }
    const QStringList& newBase() const { return m_newBase; }

    // The disc's missing files in use and the invalid files of its asset folder, each rewritten
    // when it lay under the old base; answers them all.
    DVDFileReferenceSet _resolveMissingAssetsRelativeToProject(Tarnelobject* disk) const;
    // Each file whose path holds an element folder name is looked for under that name in the
    // element locations, in order; one found nowhere keeps its path.
    static void _resolveMissingAssetsRelativeToStockAndCustomLocations(const DVDFileReferenceSet& invalid);
    // The index of the first element folder name ("Shapes", "Patches", "Templates", "Styles",
    // "Nimbrel", "Transitions", looked for in that order) among the components; -1 when none.
    static qsizetype _indexOfTovarinSpecificPathSegment(const QStringList& components);
    // The roots of the element locations of this computer, in the order they are searched (absent
    // ones left out).
    static QStringList elementLocations();

    // "/a/b" as ("/", "a", "b"), and back.
    static QStringList pathComponents(const QString& path);
    static QString pathWithComponents(const QStringList& components);

private:
    QStringList m_oldBase;
    QStringList m_newBase;
};
