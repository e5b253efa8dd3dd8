// The project bundle on disk: a folder "<name>.qavproj" holding
//
//   Contents/PkgInfo                      "qavPqavX" (8 bytes, no line end)
//   Contents/Resources/Thumbnails, MPEG, Audio, Menu, Overlay, Picture, Temp   (folders)
//   Contents/Resources/ObjectDataB        the object data, a binary property list
//                                         {"Disk": disc record, "Path", "FileFormatVersion": 203}
//   Contents/Resources/ModuleDataB        the per-user dictionary (binary property list; a 0-byte
//                                         file when the dictionary is empty)
//   Contents/Resources/ObjectData, ModuleData    the same under older names; read, never written
//   Contents/Resources/Openers.plist      XML {"Openers": [{"User", "Machine"}]}
//   Contents/Resources/Styles, Templates  embedded styles and templates
//
// Every data file is written through a temporary file in its folder and a rename, so a failed
// save (full disk, read-only folder) leaves the previous file as it was; a file of the bundle is
// written only inside the bundle, never through a link (writeBundleFile). Completing a bundle only
// ever creates what is missing; it never removes anything.
#pragma once

#include "Runtime/FileAccess.h"
#include "Runtime/PropertyList.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <optional>

class DVDProjectBundle {
public:
    static constexpr uint32_t kCurrentFileFormatVersion = 203;
    static inline const QString kExtension = QStringLiteral("qavproj");
    static inline const QByteArray kPkgInfo = QByteArrayLiteral("qavPqavX");
    static inline const QString kObjectDataB = QStringLiteral("ObjectDataB");
    static inline const QString kObjectData = QStringLiteral("ObjectData");
    static inline const QString kModuleDataB = QStringLiteral("ModuleDataB");
    static inline const QString kModuleData = QStringLiteral("ModuleData");
    static inline const QString kOpenersFile = QStringLiteral("Openers.plist");
    static inline const QString kDiskKey = QStringLiteral("Disk");
    static inline const QString kPathKey = QStringLiteral("Path");
    static inline const QString kFileFormatVersionKey = QStringLiteral("FileFormatVersion");

    // ---- File-format versions ----
    static uint32_t currentFileFormatVersion() { return kCurrentFileFormatVersion; }
    static void insertFileFormatVersionInto(QVariantMap& dict);
    // 0 when missing (or not a number).
    static uint32_t getFileFormatVersionFrom(const QVariantMap& dict);
    // The version when it is one this program can stand behind: missing (0), or a whole number
    // that is 0 or from 200 up to the largest unsigned 32-bit value (above 203: a newer program's).
    // None for anything else ("abc", -1, 150, 203.5, 2^63-1), which must not be read as 0 and
    // converted.
    static std::optional<uint32_t> validFileFormatVersionFrom(const QVariantMap& dict);
    // The localised refusal of dict's version, naming the value found.
    static QString invalidVersionText(const QVariantMap& dict);
    // No dictionary: false, *isOld untouched. Newer than 203: true, *isOld untouched. 201 or older
    // (a missing version included): false and *isOld = true. Otherwise false.
    static bool versionHasChangedEnoughToWarnUser(const QVariantMap* dict, bool* isOldEnoughToWarnUser);

    // ---- Names ----
    // The bundle name without extension in upper case, keeping A-Z, 0-9 and "_", a space as "_",
    // at most 32 characters; the localised default disc name when nothing is left.
    static QString createDiskNameFromPath(const QString& path);
    static QString defaultDiscName();
    // The last path component without its extension; none for an empty path.
    static QString nameOfBundle(const QString& path);

    // ---- Layout ----
    static QString contentsPath(const QString& bundle);
    static QString resourcePath(const QString& bundle);
    static QString resourceItemPath(const QString& bundle, const QString& item);
    static QString thumbnailPath(const QString& bundle) { return resourceItemPath(bundle, QStringLiteral("Thumbnails")); }
    // The folders of the resource folder that a complete bundle has.
    static const QStringList& standardFolders();
    // PkgInfo, the resource folder and the standard folders exist.
    static bool isCompleteBundle(const QString& bundle);
    // Creates the bundle folder and whatever of PkgInfo, the resource folder and the standard folders
    // is missing; removes nothing. False (error filled) when a step failed.
    static bool completeBundle(const QString& bundle, QString* error = nullptr);

    // ---- Object data ----
    // The top-level dictionary: "ObjectDataB", else "ObjectData". None when neither exists (error:
    // the localised "InvalidProjectFileFormat"), the file is no regular file or is damaged (error
    // names the file), or its "FileFormatVersion" is not a valid version (see above).
    static std::optional<QVariantMap> readProjectData(const QString& bundle, QString* error = nullptr);
    // Writes "ObjectDataB" atomically as a binary property list: on the disk, and under its name,
    // when the call answers. The same in two steps: the bytes, then their write.
    static bool writeProjectData(const QString& bundle, const QVariantMap& dict, QString* error = nullptr);
    static std::optional<QByteArray> projectDataBytes(const QVariantMap& dict, QString* error = nullptr);
    static bool writeProjectDataBytes(const QString& bundle, const QByteArray& data, QString* error = nullptr);

    // ---- Per-user data ----
    // "ModuleDataB" when "ObjectDataB" exists, else "ModuleData" when "ObjectData" exists; none.
    static QString perUserDataPathForReading(const QString& bundle);
    // None when the file is missing, empty, unreadable or no dictionary.
    static std::optional<QVariantMap> readPerUserData(const QString& file);
    // "ModuleDataB" of the bundle, atomically: an empty dictionary leaves a 0-byte file, else a binary
    // property list.
    static bool writePerUserData(const QString& bundle, const QVariantMap& dict, QString* error = nullptr);

    // ---- Writing inside the bundle ----
    // "Contents/Resources/<item>", the name of a resource item relative to the bundle.
    static QString resourceItemName(const QString& item);
    // Every file of the bundle is written through these: atomically, and only inside the bundle. A
    // link in the bundle is never followed: a link (or FIFO, or device) under the file's name is
    // replaced by the regular file, a linked folder on the way ("Contents" linked elsewhere) refuses
    // the write with the reason, and so does a folder under the file's name. Temporaries of the same
    // file left by a write that was killed are removed. `sync` is what the write waits for (the
    // data before the rename by default; the object data also the rename; caches and markers nothing).
    static bool writeBundleFile(const QString& bundle, const QString& relative, const QByteArray& data,
                                QString* error = nullptr, Platform::WriteSync sync = Platform::WriteSync::File);
    static bool writeBundlePropertyList(const QString& bundle, const QString& relative, const QVariant& plist,
                                        Platform::PropertyListFormat format, QString* error = nullptr,
                                        Platform::WriteSync sync = Platform::WriteSync::File);

    // ---- Copies ----
    // Backup and restore: creates the destination's missing bundle, "Contents" and "Resources"
    // folders, then copies "ObjectData" and "ModuleData" when the source has both, and
    // "ObjectDataB" and "ModuleDataB" when it has both. Each file is copied to a temporary file and
    // renamed over the old one, so a failed copy leaves the old file.
    static bool copyDataFiles(const QString& source, const QString& destination, QString* error = nullptr);
    // "Styles" and "Templates" of the old bundle's resource folder into the new one's (replacing
    // what is there). True without copying when an argument, bundle or resource folder is missing
    // (reported through the assertion log); false at the first failing copy.
    static bool copyEmbeddedResources(const QString& oldBundle, const QString& newBundle);

    // ---- Errors ----
    // The localised text of key in the table "ErrorMessages".
    static QString errorText(const QString& key);
    // Records an error with the text in the calling thread's error context.
    static void recordError(const QString& text);
};
