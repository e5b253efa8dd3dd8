#include "CoreUtils/DVDRTFReader.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QSet>
#include <vector>

namespace {

constexpr int kMaxDepth = 256;

// Windows code page 1252 at 0x80-0x9F; the rest of the eight-bit range is Latin-1.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QChar charFromByte(uint8_t b)
{
    return b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
}

enum class Dest { Text, FontTable, ColorTable, Skip };

struct State {
    Dest dest = Dest::Text;
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int fg = 0;
    int bg = 0;
    int alignment = kDVDAlignNatural;
    int unicodeSkip = 1;
    // Inside the font table: the entry being read.
    int fontEntry = -1;
};

class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    std::optional<DVDStyledText> run(QString* error)
    {
        if (!m_data.startsWith("{\\rtf")) {
            if (error)
                *error = QStringLiteral("not RTF data");
            return std::nullopt;
        }
        std::vector<State> stack;
        State st;
        int pendingSkip = 0; // fallback characters after \uN still to drop
        qsizetype i = 0;
        const qsizetype n = m_data.size();
        while (i < n) {
            const char c = m_data[i];
            if (c == '{') {
                if (int(stack.size()) >= kMaxDepth) {
                    if (error)
                        *error = QStringLiteral("groups nested deeper than %1").arg(kMaxDepth);
                    return std::nullopt;
                }
                stack.push_back(st);
                ++i;
                // "{\*\dest" marks a destination that a reader may ignore.
                if (i + 1 < n && m_data[i] == '\\' && m_data[i + 1] == '*') {
                    st.dest = Dest::Skip;
                    i += 2;
                }
                pendingSkip = 0;
                continue;
            }
            if (c == '}') {
                finishFontName(st);
                if (stack.empty())
                    break;
                st = stack.back();
                stack.pop_back();
                ++i;
                pendingSkip = 0;
                continue;
            }
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c != '\\') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else
                    text(st, charFromByte(uint8_t(c)));
                ++i;
                continue;
            }
            // A control symbol or word.
            ++i;
            if (i >= n)
                break;
            const char s = m_data[i];
            if (!isAlpha(s)) {
                ++i;
                if (s == '\'') {
                    if (i + 1 < n) {
                        bool ok = false;
                        const int v = m_data.mid(i, 2).toInt(&ok, 16);
                        i += 2;
                        if (ok) {
                            if (pendingSkip > 0)
                                --pendingSkip;
                            else
                                text(st, charFromByte(uint8_t(v)));
                        }
                    }
                } else if (s == '\\' || s == '{' || s == '}') {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        text(st, QChar(s));
                } else if (s == '~') {
                    text(st, QChar(0x00A0));
                } else if (s == '_') {
                    text(st, QChar(0x2011));
                } else if (s == '\r' || s == '\n') {
                    text(st, QChar('\n'));
                }
                continue;
            }
            const qsizetype wordStart = i;
            while (i < n && isAlpha(m_data[i]))
                ++i;
            const QByteArray word = m_data.mid(wordStart, i - wordStart);
            bool hasParam = false;
            int param = 0;
            const qsizetype numStart = i;
            if (i < n && (m_data[i] == '-' || isDigit(m_data[i]))) {
                ++i;
                while (i < n && isDigit(m_data[i]) && i - numStart < 11)
                    ++i;
                param = m_data.mid(numStart, i - numStart).toInt(&hasParam);
            }
            if (i < n && m_data[i] == ' ')
                ++i; // the delimiter belongs to the word
            if (word == "u" && hasParam) {
                text(st, QChar(char16_t(param < 0 ? param + 65536 : param)));
                pendingSkip = st.unicodeSkip;
                continue;
            }
            controlWord(st, word, hasParam, param);
        }
        m_out.setAttributesFromRuns(m_runs);
        return m_out.build();
    }

private:
    struct Collected {
        QString text;
        std::vector<std::pair<qsizetype, QVariantMap>> marks; // attributes from position on
        void setAttributesFromRuns(const std::vector<std::pair<qsizetype, QVariantMap>>& runs) { marks = runs; }
        DVDStyledText build() const
        {
            DVDStyledText out(text);
            for (size_t k = 0; k < marks.size(); ++k) {
                const qsizetype start = marks[k].first;
                const qsizetype end = k + 1 < marks.size() ? marks[k + 1].first : text.size();
                if (end > start)
                    out.setAttributes(start, end - start, marks[k].second);
            }
            return out;
        }
    };

    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    QVariantMap attributesOf(const State& st) const
    {
        QVariantMap a;
        QFont font(m_fonts.value(st.font, QStringLiteral("Helvetica")));
        font.setPointSizeF(st.halfPoints / 2.0);
        font.setBold(st.bold);
        font.setItalic(st.italic);
        font.setUnderline(st.underline);
        a.insert(kDVDFontAttribute, font);
        if (st.fg > 0 && st.fg < int(m_colors.size()) && m_colors[st.fg].isValid())
            a.insert(kDVDForegroundColorAttribute, m_colors[st.fg]);
        if (st.bg > 0 && st.bg < int(m_colors.size()) && m_colors[st.bg].isValid())
            a.insert(kDVDBackgroundColorAttribute, m_colors[st.bg]);
        a.insert(kDVDParagraphAlignmentAttribute, st.alignment);
        return a;
    }

    void text(State& st, QChar ch)
    {
        switch (st.dest) {
        case Dest::Skip: return;
        case Dest::FontTable:
            if (ch == QLatin1Char(';'))
                finishFontName(st);
            else
                m_fontName += ch;
            return;
        case Dest::ColorTable:
            if (ch == QLatin1Char(';')) {
                m_colors.push_back(m_colorSeen ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSeen = false;
            }
            return;
        case Dest::Text: break;
        }
        const QVariantMap a = attributesOf(st);
        if (m_runs.empty() || m_runs.back().second != a) {
            if (!m_runs.empty() && m_runs.back().first == m_out.text.size())
                m_runs.back().second = a;
            else
                m_runs.emplace_back(m_out.text.size(), a);
        }
        m_out.text += ch;
    }

    void finishFontName(State& st)
    {
        if (st.dest != Dest::FontTable || st.fontEntry < 0)
            return;
        const QString name = m_fontName.trimmed();
        if (!name.isEmpty() && !m_fonts.contains(st.fontEntry))
            m_fonts.insert(st.fontEntry, name);
        m_fontName.clear();
    }

    void controlWord(State& st, const QByteArray& w, bool hasParam, int p)
    {
        static const QSet<QByteArray> skipped{"stylesheet", "info", "pict", "header", "footer", "headerl",
                                              "headerr", "headerf", "footerl", "footerr", "footerf", "footnote",
                                              "fldinst", "listtable", "listoverridetable", "rsidtbl", "generator",
                                              "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
                                              "datastore", "object", "expandedcolortbl", "bkmkstart", "bkmkend",
                                              "annotation", "comment", "private", "objdata", "filetbl",
                                              "revtbl", "nonshppict", "shppict", "panose", "falt"};
        if (w == "fonttbl") {
            st.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            st.dest = Dest::ColorTable;
            return;
        }
        if (skipped.contains(w)) {
            st.dest = Dest::Skip;
            return;
        }
        if (st.dest == Dest::FontTable) {
            if (w == "f" && hasParam) {
                finishFontName(st);
                st.fontEntry = p;
            }
            return;
        }
        if (st.dest == Dest::ColorTable) {
            const int v = qBound(0, p, 255);
            if (w == "red")
                m_red = v, m_colorSeen = true;
            else if (w == "green")
                m_green = v, m_colorSeen = true;
            else if (w == "blue")
                m_blue = v, m_colorSeen = true;
            return;
        }
        const bool on = !hasParam || p != 0;
        if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row")
            text(st, QChar('\n'));
        else if (w == "tab" || w == "cell")
            text(st, QChar('\t'));
        else if (w == "emdash")
            text(st, QChar(0x2014));
        else if (w == "endash")
            text(st, QChar(0x2013));
        else if (w == "bullet")
            text(st, QChar(0x2022));
        else if (w == "lquote")
            text(st, QChar(0x2018));
        else if (w == "rquote")
            text(st, QChar(0x2019));
        else if (w == "ldblquote")
            text(st, QChar(0x201C));
        else if (w == "rdblquote")
            text(st, QChar(0x201D));
        else if (w == "f" && hasParam)
            st.font = p;
        else if (w == "fs" && hasParam && p > 0)
            st.halfPoints = qMin(p, 3276);
        else if (w == "b")
            st.bold = on;
        else if (w == "i")
            st.italic = on;
        else if (w == "ul")
            st.underline = on;
        else if (w == "ulnone")
            st.underline = false;
        else if (w == "cf" && hasParam)
            st.fg = p;
        else if ((w == "cb" || w == "highlight") && hasParam)
            st.bg = p;
        else if (w == "ql")
            st.alignment = kDVDAlignLeft;
        else if (w == "qr")
            st.alignment = kDVDAlignRight;
        else if (w == "qc")
            st.alignment = kDVDAlignCenter;
        else if (w == "qj")
            st.alignment = kDVDAlignJustified;
        else if (w == "pard")
            st.alignment = kDVDAlignNatural;
        else if (w == "uc" && hasParam)
            st.unicodeSkip = qBound(0, p, 16);
        else if (w == "plain") {
            st.font = m_defaultFont;
            st.halfPoints = 24;
            st.bold = st.italic = st.underline = false;
            st.fg = st.bg = 0;
        } else if (w == "deff" && hasParam) {
            m_defaultFont = p;
            if (st.font < 0)
                st.font = p;
        }
    }

    const QByteArray& m_data;
    Collected m_out;
    std::vector<std::pair<qsizetype, QVariantMap>> m_runs;
    QMap<int, QString> m_fonts;
    QString m_fontName;
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSeen = false;
    int m_defaultFont = -1;
};

} // namespace

std::optional<DVDStyledText> DVDStyledTextFromRTF(const QByteArray& data, QString* error)
{
    return Reader(data).run(error);
}
