#include "NorvSupport/NorvCore/NorvPListArchiver.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"

namespace {

// Makes the record that was current before current again, also when writing raises.
struct CurrentRecordScope {
    QVariantMap*& current;
    QVariantMap* saved;
    CurrentRecordScope(QVariantMap*& c, QVariantMap* next) : current(c), saved(c) { current = next; }
    ~CurrentRecordScope() { current = saved; }
};

void failCheck(const char* function, const char* argument, const char* expectedClass, const QVariant& found)
{
    if (!found.isValid())
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, function, __FILE__, __LINE__,
                                   QStringLiteral("%s should be an instance inheriting from %@, but it is nil"), argument,
                                   expectedClass);
    else
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, function, __FILE__, __LINE__,
                                   QStringLiteral("%s should be an instance inheriting from %@, but it is %@"), argument,
                                   expectedClass, QString::fromLatin1(found.typeName()));
}

} // namespace

NorvPListArchiver::NorvPListArchiver(const NorvObjectPtr& rootObject, NorvPListArchiverDelegate* delegate)
    : _delegate(delegate)
{
    const QString rootText = _archiveObject(rootObject);
    _archiveDictionary.insert(QStringLiteral("rootObject"), rootText);
    _archiveDictionary.insert(QStringLiteral("archiveVersion"), QStringLiteral("1"));
    _archiveDictionary.insert(QStringLiteral("classes"), _classTable);
    if (_delegate)
        if (const auto version = _delegate->currentVersionNumberForPListArchiver(*this))
            _archiveDictionary.insert(QStringLiteral("objectVersion"), QString::number(*version));
    QVariantMap objects;
    for (const auto& [id, record] : _objectTable)
        objects.insert(id, record);
    _archiveDictionary.insert(QStringLiteral("objects"), objects);

    if (!_userObjects.isEmpty()) {
        // From now on every reference goes through the user-settings phase.
        _userSettingsTable.emplace();
        const QList<NorvObjectPtr> userObjects = _userObjects;
        for (const NorvObjectPtr& object : userObjects)
            _archiveUserObject(object);
        QVariantMap settings;
        for (const auto& [id, record] : *_userSettingsTable)
            settings.insert(id, record);
        _userSettings = settings;
    }
}

QVariantMap NorvPListArchiver::plistArchiveWithRootObject(const NorvObjectPtr& rootObject,
                                                          NorvPListArchiverDelegate* delegate)
{
    NorvPListArchiver archiver(rootObject, delegate);
    return archiver.plistArchive();
}

QString NorvPListArchiver::idText(const NorvObjectPtr& object)
{
    return object->globalID().hexString();
}

QString NorvPListArchiver::_archiveObject(const NorvObjectPtr& object)
{
    if (!object)
        return QStringLiteral("nil");
    const QString id = idText(object);
    if (_objectTable.count(id))
        return id; // written once, however many references lead to it; cycles end here
    QVariantMap* record = &_objectTable[id];
    {
        CurrentRecordScope scope(_currentArchiveDict, record);
        record->insert(QStringLiteral("isa"), object->classNameForPListArchive());
        const QString fallback = object->fallbackClassNameForPListArchive();
        if (fallback != object->classNameForPListArchive())
            record->insert(QStringLiteral("fallbackIsa"), fallback);
        object->writeToPListArchiver(*this);
    }
    if (NorvObject::hasUserKeys(object->norvClass()))
        _userObjects.append(object);
    return id;
}

QString NorvPListArchiver::_archiveUserObject(const NorvObjectPtr& object)
{
    if (!object)
        return QStringLiteral("nil");
    const QString id = idText(object);
    if (_userSettingsTable->count(id))
        return id;
    QVariantMap* record = &(*_userSettingsTable)[id];
    {
        CurrentRecordScope scope(_currentArchiveDict, record);
        if (!_objectTable.count(id)) {
            record->insert(QStringLiteral("isa"), object->classNameForPListArchive());
            const QString fallback = object->fallbackClassNameForPListArchive();
            if (fallback != object->classNameForPListArchive())
                record->insert(QStringLiteral("fallbackIsa"), fallback);
            object->writeToPListArchiver(*this);
        }
        object->writeUserSettingsToPListArchiver(*this);
    }
    if (record->isEmpty())
        _userSettingsTable->erase(id);
    return id;
}

QVariant NorvPListArchiver::convert(const QVariant& element, bool weakly)
{
    if (element.typeId() == QMetaType::QVariantList)
        return _createPListArrayForObjectArray(element.toList(), weakly);
    if (element.typeId() == QMetaType::QVariantMap)
        return _createPListDictionaryForObjectDictionary(element.toMap(), weakly);
    if (!NorvVariantHoldsObject(element))
        throw Platform::Exception(Platform::kInvalidArgumentException,
                                  Platform::stringWithFormat(QStringLiteral("relationship value %@ is not an archivable object"),
                                                             QString::fromLatin1(element.typeName() ? element.typeName() : "nil")));
    const NorvObjectPtr object = NorvObjectFromVariant(element);
    if (weakly)
        return object ? idText(object) : QStringLiteral("nil");
    return _userSettingsTable ? _archiveUserObject(object) : _archiveObject(object);
}

QVariantList NorvPListArchiver::_createPListArrayForObjectArray(const QVariantList& array, bool weakly)
{
    QVariantList out;
    out.reserve(array.size());
    for (const QVariant& e : array)
        out.append(convert(e, weakly));
    return out;
}

QVariantMap NorvPListArchiver::_createPListDictionaryForObjectDictionary(const QVariantMap& dictionary, bool weakly)
{
    QVariantMap out;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it)
        out.insert(it.key(), convert(it.value(), weakly));
    return out;
}

bool NorvPListArchiver::checkRecord(const QString& key, const char* function)
{
    if (key.isNull()) {
        failCheck(function, "key", "NSString", QVariant());
        return false;
    }
    if (!_currentArchiveDict) {
        failCheck(function, "_currentArchiveDict", "NSMutableDictionary", QVariant());
        return false;
    }
    return true;
}

void NorvPListArchiver::store(const QString& key, const QVariant& value)
{
    _currentArchiveDict->insert(key, value);
}

void NorvPListArchiver::encodeBoolean(bool value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, value ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void NorvPListArchiver::encodeCharacter(uint16_t value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, Platform::stringWithFormat(QStringLiteral("%u"), uint32_t(value)));
}

void NorvPListArchiver::encodeInteger(int32_t value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, Platform::stringWithFormat(QStringLiteral("%i"), value));
}

void NorvPListArchiver::encodeFloat(float value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, Platform::stringWithFormat(QStringLiteral("%f"), double(value)));
}

void NorvPListArchiver::encodeDouble(double value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, Platform::stringWithFormat(QStringLiteral("%f"), value));
}

void NorvPListArchiver::encodeRange(NorvRange value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, Platform::stringWithFormat(QStringLiteral("%u %u"), value.location, value.length));
}

void NorvPListArchiver::encodeValue(const QVariant& value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, value);
}

void NorvPListArchiver::encodeString(const QString& value, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, value.isNull() ? QString(QLatin1String("")) : value);
}

void NorvPListArchiver::encodePListArray(const QVariant& value, const QString& key)
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return;
    if (value.isValid() && value.typeId() != QMetaType::QVariantList)
        failCheck(__PRETTY_FUNCTION__, "array", "NSArray", value);
    store(key, value.isValid() ? value : QVariant(QVariantList()));
}

void NorvPListArchiver::encodePListDictionary(const QVariant& value, const QString& key)
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return;
    if (value.isValid() && value.typeId() != QMetaType::QVariantMap)
        failCheck(__PRETTY_FUNCTION__, "dictionary", "NSDictionary", value);
    store(key, value.isValid() ? value : QVariant(QVariantMap()));
}

void NorvPListArchiver::encodeObject(const NorvObjectPtr& object, const QString& key)
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return;
    QVariantMap* record = _currentArchiveDict;
    const QString id = _userSettingsTable ? _archiveUserObject(object) : _archiveObject(object);
    record->insert(key, id);
}

void NorvPListArchiver::encodeObjectWeakly(const NorvObjectPtr& object, const QString& key)
{
    if (checkRecord(key, __PRETTY_FUNCTION__))
        store(key, object ? idText(object) : QStringLiteral("nil"));
}

void NorvPListArchiver::encodeObjectArray(const QVariant& array, const QString& key)
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return;
    if (array.typeId() != QMetaType::QVariantList) {
        failCheck(__PRETTY_FUNCTION__, "array", "NSArray", array);
        return;
    }
    QVariantMap* record = _currentArchiveDict;
    const QVariantList converted = _createPListArrayForObjectArray(array.toList());
    record->insert(key, converted);
}

void NorvPListArchiver::encodeObjectArrayWeakly(const QVariant& array, const QString& key)
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return;
    if (array.typeId() != QMetaType::QVariantList) {
        failCheck(__PRETTY_FUNCTION__, "array", "NSArray", array);
        return;
    }
    store(key, _createPListArrayForObjectArray(array.toList(), true));
}

void NorvPListArchiver::encodeObjectDictionary(const QVariant& dictionary, const QString& key)
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return;
    if (dictionary.typeId() != QMetaType::QVariantMap) {
        failCheck(__PRETTY_FUNCTION__, "dictionary", "NSDictionary", dictionary);
        return;
    }
    QVariantMap* record = _currentArchiveDict;
    const QVariantMap converted = _createPListDictionaryForObjectDictionary(dictionary.toMap());
    record->insert(key, converted);
}

void NorvPListArchiver::encodeObjectDictionaryWeakly(const QVariant& dictionary, const QString& key)
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return;
    if (dictionary.typeId() != QMetaType::QVariantMap) {
        failCheck(__PRETTY_FUNCTION__, "dictionary", "NSDictionary", dictionary);
        return;
    }
    store(key, _createPListDictionaryForObjectDictionary(dictionary.toMap(), true));
}

void NorvPListArchiver::performEncode(NorvArchiveOp op, const QVariant& value, const QString& key, bool weakly)
{
    switch (op) {
    case NorvArchiveOp::encodeObject:
        if (!NorvVariantHoldsObject(value))
            throw Platform::Exception(Platform::kInvalidArgumentException,
                                      QStringLiteral("value for '%1' is not an archivable object").arg(key));
        weakly ? encodeObjectWeakly(NorvObjectFromVariant(value), key) : encodeObject(NorvObjectFromVariant(value), key);
        return;
    case NorvArchiveOp::encodeString:
        // A value of another kind under a key first seen with a string is written as its text.
        encodeString(value.typeId() == QMetaType::QString ? value.toString() : Platform::FormatArg(value).asString(), key);
        return;
    case NorvArchiveOp::encodePListArray: encodePListArray(value, key); return;
    case NorvArchiveOp::encodePListDictionary: encodePListDictionary(value, key); return;
    case NorvArchiveOp::encodeObjectArray:
        weakly ? encodeObjectArrayWeakly(value, key) : encodeObjectArray(value, key);
        return;
    case NorvArchiveOp::encodeObjectDictionary:
        weakly ? encodeObjectDictionaryWeakly(value, key) : encodeObjectDictionary(value, key);
        return;
    case NorvArchiveOp::encodeValue: encodeValue(value, key); return;
    default:
        throw Platform::Exception(Platform::kInvalidArgumentException,
                                  QStringLiteral("%1 is no archiving operation").arg(NorvArchiveOpName(op)));
    }
}
