// Plain-text properties:
// - DVDTextProperty: any text (comments, labels, descriptive fields);
// - DVDStringProperty: a text with a declared maximum length (names and short identifiers). The
//   maximum is checked only when the property is made; values set later are kept whole;
// - DVDFilenameProperty: a string holding a file path, stored unchanged (whether the file exists
//   is for file references to judge).
// The project file stores the text escaped and between double quotes (DVDStringEscapedWithQuotes).
#pragma once

#include <atomic>
#include <typeinfo>

#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDSavedForms.h"

class DVDTextProperty : public DVDProperty {
public:
    DVDTextProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                    const QString& persName, const QString& value, bool undoable = true, bool persistent = true,
                    bool extended = false);

    QString getNSStringValue() const override { return m_value.isNull() ? QStringLiteral("") : m_value; }
    uint32_t getStringLength() const { return uint32_t(m_value.size()); }
    // Direct setters: no check, no notification, no undo.
    bool setNSStringValue(const QString& value) override;
    void setCStringValue(const char* value);
    void setDVDStringValue(const DVDString* value);

    // Saved forms: the escaped, quoted text; its UTF-8 bytes as kind 129.
    QString getStringRepresentation() const override { return DVDStringEscapedWithQuotes(getNSStringValue()); }
    bool setWithStringRepresentation(const QString& text) override;
    QVariant getDictValueRepresentation() const override { return getStringRepresentation(); }
    bool setWithDictValueRepresentation(const QVariant& value) override;
    DVDDataRepresentation getDataRepresentation() const override { return {kDVDDataKindUTF8, getNSStringValue().toUtf8()}; }
    bool setWithDataRepresentation(const DVDDataRepresentation& rep) override;

    QVariant currentValueForMessage() const override { return getNSStringValue(); }
    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;
    bool canBeShared() const override { return typeid(*this) == typeid(DVDTextProperty); }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDTextProperty*>(&other);
        return o && sameBaseAs(other) && m_value == o->m_value;
    }

    QString archiveClassName() const override { return QStringLiteral("DVDTextProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // The property-name number of an object's "Name".
    static constexpr int32_t kNameNumber = 101;
    // How many times a "Name" text has changed, of any object and by any of the setters above: a
    // folder's kept set of its children's names holds while this count and its list's stamp do.
    static uint64_t nameChanges() { return s_nameChanges.load(std::memory_order_relaxed); }

private:
    void assign(QString value);

    QString m_value;
    static inline std::atomic<uint64_t> s_nameChanges{0};
};

class DVDStringProperty : public DVDTextProperty {
public:
    DVDStringProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                      const QString& persName, const QString& value, uint32_t maxlen, bool undoable = true,
                      bool persistent = true, bool extended = false);
    // Type 1 with the short form's flags. The value is checked against the whole maximum; its low
    // eight bits are kept.
    DVDStringProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                      const QString& value, uint8_t maxlen);

    uint8_t getMaxLength() const { return m_maxlen; }
    std::shared_ptr<DVDProperty> clone() const override;
    bool canBeShared() const override { return typeid(*this) == typeid(DVDStringProperty); }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDStringProperty*>(&other);
        return o && sameBaseAs(other) && DVDTextProperty::holdsTheSameAs(other) && m_maxlen == o->m_maxlen;
    }

    QString archiveClassName() const override { return QStringLiteral("DVDStringProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    uint8_t m_maxlen;
};

class DVDFilenameProperty : public DVDStringProperty {
public:
    static constexpr uint32_t kMaxPathLength = 1024;
    DVDFilenameProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                        const QString& persName, const QString& filename);

    QString getFileName() const { return getNSStringValue(); }
    // Known only from an archive; this kind never measures the file.
    uint64_t getFileSize() const { return m_FileSize; }
    bool haveRightToRead() const { return m_haveRightToRead != 0; }
    std::shared_ptr<DVDProperty> clone() const override;
    bool canBeShared() const override { return typeid(*this) == typeid(DVDFilenameProperty); }
    bool holdsTheSameAs(const DVDProperty& other) const override
    {
        const auto* o = dynamic_cast<const DVDFilenameProperty*>(&other);
        return o && sameBaseAs(other) && DVDStringProperty::holdsTheSameAs(other);
    }

    QString archiveClassName() const override { return QStringLiteral("DVDFilenameProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    uint64_t m_FileSize = 0;
    int8_t m_haveRightToRead = 0;
};
