#include "CoreUtils/ToolSupport/CArchiver.h"

#include "Runtime/Exception.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// Bytes left between the current position and the end of the file.
uint64_t bytesLeft(CArchiver& archiver)
{
    uint64_t position = archiver.GetPos();
    uint64_t size = archiver.Size();
    return size > position ? size - position : 0;
}

} // namespace

CArchiver::CArchiver(const char* path, int unused) : CStdFile(), m_Unused(unused)
{
    StorePath(path);
}

CArchiver::~CArchiver() = default;

int32_t CArchiver::OpenWrite(uint32_t fileVersion)
{
    std::string path = GetPath();
    Open(path.c_str(), kModeCreateTruncate);
    m_ObjectMap.clear();
    if (!IsOpen())
        return GetLastError();
    m_FileVersion = fileVersion;
    uint8_t bytes[4] = {uint8_t(fileVersion >> 24), uint8_t(fileVersion >> 16), uint8_t(fileVersion >> 8),
                        uint8_t(fileVersion)};
    return Write(bytes, 4);
}

int32_t CArchiver::OpenRead()
{
    std::string path = GetPath();
    Open(path.c_str(), kModeRead);
    m_ObjectMap.clear();
    if (!IsOpen())
        return GetLastError();
    uint8_t bytes[4] = {0, 0, 0, 0};
    int32_t result = Read(bytes, 4);
    m_FileVersion = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return result;
}

int32_t CArchiver::GetFileVersion(uint32_t* outVersion)
{
    if (!IsOpen())
        return kNotOpen;
    if (outVersion)
        *outVersion = m_FileVersion;
    return kNoError;
}

uint64_t CArchiver::BytesLeftBefore(uint64_t end)
{
    if (!IsOpen())
        return 0;
    const uint64_t position = GetPos();
    const uint64_t limit = std::min(end, Size());
    return limit > position ? limit - position : 0;
}

void CArchiver::WriteBytes(const void* data, uint32_t count)
{
    if (IsOpen() && count > 0)
        Write(data, count); // a failure stays in the last error
}

uint32_t CArchiver::ReadBytes(void* buffer, uint32_t count)
{
    if (!IsOpen() || count == 0)
        return 0;
    uint32_t got = 0;
    if (Read(buffer, count, &got) == kNoError && got < count)
        SetLastError(kReadError); // a truncated archive
    return got;
}

template <typename T>
CArchiver& CArchiver::WriteInteger(T value)
{
    if (!IsOpen())
        return *this;
    uint8_t bytes[sizeof(T)];
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = uint8_t(bits >> (8 * (sizeof(T) - 1 - i)));
    WriteBytes(bytes, sizeof(T));
    return *this;
}

template <typename T>
CArchiver& CArchiver::ReadInteger(T& value)
{
    if (!IsOpen())
        return *this;
    uint8_t bytes[sizeof(T)] = {};
    uint32_t got = ReadBytes(bytes, sizeof(T));
    if (sizeof(T) == 1 && got == 0)
        return *this;
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits = std::make_unsigned_t<T>((bits << 8) | bytes[i]);
    value = static_cast<T>(bits);
    return *this;
}

CArchiver& CArchiver::operator<<(int8_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator<<(uint8_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator<<(int16_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator<<(uint16_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator<<(int32_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator<<(uint32_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator<<(int64_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator<<(uint64_t value) { return WriteInteger(value); }
CArchiver& CArchiver::operator>>(int8_t& value) { return ReadInteger(value); }
CArchiver& CArchiver::operator>>(uint8_t& value) { return ReadInteger(value); }
CArchiver& CArchiver::operator>>(int16_t& value) { return ReadInteger(value); }
CArchiver& CArchiver::operator>>(uint16_t& value) { return ReadInteger(value); }
CArchiver& CArchiver::operator>>(int32_t& value) { return ReadInteger(value); }
CArchiver& CArchiver::operator>>(uint32_t& value) { return ReadInteger(value); }
CArchiver& CArchiver::operator>>(int64_t& value) { return ReadInteger(value); }
CArchiver& CArchiver::operator>>(uint64_t& value) { return ReadInteger(value); }

CArchiver& CArchiver::operator<<(const char* text)
{
    if (!IsOpen())
        return *this;
    size_t length = text ? std::strlen(text) : 0;
    *this << uint32_t(length);
    WriteBytes(text, uint32_t(length));
    return *this;
}

CArchiver& CArchiver::operator<<(const std::string& text)
{
    if (!IsOpen())
        return *this;
    *this << uint32_t(text.size());
    WriteBytes(text.data(), uint32_t(text.size()));
    return *this;
}

CArchiver& CArchiver::operator>>(std::string& text)
{
    text.clear();
    if (!IsOpen())
        return *this;
    uint32_t length = 0;
    *this >> length;
    uint64_t left = bytesLeft(*this);
    if (length > left) {
        SetLastError(kReadError); // the stored length runs past the end: damaged archive
        length = uint32_t(left);
    }
    text.resize(length);
    text.resize(ReadBytes(text.data(), length));
    return *this;
}

CArchiver& CArchiver::ReadString(char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return *this;
    buffer[0] = '\0';
    std::string text;
    *this >> text;
    if (text.size() >= capacity) {
        SetLastError(kReadError);
        text.resize(capacity - 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return *this;
}

CArchiver& CArchiver::operator<<(const Platform::SequentialCodable* object)
{
    if (!IsOpen() || !object)
        return *this;
    const QByteArray bytes = Platform::SequentialArchiver::archivedDataWithRootObject(object);
    *this << uint32_t(bytes.size());
    WriteBytes(bytes.constData(), uint32_t(bytes.size()));
    return *this;
}

CArchiver& CArchiver::operator>>(Platform::SequentialCodablePtr& out)
{
    out.reset();
    if (!IsOpen())
        return *this;
    uint32_t length = 0;
    *this >> length;
    if (length > bytesLeft(*this)) {
        SetLastError(kReadError);
        return *this;
    }
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(length));
    } catch (...) {
        return *this;
    }
    if (ReadBytes(bytes.data(), length) != length)
        return *this;
    try {
        out = Platform::SequentialUnarchiver::unarchiveObjectWithData(bytes);
    } catch (const Platform::Exception&) {
        SetLastError(kReadError);
    }
    return *this;
}

int32_t CArchiver::RegisterObject(const void* object)
{
    if (!object)
        return -1;
    int32_t key = MapObjectToKey(object);
    if (key >= 0)
        return key;
    m_ObjectMap.push_back(object);
    return int32_t(m_ObjectMap.size() - 1);
}

const void* CArchiver::RegisterKey(const void* object, int32_t key)
{
    if (key < 0)
        return object;
    if (m_ObjectMap.size() < size_t(key) + 1)
        m_ObjectMap.resize(size_t(key) + 1, nullptr);
    m_ObjectMap[size_t(key)] = object;
    return object;
}

int32_t CArchiver::MapObjectToKey(const void* object) const
{
    if (!object)
        return -1;
    for (size_t i = m_ObjectMap.size(); i-- > 0;)
        if (m_ObjectMap[i] == object)
            return int32_t(i);
    return -1;
}

const void* CArchiver::MapKeyToObject(int32_t key) const
{
    if (key < 0 || size_t(key) >= m_ObjectMap.size())
        return nullptr;
    return m_ObjectMap[size_t(key)];
}

CArchiveChunk::CArchiveChunk(CArchiver* archiver, uint32_t identifier)
    : m_Identifier(identifier), m_Archiver(archiver)
{
    if (!archiver || !archiver->IsOpen())
        return;
    m_Writing = archiver->IsWritable() ? 1 : 0;
    m_Start = archiver->GetPos();
    if (m_Writing) {
        *archiver << kMagic << m_Identifier << uint32_t(0);
        m_Valid = 1;
        return;
    }
    uint64_t magic = 0;
    *archiver >> magic;
    if (magic != kMagic)
        return;
    *archiver >> m_Identifier >> m_Length;
    m_Valid = 1;
}

CArchiveChunk::~CArchiveChunk()
{
    if (!m_Valid || !m_Archiver || !m_Archiver->IsOpen())
        return;
    if (m_Writing) {
        uint64_t end = m_Archiver->GetPos();
        uint64_t length = end - m_Start - kHeaderSize;
        if (length > UINT32_MAX)
            m_Archiver->SetLastError(CStdFile::kWriteError); // the length field cannot hold it
        m_Length = uint32_t(length);
        m_Archiver->Seek(m_Start + 12);
        *m_Archiver << m_Length;
        m_Archiver->Seek(end);
    } else if (m_Archiver->GetPos() != EndPosition()) {
        m_Archiver->Seek(EndPosition());
    }
}

void CArchiveChunk::Rewind()
{
    if (!m_Valid || m_Writing || !m_Archiver)
        return;
    m_Archiver->Seek(m_Start);
    m_Valid = 0;
}
