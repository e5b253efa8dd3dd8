// VEZIProject: the project the application shell makes. It adds the bundle path as the user
// interface sees it and, made from it once and kept, the same path with links resolved.
#pragma once

#include "DataObjects/DVDProject.h"

#include <QString>
#include <functional>
#include <memory>

class DVDFileReference;

class VEZIProject : public DVDProject {
public:
    // A new project with its dispatchers under base (a value of getNextProjID).
    static std::shared_ptr<VEZIProject> createEmptyProjectWithProjectBase(DVDOID base);

    // The project of the application's current document; none without one (or before the
    // application's document controller has installed its provider).
    static VEZIProject* currentProject();
    static void setCurrentProjectProvider(std::function<VEZIProject*()> provider);

    // Null until set.
    QString path() const { return m_path; }
    // Also keeps the path with a leading tilde expanded as the absolute path.
    void setPath(const QString& path);
    // The kept absolute path; when there is none, the path with links resolved, computed once.
    QString absolutePath();
    // The last component of the path without its extension.
    QString name() const;
    // The path without its last component.
    QString projectDirectory() const;

    bool needsArchive() const { return false; }
    bool needsRevert() const { return false; }
    DVDFileReference* fileReferenceForPath(const QString&) const { return nullptr; }
    DVDFileReference* fileReferenceForFileName(const QString&) const { return nullptr; }
    DVDFileReference* fileReferenceForPartialPath(const QString&) const { return nullptr; }

private:
    QString m_path;
    QString m_absolutePath;
};
