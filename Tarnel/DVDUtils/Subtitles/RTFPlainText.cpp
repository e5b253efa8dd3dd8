#include "RTFPlainText.h"

#include <QSet>
#include <algorithm>
#include <cctype>
#include <vector>

namespace {

bool isDestination(const QByteArray& word)
{
    static const QSet<QByteArray> destinations {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr", "footerl",
        "footerr", "object", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
        "listtable", "listoverridetable", "rsidtbl", "generator", "filetbl", "revtbl", "field", "fldinst"};
    return destinations.contains(word);
}

struct Group {
    bool skip = false;
    int unicodeSkip = 1;
};

} // namespace

std::optional<QString> RTFPlainText::fromRTF(const QByteArray& rtf)
{
    qsizetype i = 0;
    while (i < rtf.size() && (rtf[i] == ' ' || rtf[i] == '\r' || rtf[i] == '\n' || rtf[i] == '\t'))
        ++i;
    if (!rtf.mid(i).startsWith("{\\rtf"))
        return std::nullopt;

    QString out;
    std::vector<Group> stack;
    Group current;
    int pendingSkip = 0; // replacement characters still to drop after a \uN
    QByteArray bytes;    // \'hh bytes not yet turned into text

    auto flushBytes = [&] {
        if (!bytes.isEmpty()) {
            if (!current.skip)
                out += QString::fromLatin1(bytes);
            bytes.clear();
        }
    };
    auto put = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        flushBytes();
        if (!current.skip)
            out += c;
    };

    const qsizetype n = rtf.size();
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            flushBytes();
            stack.push_back(current);
            pendingSkip = 0;
            ++i;
            if (i + 1 < n && rtf[i] == '\\' && rtf[i + 1] == '*')
                current.skip = true;
            continue;
        }
        if (c == '}') {
            flushBytes();
            if (stack.empty())
                return std::nullopt;
            current = stack.back();
            stack.pop_back();
            pendingSkip = 0;
            ++i;
            if (stack.empty()) // the document's own group closed: anything after it is not text
                break;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            put(QChar::fromLatin1(c));
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        if (i >= n)
            break;
        const char s = rtf[i];
        if (s == '\\' || s == '{' || s == '}') {
            put(QChar::fromLatin1(s));
            ++i;
            continue;
        }
        if (s == '\'') {
            bool ok = false;
            const int value = i + 2 < n ? rtf.mid(i + 1, 2).toInt(&ok, 16) : 0;
            i += 3;
            if (!ok)
                continue;
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            bytes.append(char(value));
            continue;
        }
        if (s == '~') {
            put(QChar(0x00A0));
            ++i;
            continue;
        }
        if (s == '-' || s == '_' || s == '*' || s == ':' || s == '|') {
            ++i;
            continue;
        }
        if (s == '\r' || s == '\n') { // "\" before a line end is a paragraph
            put(QChar(u'\n'));
            ++i;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            ++i;
            continue;
        }
        const qsizetype wordStart = i;
        while (i < n && std::isalpha(static_cast<unsigned char>(rtf[i])))
            ++i;
        const QByteArray word = rtf.mid(wordStart, i - wordStart);
        bool hasParam = false;
        long long param = 0;
        if (i < n && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
            const qsizetype p = i;
            ++i;
            while (i < n && std::isdigit(static_cast<unsigned char>(rtf[i])) && i - p < 12)
                ++i;
            param = rtf.mid(p, i - p).toLongLong(&hasParam);
        }
        if (i < n && rtf[i] == ' ') // the delimiter belongs to the control word
            ++i;

        if (word == "par" || word == "line" || word == "sect" || word == "page")
            put(QChar(u'\n'));
        else if (word == "tab")
            put(QChar(u'\t'));
        else if (word == "emdash")
            put(QChar(0x2014));
        else if (word == "endash")
            put(QChar(0x2013));
        else if (word == "bullet")
            put(QChar(0x2022));
        else if (word == "lquote")
            put(QChar(0x2018));
        else if (word == "rquote")
            put(QChar(0x2019));
        else if (word == "ldblquote")
            put(QChar(0x201C));
        else if (word == "rdblquote")
            put(QChar(0x201D));
        else if (word == "uc" && hasParam)
            current.unicodeSkip = int(std::clamp<long long>(param, 0, 8));
        else if (word == "u" && hasParam) {
            long long unit = param < 0 ? param + 65536 : param;
            if (unit >= 0 && unit <= 0xFFFF) {
                pendingSkip = 0;
                flushBytes();
                if (!current.skip)
                    out += QChar(char16_t(unit));
            }
            pendingSkip = current.unicodeSkip;
        } else if (isDestination(word))
            current.skip = true;
    }
    flushBytes();
    if (!stack.empty())
        return std::nullopt;
    return out;
}
