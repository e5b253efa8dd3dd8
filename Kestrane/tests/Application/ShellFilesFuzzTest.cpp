// Runs the libFuzzer target of the shell's lists read at launch (built with clang) for a fixed number of
// inputs, seeded with recovery descriptions as the program writes them (of a program that has ended, of one
// that still runs, without an owner, of a copy the author named with a format's places) and with the
// factory workspace templates and a template cache. A bounded amount of work, not a time limit.
#include "../../../Platform/tests/Support/FuzzRun.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray description(const QVariantMap& info)
{
    return Platform::dataFromPropertyList(info, Platform::PropertyListFormat::XML).value();
}

} // namespace

TEST(ShellFilesFuzz, RecoveryListsAndWorkspaceTemplatesRunBriefly)
{
    const auto fuzzer = FuzzRun::find("ShellFilesFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    // Owners: a process id that no process has (beyond the system's limit), this test's own, none.
    const QByteArray ended = description({{"Owner", qint64(1) << 40}, {"Original", "/home/author/Disc.qavproj"},
                                          {"Name", "Disc"}, {"Date", date}});
    const QByteArray running = description({{"Owner", QCoreApplication::applicationPid()}, {"Name", "Disc"}});
    const QByteArray untitled = description({{"Owner", qint64(-5)}, {"Name", "%1$@ %@ %2$s"}, {"Date", date}});
    // The first byte chooses the recovery list (0); the next answers (not now, discard, closed), the one
    // after gives what stands under the copy's name, the fourth whether the description is a link and how
    // it is named.
    QList<QByteArray> seeds{QByteArray("\x00\x00\x00\x00", 4) + ended,   QByteArray("\x00\x01\x00\x00", 4) + ended,
                            QByteArray("\x00\x01\x02\x01", 4) + ended,   QByteArray("\x00\x01\x05\x02", 4) + ended,
                            QByteArray("\x00\x02\x03\x00", 4) + untitled, QByteArray("\x00\x01\x04\x00", 4) + running,
                            QByteArray("\x00\x01\x01\x03", 4) + "not a list"};
    // The workspace templates (1): the machine's template, the factory's, the user's cache.
    const QString factory = Platform::Bundle::named(QStringLiteral("Kestrane")).resourcePath() + QStringLiteral("/Configurations/");
    QFile basic(factory + QStringLiteral("1 - Basic.qavconfig")), extended(factory + QStringLiteral("2 - Extended.qavconfig"));
    ASSERT_TRUE(basic.open(QIODevice::ReadOnly) && extended.open(QIODevice::ReadOnly)) << factory.toStdString();
    const QByteArray separator = "--vantaro-part--";
    const QVariantMap listed{{"Name", "Machine"}, {"Type", 3}, {"Key Equivalent", QString(QChar(0xF704))}};
    const QVariantMap shared{{"Cache List", QVariantList{listed}}};
    const QByteArray cache = description({{"Timestamp", QDateTime::fromSecsSinceEpoch(4000000000, Qt::UTC)},
                                          {"Category Dictionary", QVariantMap{{"Shared", shared}}}});
    seeds << QByteArray(1, '\1') + extended.readAll() + separator + basic.readAll()
          << QByteArray(1, '\1') + "not a list" + separator + "<plist><dict/></plist>" + separator + cache;
    FuzzRun::run(*fuzzer, seeds, 300, 4096);
}
