// Runs the HD subpicture unit fuzzer (built with clang) for a fixed number of inputs from seeds that
// are real units: a bounded amount of work, not a time limit.
#include "DVDUtils/RLEncoder/CHDSPUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HDSubPictureUnitFuzz, RunsBrieflyWithoutFindings)
{
    const QString exe = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() +
                        QStringLiteral("/HDSubPictureUnitFuzzer");
    if (!QFileInfo::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe.toStdString();
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    // Seeds: a menu overlay's unit (everything at frame 0) and a subtitle's with a fade and a
    // colour-change command.
    const uint8_t pixels[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    CHDSPUnit overlay(1);
    overlay.SetPixelData(pixels, 7);
    overlay.AddForcedStartCmd(0);
    overlay.AddColorContrastCmd(0, 0xFFFF1032u);
    overlay.AddSetAreaCmd(0, _RECT{0, 0, 1279, 719});
    overlay.AddDisplayAddressCmd(0, 0, 3);
    CHDSPUnit subtitle(0);
    subtitle.SetPixelData(pixels, 6);
    subtitle.AddStartCmd(0);
    for (uint32_t frame = 0; frame < 4; ++frame)
        subtitle.AddColorContrastCmd(frame, 0x44441032u * (frame + 1));
    CHDChangeColorContrastCommand change;
    change.AddLineControlInformation(2, 9);
    change.AddPixelControlInformation(0, 4, 0x12345678u);
    subtitle.AddChangeColorContrastCmd(10, change);
    subtitle.AddStopCmd(100);
    QTemporaryDir corpus;
    int n = 0;
    for (const std::vector<uint8_t>& seed : {overlay.Bytes(), subtitle.Bytes()}) {
        ASSERT_FALSE(seed.empty());
        QFile f(corpus.filePath(QString::number(n++)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(seed.data()), qint64(seed.size()));
    }
    QProcess fuzzer;
    fuzzer.setProcessChannelMode(QProcess::MergedChannels);
    fuzzer.start(exe, {QStringLiteral("-runs=20000"), QStringLiteral("-seed=1"), QStringLiteral("-max_len=1024"),
                       corpus.path()});
    ASSERT_TRUE(fuzzer.waitForFinished(-1));
    const QByteArray output = fuzzer.readAll();
    EXPECT_EQ(fuzzer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fuzzer.exitCode(), 0) << output.right(4000).toStdString();
}
