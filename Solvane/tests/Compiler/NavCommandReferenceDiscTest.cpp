// The command decoder against an independent one: dvdauthor makes a small disc with menus, buttons,
// jumps, register arithmetic and compares; libdvdread reads its commands; our disassembler must
// print every command area exactly as dvdunauthor prints it (relative indentation included).
#include "Compiler/CPGCI.h"
#include "Compiler/CScriptAssembler.h"
#include "Compiler/CScriptAssemblerOpcodes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* const kReferenceXml = R"(<dvdauthor dest="out">
 <vmgm>
  <fpc>g2=5; g3=g2; if (g1 &amp; 4 != 0) g0 = 2; jump menu 1;</fpc>
  <menus>
   <pgc entry="title">
    <button name="b1">g1=7; jump titleset 1 menu;</button>
    <button name="b2">if (g1 == 7) jump title 1; else jump titleset 1 menu entry root;</button>
    <vob file="m.mpg"/>
    <post>g4 += 3; g5 -= g4; g6 *= 2; g7 /= 3; g8 %= 5; g9 &amp;= 15; g10 |= 256; g11 ^= 1; if (g4 &gt;= 2) g5 = 1; jump menu 2;</post>
   </pgc>
   <pgc>
    <vob file="m.mpg"/>
    <post>g4 = s1; g5 = s2; g6 = s3; g7 = s7; g8 = s5; if (g4 == 3) jump menu 1; jump titleset 1 menu entry ptt;</post>
   </pgc>
  </menus>
 </vmgm>
 <titleset>
  <menus>
   <pgc entry="root">
    <pre>if (g2 != 0) { g0 = s8; } g3 = random(6); button = g3; audio = g8; subtitle = g9; angle = g10; audio=2; angle=1;</pre>
    <button name="x">jump title 1;</button>
    <vob file="m.mpg"/>
    <post>if (g1 == g2) exit; if (g1 lt g3) resume; if (g1 &lt; 4) jump vmgm menu 1; g2 = 0; audio = 1; subtitle = 65; if (g5 == 9) jump menu 2; jump vmgm menu entry title;</post>
   </pgc>
   <pgc entry="ptt">
    <pre>g9 = 3; jump vmgm menu 2;</pre>
    <vob file="m.mpg"/>
   </pgc>
  </menus>
  <titles>
   <pgc>
    <pre>g0 = 1; if (g1 &gt; 1) g2 = g1; if (g0 &lt;= 3) g3 = 4; if (g0 == 2) jump chapter 2; jump title 1 chapter 2;</pre>
    <vob file="m.mpg" chapters="0,0:00:00.500"/>
    <post>call vmgm menu 1; call vmgm menu entry title; call menu entry root;</post>
   </pgc>
  </titles>
 </titleset>
</dvdauthor>
)";

// The block's lines without their common indentation and trailing blanks.
QString trimmedLines(const QStringList& lines)
{
    QStringList kept;
    qsizetype indent = -1;
    for (const QString& l : lines) {
        if (l.trimmed().isEmpty())
            continue;
        const qsizetype lead = l.size() - QString(l).remove(QRegularExpression("^ +")).size();
        indent = indent < 0 ? lead : std::min(indent, lead);
        kept << l;
    }
    QStringList out;
    for (const QString& l : kept)
        out << QString(l.mid(indent)).remove(QRegularExpression(" +$"));
    return out.join('\n');
}

bool run(const QString& program, const QStringList& args, const QString& dir, QString* output = nullptr)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes the menu stream, then the disc of the XML in dir/out.
void makeDisc(const QString& dir, const QByteArray& xml)
{
    QString log;
    ASSERT_TRUE(run("ffmpeg",
                    {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=1",
                     "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1", "-target", "ntsc-dvd", "-aspect", "4:3",
                     "m.mpg"},
                    dir, &log))
        << log.toStdString();
    QFile file(QDir(dir).filePath("ref.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    ASSERT_TRUE(run("dvdauthor", {"-x", "ref.xml"}, dir, &log)) << log.toStdString();
}

// Every pre and post area of the disc in dir/out: ours through libdvdread and our disassembler,
// dvdunauthor's from its XML, in the order of the disc's PGCs. Answers the number of commands read.
int compareWithDvdunauthor(const QString& dir)
{
    QDir(dir).mkdir("un");
    const QString unDir = QDir(dir).filePath("un");
    const QString out = QDir(dir).filePath("out");
    QString log;
    EXPECT_TRUE(run("dvdunauthor", {out}, unDir, &log)) << log.toStdString();
    QString listing;
    EXPECT_TRUE(run(SOLVANE_NAV_CMD_READ_CHECK, {out}, dir, &listing)) << listing.toStdString();

    QFile xml(QDir(unDir).filePath("dvdauthor.xml"));
    EXPECT_TRUE(xml.open(QIODevice::ReadOnly));
    QStringList theirs;
    {
        QStringList block;
        bool inside = false;
        QTextStream in(&xml);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const QString t = line.trimmed();
            if (t == "<pre>" || t == "<post>" || t == "<fpc>") {
                inside = true;
                block.clear();
            } else if (t == "</pre>" || t == "</post>" || t == "</fpc>") {
                inside = false;
                theirs << trimmedLines(block);
            } else if (inside) {
                block << line;
            }
        }
    }

    QStringList ours;
    int commands = 0;
    std::vector<uint64_t> pre, post;
    const auto flush = [&] {
        for (const auto* area : {&pre, &post}) {
            if (area->empty())
                continue;
            QStringList lines;
            for (const std::string& s : NavCmd::DisassembleArea(*area, 2))
                lines << QString::fromStdString(s);
            ours << trimmedLines(lines);
        }
        pre.clear();
        post.clear();
    };
    for (const QString& line : listing.split('\n')) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        if (parts[0] == "pgc") {
            flush();
            continue;
        }
        if (parts.size() != 9 || (parts[0] != "pre" && parts[0] != "post"))
            continue; // cell commands: the discs have none; libdvdread's notices
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(parts[i + 1].toUInt(nullptr, 16));
        (parts[0] == "pre" ? pre : post).push_back(NavCmd::FromBytes(bytes));
        ++commands;
    }
    flush();
    EXPECT_EQ(ours.size(), theirs.size()) << ours.join("\n---\n").toStdString();
    for (int i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        EXPECT_EQ(ours[i].toStdString(), theirs[i].toStdString()) << "block " << i;
    return commands;
}

bool toolsPresent()
{
    for (const char* tool : {"ffmpeg", "dvdauthor", "dvdunauthor"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

} // namespace

TEST(NavCommandReferenceDisc, OurDisassemblyMatchesDvdunauthor)
{
#ifndef SOLVANE_NAV_CMD_READ_CHECK
    GTEST_SKIP() << "libdvdread is not installed";
#else
    if (!toolsPresent())
        GTEST_SKIP() << "ffmpeg, dvdauthor or dvdunauthor is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeDisc(dir.path(), kReferenceXml);
    if (HasFatalFailure())
        return;
    EXPECT_GT(compareWithDvdunauthor(dir.path()), 50);
#endif
}

namespace {

std::vector<uint64_t> preArea(const CPGCI& p)
{
    std::vector<uint64_t> out;
    for (uint16_t i = 0; i < p.mCmdt.NumPre(); ++i)
        out.push_back(NavCmd::FromBytes(p.mCmdt.mPre[i].data()));
    return out;
}
std::vector<uint64_t> postArea(const CPGCI& p)
{
    std::vector<uint64_t> out;
    for (uint16_t i = 0; i < p.mCmdt.NumPost(); ++i)
        out.push_back(NavCmd::FromBytes(p.mCmdt.mPost[i].data()));
    return out;
}

// The compiler's programs and a corpus of assembled script commands, one command area each.
std::vector<std::vector<uint64_t>> ourPrograms()
{
    std::vector<std::vector<uint64_t>> programs;
    CPGCI t16, relay, menuRelay, root, buttons, menu, title;
    t16.InstallVMGMT16Router(1, 3, 5, 1000, 2000);
    programs.push_back(preArea(t16));
    relay.InstallVMGMMovieRelay(0, 0, 3, 2);
    programs.push_back(preArea(relay));
    const uint32_t firsts[4] = {0, 5, 5, 9};
    menuRelay.InstallVMGMMenuRelay(firsts, 0, 0, 3);
    programs.push_back(preArea(menuRelay));
    const uint16_t titles[3] = {0, 0, 1}, chapters[3] = {0, 4, 0};
    root.InstallKeyRouter(2, titles, chapters);
    root.InstallVTSMRootKeyCmds(5, 6, 7);
    root.InstallRootKeyRouter(2, 0, 1, titles, chapters);
    root.InstallInlineVTSMKeyJump(0, 0, 20, 0, 0);
    root.InstallInlineVTSMKeyJump(1, 2, 21, 0, 0);
    programs.push_back(preArea(root));
    buttons.InstallInlineButtonRouter1(3, 9);
    buttons.InstallInlineVTSMButtonJump(0, 1, 4, 9, 0, 1);
    buttons.InstallInlineVTSMButtonJump(1, 4, 7, 0, 0, 5);
    buttons.InstallInlineVTSMButtonJump(2, 3, 2, 0, 0x4000 | 1 << 6, 0);
    programs.push_back(postArea(buttons));
    menu.InstallMenuPreCmd(0, 4, 1, 1, 0xA3, 1, 2, 1);
    menu.InsertMenuPreCondition(3, 2, 4, 5, 8, 1, 3);
    programs.push_back(preArea(menu));
    title.InstallVtsChapterRouterCmds(3, 0, 0, 0xC083);
    title.InsertMoviePreCondition(221, 7, 1, 6, 0, 0, 0);
    programs.push_back(preArea(title));

    // Single commands.
    std::vector<NAV_CMD> single(18);
    CPGCI::SetSystemAndLinkCmdType(single[16], 0x4000 | 1 << 6, 3, 2);
    CPGCI::SetSystemAndLinkCmdType(single[17], 0x2000 | 0x20 | 1, 4, 0);
    CPGCI::SetCmdType2(single[0], 8);
    CPGCI::SetCmdType12(single[1], 1, 2, 3, 1);
    CPGCI::SetCmdType14(single[2], 0, 2048, 3, 2);
    CPGCI::SetCmdType11(single[3], 4, 0x8000, 2, 0);
    CPGCI::SetCmdType17(single[4], 1, 2, 8, 5);
    CPGCI::SetCmdType8(single[5], 0, 3, 4);
    CPGCI::SetCmdType35(single[6], 2);
    CPGCI::SetCmdType37(single[7]);
    CPGCI::SetCmdType38(single[8]);
    CPGCI::SetCmdType39(single[9], 4, 7);
    CPGCI::SetCmdType43(single[10], 4, 5);
    CPGCI::SetCmdType5(single[11], 3);
    CPGCI::SetSystemCmdType(single[12], 0xE000 | 2 << 9 | 1 << 6 | 0x20 | 3);
    CPGCI::SetCmdType42(single[13], 3, 1);
    CPGCI::SetCmdType30(single[14], 2, 1);
    CPGCI::SetCmdType9(single[15]);
    std::vector<uint64_t> builders;
    for (const NAV_CMD& c : single)
        builders.push_back(NavCmd::FromBytes(c.data()));
    programs.push_back(builders);

    // Assembled script commands, without a mapper.
    const auto whole = [](uint32_t r) { return MakeVirtualRegIDFromParts(r, 16, 0); };
    std::vector<CAbstractScriptCmd> corpus(8);
    corpus[7].m_Type = CAbstractScriptCmd::kGPRMMode;
    corpus[7].m_Arg1 = whole(3);
    corpus[0].m_Type = CAbstractScriptCmd::kSetGPRM;
    corpus[0].m_OPType = kOpSetSwp;
    corpus[0].m_Arg1 = MakeVirtualRegIDFromParts(1, 4, 4);
    corpus[0].m_Arg2.m_ArgType = NavArgument::kGPRM;
    corpus[0].m_Arg2.m_GPRM = MakeVirtualRegIDFromParts(2, 3, 8);
    corpus[0].m_IsCompare = true;
    corpus[0].m_CompArg1 = MakeVirtualRegIDFromParts(3, 2, 2);
    corpus[0].m_CompOPType = kCompOpGreaterOrEqual;
    corpus[0].m_CompArg2.m_ArgType = NavArgument::kGPRM;
    corpus[0].m_CompArg2.m_GPRM = MakeVirtualRegIDFromParts(4, 5, 1);
    corpus[1].m_Type = CAbstractScriptCmd::kJump;
    corpus[1].m_JumpTargetKind = CAbstractScriptCmd::kTargetChapterOrEntry;
    corpus[1].m_TargetIndex = 2;
    corpus[1].m_TargetSubIndex = 4;
    corpus[1].m_IsCompare = true;
    corpus[1].m_CompArg1 = whole(0);
    corpus[1].m_CompOPType = kCompOpLess;
    corpus[1].m_CompArg2.m_ArgType = NavArgument::kImmediate;
    corpus[1].m_CompArg2.m_Immediate = 9;
    corpus[2].m_Type = CAbstractScriptCmd::kSetSystemStream;
    corpus[2].m_StreamFlags = CAbstractScriptCmd::kAudioEnabled | CAbstractScriptCmd::kSubtitleEnabled;
    corpus[2].m_AudioGPRM = whole(5);
    corpus[2].m_SubtitleGPRM = whole(6);
    corpus[3].m_Type = CAbstractScriptCmd::kGPRMMode;
    corpus[3].m_Arg1 = whole(4);
    corpus[3].m_CounterMode = true;
    corpus[4].m_Type = CAbstractScriptCmd::kResume;
    corpus[4].m_IsCompare = true;
    corpus[4].m_CompArg1 = whole(1);
    corpus[4].m_CompOPType = kCompOpBitTest;
    corpus[4].m_CompArg2.m_ArgType = NavArgument::kSPRM;
    corpus[4].m_CompArg2.m_SPRM = 8;
    corpus[5].m_Type = CAbstractScriptCmd::kExit;
    corpus[5].m_IsCompare = true;
    corpus[5].m_CompArg1 = whole(2);
    corpus[5].m_CompOPType = kCompOpNotEqual;
    corpus[5].m_CompArg2.m_ArgType = NavArgument::kSpecial;
    corpus[5].m_CompArg2.m_Special = NavArgument::kLastItem;
    corpus[6].m_Type = CAbstractScriptCmd::kJumpIndirect;
    corpus[6].m_Arg1 = whole(7);
    std::vector<uint64_t> assembled;
    for (const CAbstractScriptCmd& c : corpus) {
        CScriptCmdAssembler one(c, kNavDomainVTSM, uint8_t(assembled.size()), nullptr, 0, nullptr, 0x1234, 0);
        EXPECT_TRUE(one.IsAssembled());
        for (uint32_t i = 0; i < one.GetNumCmds(); ++i)
            assembled.push_back(one.Command(i));
    }
    programs.push_back(assembled);
    return programs;
}

// Replaces the first occurrence of a byte run in a file.
bool patchFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray all = file.readAll();
    const qsizetype at = all.indexOf(from);
    if (at < 0 || all.indexOf(from, at + 1) >= 0)
        return false;
    all.replace(at, to.size(), to);
    file.seek(0);
    return file.write(all) == all.size();
}

QByteArray bytesOf(const std::vector<uint64_t>& commands)
{
    QByteArray out;
    for (uint64_t w : commands)
        for (uint8_t b : NavCmd::ToBytes(w))
            out.append(char(b));
    return out;
}

} // namespace

// The compiler's own programs and assembled commands on a disc: dvdauthor lays out video manager
// menus whose post areas hold placeholders of the right lengths, the placeholders are overwritten
// with our commands, and dvdunauthor must read every area as our disassembler does.
TEST(NavCommandReferenceDisc, OurProgramsReadAsDvdunauthorReadsThem)
{
#ifndef SOLVANE_NAV_CMD_READ_CHECK
    GTEST_SKIP() << "libdvdread is not installed";
#else
    if (!toolsPresent())
        GTEST_SKIP() << "ffmpeg, dvdauthor or dvdunauthor is not installed";
    const std::vector<std::vector<uint64_t>> programs = ourPrograms();
    QByteArray xml = "<dvdauthor dest=\"out\"><vmgm><menus><video format=\"ntsc\"/>";
    std::vector<std::vector<uint64_t>> placeholders;
    for (size_t i = 0; i < programs.size(); ++i) {
        ASSERT_LE(programs[i].size(), 128u);
        xml += i == 0 ? "<pgc entry=\"title\"><post>" : "<pgc><post>";
        std::vector<uint64_t> holder;
        for (size_t k = 0; k < programs[i].size(); ++k) {
            const uint16_t value = uint16_t(1000 * (i + 1) + k);
            xml += "g0=" + QByteArray::number(value) + ";";
            holder.push_back(NavCmd::Encode(NavCmd::kSet, {{NavCmd::kSrcImm, 1}, {NavCmd::kSetOp, 1}, {NavCmd::kSrc, value}}));
        }
        xml += "</post></pgc>";
        placeholders.push_back(holder);
    }
    xml += "</menus></vmgm><titleset><titles><pgc><vob file=\"m.mpg\"/></pgc></titles></titleset></dvdauthor>";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeDisc(dir.path(), xml);
    if (HasFatalFailure())
        return;
    for (const char* name : {"out/VIDEO_TS/VIDEO_TS.IFO", "out/VIDEO_TS/VIDEO_TS.BUP"})
        for (size_t i = 0; i < programs.size(); ++i)
            ASSERT_TRUE(patchFile(dir.filePath(name), bytesOf(placeholders[i]), bytesOf(programs[i])))
                << name << " program " << i;
    size_t total = 0;
    for (const auto& p : programs)
        total += p.size();
    EXPECT_GE(compareWithDvdunauthor(dir.path()), int(total));
#endif
}
