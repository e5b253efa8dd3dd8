// Sequential (non-keyed) archives: an object graph written as typed values in order, with a class
// name and class version for every object. The layout is ours (docs/formats.md, "Sequential
// archive"); readers check every type tag and every length against the data, and only classes
// registered by name can be created, so archive data never chooses what code runs.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class SequentialArchiver;
class SequentialUnarchiver;

inline const QString kInconsistentArchiveException = QStringLiteral("InconsistentArchiveException");

// An object that can be written to a sequential archive.
class SequentialCodable {
public:
    virtual ~SequentialCodable() = default;
    // The name recorded in the archive; a registered factory of that name reads the object back.
    virtual QString archiveClassName() const = 0;
    // The class version recorded with the class name.
    virtual int32_t archiveClassVersion() const { return 0; }
    virtual void encodeWithCoder(SequentialArchiver& coder) const = 0;
};
using SequentialCodablePtr = std::shared_ptr<SequentialCodable>;

// Reads one object of a registered class; the object's values follow in the coder.
using SequentialFactory = std::function<SequentialCodablePtr(SequentialUnarchiver& coder)>;

// The closed set of classes that archives may create. Registration is idempotent.
void registerSequentialClass(const QString& className, SequentialFactory factory);
bool isSequentialClassRegistered(const QString& className);

class SequentialArchiver {
public:
    SequentialArchiver();
    // Polymorphic so that objects can recognise the model's archivers, which add flags.
    virtual ~SequentialArchiver() = default;

    // Writes the root object (may be null) and answers the archive bytes.
    static QByteArray archivedDataWithRootObject(const SequentialCodable* root);

    // Scalars, with the type letters of the coder: c C s S i I l L q Q f d ("l"/"L" are 32 bits).
    void encodeChar(int8_t v);
    void encodeUnsignedChar(uint8_t v);
    void encodeShort(int16_t v);
    void encodeUnsignedShort(uint16_t v);
    void encodeInt(int32_t v);
    void encodeUnsignedInt(uint32_t v);
    void encodeLong(int32_t v);
    void encodeUnsignedLong(uint32_t v);
    void encodeLongLong(int64_t v);
    void encodeUnsignedLongLong(uint64_t v);
    void encodeFloat(float v);
    void encodeDouble(double v);
    void encodeString(const QString& v);
    void encodeBytes(const QByteArray& v);
    // A null object is written as nil; an object written before becomes a reference to it. Objects
    // are known by address, so each must stay alive until the archive is finished.
    void encodeObject(const SequentialCodable* object);

    QByteArray archiverData() const { return m_data; }

private:
    void putTag(char type);
    void putBE(uint64_t v, int bytes);

    QByteArray m_data;
    QHash<const SequentialCodable*, uint32_t> m_objectIndex;
    uint32_t m_nextIndex = 0;
};

class SequentialUnarchiver {
public:
    explicit SequentialUnarchiver(const QByteArray& data);
    virtual ~SequentialUnarchiver() = default;

    // Reads the root object; throws Platform::Exception (kInconsistentArchiveException) on damaged
    // data or an unregistered class.
    static SequentialCodablePtr unarchiveObjectWithData(const QByteArray& data);
    SequentialCodablePtr decodeRootObject();

    // Objects archived under inArchiveName are read by the factory of trueName.
    void decodeClassNameAsClassName(const QString& inArchiveName, const QString& trueName);

    // The version recorded for a class in the part of the archive read so far; -1 when none.
    int32_t versionForClassName(const QString& className) const;

    int8_t decodeChar();
    uint8_t decodeUnsignedChar();
    int16_t decodeShort();
    uint16_t decodeUnsignedShort();
    int32_t decodeInt();
    uint32_t decodeUnsignedInt();
    int32_t decodeLong();
    uint32_t decodeUnsignedLong();
    int64_t decodeLongLong();
    uint64_t decodeUnsignedLongLong();
    float decodeFloat();
    double decodeDouble();
    QString decodeString();
    QByteArray decodeBytes();
    SequentialCodablePtr decodeObject();

    bool isAtEnd() const { return m_pos >= m_end; }

private:
    [[noreturn]] void fail(const QString& reason) const;
    void expectTag(char type, char alternative = 0);
    uint64_t getBE(int bytes);
    void need(qsizetype bytes) const;

    QByteArray m_data;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    QHash<QString, QString> m_substitutions;
    QHash<QString, int32_t> m_versions;
    QHash<uint32_t, SequentialCodablePtr> m_objects; // by index; null while the object is being read
    int m_depth = 0;
};

} // namespace Platform
