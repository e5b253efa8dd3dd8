// A project built end to end by the compile controller (which leaves its layout file beside the
// VIDEO_TS files) and then formatted from the formatter window into a disc-image file: the layout
// file reads back into the window's document, and isoinfo and udfinfo find the built files in the
// image byte for byte.
#include "../Compiler/CompilerTestSupport.h"

#include "Burning/Devices/COutputDevice.h"
#include "Glaze/Glaze.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/FormatterWindow.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include "../ToolRunner.h"
#include "FormatterImageCompare.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace CompilerTest;
namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BuiltProjectFormat : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        FormatterDocument::setDeviceListSource(
            [](std::vector<CFormatterDevice*>& list) { list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0)); });
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        LogFixture::TearDown();
    }
};

} // namespace

TEST_F(BuiltProjectFormat, ABuiltProjectIsFormattedFromTheWindowIntoAnImageOfItsFiles)
{
    if (DiscTest::FindTool("isoinfo").empty())
        GTEST_SKIP() << "isoinfo is not installed";
    DVDCompileProjectInMemory project;
    project.diskName = QStringLiteral("BUILT_FIXTURE");
    auto info = std::make_shared<FormatterProjectInfo>();
    info->diskName = project.diskName;
    info->mediaIndex = 4;
    info->regionCode = 0xFF;
    project.formatterInfo = info;
    const DVDOID track = addTrack(project, 3);
    const auto* movie = project.object(track);
    ASSERT_EQ(movie->markers.size(), 3u);
    project.layerBreakMarkers[movie->markers[1]] = true;
    project.addTitleSet({track});

    QTemporaryDir dir;
    const QString build = dir.path() + QStringLiteral("/build");
    QDir().mkpath(build);
    {
        CCompileController controller(&project, build, nullptr, 0, 1);
        ASSERT_EQ(controller.DoBuild(1), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    }
    const QString layout = build + QStringLiteral("/VIDEO_TS/BUILT_FIXTURE.layout");
    ASSERT_TRUE(QFileInfo(layout).isFile()) << "the build leaves its layout file in VIDEO_TS";

    // The window's document reads it when the folder is entered.
    FormatterDocument doc;
    doc.setWithUI(true);
    doc.setDoOnlyFormat(true);
    FormatterWindow window(doc);
    ASSERT_TRUE(window._enterInputPath(build));
    EXPECT_TRUE(doc.weHaveLegitProjectInfo()) << "the layout file was read";
    const FormatterDocumentRecord& r = *doc.record();
    EXPECT_EQ(r.inputPath(), build);
    EXPECT_EQ(r.discName(), QStringLiteral("BUILT_FIXTURE"));
    EXPECT_EQ(window.mVolumeName->text(), QStringLiteral("BUILT_FIXTURE"));
    EXPECT_EQ(r.regionCodes(), 0u) << "the disc plays everywhere";
    const CLayerbreakArray& entries = *r.layerbreakArray();
    ASSERT_GE(entries.size(), 1u);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries.GetRecord(i).trackName, QStringLiteral("Movie")) << i;
    EXPECT_GT(r.discBlockCount(), 0u) << "prepared to the image's size";

    // Formatted into an image file from the window.
    window.doSelectOutputDevice(window.mOutputDeviceButton->count() - 1);
    for (int i = 0; i < window.mOutputFormatButton->count(); ++i)
        if (window.mOutputFormatButton->itemData(i).toInt() == FormatterDocument::kFormatImage)
            window.doSelectOutputFormat(i);
    const std::string image = (dir.path() + QStringLiteral("/built.img")).toStdString();
    doc.getImageFileDevice()->SetCFURL(image);
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->buttons().front()->click();
    });
    answers.start(10);
    window.show();
    QApplication::processEvents();
    QTimer::singleShot(0, &window, [&window] { window.mBurnButton->click(); });
    EXPECT_EQ(window.exec(), FormatterWindow::kRunSucceeded);
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();

    int files = 0;
    for (const auto& entry : fs::directory_iterator(build.toStdString() + "/VIDEO_TS")) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 4 || (name.substr(name.size() - 4) != ".IFO" && name.substr(name.size() - 4) != ".BUP" &&
                                name.substr(name.size() - 4) != ".VOB"))
            continue;
        std::string inside;
        EXPECT_EQ(DiscTest::RunTool({"isoinfo", "-i", image, "-x", "/VIDEO_TS/" + name + ";1"}, &inside), 0) << name;
        EXPECT_EQ(FormatterImageCompare::firstDifference(inside, readAll(entry.path().string())), std::string::npos)
            << name << " differs from the built file";
        ++files;
    }
    EXPECT_GE(files, 4);
    std::string volume;
    EXPECT_EQ(DiscTest::RunTool({"isoinfo", "-d", "-i", image}, &volume, true), 0) << volume;
    EXPECT_NE(volume.find("Volume id: BUILT_FIXTURE"), std::string::npos) << volume;
    if (!DiscTest::FindTool("udfinfo").empty()) {
        std::string udf;
        EXPECT_EQ(DiscTest::RunTool({"udfinfo", image}, &udf, true), 0) << udf;
        EXPECT_NE(udf.find("BUILT_FIXTURE"), std::string::npos) << udf;
    }
}
