// Runs the libFuzzer target of the launch's recovery list (built with clang) for a fixed number of
// inputs, seeded with descriptions as the program writes them: of a program that has ended, of one that
// still runs, without an owner, and of a copy the author named with a format's places. A bounded amount
// of work, not a time limit.
#include "../../../Platform/tests/Support/FuzzRunCheck.h"
#include "Runtime/PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fuzzerPath(const char* name)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() + u'/' +
           QLatin1String(name);
}

QByteArray description(const QVariantMap& info)
{
    return Platform::dataFromPropertyList(info, Platform::PropertyListFormat::XML).value();
}

} // namespace

TEST(RecoveryListFuzz, RecoveryListsRunBriefly)
{
    const QString exe = fuzzerPath("RecoveryListFuzzer");
    if (!QFileInfo::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe.toStdString();
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    // Owners: a process id that no process has (beyond the system's limit), this test's own, none.
    const QByteArray ended = description({{"Owner", qint64(1) << 40}, {"Original", "/home/author/Disc.qavproj"},
                                          {"Name", "Disc"}, {"Date", date}});
    const QByteArray running = description({{"Owner", QCoreApplication::applicationPid()}, {"Name", "Disc"}});
    const QByteArray untitled = description({{"Owner", qint64(-5)}, {"Name", "%1$@ %@ %2$s"}, {"Date", date}});
    // The first byte answers (not now, discard, closed), the second gives what stands under the copy's
    // name, the third whether the description is a link and how it is named.
    const QList<QByteArray> seeds{QByteArray("\x00\x00\x00", 3) + ended,   QByteArray("\x01\x00\x00", 3) + ended,
                                  QByteArray("\x01\x02\x01", 3) + ended,   QByteArray("\x01\x05\x02", 3) + ended,
                                  QByteArray("\x02\x03\x00", 3) + untitled, QByteArray("\x01\x04\x00", 3) + running,
                                  QByteArray("\x01\x01\x03", 3) + "not a list"};
    QTemporaryDir corpus;
    ASSERT_TRUE(corpus.isValid());
    const QString kept = qEnvironmentVariable("VANTARO_FUZZ_SEEDS");
    for (int i = 0; i < seeds.size(); ++i)
        for (const QString& folder : {corpus.path(), kept.isEmpty() ? QString() : kept + QStringLiteral("/RecoveryListFuzzer")}) {
            if (folder.isEmpty())
                continue;
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile f(folder + u'/' + QString::number(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(seeds[i]);
        }
    QProcess fuzzer;
    fuzzer.setProcessChannelMode(QProcess::MergedChannels);
    fuzzer.start(exe, {QStringLiteral("-runs=500"), QStringLiteral("-seed=1"), QStringLiteral("-max_len=4096"), corpus.path()});
    ASSERT_TRUE(fuzzer.waitForFinished(-1));
    const QByteArray output = fuzzer.readAll();
    EXPECT_EQ(fuzzer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fuzzer.exitCode(), 0) << output.right(4000).toStdString();
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output.toStdString(), 500)) << output.right(4000).toStdString();
}
