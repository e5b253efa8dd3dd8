#include "NorvSupport/NorvCore/NorvFoundationExtra.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <QLocale>
#include <QStringView>
#include <langinfo.h>

namespace {

// The platform's whitespace set: space separators and tab, no line breaks.
bool isPlatformWhitespace(char16_t c)
{
    if (c == '\t')
        return true;
    return QChar(c).category() == QChar::Separator_Space;
}

bool isWhitespaceOrNewline(char16_t c)
{
    return isPlatformWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isLineTerminator(char16_t c)
{
    return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString localizedNorvCoreString(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(key, key, QStringLiteral("NorvCore"));
}

QString descriptionOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return Platform::FormatArg(v).asString();
}

} // namespace

void appendCStringCharacters(QByteArray& self, const char* cString)
{
    NorvAssert(cString != nullptr);
    if (cString)
        self.append(cString);
}

bool boolValue(const QString& self)
{
    return self.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

QString stringByRemovingLeadingAndTrailingCharactersFromSet(const QString& self, const NorvCharacterSet& set)
{
    qsizetype start = 0, end = self.size();
    while (start < end && set(self.at(start).unicode()))
        ++start;
    while (end > start && set(self.at(end - 1).unicode()))
        --end;
    if (start == 0 && end == self.size())
        return self;
    return self.mid(start, end - start);
}

QString stringByRemovingLeadingAndTrailingWhitespace(const QString& self)
{
    return stringByRemovingLeadingAndTrailingCharactersFromSet(self, isPlatformWhitespace);
}

QString stringByRemovingLeadingAndTrailingWhitespaceAndNewlines(const QString& self)
{
    return stringByRemovingLeadingAndTrailingCharactersFromSet(self, isWhitespaceOrNewline);
}

QString stringByRemovingPrefix(const QString& self, const QString& prefix)
{
    if (prefix.isNull() || !self.startsWith(prefix))
        return self;
    return self.mid(prefix.size());
}

QString stringByRemovingSuffix(const QString& self, const QString& suffix)
{
    if (suffix.isNull() || !self.endsWith(suffix))
        return self;
    return self.left(self.size() - suffix.size());
}

QString stringByQuotingIfNeeded(const QString& self)
{
    const bool needs = std::any_of(self.begin(), self.end(), [](QChar c) {
        return !c.isLetterOrNumber() && c != u'/' && c != u'.' && c != u'-' && c != u'_' && c != u'=';
    });
    if (!needs)
        return self;
    // The double-quoted form of the text property lists, which their reader reads back.
    return stringByQuotingOnlyIfNeeded(self, false, true, false);
}

QString stringByQuotingOnlyIfNeeded(const QString& self, bool onlyIfNeeded, bool quoteTabsAndEOLs,
                                    bool quoteHighBitUnichars)
{
    if (self.isEmpty())
        return QStringLiteral("\"\"");
    if (onlyIfNeeded) {
        bool needs = false;
        for (qsizetype i = 0; i < self.size() && !needs; ++i) {
            const char16_t c = self.at(i).unicode();
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               c == '_' || c == '/' || c == '.' || c == '\\';
            needs = !plain || (c == '\\' && i + 1 < self.size() && self.at(i + 1).unicode() == '\\');
        }
        if (!needs)
            return self;
    }
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(self.size() + 2);
    out.append(u'"');
    for (QChar qc : self) {
        const char16_t c = qc.unicode();
        switch (c) {
        case 7: out += QLatin1String("\\a"); continue;
        case 8: out += QLatin1String("\\b"); continue;
        case 11: out += QLatin1String("\\v"); continue;
        case 12: out += QLatin1String("\\f"); continue;
        case '"': out += QLatin1String("\\\""); continue;
        case '\\': out += QLatin1String("\\\\"); continue;
        case '\t':
            if (quoteTabsAndEOLs) {
                out += QLatin1String("\\t");
                continue;
            }
            break;
        case '\n':
        case '\r':
            if (quoteTabsAndEOLs) {
                out += QLatin1String("\\n");
                continue;
            }
            break;
        default: break;
        }
        const bool plainControl = c == '\t' || c == '\n' || c == '\r';
        if ((c < 32 && !plainControl) || (quoteHighBitUnichars && c > 255)) {
            out += QLatin1String("\\U");
            out += QChar(hex[(c >> 12) & 15]);
            out += QChar(hex[(c >> 8) & 15]);
            out += QChar(hex[(c >> 4) & 15]);
            out += QChar(hex[c & 15]);
            continue;
        }
        out += qc;
    }
    out.append(u'"');
    return out;
}

QString Norv_stringByReplacingBackslashWithSlash(const QString& self)
{
    QString s = self;
    s.replace(u'\\', u'/');
    return s;
}

QString stringByAppendingPathSeparatorIfNeeded(const QString& self)
{
    return self.endsWith(u'/') ? self : self + u'/';
}

QString substringAfterString(const QString& self, const QString& marker, bool crossingLineBoundaries)
{
    if (marker.isNull())
        return QString();
    const qsizetype at = self.indexOf(marker);
    if (at < 0)
        return QString();
    QString rest = self.mid(at + marker.size());
    if (rest.isNull())
        rest = QLatin1String("");
    if (!crossingLineBoundaries) {
        const qsizetype nl = rest.indexOf(u'\n');
        if (nl >= 0)
            rest = rest.left(nl);
    }
    return rest;
}

QString substringBeforeString(const QString& self, const QString& marker, bool crossingLineBoundaries)
{
    if (marker.isNull())
        return QString();
    const qsizetype at = self.indexOf(marker);
    if (at < 0)
        return QString();
    QString before = self.left(at);
    if (before.isNull())
        before = QLatin1String("");
    if (!crossingLineBoundaries) {
        const qsizetype nl = before.lastIndexOf(u'\n');
        if (nl >= 0)
            before = before.mid(nl + 1);
    }
    return before;
}

QString substringBetweenString(const QString& self, const QString& first, const QString& second,
                               bool crossingLineBoundaries)
{
    if (first.isNull() || second.isNull())
        return QString();
    const QString after = substringAfterString(self, first, crossingLineBoundaries);
    if (after.isNull())
        return QString();
    return substringBeforeString(after, second, true);
}

QString stringByReplacingSubstring(const QString& self, const QString& substring, const QString& replacement)
{
    if (substring.isEmpty())
        return self;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = self.indexOf(substring, from);
        if (at < 0)
            break;
        out += QStringView(self).mid(from, at - from);
        out += replacement;
        from = at + substring.size();
    }
    if (from == 0)
        return self;
    out += QStringView(self).mid(from);
    return out;
}

std::optional<QVariantMap> dictionaryByParsingAsSimpleAssignmentsAndGetLocalizedErrorString(const QString& self,
                                                                                             QString* errorString)
{
    QVariantMap result;
    const qsizetype n = self.size();
    qsizetype start = 0;
    auto fail = [&](const QString& format, const QString& arg) -> std::optional<QVariantMap> {
        if (errorString)
            *errorString = Platform::stringWithFormat(localizedNorvCoreString(format), arg);
        return std::nullopt;
    };
    while (start < n) {
        qsizetype end = start;
        while (end < n && !isLineTerminator(self.at(end).unicode()))
            ++end;
        const QString line = self.mid(start, end - start);
        start = end;
        if (start < n) {
            if (self.at(start) == u'\r' && start + 1 < n && self.at(start + 1) == u'\n')
                ++start;
            ++start;
        }
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            const QString key = stringByRemovingLeadingAndTrailingWhitespace(line.left(eq));
            QString value = stringByRemovingLeadingAndTrailingWhitespace(line.mid(eq + 1));
            if (value.endsWith(u';'))
                value = stringByRemovingLeadingAndTrailingWhitespace(value.left(value.size() - 1));
            if (!isLegalCIdentifier(key))
                return fail(QStringLiteral("'%@' isn't a valid variable name"), key);
            result.insert(key, value.isNull() ? QString(QLatin1String("")) : value);
        } else if (!stringByRemovingLeadingAndTrailingWhitespace(line).isEmpty()) {
            return fail(QStringLiteral("String '%@' isn't a valid variable assignment"), line);
        }
    }
    return result;
}

QString stringByConcatenatingObjectsAsCommandLineArguments(const QVariantList& self)
{
    QStringList parts;
    for (const QVariant& v : self) {
        const QString d = descriptionOf(v);
        parts.append(d.isEmpty() ? QStringLiteral("\"\"") : stringByQuotingIfNeeded(d));
    }
    return parts.join(u' ');
}

QString stringByConcatenatingObjectsAsCommandLineArguments(const QStringList& self)
{
    QVariantList list;
    for (const QString& s : self)
        list.append(s);
    return stringByConcatenatingObjectsAsCommandLineArguments(list);
}

QStringList arrayByPrefixingObjectsWithString(const QVariantList& self, const QString& prefix)
{
    QStringList out;
    for (const QVariant& v : self)
        out.append(prefix + descriptionOf(v));
    return out;
}

QVariantList arrayByRecursivelyElidingEmptyStringValuesForDictionaryKeysInSet(const QVariantList& self,
                                                                             const QSet<QString>& keys)
{
    QVariantList out;
    out.reserve(self.size());
    for (const QVariant& v : self) {
        if (v.typeId() == QMetaType::QVariantMap)
            out.append(dictionaryByRecursivelyElidingEmptyStringValuesForKeysInSet(v.toMap(), keys));
        else if (v.typeId() == QMetaType::QVariantList)
            out.append(arrayByRecursivelyElidingEmptyStringValuesForDictionaryKeysInSet(v.toList(), keys));
        else
            out.append(v);
    }
    return out;
}

QVariantMap dictionaryByRecursivelyElidingEmptyStringValuesForKeysInSet(const QVariantMap& self,
                                                                       const QSet<QString>& keys)
{
    QVariantMap out;
    for (auto it = self.constBegin(); it != self.constEnd(); ++it) {
        const QVariant& v = it.value();
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty() && keys.contains(it.key()))
            continue;
        if (v.typeId() == QMetaType::QVariantMap)
            out.insert(it.key(), dictionaryByRecursivelyElidingEmptyStringValuesForKeysInSet(v.toMap(), keys));
        else if (v.typeId() == QMetaType::QVariantList)
            out.insert(it.key(), arrayByRecursivelyElidingEmptyStringValuesForDictionaryKeysInSet(v.toList(), keys));
        else
            out.insert(it.key(), v);
    }
    return out;
}

QVariantMap dictionaryByAddingEntriesFromDictionary(const QVariantMap& self, const QVariantMap& other)
{
    if (other.isEmpty())
        return self;
    if (self.isEmpty())
        return other;
    QVariantMap out = self;
    for (auto it = other.constBegin(); it != other.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QString stringByConcatenatingEntriesAsLinesOfSimpleAssignments(const QVariantMap& self)
{
    QString out = QLatin1String(""); // QVariantMap keys are already in literal code-unit order
    for (auto it = self.constBegin(); it != self.constEnd(); ++it) {
        if (!isLegalCIdentifier(it.key()) || it.value().typeId() != QMetaType::QString)
            return QString();
        out += Platform::stringWithFormat(QStringLiteral("%@ = %@\n"), it.key(),
                                          stringByQuotingIfNeeded(it.value().toString()));
    }
    return out;
}

QString Norv_longestCommonPrefixForStrings(const QStringList& self)
{
    if (self.isEmpty())
        return QLatin1String("");
    if (self.size() == 1)
        return self.first();
    qsizetype len = self.first().size();
    for (const QString& s : self) {
        qsizetype i = 0;
        while (i < len && i < s.size() && s.at(i) == self.first().at(i))
            ++i;
        len = i;
    }
    return self.first().left(len);
}

QStringList NorvPathComponents(const QString& path)
{
    QStringList parts;
    if (path.startsWith(u'/'))
        parts.append(QStringLiteral("/"));
    for (const QString& p : path.split(u'/', Qt::SkipEmptyParts))
        parts.append(p);
    return parts;
}

bool isEqualToFileName(const QString& self, const QString& other)
{
    return self == other;
}

bool hasPathSuffix(const QString& self, const QString& suffix)
{
    if (suffix.isEmpty())
        return false;
    const QStringList mine = NorvPathComponents(self);
    const QStringList theirs = NorvPathComponents(suffix);
    if (theirs.size() > mine.size())
        return false;
    for (qsizetype i = 1; i <= theirs.size(); ++i)
        if (mine.at(mine.size() - i) != theirs.at(theirs.size() - i))
            return false;
    return true;
}

QString languageFromResourcePath(const QString& self)
{
    QString path = self;
    const qsizetype minLength = NorvLanguageProjectExtension.size() + 1;
    while (path.size() > minLength) {
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString last = path.mid(slash + 1);
        const qsizetype dot = last.lastIndexOf(u'.');
        if (dot > 0 && last.mid(dot + 1) == NorvLanguageProjectExtension)
            return last.left(dot);
        if (slash < 0)
            break;
        path = path.left(slash);
    }
    return QLatin1String("");
}

QString resourcePathByAppendingLanguage(const QString& self, const QString& language, const QString& fileName)
{
    QString path = self;
    auto append = [&path](const QString& component) {
        if (component.isEmpty())
            return;
        if (!path.isEmpty() && !path.endsWith(u'/'))
            path += u'/';
        path += component;
    };
    if (!language.isEmpty())
        append(language + u'.' + NorvLanguageProjectExtension);
    append(fileName);
    return path;
}

namespace {

struct CharsetRow {
    int64_t encoding;
    const char* name;
};

// Text-encoding numbers and the runtime's character-set names, searched in order.
const CharsetRow kCharsetTable[] = {
    {0, "MacRoman"}, {1, "SJIS"}, {2, "Big5"}, {3, "EUC_KR"}, {4, "MacArabic"}, {5, "MacHebrew"},
    {6, "MacGreek"}, {7, "MacCyrillic"}, {21, "MacThai"}, {25, "EUC_CN"}, {29, "MacCentralEurope"},
    {33, "MacSymbol"}, {34, "MacDingbat"}, {35, "MacTurkish"}, {36, "MacCroatian"}, {37, "MacIceland"},
    {38, "MacRomania"}, {152, "MacUkraine"}, {255, "MacRoman"}, {256, "UnicodeBigUnmarked"},
    {257, "UnicodeBigUnmarked"}, {258, "UnicodeBigUnmarked"}, {513, "ISO8859_1"}, {514, "ISO8859_2"},
    {515, "ISO8859_3"}, {516, "ISO8859_4"}, {517, "ISO8859_5"}, {518, "ISO8859_6"}, {519, "ISO8859_7"},
    {520, "ISO8859_8"}, {521, "ISO8859_9"}, {525, "ISO8859_13"}, {527, "ISO8859_15_FDIS"}, {1024, "Cp437"},
    {1029, "Cp737"}, {1030, "Cp775"}, {1040, "Cp850"}, {1042, "Cp852"}, {1044, "Cp857"}, {1046, "Cp861"},
    {1049, "Cp864"}, {1051, "Cp866"}, {1053, "Cp874"}, {1058, "Cp949"}, {1059, "Cp950"}, {1280, "Cp1252"},
    {1281, "Cp1250"}, {1282, "Cp1251"}, {1283, "Cp1253"}, {1284, "Cp1254"}, {1285, "Cp1255"}, {1286, "Cp1256"},
    {1287, "Cp1257"}, {1288, "Cp1258"}, {1536, "ASCII"}, {2080, "ISO2022JP"}, {2336, "EUC_JP"},
    {2352, "EUC_CN"}, {2353, "EUC_TW"}, {2368, "EUC_KR"}, {2561, "MS932"}, {2562, "KOI8_R"}, {2563, "Big5"},
    {3074, "Cp037"}, {134217984, "UTF8"}, {-1, "MacRoman"}, {-1, "MacRoman"}, {-1, "MacRoman"},
};

// The text-encoding number of a locale code set.
int64_t encodingForCodeset(const QByteArray& codeset)
{
    const QByteArray c = codeset.toUpper();
    if (c == "UTF-8" || c == "UTF8")
        return 134217984;
    if (c == "ANSI_X3.4-1968" || c == "ASCII" || c == "US-ASCII")
        return 1536;
    if (c.startsWith("ISO-8859-")) {
        bool ok = false;
        const int part = c.mid(9).toInt(&ok);
        if (ok && part >= 1 && part <= 9)
            return 512 + part;
        if (ok && part == 13)
            return 525;
        if (ok && part == 15)
            return 527;
    }
    if (c == "KOI8-R")
        return 2562;
    if (c == "EUC-JP")
        return 2336;
    if (c == "EUC-KR")
        return 2368;
    if (c == "GB2312" || c == "EUC-CN")
        return 2352;
    if (c == "BIG5")
        return 2563;
    if (c == "SHIFT_JIS")
        return 2561;
    return -1;
}

} // namespace

QString NorvCharsetNameForEncoding(int64_t encoding)
{
    if (encoding != -1)
        for (const CharsetRow& row : kCharsetTable)
            if (row.encoding == encoding)
                return QString::fromLatin1(row.name);
    return QStringLiteral("MacRoman");
}

QString NorvDefaultCharsetName()
{
    // The locale's code set stands for the preferred language's encoding; without a locale the
    // system encoding is UTF-8.
    const char* codeset = nl_langinfo(CODESET);
    int64_t encoding = codeset ? encodingForCodeset(QByteArray(codeset)) : -1;
    if (encoding == -1)
        encoding = 134217984;
    return NorvCharsetNameForEncoding(encoding);
}
