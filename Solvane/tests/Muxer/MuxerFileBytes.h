// Bytes of the files the multiplexer tests write, read back as the disc reader would.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace MuxerTest {

// size bytes of the file from position on (fewer at its end; none when it cannot be opened).
inline std::vector<uint8_t> readAt(const std::string& path, uint64_t position, size_t size)
{
    std::vector<uint8_t> out(size);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0)
        return {};
    const ssize_t got = ::pread(fd, out.data(), size, off_t(position));
    ::close(fd);
    out.resize(got > 0 ? size_t(got) : 0);
    return out;
}

// The file's size, 0 when it does not exist.
inline uint64_t sizeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// n bytes of b from at on.
inline std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n));
}

} // namespace MuxerTest
