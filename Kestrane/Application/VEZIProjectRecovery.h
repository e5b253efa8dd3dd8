// Recovery copies of edited projects. While a project has changes that are not saved, a copy of its
// object data is written every "AutosaveInterval" seconds (60 when unset) into the program's cache
// folder ($XDG_CACHE_HOME/Vantaro/Recovery), never into or beside the author's own bundle. A copy is
// written as a new bundle under a temporary name and renamed into place, so a crash during the write
// leaves the previous copy whole. Saving or closing the project, or quitting, removes its copy; a copy
// that is still there at the next launch was left by a program that did not end normally, and the
// author is offered to open it. The opened copy is an edited, unsaved project under the original
// project's name: the author's file changes only when they save it.
//
// The folder is the program's own or it is not used (a log line says why): $XDG_CACHE_HOME/Vantaro and
// its Recovery folder must be real folders, not links, of the effective user; Recovery is made 0700 on
// the opened folder, never through a link. Only entries under the names the program gives ("<pid>-<n>"
// with ".plist", ".qavproj", ".new.qavproj", ".old.qavproj") are read or removed: descriptions that are
// regular files and bundles that are folders of the user's, removed without following any link inside;
// a link under one of those names is removed as a name, never followed, and a description is written
// over such a link, not through it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <map>

class VEZIProjectDocument;

class VEZIProjectRecovery : public QObject {
public:
    VEZIProjectRecovery();
    ~VEZIProjectRecovery() override;

    // The program's one instance while it runs (none in a process that made none).
    static VEZIProjectRecovery* shared();

    // The folder that holds the copies.
    static QString folder();

    // Starts the periodic copies.
    void start();
    // Writes a copy of every edited project whose state changed since its last copy; removes the
    // copies of projects that have no unsaved changes any more.
    void autosaveNow();
    // The document was saved or is closing: its copy goes.
    void forget(const VEZIProjectDocument* document);
    // Removes the copies of this program's documents (a normal quit).
    void removeOwnCopies();

    // Copies left by a program that is no longer running are offered one by one; answers whether
    // one was opened.
    bool offerRecoveredProjects();

private:
    struct Entry {
        QString name;      // the copy's bundle and its description share the name
        QVariant lastData; // what the last copy held
    };
    bool writeCopy(VEZIProjectDocument* document, Entry& entry);
    void removeEntry(const QString& name);
    // Whether the recovery folder is the program's own (see the top of this file), made first when
    // asked; the first refusal for a reason is logged.
    bool useFolder(bool make);

    QTimer m_timer;
    std::map<const VEZIProjectDocument*, Entry> m_entries;
    int m_serial = 0;
    QString m_refused; // why the folder was last refused
};
