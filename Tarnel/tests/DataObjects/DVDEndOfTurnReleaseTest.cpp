#include "DataObjects/DVDEndOfTurnRelease.h"

#include "ModelTestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(DVDEndOfTurnRelease, AnObjectLetGoOfLivesUntilTheEndOfTheTurn)
{
    TestApplication app;
    auto object = std::make_shared<int>(7);
    std::weak_ptr<int> weak = object;
    bool aliveDuringTurn = false;
    bool aliveAfterOtherWork = false;
    QTimer::singleShot(0, [&] {
        DVDReleaseAtEndOfTurn(std::move(object));
        aliveDuringTurn = !weak.expired();
        // Model work of the same turn still sees it.
        Platform::EndOfTurnQueue::instance().perform([&] { aliveAfterOtherWork = !weak.expired(); }, 2100);
        Platform::EndOfTurnQueue::instance().perform([] { QCoreApplication::quit(); }, 3000);
    });
    app.app()->exec();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(aliveDuringTurn);
    EXPECT_TRUE(aliveAfterOtherWork);
    EXPECT_TRUE(weak.expired());
}

} // namespace
