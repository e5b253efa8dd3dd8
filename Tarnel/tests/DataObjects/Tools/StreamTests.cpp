#include "DataObjects/Tools/BufferStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "DataObjects/Tools/FileStream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The base class's own byte-by-byte search over memory: the reference for the faster ones.
class PlainStream : public Stream {
public:
    explicit PlainStream(const Bytes& bytes) : m_bytes(bytes) { mByteSize = int64_t(bytes.size()); }
    int64_t read(void* destination, int64_t count) override
    {
        const int64_t n = std::max<int64_t>(0, std::min(count, mByteSize - mBytePosition));
        std::memcpy(destination, m_bytes.data() + mBytePosition, size_t(n));
        mBytePosition += n;
        return n;
    }

private:
    const Bytes& m_bytes;
};

Bytes randomBytes(size_t size, uint32_t seed, int zeroBias)
{
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes) {
        uint32_t r = rng();
        b = int(r % 100) < zeroBias ? uint8_t((r >> 8) % 2) : uint8_t(r >> 8); // many 00 and 01 bytes
    }
    return bytes;
}

// Where a search of `count` bytes for `value` from `from` ends, or -1: start codes end after the
// match, other patterns on its first byte; `atEnd` allows a match that ends the data.
int64_t naiveFind(const Bytes& data, int64_t from, int count, uint32_t value, bool skipPast, bool atEnd)
{
    for (int64_t p = from; p + count + (atEnd ? 0 : 1) <= int64_t(data.size()); ++p)
        if (StreamBigEndian(data.data() + p, count) == (value & StreamPatternMask(count)))
            return skipPast ? p + count : p;
    return -1;
}

std::string writeFile(const QTemporaryDir& dir, const std::string& name, const Bytes& bytes)
{
    std::string path = dir.path().toStdString() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
    return path;
}

TEST(BufferStream, ReadsWritesAndNumbers)
{
    Bytes memory = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    auto s = BufferStream::bufferStreamWithBuffer(memory.data(), int64_t(memory.size()));
    EXPECT_EQ(s->getOneByte(), 0x01);
    EXPECT_EQ(s->getTwoBytes(), 0x0203);
    EXPECT_EQ(s->quickReadAhead(3), 0x040506u);
    EXPECT_EQ(s->getBytePosition(), 3);
    EXPECT_EQ(s->getFourBytes(), 0x04050607u);
    EXPECT_EQ(s->getBytesAvailable(), 0);
    EXPECT_EQ(s->getTwoBytes(), 0);
    EXPECT_EQ(s->getBytePosition(), 7) << "reading at the end never moves past it";
    s->setBytePosition(5);
    EXPECT_EQ(s->getFourBytes(), 0x06070000u) << "missing bytes count as 0";
    EXPECT_EQ(s->getBytePosition(), 7);
    EXPECT_EQ(s->quickReadAhead(1), 0u);

    s->setBytePosition(5);
    EXPECT_EQ(s->write("abcd", 4), 2) << "writes stop at the end of the memory";
    EXPECT_EQ(memory[5], 'a');
    EXPECT_EQ(memory[6], 'b');
    s->setByteSize(3);
    EXPECT_EQ(s->getBytePosition(), 0);
    uint8_t out[8];
    EXPECT_EQ(s->read(out, 8), 3);
    EXPECT_EQ(s->read(out, 8), 0);
    EXPECT_FALSE(s->canPeek());
    EXPECT_EQ(s->getPeekAddr(1), nullptr);
}

TEST(BufferStream, FindBytesAgreesWithTheByteByByteSearch)
{
    Bytes tail = {0x11, 0x00, 0x00, 0x01, 0xB3};
    BufferStream s(tail.data(), int64_t(tail.size()));
    EXPECT_FALSE(s.findBytes(4, 0x1B3)) << "a match that ends the data is not found";
    EXPECT_EQ(s.getBytePosition(), 1);
    tail.push_back(0x22);
    s.setBuffer(tail.data(), int64_t(tail.size()));
    EXPECT_TRUE(s.findBytes(4, 0x1B3));
    EXPECT_EQ(s.getBytePosition(), 5);

    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes data = randomBytes(3000, seed, 60);
        const struct {
            int count;
            uint32_t value;
        } patterns[] = {{1, 0x01}, {2, 0x0001}, {3, 0x000001}, {4, 0x000001B3}, {4, 0x00000100}, {2, 0x1234}, {3, 0xFF0000}};
        for (const auto& p : patterns) {
            BufferStream fast(const_cast<uint8_t*>(data.data()), int64_t(data.size()));
            PlainStream plain(data);
            for (int round = 0; round < 50; ++round) {
                const bool a = fast.findBytes(p.count, p.value);
                const bool b = plain.Stream::findBytes(p.count, p.value);
                ASSERT_EQ(a, b) << "seed " << seed << " pattern " << p.value;
                ASSERT_EQ(fast.getBytePosition(), plain.getBytePosition());
                if (!a)
                    break;
            }
        }
    }
}

class FileStreamsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(FileStreamsTest, FileReadStreamSearchesLikeTheReference)
{
    // 9 MiB, so that the search crosses read-ahead windows, with start codes straddling their edges.
    Bytes data = randomBytes(9 * 1024 * 1024 + 123, 7, 3);
    const size_t window = FileReadStream::kWindowSize;
    for (size_t edge : {window, 2 * window - 2 + 0, window * 2 + 1}) {
        for (int k = -3; k <= 1; ++k) {
            size_t at = size_t(int64_t(edge) + k * 7);
            data[at] = 0;
            data[at + 1] = 0;
            data[at + 2] = 1;
            data[at + 3] = 0xB8;
        }
    }
    data[window - 1] = 0;
    data[window] = 0;
    data[window + 1] = 1;
    data[window + 2] = 0xE0;
    const std::string path = writeFile(dir, "scan", data);

    const struct {
        int count;
        uint32_t value;
        bool startCode;
    } patterns[] = {{4, 0x1B8, true}, {4, 0x1E0, true}, {3, 0x000001, true}, {4, 0x000000B8, false},
                    {2, 0x1234, false}, {1, 0x77, false}, {3, 0xABCDEF, false}};
    for (const auto& p : patterns) {
        auto s = FileReadStream::fileReadStreamWithFilePath(path.c_str(), 0);
        ASSERT_TRUE(s->isOpen());
        int64_t from = 0;
        for (int round = 0; round < 40; ++round) {
            const int64_t expected = naiveFind(data, from, p.count, p.value, p.startCode, true);
            const bool found = s->findBytes(p.count, p.value);
            ASSERT_EQ(found, expected >= 0) << "pattern " << std::hex << p.value << " from " << std::dec << from;
            if (!found) {
                EXPECT_EQ(s->getBytePosition(), int64_t(data.size()) - 1) << "nothing found: on the last byte";
                break;
            }
            ASSERT_EQ(s->getBytePosition(), expected);
            from = expected + (p.startCode ? 0 : 1);
            s->setBytePosition(from);
        }
    }

    Bytes end = {0x12, 0x34, 0x00, 0x00, 0x01, 0xB3};
    auto s = FileReadStream::fileReadStreamWithFilePath(writeFile(dir, "end", end).c_str(), 0);
    EXPECT_TRUE(s->findBytes(2, 0x1234));
    EXPECT_EQ(s->getBytePosition(), 0) << "a general search stops on the match";
    EXPECT_TRUE(s->findBytes(4, 0x1B3));
    EXPECT_EQ(s->getBytePosition(), 6) << "a start code that ends the file is found";
}

TEST_F(FileStreamsTest, FileReadStreamReadsAcrossWindows)
{
    const Bytes data = randomBytes(FileReadStream::kWindowSize * 2 + 1000, 3, 0);
    const std::string path = writeFile(dir, "read", data);
    FileReadStream s;
    EXPECT_EQ(s.openFile(path.c_str(), 0), -1) << "an open file answers -1";
    EXPECT_EQ(s.getByteSize(), int64_t(data.size()));

    const struct {
        int64_t at, count;
    } reads[] = {{0, 16}, {int64_t(FileReadStream::kWindowSize) - 5, 10}, {3, int64_t(FileReadStream::kWindowSize) + 100},
                 {int64_t(data.size()) - 4, 100}, {100, 3 * int64_t(FileReadStream::kWindowSize)}};
    for (const auto& r : reads) {
        s.setBytePosition(r.at);
        Bytes out(size_t(r.count), 0xEE);
        const int64_t expected = std::min<int64_t>(r.count, int64_t(data.size()) - r.at);
        ASSERT_EQ(s.read(out.data(), r.count), expected) << r.at;
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + expected, data.begin() + r.at)) << r.at;
        EXPECT_EQ(s.getBytePosition(), r.at + expected);
    }
    s.setBytePosition(int64_t(FileReadStream::kWindowSize) - 2);
    EXPECT_EQ(s.getFourBytes(), StreamBigEndian(data.data() + FileReadStream::kWindowSize - 2, 4));
    EXPECT_EQ(s.quickReadAhead(2), StreamBigEndian(data.data() + FileReadStream::kWindowSize + 2, 2));

    FileReadStream missing;
    EXPECT_EQ(missing.openFile((dir.path().toStdString() + "/none").c_str(), 0), ENOENT);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.getByteSize(), 0);
    uint8_t b;
    EXPECT_EQ(missing.read(&b, 1), 0);
    EXPECT_FALSE(missing.findBytes(3, 1));
}

TEST_F(FileStreamsTest, FileStreamWindowsAndWrites)
{
    const Bytes data = randomBytes(10000, 5, 0);
    const std::string path = writeFile(dir, "fs", data);
    auto s = FileStream::fileStreamWithFilePath(path.c_str(), 0, 1024);
    ASSERT_TRUE(s->isOpen());
    EXPECT_EQ(s->getByteSize(), 10000);
    Bytes out(3000);
    ASSERT_EQ(s->read(out.data(), 3000), 3000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    EXPECT_EQ(s->getBytePosition(), 3000);
    s->setBytePosition(10000);
    EXPECT_EQ(s->getBytePosition(), 3000) << "a position at the end of the file is ignored";
    s->setBytePosition(9998);
    EXPECT_EQ(s->getTwoBytes(), uint16_t((data[9998] << 8) | data[9999]));
    EXPECT_EQ(s->read(out.data(), 10), 0);
    s->setBytePosition(1023);
    EXPECT_EQ(s->getFourBytes(), StreamBigEndian(data.data() + 1023, 4));

    FileStream w(256);
    const std::string written = dir.path().toStdString() + "/w";
    ASSERT_EQ(w.openFile(written.c_str(), 1), 0);
    for (int i = 0; i < 100; ++i) {
        uint8_t chunk[7];
        for (int j = 0; j < 7; ++j)
            chunk[j] = uint8_t(i * 7 + j);
        ASSERT_EQ(w.write(chunk, 7), 7);
    }
    EXPECT_EQ(w.getBytePosition(), 700);
    w.setBytePosition(695);
    EXPECT_EQ(w.getOneByte(), uint8_t(695));
    w.setBytePosition(10);
    EXPECT_EQ(w.write("XY", 2), 2);
    w.setBytePosition(9);
    EXPECT_EQ(w.getFourBytes(), (uint32_t(9) << 24) | ('X' << 16) | ('Y' << 8) | 12u);
    w.closeFile();
    EXPECT_EQ(w.getByteSize(), 0);
    EXPECT_EQ(w.openFile((dir.path().toStdString() + "/none/x").c_str(), 0), ENOENT);
    EXPECT_EQ(w.openFile(written.c_str(), 2), 0);
    EXPECT_EQ(w.getBytePosition(), 700) << "appending starts at the end";
    EXPECT_EQ(w.openFile(written.c_str(), 9), EINVAL);
}

TEST_F(FileStreamsTest, PositionsBeyondFourGigabytes)
{
    const std::string path = dir.path().toStdString() + "/sparse";
    const int64_t far = (int64_t(5) << 30) + 3;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::pwrite(fd, "\x00\x00\x01\xB3\x42", 5, far), 5);
    ::close(fd);

    FileStream fs(4096);
    ASSERT_EQ(fs.openFile(path.c_str(), 0), 0);
    EXPECT_EQ(fs.getByteSize(), far + 5);
    fs.setBytePosition(far + 4);
    EXPECT_EQ(fs.getOneByte(), 0x42);

    FileReadStream rs;
    ASSERT_EQ(rs.openFile(path.c_str(), 0), -1);
    rs.setBytePosition(far - 100);
    EXPECT_TRUE(rs.findBytes(4, 0x1B3));
    EXPECT_EQ(rs.getBytePosition(), far + 4);
}

} // namespace
