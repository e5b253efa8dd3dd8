// Styled text and fonts.
// - DVDStyledText: a text with attribute runs. An attribute dictionary (QVariantMap) holds up to
//   four attributes: the font (QFont: family and point size), the foreground and background
//   colours (QColor) and the paragraph alignment (int: 0 left, 1 right, 2 center, 3 justified,
//   4 natural). Renderers and editors convert to and from QTextDocument.
// - DVDAttribStringProperty: a styled text plus a default format that new text takes (the
//   standard one is Helvetica 12, black on clear, natural alignment).
// - DVDFontProperty: a font name and a size in points.
//
// Byte forms of styled text and attribute dictionaries are binary property lists:
// text {"Text", "Runs": [{"Location", "Length", attributes…}]}, attributes {"FontName",
// "FontSize", "ForegroundColor"/"BackgroundColor": [r, g, b, a] calibrated RGB, "Alignment"}.
#pragma once

#include <typeinfo>

#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDSavedForms.h"

#include <QMetaType>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;
class QTextCharFormat;

inline const QString kDVDFontAttribute = QStringLiteral("Font");
inline const QString kDVDForegroundColorAttribute = QStringLiteral("ForegroundColor");
inline const QString kDVDBackgroundColorAttribute = QStringLiteral("BackgroundColor");
inline const QString kDVDParagraphAlignmentAttribute = QStringLiteral("ParagraphAlignment");

enum DVDTextAlignment : int { kDVDAlignLeft = 0, kDVDAlignRight = 1, kDVDAlignCenter = 2, kDVDAlignJustified = 3,
                              kDVDAlignNatural = 4 };

class DVDStyledText {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        QVariantMap attributes;
        bool operator==(const Run&) const = default;
    };

    DVDStyledText() = default;
    // The whole text with one set of attributes (none: plain).
    explicit DVDStyledText(const QString& text, const QVariantMap& attributes = {});

    const QString& string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    // Runs cover the text in order; neighbours never have equal attributes.
    const std::vector<Run>& runs() const { return m_runs; }
    QVariantMap attributesAt(qsizetype index) const;
    void setAttributes(qsizetype start, qsizetype length, const QVariantMap& attributes);
    bool operator==(const DVDStyledText& other) const { return m_text == other.m_text && m_runs == other.m_runs; }

    // Qt's rich text.
    std::unique_ptr<QTextDocument> toTextDocument() const;
    // The character format of a run's attributes (font and colours; the paragraph's alignment is the block's).
    static QTextCharFormat charFormat(const QVariantMap& attributes);
    static DVDStyledText fromTextDocument(const QTextDocument& document);

    // Byte forms (binary property lists).
    QByteArray archivedData() const;
    static std::optional<DVDStyledText> fromArchivedData(const QByteArray& data);
    static QByteArray archivedAttributes(const QVariantMap& attributes);
    static std::optional<QVariantMap> attributesFromArchivedData(const QByteArray& data);

private:
    void normalize();

    QString m_text;
    std::vector<Run> m_runs;
};
Q_DECLARE_METATYPE(DVDStyledText)

class DVDAttribStringProperty : public DVDProperty {
public:
    DVDAttribStringProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                            const QString& persName, const DVDStyledText& value, bool undoable = true,
                            bool persistent = true, bool extended = false);

    // The standard default format: Helvetica 12, black, clear background, natural alignment.
    static QVariantMap standardDefaultFormat();

    const DVDStyledText& getNSAttributedStringValue() const { return mAttribStringValue; }
    QString getNSStringValue() const override { return mAttribStringValue.string(); }
    uint32_t getStringLength() const { return uint32_t(mAttribStringValue.length()); }
    // Direct setters: no message, no undo.
    void setNSAttributedStringValue(const DVDStyledText& value) { mAttribStringValue = value; }
    bool setNSStringValue(const QString& text) override;

    // Created (the standard one) when none is held.
    const QVariantMap& getDefaultFormat() const;
    bool holdsDefaultFormat() const { return mDefaultFormat.has_value(); }
    // Merges: d's entries win, nothing is removed.
    void setDefaultFormat(const QVariantMap& d);
    void clearDefaultFormat() { mDefaultFormat.reset(); }

    // "(FColor:0x… BColor:0x… Align:… Font:(Size:… Name:…) Text:\"…\")" from the first character.
    QString getStringRepresentation() const override;
    bool setWithStringRepresentation(const QString& text) override;
    QVariant getDictValueRepresentation() const override;
    bool setWithDictValueRepresentation(const QVariant& value) override;
    DVDDataRepresentation getDataRepresentation() const override { return {}; }
    bool setWithDataRepresentation(const DVDDataRepresentation&) override { return false; }

    QVariant currentValueForMessage() const override { return QVariant::fromValue(mAttribStringValue); }
    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;
    // Only with its default format held: reading it would make one otherwise.
    bool canBeShared() const override
    {
        return typeid(*this) == typeid(DVDAttribStringProperty) && holdsDefaultFormat();
    }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDAttribStringProperty*>(&other);
        return o && sameBaseAs(other) && mDefaultFormat == o->mDefaultFormat && mAttribStringValue == o->mAttribStringValue;
    }

    QString archiveClassName() const override { return QStringLiteral("DVDAttribStringProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    mutable std::optional<QVariantMap> mDefaultFormat;
    DVDStyledText mAttribStringValue;
};

class DVDFontProperty : public DVDProperty {
public:
    DVDFontProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                    const QString& name, float size);

    const QString& getFontName() const { return m_FontName; }
    void setFontName(const QString& name) { m_FontName = name; }
    float getFontSize() const { return m_FontSize; }
    void setFontSize(float size) { m_FontSize = size; }

    QString getNSStringValue() const override; // "<name> (<size>)"
    QString getStringRepresentation() const override; // "(Size:%f Name:%@)"
    bool setWithStringRepresentation(const QString& text) override;
    QVariant getDictValueRepresentation() const override;
    bool setWithDictValueRepresentation(const QVariant& value) override;
    DVDDataRepresentation getDataRepresentation() const override { return {}; }
    bool setWithDataRepresentation(const DVDDataRepresentation&) override { return false; }

    QVariant currentValueForMessage() const override { return m_FontName; }
    void appendValueToMessage(DVDMessage& msg) const override;
    uint16_t valueCountInMessage() const override { return 2; }
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;
    bool canBeShared() const override { return typeid(*this) == typeid(DVDFontProperty); }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDFontProperty*>(&other);
        return o && sameBaseAs(other) && m_FontName == o->m_FontName && m_FontSize == o->m_FontSize;
    }

    QString archiveClassName() const override { return QStringLiteral("DVDFontProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    QString m_FontName;
    float m_FontSize;
};
