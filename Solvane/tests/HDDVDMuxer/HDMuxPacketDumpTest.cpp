// The packet dump: type names, the printed line, the property-list file (checked with plistutil) and
// its reading back, and the comparison of elements and dumps.
#include "HDDVDMuxer/PacketDump.h"
#include "Runtime/Log.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

CPacketDumpElement Element(uint32_t vobu, uint32_t type, uint64_t scr)
{
    CPacketDumpElement e;
    e.m_nVOBUIndex = vobu;
    e.m_ePacketType = type;
    e.m_nSCR = scr;
    e.m_bPTSExists = 1;
    e.m_nPTS = scr / 300 + 9000;
    e.m_nStreamID = 0xBD;
    e.m_nSubStreamID = 0x80;
    e.m_nPayloadOffset = 32;
    e.m_nPayloadSize = 2016;
    return e;
}

void Add(CPacketDump& dump, const CPacketDumpElement& e)
{
    *dump.CurrentElement() = e;
    dump.PacketComplete(false);
}

TEST(HDMuxPacketDumpTest, TypeNamesAndTheirReading)
{
    struct Row {
        uint32_t type;
        const char* name;
    };
    const Row rows[] = {{0, "Unknown    "}, {1, "MPEG Video "}, {9, "NAV Pack   "}, {11, "Padding    "},
                        {12, "Unknown    "}, {0xFFFFFFFF, "Unknown    "}};
    for (const Row& r : rows) {
        CPacketDumpElement e;
        e.m_ePacketType = r.type;
        EXPECT_EQ(e.GetPacketTypeString(), QString::fromLatin1(r.name)) << r.type;
        EXPECT_EQ(CPacketDumpElement::GetPacketTypeFromString(e.GetPacketTypeString()), r.type < 12 ? r.type : 0u);
    }
    EXPECT_EQ(CPacketDumpElement::GetPacketTypeFromString("nav pack   "), 9u);
    EXPECT_EQ(CPacketDumpElement::GetPacketTypeFromString("nav pack"), 0u);
}

TEST(HDMuxPacketDumpTest, PrintedLine)
{
    CPacketDumpElement e = Element(7, CPacketDumpElement::kAC3Audio, 2700000);
    e.m_nStuffingSize = 3;
    EXPECT_EQ(e.DumpToString(), QStringLiteral("AC-3 Audio \tVOBU:00007\tSCR:   2700000\tPTS/DTS:     18000/N/A       "
                                               "\tPESExt:NO\tStreamID:BD/80\tPayload:0032/2016\tPadStuff:0000/0003"));
    // A dump prints every element with a known type when asked, through the system log.
    QStringList lines;
    Platform::LogSink old = Platform::setLogSink([&](const QString& t) { lines << t; });
    {
        CPacketDump dump;
        dump.SetDumpOnDestruction(false);
        Add(dump, e);
        *dump.CurrentElement() = Element(7, 0, 0);
        dump.PacketComplete(true); // type 0: not printed
        *dump.CurrentElement() = e;
        dump.PacketComplete(true);
        dump.DumpToOutput();
    }
    Platform::setLogSink(old);
    EXPECT_EQ(lines.size(), 4); // one on completion, three from the console dump
}

TEST(HDMuxPacketDumpTest, ComparisonOfElementsAndDumps)
{
    const CPacketDumpElement a = Element(1, CPacketDumpElement::kMPEGVideo, 300000);
    CPacketDumpElement b = a;
    EXPECT_FALSE(a.CompareWith(b));
    b.m_nPTS += 1;
    EXPECT_TRUE(a.CompareWith(b));
    b = a;
    b.m_bPTSExists = 0; // the present flags are not compared
    EXPECT_FALSE(a.CompareWith(b));
    b = a;
    b.m_nPaddingSize = 8;
    EXPECT_TRUE(a.CompareWith(b));

    CPacketDump empty1, empty2, one, two;
    for (CPacketDump* d : {&empty1, &empty2, &one, &two})
        d->SetDumpOnDestruction(false);
    EXPECT_FALSE(empty1.CompareWith(empty2));
    Add(one, a);
    Add(two, a);
    EXPECT_FALSE(one.CompareWith(two));
    Add(two, a);
    EXPECT_TRUE(one.CompareWith(two));
}

TEST(HDMuxPacketDumpTest, PropertyListKeysFileAndReadingBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.plist");
    CPacketDump dump;
    dump.SetDumpOnDestruction(false);
    // VOBUs 3, 3, 4, 3: two VOBU keys; the late VOBU-3 element joins its VOBU's entries.
    Add(dump, Element(3, CPacketDumpElement::kNavPack, 0));
    Add(dump, Element(3, CPacketDumpElement::kMPEGVideo, 2048));
    Add(dump, Element(4, CPacketDumpElement::kNavPack, 4096));
    Add(dump, Element(3, 12, 6144));
    const QVariantMap outer = dump.DumpToDictionary();
    EXPECT_EQ(outer.keys(), (QStringList{"VOBU #00003", "VOBU #00004"}));
    const QVariantMap v3 = outer.value("VOBU #00003").toMap();
    EXPECT_EQ(v3.keys(), (QStringList{"Pack #00000000 ($00000000-NAV Pack   )", "Pack #00000001 ($00000800-MPEG Video )",
                                      "Pack #00000003 ($00001800-Unknown    )"}));
    const QVariantMap pack = v3.value("Pack #00000001 ($00000800-MPEG Video )").toMap();
    EXPECT_EQ(pack.size(), 14);
    EXPECT_EQ(pack.value("Stream ID").toString(), "BD");
    EXPECT_EQ(pack.value("SubStream ID").toString(), "80");

    dump.SetDefaultOutput(CPacketDump::kPropertyList, path);
    ASSERT_TRUE(dump.DumpToOutput());
    const QString plistutil = QStandardPaths::findExecutable("plistutil");
    ASSERT_FALSE(plistutil.isEmpty()) << "plistutil is needed (libplist-utils)";
    QProcess tool;
    tool.start(plistutil, {"-i", path, "-f", "xml"});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(tool.readAllStandardOutput().contains("VOBU #00004"));

    CPacketDump back;
    back.SetDumpOnDestruction(false);
    ASSERT_TRUE(back.InitWithFile(path));
    ASSERT_EQ(back.Elements().size(), 4u);
    // Read back in key order: the three VOBU-3 packs, then VOBU 4; the unknown type reads as 0.
    const std::vector<uint64_t> scrs = {0, 2048, 6144, 4096};
    size_t i = 0;
    for (const CPacketDumpElement* e : back.Elements())
        EXPECT_EQ(e->m_nSCR, scrs[i++]);
    EXPECT_EQ(back.Elements().back()->m_nVOBUIndex, 4u);
    EXPECT_EQ((*std::next(back.Elements().begin(), 2))->m_ePacketType, 0u);

    // A dump in VOBU order reads back equal.
    CPacketDump ordered;
    ordered.SetDumpOnDestruction(false);
    for (uint32_t v = 0; v < 3; ++v)
        for (uint32_t k = 0; k < 3; ++k)
            Add(ordered, Element(v, k ? CPacketDumpElement::kAC3Audio : CPacketDumpElement::kNavPack, (v * 3 + k) * 2048));
    ordered.SetDefaultOutput(CPacketDump::kPropertyList, dir.filePath("ordered.plist"));
    ASSERT_TRUE(ordered.DumpToOutput());
    CPacketDump again;
    again.SetDumpOnDestruction(false);
    ASSERT_TRUE(again.InitWithFile(dir.filePath("ordered.plist")));
    EXPECT_FALSE(ordered.CompareWith(again));

    // Not a dump: refused with a message.
    QFile bad(dir.filePath("bad.plist"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a property list");
    bad.close();
    QString error;
    EXPECT_FALSE(again.InitWithFile(dir.filePath("bad.plist"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
