#include "Support/FileRef.h"
#include "UDFBridge/FileNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string utf8Of(const std::u16string& s) { return UTF16ToUTF8(s); }

CDirNode* MakeDir(CDirNode* parent, const std::u16string& name, bool videoTS = false)
{
    auto* dir = new CDirNode(kPlainFileInfo);
    dir->IDirNode(name, !parent || !parent->GetFirstChild());
    if (videoTS)
        dir->SetIsVideoTS(true);
    if (parent)
        parent->AddChild(dir);
    return dir;
}

CFileNode* MakeFile(CDirNode* parent, const std::u16string& name, uint32_t sectors = 1)
{
    auto* file = new CFileNode(kMemoryFileInfo);
    file->IFileNode(name, 0, sectors, !parent->GetFirstChild());
    parent->AddChild(file);
    return file;
}

std::vector<std::string> Children(CDirNode* dir)
{
    std::vector<std::string> names;
    for (CFileNode* c = dir->GetFirstChild(); c; c = c->GetNext())
        names.push_back(utf8Of(c->GetFileName()));
    return names;
}

// Checks the links after edits: parents, both directions, and the directory list as a subsequence.
void CheckConsistency(CDirNode* dir)
{
    CFileNode* prev = nullptr;
    std::vector<CDirNode*> dirs;
    for (CFileNode* c = dir->GetFirstChild(); c; c = c->GetNext()) {
        EXPECT_EQ(c->GetParent(), dir);
        EXPECT_EQ(c->GetPrev(), prev);
        prev = c;
        if (c->IsDir()) {
            dirs.push_back(static_cast<CDirNode*>(c));
            CheckConsistency(static_cast<CDirNode*>(c));
        }
    }
    EXPECT_EQ(dir->GetLastChild(), prev);
    std::vector<CDirNode*> listed;
    CDirNode* prevDir = nullptr;
    for (CDirNode* d = dir->GetFirstDirChild(); d; d = d->GetNextDir()) {
        EXPECT_EQ(d->GetPrevDir(), prevDir);
        prevDir = d;
        listed.push_back(d);
    }
    EXPECT_EQ(listed, dirs);
}

struct WalkLog {
    std::vector<std::string> entries;
    std::u16string stopAt = u"\u0001never";
};

bool Log(CFileNode* node, void* context, int32_t parent, int32_t own)
{
    auto* log = static_cast<WalkLog*>(context);
    log->entries.push_back(utf8Of(node->GetFileName()) + ":" + std::to_string(parent) + ":" + std::to_string(own));
    return node->GetFileName() != log->stopAt;
}

TEST(CDirNode, ISONamesAreUniquePerDirectory)
{
    auto* root = MakeDir(nullptr, u"");
    auto* a = MakeDir(root, u"A");
    MakeFile(a, u"LongName.txt");
    MakeFile(a, u"LONGNAME.TXT");
    auto* b = MakeDir(root, u"B");
    CFileNode* inB = MakeFile(b, u"longname.txt");
    EXPECT_EQ(utf8Of(a->GetFirstChild()->GetISOName()), "LONGNAME.TXT");
    EXPECT_EQ(utf8Of(a->GetFirstChild()->GetNext()->GetISOName()), "LONG_002.TXT");
    EXPECT_EQ(utf8Of(inB->GetISOName()), "LONGNAME.TXT");
    delete root;
}

TEST(CDirNode, DisplayNameReplacesColons)
{
    auto* root = MakeDir(nullptr, u"");
    CFileNode* f = MakeFile(root, u"a:b.txt");
    EXPECT_EQ(utf8Of(f->GetFileName()), "a-b.txt");
    EXPECT_STREQ(f->GetFileExtC(), "txt");
    CFileNode* g = MakeFile(root, u"archive.mpeg2video");
    EXPECT_STREQ(g->GetFileExtC(), "mpeg");
    CFileNode* h = MakeFile(root, u"noext");
    EXPECT_STREQ(h->GetFileExtC(), "");
    delete root;
}

TEST(CDirNode, EditsKeepListsConsistent)
{
    auto* root = MakeDir(nullptr, u"");
    auto* d1 = MakeDir(root, u"d1");
    CFileNode* f1 = MakeFile(root, u"f1");
    auto* d2 = MakeDir(root, u"d2");
    CFileNode* f2 = MakeFile(root, u"f2");
    MakeFile(d1, u"inner");
    CheckConsistency(root);
    root->SwapChildren(d1, f1, 7); // neighbours
    EXPECT_EQ(Children(root), (std::vector<std::string>{"f1", "d1", "d2", "f2"}));
    CheckConsistency(root);
    root->SwapChildren(d2, d1, 7); // neighbours, both directories, given in reverse order
    EXPECT_EQ(Children(root), (std::vector<std::string>{"f1", "d2", "d1", "f2"}));
    CheckConsistency(root);
    root->SwapChildren(f1, f2, 7); // the general case, first and last child
    EXPECT_EQ(Children(root), (std::vector<std::string>{"f2", "d2", "d1", "f1"}));
    CheckConsistency(root);
    root->SwapChildren(f2, f1, 0); // flags without bit 0: nothing
    EXPECT_EQ(Children(root), (std::vector<std::string>{"f2", "d2", "d1", "f1"}));

    auto* other = MakeDir(nullptr, u"");
    CFileNode* foreign = MakeFile(other, u"foreign");
    root->RemoveChild(foreign); // not a child: nothing happens
    EXPECT_EQ(Children(other), (std::vector<std::string>{"foreign"}));
    root->RemoveChild(d1);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"f2", "d2", "f1"}));
    CheckConsistency(root);
    EXPECT_EQ(CDirNode::GetTotalNumFileChildren(root), 2);
    EXPECT_EQ(CDirNode::GetTotalNumDirChildren(root), 2);
    delete other;
    delete root;
}

TEST(CDirNode, CopiesShareInformationAndDataAreas)
{
    auto* root = MakeDir(nullptr, u"");
    CFileNode* f = MakeFile(root, u"file");
    f->CreateDataArea(16);
    static_cast<uint8_t*>(f->GetData())[8] = 42;
    auto* copy = static_cast<CDirNode*>(root->TreeCopy());
    CFileNode* fc = copy->GetFirstChild();
    EXPECT_EQ(fc->GetData(), f->GetData());
    EXPECT_EQ(fc->GetFileInfo(), f->GetFileInfo());
    delete copy;
    EXPECT_EQ(utf8Of(f->GetFileName()), "file");
    EXPECT_EQ(static_cast<uint8_t*>(f->GetData())[8], 42);
    root->FreeDataArea();
    EXPECT_EQ(f->GetData(), nullptr);
    delete root;
}

TEST(CDirNode, LocationAndUDFOrders)
{
    auto* root = MakeDir(nullptr, u"");
    MakeFile(root, u"zeta.txt");
    MakeDir(root, u"AUDIO_TS", true);
    auto* video = MakeDir(root, u"video_ts", true);
    for (const char16_t* name : {u"VTS_01_1.VOB", u"VTS_01_0.BUP", u"VTS_01_0.IFO", u"VTS_01_0.VOB", u"VIDEO_TS.BUP",
                                 u"VIDEO_TS.VOB", u"VIDEO_TS.IFO", u"VTS_02_0.IFO", u"VTS_02_1.VOB", u"VTS_02_0.BUP"})
        MakeFile(video, name);
    auto* data = MakeDir(root, u"Data");
    MakeDir(data, u"VIDEO_TS"); // deeper: not the VIDEO_TS folder

    auto* location = static_cast<CDirNode*>(root->TreeCopy());
    location->SortDirRecursive(kSortLocation);
    EXPECT_EQ(Children(location), (std::vector<std::string>{"video_ts", "AUDIO_TS", "Data", "zeta.txt"}));
    EXPECT_EQ(Children(static_cast<CDirNode*>(location->GetFirstChild())),
              (std::vector<std::string>{"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB",
                                        "VTS_01_1.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB",
                                        "VTS_02_0.BUP"}));
    CheckConsistency(location);

    root->SortDirRecursive(kSortUDF);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"video_ts", "AUDIO_TS", "Data", "zeta.txt"}));
    EXPECT_EQ(Children(video), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VIDEO_TS.VOB",
                                                         "VTS_01_0.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB",
                                                         "VTS_01_1.VOB", "VTS_02_0.BUP", "VTS_02_0.IFO",
                                                         "VTS_02_1.VOB"}));
    CheckConsistency(root);
    delete location;
    delete root;
}

TEST(CDirNode, HDLocationOrderAndLongPrefix)
{
    auto* root = MakeDir(nullptr, u"");
    auto* extra = MakeDir(root, u"Extras");
    auto* hd = new CDirNode(kPlainFileInfo);
    hd->IDirNode(u"HVDVD_TS", false);
    hd->SetIsHVDVD_TS(true);
    root->AddChild(hd);
    auto* longer = MakeDir(root, u"VIDEO_TSX");
    for (const char16_t* name : {u"HV001T01.EVO", u"HV001I01.BUP", u"HV001M01.EVO", u"HV001I01.IFO", u"HV000I01.BUP",
                                 u"HV000I01.IFO", u"HV000M01.EVO"})
        MakeFile(hd, name);
    root->SortDirRecursive(kSortLocation);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"VIDEO_TSX", "HVDVD_TS", "Extras"}));
    EXPECT_EQ(Children(hd), (std::vector<std::string>{"HV000I01.IFO", "HV000M01.EVO", "HV000I01.BUP", "HV001I01.IFO",
                                                      "HV001M01.EVO", "HV001T01.EVO", "HV001I01.BUP"}));
    (void)extra;
    (void)longer;
    delete root;
}

TEST(CDirNode, StableForEqualNames)
{
    auto* root = MakeDir(nullptr, u"");
    CFileNode* first = MakeFile(root, u"Same.txt");
    MakeFile(root, u"b");
    CFileNode* second = MakeFile(root, u"same.TXT");
    MakeFile(root, u"a");
    root->SortDirRecursive(kSortUDF);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"a", "b", "Same.txt", "same.TXT"}));
    EXPECT_EQ(first->GetNext(), second);
    root->SortDir(EDirectorySortType(7)); // unknown order: nothing moves
    EXPECT_EQ(Children(root), (std::vector<std::string>{"a", "b", "Same.txt", "same.TXT"}));
    delete root;
}

TEST(CDirNode, LevelLinksNumbersAndWalks)
{
    {
        auto* empty = MakeDir(nullptr, u"");
        empty->GenerateLevelDirectoryLinks();
        EXPECT_EQ(empty->GetDirectoryNumber(), 1);
        WalkLog log;
        empty->WalkTreeInDirectoryOrder(&Log, &log);
        EXPECT_EQ(log.entries, (std::vector<std::string>{":1:1"}));
        delete empty;
    }
    auto* root = MakeDir(nullptr, u"");
    auto* video = MakeDir(root, u"VIDEO_TS", true);
    MakeFile(video, u"VIDEO_TS.IFO");
    MakeFile(video, u"VTS_01_0.IFO");
    auto* data = MakeDir(root, u"Data");
    auto* sub = MakeDir(data, u"Sub");
    MakeFile(sub, u"deep.txt");
    MakeFile(root, u"top.txt");
    root->GenerateLevelDirectoryLinks();
    EXPECT_EQ(root->GetDirectoryNumber(), 1);
    EXPECT_EQ(video->GetDirectoryNumber(), 2);
    EXPECT_EQ(data->GetDirectoryNumber(), 3);
    EXPECT_EQ(sub->GetDirectoryNumber(), 4);

    WalkLog level;
    root->WalkTreeInDirectoryOrder(&Log, &level);
    EXPECT_EQ(level.entries, (std::vector<std::string>{":1:1", "VIDEO_TS:1:2", "Data:1:3", "top.txt:1:0",
                                                        "VIDEO_TS.IFO:2:0", "VTS_01_0.IFO:2:0", "Sub:3:4",
                                                        "deep.txt:4:0"}));
    WalkLog depth;
    root->WalkTreeInDirectoryOrderDepthFirst(&Log, &depth);
    EXPECT_EQ(depth.entries, (std::vector<std::string>{":1:1", "VIDEO_TS.IFO:2:0", "VTS_01_0.IFO:2:0", "Sub:3:4",
                                                        "deep.txt:4:0", "VIDEO_TS:1:2", "Data:1:3", "top.txt:1:0"}));
    WalkLog stopped;
    stopped.stopAt = u"";  // the root's name
    root->WalkTreeInDirectoryOrder(&Log, &stopped);
    EXPECT_EQ(stopped.entries.size(), 1u);

    // A root holding only a file: two levels, one directory.
    auto* single = MakeDir(nullptr, u"");
    MakeFile(single, u"only");
    single->GenerateLevelDirectoryLinks();
    WalkLog one;
    single->WalkTreeInDirectoryOrder(&Log, &one);
    EXPECT_EQ(one.entries, (std::vector<std::string>{":1:1", "only:1:0"}));
    EXPECT_EQ(single->GetMaxDirectoryDepth(1), 2);
    delete single;
    delete root;
}

TEST(CDirNode, ManySiblingsDestroyWithoutDeepRecursion)
{
    auto* root = MakeDir(nullptr, u"");
    for (int i = 0; i < 200000; ++i) {
        auto* file = new CFileNode(kPlainFileInfo);
        root->AddChild(file);
    }
    delete root;
    SUCCEED();
}

} // namespace
