#include "Runtime/SequentialArchive.h"

#include "Runtime/Exception.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstring>

namespace Platform {

namespace {

constexpr char kMagic[4] = {'V', 'S', 'Q', 'A'};
constexpr uint8_t kFormatVersion = 1;
constexpr uint8_t kObjectNil = 0;
constexpr uint8_t kObjectNew = 1;
constexpr uint8_t kObjectReference = 2;
// Deeper nesting than any model graph needs; stops hostile data from exhausting the stack.
constexpr int kMaxArchiveDepth = 512;

struct Registry {
    QMutex mutex;
    QHash<QString, SequentialFactory> factories;
};

Registry& registry()
{
    static Registry* r = new Registry; // lives for the process, never destroyed during exit
    return *r;
}

} // namespace

void registerSequentialClass(const QString& className, SequentialFactory factory)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.factories.insert(className, std::move(factory));
}

bool isSequentialClassRegistered(const QString& className)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.factories.contains(className);
}

static SequentialFactory factoryFor(const QString& className)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.factories.value(className);
}

// ---- Archiver ----

SequentialArchiver::SequentialArchiver()
{
    m_data.append(kMagic, 4);
    m_data.append(char(kFormatVersion));
}

QByteArray SequentialArchiver::archivedDataWithRootObject(const SequentialCodable* root)
{
    SequentialArchiver coder;
    coder.encodeObject(root);
    return coder.archiverData();
}

void SequentialArchiver::putTag(char type) { m_data.append(type); }

void SequentialArchiver::putBE(uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        m_data.append(char((v >> (8 * i)) & 0xFF));
}

void SequentialArchiver::encodeChar(int8_t v) { putTag('c'); putBE(uint8_t(v), 1); }
void SequentialArchiver::encodeUnsignedChar(uint8_t v) { putTag('C'); putBE(v, 1); }
void SequentialArchiver::encodeShort(int16_t v) { putTag('s'); putBE(uint16_t(v), 2); }
void SequentialArchiver::encodeUnsignedShort(uint16_t v) { putTag('S'); putBE(v, 2); }
void SequentialArchiver::encodeInt(int32_t v) { putTag('i'); putBE(uint32_t(v), 4); }
void SequentialArchiver::encodeUnsignedInt(uint32_t v) { putTag('I'); putBE(v, 4); }
void SequentialArchiver::encodeLong(int32_t v) { putTag('l'); putBE(uint32_t(v), 4); }
void SequentialArchiver::encodeUnsignedLong(uint32_t v) { putTag('L'); putBE(v, 4); }
void SequentialArchiver::encodeLongLong(int64_t v) { putTag('q'); putBE(uint64_t(v), 8); }
void SequentialArchiver::encodeUnsignedLongLong(uint64_t v) { putTag('Q'); putBE(v, 8); }

void SequentialArchiver::encodeFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putTag('f');
    putBE(bits, 4);
}

void SequentialArchiver::encodeDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    putTag('d');
    putBE(bits, 8);
}

void SequentialArchiver::encodeString(const QString& v)
{
    const QByteArray utf8 = v.toUtf8();
    putTag('$');
    putBE(uint32_t(utf8.size()), 4);
    m_data.append(utf8);
}

void SequentialArchiver::encodeBytes(const QByteArray& v)
{
    putTag('&');
    putBE(uint32_t(v.size()), 4);
    m_data.append(v);
}

void SequentialArchiver::encodeObject(const SequentialCodable* object)
{
    putTag('@');
    if (!object) {
        putBE(kObjectNil, 1);
        return;
    }
    auto known = m_objectIndex.constFind(object);
    if (known != m_objectIndex.constEnd()) {
        putBE(kObjectReference, 1);
        putBE(*known, 4);
        return;
    }
    const uint32_t index = m_nextIndex++;
    m_objectIndex.insert(object, index);
    putBE(kObjectNew, 1);
    putBE(index, 4);
    const QByteArray name = object->archiveClassName().toUtf8();
    putBE(uint16_t(name.size()), 2);
    m_data.append(name);
    putBE(uint32_t(object->archiveClassVersion()), 4);
    const qsizetype lengthAt = m_data.size();
    putBE(0, 4);
    const qsizetype bodyStart = m_data.size();
    object->encodeWithCoder(*this);
    const uint32_t bodyLength = uint32_t(m_data.size() - bodyStart);
    for (int i = 0; i < 4; ++i)
        m_data[lengthAt + i] = char((bodyLength >> (8 * (3 - i))) & 0xFF);
}

// ---- Unarchiver ----

SequentialUnarchiver::SequentialUnarchiver(const QByteArray& data) : m_data(data), m_end(data.size())
{
    if (m_data.size() < 5 || std::memcmp(m_data.constData(), kMagic, 4) != 0)
        fail(QStringLiteral("not a sequential archive"));
    if (uint8_t(m_data[4]) != kFormatVersion)
        fail(QStringLiteral("unknown archive format version %1").arg(uint8_t(m_data[4])));
    m_pos = 5;
}

SequentialCodablePtr SequentialUnarchiver::unarchiveObjectWithData(const QByteArray& data)
{
    SequentialUnarchiver coder(data);
    return coder.decodeRootObject();
}

SequentialCodablePtr SequentialUnarchiver::decodeRootObject() { return decodeObject(); }

void SequentialUnarchiver::decodeClassNameAsClassName(const QString& inArchiveName, const QString& trueName)
{
    m_substitutions.insert(inArchiveName, trueName);
}

int32_t SequentialUnarchiver::versionForClassName(const QString& className) const
{
    return m_versions.value(className, -1);
}

void SequentialUnarchiver::fail(const QString& reason) const
{
    throw Exception(kInconsistentArchiveException,
                    QStringLiteral("sequential archive at offset %1: %2").arg(m_pos).arg(reason));
}

void SequentialUnarchiver::need(qsizetype bytes) const
{
    if (bytes < 0 || m_end - m_pos < bytes)
        fail(QStringLiteral("%1 bytes wanted, %2 left").arg(bytes).arg(m_end - m_pos));
}

uint64_t SequentialUnarchiver::getBE(int bytes)
{
    need(bytes);
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uint8_t(m_data[m_pos++]);
    return v;
}

void SequentialUnarchiver::expectTag(char type, char alternative)
{
    need(1);
    const char found = m_data[m_pos];
    if (found != type && (alternative == 0 || found != alternative))
        fail(QStringLiteral("type '%1' expected, '%2' found").arg(QChar(type)).arg(QChar(found)));
    ++m_pos;
}

// "l" and "i" (and "L" and "I") are the same 32-bit width, so either reads the other.
int8_t SequentialUnarchiver::decodeChar() { expectTag('c'); return int8_t(getBE(1)); }
uint8_t SequentialUnarchiver::decodeUnsignedChar() { expectTag('C'); return uint8_t(getBE(1)); }
int16_t SequentialUnarchiver::decodeShort() { expectTag('s'); return int16_t(getBE(2)); }
uint16_t SequentialUnarchiver::decodeUnsignedShort() { expectTag('S'); return uint16_t(getBE(2)); }
int32_t SequentialUnarchiver::decodeInt() { expectTag('i', 'l'); return int32_t(getBE(4)); }
uint32_t SequentialUnarchiver::decodeUnsignedInt() { expectTag('I', 'L'); return uint32_t(getBE(4)); }
int32_t SequentialUnarchiver::decodeLong() { expectTag('l', 'i'); return int32_t(getBE(4)); }
uint32_t SequentialUnarchiver::decodeUnsignedLong() { expectTag('L', 'I'); return uint32_t(getBE(4)); }
int64_t SequentialUnarchiver::decodeLongLong() { expectTag('q'); return int64_t(getBE(8)); }
uint64_t SequentialUnarchiver::decodeUnsignedLongLong() { expectTag('Q'); return getBE(8); }

float SequentialUnarchiver::decodeFloat()
{
    expectTag('f');
    const uint32_t bits = uint32_t(getBE(4));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double SequentialUnarchiver::decodeDouble()
{
    expectTag('d');
    const uint64_t bits = getBE(8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

QString SequentialUnarchiver::decodeString()
{
    expectTag('$');
    const uint32_t length = uint32_t(getBE(4));
    need(qsizetype(length));
    QString s = QString::fromUtf8(m_data.constData() + m_pos, qsizetype(length));
    m_pos += length;
    return s;
}

QByteArray SequentialUnarchiver::decodeBytes()
{
    expectTag('&');
    const uint32_t length = uint32_t(getBE(4));
    need(qsizetype(length));
    QByteArray b = m_data.mid(m_pos, qsizetype(length));
    m_pos += length;
    return b;
}

SequentialCodablePtr SequentialUnarchiver::decodeObject()
{
    expectTag('@');
    const uint8_t kind = uint8_t(getBE(1));
    if (kind == kObjectNil)
        return nullptr;
    if (kind == kObjectReference) {
        const uint32_t index = uint32_t(getBE(4));
        // An object that refers to itself while it is being read, or one that lay inside a part
        // that a reader skipped, reads as nil: shared ownership cannot express the cycle anyway.
        return m_objects.value(index);
    }
    if (kind != kObjectNew)
        fail(QStringLiteral("unknown object record %1").arg(kind));
    const uint32_t index = uint32_t(getBE(4));
    if (m_objects.contains(index))
        fail(QStringLiteral("object %1 defined twice").arg(index));

    const uint16_t nameLength = uint16_t(getBE(2));
    need(nameLength);
    const QString archivedName = QString::fromUtf8(m_data.constData() + m_pos, nameLength);
    m_pos += nameLength;
    const int32_t version = int32_t(getBE(4));
    const uint32_t bodyLength = uint32_t(getBE(4));
    need(qsizetype(bodyLength));

    const QString className = m_substitutions.value(archivedName, archivedName);
    SequentialFactory factory = factoryFor(className);
    if (!factory)
        fail(QStringLiteral("class \"%1\" cannot be read from archives").arg(className));
    if (m_depth >= kMaxArchiveDepth)
        fail(QStringLiteral("objects nested too deeply"));

    m_versions.insert(archivedName, version);
    m_objects.insert(index, nullptr);

    const qsizetype outerEnd = m_end;
    const qsizetype bodyEnd = m_pos + qsizetype(bodyLength);
    m_end = bodyEnd;
    ++m_depth;
    SequentialCodablePtr object;
    try {
        object = factory(*this);
    } catch (...) {
        --m_depth;
        m_end = outerEnd;
        throw;
    }
    --m_depth;
    m_end = outerEnd;
    m_pos = bodyEnd; // a reader may leave values unread (substituted classes read nothing)
    m_objects[index] = object;
    return object;
}

} // namespace Platform
