// The pipeline's file access, the delimiter splitter and the file-dump filter.
#include "DVDUtils/MediaPipeline/MPLFile.h"
#include "DVDUtils/MediaPipeline/MPLFileDumpFilter.h"
#include "M2V/M2VTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

void writeBytes(const std::filesystem::path& path, size_t count)
{
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < count; ++i)
        out.put(static_cast<char>(i));
}

TEST(MPLFile, OpenModesSizesSeeksAndShortReads)
{
    M2VTest::TempDir dir;
    const std::string existing = (dir.path / "hundred").string();
    writeBytes(existing, 100);

    std::unique_ptr<MPLFile> file(MPLFile::NewFile(nullptr));
    uint64_t size = 7;
    EXPECT_EQ(-1, file->GetFileSize(size)) << "not open yet";
    ASSERT_EQ(0, file->Open(existing.c_str(), 0x15));
    ASSERT_EQ(0, file->GetFileSize(size));
    EXPECT_EQ(100u, size);
    EXPECT_EQ(0, file->SetFilePosition(0, 1));
    EXPECT_EQ(-1, file->SetFilePosition(0, 3)) << "unknown origin";
    ASSERT_EQ(0, file->SetFilePosition(-4, 2));
    uint64_t position = 0;
    ASSERT_EQ(0, file->GetFilePosition(position));
    EXPECT_EQ(96u, position);
    uint8_t buffer[10] = {};
    uint32_t count = 0;
    EXPECT_EQ(0, file->Read(buffer, 10, count)) << "a short read at the end is no error";
    EXPECT_EQ(4u, count);
    EXPECT_EQ(96, buffer[0]);

    struct Case {
        uint32_t mode;
        bool create; // whether the name exists first
        int result;
        uint64_t size;
    };
    const Case cases[] = {
        { 0x02, false, 0, 0 },   // a new name for writing
        { 0x43, true, 0, 0 },    // read, write, replace: empty file
        { 0x41, true, -1, 0 },   // read only with replace has no mode
        { 0x04, true, -1, 0 },   // neither read nor write
        { 0x01, false, -1, 0 },  // reading a missing file
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = (dir.path / ("case" + std::to_string(n++))).string();
        if (c.create)
            writeBytes(name, 50);
        std::unique_ptr<MPLFile> f(MPLFile::NewFile(nullptr));
        EXPECT_EQ(c.result, f->Open(name.c_str(), c.mode)) << "mode " << c.mode;
        if (c.result == 0) {
            uint64_t s = 99;
            EXPECT_EQ(0, f->GetFileSize(s));
            EXPECT_EQ(c.size, s) << "mode " << c.mode;
            EXPECT_EQ(0u, std::filesystem::file_size(name));
        }
    }
}

TEST(MPLFile, WritesReachTheFileAtOnce)
{
    M2VTest::TempDir dir;
    const std::string name = (dir.path / "out").string();
    std::unique_ptr<MPLFile> file(MPLFile::NewFile(nullptr));
    ASSERT_EQ(0, file->Open(name.c_str(), 0x02));
    uint32_t count = 0;
    EXPECT_EQ(0, file->Write("abcdef", 6, count));
    EXPECT_EQ(6u, count);
    EXPECT_EQ(6u, std::filesystem::file_size(name)) << "flushed before the call returns";
}

TEST(MPLDelimitedString, SplitsAtRunsOfDelimiters)
{
    MPLDelimitedString a("a,,b", ",");
    EXPECT_EQ("a", a.getFirstString());
    EXPECT_EQ("b", a.getNextString());
    EXPECT_EQ("", a.getNextString());
    EXPECT_EQ("", a.getNextString());
    MPLDelimitedString b(",a", ",");
    EXPECT_EQ("", b.getFirstString());
    EXPECT_EQ("a", b.getNextString());
    EXPECT_EQ("", b.getFirstString()) << "the first piece again after a rewind";
    EXPECT_TRUE(charInString(';', "a;b"));
    EXPECT_FALSE(charInString(':', "a;b"));
}

TEST(MPLFileDumpFilter, NeedsAFileNameAndHasOneInputPin)
{
    MPLFileDumpFilter without;
    EXPECT_EQ(-1, without.configure(MPLParams()));
    std::vector<std::string> names;
    without.getInputPinNames(names);
    EXPECT_TRUE(names.empty());

    MPLFileDumpFilter with;
    MPLParams config;
    config.setString("fileName", "/nonexistent/dir/out");
    EXPECT_EQ(0, with.configure(config));
    with.getInputPinNames(names);
    EXPECT_EQ(std::vector<std::string> { "Input" }, names);
    MPLTimeValue latency(5);
    EXPECT_EQ(0, with.getLatency(latency));
    EXPECT_EQ(0, latency.value);
    // A file that cannot be made leaves the pin active without file.
    EXPECT_EQ(-1, with.inputPin()->activate());
    EXPECT_EQ(0, with.inputPin()->doReceive(nullptr));
    EXPECT_EQ(0, with.inputPin()->deactivate());
}

} // namespace
