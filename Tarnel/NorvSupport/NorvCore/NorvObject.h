// The base class of archivable objects. An object carries a global id made on demand, its class
// declares (through its NorvClass) which keys are archived and how, and it posts
// "NorvObjectWillBeDeallocatedNotification" when its last reference goes, before it is destroyed.
//
// Objects are made with NorvObject::create<T>() (or by the class's registered factory), which gives
// the shared pointer the deleter that posts the notification. Values that cross the archive
// bindings are QVariants: plist values as themselves, objects as NorvObjectPtr.
#pragma once

#include "NorvSupport/NorvCore/NorvClass.h"
#include "NorvSupport/NorvCore/NorvGlobalID.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class NorvPListArchiver;
class NorvPListUnarchiver;

inline const QString NorvObjectWillBeDeallocatedNotification = QStringLiteral("NorvObjectWillBeDeallocatedNotification");

// Archive masks: bit 4 reading, bit 2 the per-user settings part, bit 1 relationships.
enum : int {
    kNorvArchiveMaskRead = 4,
    kNorvArchiveMaskUserSettings = 2,
    kNorvArchiveMaskRelationships = 1,
};

// The archiver and unarchiver operations a value kind is handled by.
enum class NorvArchiveOp : uint8_t {
    encodeObject,
    encodeString,
    encodePListArray,
    encodeObjectArray,
    encodePListDictionary,
    encodeObjectDictionary,
    encodeValue,
    decodeString,
    decodeObject,
    decodeMutablePListArray,
    decodeMutableObjectArray,
    decodeMutablePListDictionary,
    decodeMutableObjectDictionary,
    decodeNumber,
};
QString NorvArchiveOpName(NorvArchiveOp op); // "encodeObject:forKey:" …

class NorvObject : public std::enable_shared_from_this<NorvObject> {
public:
    static NorvClass& staticNorvClass();
    virtual const NorvClass& norvClass() const { return staticNorvClass(); }

    template <typename T, typename... Args>
    static std::shared_ptr<T> create(Args&&... args)
    {
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...), &NorvObject::_destroy);
    }

    NorvObject() = default;
    NorvObject(const NorvObject&) = delete;
    NorvObject& operator=(const NorvObject&) = delete;
    virtual ~NorvObject() = default;

    // The id; made now when asked to and there is none.
    std::optional<NorvGlobalID> globalIDCreateIfNeeded(bool create);
    NorvGlobalID globalID() { return *globalIDCreateIfNeeded(true); }

    QString classNameForPListArchive() const { return norvClass().name(); }
    // The nearest class, from the object's own upwards, that the support library itself defines.
    QString fallbackClassNameForPListArchive() const;

    virtual void writeToPListArchiver(NorvPListArchiver& archiver);
    virtual void writeUserSettingsToPListArchiver(NorvPListArchiver& archiver);
    // Returns this object, or null to reject the record; any other object is an error.
    virtual NorvObject* readFromPListUnarchiver(NorvPListUnarchiver& unarchiver);
    virtual NorvObject* readUserSettingsFromPListUnarchiver(NorvPListUnarchiver& unarchiver);
    virtual void awakeFromPListUnarchiver(NorvPListUnarchiver& unarchiver) {}
    virtual void willChange() {}

    QString innerDescription() const;
    QString description() const { return QStringLiteral("<") + innerDescription() + QStringLiteral(">"); }
    QString innerLongDescriptionWithIndentLevel(uint32_t n) const;
    QString longDescription() const;

    void _archiveValuesForArchiveMask(int mask, NorvPListArchiver& archiver);
    void _unarchiveValuesForArchiveMask(int mask, NorvPListUnarchiver& unarchiver);
    // NorvVeryPrivatePListArchiveMethods: the id spelled by the text, or none.
    void _setUnarchivedGlobalIDFromHexString(const QString& hexString);

    // ---- class side ----
    static bool hasUserKeys(const NorvClass& cls);
    static bool relationshipIsWeak(const NorvClass& cls, const QString& key, const NorvPListArchiver& archiver);
    static bool changeNotificationsEnabled();
    static void setChangeNotificationsEnabled(bool enabled);
    static QString classInnerDescription(const NorvClass& cls) { return cls.name(); }
    static QString classDescription(const NorvClass& cls) { return QStringLiteral("<") + cls.name() + QStringLiteral(">"); }

    // Posts the will-be-deallocated notification, then destroys the object.
    static void _destroy(NorvObject* object);

private:
    std::optional<NorvGlobalID> _globalID;
};

Q_DECLARE_METATYPE(NorvObjectPtr)

QVariant NorvObjectVariant(const NorvObjectPtr& object);
NorvObjectPtr NorvObjectFromVariant(const QVariant& value); // null for anything else
bool NorvVariantHoldsObject(const QVariant& value);

// NorvArchiveSelectors: the operation that handles a value of this kind under a mask; raises
// Platform::Exception (invalid argument) "Illegal archiving mask: 0x%X passed to %@" otherwise.
NorvArchiveOp selectorForArchiveMask(const QVariant& value, int mask);

// ---- accessors for registering keys ----

template <typename T>
NorvPropertyAccessor norvStringProperty(QString T::*member)
{
    return {[member](const NorvObject& o) {
                const QString& s = static_cast<const T&>(o).*member;
                return s.isNull() ? QVariant() : QVariant(s);
            },
            [member](NorvObject& o, const QVariant& v) { static_cast<T&>(o).*member = v.toString(); }, false};
}

template <typename T, typename M>
NorvPropertyAccessor norvScalarProperty(M T::*member)
{
    return {[member](const NorvObject& o) { return QVariant::fromValue(static_cast<const T&>(o).*member); },
            [member](NorvObject& o, const QVariant& v) { static_cast<T&>(o).*member = v.value<M>(); }, true};
}

template <typename T>
NorvPropertyAccessor norvVariantProperty(QVariant T::*member)
{
    return {[member](const NorvObject& o) { return static_cast<const T&>(o).*member; },
            [member](NorvObject& o, const QVariant& v) { static_cast<T&>(o).*member = v; }, false};
}

template <typename T, typename U>
NorvPropertyAccessor norvObjectProperty(std::shared_ptr<U> T::*member)
{
    return {[member](const NorvObject& o) {
                const auto& p = static_cast<const T&>(o).*member;
                return p ? NorvObjectVariant(p) : QVariant();
            },
            [member](NorvObject& o, const QVariant& v) {
                static_cast<T&>(o).*member = std::dynamic_pointer_cast<U>(NorvObjectFromVariant(v));
            },
            false};
}

// A list of objects, kept as a QVariantList of object variants.
template <typename T>
NorvPropertyAccessor norvObjectListProperty(QVariantList T::*member)
{
    return {[member](const NorvObject& o) { return QVariant(static_cast<const T&>(o).*member); },
            [member](NorvObject& o, const QVariant& v) { static_cast<T&>(o).*member = v.toList(); }, false};
}
