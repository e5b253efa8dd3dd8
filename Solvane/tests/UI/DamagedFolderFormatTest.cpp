// A built folder that is not whole is not formatted: a DVD-Video folder built by the compile controller
// (and an HD DVD one by the HD controller) is copied, one fault is written into the copy (a title VOB
// or EVO cut short, an information file or its backup removed or filled with other bytes, a video file
// that no information file names), and the formatter window's Burn button, formatting into an image
// file as Disc > Format… does (and the same run asked for without the window), fails with a message
// naming the file, logs no successful formatting and writes no image. The intact
// folder still formats, and outside tools read its image.
#include "../Compiler/CompilerTestSupport.h"

#include "HDCompiler/CHDCompileController.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/FormatterWindow.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"

#include "../DiscTestSupport.h"
#include "../ToolRunner.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

#include <functional>
#include <random>

using namespace CompilerTest;

namespace {

struct Outcome {
    int32_t result = 0;
    QString text;
    QString printed; // what the run wrote into the project's log
};

// The standard output while the object lives.
// The lines the project's log took from the moment this is made to take().
class PrintedLines {
public:
    explicit PrintedLines(const RecordingLog& log) : m_log(log), m_from(log.texts().size()) {}
    QString take()
    {
        Platform::EndOfTurnQueue::instance().drain();
        QCoreApplication::processEvents();
        return m_log.texts().mid(m_from).join(QLatin1Char('\n'));
    }

private:
    const RecordingLog& m_log;
    qsizetype m_from;
};

// A fault written into a copy of the built folder's video folder; `file` is the file the message
// must name (relative to the video folder).
struct FolderFault {
    const char* what;
    const char* file;
    std::function<void(const QString& videoFolder)> write;
};

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            ASSERT_TRUE(QFile::copy(path, target)) << target.toStdString();
    }
}

void cutBy(const QString& path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.exists()) << path.toStdString();
    ASSERT_TRUE(file.resize(file.size() - bytes)) << path.toStdString();
}

// The file's bytes replaced by as many others (a fixed sequence).
void randomise(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    QByteArray bytes(file.size(), '\0');
    std::mt19937 random(257);
    for (char& c : bytes)
        c = char(random());
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void addFile(const QString& path, qint64 sectors)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(QByteArray(sectors * 2048, '\0')), sectors * 2048);
}

class DamagedFolderFormat : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>& list) {
            list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0));
        });
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("CompilerDirectory"));
        LogFixture::TearDown();
    }

    // A one-title disc of stand-in video built into `folder` (with its layout file).
    void buildDVD(const QString& folder)
    {
        DVDCompileProjectInMemory project;
        project.diskName = QStringLiteral("FAULT_FIXTURE");
        auto info = std::make_shared<FormatterProjectInfo>();
        info->diskName = project.diskName;
        info->mediaIndex = 4;
        info->regionCode = 0xFF;
        project.formatterInfo = info;
        project.addTitleSet({addTrack(project, 2)});
        CCompileController controller(&project, folder, nullptr, 0, 1);
        ASSERT_EQ(doBuild(controller, 1), 0u) << buildLog().toStdString();
    }

    void buildHD(const QString& folder)
    {
        // A title set without titles, with its stand-in menu (and title) video.
        DVDCompileProjectInMemory project;
        project.diskName = QStringLiteral("HD_FAULT");
        fillStubProject(project, 1);
        project.titleSetMenuSpecs[project.videoTitleSetAtIndex(0)] =
            std::make_shared<DVDMenuSpec>(720, 480, 1, 30000.0 / 1001.0, 48, nullptr, nullptr);
        CHDCompileController controller(&project, folder, nullptr, 0);
        ASSERT_EQ(runThreadBuild(controller), 0u) << buildLog().toStdString();
        ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/HVDVD_TS/HV000I01.IFO")));
    }

    static QString formattedLine()
    {
        return Platform::Bundle::named(QStringLiteral("Solvane"))
            .localizedString(QStringLiteral("kDVDStrFormattingWasFineStr"), QString(), QStringLiteral("formatting"));
    }

    // The folder formatted from the formatter window into the image file by its Burn button.
    Outcome format(const QString& folder, const QString& image)
    {
        FormatterDocument doc;
        doc.setWithUI(true);
        doc.setDoOnlyFormat(true);
        FormatterWindow window(doc);
        EXPECT_TRUE(window._enterInputPath(folder));
        window.doSelectOutputDevice(window.mOutputDeviceButton->count() - 1);
        for (int i = 0; i < window.mOutputFormatButton->count(); ++i)
            if (window.mOutputFormatButton->itemData(i).toInt() == FormatterDocument::kFormatImage)
                window.doSelectOutputFormat(i);
        doc.getImageFileDevice()->SetCFURL(image.toStdString());
        // Every question and the result's alert are answered with their first button.
        QTimer answers;
        QObject::connect(&answers, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                    box->buttons().front()->click();
        });
        answers.start(10);
        window.show();
        QApplication::processEvents();
        PrintedLines printed(*log);
        window.mBurnButton->click();
        return {doc.lastResult(), doc.lastResultText(), printed.take()};
    }

    // The same run asked for without the window (as a script or the build-and-burn command asks): the
    // folder formatted into the image file.
    Outcome formatWithoutWindow(const QString& folder, const QString& image)
    {
        FormatterDocument doc;
        doc.setDoOnlyFormat(true);
        doc.record()->setInputPath(folder);
        doc.record()->setDiscName(QStringLiteral("FAULT_FIXTURE"));
        Platform::UserDefaults::standard().setString(folder, QStringLiteral("CompilerDirectory"));
        doc.setTransientParameters({{QStringLiteral("device"), QStringLiteral("Hard Drive")},
                                    {QStringLiteral("outputFormat"), QStringLiteral("Image")},
                                    {QStringLiteral("image"), image}});
        PrintedLines printed(*log);
        doc.doBurn(nullptr);
        return {doc.lastResult(), doc.lastResultText(), printed.take()};
    }

    // Each fault in a copy of the built folder fails the format naming its file, and writes no image.
    // The first fault is formatted from the window, the others without it (the same run; the window's
    // preparation takes seconds each time).
    void expectFaultsRefused(const QString& built, const QString& videoName, const std::vector<FolderFault>& faults)
    {
        bool windowed = true;
        for (const FolderFault& fault : faults) {
            SCOPED_TRACE(fault.what);
            QTemporaryDir copy;
            const QString folder = copy.filePath(QStringLiteral("build"));
            copyFolder(built, folder);
            ASSERT_FALSE(HasFatalFailure());
            const QString video = folder + QLatin1Char('/') + videoName;
            fault.write(video);
            ASSERT_FALSE(HasFatalFailure());
            const QString image = copy.filePath(QStringLiteral("disc.img"));
            const Outcome outcome = windowed ? format(folder, image) : formatWithoutWindow(folder, image);
            windowed = false;
            EXPECT_NE(outcome.result, 0) << outcome.text.toStdString();
            // The log has the reason and no word of a successful formatting.
            EXPECT_TRUE(outcome.printed.contains(outcome.text)) << outcome.printed.toStdString();
            EXPECT_FALSE(outcome.printed.contains(formattedLine())) << outcome.printed.toStdString();
            const QString named = QDir(video).filePath(QLatin1String(fault.file));
            EXPECT_TRUE(outcome.text.contains(QLatin1Char('"') + named + QLatin1Char('"'))) << outcome.text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(image) && QFileInfo(image).size() > 0) << "an image was written";
        }
    }
};

} // namespace

TEST_F(DamagedFolderFormat, ADVDFolderThatIsNotWholeIsRefusedNamingTheFile)
{
    if (DiscTest::FindTool("isoinfo").empty() || DiscTest::FindTool("lsdvd").empty())
        GTEST_SKIP() << "isoinfo or lsdvd is not installed";
    QTemporaryDir dir;
    const QString built = dir.filePath(QStringLiteral("build"));
    QDir().mkpath(built);
    buildDVD(built);
    ASSERT_FALSE(HasFatalFailure());

    // The intact folder formats, and the image is a disc the outside tools read.
    {
        QTemporaryDir copy;
        const QString folder = copy.filePath(QStringLiteral("build"));
        copyFolder(built, folder);
        const QString image = copy.filePath(QStringLiteral("disc.img"));
        const Outcome outcome = format(folder, image);
        ASSERT_EQ(outcome.result, 0) << outcome.text.toStdString();
        EXPECT_EQ(outcome.printed.count(formattedLine()), 1) << "the result is logged once\n"
                                                             << outcome.printed.toStdString();
        std::string listing;
        EXPECT_EQ(DiscTest::RunTool({"lsdvd", image.toStdString()}, &listing, true), 0) << listing;
        EXPECT_NE(listing.find("Title: 01"), std::string::npos) << listing;
        std::string vob;
        EXPECT_EQ(DiscTest::RunTool({"isoinfo", "-i", image.toStdString(), "-x", "/VIDEO_TS/VTS_01_1.VOB;1"}, &vob), 0);
        EXPECT_EQ(qint64(vob.size()), QFileInfo(folder + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")).size());
    }

    const auto at = [](const QString& video, const char* name) { return video + QLatin1Char('/') + QLatin1String(name); };
    expectFaultsRefused(
        built, QStringLiteral("VIDEO_TS"),
        {
            {"title VOB cut by whole sectors", "VTS_01_1.VOB",
             [&](const QString& v) { cutBy(at(v, "VTS_01_1.VOB"), 3 * 2048); }},
            {"title VOB cut inside a sector", "VTS_01_1.VOB", [&](const QString& v) { cutBy(at(v, "VTS_01_1.VOB"), 1000); }},
            {"title VOB missing", "VTS_01_1.VOB", [&](const QString& v) { QFile::remove(at(v, "VTS_01_1.VOB")); }},
            {"title set IFO missing", "VTS_01_0.IFO", [&](const QString& v) { QFile::remove(at(v, "VTS_01_0.IFO")); }},
            {"title set IFO of other bytes", "VTS_01_0.IFO", [&](const QString& v) { randomise(at(v, "VTS_01_0.IFO")); }},
            {"manager IFO missing", "VIDEO_TS.IFO", [&](const QString& v) { QFile::remove(at(v, "VIDEO_TS.IFO")); }},
            {"manager IFO of other bytes", "VIDEO_TS.IFO", [&](const QString& v) { randomise(at(v, "VIDEO_TS.IFO")); }},
            {"backup missing", "VTS_01_0.BUP", [&](const QString& v) { QFile::remove(at(v, "VTS_01_0.BUP")); }},
            {"stray title VOB of a second title set", "VTS_02_1.VOB",
             [&](const QString& v) { addFile(at(v, "VTS_02_1.VOB"), 16); }},
            {"stray second part of the title VOB", "VTS_01_2.VOB",
             [&](const QString& v) { addFile(at(v, "VTS_01_2.VOB"), 16); }},
        });
}

TEST_F(DamagedFolderFormat, AnHDDVDFolderThatIsNotWholeIsRefusedNamingTheFile)
{
    QTemporaryDir dir;
    const QString built = dir.filePath(QStringLiteral("build"));
    QDir().mkpath(built);
    buildHD(built);
    ASSERT_FALSE(HasFatalFailure());

    {
        QTemporaryDir copy;
        const QString folder = copy.filePath(QStringLiteral("build"));
        copyFolder(built, folder);
        const QString image = copy.filePath(QStringLiteral("disc.img"));
        const Outcome outcome = format(folder, image);
        ASSERT_EQ(outcome.result, 0) << outcome.text.toStdString();
        if (!DiscTest::FindTool("udfinfo").empty()) {
            std::string udf;
            EXPECT_EQ(DiscTest::RunTool({"udfinfo", image.toStdString()}, &udf, true), 0) << udf;
        }
    }

    const auto at = [](const QString& video, const char* name) { return video + QLatin1Char('/') + QLatin1String(name); };
    expectFaultsRefused(
        built, QStringLiteral("HVDVD_TS"),
        {
            {"title EVO cut", "HV001T01.EVO", [&](const QString& v) { cutBy(at(v, "HV001T01.EVO"), 2 * 2048); }},
            {"title set IFO missing", "HV001I01.IFO", [&](const QString& v) { QFile::remove(at(v, "HV001I01.IFO")); }},
            {"title set IFO of other bytes", "HV001I01.IFO", [&](const QString& v) { randomise(at(v, "HV001I01.IFO")); }},
            {"manager IFO of other bytes", "HV000I01.IFO", [&](const QString& v) { randomise(at(v, "HV000I01.IFO")); }},
            {"stray title EVO", "HV002T01.EVO", [&](const QString& v) { addFile(at(v, "HV002T01.EVO"), 16); }},
        });
}
