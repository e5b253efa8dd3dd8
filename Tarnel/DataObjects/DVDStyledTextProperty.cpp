#include "DataObjects/DVDStyledTextProperty.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "DataObjects/Tools/DVDString.h"
#include "Runtime/PropertyList.h"
#include "Runtime/SequentialArchive.h"

#include <QColor>
#include <QRegularExpression>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
const QString kTextKey = QStringLiteral("Text");
const QString kRunsKey = QStringLiteral("Runs");
const QString kLocationKey = QStringLiteral("Location");
const QString kLengthKey = QStringLiteral("Length");
const QString kFontNameKey = QStringLiteral("FontName");
const QString kFontSizeKey = QStringLiteral("FontSize");
const QString kAlignmentKey = QStringLiteral("Alignment");
// A run's font styles, written only where set (a plain run's record is as it always was).
const QString kFontBoldKey = QStringLiteral("FontBold");
const QString kFontItalicKey = QStringLiteral("FontItalic");
const QString kFontUnderlineKey = QStringLiteral("FontUnderline");

QFont makeFont(const QString& name, double size)
{
    QFont font(name);
    if (size > 0)
        font.setPointSizeF(size);
    return font;
}

QVariantList colorToList(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

std::optional<QColor> colorFromList(const QVariant& v)
{
    const QVariantList l = v.toList();
    if (v.typeId() != QMetaType::QVariantList || l.size() != 4)
        return std::nullopt;
    auto comp = [](const QVariant& x) { return std::clamp(x.toDouble(), 0.0, 1.0); };
    return QColor::fromRgbF(float(comp(l[0])), float(comp(l[1])), float(comp(l[2])), float(comp(l[3])));
}

QVariantMap attributesToPlist(const QVariantMap& a)
{
    QVariantMap out;
    if (a.contains(kDVDFontAttribute)) {
        const QFont f = a.value(kDVDFontAttribute).value<QFont>();
        out.insert(kFontNameKey, f.family());
        out.insert(kFontSizeKey, f.pointSizeF());
        if (f.bold())
            out.insert(kFontBoldKey, true);
        if (f.italic())
            out.insert(kFontItalicKey, true);
        if (f.underline())
            out.insert(kFontUnderlineKey, true);
    }
    if (a.contains(kDVDForegroundColorAttribute))
        out.insert(kDVDForegroundColorAttribute, colorToList(a.value(kDVDForegroundColorAttribute).value<QColor>()));
    if (a.contains(kDVDBackgroundColorAttribute))
        out.insert(kDVDBackgroundColorAttribute, colorToList(a.value(kDVDBackgroundColorAttribute).value<QColor>()));
    if (a.contains(kDVDParagraphAlignmentAttribute))
        out.insert(kAlignmentKey, a.value(kDVDParagraphAlignmentAttribute).toInt());
    return out;
}

QVariantMap attributesFromPlist(const QVariantMap& p)
{
    QVariantMap a;
    if (p.value(kFontNameKey).typeId() == QMetaType::QString) {
        QFont font = makeFont(p.value(kFontNameKey).toString(), p.value(kFontSizeKey).toDouble());
        if (p.value(kFontBoldKey).toBool())
            font.setBold(true);
        if (p.value(kFontItalicKey).toBool())
            font.setItalic(true);
        if (p.value(kFontUnderlineKey).toBool())
            font.setUnderline(true);
        a.insert(kDVDFontAttribute, font);
    }
    if (auto c = colorFromList(p.value(kDVDForegroundColorAttribute)))
        a.insert(kDVDForegroundColorAttribute, *c);
    if (auto c = colorFromList(p.value(kDVDBackgroundColorAttribute)))
        a.insert(kDVDBackgroundColorAttribute, *c);
    if (p.contains(kAlignmentKey))
        a.insert(kDVDParagraphAlignmentAttribute, p.value(kAlignmentKey).toInt());
    return a;
}

Qt::Alignment qtAlignment(int a)
{
    switch (a) {
    case kDVDAlignLeft: return Qt::AlignLeft | Qt::AlignAbsolute;
    case kDVDAlignRight: return Qt::AlignRight | Qt::AlignAbsolute;
    case kDVDAlignCenter: return Qt::AlignHCenter;
    case kDVDAlignJustified: return Qt::AlignJustify;
    default: return Qt::AlignLeading;
    }
}

int modelAlignment(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return kDVDAlignCenter;
    if (a & Qt::AlignJustify)
        return kDVDAlignJustified;
    if (a & Qt::AlignAbsolute)
        return (a & Qt::AlignRight) ? kDVDAlignRight : kDVDAlignLeft;
    return kDVDAlignNatural;
}

// 0..255 per component, truncated toward zero; alpha is not part of it.
uint32_t rgbNumber(const QColor& c)
{
    const QColor rgb = c.toRgb();
    auto byte = [](float f) { return uint32_t(std::clamp(int(std::trunc(double(f) * 255.0)), 0, 255)); };
    return (byte(rgb.redF()) << 16) | (byte(rgb.greenF()) << 8) | byte(rgb.blueF());
}

QColor colorFromNumber(uint32_t v)
{
    return QColor::fromRgbF(float(((v >> 16) & 255) / 255.0), float(((v >> 8) & 255) / 255.0),
                            float((v & 255) / 255.0), 1.0f);
}

// A text scanner: skips white space before each token.
class Scanner {
public:
    explicit Scanner(const QString& t) : m_t(t) {}
    void skip()
    {
        while (m_i < m_t.size() && m_t[m_i].isSpace())
            ++m_i;
    }
    bool literal(const QString& s)
    {
        skip();
        if (m_t.mid(m_i, s.size()) != s)
            return false;
        m_i += s.size();
        return true;
    }
    std::optional<uint32_t> hex()
    {
        skip();
        qsizetype j = m_i;
        if (m_t.mid(j, 2).compare(QStringLiteral("0x"), Qt::CaseInsensitive) == 0)
            j += 2;
        const qsizetype start = j;
        while (j < m_t.size() && isxdigit(m_t[j].toLatin1()))
            ++j;
        if (j == start)
            return std::nullopt;
        const uint32_t v = uint32_t(m_t.mid(start, j - start).right(8).toULongLong(nullptr, 16));
        m_i = j;
        return v;
    }
    std::optional<double> number()
    {
        skip();
        static const QRegularExpression re(QStringLiteral("\\G[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
        const auto m = re.match(m_t, m_i);
        if (!m.hasMatch())
            return std::nullopt;
        m_i = m.capturedEnd(0);
        return m.captured(0).toDouble();
    }
    // A run of letters (possibly empty).
    QString word()
    {
        skip();
        const qsizetype start = m_i;
        while (m_i < m_t.size() && m_t[m_i].isLetter())
            ++m_i;
        return m_t.mid(start, m_i - start);
    }
    // Everything up to (not including) the mark; none when the mark does not follow.
    std::optional<QString> upTo(const QString& mark)
    {
        const qsizetype end = m_t.indexOf(mark, m_i);
        if (end < 0)
            return std::nullopt;
        const QString s = m_t.mid(m_i, end - m_i);
        m_i = end;
        return s;
    }

private:
    const QString& m_t;
    qsizetype m_i = 0;
};

// The text form of a font, "(Size:<number> Name:<name>)", as styled texts and font properties
// write it.
bool readFontForm(Scanner& s, QString* name, double* size)
{
    if (!s.literal(QStringLiteral("(")) || !s.literal(QStringLiteral("Size:")))
        return false;
    const auto number = s.number();
    if (!number || !s.literal(QStringLiteral("Name:")))
        return false;
    s.skip();
    const auto text = s.upTo(QStringLiteral(")"));
    if (!text || !s.literal(QStringLiteral(")")))
        return false;
    *name = *text;
    *size = *number;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Styled text

DVDStyledText::DVDStyledText(const QString& text, const QVariantMap& attributes) : m_text(text)
{
    if (!m_text.isEmpty())
        m_runs.push_back({0, m_text.size(), attributes});
}

QVariantMap DVDStyledText::attributesAt(qsizetype index) const
{
    for (const Run& r : m_runs)
        if (index >= r.start && index < r.start + r.length)
            return r.attributes;
    return {};
}

void DVDStyledText::setAttributes(qsizetype start, qsizetype length, const QVariantMap& attributes)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), start, m_text.size());
    if (start == end)
        return;
    std::vector<Run> out;
    for (const Run& r : m_runs) {
        const qsizetype rEnd = r.start + r.length;
        if (r.start < start)
            out.push_back({r.start, std::min(rEnd, start) - r.start, r.attributes});
        if (rEnd > end)
            out.push_back({std::max(r.start, end), rEnd - std::max(r.start, end), r.attributes});
    }
    out.push_back({start, end - start, attributes});
    std::sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    m_runs = std::move(out);
    normalize();
}

void DVDStyledText::normalize()
{
    std::vector<Run> out;
    for (const Run& r : m_runs) {
        if (r.length <= 0)
            continue;
        if (!out.empty() && out.back().attributes == r.attributes && out.back().start + out.back().length == r.start)
            out.back().length += r.length;
        else
            out.push_back(r);
    }
    m_runs = std::move(out);
}

QTextCharFormat DVDStyledText::charFormat(const QVariantMap& attributes)
{
    QTextCharFormat cf;
    if (attributes.contains(kDVDFontAttribute))
        cf.setFont(attributes.value(kDVDFontAttribute).value<QFont>());
    if (attributes.contains(kDVDForegroundColorAttribute))
        cf.setForeground(attributes.value(kDVDForegroundColorAttribute).value<QColor>());
    if (attributes.contains(kDVDBackgroundColorAttribute))
        cf.setBackground(attributes.value(kDVDBackgroundColorAttribute).value<QColor>());
    return cf;
}

std::unique_ptr<QTextDocument> DVDStyledText::toTextDocument() const
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    for (const Run& r : m_runs) {
        const QTextCharFormat cf = charFormat(r.attributes);
        if (r.attributes.contains(kDVDParagraphAlignmentAttribute)) {
            QTextBlockFormat bf = cursor.blockFormat();
            bf.setAlignment(qtAlignment(r.attributes.value(kDVDParagraphAlignmentAttribute).toInt()));
            cursor.setBlockFormat(bf);
        }
        cursor.insertText(m_text.mid(r.start, r.length), cf);
    }
    return doc;
}

DVDStyledText DVDStyledText::fromTextDocument(const QTextDocument& document)
{
    DVDStyledText out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out.m_text += QLatin1Char('\n');
        const int alignment = modelAlignment(block.blockFormat().alignment());
        const bool alignmentSet = block.blockFormat().hasProperty(QTextFormat::BlockAlignment);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QVariantMap a;
            const QTextCharFormat cf = f.charFormat();
            if (cf.hasProperty(QTextFormat::FontFamilies) || cf.hasProperty(QTextFormat::FontPointSize))
                a.insert(kDVDFontAttribute, cf.font());
            if (cf.hasProperty(QTextFormat::ForegroundBrush))
                a.insert(kDVDForegroundColorAttribute, cf.foreground().color());
            if (cf.hasProperty(QTextFormat::BackgroundBrush))
                a.insert(kDVDBackgroundColorAttribute, cf.background().color());
            if (alignmentSet)
                a.insert(kDVDParagraphAlignmentAttribute, alignment);
            out.m_runs.push_back({out.m_text.size(), f.length(), a});
            out.m_text += f.text();
        }
    }
    out.normalize();
    return out;
}

QByteArray DVDStyledText::archivedData() const
{
    QVariantList runs;
    for (const Run& r : m_runs) {
        QVariantMap p = attributesToPlist(r.attributes);
        p.insert(kLocationKey, qlonglong(r.start));
        p.insert(kLengthKey, qlonglong(r.length));
        runs << p;
    }
    const QVariantMap root{{kTextKey, m_text}, {kRunsKey, runs}};
    return Platform::dataFromPropertyList(root, Platform::PropertyListFormat::Binary).value_or(QByteArray());
}

std::optional<DVDStyledText> DVDStyledText::fromArchivedData(const QByteArray& data)
{
    const auto plist = Platform::propertyListFromData(data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap root = plist->toMap();
    if (root.value(kTextKey).typeId() != QMetaType::QString)
        return std::nullopt;
    DVDStyledText out(root.value(kTextKey).toString());
    for (const QVariant& v : root.value(kRunsKey).toList()) {
        const QVariantMap p = v.toMap();
        // Runs outside the text are clipped by setAttributes.
        out.setAttributes(p.value(kLocationKey).toLongLong(), p.value(kLengthKey).toLongLong(), attributesFromPlist(p));
    }
    return out;
}

QByteArray DVDStyledText::archivedAttributes(const QVariantMap& attributes)
{
    return Platform::dataFromPropertyList(attributesToPlist(attributes), Platform::PropertyListFormat::Binary)
        .value_or(QByteArray());
}

std::optional<QVariantMap> DVDStyledText::attributesFromArchivedData(const QByteArray& data)
{
    const auto plist = Platform::propertyListFromData(data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return attributesFromPlist(plist->toMap());
}

// ---------------------------------------------------------------------------------------------
// Styled-text property

DVDAttribStringProperty::DVDAttribStringProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange,
                                                 const QString& propName, const QString& persName,
                                                 const DVDStyledText& value, bool undoable, bool persistent,
                                                 bool extended)
    : DVDProperty(type, oid, pid, userChange, propName, persName, undoable, persistent, extended),
      mAttribStringValue(value)
{
}

QVariantMap DVDAttribStringProperty::standardDefaultFormat()
{
    // Made once and shared by every property that has not been given a format of its own (a
    // copy of a map shares its data until one side changes it). Kept for the process's life.
    static const QVariantMap* const standard =
        new QVariantMap{{kDVDFontAttribute, makeFont(QStringLiteral("Helvetica"), 12.0)},
                        {kDVDForegroundColorAttribute, QColor::fromRgbF(0, 0, 0, 1)},
                        {kDVDBackgroundColorAttribute, QColor::fromRgbF(0, 0, 0, 0)},
                        {kDVDParagraphAlignmentAttribute, int(kDVDAlignNatural)}};
    return *standard;
}

bool DVDAttribStringProperty::setNSStringValue(const QString& text)
{
    mAttribStringValue = DVDStyledText(text);
    return true;
}

const QVariantMap& DVDAttribStringProperty::getDefaultFormat() const
{
    if (!mDefaultFormat)
        mDefaultFormat = standardDefaultFormat();
    return *mDefaultFormat;
}

void DVDAttribStringProperty::setDefaultFormat(const QVariantMap& d)
{
    // The format is a shared map: a subtitle that takes its stream template's whole format (or one
    // that changes nothing) keeps a reference to that map rather than a merged copy of its own.
    const QVariantMap& current = getDefaultFormat();
    bool coversCurrent = true, changesCurrent = false;
    for (auto it = current.cbegin(); it != current.cend() && coversCurrent; ++it)
        coversCurrent = d.contains(it.key());
    if (coversCurrent) {
        mDefaultFormat = d;
        return;
    }
    for (auto it = d.cbegin(); it != d.cend() && !changesCurrent; ++it) {
        const auto found = current.constFind(it.key());
        changesCurrent = found == current.cend() || !(found.value() == it.value());
    }
    if (!changesCurrent)
        return;
    // The last merge is kept: the subtitles of one script merge the same template's format into
    // the same standard one, one after the other, and share its result. Maps that share their data
    // hold the same entries, so the kept result is the merge's.
    struct LastMerge {
        QVariantMap current, given, merged;
    };
    static LastMerge* const last = new LastMerge; // kept for the process's life
    static std::mutex lastInUse;
    const std::lock_guard<std::mutex> lock(lastInUse);
    if (!current.isSharedWith(last->current) || !d.isSharedWith(last->given)) {
        QVariantMap merged = current;
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            merged.insert(it.key(), it.value());
        *last = {current, d, merged};
    }
    mDefaultFormat = last->merged;
}

QString DVDAttribStringProperty::getStringRepresentation() const
{
    QVariantMap a = mAttribStringValue.isEmpty() ? QVariantMap() : mAttribStringValue.attributesAt(0);
    const QVariantMap& defaults = getDefaultFormat();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        if (!a.contains(it.key()))
            a.insert(it.key(), it.value());
    QString out = QStringLiteral("(");
    if (a.contains(kDVDForegroundColorAttribute))
        out += QString::asprintf("FColor:0x%x ", rgbNumber(a.value(kDVDForegroundColorAttribute).value<QColor>()));
    if (a.contains(kDVDBackgroundColorAttribute))
        out += QString::asprintf("BColor:0x%x ", rgbNumber(a.value(kDVDBackgroundColorAttribute).value<QColor>()));
    if (a.contains(kDVDParagraphAlignmentAttribute)) {
        static const char* const names[] = {"Left", "Right", "Center", "Justified", "Natural"};
        const int align = a.value(kDVDParagraphAlignmentAttribute).toInt();
        if (align >= 0 && align <= 4)
            out += QStringLiteral("Align:%1 ").arg(QLatin1String(names[align]));
    }
    if (a.contains(kDVDFontAttribute)) {
        const QFont f = a.value(kDVDFontAttribute).value<QFont>();
        out += QString::asprintf("Font:(Size:%f Name:", f.pointSizeF()) + f.family() + QStringLiteral(") ");
    }
    return out + QStringLiteral("Text:\"") + mAttribStringValue.string() + QStringLiteral("\")");
}

bool DVDAttribStringProperty::setWithStringRepresentation(const QString& text)
{
    QVariantMap a = getDefaultFormat();
    Scanner s(text);
    if (!s.literal(QStringLiteral("(")))
        return false;
    std::optional<QColor> fore, back;
    std::optional<int> align;
    std::optional<QFont> font;
    std::optional<QString> body;
    if (s.literal(QStringLiteral("FColor:"))) {
        const auto v = s.hex();
        if (!v)
            return false;
        fore = colorFromNumber(*v);
    }
    if (s.literal(QStringLiteral("BColor:"))) {
        const auto v = s.hex();
        if (!v)
            return false;
        back = colorFromNumber(*v);
    }
    if (s.literal(QStringLiteral("Align:"))) {
        static const char* const names[] = {"Left", "Right", "Center", "Justified"};
        const QString word = s.word();
        align = int(kDVDAlignNatural);
        for (int i = 0; i < 4; ++i)
            if (word == QLatin1String(names[i]))
                align = i;
    }
    if (s.literal(QStringLiteral("Font:"))) {
        QString name;
        double size = 0;
        if (!readFontForm(s, &name, &size))
            return false;
        font = makeFont(name, size);
    }
    QString endMark = QStringLiteral(")");
    if (s.literal(QStringLiteral("Text:\""))) {
        endMark = QStringLiteral("\")");
        const auto t = s.upTo(endMark);
        if (!t)
            return false;
        if (!t->isEmpty())
            body = *t;
    }
    if (!s.literal(endMark))
        return false;

    if (fore)
        a.insert(kDVDForegroundColorAttribute, *fore);
    if (back)
        a.insert(kDVDBackgroundColorAttribute, *back);
    if (align)
        a.insert(kDVDParagraphAlignmentAttribute, *align);
    if (font)
        a.insert(kDVDFontAttribute, *font);
    if (!fore && !back && !align && !font && !body)
        return true;
    if (body)
        mAttribStringValue = DVDStyledText(*body, a);
    else
        setDefaultFormat(a);
    return true;
}

QVariant DVDAttribStringProperty::getDictValueRepresentation() const
{
    return QVariantMap{{QStringLiteral("String"), mAttribStringValue.archivedData()},
                       {QStringLiteral("Dictionary"), DVDStyledText::archivedAttributes(getDefaultFormat())}};
}

bool DVDAttribStringProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap d = value.toMap();
    const QVariant s = d.value(QStringLiteral("String"));
    if (s.typeId() == QMetaType::QByteArray)
        if (auto text = DVDStyledText::fromArchivedData(s.toByteArray()))
            mAttribStringValue = *text;
    const QVariant f = d.value(QStringLiteral("Dictionary"));
    if (f.typeId() == QMetaType::QByteArray)
        if (auto format = DVDStyledText::attributesFromArchivedData(f.toByteArray()))
            setDefaultFormat(*format);
    return true;
}

void DVDAttribStringProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendNSAttributedStringValue(QVariant::fromValue(mAttribStringValue));
}

uint32_t DVDAttribStringProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDAttribStringProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    uint16_t i = getMessageDataOffset(msg->getMessageType());
    auto has = [msg](uint16_t index) { return index < msg->getCountValues(); };
    DVDStyledText newText = mAttribStringValue;
    QVariantMap newFormat;
    bool formatChange = false, textChange = false;
    if (has(i) && msg->getValueType(i) == eDATATYPE_NSDICTIONARY) {
        newFormat = msg->getNSDictionaryValue(i);
        formatChange = true;
        ++i;
    }
    if (has(i)) {
        switch (msg->getValueType(i)) {
        case eDATATYPE_PROPERTY: {
            const auto p = std::dynamic_pointer_cast<DVDAttribStringProperty>(msg->getPropertyValue(i));
            if (!p || p->getPropertyType() != PROPERTYTYPE_ATTRIBSTRING)
                return kDVDPropertyRefused;
            newText = p->getNSAttributedStringValue();
            newFormat = p->getDefaultFormat();
            formatChange = true;
            break;
        }
        case eDATATYPE_STRING:
        case eDATATYPE_NSSTRING:
        case eDATATYPE_CHARP: {
            QString plain;
            if (msg->getValueType(i) == eDATATYPE_NSSTRING)
                plain = msg->getNSStringValue(i);
            else if (msg->getValueType(i) == eDATATYPE_CHARP)
                plain = DVDStringFromEightBit(msg->getCharPointerValue(i));
            else if (const auto s = msg->getStringValue(i))
                plain = s->getStringValueNS();
            newText = DVDStyledText(plain, mDefaultFormat.value_or(QVariantMap()));
            break;
        }
        case eDATATYPE_NSATTRIBSTRING: {
            const QVariant v = msg->getNSAttributedStringValue(i);
            if (!v.canConvert<DVDStyledText>())
                return kDVDPropertyRefused;
            newText = v.value<DVDStyledText>();
            // A format given before the text (an undo's old format) holds; otherwise the text's first
            // run gives it.
            if (!newText.isEmpty() && !formatChange) {
                newFormat = newText.attributesAt(0);
                formatChange = true;
            }
            break;
        }
        case eDATATYPE_NSDICTIONARY:
            newFormat = msg->getNSDictionaryValue(i);
            formatChange = true;
            if (has(uint16_t(i + 1)) && msg->getValueType(uint16_t(i + 1)) == eDATATYPE_NSATTRIBSTRING) {
                const QVariant v = msg->getNSAttributedStringValue(uint16_t(i + 1));
                if (v.canConvert<DVDStyledText>())
                    newText = v.value<DVDStyledText>();
            }
            break;
        default: return kDVDPropertyRefused;
        }
        textChange = !(newText == mAttribStringValue);
    }
    if (!formatChange && !textChange)
        return kDVDPropertyUnchanged;
    if (ret) {
        if (formatChange)
            ret->appendNSDictionaryValue(getDefaultFormat());
        if (textChange)
            ret->appendNSAttributedStringValue(QVariant::fromValue(mAttribStringValue));
        if (formatChange)
            ret->appendNSDictionaryValue(newFormat);
        if (textChange)
            ret->appendNSAttributedStringValue(QVariant::fromValue(newText));
    }
    if (formatChange)
        setDefaultFormat(newFormat);
    if (textChange)
        mAttribStringValue = newText;
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDAttribStringProperty::clone() const
{
    auto copy = std::make_shared<DVDAttribStringProperty>(getPropertyType(), getObjectID(), getPropertyID(),
                                                          isUserChangeable(), keptPropertyName(),
                                                          keptPersistenceName(), mAttribStringValue);
    copy->mDefaultFormat = mDefaultFormat;
    return copy;
}

// One byte object: a binary property list with "String" (when there is text) and
// "DefaultFormat" (when the property holds one).
void DVDAttribStringProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    QVariantMap record;
    if (!mAttribStringValue.isEmpty())
        record.insert(QStringLiteral("String"), mAttribStringValue.archivedData());
    if (mDefaultFormat)
        record.insert(QStringLiteral("DefaultFormat"), DVDStyledText::archivedAttributes(*mDefaultFormat));
    coder.encodeBytes(
        Platform::dataFromPropertyList(record, Platform::PropertyListFormat::Binary).value_or(QByteArray()));
}

void DVDAttribStringProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    const auto plist = Platform::propertyListFromData(coder.decodeBytes());
    const QVariantMap record = plist ? plist->toMap() : QVariantMap();
    mAttribStringValue = DVDStyledText();
    if (auto text = DVDStyledText::fromArchivedData(record.value(QStringLiteral("String")).toByteArray()))
        mAttribStringValue = *text;
    mDefaultFormat.reset();
    if (record.contains(QStringLiteral("DefaultFormat")))
        if (auto format =
                DVDStyledText::attributesFromArchivedData(record.value(QStringLiteral("DefaultFormat")).toByteArray()))
            mDefaultFormat = *format;
}

// ---------------------------------------------------------------------------------------------
// Font

DVDFontProperty::DVDFontProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                                 const QString& persName, const QString& name, float size)
    : DVDProperty(PROPERTYTYPE_FONT, oid, pid, userChange, propName, persName), m_FontName(name), m_FontSize(size)
{
}

QString DVDFontProperty::getNSStringValue() const
{
    return m_FontName + QString::asprintf(" (%f)", double(m_FontSize));
}

QString DVDFontProperty::getStringRepresentation() const
{
    return QString::asprintf("(Size:%f Name:", double(m_FontSize)) + m_FontName + QStringLiteral(")");
}

bool DVDFontProperty::setWithStringRepresentation(const QString& text)
{
    Scanner s(text);
    QString name;
    double size = 0;
    if (!readFontForm(s, &name, &size))
        return false;
    m_FontSize = float(size);
    m_FontName = name;
    return true;
}

QVariant DVDFontProperty::getDictValueRepresentation() const
{
    return QVariantMap{{kFontNameKey, m_FontName.isNull() ? QStringLiteral("") : m_FontName},
                       {kFontSizeKey, QString::number(double(m_FontSize), 'g', 9)}};
}

bool DVDFontProperty::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap d = value.toMap();
    if (d.value(kFontNameKey).typeId() == QMetaType::QString)
        m_FontName = d.value(kFontNameKey).toString();
    if (d.value(kFontSizeKey).typeId() == QMetaType::QString)
        m_FontSize = d.value(kFontSizeKey).toString().trimmed().toFloat();
    return true;
}

void DVDFontProperty::appendValueToMessage(DVDMessage& msg) const
{
    msg.appendNSStringValue(m_FontName);
    msg.appendFloatValue(m_FontSize);
}

uint32_t DVDFontProperty::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDFontProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    QString newName;
    float newSize = m_FontSize;
    int seen = 0;
    for (uint16_t i = getMessageDataOffset(msg->getMessageType()); seen <= 1 && i < msg->getCountValues(); ++i) {
        bool stop = false;
        switch (msg->getValueType(i)) {
        case eDATATYPE_PROPERTY: {
            const auto p = std::dynamic_pointer_cast<DVDFontProperty>(msg->getPropertyValue(i));
            if (!p || p->getPropertyType() != PROPERTYTYPE_FONT)
                return kDVDPropertyRefused;
            newName = p->m_FontName;
            newSize = p->m_FontSize;
            stop = true;
            break;
        }
        case eDATATYPE_STRING:
        case eDATATYPE_NSSTRING:
        case eDATATYPE_CHARP:
            if (seen == 0) {
                if (msg->getValueType(i) == eDATATYPE_NSSTRING)
                    newName = msg->getNSStringValue(i);
                else if (msg->getValueType(i) == eDATATYPE_CHARP)
                    newName = DVDStringFromEightBit(msg->getCharPointerValue(i));
                else if (const auto s = msg->getStringValue(i))
                    newName = s->getStringValueNS();
                seen = 1;
            } else {
                stop = true; // a second text is ignored
            }
            break;
        case eDATATYPE_UINT16: newSize = float(msg->getUInt16Value(i)); stop = true; break;
        case eDATATYPE_UINT32: newSize = float(msg->getUInt32Value(i)); stop = true; break;
        case eDATATYPE_UINT64: newSize = float(msg->getUInt64Value(i)); stop = true; break;
        case eDATATYPE_SINT16: newSize = float(msg->getSInt16Value(i)); stop = true; break;
        case eDATATYPE_SINT32: newSize = float(msg->getSInt32Value(i)); stop = true; break;
        case eDATATYPE_SINT64: newSize = float(msg->getSInt64Value(i)); stop = true; break;
        case eDATATYPE_FLOAT: newSize = msg->getFloatValue(i); stop = true; break;
        default: return kDVDPropertyRefused;
        }
        if (stop)
            break;
    }
    // A size that is not a number always counts as different.
    const bool sameSize = newSize == m_FontSize;
    if (sameSize && (newName.isNull() || newName == m_FontName))
        return kDVDPropertyUnchanged;
    if (ret) {
        ret->appendNSStringValue(m_FontName);
        ret->appendFloatValue(m_FontSize);
        ret->appendNSStringValue(newName.isNull() ? m_FontName : newName);
        ret->appendFloatValue(newSize);
    }
    if (!sameSize)
        m_FontSize = newSize;
    if (!newName.isNull() && newName != m_FontName)
        m_FontName = newName;
    return kDVDPropertyChanged;
}

std::shared_ptr<DVDProperty> DVDFontProperty::clone() const
{
    return std::make_shared<DVDFontProperty>(getObjectID(), getPropertyID(), isUserChangeable(), keptPropertyName(),
                                             keptPersistenceName(), m_FontName, m_FontSize);
}

void DVDFontProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDProperty::encodeWithCoder(coder);
    coder.encodeString(m_FontName);
    coder.encodeFloat(m_FontSize);
}

void DVDFontProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDProperty::initWithCoder(coder);
    if (!hasArchivedRecord(coder))
        return;
    m_FontName = coder.decodeString();
    m_FontSize = coder.decodeFloat();
}

// ---- Factories ----

std::shared_ptr<DVDAttribStringProperty> DVDProperty::createDVDAttribStringPropertyWithNSString(
    DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName, const QString& value)
{
    return std::make_shared<DVDAttribStringProperty>(PROPERTYTYPE_ATTRIBSTRING, oid, pid, userChange, propName,
                                                     persName, DVDStyledText(value.isNull() ? QString() : value));
}

std::shared_ptr<DVDFontProperty> DVDProperty::createDVDFontProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                    const QString& propName, const QString& persName,
                                                                    const QString& name, float size)
{
    return std::make_shared<DVDFontProperty>(oid, pid, userChange, propName, persName, name, size);
}
