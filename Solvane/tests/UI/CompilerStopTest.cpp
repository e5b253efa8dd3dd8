// A build stopped through the entry object's stop() while its sheet is up is a cancelled build,
// and leaves the earlier build in the target folder as it was.
#include "../Compiler/CompilerTestSupport.h"

#include "Compiler/DVDCompilerInterface.h"

#include <QDirIterator>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

using namespace CompilerTest;

namespace {

constexpr uint32_t kCancelled = 0x41030008;

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class CompilerStopTest : public LogFixture {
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

TEST_F(CompilerStopTest, StopDuringABuildAnswersCancelledAndKeepsTheEarlierBuild)
{
    // An earlier build in the target folder.
    {
        DVDCompileProjectInMemory earlier;
        fillStubProject(earlier, 1);
        DVDCompilerInterface first;
        first.setParentWindow(&window);
        first.initWithParams(std::shared_ptr<DVDCompileProject>(&earlier, [](DVDCompileProject*) {}), dir.path(),
                             false, false, nullptr);
        ASSERT_EQ(checkedBuild(first), 0u);
    }
    const QStringList before = filesBelow(dir.path());
    ASSERT_TRUE(before.contains(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));

    auto project = std::make_shared<ParseThroughStopProject>();
    fillStubProject(*project, 1);
    DVDCompilerInterface compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(project, dir.path(), false, false, nullptr);
    uint32_t stopAnswer = 0;
    std::function<void()> stopIt = [&] {
        if (!compiler.progressSheet() || project->reports.load() < 3) {
            QTimer::singleShot(10, stopIt);
            return;
        }
        stopAnswer = compiler.stop();
    };
    QTimer::singleShot(10, stopIt);
    EXPECT_EQ(checkedBuild(compiler), kCancelled);
    EXPECT_EQ(stopAnswer, kCancelled);
    EXPECT_EQ(compiler.getStatus(), 4u);
    EXPECT_EQ(filesBelow(dir.path()), before);
}
