// The VOB file pool and the I/O manager's writes: file capacities, numbering, appends to split EVO
// output, writes at absolute positions across split files, navigation-pack rewrites and the debug
// listing. Files live in a temporary folder; the large ones are sparse.
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDMuxTestSupport.h"
#include "Runtime/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HDMuxVobFilePoolTest : ::testing::Test {
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
    // A file of the size (sparse), with the bytes at the offset.
    void MakeFile(const std::string& path, uint64_t size, uint64_t at = 0, const std::vector<uint8_t>& bytes = {})
    {
        {
            std::ofstream out(path, std::ios::binary);
        }
        fs::resize_file(path, size);
        if (!bytes.empty()) {
            std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
            io.seekp(std::streamoff(at));
            io.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    std::vector<uint8_t> ReadAt(const std::string& path, uint64_t at, size_t n)
    {
        std::vector<uint8_t> bytes(n);
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(at));
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(n));
        bytes.resize(size_t(in.gcount()));
        return bytes;
    }
    std::vector<uint8_t> ReadAll(const std::string& path) { return ReadAt(path, 0, size_t(fs::file_size(path))); }
};

// A pack whose every byte tells its number.
std::vector<uint8_t> numberedPack(uint32_t number)
{
    std::vector<uint8_t> pack(2048);
    for (size_t i = 0; i < pack.size(); ++i)
        pack[i] = uint8_t(number * 7 + i / 256);
    return pack;
}

TEST_F(HDMuxVobFilePoolTest, FileCapacityFollowsTheMultiplierPreference)
{
    struct Row {
        const char* what;
        bool hd;
        int64_t preference; // -1: not set
        uint64_t capacity;
    } rows[] = {
        {"DVD-Video", false, 4, 1073565696},       {"HD, absent", true, -1, 1073565696},
        {"HD, 0", true, 0, 1073565696},            {"HD, 4", true, 4, 4294791168},
        {"HD, 40 is held at 29", true, 40, 31138336768ull},
    };
    for (const Row& row : rows) {
        Platform::UserDefaults defaults(dir.filePath(QStringLiteral("prefs-%1.plist").arg(&row - rows)));
        if (row.preference >= 0)
            defaults.setInteger(row.preference, QStringLiteral("EVOFileSizeMultiplier"));
        VEZIUserPreferences prefs(defaults);
        CStdFile file(Path("HV001T01.EVO").c_str(), CStdFile::kModeCreateTruncate);
        CVobFilePool pool;
        pool.SetPreferences(&prefs);
        EXPECT_EQ(pool.GetSplitLimit(), CVobFilePool::kDefaultSplitLimit);
        pool.Init(&file, 0, row.hd);
        EXPECT_EQ(pool.GetSplitLimit(), row.capacity) << row.what;
    }
}

TEST_F(HDMuxVobFilePoolTest, NextFileNames)
{
    struct Row {
        const char* name;
        const char* next;
        int32_t thrown;
    } rows[] = {
        {"/x/VTS_01_1.VOB", "/x/VTS_01_2.VOB", 0},  {"/x/VTS_01_8.VOB", "/x/VTS_01_9.VOB", 0},
        {"/x/VTS_01_9.VOB", "", VTS_MGR_VOB_9GB_LIMIT_ERR}, {"/x/HV001T01.EVO", "/x/HV001T02.EVO", 0},
        {"/x/HV001T09.evo", "/x/HV001T10.evo", 0},  {"/x/HV001T98.EVO", "/x/HV001T99.EVO", 0},
        {"/x/HV001T99.EVO", "", HD_NUM_VTS_VOB_EXCEED_ERR}, {"A.VO", "", kHDMuxBadFileName},
        {"/x/VTS_01_X.VOB", "", kHDMuxBadFileName}, {"/x/HV001TX1.EVO", "", kHDMuxBadFileName},
    };
    for (const Row& row : rows) {
        std::string next;
        EXPECT_EQ(HDMuxTest::thrownCode([&] { next = CVobFilePool::NextFileName(row.name); }), row.thrown) << row.name;
        EXPECT_EQ(next, row.next) << row.name;
    }
}

TEST_F(HDMuxVobFilePoolTest, SDOutputStaysInOneFileUpToTheLimit)
{
    CStdFile file(Path("VTS_01_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    CMuxIOManager manager;
    manager.AttachOutputFile(&file, 0);
    const uint32_t lastPack = uint32_t(CVobFilePool::kDefaultSplitLimit / 2048) - 1;
    uint32_t written = 0;
    const auto pack = numberedPack(1);
    EXPECT_EQ(manager.WritePack(pack.data(), 0, 2048, written, false), 0);
    EXPECT_EQ(manager.WritePack(pack.data(), lastPack, 2048, written, false), 0);
    EXPECT_EQ(written, 2048u);
    EXPECT_EQ(fs::file_size(Path("VTS_01_1.VOB")), 1073565696u);
    EXPECT_FALSE(fs::exists(Path("VTS_01_2.VOB")));
    EXPECT_EQ(manager.FilePool().GetNumFiles(), 1u);
}

TEST_F(HDMuxVobFilePoolTest, SplitsAreNumberedUntilTheLimit)
{
    struct Row {
        const char* first;
        int lastNumber;
        const char* second;
        int32_t limit;
    } rows[] = {{"VTS_01_1.VOB", 9, "VTS_01_2.VOB", VTS_MGR_VOB_9GB_LIMIT_ERR},
                {"HV001T01.EVO", 99, "HV001T02.EVO", HD_NUM_VTS_VOB_EXCEED_ERR}};
    for (const Row& row : rows) {
        CStdFile file(Path(row.first).c_str(), CStdFile::kModeCreateTruncate);
        CMuxIOManager manager;
        manager.AttachOutputFile(&file, 0);
        const auto pack = numberedPack(0);
        uint32_t written = 0;
        uint32_t number = 0;
        ASSERT_EQ(manager.WritePack(pack.data(), number++, 2048, written, false), 0);
        ASSERT_EQ(manager.WritePack(pack.data(), number++, 2048, written, true), 0);
        EXPECT_TRUE(fs::exists(Path(row.second))) << row.second;
        EXPECT_EQ(manager.FilePool().GetFile(1)->GetPath(), Path(row.second));
        EXPECT_EQ(fs::file_size(Path(row.second)), 2048u);
        for (int n = 3; n <= row.lastNumber; ++n)
            ASSERT_EQ(manager.WritePack(pack.data(), number++, 2048, written, true), 0);
        EXPECT_EQ(HDMuxTest::thrownCode([&] { manager.WritePack(pack.data(), number, 2048, written, true); }), row.limit)
            << row.first;
        EXPECT_EQ(manager.FilePool().GetNumFilesMade(), uint32_t(row.lastNumber - 1));
    }
}

TEST_F(HDMuxVobFilePoolTest, AppendToSplitEVOOutputOpensTheFileThatHoldsTheStart)
{
    const std::vector<uint8_t> marker = {1, 2, 3, 4};
    MakeFile(Path("HV001T01.EVO"), 1000000000);
    MakeFile(Path("HV001T02.EVO"), 1000000000, 999999000, marker);
    CStdFile file(Path("HV001T01.EVO").c_str(), CStdFile::kModeReadWrite);
    {
        CMuxIOManager manager;
        manager.SetHD(true);
        Platform::UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
        VEZIUserPreferences prefs(defaults);
        manager.FilePool().SetPreferences(&prefs);
        manager.AttachOutputFile(&file, 1500000000);
        CVobFilePool& pool = manager.FilePool();
        ASSERT_EQ(pool.GetNumFiles(), 1u);
        EXPECT_EQ(std::string(pool.GetFile(0)->GetPath()), Path("HV001T02.EVO"));
        EXPECT_EQ(pool.GetFirstFileOffset(), 500000000u);
        EXPECT_EQ(pool.GetSplitLimit(), CVobFilePool::FileCapacity(1) + 1000000000);
        const auto pack = numberedPack(3);
        uint32_t written = 0;
        EXPECT_EQ(manager.Write(pack.data(), 1500000000, 2048, written, false), 0);
        EXPECT_EQ(manager.Write(pack.data(), 1500002048, 2048, written, false), 0);
        // Positions before the file's start have no file.
        EXPECT_EQ(HDMuxTest::thrownCode([&] { manager.Write(pack.data(), 1400000000, 2048, written, false); }),
                  INVALID_OUTPUT_FILE_POOL_ERR);
    }
    EXPECT_EQ(fs::file_size(Path("HV001T02.EVO")), 1000000000u);
    EXPECT_EQ(ReadAt(Path("HV001T02.EVO"), 999999000, 4), marker);
    EXPECT_EQ(ReadAt(Path("HV001T02.EVO"), 500000000, 2048), numberedPack(3));
    EXPECT_EQ(ReadAt(Path("HV001T02.EVO"), 500002048, 2048), numberedPack(3));
    EXPECT_EQ(fs::file_size(Path("HV001T01.EVO")), 1000000000u);
    EXPECT_TRUE(file.IsOpen());
}

TEST_F(HDMuxVobFilePoolTest, AppendInsideTheGivenEVOFileStaysThere)
{
    MakeFile(Path("HV002T01.EVO"), 8192);
    MakeFile(Path("HV002T02.EVO"), 8192);
    CStdFile file(Path("HV002T01.EVO").c_str(), CStdFile::kModeReadWrite);
    CVobFilePool pool;
    pool.Init(&file, 4096, false);
    ASSERT_EQ(pool.GetNumFiles(), 1u);
    EXPECT_EQ(pool.GetFile(0), &file);
}

TEST_F(HDMuxVobFilePoolTest, PackNumbersBeyond32BitsOfBytes)
{
    CStdFile file(Path("VTS_02_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    CMuxIOManager manager;
    manager.AttachOutputFile(&file, 0);
    const auto pack = numberedPack(9);
    uint32_t written = 0;
    EXPECT_EQ(manager.WritePack(pack.data(), 0x200000, 2048, written, false), 0);
    EXPECT_EQ(fs::file_size(Path("VTS_02_1.VOB")), 0x100000000ull + 2048);
    EXPECT_EQ(ReadAt(Path("VTS_02_1.VOB"), 0x100000000ull, 2048), pack);
}

// Packs written across three files, with rewrites of earlier packs in between: every pack lands where
// its position says, and the files read back, concatenated, as the packs written.
TEST_F(HDMuxVobFilePoolTest, WritesAcrossThreeFilesReadBackInOrder)
{
    CStdFile file(Path("VTS_03_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    std::vector<uint8_t> expected;
    {
        CMuxIOManager manager;
        manager.AttachOutputFile(&file, 0);
        uint32_t written = 0;
        auto write = [&](uint32_t number, bool newFile, uint32_t tag) {
            const auto pack = numberedPack(tag);
            ASSERT_EQ(manager.WritePack(pack.data(), number, 2048, written, newFile), 0);
            ASSERT_EQ(written, 2048u);
        };
        // File 1: packs 0-3, file 2: packs 4-6, file 3: packs 7-9.
        for (uint32_t n = 0; n < 10; ++n)
            write(n, n == 4 || n == 7, 100 + n);
        // A rewrite into the first file, then the pack after it (the sequential case in an earlier file).
        write(1, false, 1);
        write(2, false, 2);
        // A rewrite into the second file, then writing on at the end of the output.
        write(5, false, 5);
        write(10, false, 110);
        write(11, false, 111);
        // A rewrite whose position equals an in-file offset of the last file.
        write(2, false, 2);
        write(12, false, 112);
        for (uint32_t n = 0; n < 13; ++n) {
            const uint32_t tag = n == 1 ? 1 : n == 2 ? 2 : n == 5 ? 5 : 100 + n;
            const auto pack = numberedPack(tag);
            expected.insert(expected.end(), pack.begin(), pack.end());
        }
    }
    EXPECT_EQ(fs::file_size(Path("VTS_03_1.VOB")), 4u * 2048);
    EXPECT_EQ(fs::file_size(Path("VTS_03_2.VOB")), 3u * 2048);
    EXPECT_EQ(fs::file_size(Path("VTS_03_3.VOB")), 6u * 2048);
    std::vector<uint8_t> all = ReadAll(Path("VTS_03_1.VOB"));
    for (const char* name : {"VTS_03_2.VOB", "VTS_03_3.VOB"}) {
        const auto part = ReadAll(Path(name));
        all.insert(all.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(all == expected);
    // The caller's file outlives the pool.
    EXPECT_TRUE(file.IsOpen());
    const auto pack = numberedPack(55);
    EXPECT_EQ(file.Write(pack.data(), 2048), 0);
}

TEST_F(HDMuxVobFilePoolTest, WriteFailures)
{
    const auto pack = numberedPack(0);
    uint32_t written = 7;
    {
        CMuxIOManager manager; // no output
        EXPECT_EQ(manager.Write(pack.data(), 0, 2048, written, false), INVALID_OUTPUT_FILE_POOL_ERR);
        EXPECT_EQ(written, 0u);
        HDMuxTest::AssertionCount logged;
        manager.AttachOutputFile(nullptr, 0);
        EXPECT_EQ(manager.OpenDefaultDebugTextFile(), nullptr);
        EXPECT_EQ(manager.WriteDebugString("x"), -1);
        EXPECT_EQ(logged.count, 2);
        EXPECT_EQ(manager.Write(pack.data(), 0, 2048, written, false), INVALID_OUTPUT_FILE_POOL_ERR);
    }
    CStdFile file(Path("VTS_04_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    CMuxIOManager manager;
    manager.AttachOutputFile(&file, 8192);
    EXPECT_EQ(manager.Write(nullptr, 8192, 2048, written, false), INVALID_PARAMETER_ERR);
    EXPECT_EQ(HDMuxTest::thrownCode([&] { manager.Write(pack.data(), 4096, 2048, written, false); }),
              INVALID_OUTPUT_FILE_POOL_ERR);
    // The run's first position maps to the same place in the caller's file.
    EXPECT_EQ(manager.Write(pack.data(), 8192, 2048, written, false), 0);
    EXPECT_EQ(ReadAt(Path("VTS_04_1.VOB"), 8192, 2048), pack);
}

TEST_F(HDMuxVobFilePoolTest, NavigationPackIsRewrittenAtItsBlock)
{
    CStdFile file(Path("VTS_05_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    CMuxIOManager manager;
    manager.AttachOutputFile(&file, 0);
    uint32_t written = 0;
    for (uint32_t n = 0; n < 4; ++n)
        ASSERT_EQ(manager.WritePack(numberedPack(n).data(), n, 2048, written, false), 0);
    CSDNavPack nav;
    nav.SetLBN(2);
    EXPECT_EQ(manager.ReWriteNavPack(&nav), 0);
    std::vector<uint8_t> dumped(2048);
    nav.Dump(dumped.data());
    EXPECT_EQ(ReadAt(Path("VTS_05_1.VOB"), 4096, 2048), dumped);
    EXPECT_EQ(ReadAt(Path("VTS_05_1.VOB"), 6144, 2048), numberedPack(3));
    EXPECT_EQ(manager.ReWriteNavPack(nullptr), OBJECT_NOT_FOUND_ERR);

    // A rewrite that cannot be written answers the write's code.
    CStdFile readOnly(Path("VTS_05_1.VOB").c_str(), CStdFile::kModeRead);
    CMuxIOManager failing;
    failing.AttachOutputFile(&readOnly, 0);
    EXPECT_NE(failing.ReWriteNavPack(&nav), 0);
}

TEST_F(HDMuxVobFilePoolTest, DebugListingIsPlainText)
{
    CStdFile file(Path("VTS_06_1.VOB").c_str(), CStdFile::kModeCreateTruncate);
    MakeFile(Path("VTS_06_1.VOB.debug"), 5000);
    {
        CMuxIOManager manager;
        manager.AttachOutputFile(&file, 0);
        ASSERT_NE(manager.OpenDefaultDebugTextFile(), nullptr);
        EXPECT_GE(manager.WriteDebugString("100%s%d\n"), 0);
        manager.CloseDefaultDebugTextFile();
        EXPECT_EQ(manager.WriteFormatHeadding(), -1);
    }
    const auto bytes = ReadAll(Path("VTS_06_1.VOB.debug"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, "Pack ID\t\tType\tSCRBase\t\tSCRExt\t\tPTS\t\tDTS\t\tPayload\t\tPadding\n" + std::string(78, '=') +
                        "\n100%s%d\n");
}

} // namespace
