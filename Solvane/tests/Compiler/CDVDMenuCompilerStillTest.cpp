// Still menus: the highlight information per display representation, the overlay's run-length
// data, the still encode's free-space check, and one-menu builds whose VTS_01_0.VOB ffmpeg decodes
// and libdvdread reads (the menu PGC, the HLI of every navigation pack), with and without audio.
#include "Compiler/CCompileController.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "CompilerTestSupport.h"
#include "ToolProcess.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DVDUtils/RLEncoder/SubPictureUnit.h"
#include "../Muxer/MuxerClipFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

using namespace CompilerTest;

namespace {

// A menu compiler set up for one menu as DoCompileMenu sets it up, that records the codes it
// reports and can be told how much room the disk has.
class ProbeCompiler : public CDVDMenuCompiler {
public:
    using CDVDMenuCompiler::CDVDMenuCompiler;
    void prepare(uint32_t menuIndex, MenuCompilerInfoStruct* info)
    {
        mInfo = info;
        mMenuIndex = menuIndex;
        mMenuID = mMapper->GetSortedMenuID(menuIndex);
        InitAspectRepresentations();
    }
    uint32_t SendMessageString(uint32_t code, const Platform::FormatArgList* args, eCompilerTypeMessage type) override
    {
        codes.push_back(code);
        return CDVDMenuCompiler::SendMessageString(code, args, type);
    }
    bool reported(uint32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    std::vector<uint32_t> codes;
    std::optional<uint64_t> freeBytes;

protected:
    uint64_t DiskFreeBytes(const QString& folder) const override
    {
        return freeBytes ? *freeBytes : CDVDMenuCompiler::DiskFreeBytes(folder);
    }
};

struct ButtonSpec {
    double x, y, w, h;
    DVDOID target = 0; // kStop: the stop target
    bool invisible = false;
    uint32_t group = 0;
};
constexpr DVDOID kStop = CDVDMenuCompiler::kStopTarget;
constexpr DVDOID kTrack = 0xFFFFFFFEu; // the fixture's track

// Two menus in one title set with a one-chapter track; the first menu has the given buttons, each
// leading down to the next and up to the one before.
struct HighlightFixture {
    DVDCompileProjectInMemory project;
    std::vector<DVDOID> menus;
    std::vector<DVDOID> buttons;
    DVDOID track = 0;
    std::unique_ptr<CDVDMapper> mapper;

    HighlightFixture(const std::vector<ButtonSpec>& specs, uint32_t aspect)
    {
        menus = addMenus(project, 2);
        track = addTrack(project, 1);
        for (const ButtonSpec& s : specs) {
            DVDCompileProjectInMemory::Object button;
            button.classID = eDVDButton_CLASSID;
            button.target = s.target == kStop ? 0 : s.target;
            if (s.target == kTrack)
                button.target = track;
            buttons.push_back(project.add(button));
        }
        for (size_t i = 0; i < specs.size(); ++i) {
            DVDCompileProjectInMemory::MovieButton& b = project.movieButtons[buttons[i]];
            b.bounds[0] = specs[i].x;
            b.bounds[1] = specs[i].y;
            b.bounds[2] = specs[i].w;
            b.bounds[3] = specs[i].h;
            b.invisible = specs[i].invisible;
            b.group = specs[i].group;
            b.down = i + 1 < specs.size() ? buttons[i + 1] : 0;
            b.up = i > 0 ? buttons[i - 1] : 0;
        }
        project.object(menus[0])->buttonIDs = buttons;
        project.menuCompileFacts[menus[0]].aspectRatio = aspect;
        project.addTitleSet({track}, menus);
        mapper = std::make_unique<CDVDMapper>();
        EXPECT_EQ(mapper->BuildMap(&project, 1, 0), 0u);
        // The stop target is a button target the mapper does not map; the HLI reads it as such.
        for (size_t i = 0; i < specs.size(); ++i)
            if (specs[i].target == kStop)
                project.object(buttons[i])->target = kStop;
    }
};

struct Entry {
    uint32_t coln, xs, xe, auto_, ys, ye, up, down, left, right;
    std::array<uint8_t, 8> cmd;
};

Entry ReadEntry(const HLI_STRUCT& hli, uint32_t index)
{
    const uint8_t* e = hli.bytes + 46 + 18 * index;
    Entry out{};
    out.coln = e[0] >> 6;
    out.xs = uint32_t(e[0] & 0x3F) << 4 | e[1] >> 4;
    out.xe = uint32_t(e[1] & 3) << 8 | e[2];
    out.auto_ = e[3] >> 6;
    out.ys = uint32_t(e[3] & 0x3F) << 4 | e[4] >> 4;
    out.ye = uint32_t(e[4] & 3) << 8 | e[5];
    out.up = e[6];
    out.down = e[7];
    out.left = e[8];
    out.right = e[9];
    std::copy(e + 10, e + 18, out.cmd.begin());
    return out;
}

} // namespace

TEST(MenuHighlights, ButtonsColoursAndCommandsOfAFourThreeMenu)
{
    // Button 1 leads to the track, button 2 stops, button 3 has nothing to do and sits at line 0.
    HighlightFixture f({{100, 100, 200, 50, kTrack}, {100, 200, 200, 50, kStop, false, 1}, {400, 0, 100, 40}}, 0);
    auto& pictures = f.project.menuPictureFacts[f.menus[0]];
    pictures.buttonOffset = 5;
    pictures.numPadButtons = 2;
    pictures.highlightInfo = f.project.add({});
    auto& colours = f.project.markerHighlights[pictures.highlightInfo];
    colours.info = pictures.highlightInfo;
    for (uint8_t s = 0; s < 3; ++s)
        for (uint8_t b = 0; b < 8; ++b)
            colours.colorSets[s][b] = uint8_t(0x10 * s + b);

    ProbeCompiler compiler(&f.project, *f.mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);
    HLI_STRUCT hli;
    ASSERT_EQ(compiler.GetHLIStruct(hli), 0u);
    const uint8_t* h = hli.bytes;
    EXPECT_EQ(h[0] << 8 | h[1], 1);                      // HLI_SS
    EXPECT_EQ(IfoBytes::Get32(h + 2), 0u);               // HLI_S_PTM
    EXPECT_EQ(IfoBytes::Get32(h + 6), 0xFFFFFFFFu);      // HLI_E_PTM
    EXPECT_EQ(IfoBytes::Get32(h + 10), 0xFFFFFFFFu);     // BTN_SL_E_PTM
    EXPECT_EQ(h[14] << 8 | h[15], 0x1000);               // one 4:3 group
    EXPECT_EQ(h[16], 5);
    EXPECT_EQ(h[17], 3);
    EXPECT_EQ(h[18], 2);
    EXPECT_EQ(h[20], 0);
    EXPECT_EQ(h[21], 0);
    for (int b = 0; b < 24; ++b)
        EXPECT_EQ(h[22 + b], uint8_t(0x10 * (b / 8) + b % 8)) << b;

    const Entry first = ReadEntry(hli, 0), second = ReadEntry(hli, 1), third = ReadEntry(hli, 2);
    EXPECT_EQ(first.coln, 1u);
    EXPECT_EQ(second.coln, 2u);
    EXPECT_EQ(first.xs, 100u);
    EXPECT_EQ(first.xe, 299u);
    EXPECT_EQ(first.ys, 100u);
    EXPECT_EQ(first.ye, 149u);
    // A top edge at line 0 starts at line 2.
    EXPECT_EQ(third.ys, 2u);
    EXPECT_EQ(third.ye, 39u);
    // Neighbours: own number where there is none.
    EXPECT_EQ(first.up, 1u);
    EXPECT_EQ(first.down, 2u);
    EXPECT_EQ(second.up, 1u);
    EXPECT_EQ(second.down, 3u);
    EXPECT_EQ(third.down, 3u);
    EXPECT_EQ(first.left, 1u);
    EXPECT_EQ(first.right, 1u);
    // A target: a link to the button's PGC (or the menu PGC's tail); the stop: Exit; nothing: no-op.
    const uint32_t pgc = f.mapper->GetMenuButtonPGC(0, 0);
    if (pgc == f.mapper->GetVTSMenuPGC(0)) {
        EXPECT_EQ(first.cmd, (std::array<uint8_t, 8>{0x20, 0x01, 0, 0, 0, 0, 0, 0x0D}));
    } else {
        EXPECT_EQ(first.cmd, (std::array<uint8_t, 8>{0x20, 0x04, 0, 0, 0, 0, uint8_t((pgc + 1) >> 8), uint8_t(pgc + 1)}));
    }
    EXPECT_EQ(second.cmd, (std::array<uint8_t, 8>{0x30, 0x01, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(third.cmd, (std::array<uint8_t, 8>{}));
    EXPECT_TRUE(compiler.reported(CDVDMenuCompiler::COMP_BUTTON_IS_INACTIVE_LOG_MSG));
    EXPECT_FALSE(compiler.reported(CDVDMenuCompiler::COMP_TOO_MANY_16x9_BUTTONS));
    // Nothing past the three buttons.
    EXPECT_EQ(ReadEntry(hli, 3).xe, 0u);
}

TEST(MenuHighlights, GroupsPerDisplayRepresentation)
{
    struct Case {
        const char* name;
        uint32_t aspect;
        uint32_t buttons;
        uint16_t mode;         // BTN_MD
        uint32_t kept;         // BTN_Ns
        bool tooMany;          // 0x41030034
        uint32_t groupOffset;  // entry of button 1 in the checked group
        ButtonSpec first;      // button 1's rectangle
        uint32_t xs, xe, ys, ye; // button 1 in the checked group
    };
    const Case cases[] = {
        {"4:3 36 buttons", 0, 36, 0x1000, 36, false, 0, {10, 10, 10, 10}, 10, 19, 10, 19},
        {"letterbox 18 buttons", 1, 18, 0x2120, 18, false, 18, {10, 100, 50, 100}, 10, 59, 135, 209},
        {"letterbox 19 buttons", 1, 19, 0x2120, 18, true, 18, {10, 100, 50, 100}, 10, 59, 135, 209},
        {"pan-scan", 2, 2, 0x2140, 2, false, 18, {90, 300, 541, 20}, 0, 720, 300, 319},
        {"pan-scan and letterbox 13 buttons", 3, 13, 0x3124, 12, true, 24, {90, 300, 541, 20}, 0, 720, 300, 319},
        {"top edge at line 1", 0, 1, 0x1000, 1, false, 0, {0, 1, 10, 10}, 0, 9, 2, 10},
        {"top edge at line 0", 0, 1, 0x1000, 1, false, 0, {0, 0, 10, 10}, 0, 9, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ButtonSpec> specs(c.buttons, ButtonSpec{600, 400, 20, 20});
        specs[0] = c.first;
        HighlightFixture f(specs, c.aspect);
        ProbeCompiler compiler(&f.project, *f.mapper, 0, nullptr);
        MenuCompilerInfoStruct info;
        compiler.prepare(0, &info);
        HLI_STRUCT hli;
        ASSERT_EQ(compiler.GetHLIStruct(hli), 0u);
        EXPECT_EQ(hli.bytes[14] << 8 | hli.bytes[15], c.mode);
        EXPECT_EQ(hli.bytes[17], c.kept);
        EXPECT_EQ(compiler.reported(CDVDMenuCompiler::COMP_TOO_MANY_16x9_BUTTONS), c.tooMany);
        const Entry e = ReadEntry(hli, c.groupOffset);
        EXPECT_EQ(e.xs, c.xs);
        EXPECT_EQ(e.xe, c.xe);
        EXPECT_EQ(e.ys, c.ys);
        EXPECT_EQ(e.ye, c.ye);
        // The last kept button is in every group.
        const uint32_t groups = c.mode >> 12, perGroup = 36 / groups;
        for (uint32_t g = 0; g < groups; ++g)
            EXPECT_NE(ReadEntry(hli, g * perGroup + c.kept - 1).ye, 0u) << g;
        // Entries past the kept buttons of a group stay empty: no button spills into the next group.
        if (c.kept < perGroup) {
            EXPECT_EQ(ReadEntry(hli, c.kept).xe, 0u);
        }
    }
}

TEST(MenuHighlights, AMenuWithoutButtonsHasNoHighlight)
{
    HighlightFixture f({}, 0);
    ProbeCompiler compiler(&f.project, *f.mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);
    HLI_STRUCT hli;
    ASSERT_EQ(compiler.GetHLIStruct(hli), 0u);
    EXPECT_EQ(hli.bytes[0] << 8 | hli.bytes[1], 0);
    // No button group either: groups without buttons are a highlight readers refuse.
    EXPECT_EQ(hli.bytes[14] << 8 | hli.bytes[15], 0);
    EXPECT_EQ(hli.bytes[17], 0);
    EXPECT_TRUE(compiler.reported(CDVDMenuCompiler::COMP_NO_BUTTONS_DEFINED_LOG_MSG));
}

TEST(MenuHighlights, OverlayRunLengthData)
{
    HighlightFixture f({{100, 100, 200, 50}}, 3);
    ProbeCompiler compiler(&f.project, *f.mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);

    // No overlay: every pixel is background (code 0); only the 4:3 and wide forms say so.
    for (const E_SPAspectRepresentation rep : {kSPAspectWide, kSPAspectLetterbox, kSPAspectPanScan}) {
        SCOPED_TRACE(int(rep));
        compiler.codes.clear();
        CSubPicRLEncoder encoder(480);
        ASSERT_EQ(compiler.GetRLEData(0, nullptr, rep, &encoder), 0u);
        const std::vector<uint8_t>& codes = encoder.pixelCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](uint8_t c) { return c == 0; }));
        EXPECT_EQ(compiler.reported(CDVDMenuCompiler::COMP_NO_SP_DEFINED_LOG_MSG), rep == kSPAspectWide);
        EXPECT_EQ(encoder.width(), 720u);
        EXPECT_EQ(encoder.height(), rep == kSPAspectLetterbox ? 360u : 480u);
        EXPECT_EQ(encoder.areaYStart(), rep == kSPAspectLetterbox ? 62u : 2u);
    }

    // A black box on white: code 3 inside, 0 outside; letterbox squeezes it into the middle lines.
    QImage overlay(720, 480, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::white);
    QPainter(&overlay).fillRect(QRect(100, 100, 200, 100), Qt::black);
    auto picture = DVDThumbnailImages::fromQImage(overlay);
    for (const E_SPAspectRepresentation rep : {kSPAspectWide, kSPAspectLetterbox}) {
        CSubPicRLEncoder encoder(480);
        ASSERT_EQ(compiler.GetRLEData(0, picture, rep, &encoder), 0u);
        const auto code = [&](uint32_t x, uint32_t y) { return encoder.pixelCodes()[y * encoder.width() + x]; };
        const uint32_t inside = rep == kSPAspectLetterbox ? 112 : 150;
        EXPECT_EQ(code(200, inside), 3) << int(rep);
        EXPECT_EQ(code(50, inside), 0) << int(rep);
        EXPECT_EQ(code(200, rep == kSPAspectLetterbox ? 160 : 220), 0) << int(rep);
    }
}

TEST(MenuHighlights, StillEncodeNeedsRoomOnTheDisk)
{
    HighlightFixture f({}, 0);
    QTemporaryDir dir;
    ProbeCompiler compiler(&f.project, *f.mapper, 0, nullptr);
    MenuCompilerInfoStruct info;
    compiler.prepare(0, &info);
    QImage picture(720, 480, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkBlue);
    const QString path = dir.filePath(QStringLiteral("TEMP.VBS"));
    compiler.freeBytes = 249999;
    EXPECT_EQ(compiler.DoStillEncode(DVDThumbnailImages::fromQImage(picture), path, 720, 480, 29.97, 0),
              CDVDMenuCompiler::COMP_NO_ENCODING_DISK_SPACE);
    EXPECT_FALSE(QFileInfo::exists(path));
    compiler.freeBytes = 250000;
    EXPECT_EQ(compiler.DoStillEncode(DVDThumbnailImages::fromQImage(picture), path, 720, 480, 29.97, 0), 0u);
    EXPECT_GT(QFileInfo(path).size(), 0);
}

namespace {

// One still menu with three buttons over a picture made here, its overlay three black boxes, built
// into a VIDEO_TS folder through the title-set menu step.
class StillMenuBuild : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    QTemporaryDir dir;
    QTemporaryDir media;
    DVDOID menu = 0;
    std::vector<DVDOID> buttons;
    const QRect boxes[3] = {QRect(80, 100, 200, 60), QRect(80, 200, 200, 60), QRect(400, 300, 240, 80)};

    void SetUp() override
    {
        LogFixture::SetUp();
        menu = addMenus(project, 1).front();
        const DVDOID track = addTrack(project, 1);
        const DVDOID backgroundID = project.add({}), overlayID = project.add({});
        paintPictures(backgroundID, overlayID, 480);
        for (int i = 0; i < 3; ++i) {
            DVDCompileProjectInMemory::Object button;
            button.classID = eDVDButton_CLASSID;
            button.target = i == 0 ? track : i == 1 ? menu : 0;
            buttons.push_back(project.add(button));
        }
        for (int i = 0; i < 3; ++i) {
            auto& b = project.movieButtons[buttons[i]];
            b.bounds[0] = boxes[i].x();
            b.bounds[1] = boxes[i].y();
            b.bounds[2] = boxes[i].width();
            b.bounds[3] = boxes[i].height();
            b.down = buttons[(i + 1) % 3];
            b.up = buttons[(i + 2) % 3];
        }
        project.object(menu)->buttonIDs = buttons;
        auto& pictures = project.menuPictureFacts[menu];
        pictures.background = backgroundID;
        pictures.overlay = overlayID;
        pictures.highlightInfo = project.add({});
        auto& colours = project.markerHighlights[pictures.highlightInfo];
        colours.info = pictures.highlightInfo;
        const uint8_t set[8] = {0x32, 0x10, 0xFF, 0xF0, 0x54, 0x10, 0xFF, 0xF0};
        std::copy(set, set + 8, colours.colorSets[0]);
        // Pixel code 3 (the boxes) in palette entry 3, opaque; code 0 transparent.
        SubPictureDisplay display;
        display.contrasts[0] = 0;
        pictures.colorInfo = SubPictureColorInfo(display);
        const DVDOID palette = project.add({});
        project.paletteColors[palette] = std::vector<uint32_t>(16, 0x000000);
        project.paletteColors[palette][3] = 0xFFFFFF;
        project.menuCompileFacts[menu].palette = palette;
        project.addTitleSet({track}, {menu});
    }

    // The menu's background (grey) and its overlay (white, the buttons' boxes black), `lines` high.
    void paintPictures(DVDOID backgroundID, DVDOID overlayID, int lines)
    {
        QImage background(720, lines, QImage::Format_ARGB32_Premultiplied);
        background.fill(QColor(0x40, 0x40, 0x40));
        QImage overlay(720, lines, QImage::Format_ARGB32_Premultiplied);
        overlay.fill(Qt::white);
        {
            QPainter painter(&overlay);
            for (const QRect& box : boxes)
                painter.fillRect(box, Qt::black);
        }
        project.pictures[backgroundID] = background;
        project.pictures[overlayID] = overlay;
    }

    void makePAL()
    {
        project.ntsc = false;
        const auto& pictures = project.menuPictureFacts[menu];
        paintPictures(pictures.background, pictures.overlay, 576);
    }

    QString videoTs(const QString& name) const { return dir.path() + QStringLiteral("/VIDEO_TS/") + name; }

    uint32_t build()
    {
        CCompileController controller(&project, dir.path(), nullptr, 0, 0);
        if (const uint32_t status = controller.PreCompile())
            return status;
        if (const uint32_t status = controller.CompileVTSMenus(0))
            return status;
        if (const uint32_t status = controller.DoLink())
            return status;
        const uint32_t status = controller.DoWrite();
        if (status == 0)
            expectSoundDiscStructure(dir.path());
        return status;
    }
};

} // namespace

TEST_F(StillMenuBuild, ThreeButtonMenuDecodesAndCarriesItsHighlights)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    const QString vob = videoTs(QStringLiteral("VTS_01_0.VOB"));
    ASSERT_GT(QFileInfo(vob).size(), 0);
    EXPECT_EQ(QFileInfo(vob).size() % 2048, 0);
    EXPECT_FALSE(QFileInfo::exists(videoTs(QStringLiteral("TEMP.VBS"))));

    // ffprobe sees the still and the overlay stream 0x20; ffmpeg decodes both without a message.
    const QString streams = runToolMerged(QStringLiteral("ffprobe"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                 QStringLiteral("stream=codec_name,id"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), vob});
    EXPECT_TRUE(streams.contains(QStringLiteral("mpeg2video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("dvd_subtitle,0x20"))) << streams.toStdString();
    const QString errors = runToolMerged(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), vob,
                                                          QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-f"),
                                                          QStringLiteral("null"), QStringLiteral("-")});
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();

    // The overlay over the still, with the menu's palette: white inside the boxes, the dark grey
    // background outside.
    const QString png = media.filePath(QStringLiteral("overlay.png"));
    int exit = -1;
    const QString decoded = runToolMerged(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-palette"), QStringLiteral("000000,000000,000000,ffffff,000000,000000,000000,000000,"
                                                                            "000000,000000,000000,000000,000000,000000,000000,000000"),
                                 QStringLiteral("-i"), vob, QStringLiteral("-filter_complex"),
                                 QStringLiteral("[0:v][0:s:0]overlay[o]"),
                                 QStringLiteral("-map"), QStringLiteral("[o]"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                                 QStringLiteral("-update"), QStringLiteral("1"), png},
                                &exit);
    ASSERT_EQ(exit, 0) << decoded.toStdString();
    const QImage shown(png);
    ASSERT_FALSE(shown.isNull());
    for (const QRect& box : boxes) {
        EXPECT_GT(qGray(shown.pixel(box.center())), 200) << box.x() << "," << box.y();
        EXPECT_LT(qGray(shown.pixel(box.right() + 20, box.center().y())), 120) << box.x() << "," << box.y();
    }

#ifdef SOLVANE_MENU_HLI_READ_CHECK
    // libdvdread's PCI parser: the same HLI in every navigation pack, three buttons as set.
    const ToolRun hli = runTool(QStringLiteral(SOLVANE_MENU_HLI_READ_CHECK), {vob});
    ASSERT_EQ(hli.exitCode, 0) << hli.output.toStdString();
    const QStringList lines = hli.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The multiplexer gives the highlight its VOBU's start time; it ends never.
    EXPECT_TRUE(hli.output.contains(QRegularExpression(QStringLiteral("hli_ss 1 s_ptm \\d+ e_ptm 4294967295 btn_se_e_ptm 4294967295"))))
        << hli.output.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("groups 1 types 0 0 0 ofn 0 btn_ns 3 nsl_btn_ns 3 fosl 0 foac 0")))
        << hli.output.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("coli 1 3210fff0 5410fff0"))) << hli.output.toStdString();
    for (int i = 0; i < 3; ++i) {
        const QRect& b = boxes[i];
        const QString prefix = QStringLiteral("button 1 %1 coln 1 x %2 %3 y %4 %5 auto 0 up %6 down %7 left %1 right %1 cmd")
                                   .arg(i + 1).arg(b.x()).arg(b.x() + b.width() - 1).arg(b.y()).arg(b.y() + b.height() - 1)
                                   .arg((i + 2) % 3 + 1).arg((i + 1) % 3 + 1);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); }))
            << prefix.toStdString() << "\n" << hli.output.toStdString();
    }
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("button 1 3 ")) && l.endsWith(QStringLiteral("cmd 00 00 00 00 00 00 00 00"));
    })) << hli.output.toStdString();
    const QString counts = lines.isEmpty() ? QString() : lines.last();
    const QStringList parts = counts.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 4) << counts.toStdString();
    EXPECT_GE(parts[1].toInt(), 1);
    EXPECT_EQ(parts[3].toInt(), parts[1].toInt() - 1) << counts.toStdString();
    // libdvdread reports the fields it refuses on the standard error.
    EXPECT_FALSE(runToolMerged(QStringLiteral(SOLVANE_MENU_HLI_READ_CHECK), {vob}).contains(QStringLiteral("CHECK_VALUE")));
#endif

#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread reads the menu PGC: one cell, an infinite still, the overlay's stream for every mode.
    const ToolRun ifo = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(ifo.exitCode, 0) << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QStringLiteral("menu_lus 1"))) << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QRegularExpression(QStringLiteral("menu_pgc_cell \\d+ 0 seamless 0 stc 1 still 255 first 0 "))))
        << ifo.output.toStdString();
    EXPECT_TRUE(ifo.output.contains(QRegularExpression(QStringLiteral("menu_pgc_subp \\d+ 0 80000000"))))
        << ifo.output.toStdString();
#endif
}

// A menu without buttons (a new project's first menu) has no highlight at all in its navigation packs:
// libdvdread refuses a highlight header that counts button groups without buttons.
TEST_F(StillMenuBuild, AMenuWithoutButtonsCarriesNoHighlightLibdvdreadRefuses)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    project.object(menu)->buttonIDs.clear();
    ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
#ifdef SOLVANE_MENU_HLI_READ_CHECK
    int exitCode = -1;
    const QString hli = runToolMerged(QStringLiteral(SOLVANE_MENU_HLI_READ_CHECK), {videoTs(QStringLiteral("VTS_01_0.VOB"))}, &exitCode);
    EXPECT_EQ(exitCode, 0) << hli.toStdString();
    EXPECT_FALSE(hli.contains(QStringLiteral("CHECK_VALUE"))) << hli.toStdString();
    EXPECT_TRUE(hli.contains(QRegularExpression(QStringLiteral("^hli_ss 0 "), QRegularExpression::MultilineOption)))
        << hli.toStdString();
    EXPECT_TRUE(hli.contains(QStringLiteral("groups 0 types 0 0 0 ofn 0 btn_ns 0 nsl_btn_ns 0"))) << hli.toStdString();
#endif
}

// A still menu whose sound outlasts its picture: the sound plays for the menu's duration (a shorter
// sound looped), in VOBUs that all hold the menu's picture, so that the menu's cell ends with its
// picture and every VOBU carries the buttons.
struct MenuSoundCase {
    const char* what;
    bool ntsc;
    const char* file;
    const char* codec;
    std::vector<std::string> options;
    const char* seconds; // of the sound; the menu lasts 4 s
};

const MenuSoundCase kMenuSoundCases[] = {
    {"NTSC, 1.5 s of AC-3 played two and a half times", true, "menu.ac3", "ac3", {"-b:a", "192k"}, "1.5"},
    {"PAL, 1.5 s of AC-3 played two and a half times", false, "menu.ac3", "ac3", {"-b:a", "192k"}, "1.5"},
    {"NTSC, 4 s of LPCM", true, "menu.wav", "pcm_s16le", {}, "4"},
    {"PAL, 2.5 s of LPCM played once and a half", false, "menu.wav", "pcm_s16le", {}, "2.5"},
};

TEST_F(StillMenuBuild, MenuAudioFillsTheMenuDuration)
{
    if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    const DVDOID clip = project.add({});
    project.object(menu)->audioStreams.push_back({project.add({}), true, {{clip, 0, 0, false}}});
    project.object(menu)->duration = 27000000ull * 4;
    project.menuCompileFacts[menu].audioAsset = clip;
    for (const MenuSoundCase& c : kMenuSoundCases) {
        SCOPED_TRACE(c.what);
        if (!c.ntsc)
            makePAL();
        const QString sound = media.filePath(QString::fromLatin1(c.file));
        ASSERT_EQ(MuxerTest::makeTestTone(sound.toStdString(), 440, c.seconds, c.codec, c.options), 0);
        project.assetFiles[clip] = sound;
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        ASSERT_EQ(build(), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();

        const QString vob = videoTs(QStringLiteral("VTS_01_0.VOB"));
        const QString packets =
            runToolMerged(QStringLiteral("ffprobe"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a"),
                           QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,duration_time"),
                           QStringLiteral("-of"), QStringLiteral("csv=p=0"), vob});
        const QStringList rows = packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(rows.size(), 100) << packets.toStdString();
        const double first = rows.front().section(QLatin1Char(','), 0, 0).toDouble();
        const double last = rows.back().section(QLatin1Char(','), 0, 0).toDouble() +
                            rows.back().section(QLatin1Char(','), 1, 1).toDouble();
        EXPECT_NEAR(last - first, 4.0, 0.1) << packets.toStdString();
        const QString errors =
            runToolMerged(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), vob,
                                                     QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"),
                                                     QStringLiteral("null"), QStringLiteral("-")});
        EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();

        // libdvdread's reading of every navigation pack: each VOBU holds the picture, and the VOBUs
        // together last the menu's duration.
        const QString walker = builtDiscTool(QStringLiteral("SolvaneVobuWalkCheck"));
        if (!walker.isEmpty()) {
            const ToolRun walked = runTool(walker, {vob});
            ASSERT_EQ(walked.exitCode, 0) << walked.output.toStdString();
            const QRegularExpression line(QStringLiteral("^nav (\\d+) .* s (\\d+) e (\\d+) .* ref (\\d+) "),
                                          QRegularExpression::MultilineOption);
            double start = -1, end = 0;
            int vobus = 0;
            for (auto it = line.globalMatch(walked.output); it.hasNext(); ++vobus) {
                const auto m = it.next();
                EXPECT_NE(m.captured(4).toUInt(), 0u) << "the VOBU at block " << m.captured(1).toStdString()
                                                      << " holds no picture:\n" << walked.output.toStdString();
                if (start < 0)
                    start = m.captured(2).toDouble();
                end = m.captured(3).toDouble();
            }
            ASSERT_GT(vobus, 0) << walked.output.toStdString();
            EXPECT_NEAR((end - start) / 90000.0, 4.0, 0.1) << walked.output.toStdString();
        }

#ifdef SOLVANE_MENU_HLI_READ_CHECK
        // Every navigation pack carries the same three buttons.
        const ToolRun hli = runTool(QStringLiteral(SOLVANE_MENU_HLI_READ_CHECK), {vob});
        ASSERT_EQ(hli.exitCode, 0) << hli.output.toStdString();
        EXPECT_TRUE(hli.output.contains(QStringLiteral(" btn_ns 3 "))) << hli.output.toStdString();
        const QStringList counts = hli.output.trimmed().split(QLatin1Char('\n')).last().split(QLatin1Char(' '));
        ASSERT_EQ(counts.size(), 4) << hli.output.toStdString();
        EXPECT_GE(counts[1].toInt(), 1);
        EXPECT_EQ(counts[3].toInt(), counts[1].toInt() - 1) << hli.output.toStdString();
#endif
    }
}
