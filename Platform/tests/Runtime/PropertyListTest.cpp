#include "Runtime/PropertyList.h"
#include "HandMadePropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>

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

using TestFixtures::asciiStringObject;
using TestFixtures::binaryPropertyList;
using TestFixtures::containerObject;

TEST(PropertyList, ReadsStringsAndKeysByTheirLength)
{
    // A key and a value with an embedded NUL, in both forms (the XML form as raw bytes, as our writer
    // writes control characters).
    const QByteArray binary =
        binaryPropertyList({containerObject(0xD, {1, 2}), asciiStringObject(QByteArray("k\0y", 3)), asciiStringObject(QByteArray("a\0b", 3))});
    const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + QByteArray("k\0y", 3) +
                           "</key><string>" + QByteArray("a\0b\x01", 4) + "</string></dict></plist>";
    const QString key = QString::fromUtf8("k\0y", 3);
    const auto fromBinary = propertyListFromData(binary);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(fromBinary->toMap().value(key).toString(), QString::fromUtf8("a\0b", 3));
    const auto fromXML = propertyListFromData(xml);
    ASSERT_TRUE(fromXML);
    EXPECT_EQ(fromXML->toMap().value(key).toString(), QString::fromUtf8("a\0b\x01", 4));
}

TEST(PropertyList, RefusesExcessiveNestingCyclesAndExpansionBeforeBuildingThem)
{
    // 200,000 levels in either form, a binary array that holds itself, and 64 levels that each hold
    // the next twice (2^64 nodes when expanded).
    constexpr int kDeep = 200000;
    QByteArray deepXML("<plist version=\"1.0\">");
    for (int i = 0; i < kDeep; ++i)
        deepXML += "<array>";
    QList<QByteArray> deepObjects;
    for (int i = 0; i < kDeep; ++i)
        deepObjects << containerObject(0xA, {quint32(i + 1)});
    deepObjects << QByteArray("\x09", 1);
    QList<QByteArray> doubling;
    for (int i = 0; i < 64; ++i)
        doubling << containerObject(0xA, {quint32(i + 1), quint32(i + 1)});
    doubling << QByteArray("\x08", 1);
    const struct {
        QByteArray data;
        const char* reason;
    } cases[] = {
        {deepXML, "nested too deeply"},
        {binaryPropertyList(deepObjects), "nested too deeply"},
        {binaryPropertyList({containerObject(0xA, {0})}), "nested too deeply"},
        {binaryPropertyList(doubling), "repeats its parts"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(propertyListFromData(c.data, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
    // Nesting up to the bound (512 containers) is written and read; one more is not written.
    QVariant tree = qlonglong(1);
    for (int i = 0; i < 512; ++i)
        tree = QVariantList{tree};
    for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        const auto data = dataFromPropertyList(tree, format);
        ASSERT_TRUE(data);
        const auto back = propertyListFromData(*data);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, tree);
    }
    EXPECT_FALSE(dataFromPropertyList(QVariantList{tree}, PropertyListFormat::Binary));
}

TEST(PropertyList, RefusesBinaryListsWhoseNumbersPointOutside)
{
    const QByteArray good = binaryPropertyList({containerObject(0xA, {1}), asciiStringObject("x")});
    ASSERT_TRUE(propertyListFromData(good));
    auto patched = [&good](qsizetype at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const qsizetype trailer = good.size() - 32;
    const QByteArray cases[] = {
        patched(9, QByteArray("\x00\x00\x00\x07", 4)),             // a reference past the objects
        patched(8, QByteArray("\xAF\x13", 2)),                     // a count read from past the end
        patched(13, QByteArray("\x5E", 1)),                        // a string longer than the file
        patched(13, QByteArray("\x70", 1)),                        // an object type there is none of
        patched(trailer + 6, QByteArray("\x09", 1)),               // offsets 9 bytes wide
        patched(trailer + 16, QByteArray("\x00\x00\x00\x00\x00\x00\x00\x05", 8)), // top past the objects
        patched(trailer + 24, QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xF0", 8)), // table past the end
        patched(good.size() - 32 - 4, QByteArray("\xFF\xFF\xFF\x00", 4)),         // an offset past the end
        // a dictionary whose count doubled overflows to 2, with two references there
        binaryPropertyList({QByteArray("\xDF\x13\x80\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\x01", 18),
                            asciiStringObject("x")}),
    };
    for (const QByteArray& bad : cases) {
        QString error;
        EXPECT_FALSE(propertyListFromData(bad, &error)) << bad.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// Our binary writer makes the bytes the library's writer makes of the same tree: a saved bundle is
// the one it was. The cases are the encoding's edges: integer and count widths, reals that fit a
// float and those that do not, shared scalars (a key and an equal string stay two objects), texts
// beyond ASCII and with a NUL, dates, and lists whose object count and size pass one, two and four
// byte references and offsets. Equal data are left out: the library shares them only when their
// addresses happen to fall together in its table, so its bytes for them change from run to run (ours
// keeps each).
TEST(PropertyList, BinaryFormIsTheLibrarysByteForByte)
{
    auto manyObjects = [](int n) {
        QVariantList list;
        for (int i = 0; i < n; ++i)
            list << QVariantMap{{QStringLiteral("Name"), QStringLiteral("Item %1").arg(i % 50)},
                                {QStringLiteral("Position"), qlonglong(i) * 1001},
                                {QStringLiteral("Blob"), QByteArray::number(i)}};
        return QVariant(list);
    };
    QVariantList integers;
    for (qulonglong v : {0ULL, 1ULL, 14ULL, 15ULL, 254ULL, 255ULL, 256ULL, 65535ULL, 65536ULL, 0xFFFFFFFFULL,
                         0x100000000ULL, 0x7FFFFFFFFFFFFFFFULL, 0x8000000000000000ULL, ~0ULL})
        integers << v;
    integers << qlonglong(-1) << int(-200) << short(7) << uint(9);
    QVariantList texts{QString(), QStringLiteral("a"), QStringLiteral("exactly fifteen"),
                       QStringLiteral("Ünïcode – ✓ 𝄞"), QString(QStringLiteral("cut\0here")),
                       QString(300, u'x'), QString(70000, u'y'), QStringList{QStringLiteral("one"), QStringLiteral("two")}};
    const QVariant cases[] = {
        QVariantMap(),
        QVariantList(),
        sampleTree(),
        integers,
        QVariantList{0.0, -0.0, 0.5, 29.97, 1e300, 3.0f, double(0.1f), std::nan(""), -1.0 / 0.0},
        texts,
        QVariantMap{{QStringLiteral("a"), QStringLiteral("a")}, {QStringLiteral("b"), QStringLiteral("a")},
                    {QString(QStringLiteral("k\0ey")), true}, {QStringLiteral("é"), QStringLiteral("é")}},
        QVariantList{QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC),
                     QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 250), Qt::UTC),
                     QDateTime(QDate(2026, 12, 29), QTime(20, 15, 1, 7), Qt::UTC)},
        QVariantList{QVariant(), QVariant::fromValue(QSize(3, 4)), QByteArray(), QByteArray(20, 'd')},
        // Texts found again by their bytes, not by their characters: equal up to a NUL, lone surrogates
        // (both written as one replacement), a text made from another type, one text under two keys.
        QVariantList{QString(QStringLiteral("cut\0here")), QString(QStringLiteral("cut\0there")), QStringLiteral("cut"),
                     QString(QChar(0xD800)), QString(QChar(0xDBFF)), QVariant(QUrl(QStringLiteral("cut"))),
                     QVariantHash{{QStringLiteral("cut"), QStringLiteral("cut")}, {QStringLiteral("b"), qlonglong(1)}},
                     QVariantMap{{QStringLiteral("cut"), QStringList{QStringLiteral("cut"), QStringLiteral("cut")}}}},
        manyObjects(60),     // under 256 objects
        manyObjects(100),    // past 256 objects and 256 bytes
        manyObjects(30000),  // past 65,536 objects and bytes
    };
    for (const QVariant& tree : cases) {
        const auto ours = dataFromPropertyList(tree, PropertyListFormat::Binary);
        ASSERT_TRUE(ours);
        const QByteArray library = PropertyListWriting::libraryBinaryForm(tree);
        ASSERT_FALSE(library.isEmpty());
        qsizetype at = 0;
        while (at < ours->size() && at < library.size() && ours->at(at) == library.at(at))
            ++at;
        EXPECT_EQ(*ours, library) << "from byte " << at << " of " << library.size() << ": "
                                  << ours->mid(at, 24).toHex().toStdString() << " against "
                                  << library.mid(at, 24).toHex().toStdString();
    }
}

// A large list written by our writer is read by plistutil (converted to XML) as by our reader.
TEST(PropertyList, LargeBinaryListReadsTheSameThroughPlistutil)
{
    if (plistutil().isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    QVariantList list;
    for (int i = 0; i < 20000; ++i)
        list << QVariantMap{{QStringLiteral("Marker %1").arg(i), qlonglong(i) * 3003},
                            {QStringLiteral("Name"), QStringLiteral("Chapter %1 – ✓").arg(i)}};
    const QVariant tree = QVariantMap{{QStringLiteral("Markers"), list}};
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.plist"));
    ASSERT_TRUE(writePropertyListFile(tree, ours, PropertyListFormat::Binary));
    const QByteArray xml =
        runPlistutil(ours, dir.filePath(QStringLiteral("conv.plist")), {QStringLiteral("-f"), QStringLiteral("xml")});
    ASSERT_TRUE(xml.startsWith("<?xml"));
    const auto back = propertyListFromData(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
}
