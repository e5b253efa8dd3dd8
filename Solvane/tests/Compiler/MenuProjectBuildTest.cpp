// Menus of an open project: a disc made through the adapters with one still menu (a background
// picture made by ffmpeg, an overlay picture with two button boxes, two buttons) answers the menu
// compile's questions from the model and builds into a menu VOB that ffprobe reads as an MPEG-2
// still with a DVD subtitle overlay, whose decoded picture has the background's colour and whose
// highlight information libdvdread reads with both buttons.
#include "OpenProjectTestSupport.h"
#include "SubpictureUnitReader.h"

#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DVDUtils/Rendering/QAVContentAdapter.h"

#include "Runtime/FileAccess.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

using namespace CompilerTest;

namespace {

// The background's colour, well inside what MPEG-2 and the colour conversions keep.
const QColor kBackground(0x20, 0x60, 0xC0);

// The disc: one menu with a background picture, an overlay with two black boxes on white (pixel
// code 3 where the buttons are, by brightness) and two buttons over the boxes, both going back to
// the menu.
struct MenuDisc {
    MenuDisc()
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();

        const QString backgroundPath = dir.filePath(QStringLiteral("background.png"));
        const ToolRun made = runMerged(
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
            for (const QRect& box : boxes)
                painter.fillRect(box, Qt::black);
        }
        const QString overlayPath = dir.filePath(QStringLiteral("overlay.png"));
        EXPECT_TRUE(picture.save(overlayPath));
        overlay = import(overlayPath);

        menu = disc.newMenu(~0u);
        endTurn();
        DVDMenuInterface menus(p);
        DVDButtonInterface buttonsOf(p);
        for (int i = 0; i < 2; ++i) {
            buttons.push_back(menus.newMenuButton(menu, -1));
            endTurn();
        }
        for (int i = 0; i < 2; ++i) {
            buttonsOf.setButtonRect(buttons[i], QRectF(boxes[i]));
            buttonsOf.setButtonTarget(buttons[i], menu);
        }
        menus.setMenuVideoAssetID(menu, background, 0);
        menus.setMenuSubpictureAssetID(menu, overlay, 0);
        endTurn();
    }

    DVDOID import(const QString& path) { return importAsset(*f.project, path); }

    DiscFixture f;
    QTemporaryDir dir;
    const QRect boxes[2] = {QRect(100, 120, 200, 60), QRect(100, 260, 200, 60)};
    DVDOID background = 0, overlay = 0, menu = 0;
    std::vector<DVDOID> buttons;
};

class MenuProject : public MediaBuildFixture {};

} // namespace

TEST_F(MenuProject, AnswersTheMenuQuestionsFromTheModel)
{
    MenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDMenuInterface menus(p);
    menus.setMenuButtonOffset(disc.menu, 4);
    menus.setMenuNumPadEnabledButtons(disc.menu, 1);
    const BColorInfo word = 0xF0F03210u;
    menus.setMenuColorInfo(disc.menu, &word);
    menus.setMenuOverlayEncoding(disc.menu, 1);
    DVDDiskInterface(p).setDiskMenuAspectPanScan(1);
    endTurn();
    const DVDOID highlight = menus.getMenuHighlightInfoID(disc.menu);
    DVDProjectCompileSource source(disc.f.project);

    onWorker([&] {
        // The pictures of the first language unit; none in a unit the model cannot number.
        EXPECT_EQ(source.getMenuVideoAssetID(disc.menu, 0), disc.background);
        EXPECT_EQ(source.getMenuSubpictureAssetID(disc.menu, 0), disc.overlay);
        EXPECT_EQ(source.getMenuVideoAssetID(disc.menu, 256), 0u);
        EXPECT_EQ(source.getMenuSubpictureAssetID(disc.menu, 256), 0u);
        EXPECT_EQ(source.getMenuAudioStream(disc.menu, 0), 0u) << "the menu has no audio";

        int32_t width = 0, height = 0;
        double rate = 0;
        source.getMenuSpec(disc.menu, width, height, rate);
        EXPECT_EQ(width, 720);
        EXPECT_EQ(height, 480);
        EXPECT_NEAR(rate, 30000.0 / 1001.0, 0.01);

        EXPECT_EQ(source.getMenuButtonOffset(disc.menu), 4);
        EXPECT_EQ(source.getMenuNumPadEnabledButtons(disc.menu), 1);
        EXPECT_EQ(source.getMenuColorInfo(disc.menu), word);
        EXPECT_EQ(source.getMenuOverlayEncoding(disc.menu), 1);
        EXPECT_TRUE(isValidOID(highlight));
        EXPECT_EQ(source.getMenuHighlightInfoID(disc.menu), highlight);
        EXPECT_TRUE(source.isDiskMenuAspectPanScan());

        // An id that names no menu (a button, an asset, nothing) answers what a project without
        // the menu would.
        for (const DVDOID other : {disc.buttons[0], disc.background, DVDOID(0)}) {
            SCOPED_TRACE(other);
            EXPECT_EQ(source.getMenuVideoAssetID(other, 0), 0u);
            EXPECT_EQ(source.getMenuSubpictureAssetID(other, 0), 0u);
            EXPECT_EQ(source.getMenuAudioStream(other, 0), 0u);
            EXPECT_EQ(source.getMenuButtonOffset(other), 0);
            EXPECT_EQ(source.getMenuNumPadEnabledButtons(other), -1);
            EXPECT_EQ(source.getMenuHighlightInfoID(other), 0u);
            EXPECT_EQ(source.getMenuColorInfo(other), 0u);
            EXPECT_EQ(source.getMenuOverlayEncoding(other), 0);
            width = height = 0;
            source.getMenuSpec(other, width, height, rate);
            EXPECT_EQ(width, 720);
            EXPECT_EQ(height, 480);
        }
    });
}

TEST_F(MenuProject, BuildsAStillMenuWithBackgroundOverlayAndHighlights)
{
    MenuDisc disc;
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    const QString vob = target.path() + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB");
    ASSERT_GT(QFileInfo(vob).size(), 0) << buildLog().toStdString();
    const QString name = DVDMenuInterface(*disc.f.project).getMenuName(disc.menu);
    EXPECT_FALSE(log->texts().contains(messageText(0x41030021u, name))) << buildLog().toStdString();

    // ffprobe sees the still and its overlay.
    const ToolRun streams = runMerged(QStringLiteral("ffprobe"),
                                      {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", vob});
    EXPECT_EQ(streams.exitCode, 0) << streams.output.toStdString();
    EXPECT_TRUE(streams.output.contains(QStringLiteral("mpeg2video"))) << streams.output.toStdString();
    EXPECT_TRUE(streams.output.contains(QStringLiteral("dvd_subtitle"))) << streams.output.toStdString();

    // The decoded still is the background picture, away from the buttons and in between them; the
    // tolerance covers the encoder's and the decoder's colour conversions (a missing background
    // would decode black).
    const QString png = disc.dir.filePath(QStringLiteral("shown.png"));
    const ToolRun decoded = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", vob, "-map", "0:v",
                                                                  "-frames:v", "1", "-update", "1", png});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output.toStdString();
    const QImage shown(png);
    ASSERT_EQ(shown.size(), QSize(720, 480));
    for (const QPoint at : {QPoint(500, 400), QPoint(200, 220), QPoint(40, 40)}) {
        const QColor pixel = shown.pixelColor(at);
        EXPECT_NEAR(pixel.red(), kBackground.red(), 20) << at.x() << "," << at.y();
        EXPECT_NEAR(pixel.green(), kBackground.green(), 20) << at.x() << "," << at.y();
        EXPECT_NEAR(pixel.blue(), kBackground.blue(), 20) << at.x() << "," << at.y();
    }

#ifdef SOLVANE_MENU_HLI_READ_CHECK
    // libdvdread's PCI parser: two buttons over the boxes.
    const ToolRun hli = runTool(QStringLiteral(SOLVANE_MENU_HLI_READ_CHECK), {vob});
    ASSERT_EQ(hli.exitCode, 0) << hli.output.toStdString();
    EXPECT_TRUE(hli.output.contains(QRegularExpression(QStringLiteral("btn_ns 2 nsl_btn_ns 2 "))))
        << hli.output.toStdString();
    for (int i = 0; i < 2; ++i) {
        const QRect& b = disc.boxes[i];
        const QString place = QStringLiteral("button 1 %1 coln \\d x %2 %3 y %4 %5 ")
                                  .arg(i + 1).arg(b.x()).arg(b.x() + b.width() - 1).arg(b.y()).arg(b.y() + b.height() - 1);
        EXPECT_TRUE(hli.output.contains(QRegularExpression(place))) << place.toStdString() << "\n"
                                                                     << hli.output.toStdString();
    }
#endif
}

// A motion menu whose overlay is a layered picture shows the layer chosen for it, not the picture
// as a whole: the picture's two layers each hold the box of one button, its flattened image both;
// with the second layer chosen, the menu VOB's subpicture (extracted by ffmpeg) has its box and not
// the first.
TEST_F(MenuProject, AMotionMenusLayeredOverlayShowsTheChosenLayer)
{
    MenuDisc disc;
    DVDProject& p = *disc.f.project;
    using TestFixtures::solid;
    const QRgb black = qRgb(0, 0, 0);
    const std::vector<TestFixtures::TestLayer> layers = {
        {QStringLiteral("First"), disc.boxes[0], solid(disc.boxes[0].width(), disc.boxes[0].height(), black)},
        {QStringLiteral("Second"), disc.boxes[1], solid(disc.boxes[1].width(), disc.boxes[1].height(), black)},
    };
    QImage flattened = solid(720, 480, qRgb(255, 255, 255));
    for (const QRect& box : disc.boxes)
        QPainter(&flattened).fillRect(box, Qt::black);
    const QString path = disc.dir.filePath(QStringLiteral("overlay.psd"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(TestFixtures::writeLayeredPicture(720, 480, layers, flattened));
    }
    const DVDOID overlay = importAsset(p, path);
    const DVDOID clip = importVideo(p, disc.dir, QStringLiteral("testsrc"), QStringLiteral("720x480"),
                                    QStringLiteral("30000/1001"), QStringLiteral("30"), QStringLiteral("15"));
    DVDMenuInterface menus(p);
    menus.setMenuVideoAssetID(disc.menu, clip, 0);
    menus.setMenuSubpictureAssetID(disc.menu, overlay, 0);
    endTurn();
    menus.setSelectedOverlayLayer(disc.menu, 1);
    menus.setMenuMotionStart(disc.menu, 0);
    menus.setMenuMotionDuration(disc.menu, 27027000ull);
    endTurn();
    ASSERT_EQ(menus.getSelectedOverlayLayer(disc.menu), 1u);
    ASSERT_TRUE(menus.isMenuMotion(disc.menu, 0));

    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    const QString vob = target.path() + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB");
    const QString spu = disc.dir.filePath(QStringLiteral("menu.sup"));
    const ToolRun extracted = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", vob, "-map", "0:s:0",
                                                                   "-c", "copy", "-f", "data", spu});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
    QFile file(spu);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<TestSubpictures::SubpictureUnit> unit = TestSubpictures::readSubpictureUnit(file.readAll());
    ASSERT_TRUE(unit) << "no subpicture unit";

    // The value of the chosen layer's box fills it, and is nowhere in the other box.
    const int boxValue = unit->at(disc.boxes[1].center().x(), disc.boxes[1].center().y());
    const int paperValue = unit->at(600, 40);
    ASSERT_NE(boxValue, paperValue);
    int inChosen = 0, inOther = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            if (unit->at(x, y) == boxValue)
                ++(disc.boxes[1].contains(x, y) ? inChosen : inOther);
    EXPECT_GT(inChosen, disc.boxes[1].width() * disc.boxes[1].height() * 9 / 10);
    EXPECT_LT(inOther, 50) << "the other layer's box is in the overlay";
}

// A still menu's build goes into the VIDEO_TS being staged: into a target folder that does not exist
// yet (the still encoder's free-space check asks the file system the folder will be on, and must not
// read a folder not made yet as a full disk), and beside an earlier build, which a rebuild that runs
// out of space leaves as it was and one that succeeds replaces.
TEST_F(MenuProject, StillMenusBuildIntoANewFolderAndRebuildBesideTheEarlierBuild)
{
    constexpr uint32_t kNoDiskSpace = 0xC1030025;
    MenuDisc disc;
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir root;
    const QString target = root.path() + QStringLiteral("/out"); // made by the build
    const QString vob = target + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB");
    {
        CCompileController first(&source, target, nullptr, 0, 0);
        ASSERT_EQ(runBuild(first), 0u) << buildLog().toStdString();
    }
    ASSERT_GT(QFileInfo(vob).size(), 0) << buildLog().toStdString();
    EXPECT_EQ(entries(target), (QStringList{QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")}));
    const auto earlier = folderSnapshot(target);

    for (const bool rebuildAll : {false, true}) {
        for (const qint64 allowed : {qint64(0), qint64(64 * 1024)}) {
            SCOPED_TRACE(testing::Message() << "rebuild all " << rebuildAll << ", " << allowed << " bytes");
            log->clear();
            CCompileController failing(&source, target, nullptr, 0, rebuildAll);
            uint32_t code = 0;
            {
                Platform::WriteFailureInjection full(ENOSPC, allowed);
                code = runBuild(failing);
            }
            EXPECT_EQ(code, kNoDiskSpace) << buildLog().toStdString();
            EXPECT_EQ(folderSnapshot(target), earlier);
        }
    }
    for (const bool rebuildAll : {false, true}) {
        SCOPED_TRACE(rebuildAll);
        log->clear();
        CCompileController again(&source, target, nullptr, 0, rebuildAll);
        ASSERT_EQ(runBuild(again), 0u) << buildLog().toStdString();
        EXPECT_GT(QFileInfo(vob).size(), 0);
        EXPECT_EQ(entries(target), (QStringList{QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")}));
        const ToolRun streams = runMerged(QStringLiteral("ffprobe"),
                                          {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", vob});
        EXPECT_TRUE(streams.output.contains(QStringLiteral("mpeg2video"))) << streams.output.toStdString();
    }
}

// A 16:9 menu keeps the display mode its author chose for a 4:3 screen, whatever the disc's "16:9
// menus" choice (which no part of the disc carries): the title set's menu video attributes (read by
// bytes) state 16:9 and the permitted display of the menu's mode, ffprobe reads the menu VOB's still as
// 16:9, and the simulator's content answers the same mode.
TEST_F(MenuProject, AWideMenuIsOnTheDiscAsItsDisplayModeSaysAndAsTheSimulatorShowsIt)
{
    const struct {
        const char* name;
        int32_t aspect; // the project's aspect-ratio codes
        uint8_t permitted; // the information file's: 0 either, 1 pan & scan only, 2 letterbox only
        bool letterbox, panScan, either;
    } cases[] = {
        {"16:9 letterbox", 1, 2, true, false, false},
        {"16:9 pan & scan", 2, 1, false, true, false},
        {"16:9 pan & scan and letterbox", 3, 0, false, false, true},
    };
    for (const auto& c : cases) {
        for (const uint32_t forcedPanScan : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", 16:9 menus forced to " << (forcedPanScan ? "pan & scan" : "letterbox"));
            MenuDisc disc;
            DVDProject& p = *disc.f.project;
            DVDDiskInterface(p).setDiskMenuAspectPanScan(forcedPanScan);
            ASSERT_TRUE(DVDMenuInterface(p).setMenuAspectRatio(disc.menu, c.aspect));
            endTurn();
            const QAVContentAdapter shown(disc.menu, &p);
            EXPECT_EQ(shown.displayIsLetterBox(), c.letterbox);
            EXPECT_EQ(shown.displayIsPanScan(), c.panScan);
            EXPECT_EQ(shown.displayIsEither(), c.either);

            DVDProjectCompileSource source(disc.f.project);
            QTemporaryDir target;
            {
                CCompileController controller(&source, target.path(), nullptr, 0, 1);
                ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
            }
            QFile ifo(target.path() + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"));
            ASSERT_TRUE(ifo.open(QIODevice::ReadOnly));
            const QByteArray bytes = ifo.readAll();
            ASSERT_GT(bytes.size(), 0x101);
            const uint8_t video = uint8_t(bytes[0x100]); // VTSM_V_ATR
            EXPECT_EQ((video >> 2) & 3, 3) << "the menus are 16:9";
            EXPECT_EQ(video & 3, c.permitted);

            const ToolRun probed =
                runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                      "stream=display_aspect_ratio", "-of", "default=nw=1:nk=1",
                                                      target.path() + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB")});
            EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
            EXPECT_EQ(probed.output.trimmed(), QStringLiteral("16:9"));
        }
    }
}
