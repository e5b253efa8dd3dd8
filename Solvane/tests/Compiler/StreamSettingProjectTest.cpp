// Stream settings of an open project reach the disc as the author made them: a title with eight
// audio streams and 32 subtitle streams, menus whose buttons play it (one button per setting of a
// table: each audio stream, each subtitle stream shown and hidden, each angle, and combinations),
// scripts that set streams and then play it, and stream settings for the disc's first play. The
// built disc's SetSTN commands, read by libdvdread, carry exactly the table's settings; libdvdnav,
// starting at first play and activating each button, plays the title with the audio stream,
// subtitle stream, subtitle display and angle that the first play and the buttons set.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDStreamSetting.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <algorithm>

using namespace CompilerTest;

namespace {

// One setting of the table, in the model's numbers: 0 leaves a stream as it is, n selects audio or
// subtitle stream n − 1 and angle n. A script row sets the streams with a script command and then
// plays the title; a button row sets them on the button.
struct Row {
    bool script;
    uint32_t audio, subtitle;
    bool display;
    uint32_t angle;

    DVDStreamSelection selection() const { return DVDStreamSelection::fromModel(audio, subtitle, display, angle); }
};

std::vector<Row> settingRows()
{
    std::vector<Row> rows;
    for (uint32_t a = 1; a <= 8; ++a)
        rows.push_back({false, a, 0, false, 0});
    for (uint32_t s = 1; s <= 32; ++s)
        for (const bool on : {true, false})
            rows.push_back({false, 0, s, on, 0});
    for (uint32_t g = 1; g <= 9; ++g)
        rows.push_back({false, 0, 0, false, g});
    const Row combinations[] = {{false, 3, 5, true, 2},  {false, 8, 32, false, 9}, {false, 1, 1, true, 1},
                                {false, 5, 0, false, 4}, {false, 0, 17, true, 6},  {false, 2, 9, false, 0},
                                {true, 1, 0, false, 0},  {true, 8, 0, false, 0},   {true, 0, 1, true, 0},
                                {true, 0, 32, false, 0}, {true, 0, 0, false, 1},   {true, 0, 0, false, 9},
                                {true, 4, 12, true, 3}};
    rows.insert(rows.end(), std::begin(combinations), std::end(combinations));
    return rows;
}

// What the disc's first play sets: audio stream 3, subtitle stream 6 shown, angle 2.
constexpr Row kFirstPlay = {false, 4, 7, true, 2};

// Menus of 30 buttons: 29 settings, and button 30 leads to the next menu.
constexpr int kButtonsPerMenu = 30;
constexpr int kRowsPerMenu = kButtonsPerMenu - 1;

QRect buttonBox(int i)
{
    return QRect(30 + (i % 6) * 115, 40 + (i / 6) * 85, 90, 60);
}

// The player's streams after a setting: what it sets replaces, what it leaves stays.
DVDStreamSelection after(DVDStreamSelection state, const DVDStreamSelection& s)
{
    if (s.setAudio) {
        state.setAudio = true;
        state.audio = s.audio;
    }
    if (s.setSubpicture) {
        state.setSubpicture = true;
        state.subpicture = s.subpicture;
        state.display = s.display;
    }
    if (s.setAngle) {
        state.setAngle = true;
        state.angle = s.angle;
    }
    return state;
}

QString streamsLine(const DVDStreamSelection& s)
{
    return QStringLiteral("streams audio=%1 subtitle=%2 shown=%3 angle=%4")
        .arg(s.audio)
        .arg(s.subpicture)
        .arg(s.display ? 1 : 0)
        .arg(s.angle);
}

QString operands(uint8_t a, uint8_t s, uint8_t g)
{
    return QStringLiteral("%1 %2 %3")
        .arg(uint(a), 2, 16, QLatin1Char('0'))
        .arg(uint(s), 2, 16, QLatin1Char('0'))
        .arg(uint(g), 2, 16, QLatin1Char('0'));
}

// The disc: NTSC; one 2-second title with eight AC-3 streams and 32 subtitle streams (each with a
// subtitle over its first 1.5 s); its end and its menu key go to the first menu. Still menus of 30
// buttons each hold the table's rows in order, a button row playing the title with its setting, a
// script row running a script of two commands (set the streams, play the title). The disc starts
// at the first menu with the first-play setting.
struct StreamDisc {
    StreamDisc()
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();

        const QString backgroundPath = dir.filePath(QStringLiteral("background.png"));
        ToolRun made = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                             "color=c=0x2060C0:size=720x480", "-frames:v", "1",
                                                             backgroundPath});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        const DVDOID background = importAsset(p, backgroundPath);
        QImage picture(720, 480, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            for (int i = 0; i < kButtonsPerMenu; ++i)
                painter.fillRect(buttonBox(i), Qt::black);
        }
        EXPECT_TRUE(picture.save(dir.filePath(QStringLiteral("overlay.png"))));
        const DVDOID overlay = importAsset(p, dir.filePath(QStringLiteral("overlay.png")));

        const DVDOID video = importVideo(p, dir, QStringLiteral("testsrc"), QStringLiteral("720x480"),
                                         QStringLiteral("30000/1001"), QStringLiteral("60"), QStringLiteral("15"));
        const DVDOID tone = importTone(p, dir, 2);

        DVDTrackInterface trackOf(p);
        DVDStreamInterface streamOf(p);
        track = newMovieTrack(p, QStringLiteral("Streams"), video);
        QImage text(200, 40, QImage::Format_ARGB32);
        text.fill(Qt::transparent);
        {
            QPainter painter(&text);
            painter.fillRect(QRect(10, 10, 180, 20), Qt::white);
        }
        const QString textPath = dir.filePath(QStringLiteral("subtitle.png"));
        EXPECT_TRUE(text.save(textPath));
        for (uint32_t a = 0; a < 8; ++a)
            EXPECT_TRUE(isValidOID(streamOf.newStreamClipAt(trackOf.getTrackAudioStreamID(track, a), tone, 0)));
        for (uint32_t s = 0; s < 32; ++s) {
            const DVDOID clip = streamOf.newStreamClipAt(trackOf.getTrackSubtitleStreamID(track, s), 0, 0,
                                                         second * 3 / 2);
            endTurn();
            const DVDOID look = DVDClipInterface(p).getClipSubtitlePropID(clip);
            EXPECT_TRUE(isValidOID(look)) << s;
            DVDSubtitlePropInterface(p).setSubPropBitmapFileName(look, textPath);
        }
        endTurn();

        const std::vector<Row> table = settingRows();
        const int numMenus = int((table.size() + kRowsPerMenu - 1) / kRowsPerMenu);
        DVDMenuInterface menuOf(p);
        DVDButtonInterface buttonOf(p);
        DVDScriptInterface scriptOf(p);
        DVDScriptCmdInterface commandOf(p);
        for (int m = 0; m < numMenus; ++m) {
            menus.push_back(disc.newMenu(~0u));
            endTurn();
            menuOf.setMenuVideoAssetID(menus[m], background, 0);
            menuOf.setMenuSubpictureAssetID(menus[m], overlay, 0);
        }
        for (int m = 0; m < numMenus; ++m) {
            const int first = m * kRowsPerMenu;
            const int count = std::min<int>(kRowsPerMenu, int(table.size()) - first);
            for (int b = 0; b <= count; ++b) {
                const DVDOID button = menuOf.newMenuButton(menus[m], -1);
                endTurn();
                buttonOf.setButtonRect(button, QRectF(buttonBox(b == count ? kButtonsPerMenu - 1 : b)));
                if (b == count) { // the way on to the next menu
                    buttonOf.setButtonTarget(button, menus[(m + 1) % numMenus]);
                    continue;
                }
                const Row& row = table[size_t(first + b)];
                if (!row.script) {
                    buttonOf.setSetAudioStreamTo(button, uint16_t(row.audio));
                    buttonOf.setSetSubtitleStreamTo(button, uint16_t(row.subtitle));
                    buttonOf.setSetSubtitleOnOff(button, row.display);
                    buttonOf.setSetAngleTo(button, uint16_t(row.angle));
                    buttonOf.setButtonTarget(button, track);
                    continue;
                }
                const DVDOID script = disc.newScript(~0u);
                endTurn();
                const DVDOID streams = scriptOf.getScriptCommandID(script, 0);
                commandOf.setScriptCmdType(streams, DVDScriptCommand::kSetSystemStream);
                commandOf.setScriptCmdSytemImmediate(streams, true);
                commandOf.setScriptCmdAudioEnabled(streams, row.audio != 0);
                commandOf.setScriptCmdSubtitleEnabled(streams, row.subtitle != 0);
                commandOf.setScriptCmdAngleEnabled(streams, row.angle != 0);
                if (row.audio)
                    commandOf.setScriptCmdAudioValue(streams, uint16_t(row.audio - 1));
                if (row.subtitle) {
                    commandOf.setScriptCmdSubtitleStream(streams, uint16_t(row.subtitle - 1));
                    commandOf.setScriptCmdSubtitleVisible(streams, row.display);
                }
                if (row.angle)
                    commandOf.setScriptCmdAngleValue(streams, uint16_t(row.angle - 1));
                const DVDOID jump = scriptOf.newScriptCommand(script, -1);
                commandOf.setScriptCmdType(jump, DVDScriptCommand::kJump);
                commandOf.setScriptCmdJumpTarget(jump, track);
                endTurn();
                buttonOf.setButtonTarget(button, script);
            }
            endTurn();
        }
        trackOf.setTrackEndTarget(track, menus[0]);
        trackOf.setTrackMenuTarget(track, menus[0]);
        disc.setDiskStartupAction(menus[0]);
        f.disk->setSetAudioStreamTo(uint16_t(kFirstPlay.audio));
        f.disk->setSetSubtitleStreamTo(uint16_t(kFirstPlay.subtitle));
        f.disk->setSetSubtitleOnOffWithValue(kFirstPlay.display);
        f.disk->setSetAngleToWithAngleStream(uint16_t(kFirstPlay.angle));
        endTurn();
    }

    DiscFixture f;
    QTemporaryDir dir;
    DVDOID track = 0;
    std::vector<DVDOID> menus;
};

class StreamSettingProject : public MediaBuildFixture {};

} // namespace

TEST_F(StreamSettingProject, ButtonScriptAndFirstPlaySettingsReachTheDiscAsMade)
{
    StreamDisc disc;
    const std::vector<Row> table = settingRows();
    DVDProjectCompileSource source(disc.f.project);

    // The model hands the compiler each setting in the stream-setting word.
    onWorker([&] {
        EXPECT_EQ(source.getDiskInitialStreamSettings(), DVDStreamSettingWord::of(kFirstPlay.selection()));
        EXPECT_EQ(source.getDiskInitialStreamSettings().bits(), 0xE2E6);
    });

    QTemporaryDir target;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(target.path() + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) << buildLog().toStdString();

#ifdef SOLVANE_NAV_CMD_READ_CHECK
    // libdvdread: the disc's SetSTN commands are the table's settings and the first play's, each
    // with its operands, and nothing else (no SetSTN that sets nothing).
    {
        const ToolRun read = runMerged(QStringLiteral(SOLVANE_NAV_CMD_READ_CHECK), {target.path()});
        ASSERT_EQ(read.exitCode, 0) << read.output.toStdString();
        QStringList found, expected;
        for (const QString& line : read.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList bytes = line.split(QLatin1Char(' '));
            if (bytes.size() == 9 && bytes[1] == QLatin1String("51"))
                found << bytes.mid(4, 3).join(QLatin1Char(' '));
        }
        for (const Row& row : table) {
            const DVDStreamSelection s = row.selection();
            expected << operands(s.audioByte(), s.subpictureByte(), s.angleByte());
        }
        const DVDStreamSelection fp = kFirstPlay.selection();
        expected << operands(fp.audioByte(), fp.subpictureByte(), fp.angleByte());
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << read.output.toStdString();
    }
#endif

#ifdef SOLVANE_DVDNAV_PLAY
    // libdvdnav: from first play, through each menu, every row's button plays the title with the
    // streams set so far; the menu key goes back to the first menu between rows.
    const int numMenus = int(disc.menus.size());
    for (int m = 0; m < numMenus; ++m) {
        const int first = m * kRowsPerMenu;
        const int count = std::min<int>(kRowsPerMenu, int(table.size()) - first);
        QStringList keys;
        DVDStreamSelection state = kFirstPlay.selection();
        QStringList expected;
        for (int b = 0; b < count; ++b) {
            for (int k = 0; k < m; ++k)
                keys << QStringLiteral("activate:%1").arg(kButtonsPerMenu);
            keys << QStringLiteral("activate:%1").arg(b + 1) << QStringLiteral("menu");
            state = after(state, table[size_t(first + b)].selection());
            expected << streamsLine(state);
        }
        keys.removeLast();
        SCOPED_TRACE(m);
        const ToolRun played =
            runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {"--streams", "--keys", keys.join(QLatin1Char(',')), target.path()});
        ASSERT_EQ(played.exitCode, 0) << played.output.toStdString();
        QStringList reported;
        for (const QString& line : played.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("streams ")))
                reported << line.trimmed();
        EXPECT_EQ(reported, expected) << played.output.toStdString();
    }
#endif
}
