// The command decoder against an independent one: dvdauthor makes a small disc with menus, buttons,
// jumps, register arithmetic and compares; libdvdread reads its commands; our disassembler must
// print every command area exactly as dvdunauthor prints it (relative indentation included).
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

} // namespace

TEST(NavCommandReferenceDisc, OurDisassemblyMatchesDvdunauthor)
{
#ifndef SOLVANE_NAV_CMD_READ_CHECK
    GTEST_SKIP() << "libdvdread is not installed";
#else
    for (const char* tool : {"ffmpeg", "dvdauthor", "dvdunauthor"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString log;
    ASSERT_TRUE(run("ffmpeg",
                    {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=1",
                     "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1", "-target", "ntsc-dvd", "-aspect", "4:3",
                     "m.mpg"},
                    dir.path(), &log))
        << log.toStdString();
    {
        QFile xml(dir.filePath("ref.xml"));
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(kReferenceXml);
    }
    ASSERT_TRUE(run("dvdauthor", {"-x", "ref.xml"}, dir.path(), &log)) << log.toStdString();
    QDir(dir.path()).mkdir("un");
    const QString unDir = dir.filePath("un");
    ASSERT_TRUE(run("dvdunauthor", {dir.filePath("out")}, unDir, &log)) << log.toStdString();
    QString listing;
    ASSERT_TRUE(run(SOLVANE_NAV_CMD_READ_CHECK, {dir.filePath("out")}, dir.path(), &listing)) << listing.toStdString();

    // dvdunauthor's command blocks, in the order of the disc's PGCs.
    QFile xml(QDir(unDir).filePath("dvdauthor.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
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

    // Ours: libdvdread's commands, each area through our disassembler.
    QStringList ours;
    int commands = 0;
    {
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
                continue; // cell commands: the reference has none; libdvdread's notices
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i)
                bytes[i] = uint8_t(parts[i + 1].toUInt(nullptr, 16));
            (parts[0] == "pre" ? pre : post).push_back(NavCmd::FromBytes(bytes));
            ++commands;
        }
        flush();
    }
    EXPECT_GT(commands, 50);
    ASSERT_EQ(ours.size(), theirs.size()) << ours.join("\n---\n").toStdString();
    for (int i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i].toStdString(), theirs[i].toStdString()) << "block " << i;
#endif
}
