#include "DVDUtils/FinalResults/FinalResults.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct ResultsRun {
    ResultsRun()
    {
        FinalResults_Delete();
        FinalResults_Initalize();
        FinalResults_Reset();
    }
    ~ResultsRun() { FinalResults_Delete(); }
};

TEST(FinalResults, TheFirstFailureOfARunWins)
{
    ResultsRun run;
    FinalResults_SetResult(5);
    FinalResults_SetResult(7);
    EXPECT_EQ(FinalResults_GetResult(), 5);
    FinalResults_Reset();
    FinalResults_SetResult(7);
    EXPECT_EQ(FinalResults_GetResult(), 7);

    // From many threads at once: one of their codes, whole.
    FinalResults_Reset();
    std::vector<std::thread> workers;
    for (int t = 1; t <= 8; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                FinalResults_SetResultMessageString(QStringLiteral("worker %1 step %2").arg(t).arg(i));
                FinalResults_SetResult(t);
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_GE(FinalResults_GetResult(), 1);
    EXPECT_LE(FinalResults_GetResult(), 8);
    EXPECT_TRUE(FinalResults_GetResults().startsWith("worker "));
}

TEST(FinalResults, DefaultTexts)
{
    struct Case {
        int32_t result;
        const char* title;
        const char* message;
        const char* expectedTitle;
        const char* expectedMessage;
    } const cases[] = {
        {0, "", "", "Done", "The operation finished successfully."},
        {0, "Burned", "All good", "Burned", "All good"},
        {-128, "Burned", "Half way", "Stopped", "The operation was stopped before it finished."},
        {-27, nullptr, nullptr, "Stopped", "The operation was stopped before it finished."},
        {-36, nullptr, "Disc full", "The operation failed", "Disc full"},
        {-36, "Write error", nullptr, "Write error", ""},
    };
    for (const Case& c : cases) {
        ResultsRun run;
        FinalResults_SetResult(c.result);
        if (c.title)
            FinalResults_SetResultTitle(c.title);
        if (c.message)
            FinalResults_SetResultMessage(c.message);
        EXPECT_EQ(FinalResults_GetResults(), QString::fromLatin1(c.expectedMessage)) << c.result;
        EXPECT_EQ(FinalResults_GetResultTitle(), QString::fromLatin1(c.expectedTitle)) << c.result;
    }
    // After the run the texts are gone; the code stays until the next run begins.
    FinalResults_SetResult(3);
    FinalResults_Delete();
    FinalResults_Initalize();
    EXPECT_EQ(FinalResults_GetResult(), 0);
}

} // namespace
