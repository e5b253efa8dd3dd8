#include "Utilities/VEZIRTFWriter.h"

#include "DataObjects/DVDStyledTextProperty.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <cmath>

namespace {

void appendRTFText(QByteArray& out, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0x2028) {
            if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += "\\par\n";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF's \u takes a signed 16-bit number; surrogate pairs go as two escapes.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
}

QByteArray rtfFontName(const QString& family)
{
    QByteArray out;
    appendRTFText(out, family.isEmpty() ? QStringLiteral("Helvetica") : family);
    return out;
}

} // namespace

QByteArray VEZIRTFDataFromStyledText(const DVDStyledText& text)
{
    QStringList fonts;
    QList<QColor> colours;
    struct Piece {
        int font = 0;
        int colour = 0; // 0: automatic
        int halfPoints = 24;
        bool bold = false, italic = false, underline = false;
        qsizetype start = 0, length = 0;
    };
    std::vector<Piece> pieces;
    auto addPiece = [&](const QVariantMap& attributes, qsizetype start, qsizetype length) {
        Piece p;
        p.start = start;
        p.length = length;
        const QVariant fontValue = attributes.value(kDVDFontAttribute);
        QFont font = fontValue.canConvert<QFont>() ? fontValue.value<QFont>() : QFont(QStringLiteral("Helvetica"), 12);
        const QString family = font.family().isEmpty() ? QStringLiteral("Helvetica") : font.family();
        if (!fonts.contains(family))
            fonts << family;
        p.font = int(fonts.indexOf(family));
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
        p.halfPoints = int(std::lround(points * 2));
        p.bold = font.bold();
        p.italic = font.italic();
        p.underline = font.underline();
        const QVariant colourValue = attributes.value(kDVDForegroundColorAttribute);
        if (colourValue.canConvert<QColor>() && colourValue.value<QColor>().isValid()) {
            const QColor colour = colourValue.value<QColor>().toRgb();
            qsizetype index = -1;
            for (qsizetype i = 0; i < colours.size(); ++i)
                if (colours[i].rgb() == colour.rgb())
                    index = i;
            if (index < 0) {
                colours << colour;
                index = colours.size() - 1;
            }
            p.colour = int(index) + 1;
        }
        pieces.push_back(p);
    };
    if (text.runs().empty())
        addPiece({}, 0, text.length());
    for (const DVDStyledText::Run& run : text.runs())
        addPiece(run.attributes, run.start, run.length);

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + rtfFontName(fonts[i]) + ";}";
    out += "}\n{\\colortbl;";
    for (const QColor& c : colours)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\n\\pard\\plain ";
    for (const Piece& p : pieces) {
        out += "{\\f" + QByteArray::number(p.font) + "\\fs" + QByteArray::number(p.halfPoints);
        if (p.bold)
            out += "\\b";
        if (p.italic)
            out += "\\i";
        if (p.underline)
            out += "\\ul";
        if (p.colour)
            out += "\\cf" + QByteArray::number(p.colour);
        out += ' ';
        appendRTFText(out, text.string().mid(p.start, p.length));
        out += '}';
    }
    out += "\n}\n";
    return out;
}
