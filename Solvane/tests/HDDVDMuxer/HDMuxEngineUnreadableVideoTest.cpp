// The engine over in-memory pictures that carry no bytes: a pause point at 0 holds the run before
// its first VOBU (status 6), and without one the run fails reading its first video pack; either way
// it writes no more than a pack or two, rather than navigation packs until the VOB is full.
#include "../Muxer/MuxerFakeAssets.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(HDMuxEngineUnreadableVideo, TheRunHoldsAtThePausePointOrFailsAtItsFirstVideoPack)
{
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "paused at 0" : "no pause point");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("HV001T01.EVO"));
        auto video = std::make_shared<MuxerTest::FakeVideoAsset>(29.97, 2);
        MuxerTest::addPictures(*video, 30, 20000);
        CStdFile file(QFile::encodeName(path).constData(), CStdFile::kModeCreateTruncate);
        CHDVobuTable table;
        {
            CHDDVDMuxer muxer;
            muxer.AttachVobuTable(&table);
            ASSERT_EQ(muxer.AttachVideoInput(video, 0, 0, 10 * 27000000ull, 0), 0);
            muxer.AttachOutputFile(&file, 0);
            if (pause)
                muxer.PauseAt(0);
            ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
            tModuleStatus status = kModuleStatusRunning;
            for (int i = 0; i < 300; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                status = muxer.GetStatus();
                if (status == kModuleStatusFailed || status == kModuleStatusFinished ||
                    status == kModuleStatusWaitingForSubPic || QFileInfo(path).size() > (4 << 20))
                    break;
            }
            EXPECT_EQ(status, pause ? kModuleStatusWaitingForSubPic : kModuleStatusFailed);
            if (!pause)
                EXPECT_EQ(muxer.GetLastError(), VIDEO_INPUTFILE_READ_ERR);
            EXPECT_LE(QFileInfo(path).size(), 2 * 2048);
            muxer.Stop();
            EXPECT_EQ(muxer.WaitForIdleMode(), 0);
        }
    }
}
