// DVDString: the model's string value with one interface over three storages — DVDStringC (8-bit,
// NUL-terminated bytes in the 8-bit Roman encoding), DVDStringNS (an immutable QString, always
// constant) and DVDStringNSmutable (a modifiable QString). A constant string refuses every change.
//
// Lengths and positions are 16-bit: kNotFound (0xFFFF) means not found, texts hold at most 65534
// characters. Positions count bytes in DVDStringC and UTF-16 units in the QString variants.
#pragma once

#include "Runtime/Format.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

// The 8-bit encoding of the model's byte strings (Mac OS Roman); characters it cannot hold
// become '?'.
QByteArray DVDEightBitFromString(const QString& text);
QString DVDStringFromEightBit(const char* bytes, qsizetype length = -1);

class DVDString : public Platform::Describable {
public:
    static constexpr uint16_t kNotFound = 0xFFFF;
    static constexpr uint16_t kMaxLength = 65534;

    // initConstant:
    explicit DVDString(bool constant) : m_isConstant(constant) {}
    ~DVDString() override = default;

    // Constant: a DVDStringNS (capacity ignored); otherwise a DVDStringNSmutable.
    static std::shared_ptr<DVDString> createDVDStringNS(const QString& text, uint16_t capacity, bool constant);
    static std::shared_ptr<DVDString> createDVDStringC(const char* bytes, uint16_t capacity, bool literal, bool constant);
    // A copy of the given string with the given constancy; null for a null string.
    static std::shared_ptr<DVDString> createDVDString(const DVDString* text, bool constant);

    bool isConstant() const { return m_isConstant; }

    virtual uint16_t getLength() const;
    virtual QString getStringValueNS() const;
    virtual QByteArray getStringValueC() const;
    // Copies at most size − 1 bytes and a terminator into the buffer.
    virtual void getStringValueC(char* buffer, uint16_t size) const;

    uint16_t findCharacter(char character) const { return findCharacter(character, 0); }
    virtual uint16_t findCharacter(char character, uint16_t startPos) const;
    uint16_t findString(const DVDString* text) const { return findString(text, 0); }
    virtual uint16_t findString(const DVDString* text, uint16_t startPos) const;

    virtual std::shared_ptr<DVDString> createCopy() const;
    virtual std::shared_ptr<DVDString> createCopy(bool constant) const;
    virtual std::shared_ptr<DVDString> createCopyPartFrom(uint16_t from, uint16_t to, bool constant) const;

    virtual int compare(const DVDString* other) const;
    virtual int compareIgnoreCase(const DVDString* other) const;

    virtual void setStringValueNS(const QString& text);
    virtual void setStringValueC(const char* bytes);
    virtual void setStringValue(const DVDString* text);
    virtual void append(const DVDString* text);
    virtual void insert(const DVDString* text, uint16_t position);
    virtual void cutAtEnd(uint16_t length);
    virtual void cutAtBegin(uint16_t count);
    void cutAtBegin(uint16_t count, uint16_t totalLength)
    {
        cutAtBegin(count);
        cutAtEnd(totalLength);
    }
    virtual void deleteFrom(uint16_t from, uint16_t to);

    QString description() const override { return getStringValueNS(); }

protected:
    // Every operation of the base class is a fault: only the three subclasses are ever made.
    void reportAbstract(const char* function) const;
    bool m_isConstant;
};

class DVDStringC : public DVDString {
public:
    // A null text counts as the empty literal. A constant literal points at the caller's text
    // (which must outlive the string); a constant non-literal owns an exact copy; a modifiable
    // string owns a copy truncated to capacity bytes (0 or 0xFFFF: the whole text).
    DVDStringC(const char* bytes, uint16_t capacity, bool literal, bool constant);

    bool isSharedLiteral() const { return m_literal != nullptr; }

    uint16_t getLength() const override;
    QString getStringValueNS() const override;
    QByteArray getStringValueC() const override;
    void getStringValueC(char* buffer, uint16_t size) const override;
    uint16_t findCharacter(char character, uint16_t startPos) const override;
    uint16_t findString(const DVDString* text, uint16_t startPos) const override;
    std::shared_ptr<DVDString> createCopy() const override;
    std::shared_ptr<DVDString> createCopy(bool constant) const override;
    std::shared_ptr<DVDString> createCopyPartFrom(uint16_t from, uint16_t to, bool constant) const override;
    int compare(const DVDString* other) const override;
    int compareIgnoreCase(const DVDString* other) const override;
    void setStringValueNS(const QString& text) override;
    void setStringValueC(const char* bytes) override;
    void setStringValue(const DVDString* text) override;
    void append(const DVDString* text) override;
    void insert(const DVDString* text, uint16_t position) override;
    void cutAtEnd(uint16_t length) override;
    void cutAtBegin(uint16_t count) override;
    void deleteFrom(uint16_t from, uint16_t to) override;

private:
    const char* bytes() const { return m_literal ? m_literal : m_value.c_str(); }
    bool refuseChange() const;
    void assign(std::string text);

    const char* m_literal = nullptr; // a shared literal the string does not own
    std::string m_value;
};

class DVDStringNS : public DVDString {
public:
    explicit DVDStringNS(const QString& text);

    uint16_t getLength() const override;
    QString getStringValueNS() const override { return value(); }
    QByteArray getStringValueC() const override;
    void getStringValueC(char* buffer, uint16_t size) const override;
    uint16_t findCharacter(char character, uint16_t startPos) const override;
    uint16_t findString(const DVDString* text, uint16_t startPos) const override;
    std::shared_ptr<DVDString> createCopy() const override;
    std::shared_ptr<DVDString> createCopy(bool constant) const override;
    std::shared_ptr<DVDString> createCopyPartFrom(uint16_t from, uint16_t to, bool constant) const override;
    int compare(const DVDString* other) const override;
    int compareIgnoreCase(const DVDString* other) const override;
    void setStringValueNS(const QString& text) override;
    void setStringValueC(const char* bytes) override;
    void setStringValue(const DVDString* text) override;
    void append(const DVDString* text) override;
    void insert(const DVDString* text, uint16_t position) override;
    void cutAtEnd(uint16_t length) override;
    void cutAtBegin(uint16_t count) override;
    void deleteFrom(uint16_t from, uint16_t to) override;

protected:
    DVDStringNS(const QString& text, bool constant);
    virtual const QString& value() const { return m_Value; }
    void refuse() const;
    QString m_Value;
};

class DVDStringNSmutable : public DVDStringNS {
public:
    // capacity is a reservation only (0 or 0xFFFF: the text's length).
    DVDStringNSmutable(const QString& text, uint16_t capacity);

    void setStringValueNS(const QString& text) override;
    void setStringValueC(const char* bytes) override;
    void setStringValue(const DVDString* text) override;
    void append(const DVDString* text) override;
    void insert(const DVDString* text, uint16_t position) override;
    void cutAtEnd(uint16_t length) override;
    void cutAtBegin(uint16_t count) override;
    void deleteFrom(uint16_t from, uint16_t to) override;

private:
    void assign(const QString& text);
};
