// Reading a master back from tape through the shim: the alert without a drive, a cancelled save
// panel, a two-layer master in a tape-image folder read back under the progress sheet into a file
// equal to the image, and the failure alert of an image file that cannot be made.
#include "UDFBridge/QAVDLTReaderShim.h"

#include "UDFBridge/UI/FormatterProgress.h"

#include "../Burning/Tape/TapeTestSupport.h"
#include "../DiscTestSupport.h"
#include "MainWindowSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace fs = std::filesystem;

namespace {

// Answers the save panel with a fixed path (or a cancel) and counts the panels shown.
class ImageChooser : public CDestinationChooser {
public:
    explicit ImageChooser(std::string path) : mPath(std::move(path)) { CFormatterDevice::SetDestinationChooser(this); }
    ~ImageChooser() override { CFormatterDevice::SetDestinationChooser(nullptr); }
    bool ChooseImageFile(const std::string& title, const std::string& name, const std::string&, std::string& path,
                         bool&) override
    {
        ++panels;
        this->title = title;
        proposed = name;
        path = mPath;
        return !mPath.empty();
    }
    bool ChooseFolder(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
    bool ConfirmDelete(const std::string&, const std::string&) override { return false; }

    int panels = 0;
    std::string title, proposed;

private:
    std::string mPath;
};

// A shim whose tape drive is a tape-image folder (or none).
class FolderShim : public QAVDLTReaderShim {
public:
    explicit FolderShim(std::string folder) : mFolder(std::move(folder)) {}
    CFormatterDevice* getFromWhereToRead() override
    {
        if (mFolder.empty())
            return nullptr;
        auto* device = new CFormatterFileDevice(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
        device->GetDevice()->SetURL(mFolder);
        return device;
    }

private:
    std::string mFolder;
};

// Closes the next alert named name with its only button, keeping its texts.
struct AlertCloser {
    explicit AlertCloser(const char* name)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, name] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String(name))
                return;
            ++shown;
            text = box->text();
            informative = box->informativeText();
            parent = box->parentWidget();
            button = box->buttons().value(0) ? box->buttons().value(0)->text() : QString();
            box->buttons().value(0)->click();
        });
        timer.start();
    }
    QTimer timer;
    int shown = 0;
    QString text, informative, button;
    QWidget* parent = nullptr;
};

std::string ReadAll(const std::string& path)
{
    return DiscTest::ReadFileText(path);
}

TEST(DLTReaderShim, WithoutATapeDriveTheAlertIsShownAndNothingIsAsked)
{
    {
        // A tape-image folder is a destination of masters, never the drive read from.
        QAVDLTReaderShim shim;
        const std::unique_ptr<CFormatterDevice> device(shim.getFromWhereToRead());
        if (device) {
            EXPECT_EQ(device->GetDeviceType(), kDeviceTypeTapeDrive);
        }
    }
    ImageChooser chooser("/tmp/never-written.img");
    FolderShim shim("");
    AlertCloser closer("NoTapeFoundAlert");
    EXPECT_EQ(shim.doReading(), 0);
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(closer.text, QStringLiteral("No tape drive was found."));
    EXPECT_EQ(closer.informative, QStringLiteral("Connect a DLT tape drive and try again."));
    EXPECT_EQ(closer.button, QStringLiteral("Cancel"));
    EXPECT_EQ(chooser.panels, 0);
}

TEST(DLTReaderShim, CancelledSavePanelReadsNothing)
{
    DiscTest::TempDir dir;
    ImageChooser chooser("");
    FolderShim shim(dir.path());
    EXPECT_EQ(shim.getWhereToWrite(), -43);
    EXPECT_EQ(shim.doReading(), 0);
    EXPECT_EQ(chooser.panels, 2);
    EXPECT_EQ(chooser.title, "Save Disc Image");
    EXPECT_EQ(chooser.proposed, "DVD.img");
    EXPECT_TRUE(shim.destination().empty());
}

TEST(DLTReaderShim, TwoLayerMasterIsReadBackUnderTheProgressSheet)
{
    DiscTest::TempDir dir;
    // Sectors of random bytes stand for the image: the master carries them unchanged.
    const uint32_t sectors = 400, layerBreak = 203;
    const std::string image = dir / "Disc.img";
    {
        std::mt19937 random(7);
        std::string bytes(size_t(sectors) * 2048, '\0');
        for (char& c : bytes)
            c = char(random());
        std::ofstream(image, std::ios::binary) << bytes;
    }
    const std::string folder = dir / "master";
    fs::create_directories(folder);
    TapeTest::WriteFolderMaster(folder, image, sectors, {0, layerBreak});
    ASSERT_EQ(NimbrelError_GetError(), 0);

    QWidget window;
    window.show();
    window.activateWindow();
    const std::string back = dir / "back.img";
    ImageChooser chooser(back);
    FolderShim shim(folder);
    AlertCloser failure("TapeReadFailedAlert");
    EXPECT_EQ(shim.doReading(), 0);
    EXPECT_EQ(failure.shown, 0) << failure.text.toStdString();
    EXPECT_EQ(chooser.panels, 1);
    EXPECT_TRUE(shim.destination().empty()) << "the destination is let go after the read";
    EXPECT_TRUE(ReadAll(back) == ReadAll(image)) << "the read-back image differs from the original";
}

// Read DLT from the menu while a window that cannot be main (a floating module) is the active one:
// the progress sheet and the failure alert belong to the application's main window.
TEST(DLTReaderShim, ImageThatCannotBeWrittenEndsWithTheFailureAlert)
{
    MainWindowTest::MainAndFloatingWindows windows;
    ASSERT_TRUE(windows.open());
    MainWindowTest::SheetParents<FormatterProgress> sheets;
    DiscTest::TempDir dir;
    DiscTest::WriteFile(dir / "Layer0/MAIN.DAT", std::string(2048, 'x'));
    ImageChooser chooser(dir / "no-such-folder/back.img");
    FolderShim shim(dir.path());
    AlertCloser failure("TapeReadFailedAlert");
    EXPECT_EQ(shim.doReading(), 0);
    EXPECT_NE(NimbrelError_GetError(), 0);
    EXPECT_EQ(failure.shown, 1);
    EXPECT_TRUE(failure.text.startsWith(QStringLiteral("The master could not be read from tape. ")))
        << failure.text.toStdString();
    EXPECT_GT(failure.text.size(), 40) << "the error's own text follows";
    EXPECT_EQ(failure.button, QStringLiteral("OK"));
    EXPECT_EQ(failure.parent, &windows.main) << "the alert belongs to the main window";
    ASSERT_FALSE(sheets.parents.isEmpty()) << "the read showed its progress";
    for (QWidget* parent : sheets.parents)
        EXPECT_EQ(parent, &windows.main) << "the sheet belongs to the main window";
    NimbrelError_Reset();
}

TEST(DLTReaderShim, FailureMessageFillsThePlaceholder)
{
    EXPECT_EQ(QAVDLTReaderShim::failureMessage(QStringLiteral("Tape drive error <7>")),
              QStringLiteral("The master could not be read from tape. Tape drive error <7>"));
}

} // namespace
