#include <QTemporaryDir>
#include <QTextEdit>

#include "ShellTestSupport.h"

#include "Commands/VEZIBuildCommands.h"
#include "Compiler/CompilerInterface.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Log/VEZIProjectLogModule.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// An entry object that builds nothing: it records how it was set up and answers a scripted status.
struct FakeCompiler : CompilerInterface {
    struct Record {
        QString className;
        QString targetDir;
        bool rebuildAll = false;
        int builds = 0;
    };
    static inline std::vector<Record> made;
    static inline uint32_t status = 0;
    static inline QByteArray target;

    explicit FakeCompiler(QString cls) { made.push_back(Record{std::move(cls), QString(), false, 0}); index = made.size() - 1; }
    void initWithParams(std::shared_ptr<DVDCompileProject> project, const QString& dir, bool rebuildAll, bool,
                        FormatterDocument*) override
    {
        EXPECT_TRUE(project);
        made[index].targetDir = dir;
        made[index].rebuildAll = rebuildAll;
    }
    uint32_t doBuild() override
    {
        ++made[index].builds;
        return status;
    }
    uint32_t startBuild(uint32_t) override { return 0; }
    uint32_t reset() override { return 0; }
    uint32_t stop() override { return 0; }
    uint32_t getStatus() const override { return status; }
    const char* getTargetDirectory() const override { return target.constData(); }
    QString getSupplementalErrorString() const override { return QStringLiteral("first detail"); }
    QString getSupplementalErrorString2() const override { return QStringLiteral("second detail"); }
    size_t index;
};

class BuildCommandsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        FakeCompiler::made.clear();
        FakeCompiler::status = 0;
        FakeCompiler::target = QByteArray();
        // Both compilers answer; the HD one only here (the installation has none).
        VEZIBuildCommands::setEntryFactory([](const QString& cls) -> std::unique_ptr<CompilerInterface> {
            if (cls == QLatin1String("DVDCompilerInterface") || cls == QLatin1String("HDDVDCompilerInterface"))
                return std::make_unique<FakeCompiler>(cls);
            return nullptr;
        });
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        DVDDiskInterface(*document->project()).setDiskName(QStringLiteral("Disc"));
        target = path(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(target));
        Platform::NotificationCenter::defaultCenter().addObserver(
            this, VEZIBuildDidProduceOutputNotification, nullptr,
            [this](const Platform::Notification& n) { logLines << n.userInfo.value(VEZIOutputTextKey).toString(); });
        Platform::NotificationCenter::defaultCenter().addObserver(
            this, VEZIBuildWillBeginNotification, nullptr,
            [this](const Platform::Notification& n) { headings << n.userInfo.value(VEZIOutputTextKey).toString(); });
    }
    void TearDown() override
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(this);
        VEZIBuildCommands::setEntryFactory(nullptr);
        ShellFixture::TearDown();
    }
    void chooseTarget() { panels->filePanelResults.push_back({{target}, target}); }
    void makeFile(const QString& relative)
    {
        const QString file = QDir(target).filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString message(uint32_t code) const { return OZRTextReporter::mapErrCodeToNSString(code); }

    VEZIProjectDocument* document = nullptr;
    QString target;
    QStringList logLines;
    QStringList headings;
};

} // namespace

// The target folder's contents decide the question and whether everything is rebuilt.
TEST_F(BuildCommandsTest, FolderContentsChooseTheQuestionAndRebuildAll)
{
    struct Case {
        const char* name;
        bool hd;
        const char* file; // made inside the target; none for an empty folder
        int answer;       // the button chosen
        const char* expectedTitle; // none: no question
        bool made;
        bool rebuildAll;
    };
    const Case cases[] = {
        {"layout, Reuse", false, "VIDEO_TS/Disc.layout", 0, "Same VIDEO_TS Exists", true, false},
        {"layout, Delete", false, "VIDEO_TS/Disc.layout", 2, "Same VIDEO_TS Exists", true, true},
        {"layout, Cancel", false, "VIDEO_TS/Disc.layout", 1, "Same VIDEO_TS Exists", false, false},
        {"another disc's layout", false, "VIDEO_TS/Other.layout", 0, "VIDEO_TS Exists", true, true},
        {"bare VIDEO_TS, Cancel", false, "VIDEO_TS/VIDEO_TS.IFO", 1, "VIDEO_TS Exists", false, false},
        {"empty folder", false, nullptr, 0, nullptr, true, true},
        {"HD layout, Reuse", true, "HVDVD_TS/Disc.layout", 0, "Same HVDVD_TS Exists", true, false},
        {"HD ignores VIDEO_TS", true, "VIDEO_TS/Disc.layout", 0, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        if (c.file)
            makeFile(QString::fromLatin1(c.file));
        panels->alerts.clear();
        panels->filePanels.clear();
        panels->answers = {c.answer};
        FakeCompiler::made.clear();
        chooseTarget();
        VEZIBuildCommands commands(*document);
        auto compiler = c.hd ? commands.createHDCompilerWithPath(QString(), false, nullptr)
                             : commands.createCompilerWithPath(QString(), false, nullptr);
        ASSERT_EQ(panels->filePanels.size(), 1u);
        EXPECT_EQ(panels->filePanels[0].kind, VEZIFilePanel::kFolder);
        EXPECT_EQ(panels->filePanels[0].title,
                  VEZIProjectDocument::appGeneral(c.hd ? "ChooseHDCompileDirectory" : "ChooseCompileDirectory"));
        if (c.expectedTitle) {
            ASSERT_EQ(panels->alerts.size(), 1u);
            EXPECT_EQ(panels->alerts[0].title, VEZIProjectDocument::appGeneral(QString::fromLatin1(c.expectedTitle)));
        } else {
            EXPECT_TRUE(panels->alerts.empty());
        }
        EXPECT_EQ(bool(compiler), c.made);
        if (c.made) {
            ASSERT_EQ(FakeCompiler::made.size(), 1u);
            EXPECT_EQ(FakeCompiler::made[0].className, c.hd ? "HDDVDCompilerInterface" : "DVDCompilerInterface");
            EXPECT_EQ(FakeCompiler::made[0].targetDir, target);
            EXPECT_EQ(FakeCompiler::made[0].rebuildAll, c.rebuildAll);
        } else {
            EXPECT_TRUE(FakeCompiler::made.empty());
        }
    }
    // The bare VIDEO_TS question offers Delete first.
    panels->alerts.clear();
    QDir(target).removeRecursively();
    makeFile(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"));
    panels->answers = {0};
    chooseTarget();
    FakeCompiler::made.clear();
    EXPECT_TRUE(VEZIBuildCommands(*document).createCompilerWithPath(QString(), false, nullptr));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].buttons.first(), VEZIProjectDocument::appGeneral("Delete"));
    EXPECT_TRUE(FakeCompiler::made[0].rebuildAll);
}

TEST_F(BuildCommandsTest, BuildLogsItsStartAndReportsTheOutcome)
{
    struct Case {
        uint32_t status;
        uint32_t shown;
        bool withDetails;
    };
    for (const Case& c : {Case{0, 0x41030007, false}, Case{0x41030008, 0x41030008, false},
                          Case{0xC103000B, 0xC103000B, true}}) {
        SCOPED_TRACE(c.status);
        panels->alerts.clear();
        logLines.clear();
        headings.clear();
        FakeCompiler::made.clear();
        FakeCompiler::status = c.status;
        chooseTarget();
        VEZIBuildCommands(*document).build();
        ASSERT_EQ(FakeCompiler::made.size(), 1u);
        EXPECT_EQ(FakeCompiler::made[0].builds, 1);
        ASSERT_EQ(headings.size(), 1);
        EXPECT_TRUE(headings[0].contains(document->displayName()));
        ASSERT_FALSE(logLines.isEmpty());
        EXPECT_TRUE(logLines.last().endsWith(QStringLiteral(" /"))) << "an empty target is logged as the root";
        ASSERT_EQ(panels->alerts.size(), 1u);
        EXPECT_EQ(panels->alerts[0].title, VEZIProjectDocument::appGeneral("Compiler"));
        EXPECT_EQ(panels->alerts[0].message,
                  c.withDetails ? OZRTextReporter::formatErrorMessage(message(c.shown), "first detail", "second detail")
                                : message(c.shown));
    }
    // The folder is remembered for the next panel and by the project.
    VEZIUserPreferences prefs;
    EXPECT_EQ(prefs.getCompilerDirectory(), target);
    EXPECT_EQ(DVDDiskInterface(*document->project()).getLastBuildPath(), target);
    chooseTarget();
    FakeCompiler::target = target.toUtf8();
    logLines.clear();
    VEZIBuildCommands(*document).build();
    EXPECT_EQ(panels->filePanels.back().directory, target);
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().endsWith(target));
}

TEST_F(BuildCommandsTest, CancelledPanelAndMissingEntriesClaimNothing)
{
    // The author cancels the folder panel: no entry, no message.
    VEZIBuildCommands(*document).build();
    EXPECT_TRUE(FakeCompiler::made.empty());
    EXPECT_TRUE(panels->alerts.empty());
    EXPECT_TRUE(headings.isEmpty());

    // The installation's own registry has no HD DVD compiler: the HD build says so and nothing
    // claims success.
    VEZIBuildCommands::setEntryFactory(nullptr);
    ASSERT_TRUE(DVDDiskInterface(*document->project()).setDVDStandardVersion(2));
    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].message.contains(QStringLiteral("HDDVDCompilerInterface")));
    EXPECT_NE(panels->alerts[0].message, message(0x41030007));
    EXPECT_TRUE(headings.isEmpty());

    // No formatter in this installation: format, burn and build-and-format say so.
    for (auto command : {&VEZIBuildCommands::format, &VEZIBuildCommands::burn, &VEZIBuildCommands::buildAndFormat}) {
        panels->alerts.clear();
        (VEZIBuildCommands(*document).*command)();
        ASSERT_EQ(panels->alerts.size(), 1u);
        EXPECT_TRUE(panels->alerts[0].message.contains(QStringLiteral("QAVFormatterShim")));
    }
}

TEST_F(BuildCommandsTest, FormatterCallbackBuildsWithoutQuestions)
{
    makeFile(QStringLiteral("VIDEO_TS/Disc.layout"));
    FakeCompiler::status = 0;
    EXPECT_TRUE(VEZIBuildCommands(*document)._obcBuildCallback(target, true, false, nullptr));
    FakeCompiler::status = 0x41030008;
    EXPECT_FALSE(VEZIBuildCommands(*document)._obcBuildCallback(target, false, true, nullptr));
    EXPECT_TRUE(panels->alerts.empty()) << "the formatter reports, not the callback";
    EXPECT_TRUE(panels->filePanels.empty());
    ASSERT_EQ(FakeCompiler::made.size(), 2u);
    EXPECT_FALSE(FakeCompiler::made[0].rebuildAll);
    EXPECT_EQ(FakeCompiler::made[1].className, "HDDVDCompilerInterface");
    EXPECT_TRUE(FakeCompiler::made[1].rebuildAll);
}

// The installation's own DVD-Video compiler is made by name and runs under the command. The new
// project's track gets an MPEG-2 stream first: the compiler reads the open project, and a title
// without video is refused.
TEST_F(BuildCommandsTest, RealCompilerBuildsANewProject)
{
    VEZIBuildCommands::setEntryFactory(nullptr);
    const QString m2v = path(QStringLiteral("movie.m2v"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "60",
                  "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M",
                  "-bufsize", "1835k", "-aspect", "4:3", m2v});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    VEZIProject& project = *document->project();
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(m2v, &asset, &unused, 0, 0, false);
    ASSERT_TRUE(isValidOID(asset));
    if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset)))
        for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            parsed->doParse();
    DVDTrackInterface tracks(project);
    ASSERT_EQ(tracks.getNumDiskTracks(), 1u);
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    tracks.PopulateTrackWithVideoAsset(track, asset, true, false);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(tracks.getNumTrackVideoStreams(track, true), 1u);
    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(headings.size(), 1);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].message, message(0x41030007)) << logLines.join(u'|').toStdString();
    const QString folderLine = Platform::stringWithFormat(VEZIProjectDocument::appGeneral("Building in Folder %1$@ string"), target);
    EXPECT_TRUE(logLines.contains(folderLine)) << logLines.join(u'|').toStdString();
}

// An independent reader accepts the VIDEO_TS of a built project. Off until the compiler writes files:
// its compile, link and write steps are still empty, so no VIDEO_TS.IFO is written. Its new project
// will also need a track with video, as the real-compiler test above gives it.
TEST_F(BuildCommandsTest, DISABLED_BuiltProjectReadsWithLsdvd)
{
    VEZIBuildCommands::setEntryFactory(nullptr);
    chooseTarget();
    VEZIBuildCommands(*document).build();
    const QString videoTS = QDir(target).filePath(QStringLiteral("VIDEO_TS"));
    ASSERT_TRUE(QFileInfo::exists(QDir(videoTS).filePath(QStringLiteral("VIDEO_TS.IFO"))));
    if (QStandardPaths::findExecutable(QStringLiteral("lsdvd")).isEmpty())
        GTEST_SKIP() << "lsdvd is not installed";
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {target});
    ASSERT_TRUE(lsdvd.waitForFinished(30000));
    EXPECT_EQ(lsdvd.exitCode(), 0) << lsdvd.readAllStandardError().toStdString();
}
