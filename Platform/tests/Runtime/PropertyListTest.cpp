#include "Runtime/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

QVariant sampleTree()
{
    QVariantMap inner{{QStringLiteral("Name"), QStringLiteral("Menu 1 – «Ünïcode»")},
                      {QStringLiteral("Blob"), QByteArray("\x00\x01\xFE\xFF", 4)},
                      {QStringLiteral("Empty"), QVariantList()}};
    return QVariantMap{
        {QStringLiteral("FileFormatVersion"), qlonglong(203)},
        {QStringLiteral("Negative"), qlonglong(-42)},
        {QStringLiteral("Big"), qlonglong(0x123456789ALL)},
        {QStringLiteral("Rate"), 29.97},
        {QStringLiteral("Enabled"), true},
        {QStringLiteral("Off"), false},
        {QStringLiteral("When"), QDateTime(QDate(2026, 12, 13), QTime(7, 51, 42), Qt::UTC)},
        {QStringLiteral("List"), QVariantList{qlonglong(1), QStringLiteral("two"), inner}},
        {QStringLiteral("Inner"), inner},
    };
}

QString plistutil()
{
    return QStandardPaths::findExecutable(QStringLiteral("plistutil"));
}

// Runs plistutil on input and returns its output file's bytes (empty on failure).
QByteArray runPlistutil(const QString& input, const QString& output, const QStringList& extra)
{
    QProcess p;
    p.start(plistutil(), QStringList{QStringLiteral("-i"), input, QStringLiteral("-o"), output} + extra);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QFile f(output);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PropertyList, RoundTripsInBothForms)
{
    for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        const auto data = dataFromPropertyList(sampleTree(), format);
        ASSERT_TRUE(data);
        PropertyListFormat found;
        const auto back = propertyListFromData(*data, nullptr, &found);
        ASSERT_TRUE(back);
        EXPECT_EQ(found, format);
        EXPECT_EQ(*back, sampleTree());
    }
}

TEST(PropertyList, AgreesWithPlistutilInBothDirections)
{
    if (plistutil().isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.plist"));
    const QString conv = dir.filePath(QStringLiteral("conv.plist"));

    // Our binary -> plistutil -> XML -> us; and our XML -> plistutil -> binary -> us.
    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        ASSERT_TRUE(writePropertyListFile(sampleTree(), ours, format));
        const QByteArray converted = runPlistutil(
            ours, conv, {QStringLiteral("-f"), format == PropertyListFormat::Binary ? QStringLiteral("xml")
                                                                                 : QStringLiteral("bin")});
        ASSERT_FALSE(converted.isEmpty());
        if (format == PropertyListFormat::Binary)
            EXPECT_TRUE(converted.startsWith("<?xml"));
        else
            EXPECT_TRUE(converted.startsWith("bplist00"));
        const auto back = propertyListFromData(converted);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, sampleTree());
    }
}

TEST(PropertyList, RejectsDamagedInputWithAMessage)
{
    const auto good = dataFromPropertyList(sampleTree(), PropertyListFormat::Binary);
    ASSERT_TRUE(good);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>"),
        QByteArray("not a property list at all"),
        good->left(good->size() / 2), // binary cut short: the trailer is missing
    };
    for (const QByteArray& bad : cases) {
        QString error;
        EXPECT_FALSE(propertyListFromData(bad, &error)) << bad.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyList, FileWritesAreAtomic)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/settings.plist"));
    ASSERT_TRUE(writePropertyListFile(sampleTree(), path, PropertyListFormat::XML));
    ASSERT_TRUE(writePropertyListFile(QVariantMap{{QStringLiteral("k"), qlonglong(1)}}, path, PropertyListFormat::XML));
    // Nothing but the final file is left in the folder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{QStringLiteral("settings.plist")});
    const auto back = readPropertyListFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap().value(QStringLiteral("k")).toLongLong(), 1);
}

} // namespace
