// Runs the thumbnail cache archive fuzzer (built with clang) for a fixed number of inputs from seeds
// that are real archives: a bounded amount of work, not a time limit.
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDThumbnailImages.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ThumbnailCacheArchiveFuzz, RunsBrieflyWithoutFindings)
{
    const QString exe = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() +
                        QStringLiteral("/ThumbnailCacheArchiveFuzzer");
    if (!QFileInfo::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe.toStdString();
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    QTemporaryDir corpus;
    // Seeds: an empty cache, and one with entries with and without a path.
    ThumbnailCache empty;
    ThumbnailCache some(100000, 1000);
    QImage small(12, 9, QImage::Format_ARGB32_Premultiplied);
    small.fill(qRgb(1, 2, 3));
    some.addThumbnailForPath(DVDThumbnailImages::fromQImage(small), QString(""), 5, 7, 9, QSizeF(12, 9));
    some.addThumbnailForPath(DVDThumbnailImages::fromQImage(small.scaled(10, 10)), QStringLiteral("/nowhere/p.png"),
                             0, 8, 0, QSizeF(10, 10));
    int n = 0;
    for (const QByteArray& seed : {empty.archivedData(), some.archivedData()}) {
        QFile f(corpus.filePath(QString::number(n++)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(seed);
    }
    QProcess fuzzer;
    fuzzer.setProcessChannelMode(QProcess::MergedChannels);
    fuzzer.start(exe, {QStringLiteral("-runs=20000"), QStringLiteral("-seed=1"), QStringLiteral("-max_len=4096"),
                       corpus.path()});
    ASSERT_TRUE(fuzzer.waitForFinished(-1));
    const QByteArray output = fuzzer.readAll();
    EXPECT_EQ(fuzzer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fuzzer.exitCode(), 0) << output.right(4000).toStdString();
}
