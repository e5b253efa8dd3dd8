// The pipeline's sequential file access (64-bit sizes and positions) and a small delimiter splitter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class MPLFile {
public:
    enum : uint32_t { kModeRead = 0x01, kModeWrite = 0x02, kModeReplace = 0x40 };
    enum : uint32_t { kOriginBegin = 0, kOriginCurrent = 1, kOriginEnd = 2 };

    virtual ~MPLFile() = default;
    virtual int GetFileSize(uint64_t& size) const = 0;
    virtual int Open(const char* path, uint32_t mode) = 0;
    virtual int SetBufferSize(uint32_t bytes) = 0;
    virtual int GetFilePosition(uint64_t& position) const = 0;
    virtual int SetFilePosition(int64_t offset, uint32_t origin) = 0;
    virtual int Read(void* buffer, uint32_t length, uint32_t& count) = 0;
    virtual int Write(const void* data, uint32_t length, uint32_t& count) = 0;

    // A new, unopened file object owned by the caller; the file is named in Open.
    static MPLFile* NewFile(const char* path);
};

class MPLFileLocalPosixImpl : public MPLFile {
public:
    MPLFileLocalPosixImpl() = default;
    ~MPLFileLocalPosixImpl() override;
    MPLFileLocalPosixImpl(const MPLFileLocalPosixImpl&) = delete;
    MPLFileLocalPosixImpl& operator=(const MPLFileLocalPosixImpl&) = delete;

    int GetFileSize(uint64_t& size) const override;
    int Open(const char* path, uint32_t mode) override;
    int SetBufferSize(uint32_t bytes) override;
    int GetFilePosition(uint64_t& position) const override;
    int SetFilePosition(int64_t offset, uint32_t origin) override;
    int Read(void* buffer, uint32_t length, uint32_t& count) override;
    int Write(const void* data, uint32_t length, uint32_t& count) override;

private:
    FILE* m_stream = nullptr;
    uint64_t m_position = 0;
    uint64_t m_size = 0;
};

bool charInString(char c, const std::string& text);

class MPLDelimitedString {
public:
    MPLDelimitedString(std::string text, std::string delimiters)
        : m_text(std::move(text)), m_delimiters(std::move(delimiters))
    {
    }
    std::string getFirstString();
    std::string getNextString();

private:
    std::string m_text;
    std::string m_delimiters;
    size_t m_position = 0;
};
