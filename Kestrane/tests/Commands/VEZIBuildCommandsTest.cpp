#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include "ShellTestSupport.h"
#include "MovieTestSupport.h"

#include "Commands/VEZIBuildCommands.h"
#include "Compiler/CompilerInterface.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "CoreUtils/ToolSupport/ErrorTable.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "Log/VEZIProjectLogModule.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/QAVFormatterShim.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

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
        m_observers.add(VEZIBuildDidProduceOutputNotification, nullptr, [this](const Platform::Notification& n) {
            logLines << n.userInfo.value(VEZIOutputTextKey).toString();
        });
        m_observers.add(VEZIBuildWillBeginNotification, nullptr, [this](const Platform::Notification& n) {
            headings << n.userInfo.value(VEZIOutputTextKey).toString();
        });
    }
    void TearDown() override
    {
        m_observers.clear();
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
    void addMovieTrack() { MovieTestSupport::addMovieToFirstTrack(*document->project(), path(QStringLiteral("movie.m2v"))); }
    QString message(uint32_t code) const { return OZRTextReporter::mapErrCodeToNSString(code); }

    VEZIProjectDocument* document = nullptr;
    QString target;
    QStringList logLines;
    QStringList headings;
    Platform::ObserverGroup m_observers{this};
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
        const char* disc = "Disc";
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
        // A disc name is never a path: its layout file is its last part in the folder, as written.
        {"name with a slash", false, "VIDEO_TS/Vol 1.layout", 0, "Same VIDEO_TS Exists", true, false, "Box/Vol 1"},
        {"HD name with a slash", true, "HVDVD_TS/Vol 1.layout", 0, "Same HVDVD_TS Exists", true, false, "Box/Vol 1"},
        {"name climbing out", false, "VIDEO_TS/Escape.layout", 0, "Same VIDEO_TS Exists", true, false, "../Escape"},
        {"name of the layout file", false, "VIDEO_TS/Ready.layout", 0, "Same VIDEO_TS Exists", true, false, "Ready.layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        if (c.file)
            makeFile(QString::fromLatin1(c.file));
        DVDDiskInterface(*document->project()).setDiskName(QString::fromUtf8(c.disc));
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
    DVDDiskInterface(*document->project()).setDiskName(QStringLiteral("Disc"));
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

    // An installation without an HD DVD compiler: the HD build says so and nothing claims success.
    VEZIBuildCommands::setEntryFactory([](const QString& cls) -> std::unique_ptr<CompilerInterface> {
        return cls == QLatin1String("DVDCompilerInterface") ? std::make_unique<FakeCompiler>(cls) : nullptr;
    });
    ASSERT_TRUE(DVDDiskInterface(*document->project()).setDVDStandardVersion(2));
    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].message.contains(QStringLiteral("HDDVDCompilerInterface")));
    EXPECT_NE(panels->alerts[0].message, message(0x41030007));
    EXPECT_TRUE(headings.isEmpty());

    // The installation's own HD DVD compiler runs under the command; this document's track has no
    // video, so its checks end the build as a failure, which the command shows (never a success).
    panels->alerts.clear();
    VEZIBuildCommands::setEntryFactory(nullptr);
    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_NE(panels->alerts[0].message, message(0x41030007));
    EXPECT_TRUE(panels->alerts[0].message.contains(QStringLiteral("Untitled Track")))
        << panels->alerts[0].message.toStdString();
    EXPECT_FALSE(headings.isEmpty());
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
    ASSERT_NO_FATAL_FAILURE(addMovieTrack());
    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(headings.size(), 1);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].message, message(0x41030007)) << logLines.join(u'|').toStdString();
    const QString folderLine = Platform::stringWithFormat(VEZIProjectDocument::appGeneral("Building in Folder %1$@ string"), target);
    EXPECT_TRUE(logLines.contains(folderLine)) << logLines.join(u'|').toStdString();
}

// The disc commands are enabled when the disc has something to build (a track or a menu); formatting a folder built
// before and reading a tape need nothing of it.
TEST_F(BuildCommandsTest, CommandsAreEnabledWhenTheDiscHasSomethingToBuild)
{
    VEZIBuildCommands commands(*document);
    for (const QString& action : VEZIBuildCommands::validatedActions())
        EXPECT_TRUE(commands.validateAction(action)) << action.toStdString() << " with the new project's track";
    EXPECT_FALSE(commands.validateAction(QStringLiteral("addTrack:"))) << "not one of these commands";
    DVDDiskInterface disc(*document->project());
    ASSERT_EQ(disc.getNumDiskTracks(), 1u);
    ASSERT_TRUE(disc.deleteTrack(disc.getDiskTrackID(0)));
    // A new project's main menu is something to build too.
    while (disc.getNumDiskMenus())
        ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
    ASSERT_EQ(disc.getNumDiskTitles() + disc.getNumDiskMenus(), 0u);
    for (const char* action : {"build:", "burn:", "buildAndFormat:"})
        EXPECT_FALSE(commands.validateAction(QString::fromLatin1(action))) << action;
    EXPECT_TRUE(commands.validateAction(QStringLiteral("format:")));
    EXPECT_TRUE(commands.validateAction(QStringLiteral("readDLT:")));
}

// An independent reader accepts the VIDEO_TS of a project built through the command.
TEST_F(BuildCommandsTest, BuiltProjectReadsWithLsdvd)
{
    VEZIBuildCommands::setEntryFactory(nullptr);
    ASSERT_NO_FATAL_FAILURE(addMovieTrack());
    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(headings.size(), 1);
    EXPECT_TRUE(headings[0].contains(document->displayName()));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].message, message(0x41030007)) << logLines.join(u'|').toStdString();
    const QString videoTS = QDir(target).filePath(QStringLiteral("VIDEO_TS"));
    ASSERT_TRUE(QFileInfo::exists(QDir(videoTS).filePath(QStringLiteral("VIDEO_TS.IFO"))));
    if (QStandardPaths::findExecutable(QStringLiteral("lsdvd")).isEmpty())
        GTEST_SKIP() << "lsdvd is not installed";
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {target});
    ASSERT_TRUE(lsdvd.waitForFinished(30000));
    const QString listing = QString::fromUtf8(lsdvd.readAllStandardOutput());
    EXPECT_EQ(lsdvd.exitCode(), 0) << lsdvd.readAllStandardError().toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("Title: 01"))) << listing.toStdString();
}

namespace {

// Answers the formatter's and the tape reader's own alerts (real message boxes run with exec) and
// keeps what they said, so no command waits for a person.
class AlertAnswerer {
public:
    struct Shown {
        QString name, text, informative;
    };
    AlertAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible())
                    continue;
                shown.push_back({box->objectName(), box->text(), box->informativeText()});
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }
    std::vector<Shown> shown;

private:
    QTimer m_timer;
};

// The device list of the formatter document in these tests: an image file only, never a recorder
// or a tape drive of the machine running them.
void imageFileOnly(std::vector<CFormatterDevice*>& list)
{
    list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0));
}

class FormatCommandsTest : public BuildCommandsTest {
protected:
    void SetUp() override
    {
        BuildCommandsTest::SetUp();
        FormatterDocument::setDeviceListSource(imageFileOnly);
    }
    void TearDown() override
    {
        QAVFormatterShim::setWindowRun(nullptr);
        QAVFormatterShim::setBurnRun(nullptr);
        FormatterDocument::setDeviceListSource(nullptr);
        BuildCommandsTest::TearDown();
    }
    // The author's choices in the formatter window: the hard disk, an image file at image, then
    // the window's Burn button. What the window's run ended with is kept.
    void answerWindowWithImage(const QString& image)
    {
        QAVFormatterShim::setWindowRun([this, image](FormatterDocument& doc) {
            ++windowRuns;
            doc.generateDeviceMenu();
            doc.doSelectOutputDevice(int(doc.destinationPopUp().items.size()) - 1); // the hard disk
            doc.doSelectOutputFormat(doc.outputFormatPopUp().indexOfItemWithTag(FormatterDocument::kFormatImage));
            CFormatterDevice* file = doc.getImageFileDevice();
            ASSERT_NE(file, nullptr);
            file->SetCFURL(image.toStdString());
            doc.doBurn(nullptr);
            result = doc.lastResult();
            resultText = doc.lastResultText();
        });
    }
    static QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(60000);
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
    static bool missing(const char* tool) { return QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

    AlertAnswerer alerts;
    int windowRuns = 0;
    int32_t result = 1;
    QString resultText;
};

} // namespace

// Build, then Format: the formatter window (answered here) writes the built folder into an image
// file, which isoinfo and lsdvd read as a DVD-Video disc.
TEST_F(FormatCommandsTest, FormatWritesTheBuiltFolderIntoAnImageFile)
{
    if (missing("isoinfo"))
        GTEST_SKIP() << "isoinfo is not installed";
    VEZIBuildCommands::setEntryFactory(nullptr);
    ASSERT_NO_FATAL_FAILURE(addMovieTrack());
    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(panels->alerts.size(), 1u);
    ASSERT_EQ(panels->alerts[0].message, message(0x41030007)) << logLines.join(u'|').toStdString();

    const QString image = path(QStringLiteral("disc.iso"));
    answerWindowWithImage(image);
    headings.clear();
    VEZIBuildCommands(*document).format();
    EXPECT_EQ(windowRuns, 1);
    EXPECT_EQ(result, 0) << resultText.toStdString();
    EXPECT_TRUE(headings.isEmpty()) << "Format builds nothing";
    ASSERT_TRUE(QFileInfo::exists(image));

    int code = 0;
    const QString listing = run(QStringLiteral("isoinfo"), {"-f", "-i", image}, &code);
    EXPECT_EQ(code, 0) << listing.toStdString();
    // Every video file of the built folder is on the disc (the layout file beside them is not).
    const QStringList builtFiles = QDir(QDir(target).filePath(QStringLiteral("VIDEO_TS")))
                                       .entryList({"*.IFO", "*.BUP", "*.VOB"}, QDir::Files);
    ASSERT_TRUE(builtFiles.contains(QStringLiteral("VIDEO_TS.IFO")));
    for (const QString& name : builtFiles)
        EXPECT_TRUE(listing.contains(QStringLiteral("/VIDEO_TS/%1;1").arg(name))) << name.toStdString() << "\n"
                                                                                   << listing.toStdString();
    // The image holds the built files unchanged.
    QFile built(QDir(target).filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    QProcess extract;
    extract.start(QStringLiteral("isoinfo"), {"-i", image, "-x", "/VIDEO_TS/VIDEO_TS.IFO;1"});
    ASSERT_TRUE(extract.waitForFinished(30000));
    EXPECT_TRUE(extract.readAllStandardOutput() == built.readAll());
    if (!missing("lsdvd")) {
        const QString titles = run(QStringLiteral("lsdvd"), {image}, &code);
        EXPECT_EQ(code, 0) << titles.toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Title: 01"))) << titles.toStdString();
    }
    // The formatter's own outcome was shown once and was not a failure.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].name, QStringLiteral("FinalResultsAlert"));
}

// Build and Format: the window's Burn asks for the build through the callback, which builds into
// the compiler folder without questions, and the image follows.
TEST_F(FormatCommandsTest, BuildAndFormatBuildsThroughTheCallbackThenWritesTheImage)
{
    VEZIUserPreferences().setCompilerDirectory(target);
    const QString image = path(QStringLiteral("both.iso"));
    // The fake compiler builds nothing; what matters here is the order: the window, then the
    // build through the callback, once, into the compiler folder.
    answerWindowWithImage(image);
    VEZIBuildCommands(*document).buildAndFormat();
    EXPECT_EQ(windowRuns, 1);
    ASSERT_EQ(FakeCompiler::made.size(), 1u);
    EXPECT_EQ(FakeCompiler::made[0].className, "DVDCompilerInterface");
    EXPECT_EQ(FakeCompiler::made[0].targetDir, target);
    EXPECT_EQ(FakeCompiler::made[0].builds, 1);
    EXPECT_TRUE(panels->filePanels.empty()) << "the formatter's build asks nothing";
    EXPECT_TRUE(panels->alerts.empty()) << "the callback reports nothing itself";

    // A failed build stops the formatter before it writes: no image, and its alert is no success.
    FakeCompiler::made.clear();
    FakeCompiler::status = 0xC103000B;
    QFile::remove(image);
    alerts.shown.clear();
    VEZIBuildCommands(*document).buildAndFormat();
    ASSERT_EQ(FakeCompiler::made.size(), 1u);
    EXPECT_NE(result, 0);
    EXPECT_FALSE(QFileInfo::exists(image));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].text, QStringLiteral("Done"));
}

// Burn writes without a window to the first recorder; without one the formatter says so, nothing
// is built and nothing claims success. The tape reader without a tape drive says so too.
TEST_F(FormatCommandsTest, BurnWithoutARecorderAndTapeWithoutADriveSaySo)
{
    VEZIUserPreferences().setCompilerDirectory(target);
    VEZIBuildCommands(*document).burn();
    EXPECT_EQ(windowRuns, 0) << "Burn shows no formatter window";
    EXPECT_TRUE(FakeCompiler::made.empty()) << "nothing is built without a destination";
    // The windowless formatter shows nothing itself: Burn reports its result, in the log and an alert.
    EXPECT_TRUE(alerts.shown.empty()) << alerts.shown[0].informative.toStdString();
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].message.contains(QStringLiteral("recorder"))) << panels->alerts[0].message.toStdString();
    EXPECT_TRUE(logLines.join(u'|').contains(panels->alerts[0].message)) << logLines.join(u'|').toStdString();

    // Missing assets in use stop Burn and Build and Format before the formatter is asked.
    alerts.shown.clear();
    int formatterRuns = 0;
    QAVFormatterShim::setBurnRun([&](FormatterDocument&) { ++formatterRuns; });
    const QString gone = path(QStringLiteral("gone.m2v"));
    ASSERT_NO_FATAL_FAILURE(addMovieTrack());
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("movie.m2v")), gone));
    VEZIProject& project = *document->project();
    DVDAssetFolderInterface assets(project);
    // What the missing-files check finds when a project is read: the used asset lost its file.
    const std::vector<DVDOID> used = assets.getListOfAssetsInUse(assets.getMainAssetFolderID());
    ASSERT_EQ(used.size(), 1u);
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(used[0]));
    ASSERT_NE(asset, nullptr);
    asset->setValidFlag(false);
    ASSERT_TRUE(assets.containsMissingAssetsInUse(assets.getMainAssetFolderID()));
    for (auto command : {&VEZIBuildCommands::burn, &VEZIBuildCommands::buildAndFormat}) {
        panels->alerts.clear();
        (VEZIBuildCommands(*document).*command)();
        ASSERT_EQ(panels->alerts.size(), 1u);
        EXPECT_EQ(panels->alerts[0].message, message(0xC1030023));
    }
    EXPECT_EQ(formatterRuns, 0);
    EXPECT_EQ(windowRuns, 0);

    // No tape drive on this machine: the tape reader says so, once.
    alerts.shown.clear();
    VEZIBuildCommands(*document).readDLT();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].name, QStringLiteral("NoTapeFoundAlert"));
    EXPECT_EQ(alerts.shown[0].text, QStringLiteral("No tape drive was found."));
}

// A formatter document open without a request behind it keeps the formatter busy: Format, Burn
// and Build and Format say so, build nothing and claim nothing.
TEST_F(FormatCommandsTest, ABusyFormatterSaysSoAndRunsNothing)
{
    VEZIUserPreferences().setCompilerDirectory(target);
    FormatterDocument* other =
        FormatterDocumentRegistry::shared().openUntitledDocumentOfType(QStringLiteral("VantaroFormatter"), false);
    ASSERT_NE(other, nullptr);
    // The menu and toolbar items of the formatter's commands are off meanwhile; reading a tape is not.
    for (const char* action : {"build:", "format:", "burn:", "buildAndFormat:"})
        EXPECT_FALSE(VEZIBuildCommands(*document).validateAction(QString::fromLatin1(action))) << action;
    EXPECT_TRUE(VEZIBuildCommands(*document).validateAction(QStringLiteral("readDLT:")));
    for (auto command : {&VEZIBuildCommands::format, &VEZIBuildCommands::burn, &VEZIBuildCommands::buildAndFormat}) {
        panels->alerts.clear();
        (VEZIBuildCommands(*document).*command)();
        ASSERT_EQ(panels->alerts.size(), 1u);
        EXPECT_EQ(panels->alerts[0].message, VEZIProjectDocument::appGeneral("FormatterBusy string"));
    }
    FormatterDocumentRegistry::shared().removeDocument(other);
    EXPECT_EQ(windowRuns, 0);
    EXPECT_TRUE(FakeCompiler::made.empty());
    EXPECT_TRUE(alerts.shown.empty()) << "the formatter itself showed nothing";
}


// An HD DVD build of the open project under the command, the author's choices reaching it: a chapter
// marker off the GOPs stops the build unless markers may be repaired, and then the marker moves onto a
// GOP with a warning; the title EVO is an MPEG program stream that ffprobe reads; the jacket folder
// holds its three pictures and nothing else; "Reuse" keeps the multiplexed movie, "Delete" makes it
// again.
TEST_F(BuildCommandsTest, HDBuildHonoursTheMarkerRepairAndTheReuseChoices)
{
    VEZIBuildCommands::setEntryFactory(nullptr);
    VEZIProject& project = *document->project();
    ASSERT_TRUE(DVDDiskInterface(project).setDVDStandardVersion(2));
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(project, path(QStringLiteral("movie.m2v")), 120));
    DVDTrackInterface tracks(project);
    DVDMarkerInterface markers(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    const DVDOID chapter = tracks.newTrackMarkerAt(track, tracks.getDVDTimePerSecond());
    const uint64_t offGOP = 33 * tracks.getDVDTimePerSecond() * 1001 / 30000; // frame 33 of GOPs of 15
    markers.setMarkerPos(chapter, offGOP);
    QImage jacket(320, 240, QImage::Format_RGB32);
    jacket.fill(Qt::darkCyan);
    ASSERT_TRUE(jacket.save(path(QStringLiteral("jacket.png"))));
    DVDOID picture = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(path(QStringLiteral("jacket.png")), &picture, &unused, 0, 0, false);
    ASSERT_NE(picture, 0u);
    DVDDiskInterface(project).setJacketPicture(picture);
    VEZIUserPreferences prefs;
    struct RestoreFix {
        VEZIUserPreferences& prefs;
        ~RestoreFix() { prefs.setCheckForFixMarkersOnBuild(0); }
    } restore{prefs};
    const QDir out(target);
    const QString evo = out.filePath(QStringLiteral("HVDVD_TS/HV001T01.EVO"));
    const QString multiplexed = Platform::stringWithFormat(ErrorMessageForCode(0x41030014), QStringLiteral("HV001T01.EVO"));
    auto build = [&](std::optional<int> answer) {
        logLines.clear();
        panels->alerts.clear();
        chooseTarget();
        if (answer)
            panels->answers.push_back(*answer);
        VEZIBuildCommands(*document).build();
        return panels->alerts.empty() ? QString() : panels->alerts.back().message;
    };

    prefs.setCheckForFixMarkersOnBuild(0);
    EXPECT_NE(build(std::nullopt), message(0x41030007)) << logLines.join(u'|').toStdString();
    EXPECT_EQ(markers.getMarkerPos(chapter), offGOP);
    EXPECT_FALSE(QFileInfo::exists(evo));

    prefs.setCheckForFixMarkersOnBuild(1);
    ASSERT_EQ(build(std::nullopt), message(0x41030007)) << logLines.join(u'|').toStdString();
    const QString warned = Platform::stringWithFormat(ErrorMessageForCode(0x41030037), tracks.getTrackName(track));
    EXPECT_TRUE(logLines.contains(warned)) << logLines.join(u'|').toStdString();
    const uint64_t moved = markers.getMarkerPos(chapter);
    EXPECT_NE(moved, offGOP);
    uint64_t onGOP = moved;
    DVDStreamInterface(project).getStreamGOPAdjustedSCR(tracks.getTrackVideoStreamID(track, 0), &onGOP, 0, false, false);
    EXPECT_EQ(onGOP, moved);
    EXPECT_TRUE(logLines.contains(multiplexed));
    EXPECT_EQ(QDir(out.filePath(QStringLiteral("JACKET_P"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{"J00___5L.MP2", "J00___5M.MP2", "J00___5S.MP2"}));
    if (!QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=format_name:stream=codec_name,width,height",
                                                "-of", "csv=p=0", evo});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QString facts = QString::fromUtf8(probe.readAllStandardOutput());
        EXPECT_TRUE(facts.contains(QStringLiteral("mpeg2video,720,480"))) << facts.toStdString();
        EXPECT_TRUE(facts.contains(QStringLiteral("mpeg"))) << facts.toStdString();
    }

    const QDateTime written = QFileInfo(evo).lastModified();
    ASSERT_EQ(build(0), message(0x41030007)) << logLines.join(u'|').toStdString(); // Reuse
    EXPECT_FALSE(logLines.contains(multiplexed)) << logLines.join(u'|').toStdString();
    EXPECT_EQ(QFileInfo(evo).lastModified(), written);
    ASSERT_EQ(build(2), message(0x41030007)) << logLines.join(u'|').toStdString(); // Delete
    EXPECT_TRUE(logLines.contains(multiplexed)) << logLines.join(u'|').toStdString();
}

namespace {

// The MD5 of every decoded frame of the file's first video stream, in order (ffmpeg's framemd5);
// none when ffmpeg failed.
QStringList frameHashes(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0:v:0", "-f", "framemd5", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    QStringList hashes;
    for (const QString& line : QString::fromUtf8(ffmpeg.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(u'#'))
            hashes << line.section(u',', -1).trimmed();
    return hashes;
}

} // namespace

// A movie rewritten on disk while the program stays in front (so no refresh on coming back to it
// ran) is parsed again by the next build: the title holds every frame of the new file, through a
// fresh build and through "Reuse" of a folder built from the old one, for DVD-Video and HD DVD alike.
// The disc's name has a slash in it: the second build finds the layout file the first one wrote.
TEST_F(BuildCommandsTest, AMovieRewrittenSinceItsParseIsParsedAgainByTheBuild)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    VEZIBuildCommands::setEntryFactory(nullptr);
    VEZIProject& project = *document->project();
    const QString movie = path(QStringLiteral("movie.m2v"));
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(project, movie, 120));
    DVDDiskInterface(project).setDiskName(QStringLiteral("Box/Vol 1"));
    // The same length, other pictures at another rate: every GOP is elsewhere in the file (each
    // rewrite differs from the one before).
    int variant = 0;
    auto rewrite = [&] {
        ++variant;
        const QString source = variant % 2 ? QStringLiteral("smptebars=size=720x480:rate=30000/1001")
                                           : QStringLiteral("mandelbrot=size=720x480:rate=30000/1001");
        return MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", source, "-frames:v", "120", "-c:v", "mpeg2video", "-g", "15",
                                            "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
                                            variant % 2 ? "3M" : "6M", "-maxrate", "8M", "-bufsize", "1835k",
                                            "-aspect", "4:3", movie});
    };
    struct Case {
        const char* name;
        int standard;
        const char* title; // the title's multiplexed movie
        const char* reuseTitle;
    };
    const Case cases[] = {
        {"DVD-Video", 1, "VIDEO_TS/VTS_01_1.VOB", "Same VIDEO_TS Exists"},
        {"HD DVD", 2, "HVDVD_TS/HV001T01.EVO", "Same HVDVD_TS Exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DVDDiskInterface(project).setDVDStandardVersion(c.standard));
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        const QString title = QDir(target).filePath(QString::fromLatin1(c.title));
        for (const bool reuse : {false, true}) {
            SCOPED_TRACE(reuse ? "Reuse" : "new folder");
            ASSERT_TRUE(rewrite());
            const QStringList expected = frameHashes(movie);
            ASSERT_EQ(expected.size(), 120);
            panels->alerts.clear();
            logLines.clear();
            chooseTarget();
            VEZIBuildCommands(*document).build();
            ASSERT_FALSE(panels->alerts.empty());
            EXPECT_EQ(panels->alerts.back().message, message(0x41030007)) << logLines.join(u'|').toStdString();
            if (reuse)
                EXPECT_EQ(panels->alerts.front().title, VEZIProjectDocument::appGeneral(QString::fromLatin1(c.reuseTitle)));
            EXPECT_EQ(frameHashes(title), expected) << c.title;
        }
    }
}

// A shape of the project that a menu's button uses and whose file is gone stops the build as a lost
// movie does; while its file is there the build goes ahead.
TEST_F(BuildCommandsTest, AMissingShapeAButtonUsesStopsTheBuild)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    ASSERT_GE(disc.getNumDiskMenus(), 1u);
    const DVDOID button = DVDMenuInterface(project).newMenuButton(disc.getDiskMenuID(0), -1);
    ASSERT_TRUE(isValidOID(button));
    QImage star(16, 16, QImage::Format_ARGB32);
    star.fill(Qt::white);
    const QString file = path(QStringLiteral("Star.png"));
    ASSERT_TRUE(star.save(file));
    const DVDOID shape = DVDThemeInterface(project).importShape(file, false);
    ASSERT_TRUE(isValidOID(shape));
    DVDButtonInterface(project).setButtonShapeAsset(button, shape);
    ASSERT_EQ(DVDButtonInterface(project).getButtonShapeAsset(button), shape);
    const DVDOID shapes = disc.getProjectShapeAssetFolder(disc.getDiskID());
    ASSERT_TRUE(isValidOID(shapes));
    EXPECT_EQ(MethodsFromInterfaceLayer(project).getParentID(shape), shapes);

    chooseTarget();
    VEZIBuildCommands(*document).build();
    ASSERT_EQ(FakeCompiler::made.size(), 1u) << "the shape's file is there";

    ASSERT_TRUE(QFile::remove(file));
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(shape));
    ASSERT_NE(asset, nullptr);
    asset->setValidFlag(false);
    EXPECT_TRUE(disc.containsMissingAssetsInUse());
    FakeCompiler::made.clear();
    panels->alerts.clear();
    chooseTarget();
    VEZIBuildCommands(*document).build();
    EXPECT_TRUE(FakeCompiler::made.empty()) << "nothing is built";
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].message, message(0xC1030023));
}
