// A file of typed values in big-endian byte order with a 32-bit file version at its start
// (CArchiver), and chunks that frame a run of values with an identifier and a length (CArchiveChunk).
//
// Layout: the version (4 bytes), then values with nothing marking their type: 1, 2, 4 and 8-byte
// integers; strings as a 4-byte length and the characters (no NUL); objects as a 4-byte length and
// a sequential archive (Runtime/SequentialArchive.h) with the object as root. A chunk is a 16-byte
// header (the magic 3D 44 49 6B 6E 75 68 43, the identifier, the length of the values that follow)
// and its values; chunks nest.
//
// The shift operators chain and return nothing; a failed or short read or write is kept as the
// file's last error (29 for writes, 30 for reads), so a writer checks GetLastError() once at the end
// and a reader after loading. Values that a read does not deliver count as 0.
#pragma once

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Runtime/SequentialArchive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchiver : public CStdFile {
public:
    CArchiver(const char* path, int unused = 0);
    ~CArchiver() override;

    int32_t OpenWrite(uint32_t fileVersion);
    int32_t OpenRead();
    int32_t GetFileVersion(uint32_t* outVersion);
    uint32_t FileVersion() const { return m_FileVersion; }

    CArchiver& operator<<(int8_t value);
    CArchiver& operator<<(uint8_t value);
    CArchiver& operator<<(int16_t value);
    CArchiver& operator<<(uint16_t value);
    CArchiver& operator<<(int32_t value);
    CArchiver& operator<<(uint32_t value);
    CArchiver& operator<<(int64_t value);
    CArchiver& operator<<(uint64_t value);
    CArchiver& operator<<(const char* text); // a null text is written as the empty string
    CArchiver& operator<<(const std::string& text);
    // Any object of the sequential archive; a null object writes nothing.
    CArchiver& operator<<(const Platform::SequentialCodable* object);

    CArchiver& operator>>(int8_t& value);
    CArchiver& operator>>(uint8_t& value);
    CArchiver& operator>>(int16_t& value);
    CArchiver& operator>>(uint16_t& value);
    CArchiver& operator>>(int32_t& value);
    CArchiver& operator>>(uint32_t& value);
    CArchiver& operator>>(int64_t& value);
    CArchiver& operator>>(uint64_t& value);
    // Reads a string of any stored length, bounded by what is left in the file.
    CArchiver& operator>>(std::string& text);
    // Reads a string into a buffer of `capacity` bytes: a longer stored string is cut to capacity - 1
    // characters (the rest is skipped) and the read error is recorded. Always NUL-terminated.
    CArchiver& ReadString(char* buffer, size_t capacity);

    // Reads one object: out is the decoded object, or null when the data is missing, damaged or of
    // a class archives may not create (the read error is recorded).
    CArchiver& operator>>(Platform::SequentialCodablePtr& out);
    // The same for an object of class T: an object of another class reads as null with the read
    // error. A T that knows how to register its archive class is registered first.
    template <typename T>
    CArchiver& ReadObject(std::shared_ptr<T>& out)
    {
        if constexpr (requires { T::registerArchiveClass(); })
            T::registerArchiveClass();
        Platform::SequentialCodablePtr object;
        *this >> object;
        out = std::dynamic_pointer_cast<T>(object);
        if (object && !out)
            SetLastError(kReadError);
        return *this;
    }

    // Keys for objects: callers that write references translate pointers themselves.
    int32_t RegisterObject(const void* object);
    const void* RegisterKey(const void* object, int32_t key);
    int32_t MapObjectToKey(const void* object) const;
    int32_t FindObjectInMap(const void* object) const { return MapObjectToKey(object); }
    const void* MapKeyToObject(int32_t key) const;

    // Bytes between the position and `end`, or the end of the file when that comes first: the bound
    // for counts read from the archive.
    uint64_t BytesLeftBefore(uint64_t end);

    // Raw bytes, with the same error rules as the values.
    void WriteBytes(const void* data, uint32_t count);
    // Returns the number of bytes read; a short read records the read error.
    uint32_t ReadBytes(void* buffer, uint32_t count);

private:
    template <typename T>
    CArchiver& WriteInteger(T value);
    template <typename T>
    CArchiver& ReadInteger(T& value);

    std::vector<const void*> m_ObjectMap;
    uint32_t m_FileVersion = 0;
    int m_Unused = 0;
};

class CArchiveChunk {
public:
    static constexpr uint64_t kMagic = 0x3D44496B6E756843ULL; // "=DIknuhC"
    static constexpr uint32_t kHeaderSize = 16;

    // Writing: writes the header with a length of 0, filled in when the chunk is closed. Reading:
    // reads the header; when the magic is missing the chunk is invalid and keeps the given identifier.
    CArchiveChunk(CArchiver* archiver, uint32_t identifier);
    // Closes a valid chunk: a writer patches the length, a reader skips to the chunk's end.
    virtual ~CArchiveChunk();
    CArchiveChunk(const CArchiveChunk&) = delete;
    CArchiveChunk& operator=(const CArchiveChunk&) = delete;

    // For a chunk being read: back to its header, so that it can be read again; the chunk turns invalid.
    void Rewind();

    bool IsValid() const { return m_Valid != 0; }
    uint64_t StartPosition() const { return m_Start; }
    // The position after the chunk's values (readers bound counts with it).
    uint64_t EndPosition() const { return m_Start + kHeaderSize + m_Length; }

    uint32_t m_Identifier;
    uint32_t m_Length = 0;

private:
    CArchiver* m_Archiver;
    uint64_t m_Start = 0;
    uint8_t m_Writing = 0;
    uint8_t m_Valid = 0;
};
