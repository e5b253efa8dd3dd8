#include "MPLFile.h"
#include "Runtime/FileAccess.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

MPLFile* MPLFile::NewFile(const char*) { return new MPLFileLocalPosixImpl; }

MPLFileLocalPosixImpl::~MPLFileLocalPosixImpl()
{
    if (m_stream)
        std::fclose(m_stream);
}

int MPLFileLocalPosixImpl::GetFileSize(uint64_t& size) const
{
    if (!m_stream)
        return -1;
    size = m_size;
    return 0;
}

int MPLFileLocalPosixImpl::Open(const char* path, uint32_t mode)
{
    if (m_stream || !path)
        return -1;
    const bool read = mode & kModeRead;
    const bool write = mode & kModeWrite;
    const bool replace = mode & kModeReplace;
    const char* how = nullptr;
    if (read && write)
        how = replace ? "w+" : "r+";
    else if (read)
        how = replace ? nullptr : "r";
    else if (write)
        how = "w";
    if (!how)
        return -1;
    struct stat info {};
    m_size = ::stat(path, &info) == 0 && !replace ? static_cast<uint64_t>(info.st_size) : 0;
    if (replace)
        ::unlink(path);
    m_stream = Platform::openRegularFileStream(path, how);
    if (!m_stream)
        return -1;
    m_position = 0;
    return 0;
}

int MPLFileLocalPosixImpl::SetBufferSize(uint32_t bytes)
{
    if (!m_stream)
        return -1;
    return std::setvbuf(m_stream, nullptr, _IOFBF, bytes) == 0 ? 0 : -1;
}

int MPLFileLocalPosixImpl::GetFilePosition(uint64_t& position) const
{
    if (!m_stream)
        return -1;
    const off_t at = ::ftello(m_stream);
    if (at < 0)
        return -1;
    position = static_cast<uint64_t>(at);
    return 0;
}

int MPLFileLocalPosixImpl::SetFilePosition(int64_t offset, uint32_t origin)
{
    if (!m_stream)
        return -1;
    if (origin == kOriginCurrent && offset == 0)
        return 0;
    uint64_t target = 0;
    int whence = SEEK_SET;
    switch (origin) {
    case kOriginBegin:
        target = static_cast<uint64_t>(offset);
        break;
    case kOriginCurrent:
        target = m_position + static_cast<uint64_t>(offset);
        whence = SEEK_CUR;
        break;
    case kOriginEnd:
        target = m_size + static_cast<uint64_t>(offset);
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    if (origin != kOriginCurrent && target == m_position)
        return 0;
    // 64-bit offsets: files past 2 GiB are ordinary for video.
    if (::fseeko(m_stream, static_cast<off_t>(offset), whence) != 0)
        return -1;
    m_position = target;
    return 0;
}

int MPLFileLocalPosixImpl::Read(void* buffer, uint32_t length, uint32_t& count)
{
    count = 0;
    if (!m_stream)
        return -1;
    count = static_cast<uint32_t>(std::fread(buffer, 1, length, m_stream));
    m_position += count;
    return count < length && std::ferror(m_stream) ? -1 : 0;
}

int MPLFileLocalPosixImpl::Write(const void* data, uint32_t length, uint32_t& count)
{
    count = 0;
    if (!m_stream)
        return -1;
    count = static_cast<uint32_t>(std::fwrite(data, 1, length, m_stream));
    m_position += count;
    const bool flushed = std::fflush(m_stream) == 0;
    return count < length || !flushed ? -1 : 0;
}

bool charInString(char c, const std::string& text) { return text.find(c) != std::string::npos; }

std::string MPLDelimitedString::getFirstString()
{
    m_position = 0;
    return getNextString();
}

std::string MPLDelimitedString::getNextString()
{
    std::string piece;
    while (m_position < m_text.size() && !charInString(m_text[m_position], m_delimiters))
        piece += m_text[m_position++];
    while (m_position < m_text.size() && charInString(m_text[m_position], m_delimiters))
        ++m_position;
    return piece;
}
