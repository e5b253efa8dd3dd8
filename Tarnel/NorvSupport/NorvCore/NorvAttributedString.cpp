#include "NorvSupport/NorvCore/NorvAttributedString.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

NorvAttributedString::NorvAttributedString(const QString& string, const QVariantMap& attributes) : m_string(string)
{
    if (!string.isEmpty())
        m_runs.push_back({uint32_t(string.size()), attributes});
}

QVariantMap NorvAttributedString::attributesAtIndex(uint32_t index, NorvRange* effectiveRange) const
{
    uint32_t start = 0;
    for (const Run& run : m_runs) {
        if (index < start + run.length) {
            if (effectiveRange)
                *effectiveRange = {start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    if (effectiveRange)
        *effectiveRange = {kNorvNotFound, 0};
    return {};
}

void NorvAttributedString::splice(NorvRange range, uint32_t newLength, const QVariantMap& attributes)
{
    std::vector<Run> runs;
    std::vector<Run> after;
    uint32_t start = 0;
    for (const Run& run : m_runs) {
        const uint32_t end = start + run.length;
        if (start < range.location)
            runs.push_back({std::min(end, range.location) - start, run.attributes});
        if (end > range.end())
            after.push_back({end - std::max(start, range.end()), run.attributes});
        start = end;
    }
    runs.push_back({newLength, attributes});
    runs.insert(runs.end(), after.begin(), after.end());
    m_runs = std::move(runs);
    normalize();
}

void NorvAttributedString::replaceCharactersInRange(NorvRange range, const QString& string)
{
    NorvAssert(range.end() <= length());
    if (range.end() > length())
        return;
    // Inserted text takes the attributes of the character it replaces, or of the one before it.
    QVariantMap attrs;
    if (range.location < length())
        attrs = attributesAtIndex(range.location);
    else if (range.location > 0)
        attrs = attributesAtIndex(range.location - 1);
    m_string.replace(range.location, range.length, string);
    splice(range, uint32_t(string.size()), attrs);
}

void NorvAttributedString::setAttributes(const QVariantMap& attributes, NorvRange range)
{
    NorvAssert(range.end() <= length());
    if (range.end() > length())
        return;
    splice(range, range.length, attributes);
}

void NorvAttributedString::appendString(const QString& string, const QVariantMap& attributes)
{
    if (string.isEmpty())
        return;
    m_string += string;
    m_runs.push_back({uint32_t(string.size()), attributes});
    normalize();
}

void NorvAttributedString::normalize()
{
    std::vector<Run> runs;
    for (Run& run : m_runs) {
        if (run.length == 0)
            continue;
        if (!runs.empty() && runs.back().attributes == run.attributes)
            runs.back().length += run.length;
        else
            runs.push_back(std::move(run));
    }
    m_runs = std::move(runs);
}

QString NorvAttributedString::toHtml() const
{
    QString html = QStringLiteral("<html><body style=\"white-space: pre-wrap\">");
    uint32_t start = 0;
    for (const Run& run : m_runs) {
        QString text = m_string.mid(start, run.length).toHtmlEscaped();
        text.replace(u'\n', QStringLiteral("<br/>"));
        if (run.attributes.isEmpty()) {
            html += text;
        } else {
            QStringList style;
            for (auto it = run.attributes.constBegin(); it != run.attributes.constEnd(); ++it)
                style << it.key() + QStringLiteral(": ") + it.value().toString().toHtmlEscaped();
            html += QStringLiteral("<span style=\"") + style.join(QStringLiteral("; ")) + QStringLiteral("\">") +
                    text + QStringLiteral("</span>");
        }
        start += run.length;
    }
    html += QStringLiteral("</body></html>");
    return html;
}
