#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/ErrorTable.h"

#include <QSet>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>
#include <gtest/gtest.h>

namespace {

TEST(ErrorTable, LayoutAndTerminator)
{
    EXPECT_EQ(sizeof(ErrorTableEntry), 132u);
    EXPECT_EQ(kErrorTableEntryCount, 878u);
    const ErrorTableEntry& end = errorTable[kErrorTableEntryCount];
    EXPECT_EQ(end.code, 0u);
    EXPECT_EQ(end.name[0], '\0');
}

TEST(ErrorTable, EveryRecordIsWellFormedAndUnique)
{
    QSet<uint32_t> codes;
    QSet<QByteArray> names;
    for (size_t i = 0; i < kErrorTableEntryCount; ++i) {
        const ErrorTableEntry& e = errorTable[i];
        const uint8_t top = uint8_t(e.code >> 24);
        EXPECT_TRUE(top == 0x41 || top == 0x81 || top == 0xC1) << std::hex << e.code;
        const size_t len = strnlen(e.name, sizeof e.name);
        ASSERT_LT(len, sizeof e.name);
        for (size_t k = len; k < sizeof e.name; ++k)
            ASSERT_EQ(e.name[k], '\0');
        EXPECT_FALSE(codes.contains(e.code)) << e.name;
        EXPECT_FALSE(names.contains(QByteArray(e.name))) << e.name;
        codes.insert(e.code);
        names.insert(QByteArray(e.name));
        // Every name has a message text.
        EXPECT_FALSE(ErrorMessageForCode(e.code).isEmpty()) << e.name;
    }
}

TEST(ErrorTable, LookupByCode)
{
    struct Case {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0x41030031, "COMP_JACKET_SMALL"},           // same number, different severity …
        {0xC1030031, "COMP_NO_ASSET_IN_CLIP"},       // … is a different code
        {0x8107006B, "BUFFER_UNDERFLOW_DUE_TO_HIGH_BITRATE"},
        {0xC107006B, "MUXER_INTERNAL_ERROR"},
        {0x41030001, "COMP_INIT_LOG_MSG"},
        {0x41030041, "COMP_MENU_INCOMPATIBLE_LOG_MSG"}, // a number set anew inside a group
        {0x41060000, "STIMPORT_NO_SUBTITLES_FOUND"},    // a group starting at 0
        {0xC1070018, "INVALID_AUDIO_VOBUID_ERR"},
        {0xC1130001, "DV_UNKNOWN_INIT_ERR"},
        {0x00000000, ""},                               // success has no entry
        {0xC103FFFF, ""},                               // unknown code
        {0x01030031, ""},                               // severity bits missing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorNameForCode(c.code), QString::fromLatin1(c.name)) << std::hex << c.code;
        if (c.name[0]) {
            EXPECT_EQ(ErrorCodeForName(QString::fromLatin1(c.name)), c.code);
        } else {
            EXPECT_EQ(FindErrorTableEntry(c.code), nullptr);
            EXPECT_TRUE(ErrorMessageForCode(c.code).isEmpty());
        }
    }
}

TEST(ErrorTable, CodeLayoutHelpers)
{
    const uint32_t code = MakeStatusCode(StatusSeverity::Error, 0x07, 0x006B);
    EXPECT_EQ(code, 0xC107006Bu);
    EXPECT_EQ(StatusCodeSeverity(0x8107006B), StatusSeverity::Warning);
    EXPECT_EQ(StatusCodeFacility(0x410F0001), 0x0F);
    EXPECT_EQ(StatusCodeNumber(0xC1030031), 0x31);
    EXPECT_TRUE(StatusIsError(0xC10C0001));
    EXPECT_FALSE(StatusIsError(0x41030007));
}

TEST(CStdException, CarriesTheCodeAndRemembersTheLast)
{
    try {
        throw CStdException(int32_t(0xC1030002));
    } catch (CStdException& e) {
        EXPECT_EQ(uint32_t(e.ErrorCode()), 0xC1030002u);
        EXPECT_EQ(uint32_t(e.ErrorMessageOut()), 0xC1030002u);
        char buf[4] = "abc";
        EXPECT_EQ(e.ErrorString(buf), buf);
    }
    EXPECT_EQ(CStdException::GetLastErrorCode(), int32_t(0xC1030002));
    CStdException next(int32_t(0xC107006B));
    EXPECT_EQ(CStdException::GetLastErrorCode(), int32_t(0xC107006B));

    try {
        CStdException::Print_N_ThrowException(int32_t(0xC1040001), nullptr, 10);
    } catch (const CStdException& e) {
        EXPECT_EQ(uint32_t(const_cast<CStdException&>(e).ErrorCode()), 0xC1040001u);
    }
}

TEST(CStdException, LastCodeIsSharedSafelyBetweenThreads)
{
    static_assert(std::is_same_v<decltype(CStdException::m_SaveLastErrorCode), std::atomic<int32_t>>,
                  "workers set the last code concurrently");
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                try {
                    throw CStdException(int32_t(0xC1000000) + t);
                } catch (CStdException&) {
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const int32_t last = CStdException::GetLastErrorCode();
    EXPECT_GE(last, int32_t(0xC1000000));
    EXPECT_LT(last, int32_t(0xC1000000) + kThreads);
}

TEST(CStdException, ClassWideSettings)
{
    CStdException::ClearMainWindowHandle(0);
    EXPECT_EQ(CStdException::SetMainWindowHandle(5), 1);
    EXPECT_EQ(CStdException::m_MainWindowHandle, 5);
    CStdException::SetMainWindowHandle(7); // a second call clears it
    EXPECT_EQ(CStdException::m_MainWindowHandle, 0);

    CStdException::SetResourceHandle(9);
    EXPECT_EQ(CStdException::GetResourceHandle(), 9);

    auto cb = +[](unsigned long, int, unsigned long, unsigned long, unsigned long, unsigned long, char**) { return 1; };
    EXPECT_EQ(CStdException::SetMessageBoxCallback(cb, 3), nullptr);
    EXPECT_EQ(CStdException::SetMessageBoxCallback(nullptr, 0), cb);
    EXPECT_EQ(CStdException::MessageBox(0, 0, 0, 0, 0, nullptr), 0);

    char* s = CStdException::GetMessageString(1, 2, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::strlen(s), 0u);
    delete[] s;
}

} // namespace
