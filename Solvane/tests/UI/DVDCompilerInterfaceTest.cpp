#include "../Compiler/CompilerTestSupport.h"

#include "Compiler/DVDCompilerInterface.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

using namespace CompilerTest;

namespace {

constexpr uint32_t kInterfaceCancelled = 0x41030008;

// Encoding that goes on until the build asks it to stop.
class EncodingProject : public DVDCompileProjectInMemory {
public:
    bool isUsedAssetEncodeFinished() const override { return false; }
    uint64_t getUsedAssetEncodeDataLeft(int32_t*, QString*) const override { return 900000ull * 100; }
    int32_t encodeUsedAssetsWithCallback(DVDAssetProgressCallback callback, QString*) override
    {
        for (int percent = 0;; percent = std::min(percent + 1, 99)) {
            reports.fetch_add(1);
            if (callback(eAssetProcessEncoding, float(percent)) != 0)
                return -128;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::atomic<int> reports{0};
};

// Holds the build at its jacket pictures, the step after its disc is in place, until let go.
class JacketHoldProject : public DVDCompileProjectInMemory {
public:
    DVDOID getJacketPicture() const override
    {
        atJacket.store(true);
        while (!letGo.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }
    mutable std::atomic<bool> atJacket{false};
    std::atomic<bool> letGo{false};
};

class EntryTest : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        window.show();
    }
    QTemporaryDir dir;
    QWidget window;
};

} // namespace

TEST_F(EntryTest, TheRegistryMakesOnlyRegisteredClasses)
{
    EXPECT_TRUE(CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface")));
    EXPECT_FALSE(CompilerInterface::createByClassName(QStringLiteral("QWidget")));
    EXPECT_FALSE(CompilerInterface::createByClassName(QString()));
    EXPECT_EQ(CompilerInterface::registeredClassNames(),
              (QStringList{QStringLiteral("DVDCompilerInterface"), QStringLiteral("HDDVDCompilerInterface")}));

    auto empty = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
    EXPECT_EQ(empty->doBuild(), 13u); // no controller before initWithParams
    EXPECT_EQ(empty->startBuild(0), 0xC1030002u);
    EXPECT_EQ(empty->getStatus(), 5u);
    EXPECT_EQ(empty->getTargetDirectory(), nullptr);
}

TEST_F(EntryTest, BuildsAStubProjectUnderTheSheetAndAnswersTheSameResultTwice)
{
    auto project = std::make_shared<DVDCompileProjectInMemory>();
    project->diskName = QStringLiteral("SHEET_DISC");
    fillStubProject(*project, 1);
    auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
    auto* dvd = static_cast<DVDCompilerInterface*>(compiler.get());
    dvd->setParentWindow(&window);
    compiler->initWithParams(project, dir.path() + QStringLiteral("/disc/"), false, false, nullptr);
    EXPECT_EQ(QString::fromUtf8(compiler->getTargetDirectory()), dir.path() + QStringLiteral("/disc"));

    EXPECT_EQ(checkedBuild(*compiler), 0u);
    EXPECT_EQ(compiler->getStatus(), 2u);
    EXPECT_EQ(dvd->progressSheet(), nullptr);
    const QStringList texts = log->texts();
    EXPECT_EQ(texts.first(), messageText(0x41030005, QStringLiteral("SHEET_DISC")));
    EXPECT_EQ(texts.last(), messageText(0x41030007));

    EXPECT_EQ(compiler->doBuild(), 0u); // the first build's result, no second build
    EXPECT_EQ(log->texts(), texts);
}

TEST_F(EntryTest, CancelOnTheSheetStopsTheBuildAndShowsProgressUntilThen)
{
    auto project = std::make_shared<EncodingProject>();
    fillStubProject(*project, 1);
    DVDCompilerInterface compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(project, dir.path(), false, false, nullptr);

    QString labelAtCancel;
    std::function<void()> pressCancel = [&] {
        ModalProgressSheet* sheet = compiler.progressSheet();
        // The reports reach the sheet on its idle tick, on this thread.
        if (!sheet || project->reports.load() < 5 || sheet->textOfField_1() != QStringLiteral("Encoding")) {
            QTimer::singleShot(20, pressCancel);
            return;
        }
        labelAtCancel = sheet->textOfField_1();
        sheet->findChild<QPushButton*>()->click();
    };
    QTimer::singleShot(20, pressCancel);
    EXPECT_EQ(checkedBuild(compiler), kInterfaceCancelled);
    EXPECT_TRUE(compiler.isCancelled());
    EXPECT_EQ(compiler.getStatus(), 4u);
    EXPECT_EQ(labelAtCancel, QStringLiteral("Encoding"));
    int cancels = 0;
    for (const LogLine& line : log->lines()) {
        EXPECT_NE(line.flag, 2) << line.text.toStdString();
        cancels += line.text == messageText(kInterfaceCancelled);
    }
    EXPECT_EQ(cancels, 1);
}

// A Cancel that comes once the disc is in place is too late: the sheet no longer offers it, the build
// finishes, and it is reported as the finished build it is, never as one stopped before its end.
TEST_F(EntryTest, CancelAfterTheDiscIsWrittenIsRefusedAndTheBuildReportsItsEnd)
{
    auto project = std::make_shared<JacketHoldProject>();
    fillStubProject(*project, 1);
    DVDCompilerInterface compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(project, dir.path(), false, false, nullptr);

    bool cancelOffered = true;
    bool finished = false;
    std::function<void()> cancelLate = [&] {
        if (finished)
            return;
        ModalProgressSheet* sheet = compiler.progressSheet();
        // The sheet's idle tick takes Cancel away once the build is past the point of no return.
        if (!sheet || !project->atJacket.load() || sheet->isCancelEnabled()) {
            QTimer::singleShot(10, cancelLate);
            return;
        }
        cancelOffered = false;
        sheet->cancelProgress(); // as a click that came just before the button was disabled
        project->letGo.store(true);
    };
    QTimer::singleShot(10, cancelLate);
    const uint32_t result = checkedBuild(compiler);
    // The last pending poll runs and ends before the test's locals go.
    finished = true;
    project->letGo.store(true);
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(cancelOffered);
    EXPECT_FALSE(compiler.isCancelled());
    EXPECT_EQ(compiler.getStatus(), 2u);
    const QStringList texts = log->texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), messageText(0x41030007));
    EXPECT_FALSE(texts.contains(messageText(kInterfaceCancelled))) << buildLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
}

// A Cancel that comes after the build has ended, while its sheet is still up, is a click over a
// finished disc: the build answers its own end, never cancelled.
TEST_F(EntryTest, CancelAfterTheBuildHasEndedLeavesTheFinishedBuildsResult)
{
    auto project = std::make_shared<JacketHoldProject>();
    fillStubProject(*project, 1);
    DVDCompilerInterface compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(project, dir.path(), false, false, nullptr);

    bool cancelledAfterEnd = false;
    std::function<void()> cancelAtEnd = [&] {
        ModalProgressSheet* sheet = compiler.progressSheet();
        if (!sheet || !project->atJacket.load()) {
            QTimer::singleShot(10, cancelAtEnd);
            return;
        }
        // The sheet runs until this returns: the build's last log lines and its end notice are served
        // meanwhile, and the click below comes after the build has ended.
        project->letGo.store(true);
        while (!compiler.controller()->IsFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sheet->cancelProgress();
        cancelledAfterEnd = true;
    };
    QTimer::singleShot(10, cancelAtEnd);
    const uint32_t result = checkedBuild(compiler);
    project->letGo.store(true);
    ASSERT_TRUE(cancelledAfterEnd);
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(compiler.isCancelled());
    EXPECT_EQ(compiler.getStatus(), 2u);
    EXPECT_EQ(compiler.doBuild(), 0u) << "asked again, the same finished build";
    const QStringList texts = log->texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), messageText(0x41030007));
    EXPECT_FALSE(texts.contains(messageText(kInterfaceCancelled))) << buildLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
}
