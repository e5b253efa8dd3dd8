// HD DVD rendered menus: the export renderer draws a 1920 × 1080 test menu of a model project (buttons
// with shapes and content, a text object, a drop zone), built through the HD controller's title-set
// menu step into "HV001M01.EVO" with the real engine. ffprobe reads the render as 1920 × 1080 MPEG-2
// at the HD rates and ffmpeg decodes the menu EVO; a second build takes the renders up untouched in
// every language, a full rebuild renders again, and a changed menu gets a new render while the old one
// goes in the write phase's clearing out (a file of the folder that no build of this project wrote
// stays). An export stopped halfway leaves nothing under a checksum name, and a still that cannot be
// encoded fails the menu with the encoder's status, naming the menu and the language.
// Needs a GUI application object for the text, hence a window test.
#include "RenderedMenuBuildFixture.h"

#include "../Compiler/MenuTransitionTestSupport.h"
#include "../Compiler/NavCommandMachine.h"
#include "../HDCompiler/HDMenuTestSupport.h"

#include "../../../Tarnel/tests/DVDUtils/MenuRenderer/TransitionTestSupport.h"
#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDCompileProjectInMemory.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDDVDRenderedMenuCompiler.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace CompilerTest;
using namespace menu_render_test;

namespace {

constexpr uint64_t kHDRenderFrame = 900900; // 29.97

// The compile source: an in-memory title set whose menu is the model project's rendered menu (same
// id), drawn and checksummed from the model, as is the model's one transition.
class HDRenderedMenuSource : public RenderedTransitionProject {
public:
    using RenderedTransitionProject::RenderedTransitionProject;
};

// A rendered-menu compiler set up for one menu as DoCompileMenu sets it up; its still encoder can be
// made to fail.
class HDRenderedProbe : public CHDDVDRenderedMenuCompiler {
public:
    using CHDDVDRenderedMenuCompiler::CHDDVDRenderedMenuCompiler;
    void prepare(uint32_t menuIndex, HDMenuCompilerInfoStruct* info)
    {
        mInfo = info;
        mMenuIndex = menuIndex;
        mMenuID = mMapper->GetSortedMenuID(menuIndex);
        InitAspectRepresentations();
    }
    uint32_t stillStatus = 0;
    uint32_t DoStillEncode(const std::shared_ptr<Platform::Image>& image, const QString& path, unsigned short width,
                           unsigned short height, double frameRate, unsigned char is16x9) override
    {
        return stillStatus ? stillStatus
                           : CHDDVDRenderedMenuCompiler::DoStillEncode(image, path, width, height, frameRate, is16x9);
    }
};

// What the render folder held while the export ran, seen from the progress callback, which stops the
// export halfway.
struct HDHalfwayStop {
    QString folder;
    bool sawPartial = false;
    bool sawFinalName = false;
    static uint32_t callback(GeneralCallStruct* call)
    {
        auto* self = static_cast<HDHalfwayStop*>(call->context);
        if (call->phase != eProgressPhaseRendering || call->progress < 50 || call->progress >= 100)
            return 0;
        const QDir dir(self->folder);
        self->sawPartial = self->sawPartial || !dir.entryList({QStringLiteral("*.M2V.part")}, QDir::Files).isEmpty();
        self->sawFinalName = self->sawFinalName || !dir.entryList({QStringLiteral("*.M2V")}, QDir::Files).isEmpty();
        return CHDDVDMenuCompiler::COMP_BUILD_CANCELLED_LOG_MSG;
    }
};

class HDRenderedMenuBuild : public RenderedMenuBuildFixture<TransitionProject> {
protected:
    HDRenderedMenuBuild() : RenderedMenuBuildFixture("HVDVD_TS") {}

    void prepareDisc() override { ASSERT_TRUE(DVDDiskInterface(*disc.project).setDVDStandardVersion(2)); }
    void SetUp() override
    {
        RenderedMenuBuildFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DVDMenuInterface menus(*disc.project);
        menus.setMenuResolution(menu.menu, DVDResolution1920x1080at2997i);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(menus.getMenuSpec(menu.menu)->width(), 1920u);

        // The title set: a track and the model's menu, in two disc languages.
        DVDCompileProjectInMemory::Object object;
        object.classID = DVDCompileProject::kMenuClassID;
        object.name = name;
        object.renderedInAnyLanguage = true;
        object.hd = true;
        source.objects[menu.menu] = object;
        source.menuPictureFacts[menu.menu].width = 1920;
        source.menuPictureFacts[menu.menu].height = 1080;
        source.languages = 2;
        track = addTrack(source, 1);
    }
    // The title set of the track and the menu; the buttons (none: the menu has none in the build) lead to
    // the track through the model's transition.
    void addTitleSet(uint32_t buttons = 0)
    {
        std::vector<DVDOID>& ids = source.objects[menu.menu].buttonIDs;
        for (uint32_t i = 0; i < buttons; ++i) {
            DVDCompileProjectInMemory::Object button;
            button.classID = eDVDButton_CLASSID;
            button.target = track;
            ids.push_back(source.add(button));
            auto& b = source.movieButtons[ids.back()];
            b.bounds[0] = 80;
            b.bounds[1] = 100 + 100 * i;
            b.bounds[2] = 200;
            b.bounds[3] = 60;
            source.sourceTransitions[ids.back()] = disc.transition;
        }
        for (uint32_t i = 0; i < buttons; ++i) {
            source.movieButtons[ids[i]].down = ids[(i + 1) % buttons];
            source.movieButtons[ids[i]].up = ids[(i + buttons - 1) % buttons];
        }
        source.addTitleSet({track}, {menu.menu});
        HDMovieTest::SetMenuSpec(source, 0, 1920, 1080);
    }
    // The title-set menu step as a build runs it; the controller is kept for the write phase.
    uint32_t build(uint8_t rebuildAll)
    {
        log->clear();
        controller = std::make_unique<HDMenuStepController>(&source, target.path(), nullptr, rebuildAll);
        if (const uint32_t status = controller->prepare())
            return status;
        return controller->CompileVTSMenus(0);
    }
    // One language mapped for a compiler driven directly; the "HVDVD_TS" folder it builds into (empty
    // when it could not be made).
    QString mapAlone(CHDDVDMapper& mapper)
    {
        source.languages = 1;
        const QString folder = target.filePath(QStringLiteral("HVDVD_TS"));
        return mapper.BuildMap(&source, 1, 0) == 0 && QDir().mkpath(folder) ? folder : QString();
    }
    QString evo() const { return target.filePath(QStringLiteral("HVDVD_TS/HV001M01.EVO")); }
    QString probe(const QString& file, const char* entries) const
    {
        return runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                     QString::fromLatin1(entries), "-of", "csv=p=0", file})
            .trimmed();
    }
    // Half a second of NTSC test pattern under the menu, which then moves for that half second.
    void makeMotionMenu()
    {
        const DVDOID clip = motionClip(30);
        ASSERT_NE(clip, 0u);
        DVDMenuInterface menus(*disc.project);
        menus.setMenuVideoAssetID(menu.menu, clip);
        menus.setMenuMotionStart(menu.menu, 0);
        menus.setMenuMotionDuration(menu.menu, 15 * kHDRenderFrame);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(menus.isMenuMotion(menu.menu, 0));
        source.objects[menu.menu].motion = true;
        source.objects[menu.menu].duration = 15 * kHDRenderFrame;
        source.menuPictureFacts[menu.menu].background = clip;
    }

    DVDOID track = 0;
    HDRenderedMenuSource source{disc.project.get(), disc.transition};
    std::unique_ptr<HDMenuStepController> controller;
};

// The motion menus' cases are a suite of their own, so that ctest runs them beside the stills'.
class HDRenderedMotionMenuBuild : public HDRenderedMenuBuild {};

} // namespace

TEST_F(HDRenderedMenuBuild, AStillMenuIsRenderedInHDTakenUpAgainAndReplacedWhenItChanges)
{
    addTitleSet();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_GE(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG), 1) << buildLog().toStdString();
    const QStringList first = renders();
    ASSERT_FALSE(first.isEmpty());
    for (const QString& file : first)
        EXPECT_TRUE(probe(QDir(renderFolder()).filePath(file), "stream=codec_name,width,height")
                        .startsWith(QStringLiteral("mpeg2video,1920,1080")));
    int decoded = -1;
    const QString errors =
        runToolMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", evo(), "-map", "0:v", "-f", "null", "-"}, &decoded);
    EXPECT_EQ(decoded, 0);
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    QFile evoFile(evo());
    ASSERT_TRUE(evoFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(HDMenuNavPacks(evoFile.readAll()), 2u) << "one VOB per language";
    evoFile.close();

    // A file of the render folder that no build of this project wrote, named like a render.
    const QString foreign = QDir(renderFolder()).filePath(QStringLiteral("ABCDEF0123.M2V"));
    writeFile(foreign);

    // Unchanged: every language takes its render up again, untouched.
    const QString rendered = QDir(renderFolder()).filePath(first[0]);
    {
        QFile file(rendered);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    const QDateTime written = QFileInfo(rendered).lastModified();
    const QByteArray bytes = [&] {
        QFile f(rendered);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_EQ(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_SKIP_LOG_MSG), 2) << buildLog().toStdString();
    EXPECT_EQ(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG), 0) << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(rendered).lastModified(), written);
    QFile after(rendered);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == bytes) << "the render's bytes changed";
    after.close();

    // A full rebuild renders every language again.
    ASSERT_EQ(build(1), 0u) << buildLog().toStdString();
    EXPECT_EQ(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG), 2) << buildLog().toStdString();
    EXPECT_EQ(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_SKIP_LOG_MSG), 0) << buildLog().toStdString();

    // A button moved: a new render; the old one goes in the write phase, the foreign file stays.
    DVDButtonInterface(*disc.project).setButtonRect(menu.buttons[0], QRectF(80, 280, 160, 100));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_GE(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG), 1) << buildLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(rendered));
    controller->DoWrite();
    EXPECT_FALSE(QFileInfo::exists(rendered));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_EQ(renders().size(), first.size() + 1) << renders().join(QLatin1Char(' ')).toStdString();
}

TEST_F(HDRenderedMotionMenuBuild, AMotionMenuIsEncodedAtTheHDRatesAndAStoppedExportLeavesNoRender)
{
    ASSERT_NO_FATAL_FAILURE(makeMotionMenu());
    addTitleSet();
    CHDDVDMapper mapper;
    const QString folder = mapAlone(mapper);
    ASSERT_FALSE(folder.isEmpty());

    // Stopped halfway: the render folder never shows the checksum name, and keeps nothing.
    {
        CHDEncodeCheckSumTable table;
        HDHalfwayStop stop{CRenderedMenuEncoder::GetRenderPath(disc.project.get(), folder)};
        HDMenuCompilerInfoStruct info;
        info.callStruct.callback = &HDHalfwayStop::callback;
        info.callStruct.context = &stop;
        HDRenderedProbe compiler(&source, mapper, 0, &table, nullptr, 0);
        compiler.prepare(0, &info);
        CHDVobuTable vobus(kTimeCode2997);
        EXPECT_EQ(compiler.Mux(folder, vobus, 0), CHDDVDMenuCompiler::COMP_BUILD_CANCELLED_LOG_MSG);
        EXPECT_TRUE(stop.sawPartial);
        EXPECT_FALSE(stop.sawFinalName);
        EXPECT_TRUE(QDir(stop.folder).entryList({QStringLiteral("*.M2V*")}, QDir::Files).isEmpty())
            << QDir(stop.folder).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(table.GetCount(), 0u);
    }

    // Built: the render is 1920 × 1080 at 21,000,000 / 27,000,000 bits per second; the EVO decodes.
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    const QStringList files = renders();
    ASSERT_EQ(files.size(), 1);
    const QString rendered = QDir(renderFolder()).filePath(files[0]);
    EXPECT_TRUE(probe(rendered, "stream=codec_name,width,height").startsWith(QStringLiteral("mpeg2video,1920,1080")));
    // The sequence header carries the maximum rate in units of 400 bits per second: 27,000,000.
    const QString headers = runToolMerged(QStringLiteral("ffmpeg"), {"-hide_banner", "-i", rendered, "-c", "copy", "-bsf:v",
                                                                 "trace_headers", "-f", "null", "-"});
    const QRegularExpressionMatch rate =
        QRegularExpression(QStringLiteral("bit_rate_value\\s+[01]+ = (\\d+)")).match(headers);
    ASSERT_TRUE(rate.hasMatch()) << headers.left(2000).toStdString();
    EXPECT_EQ(rate.captured(1).toLongLong() * 400, 27000000);
    int decoded = -1;
    const QString errors =
        runToolMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", evo(), "-map", "0:v", "-f", "null", "-"}, &decoded);
    EXPECT_EQ(decoded, 0);
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    const QString counted = runToolMerged(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams",
                                                                  "v:0", "-show_entries", "stream=nb_read_frames", "-of",
                                                                  "csv=p=0", rendered});
    EXPECT_NEAR(counted.trimmed().section(QLatin1Char(','), 0, 0).toInt(), 15, 1) << counted.toStdString();
}

TEST_F(HDRenderedMenuBuild, AStillThatCannotBeEncodedFailsWithTheEncodersStatusNamingMenuAndLanguage)
{
    addTitleSet();
    CHDDVDMapper mapper;
    const QString folder = mapAlone(mapper);
    ASSERT_FALSE(folder.isEmpty());
    CHDEncodeCheckSumTable table;
    HDMenuCompilerInfoStruct info;
    HDRenderedProbe compiler(&source, mapper, 0, &table, nullptr, 0);
    compiler.prepare(0, &info);
    compiler.stillStatus = CHDDVDMenuCompiler::COMP_NO_ENCODING_DISK_SPACE;
    CHDVobuTable vobus(kTimeCode2997);
    log->clear();
    EXPECT_EQ(compiler.Mux(folder, vobus, 0), CHDDVDMenuCompiler::COMP_NO_ENCODING_DISK_SPACE);
    const QString text = buildLog();
    EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(name)) && text.contains(QStringLiteral("language 1")) &&
                text.contains(QStringLiteral("0xC103002E")))
        << text.toStdString();
    EXPECT_TRUE(renders().isEmpty()) << renders().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(table.GetCount(), 0u);
}

TEST_F(HDRenderedMotionMenuBuild, ARenderedMotionMenuWithTwoTransitionsBuildsNavigatesAndIsNotEncodedAgain)
{
    SolidTransitionPictures transitionPictures;
    ASSERT_NO_FATAL_FAILURE(makeMotionMenu());
    source.languages = 1;
    addTitleSet(2);
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_EQ(controller->TransitionCheckSums().GetCount(), 1u) << "one transition video for both buttons";
    EXPECT_TRUE(buildLog().contains(QStringLiteral("menu transition"))) << buildLog().toStdString();
    const QStringList menuRenders = renders();
    const QDir transitions(target.filePath(QStringLiteral("HVDVD_TS/Transition Data")));
    const QStringList transitionRenders = transitions.entryList({QStringLiteral("TX_*.M2V")}, QDir::Files);
    ASSERT_EQ(menuRenders.size(), 1);
    ASSERT_EQ(transitionRenders.size(), 1);

    // ffmpeg decodes the menu and the transition VOB; the buttons lead through their own transition PGC.
    int decoded = -1;
    const QString errors =
        runToolMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", evo(), "-map", "0:v", "-f", "null", "-"}, &decoded);
    EXPECT_EQ(decoded, 0);
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    CHDVtsi& vtsi = controller->vtsi(0);
    const CHDDVDMapper& mapper = controller->Mapper();
    const uint32_t first = mapper.GetVTSFirstMenuTransitionPGC(0);
    for (uint32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        NavTest::Machine m;
        m.hd = true;
        m.s[8] = uint16_t((k + 1) << 10);
        const auto exit = m.run(NavTest::post(*vtsi.mVtsmPgciUT.GetPGCI(0, uint16_t(mapper.GetMenuButtonPGC(0, 0)))));
        ASSERT_EQ(exit.form, NavTest::kLinkPGCN);
        EXPECT_EQ(exit.target, first + k + 1);
    }

    // A second build encodes nothing: the menu is taken up and the transition not rendered.
    const QString menuFile = QDir(renderFolder()).filePath(menuRenders[0]);
    const QString transitionFile = transitions.filePath(transitionRenders[0]);
    for (const QString& file : {menuFile, transitionFile}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    const QDateTime menuWritten = QFileInfo(menuFile).lastModified();
    const QDateTime transitionWritten = QFileInfo(transitionFile).lastModified();
    ASSERT_EQ(build(0), 0u) << buildLog().toStdString();
    EXPECT_EQ(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_SKIP_LOG_MSG), 1) << buildLog().toStdString();
    EXPECT_EQ(logged(CHDDVDRenderedMenuCompiler::COMP_MENU_RENDER_LOG_MSG), 0) << buildLog().toStdString();
    EXPECT_FALSE(buildLog().contains(QStringLiteral("menu transition"))) << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(menuFile).lastModified(), menuWritten);
    EXPECT_EQ(QFileInfo(transitionFile).lastModified(), transitionWritten);
}
