// The support library's file manager: recursive copy and move with control over owner, group and
// permissions, a delegate that can redirect, re-attribute or observe each copied item, chmod-style
// permission strings and the process's file-creation mask.
//
// A copy reports every failed step: it stops at the first item that cannot be created, written or
// given its attributes and answers NO, and a move removes its source only after the whole copy
// succeeded, so that nothing is ever lost.
//
// Attribute dictionaries use the keys below. Browser information, resource forks and alias files
// do not exist on Linux file systems: there is nothing to copy, and no file is an alias.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>

inline const QString NorvFileOwnerAccountName = QStringLiteral("FileOwnerAccountName");
inline const QString NorvFileGroupOwnerAccountName = QStringLiteral("FileGroupOwnerAccountName");
inline const QString NorvFilePosixPermissions = QStringLiteral("FilePosixPermissions"); // unsigned, low 12 bits
inline const QString NorvFileModificationDate = QStringLiteral("FileModificationDate"); // QDateTime
inline const QString NorvFileType = QStringLiteral("FileType");
inline const QString NorvFileSize = QStringLiteral("FileSize");
inline const QString NorvFileTypeDirectory = QStringLiteral("FileTypeDirectory");
inline const QString NorvFileTypeRegular = QStringLiteral("FileTypeRegular");
inline const QString NorvFileTypeSymbolicLink = QStringLiteral("FileTypeSymbolicLink");
inline const QString NorvFileTypeOther = QStringLiteral("FileTypeUnknown");

class NorvFileManager;

// Each operation has a default that changes nothing, so a delegate overrides only what it needs.
class NorvFileManagerCopyDelegate {
public:
    virtual ~NorvFileManagerCopyDelegate() = default;
    // The destination to use; a null string skips the item (it counts as copied).
    virtual QString destinationPath(const QString& proposed, const QString& sourcePath, const QString& type,
                                    NorvFileManager& fileManager)
    {
        return proposed;
    }
    virtual QVariantMap fileAttributes(const QVariantMap& attributes, const QString& destinationPath,
                                       const QString& sourcePath, const QString& type, NorvFileManager& fileManager)
    {
        return attributes;
    }
    // Told after each item, directories after their contents.
    virtual void didCopyFile(NorvFileManager& fileManager, const QString& type, const QString& sourcePath,
                             const QString& destinationPath)
    {
    }
};

class NorvFileManager {
public:
    virtual ~NorvFileManager() = default;

    static NorvFileManager& defaultManager();
    static void setLogsFileSystemChanges(bool flag);
    static bool logsFileSystemChanges();

    // The process's file-creation mask, read without changing it for other threads.
    static uint32_t currentUmask();
    // The chmod string extended by the mask's group and other bits ("u+rw" with 022: "u+rw,g-w,o-w").
    static QString chmodStringByAppendingUmask(const QString& chmodString);
    static uint32_t permissionsByApplyingUmask(uint32_t permissions, bool addUserPrivileges);

    // ---- plain file-manager operations ----
    QVariantMap fileAttributesAtPath(const QString& path, bool traverseLink) const; // empty when missing
    // Applies owner, group, permissions and modification date, in that order; NO on the first failure.
    virtual bool changeFileAttributes(const QVariantMap& attributes, const QString& path);
    bool linkPath(const QString& source, const QString& destination);
    bool copyPath(const QString& source, const QString& destination);
    bool movePath(const QString& source, const QString& destination);
    bool removeFileAtPath(const QString& path); // recursive, does not follow links
    bool createDirectoryAtPath(const QString& path, const QVariantMap& attributes);
    bool createFileAtPath(const QString& path, const QByteArray& contents, const QVariantMap& attributes);
    bool createSymbolicLinkAtPath(const QString& path, const QString& pathContent);
    QString pathContentOfSymbolicLinkAtPath(const QString& path) const;
    bool fileExistsAtPath(const QString& path, bool* isDirectory = nullptr) const;
    QStringList directoryContentsAtPath(const QString& path) const;

    // ---- additions ----
    bool createDirectoryAtPath(const QString& path, const QVariantMap& attributes, bool recurse);
    bool isDirectoryAtPath(const QString& path, bool traverseLink) const;
    // The bits after applying a chmod string (symbolic or octal); the bits unchanged when it does
    // not parse.
    uint32_t posixPermissionsByApplyingChmodString(const QString& chmodString, uint32_t permissions) const;
    bool copyOwnerGroupAndPermissionsFromPath(const QString& source, const QString& destination);
    bool copyVistrelInfoFromPath(const QString& source, const QString& destination);
    bool copyResourceForkFromPath(const QString& source, const QString& destination);

    bool copyPath(const QString& source, const QString& destination, NorvFileManagerCopyDelegate* delegate,
                  const QString& ownerName, const QString& groupName, const QString& chmodString,
                  bool preserveVistrelInfo, bool preserveResourceForks);
    bool copyPath(const QString& source, const QString& destination, NorvFileManagerCopyDelegate* delegate,
                  const QString& ownerName, const QString& groupName, const QString& chmodString);
    bool copyPath(const QString& source, const QString& destination, NorvFileManagerCopyDelegate* delegate);
    bool movePath(const QString& source, const QString& destination, NorvFileManagerCopyDelegate* delegate,
                  const QString& ownerName, const QString& groupName, const QString& chmodString,
                  bool preserveVistrelInfo, bool preserveResourceForks);
    bool movePath(const QString& source, const QString& destination, NorvFileManagerCopyDelegate* delegate,
                  const QString& ownerName, const QString& groupName, const QString& chmodString);
    bool movePath(const QString& source, const QString& destination, NorvFileManagerCopyDelegate* delegate);

    bool changeOwnerName(const QString& ownerName, const QString& groupName, const QString& chmodString,
                         const QString& path);
    bool isAliasFileAtPath(const QString& path) const;
    QString pathContentOfAliasAtPath(const QString& path) const;

private:
    bool _copyPath(const QString& source, const QString& destination, NorvFileManagerCopyDelegate* delegate,
                   const QString& ownerName, const QString& groupName, const QString& chmodString,
                   bool preserveVistrelInfo, bool preserveResourceForks);
    bool applyAttributes(const QVariantMap& attributes, const QString& path, bool ownershipRequired);
};

// The parsed form of a chmod string, applied to permission bits (the BSD setmode/getmode pair).
// Without a "who", + - and = act on the bits that the file-creation mask allows.

uint32_t NorvApplyChmodString(const QString& chmodString, uint32_t permissions, bool isDirectory, bool* ok);
