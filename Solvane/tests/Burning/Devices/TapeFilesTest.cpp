// The folder that stands in for tapes: each tape file becomes a file in "Layer<n>" under the
// chosen destination, records appended in order.
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CSequentialAccessDevice.h"
#include "PowerPlant/LException.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

void PStr(unsigned char* out, const std::string& text)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

} // namespace

TEST(TapeFiles, RecordsGoIntoTheLayerFolder)
{
    DiscTest::TempDir dir;
    CBlockOutputDevice* output = CBlockOutputDevice::CreateDummyBlockOutputDevice();
    output->SetURL(dir.path());
    auto* tape = static_cast<CSADDummy*>(output->GetDevice());

    tape->StartDeviceAccess();
    EXPECT_TRUE(tape->IsReady());
    tape->InitialDeviceAccess(1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Layer1"));
    tape->InitialDeviceAccess(1); // an existing layer folder is fine

    unsigned char name[256];
    PStr(name, "IMAGE.DAT");
    tape->StartFileAccess(name, 0);
    std::string a(4096, 'a'), b(2048, 'b');
    tape->WriteRecord(long(a.size()), a.data());
    tape->WriteBlock(80, a.data(), 80, true); // labels do not reach the files
    tape->WriteBlocks(long(b.size()), b.data(), 1);
    tape->StopFileAccess();
    EXPECT_EQ(DiscTest::ReadFileText(dir / "Layer1/IMAGE.DAT"), a + b);

    // A name that would leave the layer folder is refused.
    PStr(name, "../escape");
    EXPECT_THROW(tape->StartFileAccess(name, 0), LException);
    EXPECT_FALSE(std::filesystem::exists(dir / "escape"));
    CBlockOutputDevice::DeleteDummyBlockOutputDevice(output);
}

TEST(TapeFiles, NoDestinationIsAnError)
{
    CSADDummy* tape = CSADDummy::CreateDummySequentialAccessDevice();
    EXPECT_THROW(tape->InitialDeviceAccess(0), LException);
    unsigned char name[] = "\x04NAME";
    EXPECT_THROW(tape->StartFileAccess(name, 0), LException);
    CSADDummy::DeleteDummySequentialAccessDevice(tape);
}

TEST(TapeFiles, WriteErrorsOfTheFileSystemAreRaised)
{
    DiscTest::TempDir dir;
    CBlockOutputDevice* output = CBlockOutputDevice::CreateDummyBlockOutputDevice();
    output->SetURL(dir.path() + "/missing/folder");
    auto* tape = static_cast<CSADDummy*>(output->GetDevice());
    tape->InitialDeviceAccess(0); // the folder cannot be made: the file open reports it
    unsigned char name[] = "\x04NAME";
    EXPECT_THROW(tape->StartFileAccess(name, 0), LException);
    CBlockOutputDevice::DeleteDummyBlockOutputDevice(output);
}
