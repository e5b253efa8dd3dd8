#include "Support/LException.h"
#include "UDFBridge/DVDLogging.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/Filesys.h"
#include "UDFBridge/UDFBuilder.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using DiscTest::TempDir;
using DiscTest::WriteFile;

class RecordingLogger : public CDVDLogging {
public:
    void logMessage(const std::string& text, int level) override { lines.push_back({text, level}); }
    bool Mentions(const std::string& what) const
    {
        for (auto& line : lines)
            if (line.first.find(what) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::pair<std::string, int>> lines;
};

std::set<std::string> Names(CDirNode* dir)
{
    std::set<std::string> names;
    for (CFileNode* c = dir->GetFirstChild(); c; c = c->GetNext())
        names.insert(UTF16ToUTF8(c->GetFileName()));
    return names;
}

CDirNode* Child(CDirNode* dir, const std::string& name)
{
    for (CFileNode* c = dir->GetFirstChild(); c; c = c->GetNext())
        if (UTF16ToUTF8(c->GetFileName()) == name && c->IsDir())
            return static_cast<CDirNode*>(c);
    return nullptr;
}

CFileNode* File(CDirNode* dir, const std::string& name)
{
    for (CFileNode* c = dir->GetFirstChild(); c; c = c->GetNext())
        if (UTF16ToUTF8(c->GetFileName()) == name)
            return c;
    return nullptr;
}

TEST(UFilesys, LegalVideoTSNames)
{
    struct Case {
        const char16_t* name;
        bool legal;
    } cases[] = {
        {u"VIDEO_TS.IFO", true},  {u"VTS_01_0.VOB", true},  {u"VTS_99_9.BUP", true},  {u"J00___5S.MP2", true},
        {u"vts_01_0.vob", false}, {u"VTS_01_0.VOBX", false}, {u"README.TXT", false},  {u"VTS_1A_0.VOB", false},
        {u"J00___7S.MP2", false}, {u"HV000I01.IFO", true},  {u"HV001T01.EVO", true},  {u"HV001M01.EVO", true},
        {u"video_ts.IFO", true},  {u"VTS_01_0X.VOB", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UFilesys::isLegalVIDEO_TSfile(c.name), c.legal) << UTF16ToUTF8(c.name);
    try {
        UFilesys::isLegalVIDEO_TSfile(u"HVI12345.EVO");
        FAIL() << "broken HD name accepted";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), 82);
    }
}

TEST(UFilesys, DVDFolderContentTakesOnlyDVDFolders)
{
    TempDir dir;
    WriteFile(dir / "project/VIDEO_TS/VIDEO_TS.IFO", "i");
    WriteFile(dir / "project/VIDEO_TS/VTS_01_0.VOB", "v");
    WriteFile(dir / "project/VIDEO_TS/J00___5S.MP2", "j");
    WriteFile(dir / "project/VIDEO_TS/vts_01_0.vob", "lower");
    WriteFile(dir / "project/VIDEO_TS/VTS_01_0.VOBX", "x");
    WriteFile(dir / "project/VIDEO_TS/notes.txt", "n");
    WriteFile(dir / "project/VIDEO_TS/.hidden.VOB", "h");
    WriteFile(dir / "project/VIDEO_TS/Sub/VTS_02_0.IFO", "s");
    std::filesystem::create_directories(dir / "project/AUDIO_TS");
    std::filesystem::create_directories(dir / "project/Extras");
    WriteFile(dir / "project/loose.txt", "l");

    RecordingLogger logger;
    CUDFBuilder builder;
    builder.SetLogging(&logger);
    builder.CreateEmptyRootDir();
    builder.AddContentOfFSRef(FSRef{dir / "project"}, true, false, true);
    CDirNode* root = builder.GetRootDir();
    EXPECT_EQ(Names(root), (std::set<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    CDirNode* video = Child(root, "VIDEO_TS");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(Names(video), (std::set<std::string>{"VIDEO_TS.IFO", "VTS_01_0.VOB", "J00___5S.MP2"}));
    EXPECT_TRUE(File(video, "VTS_01_0.VOB")->IsVideoTS());
    EXPECT_TRUE(logger.Mentions("Extras"));
    EXPECT_TRUE(logger.Mentions("loose.txt"));
    EXPECT_TRUE(logger.Mentions("vts_01_0.vob"));
    EXPECT_TRUE(logger.Mentions("/Sub"));
    EXPECT_FALSE(logger.Mentions("hidden"));
    for (auto& line : logger.lines)
        EXPECT_EQ(line.second, 1);
}

TEST(UFilesys, HDFolderAndBrokenName)
{
    TempDir dir;
    WriteFile(dir / "hd/HVDVD_TS/HV000I01.IFO", "i");
    WriteFile(dir / "hd/HVDVD_TS/HV001T01.EVO", "t");
    WriteFile(dir / "hd/HVDVD_TS/HV001M01.EVO", "m");
    CUDFBuilder builder;
    builder.AddContentOfFSRef(FSRef{dir / "hd"}, true, false, false);
    CDirNode* hd = Child(builder.GetRootDir(), "HVDVD_TS");
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(Names(hd).size(), 3u);
    EXPECT_TRUE(File(hd, "HV001T01.EVO")->IsHVDVD_TS());

    WriteFile(dir / "bad/VIDEO_TS/HVI12345.EVO", "x");
    CUDFBuilder other;
    try {
        other.AddContentOfFSRef(FSRef{dir / "bad"}, true, false, false);
        FAIL() << "read went on";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), 82);
    }
}

TEST(UFilesys, DVDROMContent)
{
    TempDir dir;
    WriteFile(dir / "data/VIDEO_TS/VIDEO_TS.IFO", "i");
    WriteFile(dir / "data/readme.txt", "r");
    WriteFile(dir / "data/.DS_Store", "hidden");
    WriteFile(dir / "data/Extras/VIDEO_TS/VTS_01_0.VOB", "v");
    WriteFile(dir / "data/Extras/notes.doc", "n");
    RecordingLogger logger;
    CUDFBuilder builder;
    builder.SetLogging(&logger);
    builder.AddContentOfFSRef(FSRef{dir / "data"}, false, true, true);
    CDirNode* root = builder.GetRootDir();
    EXPECT_EQ(Names(root), (std::set<std::string>{"readme.txt", "Extras"}));
    EXPECT_TRUE(logger.Mentions("data/VIDEO_TS"));
    EXPECT_FALSE(logger.Mentions("DS_Store"));
    CDirNode* deeper = Child(Child(root, "Extras"), "VIDEO_TS");
    ASSERT_NE(deeper, nullptr);
    CFileNode* vob = File(deeper, "VTS_01_0.VOB");
    ASSERT_NE(vob, nullptr);
    EXPECT_FALSE(vob->IsVideoTS());
    EXPECT_FALSE(deeper->IsVideoTS());

    // Both kinds of content in one call add nothing.
    CUDFBuilder both;
    both.AddContentOfFSRef(FSRef{dir / "data"}, true, true, false);
    EXPECT_EQ(both.GetRootDir()->GetFirstChild(), nullptr);
}

TEST(UFilesys, AddChildTakesItemWhateverItsName)
{
    TempDir dir;
    WriteFile(dir / "web/.hiddenlink/index.html", "h");
    WriteFile(dir / "web/.hiddenlink/.inner", "i");
    CUDFBuilder builder;
    builder.AddFSRef(FSRef{dir / "web/.hiddenlink"}, false, true);
    CDirNode* link = Child(builder.GetRootDir(), ".hiddenlink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(Names(link), (std::set<std::string>{"index.html"}));
    try {
        builder.AddFSRef(FSRef{dir / "missing"}, false, true);
        FAIL();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -43);
    }
}

TEST(UFilesys, ContainsFolders)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "a/VIDEO_TS");
    std::filesystem::create_directories(dir / "b/HVDVD_TS");
    std::filesystem::create_directories(dir / "c/video_ts");
    bool sd = false, hd = false;
    EXPECT_TRUE(UFilesys::ContainsDVDFolderContent(dir / "a", sd, hd));
    EXPECT_TRUE(sd);
    EXPECT_FALSE(hd);
    EXPECT_TRUE(UFilesys::ContainsHVDVD_TSFolder(dir / "b"));
    EXPECT_FALSE(UFilesys::ContainsVIDEO_TSFolder(dir / "c"));
    EXPECT_FALSE(UFilesys::ContainsVIDEO_TSFolder(dir / "nowhere"));
}

TEST(UMemsysAndUNodesys, InMemoryStructureAndPaths)
{
    CUDFBuilder builder;
    std::vector<DVDFilePointer> files = {DVDFilePointer(u"VIDEO_TS.IFO", 0, 3), DVDFilePointer(u"VTS_01_1.VOB", 3, 10)};
    builder.AddArray(files);
    CDirNode* root = builder.GetRootDir();
    EXPECT_EQ(Names(root), (std::set<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    CFileNode* vob = File(Child(root, "VIDEO_TS"), "VTS_01_1.VOB");
    ASSERT_NE(vob, nullptr);
    EXPECT_TRUE(vob->IsVideoTS());
    EXPECT_EQ(vob->GetFileLength(), 10u * 2048);

    TempDir dir;
    WriteFile(dir / "x.bin", "x");
    FSRef ref{dir / "x.bin"};
    builder.AddNode(u"Bonus/Stills/x.bin", &ref);
    CDirNode* stills = Child(Child(root, "Bonus"), "Stills");
    ASSERT_NE(stills, nullptr);
    EXPECT_NE(File(stills, "x.bin"), nullptr);
    builder.AddNode(u"Bonus/Stills/x.bin", &ref); // exists: nothing added
    EXPECT_EQ(Names(stills).size(), 1u);
    builder.AddNode(u"Bonus/Stills/x.bin/deeper/y", &ref); // through a file: nothing
    EXPECT_EQ(Names(stills).size(), 1u);
    FSRef missing{dir / "none"};
    builder.AddNode(u"Bonus/none", &missing);
    EXPECT_EQ(File(Child(root, "Bonus"), "none"), nullptr);
}

TEST(StringComparisons, Table)
{
    EXPECT_EQ(strIcmp("abc", "ABD"), -1);
    EXPECT_EQ(strIcmp("ABC", "abc"), 0);
    EXPECT_EQ(strIcmp("b", "A"), 1);
    EXPECT_EQ(strNIcmp("abcX", "ABCy", 3), 0);
    EXPECT_EQ(strXcmp("abc", "ABC", true), 1);
    EXPECT_EQ(strXcmp("abc", "ABC", false), 0);
    EXPECT_EQ(strIstr("some text", ""), nullptr);
    EXPECT_EQ(strIstr("", "x"), nullptr);
    const char* text = "Video_TS folder";
    EXPECT_EQ(strIstr(text, "ts F"), text + 6);
    EXPECT_EQ(strXstr(text, "ts F", true), nullptr);
    EXPECT_EQ(strNXcmp("abcd", "ABCE", 3, false), 0);
    EXPECT_EQ(strNXcmp("abcd", "ABCE", 3, true), 1);
}

} // namespace
