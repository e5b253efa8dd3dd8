#include "CoreUtils/ToolSupport/CArchiver.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tools/DVDToolsArchiving.h"
#include "Runtime/FileAccess.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

class CArchiverTest : public ::testing::Test {
protected:
    std::string path() const { return dir.path().toStdString() + "/archive"; }
    std::vector<uint8_t> bytes() const
    {
        QFile f(QString::fromStdString(path()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray all = f.readAll();
        return std::vector<uint8_t>(all.begin(), all.end());
    }
    void writeBytes(const std::vector<uint8_t>& data) const
    {
        QFile f(QString::fromStdString(path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    }
    QTemporaryDir dir;
};

using Bytes = std::vector<uint8_t>;

TEST_F(CArchiverTest, VersionAndValuesAreBigEndian)
{
    {
        CArchiver a(path().c_str(), 0);
        EXPECT_FALSE(a.IsOpen()) << "the constructor opens nothing";
        ASSERT_EQ(a.OpenWrite(4097), 0);
    }
    EXPECT_EQ(bytes(), (Bytes{0x00, 0x00, 0x10, 0x01}));
    {
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenWrite(0x00010203), 0);
        a << int8_t(-2) << uint8_t(0xAB) << int16_t(-3) << uint16_t(0x1234) << int32_t(-4) << uint32_t(0xDEADBEEF)
          << int64_t(-5) << uint64_t(0x0102030405060708ULL) << "hi" << std::string() << static_cast<const char*>(nullptr);
        EXPECT_EQ(a.GetLastError(), 0);
    }
    const Bytes expected = {0x00, 0x01, 0x02, 0x03, 0xFE, 0xAB, 0xFF, 0xFD, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFC, 0xDE,
                            0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0x01, 0x02, 0x03, 0x04,
                            0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x00, 0x02, 'h',  'i',  0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00};
    EXPECT_EQ(bytes(), expected);

    CArchiver a(path().c_str());
    ASSERT_EQ(a.OpenRead(), 0);
    uint32_t version = 0;
    EXPECT_EQ(a.GetFileVersion(&version), 0);
    EXPECT_EQ(version, 0x00010203u);
    int8_t s8;
    uint8_t u8;
    int16_t s16;
    uint16_t u16;
    int32_t s32;
    uint32_t u32;
    int64_t s64;
    uint64_t u64;
    std::string text, empty = "x", none = "y";
    a >> s8 >> u8 >> s16 >> u16 >> s32 >> u32 >> s64 >> u64 >> text >> empty >> none;
    EXPECT_EQ(s8, -2);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(s16, -3);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(s32, -4);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(s64, -5);
    EXPECT_EQ(u64, 0x0102030405060708ULL);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(none, "");
    EXPECT_EQ(a.GetLastError(), 0);

    uint8_t untouched = 0x5A;
    uint32_t zeroed = 7;
    a >> untouched >> zeroed;
    EXPECT_EQ(untouched, 0x5A) << "a one-byte value past the end is left as it was";
    EXPECT_EQ(zeroed, 0u) << "missing bytes count as 0";
    EXPECT_EQ(a.GetLastError(), CStdFile::kReadError) << "reading past the end is recorded";
}

TEST_F(CArchiverTest, ChunksFrameTheirValues)
{
    {
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenWrite(1), 0);
        {
            CArchiveChunk chunk(&a, 0x54424F56);
            a << uint32_t(0x11223344);
        }
        {
            CArchiveChunk outer(&a, 0x4F555452);
            {
                CArchiveChunk inner(&a, 0x494E4E52);
                a << uint16_t(7);
            }
            a << uint8_t(9);
        }
    }
    const Bytes b = bytes();
    ASSERT_EQ(b.size(), 4u + 20 + 16 + 18 + 1);
    const Bytes first(b.begin() + 4, b.begin() + 24);
    EXPECT_EQ(first, (Bytes{0x3D, 0x44, 0x49, 0x6B, 0x6E, 0x75, 0x68, 0x43, 0x54, 0x42, 0x4F, 0x56, 0, 0, 0, 4, 0x11,
                            0x22, 0x33, 0x44}));
    EXPECT_EQ(b[24 + 15], 16 + 2 + 1) << "the outer length counts the inner header";
    EXPECT_EQ(b[40 + 15], 2);

    CArchiver a(path().c_str());
    ASSERT_EQ(a.OpenRead(), 0);
    {
        CArchiveChunk chunk(&a, 0);
        ASSERT_TRUE(chunk.IsValid());
        EXPECT_EQ(chunk.m_Identifier, 0x54424F56u);
        EXPECT_EQ(chunk.m_Length, 4u);
        uint16_t half = 0;
        a >> half; // only part of the chunk
        EXPECT_EQ(half, 0x1122);
    }
    EXPECT_EQ(a.GetPos(), 24u) << "closing skips what was not read";
    {
        CArchiveChunk outer(&a, 0);
        EXPECT_EQ(outer.m_Identifier, 0x4F555452u);
        {
            CArchiveChunk inner(&a, 0);
            inner.Rewind();
            EXPECT_FALSE(inner.IsValid());
            EXPECT_EQ(a.GetPos(), 40u);
        }
        CArchiveChunk again(&a, 0);
        EXPECT_EQ(again.m_Identifier, 0x494E4E52u) << "a rewound chunk reads again from its header";
    }
    EXPECT_EQ(a.GetPos(), uint64_t(b.size()));
}

TEST_F(CArchiverTest, DamagedChunksAndStringsAreDetected)
{
    // A chunk header without the magic, then a string whose length runs past the end of the file.
    writeBytes({0, 0, 0, 1, 'n', 'o', 't', 'm', 'a', 'g', 'i', 'c', 0xFF, 0xFF, 0xFF, 0xF0, 'a', 'b', 'c'});
    CArchiver a(path().c_str());
    ASSERT_EQ(a.OpenRead(), 0);
    {
        CArchiveChunk chunk(&a, 0x12345678);
        EXPECT_FALSE(chunk.IsValid());
        EXPECT_EQ(chunk.m_Identifier, 0x12345678u) << "an invalid chunk keeps the identifier it was given";
        EXPECT_EQ(a.GetPos(), 12u);
    }
    EXPECT_EQ(a.GetPos(), 12u) << "an invalid chunk moves nothing when closed";
    std::string text;
    a >> text;
    EXPECT_EQ(text, "abc") << "a stored length is bounded by the file";
    EXPECT_EQ(a.GetLastError(), CStdFile::kReadError);

    writeBytes({0, 0, 0, 1, 0, 0, 0, 10, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'X'});
    ASSERT_EQ(a.OpenRead(), 0);
    char small[4];
    a.ReadString(small, sizeof small);
    EXPECT_STREQ(small, "012") << "a string is cut to the caller's buffer";
    EXPECT_EQ(a.GetLastError(), CStdFile::kReadError);
    uint8_t next = 0;
    a >> next;
    EXPECT_EQ(next, 'X') << "the rest of the string is skipped";
}

TEST_F(CArchiverTest, FullDiskAndClosedArchivesReport)
{
    {
        Platform::WriteFailureInjection diskFull(ENOSPC, 0);
        CArchiver full((dir.path().toStdString() + "/full.arc").c_str());
        EXPECT_EQ(full.OpenWrite(1), CStdFile::kWriteError);
        full << uint32_t(5);
        EXPECT_EQ(full.GetLastError(), CStdFile::kWriteError) << "a full disk is never silent";
    }

    CArchiver closed(path().c_str());
    closed << uint32_t(1) << "text";
    uint32_t version = 99;
    EXPECT_EQ(closed.GetFileVersion(&version), CStdFile::kNotOpen);
    EXPECT_EQ(version, 99u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path()))) << "a closed archiver writes nothing";

    CArchiver missing((dir.path().toStdString() + "/no/such").c_str());
    EXPECT_EQ(missing.OpenRead(), CStdFile::kOpenError);
}

TEST_F(CArchiverTest, ObjectsAndKeys)
{
    DVDTimecode timecode(kTimeCode25, 1, 2, 3, 4);
    {
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenWrite(7), 0);
        a << &timecode << static_cast<const Platform::SequentialCodable*>(nullptr) << uint8_t(0xEE);
        EXPECT_EQ(a.GetLastError(), 0);
    }
    // The object is its length and the sequential archive with it as root: the archive header, the
    // object record (index 0, class name, class version 1, body length 12) and the body.
    const uint64_t scr = timecode.getSCR();
    Bytes expected{0, 0, 0, 7, 0, 0, 0, 44, 'V', 'S', 'Q', 'A', 1, '@', 1, 0, 0, 0, 0, 0, 11};
    for (char c : std::string("DVDTimecode"))
        expected.push_back(uint8_t(c));
    for (uint8_t v : std::initializer_list<uint8_t>{0, 0, 0, 1, 0, 0, 0, 12, 'S', 0, 4, 'Q'})
        expected.push_back(v);
    for (int shift = 56; shift >= 0; shift -= 8)
        expected.push_back(uint8_t(scr >> shift));
    expected.push_back(0xEE); // a null object writes nothing
    EXPECT_EQ(bytes(), expected);

    CArchiver a(path().c_str());
    ASSERT_EQ(a.OpenRead(), 0);
    std::shared_ptr<DVDTimecode> read;
    a.ReadObject(read);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqual(&timecode));
    EXPECT_EQ(read->getTimeCodeFormat(), kTimeCode25);
    uint8_t tail = 0;
    a >> tail;
    EXPECT_EQ(tail, 0xEE);
    EXPECT_EQ(a.GetLastError(), 0);
    a.ReadObject(read);
    EXPECT_EQ(read, nullptr) << "nothing left to decode";

    int x = 0, y = 0, z = 0;
    EXPECT_EQ(a.RegisterObject(nullptr), -1);
    EXPECT_EQ(a.RegisterObject(&x), 0);
    EXPECT_EQ(a.RegisterObject(&y), 1);
    EXPECT_EQ(a.RegisterObject(&x), 0);
    EXPECT_EQ(a.RegisterKey(&z, 5), &z);
    EXPECT_EQ(a.MapObjectToKey(&z), 5);
    EXPECT_EQ(a.FindObjectInMap(&y), 1);
    EXPECT_EQ(a.MapKeyToObject(3), nullptr);
    EXPECT_EQ(a.MapKeyToObject(5), &z);
    EXPECT_EQ(a.MapKeyToObject(6), nullptr);
    EXPECT_EQ(a.MapKeyToObject(-1), nullptr);
    EXPECT_EQ(a.MapObjectToKey(nullptr), -1);
}

TEST_F(CArchiverTest, DamagedOrForeignObjectsReadAsNullWithTheReadError)
{
    DVDTimecode timecode(kTimeCode2997, 0, 0, 1, 0);
    {
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenWrite(1), 0);
        a << &timecode;
    }
    const Bytes good = bytes();

    // A record of another class is refused by a reader that asks for timecodes.
    {
        DVDRegisterToolsArchiveClasses();
        auto bits = DVDBitset::createDVDBitsetWithBits(5);
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenWrite(1), 0);
        a << bits.get() << &timecode;
    }
    {
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenRead(), 0);
        std::shared_ptr<DVDTimecode> read;
        a.ReadObject(read);
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(a.GetLastError(), CStdFile::kReadError);
        a.ReadObject(read); // the next object is still in place
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->isEqual(&timecode));
    }
    // A damaged body (the 'Q' tag turned into 'q') and a class nobody registered.
    Bytes badTag = good;
    badTag[good.size() - 9] = 'q';
    Bytes unknownClass = good;
    unknownClass[21] = 'X';
    for (const Bytes& damaged : {badTag, unknownClass}) {
        writeBytes(damaged);
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenRead(), 0);
        std::shared_ptr<DVDTimecode> read;
        a.ReadObject(read);
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(a.GetLastError(), CStdFile::kReadError);
    }
}

} // namespace
