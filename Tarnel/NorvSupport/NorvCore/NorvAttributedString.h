// A mutable attributed string: text plus runs of attribute dictionaries, with the four primitive
// operations of the platform's attributed strings. Attributes are CSS-like keys ("color",
// "font-weight", "font-style", "font-size", "font-family", "margin-left" …) so that toHtml() gives
// Qt rich text that QTextDocument and QLabel show directly.
#pragma once

#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"

#include <QString>
#include <QVariantMap>
#include <vector>

class NorvAttributedString {
public:
    NorvAttributedString() = default;
    explicit NorvAttributedString(const QString& string, const QVariantMap& attributes = {});

    const QString& string() const { return m_string; }
    uint32_t length() const { return uint32_t(m_string.size()); }
    QVariantMap attributesAtIndex(uint32_t index, NorvRange* effectiveRange = nullptr) const;
    void replaceCharactersInRange(NorvRange range, const QString& string);
    void setAttributes(const QVariantMap& attributes, NorvRange range);
    // appendString:attributes:
    void appendString(const QString& string, const QVariantMap& attributes);

    QString toHtml() const;

private:
    struct Run {
        uint32_t length;
        QVariantMap attributes;
    };
    void normalize();
    void splice(NorvRange range, uint32_t newLength, const QVariantMap& attributes);

    QString m_string;
    std::vector<Run> m_runs; // lengths add up to the string's length
};
