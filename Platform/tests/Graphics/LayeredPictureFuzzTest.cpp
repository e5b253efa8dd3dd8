// Runs the layered-picture reader's libFuzzer target (built with clang) for a fixed number of inputs
// from seeds the test writes byte by byte: a bounded amount of work, not a time limit.
#include "LayeredPictureWriter.h"
#include "../Support/FuzzRunCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFixtures;

TEST(LayeredPictureFuzz, RunsBrieflyWithoutFindings)
{
    const QString exe = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() +
                        QStringLiteral("/LayeredPictureFuzzer");
    if (!QFileInfo::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe.toStdString();
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    QTemporaryDir corpus;
    // Seeds: RGB layers raw and PackBits with a Unicode name, greyscale with a raw merged image, a flat
    // file, layers that list no channels, and a layer of far more pixels than its file holds (refused:
    // read, it would fail the fuzzer's own budget check at once).
    std::vector<TestLayer> layers(2);
    layers[0] = {QStringLiteral("Back"), QRect(0, 0, 12, 9), solid(12, 9, qRgba(200, 10, 10, 255))};
    layers[0].packBits = true;
    layers[1] = {QStringLiteral("Über"), QRect(-2, 3, 6, 5), solid(6, 5, qRgba(10, 200, 10, 128))};
    layers[1].unicodeName = true;
    layers[1].hidden = true;
    const QByteArray seeds[] = {
        writeLayeredPicture(12, 9, layers, solid(12, 9, qRgba(1, 2, 3, 255))),
        writeLayeredPicture(7, 5, {layers[0]}, solid(7, 5, qRgba(90, 90, 90, 255)), false, true),
        writeLayeredPicture(9, 4, {}, solid(9, 4, qRgba(9, 8, 7, 6))),
        declaredLayersPicture(3, 16, 400),
        declaredLayersPicture(1, 1000, 0),
    };
    int n = 0;
    for (const QByteArray& seed : seeds) {
        QFile f(QDir(corpus.path()).filePath(QString::number(n++)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(seed), seed.size());
    }
    // The fuzzer inherits the sanitizer settings of the test run, leak checking included.
    QProcess fuzzer;
    fuzzer.setProcessChannelMode(QProcess::MergedChannels);
    fuzzer.start(exe, {QStringLiteral("-runs=20000"), QStringLiteral("-seed=1"), QStringLiteral("-max_len=4096"),
                       corpus.path()});
    ASSERT_TRUE(fuzzer.waitForFinished(-1));
    const std::string output = fuzzer.readAll().right(4000).toStdString();
    EXPECT_EQ(fuzzer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fuzzer.exitCode(), 0) << output;
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, 20000)) << output;
}
