#include "NorvSupport/NorvCore/NorvPListUnarchiver.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"

#include <QLocale>
#include <QRegularExpression>
#include <mutex>

namespace {

// Deeper graphs are refused rather than risking the stack on hostile archives.
constexpr int kMaxObjectNesting = 256;

std::mutex g_substitutionMutex;
QHash<QString, QString>* g_substitutions = nullptr; // made on first use

[[noreturn]] void invalidArchive(const QString& reason)
{
    throw Platform::Exception(NorvInvalidObjectPListArchiveException, reason);
}

void failUnarchiveCheck(const char* function, const char* argument, const char* expectedClass, const QVariant& found)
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

std::optional<QVariantMap> optionalDictionary(const QVariant& v, const char* name)
{
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() != QMetaType::QVariantMap) {
        failUnarchiveCheck(__PRETTY_FUNCTION__, name, "NSDictionary", v);
        return std::nullopt;
    }
    return v.toMap();
}

QVariantMap tableEntry(const QVariantMap& archive, const QString& key)
{
    const auto it = archive.constFind(key);
    if (it == archive.constEnd())
        return {};
    if (it->typeId() != QMetaType::QVariantMap)
        invalidArchive(QStringLiteral("'%1' entry is not a dictionary").arg(key));
    return it->toMap();
}

// The platform's leading-integer reading: spaces skipped, an optional sign, digits.
int64_t leadingInteger(const QString& s, qsizetype* consumed = nullptr)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (s.at(i) == u'-' || s.at(i) == u'+'))
        negative = s.at(i++) == u'-';
    int64_t v = 0;
    while (i < n && s.at(i) >= u'0' && s.at(i) <= u'9') {
        if (v < (int64_t(1) << 40))
            v = v * 10 + (s.at(i).unicode() - '0');
        ++i;
    }
    if (consumed)
        *consumed = i;
    return negative ? -v : v;
}

double leadingDouble(const QString& s)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const auto m = number.match(s);
    return m.hasMatch() ? QLocale::c().toDouble(m.captured(0).trimmed()) : 0.0;
}

} // namespace

NorvPListUnarchiver::NorvPListUnarchiver(const QVariant& plistArchive, const QVariant& userSettings,
                                         const QVariant& contextInfo)
{
    if (plistArchive.typeId() != QMetaType::QVariantMap)
        failUnarchiveCheck(__PRETTY_FUNCTION__, "plistArchive", "NSDictionary", plistArchive);
    else
        _archiveDictionary = plistArchive.toMap();
    _userSettingsTable = optionalDictionary(userSettings, "userSettings");
    _contextInfo = optionalDictionary(contextInfo, "context");
    _classTable = tableEntry(_archiveDictionary, QStringLiteral("classes"));
    _objectTable = tableEntry(_archiveDictionary, QStringLiteral("objects"));
    _unarchivedObjects.reserve(_objectTable.size());
}

NorvObjectPtr NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(const QVariant& plistArchive,
                                                                        const QVariant& userSettings,
                                                                        const QVariant& contextInfo)
{
    NorvPListUnarchiver unarchiver(plistArchive, userSettings, contextInfo);
    return unarchiver.decodeRootObject();
}

NorvObjectPtr NorvPListUnarchiver::decodeRootObject()
{
    _archivedObjectVersion = 0;
    const auto version = _archiveDictionary.constFind(QStringLiteral("objectVersion"));
    if (version != _archiveDictionary.constEnd()) {
        if (version->typeId() != QMetaType::QString)
            failUnarchiveCheck(__PRETTY_FUNCTION__, "archiveObjectVersionString", "NSString", *version);
        else
            _archivedObjectVersion = uint32_t(leadingInteger(version->toString()));
    }
    if (_delegate && !_delegate->checkVersion(_archivedObjectVersion, *this))
        return _rootObject;
    const auto root = _archiveDictionary.constFind(QStringLiteral("rootObject"));
    if (root != _archiveDictionary.constEnd()) {
        if (root->typeId() != QMetaType::QString)
            failUnarchiveCheck(__PRETTY_FUNCTION__, "rootObjectGIDHexString", "NSString", *root);
        else
            _rootObject = _unarchiveObjectWithGlobalIDHexString(*root);
    }
    const QList<NorvObjectPtr> made = _unarchivedObjects.values();
    for (const NorvObjectPtr& object : made)
        object->awakeFromPListUnarchiver(*this);
    Platform::NotificationCenter::defaultCenter().postNotification(NorvUnarchiverDidFinishUnarchivingNotification, this);
    return _rootObject;
}

void NorvPListUnarchiver::setClassNameDecodedForArchiveClassName(const QString& trueClassName,
                                                                 const QString& archiveClassName)
{
    if (trueClassName.isNull())
        failUnarchiveCheck(__PRETTY_FUNCTION__, "trueClassName", "NSString", QVariant());
    if (archiveClassName.isNull())
        failUnarchiveCheck(__PRETTY_FUNCTION__, "archiveClassName", "NSString", QVariant());
    std::lock_guard lock(g_substitutionMutex);
    if (!g_substitutions)
        g_substitutions = new QHash<QString, QString>;
    g_substitutions->insert(archiveClassName, trueClassName);
}

QString NorvPListUnarchiver::classNameDecodedForArchiveClassName(const QString& archiveClassName)
{
    std::lock_guard lock(g_substitutionMutex);
    return g_substitutions ? g_substitutions->value(archiveClassName) : QString();
}

void NorvPListUnarchiver::setInstanceClassNameDecodedForArchiveClassName(const QString& trueClassName,
                                                                         const QString& archiveClassName)
{
    _substituteClassNames.insert(archiveClassName, trueClassName);
}

QString NorvPListUnarchiver::instanceClassNameDecodedForArchiveClassName(const QString& archiveClassName) const
{
    return _substituteClassNames.value(archiveClassName);
}

QString NorvPListUnarchiver::substitute(const QString& name) const
{
    QString result = name;
    const QString global = classNameDecodedForArchiveClassName(result);
    if (!global.isNull())
        result = global;
    const QString own = instanceClassNameDecodedForArchiveClassName(result);
    if (!own.isNull())
        result = own;
    return result;
}

const NorvClass* NorvPListUnarchiver::classForName(const QString& name) const
{
    // Only registered classes that can be made: never a class an archive merely names.
    const NorvClass* cls = NorvClass::classNamed(name);
    return cls && cls->factory ? cls : nullptr;
}

bool NorvPListUnarchiver::checkRecord(const QString& key, const char* function) const
{
    if (key.isNull()) {
        failUnarchiveCheck(function, "key", "NSString", QVariant());
        return false;
    }
    if (!_currentArchiveDict) {
        failUnarchiveCheck(function, "_currentArchiveDict", "NSDictionary", QVariant());
        return false;
    }
    return true;
}

const QVariant* NorvPListUnarchiver::lookup(const QString& key) const
{
    if (!checkRecord(key, __PRETTY_FUNCTION__))
        return nullptr;
    const auto it = _currentArchiveDict->constFind(key);
    return it == _currentArchiveDict->constEnd() ? nullptr : &*it;
}

QVariant NorvPListUnarchiver::valueForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    return v ? *v : QVariant();
}

bool NorvPListUnarchiver::hasValueForKey(const QString& key) const
{
    return lookup(key) != nullptr;
}

bool NorvPListUnarchiver::decodeBooleanForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    if (!v || v->typeId() != QMetaType::QString)
        return false;
    const QString s = v->toString();
    return s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0;
}

uint16_t NorvPListUnarchiver::decodeCharacterForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    return v && v->typeId() == QMetaType::QString ? uint16_t(leadingInteger(v->toString())) : 0;
}

int32_t NorvPListUnarchiver::decodeIntegerForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    return v && v->typeId() == QMetaType::QString ? int32_t(leadingInteger(v->toString())) : 0;
}

float NorvPListUnarchiver::decodeFloatForKey(const QString& key) const
{
    return float(decodeDoubleForKey(key));
}

double NorvPListUnarchiver::decodeDoubleForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    return v && v->typeId() == QMetaType::QString ? leadingDouble(v->toString()) : 0.0;
}

NorvRange NorvPListUnarchiver::decodeRangeForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    if (!v || v->typeId() != QMetaType::QString)
        return {0, 0};
    const QString s = v->toString();
    qsizetype consumed = 0;
    const int64_t location = leadingInteger(s, &consumed);
    const int64_t length = leadingInteger(s.mid(consumed));
    return {uint32_t(location), uint32_t(length)};
}

NorvObjectPtr NorvPListUnarchiver::decodeObjectForKey(const QString& key)
{
    const QVariant* v = lookup(key);
    if (!v)
        return nullptr;
    return _unarchiveObjectWithGlobalIDHexString(*v);
}

QVariant NorvPListUnarchiver::convertObjects(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& e : value.toList()) {
            const QVariant c = convertObjects(e);
            if (c.isValid())
                out.append(c);
        }
        return out;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
            const QVariant c = convertObjects(it.value());
            if (c.isValid())
                out.insert(it.key(), c);
        }
        return out;
    }
    const NorvObjectPtr object = _unarchiveObjectWithGlobalIDHexString(value);
    return object ? NorvObjectVariant(object) : QVariant();
}

QVariant NorvPListUnarchiver::decodeMutableObjectArrayForKey(const QString& key)
{
    const QVariant* v = lookup(key);
    if (!v)
        return QVariant();
    if (v->typeId() != QMetaType::QVariantList) {
        failUnarchiveCheck(__PRETTY_FUNCTION__, "plistArray", "NSArray", *v);
        return QVariant();
    }
    return convertObjects(*v);
}

QVariant NorvPListUnarchiver::decodeMutableObjectDictionaryForKey(const QString& key)
{
    const QVariant* v = lookup(key);
    if (!v)
        return QVariant();
    if (v->typeId() != QMetaType::QVariantMap) {
        failUnarchiveCheck(__PRETTY_FUNCTION__, "plistDictionary", "NSDictionary", *v);
        return QVariant();
    }
    return convertObjects(*v);
}

namespace {
[[noreturn]] void wrongKind(const char* expected, const QVariant& found)
{
    throw Platform::Exception(Platform::kInvalidArgumentException,
                              Platform::stringWithFormat(QStringLiteral("expected plist entry of class %s, found %@"),
                                                         expected, QString::fromLatin1(found.typeName())));
}
} // namespace

QVariant NorvPListUnarchiver::decodeStringForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    if (!v)
        return QVariant();
    if (v->typeId() != QMetaType::QString)
        wrongKind("NSString", *v);
    return *v;
}

QVariant NorvPListUnarchiver::decodeNumberForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    if (!v)
        return QVariant();
    // A number stored as itself (an archive handed over without passing through the text form)
    // reads back as that number, so that scalars survive the in-memory round trip.
    switch (v->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
        return *v;
    default:
        break;
    }
    if (v->typeId() != QMetaType::QString)
        wrongKind("NSString", *v);
    const QString s = v->toString().trimmed();
    bool ok = false;
    const qlonglong integer = s.toLongLong(&ok);
    if (ok)
        return integer;
    const double real = QLocale::c().toDouble(s, &ok);
    return ok ? QVariant(real) : QVariant(qlonglong(leadingInteger(s)));
}

QVariant NorvPListUnarchiver::decodeMutablePListArrayForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    if (!v)
        return QVariant();
    if (v->typeId() != QMetaType::QVariantList)
        wrongKind("NSArray", *v);
    return *v;
}

QVariant NorvPListUnarchiver::decodeMutablePListDictionaryForKey(const QString& key) const
{
    const QVariant* v = lookup(key);
    if (!v)
        return QVariant();
    if (v->typeId() != QMetaType::QVariantMap)
        wrongKind("NSDictionary", *v);
    return *v;
}

QVariant NorvPListUnarchiver::performDecode(NorvArchiveOp op, const QString& key)
{
    switch (op) {
    case NorvArchiveOp::decodeString: return decodeStringForKey(key);
    case NorvArchiveOp::decodeNumber: return decodeNumberForKey(key);
    case NorvArchiveOp::decodeMutablePListArray: return decodeMutablePListArrayForKey(key);
    case NorvArchiveOp::decodeMutablePListDictionary: return decodeMutablePListDictionaryForKey(key);
    case NorvArchiveOp::decodeMutableObjectArray: return decodeMutableObjectArrayForKey(key);
    case NorvArchiveOp::decodeMutableObjectDictionary: return decodeMutableObjectDictionaryForKey(key);
    case NorvArchiveOp::decodeObject: {
        const NorvObjectPtr object = decodeObjectForKey(key);
        return object ? NorvObjectVariant(object) : QVariant();
    }
    default:
        throw Platform::Exception(Platform::kInvalidArgumentException,
                                  QStringLiteral("%1 is no unarchiving operation").arg(NorvArchiveOpName(op)));
    }
}

NorvObjectPtr NorvPListUnarchiver::_unarchiveObjectWithGlobalIDHexString(const QVariant& globalIDHexString)
{
    if (globalIDHexString.typeId() != QMetaType::QString) {
        failUnarchiveCheck(__PRETTY_FUNCTION__, "globalIDHexString", "NSString", globalIDHexString);
        return nullptr;
    }
    const QString id = globalIDHexString.toString();
    if (id == QLatin1String("nil"))
        return nullptr;
    if (const auto made = _unarchivedObjects.constFind(id); made != _unarchivedObjects.constEnd())
        return *made;

    const QVariant* recordValue = nullptr;
    bool mainRecord = true;
    if (const auto it = _objectTable.constFind(id); it != _objectTable.constEnd()) {
        recordValue = &*it;
    } else if (_userSettingsTable) {
        const auto u = _userSettingsTable->constFind(id);
        if (u != _userSettingsTable->constEnd() && u->typeId() == QMetaType::QVariantMap &&
            static_cast<const QVariantMap*>(u->constData())->contains(QStringLiteral("isa"))) {
            recordValue = &*u;
            mainRecord = false;
        }
    }
    if (!recordValue)
        return nullptr;
    if (recordValue->typeId() != QMetaType::QVariantMap)
        invalidArchive(QStringLiteral("record '%1' is not a dictionary").arg(id));
    const QVariantMap* record = static_cast<const QVariantMap*>(recordValue->constData());

    const QString isaKey = QStringLiteral("isa");
    const QString isa = record->value(isaKey).typeId() == QMetaType::QString ? record->value(isaKey).toString() : QString();
    if (isa.isEmpty())
        invalidArchive(Platform::stringWithFormat(QStringLiteral("didn't find classname for '%@' key"), isaKey));
    const NorvClass* cls = classForName(substitute(isa));
    if (!cls) {
        _didUseFallbackClass = true;
        const QVariant fallbackValue = record->value(QStringLiteral("fallbackIsa"));
        const QString fallback = fallbackValue.typeId() == QMetaType::QString ? fallbackValue.toString() : QString();
        if (fallback.isEmpty())
            invalidArchive(Platform::stringWithFormat(QStringLiteral("didn't find classname for '%@' key"), isaKey));
        const QString name = substitute(fallback);
        cls = classForName(name);
        if (!cls)
            invalidArchive(Platform::stringWithFormat(QStringLiteral("unknown class %@ found for '%@' key"), name, isaKey));
    }
    if (_depth >= kMaxObjectNesting)
        invalidArchive(QStringLiteral("objects nested more than %1 deep").arg(kMaxObjectNesting));

    const NorvObjectPtr object = cls->createInstance();
    if (!object)
        invalidArchive(Platform::stringWithFormat(QStringLiteral("unknown class %@ found for '%@' key"), cls->name(), isaKey));
    // Entered before anything is read, so that a reference back to it (a cycle) finds it.
    _unarchivedObjects.insert(id, object);
    const QVariantMap* saved = _currentArchiveDict;
    ++_depth;
    try {
        _currentArchiveDict = record;
        object->_setUnarchivedGlobalIDFromHexString(id);
        NorvObject* result = object->readFromPListUnarchiver(*this);
        if (!result) {
            _unarchivedObjects.remove(id);
            _currentArchiveDict = saved;
            --_depth;
            return nullptr;
        }
        if (result != object.get())
            invalidArchive(QStringLiteral("-readFromPListUnarchiver: isn't allowed to substitute objects"));
        if (mainRecord && _userSettingsTable) {
            const auto u = _userSettingsTable->constFind(id);
            if (u != _userSettingsTable->constEnd()) {
                if (u->typeId() != QMetaType::QVariantMap)
                    invalidArchive(QStringLiteral("user record '%1' is not a dictionary").arg(id));
                _currentArchiveDict = static_cast<const QVariantMap*>(u->constData());
                object->readUserSettingsFromPListUnarchiver(*this);
            }
        }
    } catch (...) {
        _unarchivedObjects.remove(id);
        _currentArchiveDict = saved;
        --_depth;
        throw;
    }
    _currentArchiveDict = saved;
    --_depth;
    return object;
}
