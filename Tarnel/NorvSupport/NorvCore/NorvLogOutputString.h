// A structured, styled report: title, headings, subheadings, bullets and message, literal, warning
// and error text, each kind with its own attributes. Conditional headings are written only when
// something follows them, so a report that has nothing to say under a heading leaves it out.
#pragma once

#include "NorvSupport/NorvCore/NorvAttributedString.h"
#include "Runtime/Format.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class NorvLogOutputString {
public:
    // Uses the given string itself, not a copy.
    explicit NorvLogOutputString(std::shared_ptr<NorvAttributedString> ownedMutableAttributedString);
    NorvLogOutputString();
    explicit NorvLogOutputString(const QString& string, const QVariantMap& attributes = {});
    explicit NorvLogOutputString(const NorvAttributedString& attributedString);

    // ---- the attributed-string primitives, forwarded ----
    const QString& string() const { return _string->string(); }
    QVariantMap attributesAtIndex(uint32_t index, NorvRange* effectiveRange = nullptr) const
    {
        return _string->attributesAtIndex(index, effectiveRange);
    }
    void replaceCharactersInRange(NorvRange range, const QString& string) { _string->replaceCharactersInRange(range, string); }
    void setAttributes(const QVariantMap& attributes, NorvRange range) { _string->setAttributes(attributes, range); }
    const NorvAttributedString& attributedString() const { return *_string; }
    QString toHtml() const { return _string->toHtml(); }

    // No attribute set is defined by default: every accessor answers nothing and text is plain.
    const std::optional<QVariantMap>& titleAttributes() const { return _titleAttrs; }
    const std::optional<QVariantMap>& headingAttributes() const { return _headingAttrs; }
    const std::optional<QVariantMap>& subheadingAttributes() const { return _subheadingAttrs; }
    const std::optional<QVariantMap>& messageTextAttributes() const { return _messageTextAttrs; }
    const std::optional<QVariantMap>& literalTextAttributes() const { return _literalTextAttrs; }
    const std::optional<QVariantMap>& warningTextAttributes() const { return _warningTextAttrs; }
    const std::optional<QVariantMap>& errorTextAttributes() const { return _errorTextAttrs; }

    template <typename... Args> void appendTitleNL(const QString& format, const Args&... args)
    {
        appendTitleNLv(format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void appendHeadingNL(const QString& format, const Args&... args)
    {
        appendHeadingNLv(format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void appendSubheadingNL(const QString& format, const Args&... args)
    {
        appendSubheadingNLv(format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    // A null format drops the pending text.
    template <typename... Args> void setPendingConditionalHeading(const QString& format, const Args&... args)
    {
        setPendingConditionalHeadingv(format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void setPendingConditionalSubheading(const QString& format, const Args&... args)
    {
        setPendingConditionalSubheadingv(format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void appendBulletText(const QString& format, const Args&... args)
    {
        appendBulletTextv(format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void appendMessageText(const QString& format, const Args&... args)
    {
        appendTextv(_messageTextAttrs, format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void appendLiteralText(const QString& format, const Args&... args)
    {
        appendTextv(_literalTextAttrs, format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void appendWarningText(const QString& format, const Args&... args)
    {
        appendTextv(_warningTextAttrs, format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args> void appendErrorText(const QString& format, const Args&... args)
    {
        appendTextv(_errorTextAttrs, format, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    // A line break with the attributes of the text before it.
    void appendNL();

    void appendTitleNLv(const QString& format, const Platform::FormatArgList& args);
    void appendHeadingNLv(const QString& format, const Platform::FormatArgList& args);
    void appendSubheadingNLv(const QString& format, const Platform::FormatArgList& args);
    void setPendingConditionalHeadingv(const QString& format, const Platform::FormatArgList& args);
    void setPendingConditionalSubheadingv(const QString& format, const Platform::FormatArgList& args);
    void appendBulletTextv(const QString& format, const Platform::FormatArgList& args);
    void appendTextv(const std::optional<QVariantMap>& attributes, const QString& format,
                     const Platform::FormatArgList& args);
    void _appendPendingConditionalHeading();
    void _appendPendingConditionalSubheading();

private:
    void _setupDefaultAttributeDictionaries() {}
    void append(const QString& text, const std::optional<QVariantMap>& attributes);
    QString format(const QString& format, const Platform::FormatArgList& args, const char* function) const;
    void writeHeading(const QString& text);
    void writeSubheading(const QString& text);

    std::shared_ptr<NorvAttributedString> _string;
    std::optional<QVariantMap> _titleAttrs, _headingAttrs, _subheadingAttrs, _messageTextAttrs, _literalTextAttrs,
        _warningTextAttrs, _errorTextAttrs;
    std::optional<QVariantMap> _fullLineAttrs, _halfLineAttrs, _quarterLineAttrs;
    QString _pendingConditionalHeading, _pendingConditionalSubheading; // null when none
};
