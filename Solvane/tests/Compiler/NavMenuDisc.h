// The navigation disc of an open project, shared by the compiler's menu navigation tests and the
// simulator's walk: a disc made through the adapters with one still menu of six buttons in two
// columns and three rows (each going to a title, a chapter or the menu itself, a time-out and a
// go-up target) and three short titles of two chapters that come back to the menu.
#pragma once

#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <vector>

namespace NavMenuFixture {

using namespace CompilerTest;

inline constexpr uint32_t kChapterAndCell = 3;

inline const QColor kBackground(0x20, 0x60, 0xC0);

// Button i (0-5) sits in column i % 2 and row i / 2.
inline QRect buttonBox(int i)
{
    return QRect(100 + (i % 2) * 320, 100 + (i / 2) * 120, 200, 60);
}

// The buttons' neighbours (1-based, a button at an edge keeps itself): up, down, left, right.
inline constexpr int kNeighbours[6][4] = {{1, 3, 1, 2}, {2, 4, 1, 2}, {1, 5, 3, 4}, {2, 6, 3, 4}, {3, 5, 5, 6}, {4, 6, 5, 6}};

// The disc: NTSC; a still menu over a plain background with an overlay of six black boxes on white
// and six buttons over them: 1-3 play titles 1-3, 4 and 5 the second chapters of titles 1 and 2,
// 6 the menu again (each title is a title set of its own). The menu times out after 2 s into title 3; its go-up target is title 2. Each
// title is 2 s with a chapter at 1 s; its end and its menu key go back to the menu, which is also
// where the disc starts. The last chapter's end goes back to the menu as well, unless the title's own
// end action is to be the only one.
struct NavMenuDisc {
    explicit NavMenuDisc(bool lastChapterEnds = true)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        second = disc.getDVDTimePerSecond();

        const QString backgroundPath = dir.filePath(QStringLiteral("background.png"));
        ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("color=c=0x%1:size=720x480").arg(kBackground.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')),
             "-frames:v", "1", backgroundPath});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        background = import(backgroundPath);

        QImage picture(720, 480, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            for (int i = 0; i < 6; ++i)
                painter.fillRect(buttonBox(i), Qt::black);
        }
        EXPECT_TRUE(picture.save(dir.filePath(QStringLiteral("overlay.png"))));
        overlay = import(dir.filePath(QStringLiteral("overlay.png")));

        const QString videoPath = dir.filePath(QStringLiteral("title.m2v"));
        made = runMerged(QStringLiteral("ffmpeg"),
                         {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                          "-frames:v", "60", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop",
                          "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k",
                          "-aspect", "4:3", "-f", "mpeg2video", videoPath});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        video = import(videoPath);

        DVDTrackInterface trackOf(p);
        for (int t = 0; t < 3; ++t) {
            const DVDOID track = disc.createTrack();
            trackOf.createEmptyStreamsForTrack(track);
            disc.addCreatedTrack(track, ~0u);
            trackOf.setTrackName(track, QStringLiteral("Title %1").arg(t + 1));
            trackOf.PopulateTrackWithVideoAsset(track, video, true, false);
            endTurn();
            chapters.push_back(trackOf.newTrackMarkerAt(track, second, kChapterAndCell));
            EXPECT_TRUE(isValidOID(chapters.back()));
            endTurn();
            tracks.push_back(track);
        }

        menu = disc.newMenu(~0u);
        endTurn();
        DVDMenuInterface menus(p);
        DVDButtonInterface buttonOf(p);
        for (int i = 0; i < 6; ++i) {
            buttons.push_back(menus.newMenuButton(menu, -1));
            endTurn();
        }
        const DVDOID targets[6] = {tracks[0], tracks[1], tracks[2], chapters[0], chapters[1], menu};
        for (int i = 0; i < 6; ++i) {
            buttonOf.setButtonRect(buttons[i], QRectF(buttonBox(i)));
            buttonOf.setButtonTarget(buttons[i], targets[i]);
            buttonOf.setButtonUp(buttons[i], buttons[kNeighbours[i][0] - 1]);
            buttonOf.setButtonDown(buttons[i], buttons[kNeighbours[i][1] - 1]);
            buttonOf.setButtonLeft(buttons[i], buttons[kNeighbours[i][2] - 1]);
            buttonOf.setButtonRight(buttons[i], buttons[kNeighbours[i][3] - 1]);
        }
        menus.setMenuVideoAssetID(menu, background, 0);
        menus.setMenuSubpictureAssetID(menu, overlay, 0);
        menus.setMenuTimeoutTarget(menu, tracks[2]);
        menus.setMenuTimeoutValue(menu, 2);
        menus.setMenuPlaybackEndState(menu, int32_t(DVDMenu::kEndTimeout));
        menus.setMenuGoUpTarget(menu, tracks[1]);
        endTurn();

        DVDMarkerInterface markerOf(p);
        for (const DVDOID track : tracks) {
            trackOf.setTrackEndTarget(track, menu);
            trackOf.setTrackMenuTarget(track, menu);
            if (lastChapterEnds)
                markerOf.setMarkerEndTarget(trackOf.getTrackChapterMarkerArray(track).back(), menu);
        }
        disc.setDiskStartupAction(menu);
        endTurn();
    }

    DVDOID import(const QString& path) { return importAsset(*f.project, path); }

    DiscFixture f;
    QTemporaryDir dir;
    uint64_t second = 0;
    DVDOID background = 0, overlay = 0, video = 0, menu = 0;
    std::vector<DVDOID> tracks, chapters, buttons;
};

// The title ends in itself, and its pre-script counts the title's starts in general register 1: from the
// leaveAt-th start on it jumps to leaveTo, before that it lets the title play. A player that runs the
// pre-script on every start of the title leaves it after leaveAt - 1 plays; the pre-script.
inline DVDOID selfEndingTitle(NavMenuDisc& disc, DVDOID track, uint16_t leaveAt, DVDOID leaveTo)
{
    DVDProject& p = *disc.f.project;
    const DVDOID counter = DVDRegisterInterface(p).getOIDofRegisterCell(1, 0);
    DVDScriptInterface scriptOf(p);
    DVDScriptCmdInterface commandOf(p);
    const DVDOID script = DVDDiskInterface(p).newScript(~0u);
    endTurn();
    const DVDOID count = scriptOf.getScriptCommandID(script, 0);
    commandOf.setScriptCmdType(count, DVDScriptCommand::kSetGPRM);
    commandOf.setScriptCmdOPType(count, kOpSetAdd);
    commandOf.setScriptCmdArg1(count, counter);
    commandOf.setScriptCmdArg2Type(count, DVDScriptCommand::kArgImmediate);
    commandOf.setScriptCmdArg2ImmediateValue(count, 1);
    const DVDOID leave = scriptOf.newScriptCommand(script, -1);
    endTurn();
    commandOf.setScriptCmdType(leave, DVDScriptCommand::kJump);
    commandOf.setScriptCmdJumpTarget(leave, leaveTo);
    commandOf.setScriptCmdIsCompare(leave, true);
    commandOf.setScriptCmdCompArg1(leave, counter);
    commandOf.setScriptCmdCompOPType(leave, kCompOpGreaterOrEqual);
    commandOf.setScriptCmdCompArg2Type(leave, DVDScriptCommand::kArgImmediate);
    commandOf.setScriptCmdCompArg2ImmediateValue(leave, leaveAt);
    const DVDOID play = scriptOf.newScriptCommand(script, -1);
    endTurn();
    commandOf.setScriptCmdType(play, DVDScriptCommand::kExitPreScript);
    DVDTrackInterface tracks(p);
    tracks.setTrackPreScriptTarget(track, script);
    tracks.setTrackEndTarget(track, track);
    endTurn();
    return script;
}

} // namespace NavMenuFixture
