// The disc-recording service over libburn: a "stdio:" pseudo-drive asked through the real library,
// the scripted drive source, and the service's error codes and texts.
#include "DiscRecording/DiscRecording.h"
#include "DiscRecording/Burner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace DR = Platform::DiscRecording;

namespace {

struct Folder {
    Folder()
    {
        char name[] = "/tmp/discrec-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(DiscRecording, StdioPseudoDriveThroughLibburn)
{
    Folder folder;
    // A file that does not exist yet is a blank, writable medium; an existing file is overwritten.
    DR::DriveStatus blank = DR::driveSource().status("stdio:" + folder.path + "/new.iso");
    EXPECT_EQ(blank.mediaState, DR::MediaState::Present);
    EXPECT_TRUE(blank.blank);
    EXPECT_TRUE(blank.appendable);
    EXPECT_GT(blank.blocksFree, 0u) << "the file system's free space";

    std::ofstream(folder.path + "/old.iso") << std::string(4096, 'x');
    DR::DriveStatus written = DR::driveSource().status("stdio:" + folder.path + "/old.iso");
    EXPECT_EQ(written.mediaState, DR::MediaState::Present);
    EXPECT_TRUE(written.overwritable);
    EXPECT_EQ(written.mediaType, "stdio");

    DR::DriveStatus none = DR::driveSource().status("stdio:/nonexistent-folder-xyz/a.iso");
    EXPECT_NE(none.mediaState, DR::MediaState::Present);
}

TEST(DiscRecording, ScanWithoutRecordersGivesAnEmptyOrRealList)
{
    // Whatever this machine has, every listed drive has an address and a vendor or product.
    for (const DR::DriveInfo& info : DR::driveSource().drives())
        EXPECT_FALSE(info.address.empty());
}

struct ScriptedSource : DR::DriveSource {
    std::vector<DR::DriveInfo> drives() override { return list; }
    DR::DriveStatus status(const std::string& address) override
    {
        DR::DriveStatus s;
        s.blocksFree = address == "a" ? 10 : 20;
        return s;
    }
    std::vector<DR::DriveInfo> list;
};

TEST(DiscRecording, ReplaceableSource)
{
    auto scripted = std::make_shared<ScriptedSource>();
    scripted->list.push_back({});
    scripted->list.back().address = "a";
    DR::setDriveSource(scripted);
    EXPECT_EQ(&DR::driveSource(), scripted.get());
    EXPECT_EQ(DR::driveSource().drives().size(), 1u);
    EXPECT_EQ(DR::driveSource().status("b").blocksFree, 20u);
    DR::setDriveSource(nullptr);
    EXPECT_NE(&DR::driveSource(), scripted.get()) << "null restores libburn";
}

TEST(DiscRecording, ServiceErrorCodesAndTexts)
{
    const struct {
        int32_t code;
        bool service;
    } cases[] = {
        {int32_t(0x80020000u), true}, {int32_t(0x8002FFFFu), true}, {int32_t(0x80030000u), false},
        {int32_t(0x8001FFFFu), false}, {-27, false},                {0x20000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DR::IsServiceError(c.code), c.service) << std::hex << c.code;

    EXPECT_EQ(DR::ServiceErrorFromMessageCode(0x00020142), int32_t(0x80020142u));
    DR::NoteErrorText(int32_t(0x80020142u), "Drive is busy");
    EXPECT_EQ(DR::ErrorText(int32_t(0x80020142u)), "Drive is busy");
    EXPECT_EQ(DR::ErrorText(int32_t(0x80020999u)), "The recorder reported error 0x80020999.");
}

TEST(DiscRecording, SupportLevelFromWhatLibburnReports)
{
    // Block type bits of libburn's write modes: TAO mode 1 data (256) and SAO (16384).
    const std::vector<int> dvdWriter = {0x1B, 0x1A, 0x2B, 0x11, 0x10};
    const struct {
        std::vector<int> profiles;
        int tao;
        int sao;
        bool hasLevel;
        DR::SupportLevel level;
    } cases[] = {
        {dvdWriter, 256, 16384, true, DR::SupportLevel::SystemSupported},
        {dvdWriter, 0, 16384, true, DR::SupportLevel::SystemSupported},
        {dvdWriter, 256 | 8, 0, true, DR::SupportLevel::SystemSupported},
        {dvdWriter, 8, 1, true, DR::SupportLevel::Unsupported}, // audio and raw only: known, no data mode
        {dvdWriter, 0, 0, true, DR::SupportLevel::Unsupported},
        {{}, 256, 16384, false, DR::SupportLevel::None}, // profiles unreadable: the system cannot tell
        {{}, 0, 0, false, DR::SupportLevel::None},
    };
    for (const auto& c : cases) {
        DR::SupportLevel level = DR::SupportLevel::Shipping;
        EXPECT_EQ(DR::SupportLevelFromReport(c.profiles, c.tao, c.sao, level), c.hasLevel)
            << c.profiles.size() << " " << c.tao << " " << c.sao;
        EXPECT_EQ(level, c.level) << c.profiles.size() << " " << c.tao << " " << c.sao;
    }

    // libburn's pseudo-drive reports write modes but no profiles: it has no support level.
    Folder folder;
    int32_t error = 0;
    auto recorder = DR::Recorder::Acquire("stdio:" + folder.path + "/image.iso", error);
    ASSERT_TRUE(recorder) << error;
    const DR::DriveInfo info = recorder->info();
    EXPECT_TRUE(info.profiles.empty());
    EXPECT_FALSE(info.hasSupportLevel);
}

TEST(DiscRecording, ProfilesNameTheirMedia)
{
    EXPECT_EQ(DR::ProfileMediaType(0x1B), "DVD+R");
    EXPECT_EQ(DR::ProfileMediaType(0x2B), "DVD+R DL");
    EXPECT_EQ(DR::ProfileMediaType(0x1A), "DVD+RW");
    EXPECT_EQ(DR::ProfileMediaClass(0x1B), "DVD");
    EXPECT_EQ(DR::ProfileMediaClass(0x09), "CD");
    EXPECT_EQ(DR::ProfileMediaClass(0xFFFF), "");
}

} // namespace
