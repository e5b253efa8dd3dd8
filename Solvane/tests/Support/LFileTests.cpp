#include "Support/FileCache.h"
#include "Support/LException.h"
#include "Support/LFile.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using DiscTest::TempDir;
using DiscTest::WriteFile;

constexpr uint32_t typeCode(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

int32_t CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const LException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

TEST(LRealFile, OpenPermissionsAndErrors)
{
    TempDir dir;
    WriteFile(dir / "keep.bin", "content");
    WriteFile(dir / "empty.bin", "content");
    {
        LRealFile file(FSRef{dir / "keep.bin"});
        file.OpenDataFork(fsRdPerm);
        EXPECT_EQ(file.GetDataLength(), 7);
        char buffer[16];
        uint32_t count = 16;
        EXPECT_EQ(file.ReadSomeDataOSErr(buffer, count), -39); // end of the fork
        EXPECT_EQ(count, 7u);
        file.SetDataMark(2, fsFromStart);
        count = 3;
        file.ReadSomeData(buffer, count);
        EXPECT_EQ(std::string(buffer, 3), "nte");
    }
    {
        LRealFile file(FSRef{dir / "empty.bin"});
        file.OpenDataFork(fsRdWrPerm);
        EXPECT_EQ(file.GetDataLength(), 0);
        file.WriteSomeData("xy", 2);
        EXPECT_EQ(file.GetDataMark(), 2);
    }
    EXPECT_EQ(DiscTest::ReadFile(dir / "empty.bin").size(), 2u);

    LRealFile missing(FSRef{dir / "nothing"});
    EXPECT_EQ(CodeOf([&] { missing.OpenDataFork(fsRdPerm); }), -43);
    LRealFile orphan;
    orphan.SetReference(dir / "no-such-folder/file");
    EXPECT_EQ(CodeOf([&] { orphan.CreateNewDataFile(); }), -4960);
    FSRef made;
    EXPECT_EQ(CreateFileUsingCFURL(made, dir / "new.bin"), 0);
    EXPECT_TRUE(std::filesystem::exists(made.path));
}

TEST(LRealFile, CreatorTypeAndThrowOut)
{
    TempDir dir;
    WriteFile(dir / "typed", "x");
    LRealFile file(FSRef{dir / "typed"});
    file.FSChangeCreatorType(typeCode("ddsk"), typeCode("devi"));
    file.FSChangeCreatorType(0, typeCode("TEXT"));
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(FSRef{dir / "typed"}, info), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.finderInfo), 8), "TEXTddsk");
    std::filesystem::create_directory(dir / "folder");
    LRealFile folder(FSRef{dir / "folder"});
    EXPECT_EQ(CodeOf([&] { folder.FSChangeCreatorType(0, typeCode("TEXT")); }), -1302);
    file.ThrowOut();
    EXPECT_FALSE(std::filesystem::exists(dir / "typed"));
    EXPECT_EQ(CodeOf([&] { file.ThrowOut(); }), -43);
}

TEST(LResourceFile, EmptyForkOnLinux)
{
    TempDir dir;
    WriteFile(dir / "data", "abc");
    LResourceFile file(FSRef{dir / "data"});
    EXPECT_EQ(CodeOf([&] { file.OpenDataFork(fsRdPerm); }), -1);
    file.OpenResourceFork(fsRdPerm);
    EXPECT_EQ(file.GetDataLength(), 0);
    file.CloseResourceFork();
}

TEST(CFileCache, QualifyingForksAndReadBack)
{
    TempDir dir;
    DiscTest::WriteFileOfSize(dir / "a.dat", 10, 1);
    DiscTest::WriteFileOfSize(dir / "b.dat", 20, 2);
    DiscTest::WriteFileOfSize(dir / "c.dat", 30, 3);
    DiscTest::WriteFileOfSize(dir / "max.dat", 20480, 4);
    DiscTest::WriteFileOfSize(dir / "big.dat", 20481, 5);
    WriteFile(dir / "empty.dat", "");
    DiscTest::WriteFileOfSize(dir / "VIDEO_TS.IFO", 100);
    DiscTest::WriteFileOfSize(dir / "VTS_01_0.BUP", 100);
    DiscTest::WriteFileOfSize(dir / "VIDEO_TS.VOB", 100);
    DiscTest::WriteFileOfSize(dir / "ABC.IFO", 100);

    CFileCache::StartCache(dir.path());
    ASSERT_NE(gFileCache, nullptr);
    struct Case {
        const char* name;
        bool qualifies;
    } cases[] = {{"max.dat", true},      {"big.dat", false},      {"empty.dat", false}, {"VIDEO_TS.IFO", false},
                 {"VTS_01_0.BUP", false}, {"VIDEO_TS.VOB", true}, {"ABC.IFO", true}};
    for (const Case& c : cases)
        EXPECT_EQ(gFileCache->FileIsInCache(FSRef{dir / c.name}, false), c.qualifies) << c.name;
    EXPECT_FALSE(gFileCache->FileIsInCache(FSRef{dir / "a.dat"}, true)); // resource forks are empty here

    gFileCache->SetNumOfForks(6);
    EXPECT_TRUE(gFileCache->CheckInFile(FSRef{dir / "a.dat"}, false));
    EXPECT_FALSE(gFileCache->CheckInFile(FSRef{dir / "a.dat"}, true));
    EXPECT_TRUE(gFileCache->CheckInFile(FSRef{dir / "b.dat"}, false));
    EXPECT_TRUE(gFileCache->CheckInFile(FSRef{dir / "c.dat"}, false));
    const char* names[] = {"a.dat", "b.dat", "c.dat"};
    uint32_t sizes[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        uint8_t buffer[64];
        uint32_t count = sizes[i];
        gFileCache->ReadSomeData(buffer, count);
        ASSERT_EQ(count, sizes[i]);
        auto expected = DiscTest::ReadFile(dir / names[i]);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + count), expected) << names[i];
    }
    uint8_t buffer[8];
    uint32_t count = 8;
    gFileCache->ReadSomeData(buffer, count);
    EXPECT_EQ(count, 0u);
    CFileCache::StopCache();
    EXPECT_EQ(gFileCache, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "FileCache.tmp"));
}

} // namespace
