#include "NorvSupport/NorvCore/NorvObject.h"

#include "NorvSupport/NorvCore/NorvArchiveBinding.h"
#include "NorvSupport/NorvCore/NorvPListArchiver.h"
#include "NorvSupport/NorvCore/NorvPListUnarchiver.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"

#include <atomic>

namespace {

std::atomic<bool> g_changeNotificationsEnabled{true};

NorvClass& makeNorvObjectClass()
{
    static NorvClass cls(QStringLiteral("NorvObject"), nullptr, QStringLiteral("Tarnel"), true);
    cls.factory = [] { return NorvObject::create<NorvObject>(); };
    return cls;
}

const NorvClassRegistrar g_registrar(NorvObject::staticNorvClass());

QString addressText(const void* p)
{
    return QString::number(quintptr(p), 16).rightJustified(8, u'0');
}

} // namespace

NorvClass& NorvObject::staticNorvClass()
{
    static NorvClass& cls = makeNorvObjectClass();
    return cls;
}

QString NorvArchiveOpName(NorvArchiveOp op)
{
    switch (op) {
    case NorvArchiveOp::encodeObject: return QStringLiteral("encodeObject:forKey:");
    case NorvArchiveOp::encodeString: return QStringLiteral("encodeString:forKey:");
    case NorvArchiveOp::encodePListArray: return QStringLiteral("encodePListArray:forKey:");
    case NorvArchiveOp::encodeObjectArray: return QStringLiteral("encodeObjectArray:forKey:");
    case NorvArchiveOp::encodePListDictionary: return QStringLiteral("encodePListDictionary:forKey:");
    case NorvArchiveOp::encodeObjectDictionary: return QStringLiteral("encodeObjectDictionary:forKey:");
    case NorvArchiveOp::encodeValue: return QStringLiteral("encodeValue:forKey:");
    case NorvArchiveOp::decodeString: return QStringLiteral("decodeStringForKey:");
    case NorvArchiveOp::decodeObject: return QStringLiteral("decodeObjectForKey:");
    case NorvArchiveOp::decodeMutablePListArray: return QStringLiteral("decodeMutablePListArrayForKey:");
    case NorvArchiveOp::decodeMutableObjectArray: return QStringLiteral("decodeMutableObjectArrayForKey:");
    case NorvArchiveOp::decodeMutablePListDictionary: return QStringLiteral("decodeMutablePListDictionaryForKey:");
    case NorvArchiveOp::decodeMutableObjectDictionary: return QStringLiteral("decodeMutableObjectDictionaryForKey:");
    case NorvArchiveOp::decodeNumber: return QStringLiteral("decodeNumberForKey:");
    }
    return QString();
}

void NorvObject::_destroy(NorvObject* object)
{
    // Observers still see a whole object.
    Platform::NotificationCenter::defaultCenter().postNotification(NorvObjectWillBeDeallocatedNotification, object);
    delete object;
}

std::optional<NorvGlobalID> NorvObject::globalIDCreateIfNeeded(bool create)
{
    if (!_globalID && create)
        _globalID.emplace();
    return _globalID;
}

QString NorvObject::fallbackClassNameForPListArchive() const
{
    for (const NorvClass* c = &norvClass(); c; c = c->superclass())
        if (c->isDefinedBySupportLibrary())
            return c->name();
    return staticNorvClass().name();
}

void NorvObject::writeToPListArchiver(NorvPListArchiver& archiver)
{
    _archiveValuesForArchiveMask(0, archiver);
    _archiveValuesForArchiveMask(1, archiver);
}

void NorvObject::writeUserSettingsToPListArchiver(NorvPListArchiver& archiver)
{
    _archiveValuesForArchiveMask(2, archiver);
    _archiveValuesForArchiveMask(3, archiver);
}

NorvObject* NorvObject::readFromPListUnarchiver(NorvPListUnarchiver& unarchiver)
{
    _unarchiveValuesForArchiveMask(4, unarchiver);
    _unarchiveValuesForArchiveMask(5, unarchiver);
    return this;
}

NorvObject* NorvObject::readUserSettingsFromPListUnarchiver(NorvPListUnarchiver& unarchiver)
{
    _unarchiveValuesForArchiveMask(6, unarchiver);
    _unarchiveValuesForArchiveMask(7, unarchiver);
    return this;
}

QString NorvObject::innerDescription() const
{
    QString s = norvClass().name() + QStringLiteral(":0x") + addressText(this);
    if (_globalID)
        s += u':' + _globalID->hexString();
    return s;
}

QString NorvObject::innerLongDescriptionWithIndentLevel(uint32_t n) const
{
    return QString(qsizetype(n) * 4, u' ') + innerDescription();
}

QString NorvObject::longDescription() const
{
    return QStringLiteral("<") + innerLongDescriptionWithIndentLevel(0) + QStringLiteral(">");
}

void NorvObject::_archiveValuesForArchiveMask(int mask, NorvPListArchiver& archiver)
{
    const NorvClass& cls = norvClass();
    const QStringList skip = cls.keysToBeSkipped(archiver);
    for (const auto& binding : _archiveBindingsForClassAndArchiveMask(cls, mask))
        if (!skip.contains(binding->key()))
            binding->writeValueForObject(*this, archiver);
}

void NorvObject::_unarchiveValuesForArchiveMask(int mask, NorvPListUnarchiver& unarchiver)
{
    for (const auto& binding : _archiveBindingsForClassAndArchiveMask(norvClass(), mask))
        binding->readValueForObject(*this, unarchiver);
}

void NorvObject::_setUnarchivedGlobalIDFromHexString(const QString& hexString)
{
    _globalID = NorvGlobalID::initWithHexString(hexString);
}

bool NorvObject::hasUserKeys(const NorvClass& cls)
{
    return !_archiveBindingsForClassAndArchiveMask(cls, 2).empty() ||
           !_archiveBindingsForClassAndArchiveMask(cls, 3).empty();
}

bool NorvObject::relationshipIsWeak(const NorvClass& cls, const QString& key, const NorvPListArchiver& archiver)
{
    return cls.weakRelationships(archiver).contains(key);
}

bool NorvObject::changeNotificationsEnabled()
{
    return g_changeNotificationsEnabled;
}

void NorvObject::setChangeNotificationsEnabled(bool enabled)
{
    g_changeNotificationsEnabled = enabled;
}

QVariant NorvObjectVariant(const NorvObjectPtr& object)
{
    return QVariant::fromValue(object);
}

bool NorvVariantHoldsObject(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<NorvObjectPtr>();
}

NorvObjectPtr NorvObjectFromVariant(const QVariant& value)
{
    return NorvVariantHoldsObject(value) ? value.value<NorvObjectPtr>() : nullptr;
}

NorvArchiveOp selectorForArchiveMask(const QVariant& value, int mask)
{
    std::optional<NorvArchiveOp> op;
    QString kind;
    const bool valid = mask >= 0 && mask <= 7;
    const bool reading = mask & kNorvArchiveMaskRead;
    const bool relationship = mask & kNorvArchiveMaskRelationships;
    if (NorvVariantHoldsObject(value)) {
        const NorvObjectPtr object = NorvObjectFromVariant(value);
        kind = object ? object->norvClass().name() : QStringLiteral("NorvObject");
        if (valid && !reading && relationship)
            op = NorvArchiveOp::encodeObject;
    } else if (value.typeId() == QMetaType::QString) {
        kind = QStringLiteral("QString");
        if (valid && !reading && !relationship)
            op = NorvArchiveOp::encodeString;
        else if (valid && reading)
            op = relationship ? NorvArchiveOp::decodeObject : NorvArchiveOp::decodeString;
    } else if (value.typeId() == QMetaType::QVariantList) {
        kind = QStringLiteral("QVariantList");
        if (valid)
            op = reading ? (relationship ? NorvArchiveOp::decodeMutableObjectArray : NorvArchiveOp::decodeMutablePListArray)
                         : (relationship ? NorvArchiveOp::encodeObjectArray : NorvArchiveOp::encodePListArray);
    } else if (value.typeId() == QMetaType::QVariantMap) {
        kind = QStringLiteral("QVariantMap");
        if (valid)
            op = reading ? (relationship ? NorvArchiveOp::decodeMutableObjectDictionary
                                         : NorvArchiveOp::decodeMutablePListDictionary)
                         : (relationship ? NorvArchiveOp::encodeObjectDictionary : NorvArchiveOp::encodePListDictionary);
    } else {
        kind = QString::fromLatin1(value.typeName() ? value.typeName() : "nil");
        if (valid && !relationship)
            op = reading ? NorvArchiveOp::decodeNumber : NorvArchiveOp::encodeValue;
    }
    if (!op)
        throw Platform::Exception(Platform::kInvalidArgumentException,
                                  Platform::stringWithFormat(QStringLiteral("Illegal archiving mask: 0x%X passed to %@"),
                                                             uint32_t(mask), kind));
    return *op;
}
