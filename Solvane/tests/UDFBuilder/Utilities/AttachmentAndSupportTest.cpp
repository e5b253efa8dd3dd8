#include "UDFBuilder/Utilities/CAttachable.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include "PowerPlant/LException.h"

#include <cstring>

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

struct Holder : CAttached {
    CAttachable* target = nullptr;
    int deaths = 0;
    void NotifyOfDeath(CAttachable* a) override
    {
        ++deaths;
        if (target == a)
            target = nullptr;
    }
};

TEST(CAttachable, EitherDestructionOrderIsSafe)
{
    {
        auto* buffer = new CAttachable;
        Holder job;
        job.target = buffer;
        job.AttachTo(buffer);
        delete buffer; // tells the job, which clears its pointer
        EXPECT_EQ(job.target, nullptr);
        EXPECT_EQ(job.deaths, 1);
        EXPECT_TRUE(job.AttachedTo().empty());
    }
    {
        CAttachable buffer;
        {
            Holder job;
            job.AttachTo(&buffer);
            job.AttachTo(&buffer); // twice: two entries on both sides
            EXPECT_EQ(buffer.AttachedObjects().size(), 2u);
            EXPECT_EQ(job.AttachedTo().size(), 2u);
        } // the job goes first and detaches: both entries leave the buffer
        EXPECT_TRUE(buffer.AttachedObjects().empty());
    }
    {
        auto* buffer = new CAttachable;
        Holder job;
        job.AttachTo(buffer);
        job.AttachTo(buffer);
        delete buffer;
        EXPECT_EQ(job.deaths, 2); // told once per entry
    }
}

std::string str(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(PStringUtils, PlugParams)
{
    unsigned char text[256], p0[256], p1[256];
    PStrFromC(p0, "12");
    PStrFromC(p1, "40");
    struct Case {
        const char* templ;
        bool withP1;
        const char* want;
    } cases[] = {
        {"Free ^0 of ^1^", true, "Free 12 of 40"},
        {"Free ^0 of ^1^", false, "Free 12 of "},
        {"a^9x", true, "ax"},
        {"^2^3end", true, "end"},
    };
    for (const Case& c : cases) {
        PStrFromC(text, c.templ);
        PPlugParams(text, p0, c.withP1 ? p1 : nullptr, nullptr, nullptr);
        EXPECT_EQ(str(text), c.want) << c.templ;
    }
    // The result is cut at 255 characters.
    unsigned char big[256];
    PStrFromC(big, std::string(200, 'x').c_str());
    PStrFromC(text, "^0^0");
    PPlugParams(text, big, nullptr, nullptr, nullptr);
    EXPECT_EQ(text[0], 255);
}

TEST(PStringUtils, CountedStringOperations)
{
    unsigned char a[256], b[256];
    PStrFromC(a, std::string(250, 'a').c_str());
    PStrFromC(b, "0123456789");
    EXPECT_EQ(PStrCat(a, b), 5);
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(PAddChar(a, 'z'), 255); // full: nothing added

    unsigned char abc[256], abd[256];
    PStrFromC(abc, "ABC");
    PStrFromC(abd, "ABD");
    EXPECT_TRUE(PStrNEqual(abc, abd, 2));
    EXPECT_FALSE(PStrNEqual(abc, abd, 4));
    EXPECT_FALSE(PStrEqual(abc, abd));

    unsigned char s[256], part[256], empty[256];
    PStrFromC(s, "Device 42 ready");
    PStrFromC(part, "42 r");
    PStrFromC(empty, "");
    EXPECT_TRUE(PStrContains(s, part));
    EXPECT_TRUE(PStrContains(s, empty));
    EXPECT_FALSE(PStrContains(part, s));
    EXPECT_TRUE(PStrContainsChar(s, 'y'));
    EXPECT_TRUE(PMemEqual("x", "y", 0));

    unsigned char n[256];
    n[0] = 0;
    EXPECT_EQ(PAddNum(n, -1234), 5);
    AddBlank(n);
    EXPECT_EQ(str(n), "-1234 ");
    PStrNCopy(s, n, 6);
    EXPECT_EQ(str(n), "Device");

    alignas(4) uint8_t mem[12];
    std::memset(mem, 0xFF, sizeof mem);
    ClearMem(mem, 12);
    ClearMem(mem + 1, 3);
    for (uint8_t v : mem)
        EXPECT_EQ(v, 0);
}

TEST(PThreadUtils, MainThreadIsUnknownUntilRecorded)
{
    bool seenOnWorker = true;
    std::thread([&] { seenOnWorker = PThreadUtils::InMainThread(); }).join();
    EXPECT_FALSE(seenOnWorker);
    if (!PThreadUtils::s_mainThreadRecorded) {
        EXPECT_FALSE(PThreadUtils::InMainThread());
    }
    PThreadUtils::InitPThreadUtils();
    EXPECT_TRUE(PThreadUtils::InMainThread());
    std::thread([&] { seenOnWorker = PThreadUtils::InMainThread(); }).join();
    EXPECT_FALSE(seenOnWorker);
}

TEST(StMallocPointerBlock, FailureRaisesMemoryFull)
{
    StMallocPointerBlock ok(64, true);
    EXPECT_NE(ok.Get(), nullptr);
    try {
        StMallocPointerBlock huge(long(1) << 62, true);
        FAIL();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -108);
    }
    StMallocPointerBlock quiet(long(1) << 62, false);
    EXPECT_EQ(quiet.Get(), nullptr);
}

} // namespace
