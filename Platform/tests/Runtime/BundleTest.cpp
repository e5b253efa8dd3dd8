#include "Runtime/Bundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

TEST(Bundle, ParsesStringsFiles)
{
    QHash<QString, QString> table;
    QString error;
    ASSERT_TRUE(Bundle::parseStrings(QStringLiteral("/* comment */\n"
                                                    "\"A\" = \"Alpha\";\n"
                                                    "// line comment\n"
                                                    "\"B\"=\"line\\nbreak \\\"quoted\\\" \\U00e9\";\n"
                                                    "\"Same\";\n"),
                                     table, &error))
        << error.toStdString();
    EXPECT_EQ(table.value(QStringLiteral("A")), QStringLiteral("Alpha"));
    EXPECT_EQ(table.value(QStringLiteral("B")), QStringLiteral("line\nbreak \"quoted\" \u00e9"));
    EXPECT_EQ(table.value(QStringLiteral("Same")), QStringLiteral("Same"));

    for (const char* bad : {"\"A\" = \"x\"", "\"A\" \"x\";", "A = \"x\";", "\"A\" = \"unterminated;"}) {
        QHash<QString, QString> t;
        EXPECT_FALSE(Bundle::parseStrings(QString::fromUtf8(bad), t, &error)) << bad;
    }
}

TEST(Bundle, LooksUpTablesInTheResourceFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("TestBundle/en.lproj"));
    QFile f(dir.filePath(QStringLiteral("TestBundle/en.lproj/Messages.strings")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"HELLO\" = \"Hello, %@\";\n");
    f.close();
    qputenv("VANTARO_RESOURCE_DIR", dir.path().toUtf8());
    const Bundle& b = Bundle::named(QStringLiteral("TestBundle"));
    EXPECT_EQ(b.localizedString(QStringLiteral("HELLO"), QString(), QStringLiteral("Messages")), QStringLiteral("Hello, %@"));
    // Missing keys: the given value, or the key itself when no value is given.
    EXPECT_EQ(b.localizedString(QStringLiteral("NOPE"), QStringLiteral(""), QStringLiteral("Messages")), QString(""));
    EXPECT_EQ(b.localizedString(QStringLiteral("NOPE"), QString(), QStringLiteral("Messages")), QStringLiteral("NOPE"));
    EXPECT_EQ(b.localizedString(QStringLiteral("HELLO"), QString(), QStringLiteral("NoSuchTable")), QStringLiteral("HELLO"));
    EXPECT_EQ(b.pathForResource(QStringLiteral("Messages"), QStringLiteral("strings")),
              dir.filePath(QStringLiteral("TestBundle/en.lproj/Messages.strings")));
    EXPECT_TRUE(b.pathForResource(QStringLiteral("Missing"), QStringLiteral("png")).isEmpty());
    qunsetenv("VANTARO_RESOURCE_DIR");
}

} // namespace
