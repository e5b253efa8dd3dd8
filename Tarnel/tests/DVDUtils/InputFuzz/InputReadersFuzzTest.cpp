// Runs the libFuzzer targets of the readers of outside files (built with clang) for a fixed number of
// inputs each, seeded with valid files and with the hostile ones that once took the program down or
// lost data: a project's saved object tree and whole bundles (strings with NULs, nesting far deeper
// than any project, links to objects the project does not hold), subtitle scripts and picture lists
// (a line of more text than a subtitle may hold), and marker lists (another format's header, a
// binary file). A bounded amount of work, not a time limit.
#include "../../DataObjects/DiscTestSupport.h"
#include "../../../../Platform/tests/Runtime/HandMadePropertyList.h"
#include "../../../../Platform/tests/Support/FuzzRun.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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

// A WAV file of a second of silence (48 kHz, 16 bits, stereo), made by hand.
QByteArray silentWav()
{
    const quint32 bytes = 48000 * 4;
    QByteArray wav;
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(bytes);
    wav += QByteArray(int(bytes), '\0');
    return wav;
}

// The object tree with every stored encoded file set to encoded, and every source path that starts
// with from starting with to instead.
QVariant withEncodedFile(const QVariant& value, const QString& encoded, const QString& from, const QString& to)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = withEncodedFile(item, encoded, from, to);
        return list;
    }
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        it.value() = withEncodedFile(it.value(), encoded, from, to);
    QVariantMap properties = map.value(QStringLiteral("Properties")).toMap();
    if (properties.contains(QStringLiteral("EncodedFile"))) {
        properties.insert(QStringLiteral("EncodedFile"), QStringLiteral("\"%1\"").arg(encoded));
        if (!from.isEmpty())
            properties.insert(QStringLiteral("File"), properties.value(QStringLiteral("File")).toString().replace(from, to));
        map.insert(QStringLiteral("Properties"), properties);
    }
    return map;
}

} // namespace

TEST(InputReadersFuzz, MarkerListsRunBriefly)
{
    const auto fuzzer = FuzzRun::find("MarkerListFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    FuzzRun::run(*fuzzer,
                 QList<QByteArray>{"00:01:00:00, Act One\r\n\r\n  00:02:00:00\n\t00:03:00:10 \t,Three words\n",
                  "99:99:99:99 Bad\n00:00:00:45\n", "KAVRO_MARKER_INFO 1.0\n2\n0 900000 5 Intro\n10 1800000 6 Finale\n",
                  "TITLE: Feature\n00:01:00:00 One\nnot a marker\n", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\x00\x13", 20)},
                 5000, 2048);
}

TEST(InputReadersFuzz, SubtitleScriptsAndPictureListsRunBriefly)
{
    const auto fuzzer = FuzzRun::find("SubtitleScriptFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    FuzzRun::run(*fuzzer,
                 QList<QByteArray>{"$TapeOffset = FALSE\r\n$FontName = Times\n$Bold = TRUE\n01:00:05:10,01:00:08:00, Hello|^Bworld^B\n"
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
    const auto fuzzer = FuzzRun::find("ProjectObjectTreeFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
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
    FuzzRun::run(*fuzzer,
                 QList<QByteArray>{saved, small, treeWithNulStrings(), treeWithNulStringsXML(), deepXMLTree(200000), deepBinaryTree(200000)},
                 100, 2 << 20);
}

TEST(InputReadersFuzz, WholeProjectBundlesRunBriefly)
{
    const auto fuzzer = FuzzRun::find("ProjectBundleFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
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
    // A project with a sound asset whose stored encoded file names one of the user's files outside
    // the bundle ("@OUTSIDE@": the fuzzer's folder of sentinels), also under the name the program
    // would give it and with the source moved there: background encoding must neither remove nor
    // write any of them.
    QList<QByteArray> encodedSeeds;
    {
        DiscFixture f;
        const QString wav = dir.filePath(QStringLiteral("clip.wav"));
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(silentWav());
        file.close();
        DVDOID id = 0, unused = 0;
        DVDAssetFolderInterface(*f.project).newAssetInMainFolder(wav, &id, &unused, 0, 0, false);
        ASSERT_NE(id, 0u);
        Platform::EndOfTurnQueue::instance().drain();
        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath(QStringLiteral("Sound.qavproj"))));
        const std::optional<QVariant> tree = Platform::readPropertyListFile(
            DVDProjectBundle::resourceItemPath(store.getPath(), DVDProjectBundle::kObjectDataB));
        ASSERT_TRUE(tree.has_value());
        const struct {
            const char* encoded;
            bool sourceOutside;
        } edits[] = {{"@OUTSIDE@/sentinel.aiff", false},
                     {"@OUTSIDE@/sentinel", false},
                     {"@OUTSIDE@/MPEG/clip.wav.aiff", false},
                     {"@OUTSIDE@/MPEG/clip.wav.aiff", true},
                     {"@OUTSIDE@/MPEG/../sentinel.m2v", true}};
        for (const auto& edit : edits) {
            const QVariant edited = withEncodedFile(*tree, QLatin1String(edit.encoded), edit.sourceOutside ? dir.path() : QString(),
                                                    QStringLiteral("@OUTSIDE@"));
            const std::optional<QByteArray> xml = Platform::dataFromPropertyList(edited, Platform::PropertyListFormat::XML);
            ASSERT_TRUE(xml.has_value());
            ASSERT_TRUE(xml->contains(QByteArray("@OUTSIDE@/")));
            encodedSeeds << *xml + separator + perUser + separator + openers;
        }
        if (f.project->getDVDDisk())
            f.project->getDVDDisk()->deleteRecursive();
    }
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
    FuzzRun::run(*fuzzer,
                 QList<QByteArray>{linked, special, folderLinked,
                  objectData + separator + perUser + separator + openers, dangling + separator + separator + openers,
                  treeWithNulStrings() + separator + treeWithNulStrings(),
                  treeWithNulStringsXML() + separator + treeWithNulStringsXML(), deepBinaryTree(200000)} +
                     encodedSeeds,
                 100, 2 << 20);
}
