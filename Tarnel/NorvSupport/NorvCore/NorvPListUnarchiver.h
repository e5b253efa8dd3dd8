// Rebuilds the object graph of an archive written by NorvPListArchiver: starting at the root, it
// makes each object of the class its record names (or a substitute or fallback class), reads its
// values through the archive bindings, resolves references by id text, and finally wakes every
// object it made.
//
// Archives are outside input. Classes come only from the closed registry of NorvClass: a name that
// no archivable class registered raises NorvInvalidObjectPListArchiveException, as do records that
// are not dictionaries and graphs nested deeper than the unarchiver allows.
#pragma once

#include "NorvSupport/NorvCore/NorvObject.h"
#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"

#include <QHash>
#include <QVariantMap>
#include <optional>

inline const QString NorvInvalidObjectPListArchiveException = QStringLiteral("NorvInvalidObjectPListArchiveException");
inline const QString NorvUnarchiverDidFinishUnarchivingNotification =
    QStringLiteral("NorvUnarchiverDidFinishUnarchivingNotification");

class NorvPListUnarchiver;

class NorvPListUnarchiverDelegate {
public:
    virtual ~NorvPListUnarchiverDelegate() = default;
    // False stops decodeRootObject before anything is read.
    virtual bool checkVersion(uint32_t archivedVersion, NorvPListUnarchiver& unarchiver) { return true; }
};

class NorvPListUnarchiver {
public:
    explicit NorvPListUnarchiver(const QVariant& plistArchive = QVariantMap(), const QVariant& userSettings = QVariant(),
                                 const QVariant& contextInfo = QVariant());
    NorvPListUnarchiver(const NorvPListUnarchiver&) = delete;
    NorvPListUnarchiver& operator=(const NorvPListUnarchiver&) = delete;

    static NorvObjectPtr unarchivedRootObjectFromPListArchive(const QVariant& plistArchive,
                                                              const QVariant& userSettings = QVariant(),
                                                              const QVariant& contextInfo = QVariant());

    NorvObjectPtr decodeRootObject();
    const NorvObjectPtr& rootObject() const { return _rootObject; }
    const std::optional<QVariantMap>& userSettings() const { return _userSettingsTable; }
    const std::optional<QVariantMap>& contextInfo() const { return _contextInfo; }
    uint32_t archivedObjectVersion() const { return _archivedObjectVersion; }
    bool didUseFallbackClass() const { return _didUseFallbackClass; }
    NorvPListUnarchiverDelegate* delegate() const { return _delegate; }
    void setDelegate(NorvPListUnarchiverDelegate* delegate) { _delegate = delegate; }

    // Class-name substitutions: process-wide, and this unarchiver's own (applied after).
    static void setClassNameDecodedForArchiveClassName(const QString& trueClassName, const QString& archiveClassName);
    static QString classNameDecodedForArchiveClassName(const QString& archiveClassName);
    void setInstanceClassNameDecodedForArchiveClassName(const QString& trueClassName, const QString& archiveClassName);
    QString instanceClassNameDecodedForArchiveClassName(const QString& archiveClassName) const;

    QVariant valueForKey(const QString& key) const;
    bool hasValueForKey(const QString& key) const;

    bool decodeBooleanForKey(const QString& key) const;
    uint16_t decodeCharacterForKey(const QString& key) const;
    int32_t decodeIntegerForKey(const QString& key) const;
    float decodeFloatForKey(const QString& key) const;
    double decodeDoubleForKey(const QString& key) const;
    NorvRange decodeRangeForKey(const QString& key) const;
    NorvObjectPtr decodeObjectForKey(const QString& key);
    QVariant decodeMutableObjectArrayForKey(const QString& key);      // invalid when missing
    QVariant decodeMutableObjectDictionaryForKey(const QString& key); // invalid when missing
    QVariant decodeStringForKey(const QString& key) const;
    QVariant decodeNumberForKey(const QString& key) const;
    QVariant decodeMutablePListArrayForKey(const QString& key) const;
    QVariant decodeMutablePListDictionaryForKey(const QString& key) const;

    // Calls the operation chosen by the bindings; an invalid QVariant for nothing.
    QVariant performDecode(NorvArchiveOp op, const QString& key);

    NorvObjectPtr _unarchiveObjectWithGlobalIDHexString(const QVariant& globalIDHexString);

private:
    bool checkRecord(const QString& key, const char* function) const;
    const QVariant* lookup(const QString& key) const;
    QVariant convertObjects(const QVariant& value);
    QString substitute(const QString& name) const;
    const NorvClass* classForName(const QString& name) const;

    QVariantMap _archiveDictionary;
    QVariantMap _classTable;
    QVariantMap _objectTable;
    std::optional<QVariantMap> _userSettingsTable;
    std::optional<QVariantMap> _contextInfo;
    NorvObjectPtr _rootObject;
    uint32_t _archivedObjectVersion = 0;
    bool _didUseFallbackClass = false;
    const QVariantMap* _currentArchiveDict = nullptr;
    QHash<QString, QString> _substituteClassNames;
    QHash<QString, NorvObjectPtr> _unarchivedObjects;
    NorvPListUnarchiverDelegate* _delegate = nullptr;
    int _depth = 0;
};
