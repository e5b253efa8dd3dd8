#include "UDFBridge/ByteFields.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/ISO9660.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBridge/UDFDescriptor.h"
#include "UDFBridge/UDFFileEntry.h"
#include "UDFBridge/UDFParameter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace DiscBytes;

namespace {

uint8_t TagChecksum(const uint8_t* tag)
{
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = uint8_t(sum + tag[i]);
    return sum;
}

TEST(CUDFDescriptor, CRCAndTag)
{
    const char digits[] = "123456789";
    EXPECT_EQ(CUDFDescriptor::cksum(reinterpret_cast<const uint8_t*>(digits), 9), 0x31C3);

    CUDFAnchorVolumeDescriptor anchor;
    anchor.SetValuesFromFiles(256, 32, 48);
    const uint8_t* d = anchor.GetDescriptorBytes();
    EXPECT_EQ(GetLE16(d), 2);
    EXPECT_EQ(GetLE16(d + 2), 2);
    EXPECT_EQ(GetLE16(d + 10), 496);
    EXPECT_EQ(GetLE32(d + 12), 256u);
    EXPECT_EQ(d[4], TagChecksum(d));
    EXPECT_TRUE(anchor.CheckCRC());
    EXPECT_EQ(GetLE32(d + 16), 32768u);
    EXPECT_EQ(GetLE32(d + 20), 32u);
    EXPECT_EQ(GetLE32(d + 28), 48u);

    // Read back: a changed byte makes the CRC fail.
    uint8_t copy[512];
    std::memcpy(copy, d, 512);
    CUDFAnchorVolumeDescriptor reread;
    EXPECT_TRUE(reread.SetValuesFromData(copy));
    EXPECT_EQ(reread.GetLSN(), 256u);
    copy[100] ^= 1;
    EXPECT_FALSE(reread.SetValuesFromData(copy));
}

TEST(CUDFDescriptor, ModesSetVersionsAndForms)
{
    for (bool udf250 : {false, true}) {
        CUDFParameter p("Name");
        p.SetUDF250Flag(udf250);
        CUDFPartitionDescriptor pd;
        pd.SetParameter(&p);
        pd.SetValuesFromFiles(34, &p, 2, 288, 1000);
        const uint8_t* d = pd.GetDescriptorBytes();
        EXPECT_EQ(GetLE16(d + 2), udf250 ? 3 : 2);
        EXPECT_EQ(d[24], udf250 ? 0 : 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 25), 6), udf250 ? "+NSR03" : "+NSR02");
        EXPECT_EQ(GetLE32(d + 188), 288u);
        EXPECT_EQ(GetLE32(d + 192), 1000u);

        CUDFFileSetDescriptor fsd;
        fsd.SetValuesFromFiles(300, 0, &p, 2);
        EXPECT_EQ(GetLE16(fsd.GetDescriptorBytes() + 400 + 8), udf250 ? 1 : 0);
        EXPECT_EQ(GetLE32(fsd.GetDescriptorBytes() + 12), 0u); // tag location is the partition block
        EXPECT_TRUE(fsd.CheckCRC());
    }
    CUDFParameter p;
    CUDFLogicalVolumeDescriptor lvd;
    lvd.SetValuesFromFiles(35, &p, 3, 64);
    EXPECT_EQ(lvd.m_nLength, 446);
    EXPECT_EQ(GetLE32(lvd.GetDescriptorBytes() + 268), 1u);
    EXPECT_TRUE(lvd.CheckCRC());
    p.SetUDF250Flag(true);
    CUDFLogicalVolumeDescriptor_250 lvd250;
    lvd250.SetValuesFromFiles(35, &p, 3, 64, 0, 500, 64, 0xFFFFFFFF);
    const uint8_t* d = lvd250.GetDescriptorBytes();
    EXPECT_EQ(lvd250.m_nLength, 510);
    EXPECT_EQ(GetLE32(d + 264), 70u);
    EXPECT_EQ(GetLE32(d + 268), 2u);
    EXPECT_EQ(d[446], 2);
    EXPECT_EQ(d[447], 64);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 451), 23), "*UDF Metadata Partition");
    EXPECT_EQ(GetLE32(d + 486), 0u);
    EXPECT_EQ(GetLE32(d + 490), 500u);
    EXPECT_EQ(GetLE32(d + 494), 0xFFFFFFFFu);
    EXPECT_EQ(GetLE32(d + 498), 32u);
    EXPECT_EQ(GetLE16(d + 502), 32u);
    EXPECT_EQ(d[504], 1);
    EXPECT_TRUE(lvd250.CheckCRC());
}

TEST(CUDFPrimaryVolumeDescriptor, VolumeSetIdentifier)
{
    CUDFParameter p("ABCDEFGHIJKLMNOPQRST"); // 20 characters
    CUDFPrimaryVolumeDescriptor pvd;
    pvd.SetValuesFromFiles(32, &p, 0);
    const uint8_t* d = pvd.GetDescriptorBytes();
    EXPECT_EQ(d[72], 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 81), 8), "TOVARQAV");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 89), 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(d[199], 127 - (110 - 20));
    for (int i = 109; i < 199; ++i)
        EXPECT_EQ(d[i], 0) << i;
    EXPECT_TRUE(pvd.CheckCRC());
    for (int i = 344; i < 376; ++i)
        EXPECT_EQ(d[i], 0); // no application identifier in UDF 1.02

    CUDFPrimaryVolumeDescriptor::LTime t;
    char text[9] = {};
    struct Case {
        uint16_t year;
        unsigned bits;
    } cases[] = {{2007, 27}, {5, 25}, {85, 5}, {1500, 0}};
    for (const Case& c : cases) {
        t.year = c.year;
        CUDFPrimaryVolumeDescriptor::LTime2TimeStr(t, text);
        EXPECT_EQ(std::strtoul(text, nullptr, 16) & 0x7F, c.bits) << c.year;
    }
    t = {};
    t.year = 2006;
    t.month = 3;
    t.day = 15;
    t.hour = 10;
    t.minute = 20;
    t.second = 30;
    CUDFPrimaryVolumeDescriptor::LTime2TimeStr(t, text);
    EXPECT_EQ(std::string(text, 8), "7a8a799a");
    CUDFPrimaryVolumeDescriptor::LTime back;
    CUDFPrimaryVolumeDescriptor::TimeStr2LTime(text, back);
    EXPECT_EQ(back.year, 2006);
    EXPECT_EQ(back.second, 30);
    pvd.Set_VolumeSetIdentifier_Time(back); // the 7-bit year field is taken as it is
    pvd.Get_VolumeSetIdentifier_Time(back);
    EXPECT_EQ(back.year, (2006 & 0x7F));
}

TEST(CUDFSpaceBitmapDescriptor_250, Sizes)
{
    CUDFParameter p;
    struct Case {
        uint32_t blocks, bytes;
    } cases[] = {{9, 2}, {8, 1}, {0, 0}};
    for (const Case& c : cases) {
        CUDFSpaceBitmapDescriptor_250 bitmap;
        bitmap.SetValuesFromFiles(100, 4, &p, c.blocks);
        EXPECT_EQ(bitmap.m_nLength, int32_t(24 + c.bytes));
        EXPECT_EQ(GetLE16(bitmap.GetDescriptorBytes() + 10), 8 + c.bytes);
        EXPECT_TRUE(bitmap.CheckCRC());
    }
}

TEST(CUDFLVIntegrityDescriptor, Fields)
{
    CUDFParameter p;
    CUDFLVIntegrityDescriptor lvid;
    lvid.SetValuesFromFiles(64, &p, 1234, 5000, 8, 3);
    const uint8_t* d = lvid.GetDescriptorBytes();
    EXPECT_EQ(lvid.m_nLength, 134);
    EXPECT_EQ(GetLE64(d + 40), 1234u);
    EXPECT_EQ(GetLE32(d + 84), 5000u);
    EXPECT_EQ(GetLE32(d + 120), 8u);
    EXPECT_EQ(GetLE32(d + 124), 3u);
    EXPECT_EQ(GetLE16(d + 128), 0x0102);
    EXPECT_TRUE(lvid.CheckCRC());
    std::vector<uint8_t> bytes(d, d + 134);
    CUDFLVIntegrityDescriptor reread;
    EXPECT_TRUE(reread.SetValuesFromData(bytes.data()));
}

// Nodes with placement records, as the builder gives them.
struct PlacedTree {
    CDirNode* root;
    PlacedTree()
    {
        root = new CDirNode(kPlainFileInfo);
        root->IDirNode(u"", true);
    }
    ~PlacedTree()
    {
        root->FreeDataArea();
        delete root;
    }
    template <typename Node>
    Node* Add(CDirNode* parent, const std::u16string& name, uint32_t block, bool videoTS = false)
    {
        auto* node = new Node(kPlainFileInfo);
        node->IFileNode(name, 0, 0, !parent->GetFirstChild());
        if (videoTS)
            node->SetIsVideoTS(true);
        parent->AddChild(node);
        node->CreateDataArea(sizeof(TFileLayoutRecord));
        CUDFBuilder::Record(node)->fileEntryBlock = block;
        return node;
    }
};

TEST(CUDFFileEntry, DirectoriesAndIdentifiers)
{
    PlacedTree tree;
    tree.root->CreateDataArea(sizeof(TFileLayoutRecord));
    CUDFBuilder::Record(tree.root)->fileEntryBlock = 2;
    auto* empty = tree.Add<CDirNode>(tree.root, u"EMPTY", 5);
    EXPECT_EQ(CUDFFileIdentifierDescriptor::calcFileIdentifierSize(empty), 40u);
    CUDFParameter p;
    CUDFFileEntry entry(kEntryOtherFolder);
    entry.SetValuesFromFiles(300, 5, 0, &p, true, false, 0, 6, 40, timestamp(), empty, 0, 0);
    const uint8_t* d = entry.GetDescriptorBytes();
    EXPECT_EQ(d[27], 4);
    EXPECT_EQ(GetLE16(d + 48), 1);   // link count
    EXPECT_EQ(GetLE32(d + 44), 5285u);
    EXPECT_EQ(GetLE32(d + 168), 132u);
    EXPECT_TRUE(entry.CheckCRC());

    CUDFFileIdentifierDescriptor ids(40);
    ids.SetValuesFromFiles(306, 6, &p, empty);
    const uint8_t* f = ids.GetFirstFileIdentifier();
    EXPECT_EQ(f[18], 10);
    EXPECT_EQ(f[19], 0);
    EXPECT_EQ(GetLE32(f + 24), 2u); // the parent's entry
    EXPECT_EQ(ids.GetNextFileIdentifier(f), nullptr);

    // A name compressed to 12 bytes takes 52 bytes; tag locations follow the sector of each identifier.
    auto* dir = tree.Add<CDirNode>(tree.root, u"DIR", 7);
    for (int i = 0; i < 40; ++i)
        tree.Add<CFileNode>(dir, u"NAME" + std::u16string(1, char16_t('A' + i % 26)) + u"_" +
                                     std::u16string(1, char16_t('0' + i / 26)) + u".TXT",
                            uint32_t(100 + i));
    uint32_t size = CUDFFileIdentifierDescriptor::calcFileIdentifierSize(dir);
    EXPECT_EQ(size, 40u + 40u * 52u);
    CUDFFileIdentifierDescriptor area(size);
    area.SetValuesFromFiles(400, 50, &p, dir);
    const uint8_t* id = area.GetFirstFileIdentifier();
    int count = 0;
    uint32_t offset = 0;
    while (id) {
        offset = uint32_t(id - area.GetFirstFileIdentifier());
        EXPECT_EQ(GetLE32(id + 12), 50u + offset / 2048) << offset;
        EXPECT_EQ(CUDFDescriptor::cksum(id + 16, GetLE16(id + 10)), GetLE16(id + 8));
        if (count > 0) {
            uint8_t compression, length;
            CUDFFileIdentifierDescriptor::GetNameFromFileIdentifier(id, compression, length);
            EXPECT_EQ(compression, 8);
            EXPECT_EQ(length, 12); // compression ID and 11 characters
        }
        ++count;
        id = area.GetNextFileIdentifier(id);
    }
    EXPECT_EQ(count, 41);
    EXPECT_EQ(offset, 40u + 39u * 52u);
    EXPECT_EQ(area.GetValuesIntoBuffer0(nullptr), 2);
}

TEST(CUDFFileEntry, RootAndDVDFiles)
{
    PlacedTree tree;
    CUDFParameter p;
    p.SetCopyrightManagementInformation(uint8_t(3), uint8_t(1), uint8_t(1));
    CUDFFileEntry root(kEntryRoot);
    root.SetValuesFromFiles(300, 2, 0, &p, true, false, 2, 3, 120, timestamp(), tree.root, 0, 0);
    const uint8_t* d = root.GetDescriptorBytes();
    EXPECT_EQ(GetLE64(d + 160), 0u);
    EXPECT_EQ(GetLE32(d + 168), 240u);
    EXPECT_EQ(GetLE16(d + 48), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 176 + 132 + 17), 19), "*UDF Mac VolumeInfo");
    // The extended attribute header: tag 262 with its own CRC.
    EXPECT_EQ(GetLE16(d + 176), 262);
    EXPECT_EQ(CUDFDescriptor::cksum(d + 176 + 16, 8), GetLE16(d + 176 + 8));

    auto* vob = tree.Add<CFileNode>(tree.root, u"VTS_01_1.VOB", 10, true);
    CUDFFileEntry file(kEntryDVDFolderItem);
    file.SetValuesFromFiles(300, 10, 0, &p, false, true, 0, 500, 4096, timestamp(), vob, 0, 0);
    d = file.GetDescriptorBytes();
    EXPECT_EQ(d[27], 5);
    EXPECT_EQ(GetLE32(d + 44), 4228u);
    EXPECT_EQ(GetLE32(d + 168), 132u);
    EXPECT_EQ(GetLE64(d + 160), 26u);
    EXPECT_EQ(d[176 + 76 + 50], 0xB0); // CGMS: copyrighted, no copying
    EXPECT_EQ(d[176 + 76 + 52], 1);
    EXPECT_EQ(GetLE32(d + 172), 8u);
    EXPECT_EQ(GetLE32(d + 176 + 132), 4096u);
    EXPECT_EQ(GetLE32(d + 176 + 136), 500u);
    EXPECT_EQ(file.GetFileExtent(), (uint64_t(500) << 32) | 4096);
    uint16_t sum = 0;
    for (int i = 0; i < 48; ++i)
        sum = uint16_t(sum + d[176 + 76 + i]);
    EXPECT_EQ(GetLE16(d + 176 + 76 + 48), sum);
}

TEST(CUDFFileEntry, AllocationDescriptorCounts)
{
    CUDFParameter p;
    struct Case {
        uint64_t length;
        uint32_t lengthAD;
    } cases[] = {{1073739776ULL, 8}, {1073741824ULL, 16}, {0, 8}, {5ULL << 30, 48}};
    for (const Case& c : cases) {
        CUDFFileEntry entry(kEntryOtherFile);
        entry.SetValuesFromFiles(300, 10, 0, &p, false, false, 0, 1000, c.length, timestamp(), nullptr, 0, 0);
        const uint8_t* d = entry.GetDescriptorBytes();
        uint32_t ea = GetLE32(d + 168);
        EXPECT_EQ(GetLE32(d + 172), c.lengthAD) << c.length;
        if (c.length == 1073741824ULL) {
            EXPECT_EQ(GetLE32(d + 176 + ea), 1073739776u);
            EXPECT_EQ(GetLE32(d + 176 + ea + 12), 1000u + 524287u);
            EXPECT_EQ(GetLE32(d + 176 + ea + 8), 2048u);
        }
        EXPECT_TRUE(entry.CheckCRC());
    }
}

TEST(CUDFFileEntry, UDF250StreamEntries)
{
    PlacedTree tree;
    auto* file = tree.Add<CFileNode>(tree.root, u"with fork", 20);
    CUDFParameter p;
    p.SetUDF250Flag(true);
    CUDFExtendedFileEntry extended(kEntryOtherFile);
    extended.SetValuesFromFiles(320, 20, 0, &p, false, false, 0, 700, 100, timestamp(), file, 21, 0);
    const uint8_t* d = extended.GetDescriptorBytes();
    EXPECT_EQ(GetLE16(d), 266);
    EXPECT_EQ(GetLE16(d + 2), 3);
    EXPECT_EQ(GetLE32(d + 156), 21u);
    EXPECT_EQ(GetLE64(d + 200), 36u);
    EXPECT_TRUE(extended.CheckCRC());

    CUDFFileEntry streams(kEntryStreamDirectory);
    streams.SetValuesFromFiles(320, 21, 0, &p, false, false, 0, 22, 0, timestamp(), file, 0, 0);
    d = streams.GetDescriptorBytes();
    EXPECT_EQ(streams.m_nLength, 284);
    EXPECT_EQ(GetLE64(d + 56), 108u);
    EXPECT_EQ(GetLE16(d + 34), 3);
    EXPECT_EQ(d[27], 13);
    EXPECT_EQ(GetLE64(d + 160), 36u);
    EXPECT_EQ(GetLE32(d + 176 + 40 + 32), 36u); // the fork stream's identifier carries the file's unique ID

    CUDFFileEntry fork(kEntryResourceForkStream);
    fork.SetValuesFromFiles(320, 22, 0, &p, false, false, 0, 800, 10, timestamp(), file, 0, 20);
    d = fork.GetDescriptorBytes();
    EXPECT_EQ(GetLE16(d + 34), 0x2001);
    EXPECT_EQ(GetLE64(d + 160), 36u);

    p.SetUDF250Flag(false);
    CUDFFileEntry ea(kEntryResourceForkEA);
    ea.SetValuesFromFiles(300, 21, 0, &p, false, false, 0, 900, 4096, timestamp(), file, 0, 20);
    d = ea.GetDescriptorBytes();
    EXPECT_EQ(d[27], 8);
    EXPECT_EQ(GetLE16(d + 48), 0);
    EXPECT_EQ(GetLE64(d + 160), 36u);
}

TEST(ISO9660, PathTablesForRootOnly)
{
    PlacedTree tree;
    tree.root->CreateDataArea(sizeof(TFileLayoutRecord));
    CUDFBuilder::Record(tree.root)->isoDirectorySector = 0x01020304;
    tree.root->GenerateLevelDirectoryLinks();
    EXPECT_EQ(C9660PathTable::CalcPathTableSize(tree.root), 10u);
    C9660PathTable typeL(10, 0), typeM(10, 1);
    typeL.SetValuesFromFiles(257, 0, tree.root);
    typeM.SetValuesFromFiles(258, 1, tree.root);
    const uint8_t expectedL[10] = {1, 0, 0x04, 0x03, 0x02, 0x01, 1, 0, 0, 0};
    const uint8_t expectedM[10] = {1, 0, 0x01, 0x02, 0x03, 0x04, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(typeL.GetTable().data(), expectedL, 10), 0);
    EXPECT_EQ(std::memcmp(typeM.GetTable().data(), expectedM, 10), 0);
}

TEST(ISO9660, DirectoryRecords)
{
    PlacedTree tree;
    CUDFParameter p;
    p.SetCopyrightManagementInformation(uint8_t(2), uint8_t(1), uint8_t(0));
    tree.root->CreateDataArea(sizeof(TFileLayoutRecord));
    auto* video = tree.Add<CDirNode>(tree.root, u"VIDEO_TS", 0, true);
    for (const char16_t* name : {u"VIDEO_TS.VOB", u"VTS_01_0.IFO", u"VTS_01_1.VOB"})
        tree.Add<CFileNode>(video, name, 0);
    C9660Directory root(2048, 300);
    root.SetValuesFromFiles(300, p, tree.root);
    const uint8_t* r = root.GetFirstDirectoryRecord();
    r = root.GetNextDirectoryRecord(root.GetNextDirectoryRecord(r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 42);
    EXPECT_EQ(r[32], 8);
    EXPECT_TRUE(C9660Directory::IsDirectory(r));

    C9660Directory dir(2048, 301);
    dir.SetValuesFromFiles(301, p, video);
    r = dir.GetNextDirectoryRecord(dir.GetNextDirectoryRecord(dir.GetFirstDirectoryRecord()));
    // No system use field, whatever the copyright settings: each record ends with its identifier
    // (and the padding byte of an even one).
    std::vector<std::string> seen;
    for (; r; r = dir.GetNextDirectoryRecord(r)) {
        std::string name(reinterpret_cast<const char*>(r + 33), r[32]);
        seen.push_back(name);
        EXPECT_EQ(r[0], 33 + r[32] + (r[32] % 2 == 0 ? 1 : 0)) << name;
        if (name == "VTS_01_1.VOB;1")
            EXPECT_EQ(r[0], 48);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"VIDEO_TS.VOB;1", "VTS_01_0.IFO;1", "VTS_01_1.VOB;1"}));

    // Records fill a sector exactly, then a new one starts across the zero end.
    PlacedTree big;
    big.root->CreateDataArea(sizeof(TFileLayoutRecord));
    // "." and ".." take 68 bytes; 53 records of 36 + 2 bytes (2-character names) end at 2082 > 2048.
    for (int i = 0; i < 53; ++i)
        big.Add<CFileNode>(big.root, std::u16string(1, char16_t('A' + i % 26)) + std::u16string(1, char16_t('A' + i / 26)),
                           0);
    EXPECT_EQ(C9660Directory::calcDirectoryRecordSize(big.root), 2u);
    C9660Directory two(4096, 400);
    two.SetValuesFromFiles(400, p, big.root);
    int records = 0;
    for (const uint8_t* it = two.GetFirstDirectoryRecord(); it; it = two.GetNextDirectoryRecord(it))
        ++records;
    EXPECT_EQ(records, 55);
    EXPECT_EQ(C9660Directory::calcDirectoryRecordSize(video), 1u);
}

// A file of more than 4 GiB - 1 bytes gets one record a file section of 4 GiB - 2048 bytes (the last
// with the rest), consecutive, the multi-extent flag on all but the last, each section's extent where
// the one before ends; the directory's size counts every record. Up to 4 GiB - 1 a file keeps one.
TEST(ISO9660, FilesOver4GiBAreRecordedInSections)
{
    constexpr uint64_t kGiB = uint64_t(1) << 30;
    constexpr uint64_t kSection = 0xFFFFF800ull;
    struct Case {
        uint64_t length;
        std::vector<uint64_t> sections;
    };
    const Case cases[] = {
        {0xFFFFFFFFull, {0xFFFFFFFFull}},
        {0x100000000ull, {kSection, 0x800}},
        {4 * kGiB + kGiB / 2 + 1234, {kSection, 4 * kGiB + kGiB / 2 + 1234 - kSection}},
        {9 * kGiB, {kSection, kSection, 9 * kGiB - 2 * kSection}},
    };
    CUDFParameter p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        for (const bool joliet : {false, true}) {
            SCOPED_TRACE(joliet ? "Joliet" : "ISO 9660");
            PlacedTree tree;
            tree.root->CreateDataArea(sizeof(TFileLayoutRecord));
            tree.Add<CFileNode>(tree.root, u"a.txt", 0);
            auto* big = new CFileNode(kFileSystemFileInfo);
            FSCatalogInfo info;
            info.dataLogicalSize = c.length;
            big->IFileNode(FSRef{}, u"big.bin", info, false);
            tree.root->AddChild(big);
            big->CreateDataArea(sizeof(TFileLayoutRecord));
            CUDFBuilder::Record(big)->dataStartAbsolute = 1000;
            tree.Add<CFileNode>(tree.root, u"z.txt", 0);

            const uint32_t sectors = joliet ? C9660Directory::calcJolietDirectoryRecordSize(tree.root)
                                            : C9660Directory::calcDirectoryRecordSize(tree.root);
            EXPECT_EQ(sectors, 1u);
            std::unique_ptr<C9660Directory> dir(joliet ? new C9660JolietDirectory(sectors * 2048, 20)
                                                       : new C9660Directory(sectors * 2048, 20));
            dir->SetValuesFromFiles(20, p, tree.root);
            std::vector<const uint8_t*> records;
            for (const uint8_t* r = dir->GetFirstDirectoryRecord(); r; r = dir->GetNextDirectoryRecord(r))
                records.push_back(r);
            ASSERT_EQ(records.size(), 2 + 2 + c.sections.size()); // ".", "..", a, big's sections, z
            uint64_t total = 0;
            uint32_t expectedExtent = 1000;
            for (size_t i = 0; i < c.sections.size(); ++i) {
                const uint8_t* r = records[3 + i];
                const std::string name(reinterpret_cast<const char*>(r + 33), r[32]);
                EXPECT_EQ(name, joliet ? std::string("\0b\0i\0g\0.\0b\0i\0n", 14) : std::string("BIG.BIN;1"));
                EXPECT_EQ(GetLE32(r + 2), expectedExtent);
                EXPECT_EQ(GetBE32(r + 6), expectedExtent);
                EXPECT_EQ(GetLE32(r + 10), c.sections[i]);
                EXPECT_EQ(GetBE32(r + 14), c.sections[i]);
                const bool last = i + 1 == c.sections.size();
                EXPECT_EQ(r[25], last ? 0 : 0x80) << i;
                total += GetLE32(r + 10);
                expectedExtent += uint32_t(c.sections[i] / 2048);
            }
            EXPECT_EQ(total, c.length);
            const uint8_t* after = records.back();
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(after + 33), after[32]),
                      joliet ? std::string("\0z\0.\0t\0x\0t", 10) : std::string("Z.TXT;1"));
        }
    }

    // The records of a sectioned file take their room in the directory's size: 51 files of one
    // section and one more fit a sector, the same one of three sections needs a second.
    for (const uint64_t length : {uint64_t(0xFFFFFFFF), 9 * kGiB}) {
        SCOPED_TRACE(length);
        PlacedTree many;
        many.root->CreateDataArea(sizeof(TFileLayoutRecord));
        for (int i = 0; i < 51; ++i)
            many.Add<CFileNode>(many.root,
                                std::u16string(1, char16_t('A' + i % 26)) + std::u16string(1, char16_t('A' + i / 26)), 0);
        auto* big = new CFileNode(kFileSystemFileInfo);
        FSCatalogInfo info;
        info.dataLogicalSize = length;
        big->IFileNode(FSRef{}, u"ZZ", info, false);
        many.root->AddChild(big);
        big->CreateDataArea(sizeof(TFileLayoutRecord));
        const uint32_t sectors = length > 0xFFFFFFFFull ? 2 : 1;
        EXPECT_EQ(C9660Directory::calcDirectoryRecordSize(many.root), sectors);
        C9660Directory dir(sectors * 2048, 400);
        dir.SetValuesFromFiles(400, p, many.root);
        int records = 0;
        for (const uint8_t* it = dir.GetFirstDirectoryRecord(); it; it = dir.GetNextDirectoryRecord(it))
            ++records;
        EXPECT_EQ(records, 2 + 51 + int(sectors == 2 ? 3 : 1));
    }
}

TEST(ISO9660, JolietDescriptorAndZeroDates)
{
    CUDFParameter p("MY DISC");
    C9660PrimaryVolumeDescriptorJoliet joliet;
    joliet.SetValuesFromFiles(17, p, 1000, 10, 257, 258, 300, 2048);
    const uint8_t* d = joliet.GetBytes();
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[88], 0x25);
    EXPECT_EQ(d[89], 0x2F);
    EXPECT_EQ(d[90], 0x45);
    const uint8_t name[] = {0, 'M', 0, 'Y', 0, ' ', 0, 'D', 0, 'I', 0, 'S', 0, 'C', 0, ' '};
    EXPECT_EQ(std::memcmp(d + 40, name, sizeof name), 0);
    EXPECT_EQ(d[70], 0);
    EXPECT_EQ(d[71], ' ');

    PlacedTree tree;
    tree.root->CreateDataArea(sizeof(TFileLayoutRecord));
    auto* file = tree.Add<CFileNode>(tree.root, u"f", 0);
    (void)file;
    C9660JolietDirectory dir(2048, 10);
    dir.SetValuesFromFiles(10, p, tree.root);
    const uint8_t* r = dir.GetNextDirectoryRecord(dir.GetNextDirectoryRecord(dir.GetFirstDirectoryRecord()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[32], 2); // "f" in UCS-2, no version suffix
    EXPECT_EQ(r[33], 0);
    EXPECT_EQ(r[34], 'f');
    EXPECT_EQ(r[25], 0);
}

} // namespace

namespace {

// Read-back of damaged structures: lengths from the data never lead outside the given bytes.
TEST(ReadBack, DamagedStructuresStayInBounds)
{
    std::vector<uint8_t> noise(4096);
    uint32_t state = 12345;
    for (int round = 0; round < 200; ++round) {
        for (uint8_t& b : noise) {
            state = state * 1103515245u + 12345u;
            b = uint8_t(state >> 16);
        }
        CUDFLVIntegrityDescriptor lvid;
        bool ok = lvid.SetValuesFromData(noise.data(), 200);
        if (GetLE16(noise.data() + 10) + 16u > 200u)
            EXPECT_FALSE(ok);
        CUDFSpaceBitmapDescriptor_250 bitmap;
        bitmap.SetValuesFromData(noise.data(), noise.size());
        CUDFAnchorVolumeDescriptor anchor;
        EXPECT_FALSE(anchor.SetValuesFromData(noise.data(), 100)); // shorter than the descriptor
        anchor.SetValuesFromData(noise.data(), noise.size());

        C9660Directory dir(4096, 0);
        dir.SetValuesFromData(std::vector<uint8_t*>{noise.data(), noise.data() + 2048}.data(), 0);
        int steps = 0;
        for (const uint8_t* r = dir.GetFirstDirectoryRecord(); r && steps < 5000; r = dir.GetNextDirectoryRecord(r))
            ++steps;
        EXPECT_LT(steps, 5000);
        C9660PathTable table(2048, 0);
        table.SetValuesFromData(noise.data());
        steps = 0;
        for (const uint8_t* r = table.GetFirstPathTableRecord(); r && steps < 5000; r = table.GetNextPathTableRecord(r))
            ++steps;
        EXPECT_LT(steps, 5000);
        CUDFFileIdentifierDescriptor ids(2048);
        ids.SetValuesFromData(noise.data());
        steps = 0;
        for (const uint8_t* f = ids.GetFirstFileIdentifier(); f && steps < 5000; f = ids.GetNextFileIdentifier(f))
            ++steps;
        EXPECT_LT(steps, 5000);
    }
}

} // namespace
