// DVDProjectStore: one project's life on disk — its bundle path, reading, loading (through the
// versioned tree builder), saving, backups, the per-user dictionary and the openers marker. The
// project keeps the state flags (saved, loading, post-processing) and the file-format version.
//
//   auto data = DVDProjectStore::readProjectData(path);           // error recorded on failure
//   bool warnOld = false;
//   if (DVDProjectBundle::versionHasChangedEnoughToWarnUser(data ? &*data : nullptr, &warnOld)) ...
//   if (data && store.loadProjectData(path, *data)) ...
//   store.saveProjectData(path);                                  // atomic; error recorded
//
// Failures are recorded in the calling thread's error context (DVDErrorContext) with a text that
// names what failed; a failed save leaves the previously saved files as they were.
#pragma once

#include "DataObjects/DVDBundleMarker.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DVDAssetPathRepair;
class DVDDataObjectTreeBuilder;
class DVDProject;

// Posted with the project as object; user info: the other opener's "User" and "Machine".
inline const QString kDVDProjectOpenedByAnotherUserNotification = QStringLiteral("DVDProjectOpenedByAnotherUser");

class DVDProjectStore : public DVDBundleMarkerDelegate {
public:
    explicit DVDProjectStore(DVDProject& project);
    ~DVDProjectStore() override;

    // ---- Paths ----
    // Makes path the bundle path. A complete bundle is taken as it is; otherwise, when asked, the
    // bundle is completed: the extension "qavproj" is appended when missing and whatever folder or
    // file is missing is created — nothing that exists is removed. False (path cleared) when the
    // bundle is not complete and may not or can't be completed.
    bool setPath(const QString& path, bool createIfNeeded, bool broadcastThisChange);
    QString getPath() const { return m_path; }
    QString getName() const;
    QString getThumbnailPath() const { return m_thumbnailPath; }

    // ---- Reading, loading, saving ----
    // The bundle's top-level dictionary; none with the error recorded (a damaged file is named).
    static std::optional<QVariantMap> readProjectData(const QString& bundle);
    // Builds the disc from dict["Disk"] with the builder of its version, installs it and
    // post-processes it. A version whose converters are not all available, or a
    // "FileFormatVersion" that is no valid version, is refused (error naming the version) before
    // anything is built. Damaged records (a folder's "Children" that is no array, properties of
    // the wrong type...) are left out: the load answers true with a warning recorded that lists
    // what was dropped, and the bundle is marked so that saveProjectData refuses to write over it.
    bool loadProjectData(const QString& bundle, const QVariantMap& dict);
    bool postDiskAssignWithBuilder(DVDDataObjectTreeBuilder* builder);

    // ---- Projects from outside ----
    // A disc item description becomes the project's new, unsaved disc; false (error recorded)
    // when the file can't be read or holds no disc.
    bool importDiskItemDescription(const QString& path);
    // Projects of the first version and of Nimbrel: their formats are not known here, so both
    // answer false with a "cannot import this kind of project" error.
    bool importProjectData(const QString& path);
    bool importNimbrel(const QString& path);
    // 0: the Nimbrel version of a file is not known here.
    static int32_t retrieveNimbrelVersion(const QString& path);
    // Writes "ObjectDataB" atomically (then the per-user data, and renews the marker). Refused
    // (error recorded) onto a bundle that was loaded damaged. A bundle this save creates is
    // removed again when the save fails, and the store keeps its previous path.
    bool saveProjectData(const QString& bundle);
    bool storeToBackupPath(const QString& path);
    // Writes the project's object data into a new bundle at the path (which must not exist) without
    // touching the project: its path, name, saved and dirty flags stay as they are. The bundle records
    // the project's own path, so that media inside the project's bundle are found from the copy.
    bool writeCopyTo(const QString& bundle, QString* error = nullptr) const;
    // Called with the copy's bundle once writeCopyTo has made it, before its data is written: tests
    // stand there for another user who swaps what is at that place. An empty function removes it.
    static void setBeforeCopyDataWriteForTesting(std::function<void(const QString&)> hook);
    bool restoreFromBackupPath(const QString& path);
    // Whether the project was loaded from a damaged bundle (that bundle is then not saved over).
    bool wasLoadedDamaged() const { return !m_damagedOriginal.isEmpty(); }

    // ---- Per-user dictionary ----
    QVariantMap perUserDictionary() const { return m_perUserDict; }
    void setPerUserDictionary(const QVariantMap& dict) { m_perUserDict = dict; }
    QVariant perUserDictionaryObjectForKey(const QString& key) const { return m_perUserDict.value(key); }
    // An invalid value removes the key; an equal value changes nothing.
    void setPerUserDictionaryObject(const QVariant& value, const QString& key);
    void removePerUserDictionaryObjectForKey(const QString& key) { setPerUserDictionaryObject(QVariant(), key); }
    bool shouldArchivePerUserDictionary() const { return !m_perUserDict.isEmpty(); }
    // To "ModuleDataB" of the bundle; false without a path.
    bool savePerUserData();
    bool _savePerUserData(const QString& bundle);

    // ---- Openers marker ----
    void _resetBundleMarker();
    void _freeBundleMarker();
    DVDBundleMarker* bundleMarker() const { return m_marker.get(); }
    // Posts kDVDProjectOpenedByAnotherUserNotification with the marker's first opener as user info.
    void bundleMarkedByAnotherUser(DVDBundleMarker& marker) override;

private:
    DVDProject& m_project;
    QString m_path;
    QString m_thumbnailPath;
    // The shared theme manager was given this store's path (and so exists): the tear-down takes it back.
    bool m_toldThemeManager = false;
    QVariantMap m_perUserDict;
    std::unique_ptr<DVDBundleMarker> m_marker;
    std::unique_ptr<DVDAssetPathRepair> m_pathRepair; // from the load to its post-processing
    QString m_damagedOriginal; // the bundle loaded with damage: never saved over (Save As only)
    // The object data file as this store last read or wrote it: a save over a bundle whose file
    // another program has written since is refused (Save As only), so that neither save is lost
    // without a word.
    struct DiskStamp {
        QString bundle; // cleaned absolute path; empty: nothing known
        qint64 size = -1;
        qint64 modified = -1; // nanoseconds
        quint64 inode = 0;
        bool operator==(const DiskStamp&) const = default;
    };
    static DiskStamp stampOf(const QString& bundle);
    DiskStamp m_stamp;
};
