#include "NorvSupport/NorvCore/NorvPListASCIIDescription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the libFuzzer target (built with clang) for a fixed number of inputs from a small seed corpus:
// a bounded amount of work (a few seconds), not a time limit.
TEST(NorvPListTextReaderFuzz, RunsBrieflyWithoutFindings)
{
    const QString exe = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() +
                        QStringLiteral("/NorvPListTextReaderFuzzer");
    if (!QFileInfo::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe.toStdString();
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    QTemporaryDir corpus;
    const QByteArray seeds[] = {
        plistDescriptionUTF8Data({{"archiveVersion", "1"},
                                  {"objects", QVariantMap{{"0A0000000000000000000001", QVariantMap{{"isa", "NorvObject"}}}}},
                                  {"rootObject", "0A0000000000000000000001"}}),
        "{ a = (1, \"two\", <0fa0>, {}); \"k\" = \"\\U20ac\\101\"; }",
        "// !$*UTF8*$!\n/* c */ ( a, b, )",
        "{ objects = { x = { isa = Gone; fallbackIsa = NorvObject; }; }; rootObject = x; }",
    };
    int n = 0;
    for (const QByteArray& seed : seeds) {
        QFile f(corpus.filePath(QString::number(n++)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(seed);
    }
    // The fuzzer inherits the sanitizer settings of the test run, leak checking included.
    QProcess fuzzer;
    fuzzer.setProcessChannelMode(QProcess::MergedChannels);
    fuzzer.start(exe, {QStringLiteral("-runs=30000"), QStringLiteral("-seed=1"), QStringLiteral("-max_len=2048"),
                       corpus.path()});
    ASSERT_TRUE(fuzzer.waitForFinished(-1));
    const QByteArray output = fuzzer.readAll();
    EXPECT_EQ(fuzzer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fuzzer.exitCode(), 0) << output.right(4000).toStdString();
}

} // namespace
