// Turns a graph of archivable objects into one property list: a dictionary in which every object is
// a record keyed by its global id's text, and every reference between objects is that text. Values
// that belong to the user rather than to the document go into a second dictionary of the same shape.
//
// Archive: "archiveVersion" = "1"; "classes" = {} (always empty); "objectVersion" (only when the
// delegate gives one); "objects" = { id text = record }; "rootObject" = id text or "nil". A record
// holds "isa", "fallbackIsa" where it differs, and each written key under its archive name.
#pragma once

#include "NorvSupport/NorvCore/NorvObject.h"
#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"

#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <optional>

class NorvPListArchiver;

class NorvPListArchiverDelegate {
public:
    virtual ~NorvPListArchiverDelegate() = default;
    // The version of the object model that writes the archive; nothing to leave it out.
    virtual std::optional<uint32_t> currentVersionNumberForPListArchiver(const NorvPListArchiver&) { return std::nullopt; }
};

class NorvPListArchiver {
public:
    // The whole graph and the user settings are written here.
    explicit NorvPListArchiver(const NorvObjectPtr& rootObject = nullptr, NorvPListArchiverDelegate* delegate = nullptr);
    NorvPListArchiver(const NorvPListArchiver&) = delete;
    NorvPListArchiver& operator=(const NorvPListArchiver&) = delete;

    // The archive alone; the user settings are dropped.
    static QVariantMap plistArchiveWithRootObject(const NorvObjectPtr& rootObject,
                                                  NorvPListArchiverDelegate* delegate = nullptr);

    const QVariantMap& plistArchive() const { return _archiveDictionary; }
    // Nothing when no written object's class has user keys.
    const std::optional<QVariantMap>& userSettings() const { return _userSettings; }
    NorvPListArchiverDelegate* delegate() const { return _delegate; }
    void setDelegate(NorvPListArchiverDelegate* delegate) { _delegate = delegate; }

    // ---- encode operations: one entry of the current record each ----
    void encodeBoolean(bool value, const QString& key);
    void encodeCharacter(uint16_t value, const QString& key);
    void encodeInteger(int32_t value, const QString& key);
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);
    void encodeRange(NorvRange value, const QString& key);
    void encodeValue(const QVariant& value, const QString& key);
    void encodeString(const QString& value, const QString& key);       // null: the empty string
    void encodePListArray(const QVariant& value, const QString& key);  // invalid: an empty array
    void encodePListDictionary(const QVariant& value, const QString& key);
    void encodeObject(const NorvObjectPtr& object, const QString& key); // null: "nil"
    void encodeObjectArray(const QVariant& array, const QString& key);
    void encodeObjectDictionary(const QVariant& dictionary, const QString& key);
    // Weak references write the id text without writing the object: they resolve when the object
    // is archived through another path, and read back as nothing otherwise.
    void encodeObjectWeakly(const NorvObjectPtr& object, const QString& key);
    void encodeObjectArrayWeakly(const QVariant& array, const QString& key);
    void encodeObjectDictionaryWeakly(const QVariant& dictionary, const QString& key);

    // Calls the operation for a value chosen by the bindings.
    void performEncode(NorvArchiveOp op, const QVariant& value, const QString& key, bool weakly);

    QString _archiveObject(const NorvObjectPtr& object);
    QString _archiveUserObject(const NorvObjectPtr& object);
    QVariantList _createPListArrayForObjectArray(const QVariantList& array, bool weakly = false);
    QVariantMap _createPListDictionaryForObjectDictionary(const QVariantMap& dictionary, bool weakly = false);

private:
    bool checkRecord(const QString& key, const char* function);
    void store(const QString& key, const QVariant& value);
    QVariant convert(const QVariant& element, bool weakly);
    QString idText(const NorvObjectPtr& object);

    QVariantMap _archiveDictionary;
    QVariantMap* _currentArchiveDict = nullptr;
    QVariantMap _classTable;
    std::map<QString, QVariantMap> _objectTable;
    std::optional<std::map<QString, QVariantMap>> _userSettingsTable;
    std::optional<QVariantMap> _userSettings;
    QList<NorvObjectPtr> _userObjects;
    NorvPListArchiverDelegate* _delegate;
};
