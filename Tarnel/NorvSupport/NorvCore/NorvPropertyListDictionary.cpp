#include "NorvSupport/NorvCore/NorvPropertyListDictionary.h"
#include "Runtime/FileAccess.h"

#include "NorvSupport/NorvCore/NorvPListTextReader.h"
#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString localized(const QString& english)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(english, english, QStringLiteral("NorvCore"));
}

[[noreturn]] void raise(const QString& reason)
{
    throw Platform::Exception(NorvPropertyListDictionaryInconsistencyException, reason);
}

QString className(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("NSNumber");
    case QMetaType::QDateTime:
        return QStringLiteral("NSDate");
    default:
        return QString::fromLatin1(value.typeName() ? value.typeName() : "nil");
    }
}

NorvPropertyListDictionary fromText(const QString& text)
{
    QString error;
    const auto plist = NorvParseTextPropertyList(text, &error);
    if (!plist)
        throw Platform::Exception(QStringLiteral("NorvPropertyListParseException"), error);
    if (!plist->isValid())
        return NorvPropertyListDictionary();
    if (plist->typeId() != QMetaType::QVariantMap)
        raise(Platform::stringWithFormat(localized(QStringLiteral("Top level container should be an NSDictionary but is an %@")),
                                         NorvPropertyListDictionary::_localizedTypeNameForClass(*plist)));
    return NorvPropertyListDictionary(plist->toMap());
}

std::optional<QString> decode(const QByteArray& bytes, uint32_t encoding)
{
    switch (encoding) {
    case 1: // ASCII
        for (char c : bytes)
            if (uchar(c) > 127)
                return std::nullopt;
        return QString::fromLatin1(bytes);
    case 5: return QString::fromLatin1(bytes);
    case 30: return NorvStringFromMacRomanBytes(bytes);
    case 4:
    case 10: {
        QStringDecoder decoder;
        QByteArray body = bytes;
        if (encoding == 4) {
            decoder = QStringDecoder(QStringDecoder::Utf8);
        } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            decoder = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
            body = bytes.mid(2);
        } else {
            decoder = QStringDecoder(QStringDecoder::Utf16BE);
        }
        QString text = decoder(body);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    default: return std::nullopt;
    }
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

NorvPropertyListDictionary::NorvPropertyListDictionary() : NorvPropertyListDictionary(QVariantMap()) {}

NorvPropertyListDictionary::NorvPropertyListDictionary(const QVariantMap& dictionary)
    : _dict(dictionary), _localizedDesc(localized(QStringLiteral("property list dictionary")))
{
}

NorvPropertyListDictionary NorvPropertyListDictionary::propertyListDictionaryWithDictionary(const QVariantMap& dictionary)
{
    return NorvPropertyListDictionary(dictionary);
}

NorvPropertyListDictionary NorvPropertyListDictionary::propertyListDictionaryWithContentsOfString(const QString& text)
{
    if (text.isNull())
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                   QStringLiteral("%s should be an instance inheriting from %@, but it is nil"),
                                   "serializedDictString", "NSString");
    return fromText(text);
}

std::optional<NorvPropertyListDictionary> NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(
    const QString& path, uint32_t encoding)
{
    const char* filePath = "filePath";
    _NorvAssertNonEmptyString(path, filePath, __PRETTY_FUNCTION__, __FILE__, __LINE__);
    const auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    const auto text = decode(*bytes, encoding);
    if (!text)
        return std::nullopt;
    return fromText(*text);
}

std::optional<NorvPropertyListDictionary> NorvPropertyListDictionary::propertyListDictionaryWithContentsOfFile(
    const QString& path)
{
    const char* filePath = "filePath";
    _NorvAssertNonEmptyString(path, filePath, __PRETTY_FUNCTION__, __FILE__, __LINE__);
    const auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    if (bytes->startsWith("\xFF\xFE") || bytes->startsWith("\xFE\xFF")) {
        const auto text = decode(*bytes, 10);
        if (!text)
            return std::nullopt;
        return fromText(*text);
    }
    if (const auto utf8 = decode(*bytes, 4))
        return fromText(*utf8);
    return fromText(NorvStringFromMacRomanBytes(*bytes));
}

void NorvPropertyListDictionary::setLocalizedMessageDescription(const QString& description)
{
    if (description.isNull()) {
        _TSAssertionFailureHandler(TSAssertionObject(this), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                   QStringLiteral("%s should be an instance inheriting from %@, but it is nil"),
                                   "localizedDesc", "NSString");
        return;
    }
    _localizedDesc = description;
}

QString NorvPropertyListDictionary::_localizedTypeNameForType(int metaType)
{
    switch (metaType) {
    case QMetaType::QString: return localized(QStringLiteral("a string"));
    case QMetaType::QByteArray: return localized(QStringLiteral("a data block"));
    case QMetaType::QVariantMap: return localized(QStringLiteral("a dictionary"));
    case QMetaType::QVariantList: return localized(QStringLiteral("an array"));
    default: return Platform::stringWithFormat(localized(QStringLiteral("an %@")), QString::fromLatin1(QMetaType(metaType).name()));
    }
}

QString NorvPropertyListDictionary::_localizedTypeNameForClass(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList: return _localizedTypeNameForType(value.typeId());
    default: return Platform::stringWithFormat(localized(QStringLiteral("an %@")), className(value));
    }
}

QVariant NorvPropertyListDictionary::typed(const QString& key, int metaType, bool required) const
{
    const char* keyName = "key";
    _NorvAssertNonEmptyString(key, keyName, __PRETTY_FUNCTION__, __FILE__, __LINE__);
    const auto it = _dict.constFind(key);
    if (it == _dict.constEnd() || !it->isValid()) {
        if (required)
            raise(Platform::stringWithFormat(localized(QStringLiteral("malformed %@ (required key '%@' not present)")),
                                             _localizedDesc, key));
        return QVariant();
    }
    if (metaType != QMetaType::UnknownType && it->typeId() != metaType)
        raise(Platform::stringWithFormat(
            localized(required ? QStringLiteral("malformed %@ (required key '%@' should be %@, but is %@)")
                               : QStringLiteral("malformed %@ (optional key '%@' should be %@, but is %@)")),
            _localizedDesc, key, _localizedTypeNameForType(metaType), _localizedTypeNameForClass(*it)));
    return *it;
}

QVariant NorvPropertyListDictionary::objectForKey(const QString& key) const
{
    return typed(key, QMetaType::UnknownType, true);
}

QVariant NorvPropertyListDictionary::objectOrNilForKey(const QString& key) const
{
    return typed(key, QMetaType::UnknownType, false);
}

QString NorvPropertyListDictionary::stringForKey(const QString& key) const
{
    return typed(key, QMetaType::QString, true).toString();
}

QByteArray NorvPropertyListDictionary::dataForKey(const QString& key) const
{
    return typed(key, QMetaType::QByteArray, true).toByteArray();
}

QVariantMap NorvPropertyListDictionary::dictionaryForKey(const QString& key) const
{
    return typed(key, QMetaType::QVariantMap, true).toMap();
}

QVariantList NorvPropertyListDictionary::arrayForKey(const QString& key) const
{
    return typed(key, QMetaType::QVariantList, true).toList();
}

std::optional<QString> NorvPropertyListDictionary::stringOrNilForKey(const QString& key) const
{
    const QVariant v = typed(key, QMetaType::QString, false);
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QByteArray> NorvPropertyListDictionary::dataOrNilForKey(const QString& key) const
{
    const QVariant v = typed(key, QMetaType::QByteArray, false);
    return v.isValid() ? std::optional<QByteArray>(v.toByteArray()) : std::nullopt;
}

std::optional<QVariantMap> NorvPropertyListDictionary::dictionaryOrNilForKey(const QString& key) const
{
    const QVariant v = typed(key, QMetaType::QVariantMap, false);
    return v.isValid() ? std::optional<QVariantMap>(v.toMap()) : std::nullopt;
}

std::optional<QVariantList> NorvPropertyListDictionary::arrayOrNilForKey(const QString& key) const
{
    const QVariant v = typed(key, QMetaType::QVariantList, false);
    return v.isValid() ? std::optional<QVariantList>(v.toList()) : std::nullopt;
}
