// Runs the libFuzzer targets of the readers of outside files (built with clang) for a fixed number of
// inputs each, seeded with valid files and with the hostile ones that once took the program down or
// lost data: a project's saved object tree and whole bundles (strings with NULs, nesting far deeper
// than any project, links to objects the project does not hold), subtitle scripts and picture lists
// (a line of more text than a subtitle may hold), and marker lists (another format's header, a
// binary file). A bounded amount of work, not a time limit.
#include "../../DataObjects/DiscTestSupport.h"
#include "../../../../Platform/tests/Runtime/HandMadePropertyList.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "Runtime/PropertyList.h"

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

// Runs the fuzzer over the seeds; the fuzzer inherits the sanitizer settings of the test run, leak
// checking included.
void runFuzzer(const char* name, const QList<QByteArray>& seeds, int runs, int maxLength)
{
    const QString exe = fuzzerPath(name);
    if (!QFileInfo::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe.toStdString();
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    QTemporaryDir corpus;
    // VANTARO_FUZZ_SEEDS names a folder that keeps each fuzzer's seeds (in a folder of its name) for a
    // longer run by hand: <fuzzer> -max_total_time=600 <folder>/<fuzzer>.
    const QString kept = qEnvironmentVariable("VANTARO_FUZZ_SEEDS");
    if (!kept.isEmpty())
        ASSERT_TRUE(QDir().mkpath(kept + u'/' + QLatin1String(name)));
    int n = 0;
    for (const QByteArray& seed : seeds) {
        const QString file = QString::number(n++);
        QFile f(corpus.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(seed);
        if (!kept.isEmpty()) {
            QFile copy(kept + u'/' + QLatin1String(name) + u'/' + file);
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(seed);
        }
    }
    QProcess fuzzer;
    fuzzer.setProcessChannelMode(QProcess::MergedChannels);
    fuzzer.start(exe, {QStringLiteral("-runs=%1").arg(runs), QStringLiteral("-seed=1"),
                       QStringLiteral("-max_len=%1").arg(maxLength), corpus.path()});
    ASSERT_TRUE(fuzzer.waitForFinished(-1));
    const QByteArray output = fuzzer.readAll();
    EXPECT_EQ(fuzzer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fuzzer.exitCode(), 0) << output.right(4000).toStdString();
}

// Lists made by hand with two-byte references, to keep the seeds small.
QByteArray binaryPropertyList(const QList<QByteArray>& objects) { return TestFixtures::binaryPropertyList(objects, 2); }
QByteArray containerOf(uchar type, const QList<quint32>& refs) { return TestFixtures::containerObject(type, refs, 2); }
using TestFixtures::asciiStringObject;

// An object tree whose disc has a name and a key with an embedded NUL, as a binary list.
QByteArray treeWithNulStrings()
{
    return binaryPropertyList({containerOf(0xD, {1, 2, 3, 4}), asciiStringObject("FileFormatVersion"), asciiStringObject("Disk"),
                               QByteArray("\x10\xCB", 2), containerOf(0xD, {5, 6}), asciiStringObject("Properties"),
                               containerOf(0xD, {7, 8}), asciiStringObject(QByteArray("Na\0me", 5)),
                               asciiStringObject(QByteArray("Disc\0Name", 9))});
}

// The same in the XML form, the NUL as a raw byte.
QByteArray treeWithNulStringsXML()
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>FileFormatVersion</key><integer>203</integer>"
           "<key>Disk</key><dict><key>Properties</key><dict><key>" +
           QByteArray("Na\0me", 5) + "</key><string>" + QByteArray("Disc\0Name", 9) +
           "</string></dict></dict></dict></plist>";
}

// Arrays nested `levels` deep under the disc's "Sub", in the XML form and in the binary form (whose
// references are four bytes wide, for any depth).
QByteArray deepXMLTree(int levels)
{
    QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>FileFormatVersion</key><integer>203"
                     "</integer><key>Disk</key><dict><key>Sub</key>";
    for (int i = 0; i < levels; ++i)
        xml += "<array>";
    return xml;
}

QByteArray deepBinaryTree(int levels)
{
    using TestFixtures::containerObject;
    QList<QByteArray> objects{containerObject(0xD, {1, 2, 3, 4}), asciiStringObject("FileFormatVersion"),
                              asciiStringObject("Disk"), QByteArray("\x10\xCB", 2), containerObject(0xD, {5, 6}),
                              asciiStringObject("Sub")};
    for (int i = 0; i < levels; ++i)
        objects << containerObject(0xA, {quint32(6 + i + 1)});
    objects << QByteArray("\x09", 1);
    return TestFixtures::binaryPropertyList(objects);
}

} // namespace

TEST(InputReadersFuzz, MarkerListsRunBriefly)
{
    runFuzzer("MarkerListFuzzer",
              {"00:01:00:00, Act One\r\n\r\n  00:02:00:00\n\t00:03:00:10 \t,Three words\n",
               "99:99:99:99 Bad\n00:00:00:45\n", "KAVRO_MARKER_INFO 1.0\n2\n0 900000 5 Intro\n10 1800000 6 Finale\n",
               "TITLE: Feature\n00:01:00:00 One\nnot a marker\n", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\x00\x13", 20)},
              5000, 2048);
}

TEST(InputReadersFuzz, SubtitleScriptsAndPictureListsRunBriefly)
{
    runFuzzer("SubtitleScriptFuzzer",
              {"$TapeOffset = FALSE\r\n$FontName = Times\n$Bold = TRUE\n01:00:05:10,01:00:08:00, Hello|^Bworld^B\n"
               "$SetFilePathToken = %%\n01:00:09:00,01:00:10:00,%%pic.png\n/ comment\n",
               "TV_Type (NTSC)\nDisplay_Area (10 20 700 470)\nColor (16 2 3 4)\nContrast (15 0 15 7)\n"
               "0001 00:00:05:00 00:00:07:12 sub0001.tif\n",
               "{\\rtf1\\ansi {\\b 00:00:01:00,00:00:02:00,x}\\par 00:00:03:00,00:00:04:00,\\'e9t\\u233?\\par}",
               "$TapeOffset = FALSE\n00:00:01:00,00:00:03:00,a\n00:00:02:00,00:00:04:00,b\n00:00:05:00,00:00:06:00," +
                   QByteArray(1500, 'w') + "\n"},
              5000, 2048);
}

TEST(InputReadersFuzz, ProjectObjectTreesRunBriefly)
{
    // A saved project with a menu, as its bundle stores it.
    QTemporaryDir dir;
    QByteArray saved;
    {
        DiscFixture f;
        Platform::EndOfTurnQueue::instance().drain();
        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath(QStringLiteral("Seed.qavproj"))));
        QFile file(DVDProjectBundle::resourceItemPath(store.getPath(), DVDProjectBundle::kObjectDataB));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        saved = file.readAll();
        if (f.project->getDVDDisk())
            f.project->getDVDDisk()->deleteRecursive();
    }
    ASSERT_FALSE(saved.isEmpty());
    const QByteArray small =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>FileFormatVersion</key><integer>203</integer>"
        "<key>Disk</key><dict><key>Sub</key><dict><key>Tracks</key><dict><key>Children</key><array><dict>"
        "<key>Class</key><string>Track</string><key>Name</key><string>T</string></dict></array></dict></dict>"
        "</dict></dict></plist>";
    // The nesting as deep as what once overflowed the stack: 200,000 levels.
    runFuzzer("ProjectObjectTreeFuzzer",
              {saved, small, treeWithNulStrings(), treeWithNulStringsXML(), deepXMLTree(200000), deepBinaryTree(200000)},
              100, 2 << 20);
}

TEST(InputReadersFuzz, WholeProjectBundlesRunBriefly)
{
    // A saved project with a menu: its object data, per-user data and openers marker as the bundle
    // holds them, and the same with its links renamed to objects the project does not hold.
    QTemporaryDir dir;
    QByteArray objectData, perUser, openers;
    {
        DiscFixture f;
        Platform::EndOfTurnQueue::instance().drain();
        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath(QStringLiteral("Seed.qavproj"))));
        const auto read = [&store](const QString& item) {
            QFile file(DVDProjectBundle::resourceItemPath(store.getPath(), item));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        objectData = read(DVDProjectBundle::kObjectDataB);
        perUser = read(DVDProjectBundle::kModuleDataB);
        openers = read(DVDProjectBundle::kOpenersFile);
        if (f.project->getDVDDisk())
            f.project->getDVDDisk()->deleteRecursive();
    }
    ASSERT_FALSE(objectData.isEmpty());
    const QByteArray separator = "--vantaro-bundle-part--";
    QByteArray dangling = Platform::dataFromPropertyList(Platform::propertyListFromData(objectData).value(),
                                                         Platform::PropertyListFormat::XML)
                              .value();
    dangling.replace("Track &quot;", "Track &quot;Gone ").replace("Menu &quot;", "Menu &quot;Gone ");
    dangling.replace("Track \"", "Track \"Gone ").replace("Menu \"", "Menu \"Gone ");
    // The saved bundle with links, FIFOs and folders in place of its files (the sixth part gives what
    // stands under each name), and with its resource folder a link.
    const QByteArray saved = objectData + separator + perUser + separator + openers + separator + separator;
    const QByteArray linked = saved + separator + QByteArray("\x01\x01\x01\x01\x01", 5);
    const QByteArray special = saved + separator + QByteArray("\x00\x03\x02\x04\x01", 5);
    const QByteArray folderLinked = saved + separator + QByteArray("\x00\x00\x01\x00\x00\x01", 6);
    runFuzzer("ProjectBundleFuzzer",
              {linked, special, folderLinked,
               objectData + separator + perUser + separator + openers, dangling + separator + separator + openers,
               treeWithNulStrings() + separator + treeWithNulStrings(),
               treeWithNulStringsXML() + separator + treeWithNulStringsXML(), deepBinaryTree(200000)},
              100, 2 << 20);
}
