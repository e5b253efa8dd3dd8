// The structural disc check itself: a sound disc built from a short movie passes it, and each kind of
// fault it is there to catch, written by hand into a copy of that disc (an address table entry off its
// navigation pack, a cell time that is not the span of its VOBUs, a time map entry at the wrong VOBU, a
// navigation pack whose own block, times, end address or cell id disagree, a subpicture unit that arrives
// after its time, a cell whose last VOBU holds no video, a VOB whose video ends without a sequence end
// code), fails it with its own line.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"

#include "Compiler/CCompileController.h"

#include <QDirIterator>

#include <functional>

using namespace CompilerTest;

namespace {

uint32_t get(const QByteArray& b, qsizetype at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uint8_t(b.at(at + i));
    return v;
}

void put(QByteArray& b, qsizetype at, int bytes, uint32_t v)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[at + i] = char(v & 0xFF);
}

// The tables of VTS_01_0.IFO and the navigation packs of VTS_01_1.VOB a fault is written into.
struct TitleSet {
    QByteArray ifo, vob;

    qsizetype table(qsizetype pointer) const { return qsizetype(get(ifo, pointer, 4)) * 2048; }
    qsizetype cadt() const { return table(0xE0); }
    qsizetype admap() const { return table(0xE4); }
    qsizetype tmap() const { return table(0xD4) + get(ifo, table(0xD4) + 8, 4); }
    qsizetype firstPGC() const { return table(0xCC) + get(ifo, table(0xCC) + 12, 4); }
    qsizetype firstCell() const { return firstPGC() + get(ifo, firstPGC() + 0xE8, 2); }
    // The first sector of the first cell's last VOBU.
    uint32_t firstCellLastVobu() const { return get(ifo, firstCell() + 16, 4); }
    uint32_t vobu(int n) const { return get(ifo, admap() + 4 + 4 * n, 4); }
    // The PCI and DSI data of the navigation pack at the block.
    qsizetype pci(uint32_t block) const { return qsizetype(block) * 2048 + 0x2D; }
    qsizetype dsi(uint32_t block) const { return qsizetype(block) * 2048 + 0x407; }
    // The first pack of private stream 1 with a PTS from the block on: its PES packet.
    qsizetype privatePES(uint32_t from) const
    {
        for (qsizetype at = qsizetype(from) * 2048; at + 2048 <= vob.size(); at += 2048) {
            const qsizetype pes = at + 14 + (uint8_t(vob.at(at + 13)) & 7);
            if (get(vob, pes, 4) == 0x000001BDu && (uint8_t(vob.at(pes + 7)) & 0x80))
                return pes;
        }
        return -1;
    }
};

struct Fault {
    const char* what;
    std::function<void(TitleSet&)> write;
    QString expected; // part of the check's line for it
};

QString runCheck(const QString& folder, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(builtDiscTool(QStringLiteral("SolvaneDiscStructureCheck")), {folder});
    EXPECT_TRUE(process.waitForFinished(60000));
    *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAll());
}

class DiscStructureCheck : public MediaBuildFixture {};

} // namespace

TEST_F(DiscStructureCheck, ASoundDiscPassesAndEachFaultWrittenIntoItFailsWithItsLine)
{
    ASSERT_FALSE(builtDiscTool(QStringLiteral("SolvaneDiscStructureCheck")).isEmpty());
    // 4 s of NTSC video in GOPs of half a second, two chapters: a VOBU a GOP, two cells, a time map.
    QTemporaryDir media;
    const QString m2v = media.filePath(QStringLiteral("movie.m2v"));
    const QString ac3 = media.filePath(QStringLiteral("tone.ac3"));
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                                 "-frames:v", "120", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop",
                                 "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k",
                                 "-aspect", "4:3", "-f", "mpeg2video", m2v.toStdString()}),
              0);
    ASSERT_EQ(MuxerTest::makeTestTone(ac3.toStdString(), 440, "4.004", "ac3", {"-b:a", "192k"}), 0);
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 2, 1, 27027000ull * 2);
    attachMovieFiles(project, track, m2v, ac3);
    project.addTitleSet({track});
    QTemporaryDir built;
    {
        CCompileController controller(&project, built.path(), nullptr, 0, 0);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    const QString videoTS = built.filePath(QStringLiteral("VIDEO_TS"));
    TitleSet sound;
    for (auto [name, bytes] : {std::pair{"VTS_01_0.IFO", &sound.ifo}, {"VTS_01_1.VOB", &sound.vob}}) {
        QFile file(videoTS + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        *bytes = file.readAll();
    }
    // The layout the faults are written into: a VOBU a GOP at least, the navigation packet headers where they
    // stand in every navigation pack, and a time map of at least two entries.
    const uint32_t vobus = (get(sound.ifo, sound.admap(), 4) - 3) / 4;
    ASSERT_GE(vobus, 8u);
    for (int n = 0; n < int(vobus); ++n) {
        ASSERT_EQ(get(sound.vob, qsizetype(sound.vobu(n)) * 2048 + 0x26, 4), 0x000001BFu) << n;
        ASSERT_EQ(get(sound.vob, qsizetype(sound.vobu(n)) * 2048 + 0x400, 4), 0x000001BFu) << n;
    }
    ASSERT_GE(get(sound.ifo, sound.tmap() + 2, 2), 2u);

    int exitCode = -1;
    const QString clean = runCheck(built.path(), &exitCode);
    EXPECT_EQ(exitCode, 0) << clean.toStdString();
    EXPECT_TRUE(clean.contains(QStringLiteral("checked sets 3 packs"))) << clean.toStdString();

    const Fault faults[] = {
        {"a cell address entry off its navigation pack",
         [](TitleSet& t) { put(t.ifo, t.cadt() + 8 + 4, 4, get(t.ifo, t.cadt() + 8 + 4, 4) + 1); },
         QStringLiteral("cell address table entry 1 (VOB 1 cell 1, blocks 1-")},
        {"a VOBU address map entry off its navigation pack",
         [](TitleSet& t) { put(t.ifo, t.admap() + 8, 4, t.vobu(1) + 1); },
         QStringLiteral("VOBU address map entry 2: block %1 is no navigation pack")},
        {"a cell that holds VOBUs with playback time 0",
         [](TitleSet& t) {
             put(t.ifo, t.firstCell() + 4, 3, 0);
             t.ifo[t.firstCell() + 7] = char(t.ifo[t.firstCell() + 7] & 0xC0); // the rate bits stay
         },
         QStringLiteral("): playback time 0 for ")},
        {"a cell time an hour longer than its VOBUs",
         [](TitleSet& t) { t.ifo[t.firstCell() + 4] = char(0x01); },
         QStringLiteral(": playback time 36")},
        {"a time map entry off a navigation pack",
         [](TitleSet& t) { put(t.ifo, t.tmap() + 4, 4, t.vobu(2) + 1); },
         QStringLiteral("time map 1 entry 1: block %1 is no navigation pack")},
        {"a time map entry at a VOBU that plays at another time",
         [](TitleSet& t) { put(t.ifo, t.tmap() + 8, 4, t.vobu(0)); },
         QStringLiteral("time map 1 entry 2 (180000 ticks): the VOBU at block 0 plays from 0 to")},
        {"a VOBU that ends before it starts",
         [](TitleSet& t) { put(t.vob, t.pci(t.vobu(1)) + 16, 4, get(t.vob, t.pci(t.vobu(1)) + 12, 4) - 1); },
         QStringLiteral("VOBU at block %2 ends (")},
        {"an end address that does not reach the next navigation pack",
         [](TitleSet& t) { put(t.vob, t.dsi(0) + 8, 4, get(t.vob, t.dsi(0) + 8, 4) - 1); },
         QStringLiteral("VOBU at block 0: its end address")},
        {"a navigation pack of another cell inside a cell",
         [](TitleSet& t) { t.vob[t.dsi(t.vobu(1)) + 27] = char(9); },
         QStringLiteral("the VOBU at block %2 is VOB 1 cell 9")},
        {"an interleaved unit whose end address does not end it",
         [](TitleSet& t) { put(t.vob, t.dsi(0) + 0x20, 2, 0x6000); }, // interleaved, unit start; end address 0
         QStringLiteral("interleaved VOBU at block 0 (VOB 1 cell 1): its unit's end address 0 ends the unit at 0, "
                        "the unit ends at %4")},
        {"the last interleaved unit of a VOB that names a next unit",
         [](TitleSet& t) {
             put(t.vob, t.dsi(0) + 0x20, 2, 0x6000);
             put(t.vob, t.dsi(0) + 0x22, 4, t.vobu(1) - 1);
             put(t.vob, t.dsi(0) + 0x26, 4, t.vobu(1));
         },
         QStringLiteral("interleaved VOBU at block 0 (VOB 1 cell 1): the last unit of its VOB names a next unit (%2)")},
        {"a subpicture unit that arrives after its time",
         [](TitleSet& t) {
             // An audio pack of the second VOBU on made the first pack of a subpicture unit due at 0.
             const qsizetype pes = t.privatePES(t.vobu(2));
             ASSERT_GT(pes, 0);
             t.vob[pes + 9 + uint8_t(t.vob.at(pes + 8))] = char(0x20);
             const char zero[5] = {char((uint8_t(t.vob.at(pes + 9)) & 0xF0) | 1), 0, 1, 0, 1};
             for (int i = 0; i < 5; ++i)
                 t.vob[pes + 9 + i] = zero[i];
         },
         QStringLiteral("the subpicture unit of stream 1 at block ")},
        {"a cell whose last VOBU holds no video",
         [](TitleSet& t) {
             // The video packets of the first cell's last VOBU become padding packets of the same length.
             int changed = 0;
             for (qsizetype at = qsizetype(t.firstCellLastVobu()) * 2048; at + 2048 <= t.vob.size(); at += 2048) {
                 const qsizetype pes = at + 14 + (uint8_t(t.vob.at(at + 13)) & 7);
                 if (get(t.vob, pes, 4) == 0x000001BBu && at != qsizetype(t.firstCellLastVobu()) * 2048)
                     break;
                 if (get(t.vob, pes, 4) == 0x000001E0u) {
                     t.vob[pes + 3] = char(0xBE);
                     ++changed;
                 }
             }
             ASSERT_GT(changed, 0);
         },
         QStringLiteral("title PGC 1 cell 1 (VOB 1 cell 1, blocks 0-%5): its last VOBU (block %6) holds no video")},
        {"a VOB whose video ends without a sequence end code",
         [](TitleSet& t) {
             const qsizetype code = t.vob.lastIndexOf(QByteArray("\x00\x00\x01\xB7", 4));
             ASSERT_GT(code, 0);
             t.vob[code + 3] = char(0x00);
         },
         QStringLiteral("the video of VOB 1 ends at block %7 without a sequence end code")},
        {"a navigation pack that names another block",
         [](TitleSet& t) { put(t.vob, t.pci(t.vobu(1)), 4, t.vobu(1) + 5); },
         QStringLiteral("navigation pack at block %2 names block %3 (PCI)")},
    };
    for (const Fault& fault : faults) {
        TitleSet broken = sound;
        fault.write(broken);
        QTemporaryDir copy;
        const QString target = copy.filePath(QStringLiteral("VIDEO_TS"));
        ASSERT_TRUE(QDir().mkpath(target));
        for (const QFileInfo& file : QDir(videoTS).entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::copy(file.filePath(), target + QLatin1Char('/') + file.fileName()));
        for (auto [name, bytes] : {std::pair{"VTS_01_0.IFO", &broken.ifo}, {"VTS_01_1.VOB", &broken.vob}}) {
            QFile file(target + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name;
            ASSERT_EQ(file.write(*bytes), bytes->size());
        }
        const QString line = QString(fault.expected)
                                 .replace(QStringLiteral("%1"), QString::number(sound.vobu(fault.expected.contains(QLatin1String("time map")) ? 2 : 1) + 1))
                                 .replace(QStringLiteral("%2"), QString::number(sound.vobu(1)))
                                 .replace(QStringLiteral("%3"), QString::number(sound.vobu(1) + 5))
                                 .replace(QStringLiteral("%4"), QString::number(sound.vobu(1) - 1))
                                 .replace(QStringLiteral("%5"), QString::number(get(sound.ifo, sound.firstCell() + 20, 4)))
                                 .replace(QStringLiteral("%6"), QString::number(sound.firstCellLastVobu()))
                                 .replace(QStringLiteral("%7"), QString::number(sound.vob.lastIndexOf(QByteArray("\x00\x00\x01\xB7", 4)) / 2048));
        const QString said = runCheck(copy.path(), &exitCode);
        EXPECT_EQ(exitCode, 1) << fault.what << "\n" << said.toStdString();
        EXPECT_TRUE(said.contains(line)) << fault.what << ": no line with \"" << line.toStdString() << "\"\n"
                                         << said.toStdString();
    }
}
