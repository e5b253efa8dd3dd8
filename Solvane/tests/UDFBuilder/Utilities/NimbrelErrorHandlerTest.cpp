#include "Burning/Devices/CDevice.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include "PowerPlant/Resources.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string pascalText(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string listEntry(int16_t list, int16_t index)
{
    unsigned char s[256];
    PowerPlant::GetIndString(s, list, index);
    return pascalText(s);
}

class NimbrelErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenNimbrelResources()) << "the Solvane resource file was not found";
        NimbrelError_SetErrorCallbackProc(nullptr, 0);
        NimbrelError_Reset();
    }
};

TEST_F(NimbrelErrorTest, DeviceErrorCodesComposeAndDecompose)
{
    EXPECT_EQ(GenerateDeviceError(3, 0x11, 0), 0x001103EE);
    int8_t low = 0;
    uint8_t key = 0, asc = 0, ascq = 9;
    RegenerateDeviceError(0x001103EE, &low, &key, &asc, &ascq);
    EXPECT_EQ(low, -18);
    EXPECT_EQ(key, 3);
    EXPECT_EQ(asc, 0x11);
    EXPECT_EQ(ascq, 0);
    key = 77;
    RegenerateDeviceError(-36, &low, &key, nullptr, nullptr);
    EXPECT_EQ(low, -36);
    EXPECT_EQ(key, 77); // untouched
}

TEST_F(NimbrelErrorTest, FirstErrorOfARunStays)
{
    static int calls = 0;
    calls = 0;
    NimbrelError_SetErrorCallbackProc([](long refcon) { calls += int(refcon); }, 1);
    NimbrelError_SetError(0); // stores 0 and still calls back
    EXPECT_EQ(calls, 1);
    NimbrelError_SetError(-36);
    NimbrelError_SetError(-50);
    EXPECT_EQ(NimbrelError_GetError(), -36);
    EXPECT_EQ(calls, 3);
    NimbrelError_Reset();
    NimbrelError_SetError(-50);
    EXPECT_EQ(NimbrelError_GetError(), -50);
}

TEST_F(NimbrelErrorTest, SetErrorFromInsideTheCallbackReturnsAtOnce)
{
    static int depth = 0;
    depth = 0;
    NimbrelError_SetErrorCallbackProc(
        [](long) {
            ++depth;
            NimbrelError_SetError(-99); // would deadlock without the re-entrancy check
        },
        0);
    NimbrelError_SetError(-27);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(NimbrelError_GetError(), -27);
    // An exception out of the callback unlocks and clears the mark.
    NimbrelError_SetErrorCallbackProc([](long) { throw 5; }, 0);
    EXPECT_THROW(NimbrelError_SetError(-1), int);
    NimbrelError_SetErrorCallbackProc(nullptr, 0);
    NimbrelError_Reset();
    NimbrelError_SetError(-34);
    EXPECT_EQ(NimbrelError_GetError(), -34);
}

TEST_F(NimbrelErrorTest, DescriptionsComeFromTheResourceTables)
{
    unsigned char out[256];
    out[0] = 0;
    GetErrorDescription(0x61737274, out); // 'asrt'
    EXPECT_EQ(pascalText(out), listEntry(1023, 2));
    GetErrorDescription(-34, out);
    EXPECT_EQ(pascalText(out), "There is not enough space on the medium.");
    // Errors of the disc-recording service map into their 16-bit range.
    GetErrorDescription(int32_t(0x80020001), out);
    EXPECT_EQ(pascalText(out), listEntry(1030, 2));
    // A code without text leaves the output as it was.
    PStrFromC(out, "unchanged");
    GetErrorDescription(-31999, out);
    EXPECT_EQ(pascalText(out), "unchanged");

    CException e(-36);
    EXPECT_EQ(std::string(e.what()), "An input/output error occurred.");
}

TEST_F(NimbrelErrorTest, SenseKeyTextsOfDevicesAndOfTheFreeFunction)
{
    unsigned char out[256];
    // Sense key 6: the device's own text table takes entry 10 of the general list; the free function
    // has texts for keys 2 to 5 only and names the key as a number.
    CDevice recorder(kRecorderErrorTableId);
    recorder.GetErrorDescriptor(out, GenerateDeviceError(6, 0x28, 0x00));
    EXPECT_NE(pascalText(out).find(listEntry(1023, 10)), std::string::npos) << pascalText(out);
    EXPECT_NE(pascalText(out).find("the medium may have changed"), std::string::npos);
    EXPECT_NE(pascalText(out).find("(ASC 0x28, ASCQ 0x00)"), std::string::npos);

    AddError(out, 6, 0x28, 0x00, kRecorderErrorTableId);
    EXPECT_NE(pascalText(out).find("sense key 6"), std::string::npos) << pascalText(out);

    // An unlisted ASC/ASCQ pair gets the general text; a non-sense code gives nothing.
    recorder.GetErrorDescriptor(out, GenerateDeviceError(3, 0x7F, 0x7F));
    EXPECT_NE(pascalText(out).find(listEntry(1023, 6 + 1)), std::string::npos) << pascalText(out);
    recorder.GetErrorDescriptor(out, -36);
    EXPECT_EQ(out[0], 0);

    // The error state describes a stored sense code with the tape or recorder table.
    NimbrelError_SetError(GenerateDeviceError(2, 0x3A, 0x00));
    EXPECT_NE(NimbrelError_GetErrorString(true).indexOf(QStringLiteral("no tape loaded")), -1);
    EXPECT_NE(NimbrelError_GetErrorString(false).indexOf(QStringLiteral("no medium in the drive")), -1);

    CDeviceException::SetDevice(&recorder);
    CDeviceException de(GenerateDeviceError(5, 0x24, 0x00));
    EXPECT_NE(std::string(de.what()).find("invalid field in command"), std::string::npos);
    CDeviceException::SetDevice(nullptr);
}

} // namespace
