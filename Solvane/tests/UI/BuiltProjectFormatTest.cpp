// A project built end to end by the compile controller (which leaves its layout file beside the
// VIDEO_TS files) and then formatted from the formatter window into a disc-image file: the layout
// file reads back into the window's document, isoinfo (with and without Joliet names), udfinfo and
// lsdvd read the image and find the built files in it byte for byte, and the same disc burned from
// the window to a "stdio:" pseudo-drive holds the same bytes.
#include "../Compiler/CompilerTestSupport.h"

#include "Burning/Devices/COutputDevice.h"
#include "Glaze/Glaze.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/FormatterWindow.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include "../ToolRunner.h"
#include "FormatterImageCompare.h"
#include "../DiscTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace CompilerTest;
namespace fs = std::filesystem;

namespace {

// The file behind the "stdio:" pseudo-drive of the device list.
std::string gPseudoDrive;

class BuiltProjectFormat : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>& list) {
            if (!gPseudoDrive.empty()) {
                auto* recorder =
                    new CPyrelleOutputDevice(kDeviceTypeDVDRecorder, kBusUnknown, 0, "stdio", "BusType:unknown, ");
                recorder->SetURL("stdio:" + gPseudoDrive);
                list.push_back(new CFormatterHardDevice(recorder, 0));
            }
            list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0));
        });
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        gPseudoDrive.clear();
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
    gPseudoDrive = (dir.path() + QStringLiteral("/pseudo-drive.iso")).toStdString();
    const QString build = dir.path() + QStringLiteral("/build");
    QDir().mkpath(build);
    {
        CCompileController controller(&project, build, nullptr, 0, 1);
        ASSERT_EQ(doBuild(controller, 1), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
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

    // DVD-ROM data beside the video, with Joliet names.
    const QString data = dir.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    {
        QFile readme(data + QStringLiteral("/Read Me.txt"));
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write("DVD-ROM part of the built fixture\n");
    }
    window.mIncludeDVDROMButton->click();
    ASSERT_TRUE(r.withData());
    window.mDataFilePath->setText(data);
    window._enterDataInputPath(data);
    window.mJolietExtensionCheckbox->click();
    ASSERT_TRUE(r.withJolietExtensions());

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
        EXPECT_EQ(FormatterImageCompare::firstDifference(inside, DiscTest::ReadFileText(entry.path().string())), std::string::npos)
            << name << " differs from the built file";
        ++files;
    }
    EXPECT_GE(files, 4);
    std::string readme;
    EXPECT_EQ(DiscTest::RunTool({"isoinfo", "-J", "-i", image, "-x", "/Read Me.txt"}, &readme), 0);
    EXPECT_EQ(readme, "DVD-ROM part of the built fixture\n") << "the data file under its Joliet name";
    auto readers = [](const std::string& disc) {
        for (const char* joliet : {"", "-J"}) {
            std::vector<std::string> args{"isoinfo", "-d", "-i", disc};
            if (*joliet)
                args.insert(args.begin() + 2, joliet);
            std::string volume;
            EXPECT_EQ(DiscTest::RunTool(args, &volume, true), 0) << volume;
            EXPECT_NE(volume.find("Volume id: BUILT_FIXTURE"), std::string::npos) << volume;
        }
        if (!DiscTest::FindTool("udfinfo").empty()) {
            std::string udf;
            EXPECT_EQ(DiscTest::RunTool({"udfinfo", disc}, &udf, true), 0) << udf;
            EXPECT_NE(udf.find("BUILT_FIXTURE"), std::string::npos) << udf;
        }
        if (!DiscTest::FindTool("lsdvd").empty()) {
            std::string listing;
            EXPECT_EQ(DiscTest::RunTool({"lsdvd", disc}, &listing, true), 0) << listing;
            EXPECT_NE(listing.find("Disc Title: BUILT_FIXTURE"), std::string::npos) << listing;
            EXPECT_NE(listing.find("Title: 01"), std::string::npos) << listing;
        }
    };
    {
        SCOPED_TRACE("image file");
        readers(image);
    }

    // The same disc burned from the window to the pseudo-drive.
    window.show();
    QApplication::processEvents();
    window.doSelectOutputDevice(0);
    EXPECT_EQ(window.mBurnButton->text(), CDVDFormatter::FormattingString("NimbrelStrBurnButtonnameB"));
    window.mBurnButton->click();
    EXPECT_EQ(doc.lastResult(), 0) << doc.lastResultText().toStdString();
    const std::string burned = DiscTest::ReadFileText(gPseudoDrive);
    const std::string imaged = DiscTest::ReadFileText(image);
    EXPECT_EQ(burned.size(), imaged.size());
    std::string why;
    EXPECT_TRUE(FormatterImageCompare::sameFromTheFirstFile(burned, imaged, image, why)) << why;
    {
        SCOPED_TRACE("pseudo-drive");
        readers(gPseudoDrive);
    }
}
