// The HD DVD entry object as the user interface uses it: made by class name, a build under the
// modal progress sheet, the sheet's Cancel, and the answers without a controller.
#include "../Compiler/CompilerTestSupport.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "HDCompiler/HDDVDCompilerInterface.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

using namespace CompilerTest;

namespace {

constexpr uint32_t kHDEntryCancelled = 0x41030008;
constexpr uint32_t kHDEntryGeneral = 0xC1030002;

// Encoding data that the pre-compile step of the controller below works through.
class HDEncodingProject : public DVDCompileProjectInMemory {
public:
    uint64_t getUsedAssetEncodeDataLeft(int32_t*, QString*) const override { return 900000ull * 100; }
    std::atomic<int> reports{0};
};

// A pre-compile step that plans the build and then reports from two threads, as the build thread
// and the asset encoder's thread do, until the stop request reaches both.
class ReportingHDController : public CHDCompileController {
public:
    ReportingHDController(HDEncodingProject* project, const QString& target)
        : CHDCompileController(project, target, nullptr, 0), mProject(project)
    {
    }
    ~ReportingHDController() override { Stop(); }

    uint32_t PreCompile() override
    {
        if (const uint32_t status = Mapper().BuildMap(mProject, 1, 0))
            return status;
        SetupProgressManager();
        std::atomic<bool> assetStopped{false};
        std::thread asset([&] {
            for (int percent = 0;; percent = (percent + 1) % 100) {
                mProject->reports.fetch_add(1);
                if (ExtEncodeProgressUpdate(eAssetProcessEncoding, float(percent)) != 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            assetStopped = true;
        });
        uint32_t status = 0;
        for (int percent = 0; status == 0; percent = (percent + 1) % 100) {
            status = UpdateProgessDlg(eProgressPhaseEncoding, 0, uint32_t(percent), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        asset.join();
        return assetStopped ? status : 0;
    }

private:
    HDEncodingProject* mProject;
};

class ReportingHDEntry : public HDDVDCompilerInterface {
protected:
    std::unique_ptr<CHDCompileController> makeController(DVDCompileProject* project, const QString& target,
                                                         bool) override
    {
        return std::make_unique<ReportingHDController>(static_cast<HDEncodingProject*>(project), target);
    }
};

class HDEntryTest : public LogFixture {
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

TEST_F(HDEntryTest, MadeByClassNameAndAnswersWithoutAController)
{
    EXPECT_EQ(CompilerInterface::registeredClassNames(),
              (QStringList{QStringLiteral("DVDCompilerInterface"), QStringLiteral("HDDVDCompilerInterface")}));
    auto empty = CompilerInterface::createByClassName(QStringLiteral("HDDVDCompilerInterface"));
    ASSERT_TRUE(dynamic_cast<HDDVDCompilerInterface*>(empty.get()));
    EXPECT_EQ(empty->doBuild(), 13u);
    EXPECT_EQ(empty->getStatus(), 5u);
    EXPECT_EQ(empty->startBuild(0), kHDEntryGeneral);
    EXPECT_EQ(empty->reset(), kHDEntryGeneral);
    EXPECT_EQ(empty->stop(), kHDEntryGeneral);
    EXPECT_EQ(empty->getTargetDirectory(), nullptr);
    EXPECT_TRUE(empty->getSupplementalErrorString().isNull());
    EXPECT_TRUE(empty->getSupplementalErrorString2().isNull());
}

TEST_F(HDEntryTest, ABuildThroughTheEntryWritesTheVolumeFolderAndEndsAsSuccessful)
{
    auto project = std::make_shared<DVDCompileProjectInMemory>();
    project->diskName = QStringLiteral("HD_SHEET");
    fillStubProject(*project, 1);
    // The menu format the stand-in stills of the title set and the manager take.
    project->titleSetMenuSpecs[project->videoTitleSetAtIndex(0)] =
        std::make_shared<DVDMenuSpec>(720, 480, 1, 30000.0 / 1001.0, 48, nullptr, nullptr);
    auto compiler = CompilerInterface::createByClassName(QStringLiteral("HDDVDCompilerInterface"));
    auto* hd = static_cast<HDDVDCompilerInterface*>(compiler.get());
    hd->setParentWindow(&window);
    compiler->initWithParams(project, dir.path() + QStringLiteral("/disc/"), false, true, nullptr);
    EXPECT_EQ(QString::fromUtf8(compiler->getTargetDirectory()), dir.path() + QStringLiteral("/disc"));
    EXPECT_TRUE(hd->controller()->FixMarkers());
    EXPECT_EQ(hd->controller()->HDVideoFolder(), dir.path() + QStringLiteral("/disc/HVDVD_TS"));

    EXPECT_EQ(checkedBuild(*compiler), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(compiler->getStatus(), 2u);
    EXPECT_EQ(hd->progressSheet(), nullptr);
    const QStringList texts = log->texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), messageText(0x41030005, QStringLiteral("HD_SHEET")));
    EXPECT_EQ(texts.last(), messageText(0x41030007));
    for (const char* name : {"HV000I01.IFO", "HV000I01.BUP", "HV001I01.IFO", "HV001I01.BUP"})
        EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/disc/HVDVD_TS/") + QLatin1String(name))) << name;
}

TEST_F(HDEntryTest, CancelOnTheSheetStopsReportsFromTwoThreadsAndShowsProgressUntilThen)
{
    auto project = std::make_shared<HDEncodingProject>();
    fillStubProject(*project, 1);
    ReportingHDEntry compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(project, dir.path(), false, false, nullptr);

    QString labelAtCancel, lineAtCancel;
    std::function<void()> pressCancel = [&] {
        ModalProgressSheet* sheet = compiler.progressSheet();
        // The reports reach the sheet on its idle tick, on this thread.
        if (!sheet || project->reports.load() < 5 || sheet->textOfField_1() != QStringLiteral("Encoding")) {
            QTimer::singleShot(20, pressCancel);
            return;
        }
        labelAtCancel = sheet->textOfField_1();
        lineAtCancel = sheet->textOfField_2();
        sheet->findChild<QPushButton*>()->click();
    };
    QTimer::singleShot(20, pressCancel);
    EXPECT_EQ(checkedBuild(compiler), kHDEntryCancelled);
    EXPECT_TRUE(compiler.isCancelled());
    EXPECT_EQ(compiler.getStatus(), 4u);
    EXPECT_EQ(labelAtCancel, QStringLiteral("Encoding"));
    EXPECT_TRUE(lineAtCancel.endsWith(QStringLiteral("% complete"))) << lineAtCancel.toStdString();
    int cancels = 0;
    for (const LogLine& line : log->lines()) {
        EXPECT_NE(line.flag, 2) << line.text.toStdString();
        cancels += line.text == messageText(kHDEntryCancelled);
    }
    EXPECT_EQ(cancels, 1);
}
