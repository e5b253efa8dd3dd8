#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/FileAccess.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <iconv.h>
#include <mutex>

namespace {

bool isVariableNameChar(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The argument parser's whitespace: space separators, no line breaks.
bool isArgumentWhitespace(char16_t c)
{
    if (c == '\t' || c == ' ')
        return true;
    if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029)
        return false;
    return QChar(c).category() == QChar::Separator_Space;
}

bool isLineTerminator(char16_t c)
{
    return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

void checkRangeInString(const QString& self, NorvRange range, const char* function)
{
    if (uint64_t(range.location) + range.length > uint64_t(self.size()))
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, function, __FILE__, __LINE__,
                                   QStringLiteral("searchRange=%@, self.length=%u"),
                                   QStringLiteral("{%1, %2}").arg(range.location).arg(range.length),
                                   uint32_t(self.size()));
}

} // namespace

const NorvCharacterSet& isspaceCharacterSet()
{
    static const NorvCharacterSet set = [](char16_t c) { return c == '\n' || c == '\t' || c == '\r' || c == ' '; };
    return set;
}

QStringList arrayByParsingAsCommandLineArguments(const QString& self)
{
    QStringList result;
    QString current;
    bool escape = false, inSingle = false, inDouble = false, quoteSeen = false;
    for (QChar qc : self) {
        const char16_t c = qc.unicode();
        if (escape) {
            current.append(qc);
            escape = false;
        } else if (c == '\\') {
            escape = true;
        } else if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
            quoteSeen = true;
        } else if (c == '"' && !inSingle) {
            inDouble = !inDouble;
            quoteSeen = true;
        } else if (!inSingle && !inDouble && isArgumentWhitespace(c)) {
            if (!current.isEmpty() || quoteSeen) {
                result.append(current);
                current.clear();
                quoteSeen = false;
            }
        } else {
            current.append(qc);
        }
    }
    if (!current.isEmpty() || quoteSeen)
        result.append(current);
    return result;
}

bool _getVariableNameRange(const QString& self, NorvRange* nameRange, NorvRange* openDelimiterRange,
                           NorvRange* closeDelimiterRange, NorvRange searchRange)
{
    checkRangeInString(self, searchRange, __PRETTY_FUNCTION__);
    const uint32_t end = std::min<uint32_t>(searchRange.end(), uint32_t(self.size()));
    const char16_t* s = reinterpret_cast<const char16_t*>(self.constData());
    uint32_t i = searchRange.location;
    while (i < end) {
        const char16_t c = s[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '\'') {
            // A quoted run, in which nothing is a reference.
            ++i;
            while (i < end && s[i] != '\'')
                i += (s[i] == '\\') ? 2 : 1;
            ++i;
            continue;
        }
        if (c != '$' || i + 1 >= end) {
            ++i;
            continue;
        }
        const char16_t n = s[i + 1];
        char16_t close = 0;
        switch (n) {
        case '(': close = ')'; break;
        case '{': close = '}'; break;
        case '[': close = ']'; break;
        case '%': close = '%'; break;
        default: break;
        }
        if (close) {
            uint32_t j = i + 2;
            while (j < end && s[j] != close)
                j += (s[j] == '\\') ? 2 : 1;
            if (j < end) {
                if (openDelimiterRange)
                    *openDelimiterRange = {i, 2};
                if (nameRange)
                    *nameRange = {i + 2, j - (i + 2)};
                if (closeDelimiterRange)
                    *closeDelimiterRange = {j, 1};
                return true;
            }
        } else if (isVariableNameChar(n)) {
            uint32_t j = i + 1;
            while (j < end && isVariableNameChar(s[j]))
                ++j;
            if (openDelimiterRange)
                *openDelimiterRange = {i, 1};
            if (nameRange)
                *nameRange = {i + 1, j - (i + 1)};
            if (closeDelimiterRange)
                *closeDelimiterRange = {j, 0};
            return true;
        }
        ++i;
    }
    return false;
}

QString stringByExpandingVariables(const QString& self, const QVariantMap& expansionDict, NorvRange range,
                                   uint32_t options)
{
    QString result = self;
    uint32_t searchStart = range.location;
    uint32_t searchEnd = range.end();
    // Values being expanded and where their inserted text ends, so that a value which refers back
    // to itself is not expanded again.
    struct Active {
        QString name;
        uint32_t end;
    };
    std::vector<Active> active;
    for (;;) {
        if (searchEnd > uint32_t(result.size()))
            searchEnd = uint32_t(result.size());
        if (searchStart > searchEnd)
            break;
        NorvRange name, open, close;
        if (!_getVariableNameRange(result, &name, &open, &close, {searchStart, searchEnd - searchStart}))
            break;
        NorvAssert(open.location >= searchStart && (open.length == 1 || open.length == 2));
        NorvAssert(close.location >= name.end() && close.length <= 1 && close.end() <= searchEnd);
        const uint32_t spanStart = open.location;
        const uint32_t spanEnd = close.end();
        const QString varName = result.mid(spanStart + open.length, name.length);
        while (!active.empty() && active.back().end <= spanStart)
            active.pop_back();
        bool cyclic = false;
        for (const Active& a : active)
            cyclic = cyclic || a.name == varName;

        QString value;
        bool resolved = false;
        const auto it = expansionDict.constFind(varName);
        if (!cyclic && it != expansionDict.constEnd() && it->isValid()) {
            value = it->typeId() == QMetaType::QString ? it->toString()
                                                       : Platform::FormatArg(*it).asString();
            resolved = true;
        }
        if (cyclic) {
            TSLog(QStringLiteral("NorvTSStringAdditions"), 0,
                  QStringLiteral("variable '%@' refers to itself; left unexpanded"), varName);
            searchStart = spanEnd;
            continue;
        }
        if (!resolved && (options & kNorvLeaveUnresolvedReferences)) {
            searchStart = spanEnd;
            continue;
        }
        const uint32_t spanLength = spanEnd - spanStart;
        result.replace(qsizetype(spanStart), qsizetype(spanLength), value);
        const int64_t delta = int64_t(value.size()) - int64_t(spanLength);
        searchEnd = uint32_t(int64_t(searchEnd) + delta);
        for (Active& a : active)
            a.end = uint32_t(int64_t(a.end) + delta);
        if (options & kNorvExpandRecursively) {
            searchStart = spanStart;
            if (!value.isEmpty())
                active.push_back({varName, spanStart + uint32_t(value.size())});
        } else {
            searchStart = spanStart + uint32_t(value.size());
        }
    }
    return result;
}

QString stringByExpandingVariables(const QString& self, const QVariantMap& expansionDict, uint32_t options)
{
    return stringByExpandingVariables(self, expansionDict, {0, uint32_t(self.size())}, options);
}

QString stringByExpandingEnvironmentVariables(const QString& self)
{
    QVariantMap env;
    const QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    for (const QString& key : pe.keys())
        env.insert(key, pe.value(key));
    return stringByExpandingVariables(self, env, kNorvExpandRecursively);
}

QStringList namesOfExpandableVariables(const QString& self)
{
    QStringList names;
    uint32_t start = 0;
    const uint32_t end = uint32_t(self.size());
    NorvRange name, open, close;
    while (start <= end && _getVariableNameRange(self, &name, &open, &close, {start, end - start})) {
        names.append(self.mid(name.location, name.length));
        start = close.end();
    }
    return names;
}

NorvRange rangeNotHavingLiteralPrefixAndSuffixInCommonWithRange(const QString& self, NorvRange range,
                                                                const QString& str2)
{
    checkRangeInString(str2, range, __PRETTY_FUNCTION__);
    const uint32_t n1 = uint32_t(self.size());
    const uint32_t n2 = std::min<uint32_t>(range.length, uint32_t(str2.size()) - std::min<uint32_t>(range.location, uint32_t(str2.size())));
    const QChar* a = self.constData();
    const QChar* b = str2.constData() + range.location;
    uint32_t prefix = 0;
    while (prefix < n1 && prefix < n2 && a[prefix] == b[prefix])
        ++prefix;
    uint32_t suffix = 0;
    while (suffix < n1 - prefix && suffix < n2 - prefix && a[n1 - 1 - suffix] == b[n2 - 1 - suffix])
        ++suffix;
    return {prefix, n1 - prefix - suffix};
}

void deleteCharactersFromSet(QString& self, const NorvCharacterSet& set, uint32_t index, uint32_t options)
{
    const uint32_t n = uint32_t(self.size());
    if (index >= n || !set(self.at(index).unicode()))
        return;
    if (options & kNorvBackwardsSearch) {
        uint32_t first = index;
        while (first > 0 && set(self.at(first - 1).unicode()))
            --first;
        self.remove(first, index - first + 1);
    } else {
        uint32_t last = index;
        while (last + 1 < n && set(self.at(last + 1).unicode()))
            ++last;
        self.remove(index, last - index + 1);
    }
}

void deleteLeadingWhitespace(QString& self)
{
    deleteCharactersFromSet(self, isspaceCharacterSet(), 0, 0);
}

void deleteTrailingWhitespace(QString& self)
{
    if (!self.isEmpty())
        deleteCharactersFromSet(self, isspaceCharacterSet(), uint32_t(self.size() - 1), kNorvBackwardsSearch);
}

QString stringByDeletingLeadingWhitespace(const QString& self)
{
    QString s = self;
    deleteLeadingWhitespace(s);
    return s;
}

QString stringByDeletingTrailingWhitespace(const QString& self)
{
    QString s = self;
    deleteTrailingWhitespace(s);
    return s;
}

void deleteAllCharactersInSet(QString& self, const NorvCharacterSet& set)
{
    QString out;
    out.reserve(self.size());
    for (QChar c : self)
        if (!set(c.unicode()))
            out.append(c);
    self = out;
}

void appendSubstringWithRange(QString& self, NorvRange range, const QString& other)
{
    self.append(QStringView(other).mid(range.location, range.length));
}

QString stringByEscapingForXML(const QString& self)
{
    QString out;
    out.reserve(self.size());
    for (QChar c : self) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString NorvStringFromMacRomanBytes(const QByteArray& bytes)
{
    // The 8-bit Roman code page maps every byte to one BMP character; glibc's iconv has the table.
    static std::mutex mutex;
    static char16_t table[128];
    static bool tableMade = false;
    {
        std::lock_guard lock(mutex);
        if (!tableMade) {
            iconv_t cd = iconv_open("UTF-16LE", "MACINTOSH");
            for (int b = 0; b < 128; ++b) {
                char in = char(b + 128);
                unsigned char out[8] = {};
                char* ip = &in;
                char* op = reinterpret_cast<char*>(out);
                size_t il = 1, ol = sizeof out;
                if (cd != iconv_t(-1) && iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol <= sizeof out - 2)
                    table[b] = char16_t(out[0] | (out[1] << 8));
                else
                    table[b] = 0xFFFD;
            }
            if (cd != iconv_t(-1))
                iconv_close(cd);
            tableMade = true;
        }
    }
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* d = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        d[i] = b < 128 ? QChar(char16_t(b)) : QChar(table[b - 128]);
    }
    return s;
}

std::optional<QString> initWithUnicodeOrLegacyRomanContentsOfFile(const QString& filePath, uint32_t* stringEncoding)
{
    NorvAssertNonEmptyString(filePath);
    QFile file(filePath);
    if (!Platform::openRegularFileForReading(file))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const bool bigEndianMark = data.size() >= 2 && uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF;
    const bool littleEndianMark = data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE;
    if (bigEndianMark || littleEndianMark) {
        QStringDecoder decoder(bigEndianMark ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        QString text = decoder(data.mid(2));
        if (stringEncoding)
            *stringEncoding = kNorvUnicodeStringEncoding;
        return text;
    }
    if (stringEncoding)
        *stringEncoding = kNorvMacRomanStringEncoding;
    return NorvStringFromMacRomanBytes(data);
}

std::vector<uint32_t> getLineStartOffsets(const QString& self)
{
    std::vector<uint32_t> offsets;
    offsets.reserve(16);
    const uint32_t n = uint32_t(self.size());
    uint32_t start = 0;
    offsets.push_back(0);
    bool endsWithTerminator = false;
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t c = self.at(i).unicode();
        if (!isLineTerminator(c))
            continue;
        if (c == '\r' && i + 1 < n && self.at(i + 1).unicode() == '\n')
            ++i;
        start = i + 1;
        endsWithTerminator = start == n;
        if (start < n)
            offsets.push_back(start);
    }
    if (endsWithTerminator)
        offsets.push_back(n);
    offsets.push_back(n);
    return offsets;
}

QString stringByManglingToLegalCIdentifier(const QString& self)
{
    QString out(self.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < self.size(); ++i) {
        const char16_t c = self.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        out[i] = (letter || (digit && i > 0)) ? QChar(c) : QChar(u'_');
    }
    return out;
}

bool isLegalCIdentifier(const QString& self)
{
    if (self.isEmpty())
        return false;
    for (qsizetype i = 0; i < self.size(); ++i) {
        const char16_t c = self.at(i).unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}
