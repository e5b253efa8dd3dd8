// What the running program checks when a file becomes an asset: the MPEG streams' TV system and
// whether they suit a disc, read from streams that ffmpeg makes; and an asset added without a file
// asks the author through the shell's open panel once the application has started.
#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/UserDefaults.h"
#include "ShellTestSupport.h"

#include <QProcess>

namespace {

// An MPEG-2 elementary stream of one second from ffmpeg's test pattern, coded as a disc wants it
// (closed groups, the rate and buffer limits written into the sequence header).
bool makeMPEG2(const QString& path, const QString& size, const QString& rate)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc=size=%1:rate=%2:duration=1").arg(size, rate), "-c:v", "mpeg2video",
                            "-g", "12", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M",
                            "-bufsize", "1835k", "-aspect", "4:3", "-f", "mpeg2video", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

class AssetImportChecks : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        ASSERT_NE(controller().currentDocument(), nullptr);
        project = controller().currentDocument()->project();
        DVDErrorContext::currentErrorContext().clear();
    }
    void TearDown() override
    {
        if (delegate) {
            delegate->applicationWillTerminate();
            delegate.reset();
            TSAssertionHandler::setCurrentHandler(nullptr);
        }
        DVDErrorContext::currentErrorContext().clear();
        ShellFixture::TearDown();
    }
    VEZIProject* project = nullptr;
    std::unique_ptr<VEZIAppDelegate> delegate;
};

} // namespace

TEST_F(AssetImportChecks, MPEGStreamsOfTheOtherTVSystemOrUnfitForADiscAreRefusedWithTheirReason)
{
    ASSERT_TRUE(DVDDiskInterface(*project).isNTSC()); // a new project is NTSC
    struct Case {
        const char* file;
        const char* size;
        const char* rate;
        bool imported;
        QString message; // the refusal's text
    };
    const Case cases[] = {
        {"pal.m2v", "720x576", "25", false, "The file \"pal.m2v\" is PAL video; the project is NTSC."},
        {"small.m2v", "640x480", "30000/1001", false, ""}, // no DVD frame size: refused as unfit
        {"ntsc.m2v", "720x480", "30000/1001", true, ""},
    };
    const DVDAssetFolderInterface folders(*project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(c.file);
        ASSERT_TRUE(makeMPEG2(file, c.size, c.rate));
        DVDErrorContext::currentErrorContext().clear();
        DVDOID first = 0, second = 0;
        folders.newAssetInMainFolder(file, &first, &second);
        const DVDErrorPtr error = DVDErrorContext::currentErrorContext().currentError();
        if (c.imported) {
            EXPECT_TRUE(isValidOID(first));
            EXPECT_EQ(error, nullptr) << (error ? error->message().toStdString() : std::string());
            continue;
        }
        EXPECT_EQ(first, kDVDInvalidChildOID);
        EXPECT_EQ(second, 0u);
        ASSERT_NE(error, nullptr);
        if (!c.message.isEmpty())
            EXPECT_EQ(error->message(), c.message);
        else
            EXPECT_TRUE(error->message().contains(c.file)) << error->message().toStdString();
        // Nothing of the refused stream was added.
        auto* assets = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
        ASSERT_NE(assets, nullptr);
        EXPECT_EQ(assets->findAsset(file), nullptr);
    }
}

TEST_F(AssetImportChecks, AnAssetAddedWithoutAFileAsksTheAuthorOnceTheApplicationHasStarted)
{
    Tarnelobject* folder = project->getMainAssetArray();
    ASSERT_NE(folder, nullptr);
    const auto addWithoutFile = [&] {
        auto request = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
        project->sendMessage(request.get());
        const uint16_t n = request->getCountValues();
        return n > 0 && request->getValueType(n - 1) == eDATATYPE_UINT64 ? request->getUInt64Value(n - 1) : DVDOID(0);
    };
    const QString stream = path("chosen.m2v");
    ASSERT_TRUE(makeMPEG2(stream, "720x480", "30000/1001"));

    delegate = std::make_unique<VEZIAppDelegate>();
    delegate->applicationWillFinishLaunching();
    Platform::UserDefaults::standard().setString(dir.path(), "NSDefaultOpenDirectory");

    // The author cancels: nothing is added and the reason is recorded.
    panels->openPaths = {QString()};
    EXPECT_FALSE(isValidOID(addWithoutFile()));
    EXPECT_NE(DVDErrorContext::currentErrorContext().currentError(), nullptr);
    EXPECT_EQ(panels->lastDirectory, dir.path());
    DVDErrorContext::currentErrorContext().clear();

    // The author chooses a file: it becomes an asset of the folder.
    panels->openPaths = {stream};
    const DVDOID made = addWithoutFile();
    ASSERT_TRUE(isValidOID(made));
    auto* asset = dynamic_cast<DVDAsset*>(project->getObjectByID(made));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getAssetFileName(), stream);
    EXPECT_TRUE(panels->openPaths.empty());

    // Once the application has ended, nobody is asked any more.
    delegate->applicationWillTerminate();
    panels->openPaths = {stream};
    EXPECT_FALSE(isValidOID(addWithoutFile()));
    EXPECT_EQ(panels->openPaths.size(), 1u);
}
