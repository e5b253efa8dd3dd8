#include "NorvSupport/NorvCore/NorvLogOutputString.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {
const QString kNL = QStringLiteral("\n");
const QString kBulletPrefix = QStringLiteral("\u2022 ");
} // namespace

NorvLogOutputString::NorvLogOutputString(std::shared_ptr<NorvAttributedString> ownedMutableAttributedString)
    : _string(std::move(ownedMutableAttributedString))
{
    if (!_string) {
        _TSAssertionFailureHandler(TSAssertionObject(this), "initWithOwnedMutableAttributedString:",
                                   __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                   QStringLiteral("%s should be an instance inheriting from %@, but it is nil"),
                                   "attrStr", "NSMutableAttributedString");
        _string = std::make_shared<NorvAttributedString>();
    }
    _setupDefaultAttributeDictionaries();
}

NorvLogOutputString::NorvLogOutputString() : NorvLogOutputString(std::make_shared<NorvAttributedString>()) {}

NorvLogOutputString::NorvLogOutputString(const QString& string, const QVariantMap& attributes)
    : NorvLogOutputString(std::make_shared<NorvAttributedString>(string, attributes))
{
}

NorvLogOutputString::NorvLogOutputString(const NorvAttributedString& attributedString)
    : NorvLogOutputString(std::make_shared<NorvAttributedString>(attributedString))
{
}

void NorvLogOutputString::append(const QString& text, const std::optional<QVariantMap>& attributes)
{
    _string->appendString(text, attributes.value_or(QVariantMap()));
}

QString NorvLogOutputString::format(const QString& format, const Platform::FormatArgList& args,
                                    const char* function) const
{
    if (format.isNull()) {
        _TSAssertionFailureHandler(TSAssertionObject(this), nullptr, function, __FILE__, __LINE__,
                                   QStringLiteral("%s should be a string, but it is nil"), "format");
        return QString(QLatin1String(""));
    }
    return Platform::formatString(format, args);
}

void NorvLogOutputString::appendNL()
{
    const uint32_t n = _string->length();
    _string->appendString(kNL, n ? _string->attributesAtIndex(n - 1) : QVariantMap());
}

void NorvLogOutputString::appendTitleNLv(const QString& fmt, const Platform::FormatArgList& args)
{
    append(format(fmt, args, __PRETTY_FUNCTION__) + kNL, _titleAttrs);
    append(kNL, _fullLineAttrs);
}

void NorvLogOutputString::writeHeading(const QString& text)
{
    append(kNL, _halfLineAttrs);
    append(text + kNL, _headingAttrs);
    append(kNL, _quarterLineAttrs);
}

void NorvLogOutputString::writeSubheading(const QString& text)
{
    _appendPendingConditionalHeading();
    append(kNL, _quarterLineAttrs);
    append(text + kNL, _subheadingAttrs);
}

void NorvLogOutputString::appendHeadingNLv(const QString& fmt, const Platform::FormatArgList& args)
{
    writeHeading(format(fmt, args, __PRETTY_FUNCTION__));
}

void NorvLogOutputString::appendSubheadingNLv(const QString& fmt, const Platform::FormatArgList& args)
{
    writeSubheading(format(fmt, args, __PRETTY_FUNCTION__));
}

void NorvLogOutputString::setPendingConditionalHeadingv(const QString& fmt, const Platform::FormatArgList& args)
{
    _pendingConditionalHeading = fmt.isNull() ? QString() : Platform::formatString(fmt, args);
}

void NorvLogOutputString::setPendingConditionalSubheadingv(const QString& fmt, const Platform::FormatArgList& args)
{
    _pendingConditionalSubheading = fmt.isNull() ? QString() : Platform::formatString(fmt, args);
}

void NorvLogOutputString::_appendPendingConditionalHeading()
{
    if (_pendingConditionalHeading.isNull())
        return;
    // Written literally: it was formatted when it was set.
    const QString text = _pendingConditionalHeading;
    _pendingConditionalHeading = QString();
    writeHeading(text);
}

void NorvLogOutputString::_appendPendingConditionalSubheading()
{
    if (_pendingConditionalSubheading.isNull())
        return;
    const QString text = _pendingConditionalSubheading;
    _pendingConditionalSubheading = QString();
    writeSubheading(text);
}

void NorvLogOutputString::appendBulletTextv(const QString& fmt, const Platform::FormatArgList& args)
{
    _appendPendingConditionalHeading();
    _appendPendingConditionalSubheading();
    append(kBulletPrefix + format(fmt, args, __PRETTY_FUNCTION__), _messageTextAttrs);
}

void NorvLogOutputString::appendTextv(const std::optional<QVariantMap>& attributes, const QString& fmt,
                                      const Platform::FormatArgList& args)
{
    _appendPendingConditionalHeading();
    _appendPendingConditionalSubheading();
    append(format(fmt, args, __PRETTY_FUNCTION__), attributes);
}
