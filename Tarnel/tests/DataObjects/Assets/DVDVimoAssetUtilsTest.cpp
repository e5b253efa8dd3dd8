// Where an asset's own files go and how they are found again: the location preferences, the
// fallbacks, unique names, the probe that never touches an earlier file, and the prefix search.
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/VEZIProject.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kKeys[] = {"EncodingLocation",      "EncodingFolder",        "ImageEncodingLocation",
                             "ImageEncodingFolder",   "MPEGParamFileLocation", "MPEGParamFileFolder"};

// The location keys point into a temporary tree while a test runs and are put back afterwards.
class TempPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : kKeys)
            m_old.insert(key, Platform::UserDefaults::standard().objectForKey(key));
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("chosen");
        source = path("src/clip.m2v");
        write(source, "stream");
        for (int kind = 0; kind < 3; ++kind) {
            DVDVimoAssetUtils::setDefaultTempFileLocationPref(0, kind);
            DVDVimoAssetUtils::setDefaultTempFileFolder(path("chosen"), kind);
        }
    }
    void TearDown() override
    {
        for (auto it = m_old.cbegin(); it != m_old.cend(); ++it)
            if (it.value().isValid())
                Platform::UserDefaults::standard().setObject(it.value(), it.key());
            else
                Platform::UserDefaults::standard().removeObjectForKey(it.key());
        Platform::EndOfTurnQueue::instance().drain();
    }
    QString path(const QString& rel) const { return dir.path() + "/" + rel; }
    static void write(const QString& p, const QByteArray& bytes)
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString source;
    QVariantMap m_old;
};

// An asset that accepts the files whose names it is told.
class MatchingAsset : public DVDAsset {
public:
    bool matchesTempFile(const QString& p, bool* fullyProcessed) override
    {
        offered << QFileInfo(p).fileName();
        if (fullyProcessed)
            *fullyProcessed = true;
        return accepted.contains(QFileInfo(p).fileName());
    }
    QStringList accepted;
    QStringList offered;
};

} // namespace

TEST_F(TempPathTest, DirectoryCheck)
{
    write(path("afile"), "x");
    struct Case {
        QString p;
        bool create;
        bool result;
    };
    for (const Case& c : {Case{"", true, false}, Case{path("src"), false, true}, Case{path("afile"), true, false},
                          Case{path("new/deeper"), false, false}, Case{path("new/deeper"), true, true}})
        EXPECT_EQ(validateDirectoryPath(c.p, c.create), c.result) << c.p.toStdString();
    EXPECT_TRUE(QFileInfo(path("new/deeper")).isDir());

    EXPECT_FALSE(DVDVimoAssetUtils::shouldWriteAssetFolder("/m/Trip.cadmorProject/Media"));
    EXPECT_TRUE(DVDVimoAssetUtils::shouldWriteAssetFolder("/m/Trip/Media"));
    EXPECT_TRUE(DVDVimoAssetUtils::pathHasMpegExtension("/a/b.mpeg"));
    EXPECT_FALSE(DVDVimoAssetUtils::pathHasMpegExtension("/a/b.mov"));
    // Other kinds read location 0 and write nothing.
    DVDVimoAssetUtils::setDefaultTempFileLocationPref(2, 7);
    EXPECT_EQ(DVDVimoAssetUtils::getDefaultTempFileLocationPref(7), 0);
}

TEST_F(TempPathTest, FoldersByLocationAndFallback)
{
    const QString blocked = path("blocked"); // a file where a folder would be: no folder can be made there
    write(blocked, "x");
    QDir(dir.path()).mkpath("Trip.qavproj");
    auto saved = VEZIProject::createEmptyProjectWithProjectBase(DVDProject::getNextProjID());
    saved->setPath(path("Trip.qavproj"));
    auto unsaved = VEZIProject::createEmptyProjectWithProjectBase(DVDProject::getNextProjID());
    // A bundle whose "Contents" is a link to a folder elsewhere: files made in it would land there.
    QDir(dir.path()).mkpath("elsewhere/Resources/MPEG");
    QDir(dir.path()).mkpath("Linked.qavproj");
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("Linked.qavproj/Contents")));
    auto linked = VEZIProject::createEmptyProjectWithProjectBase(DVDProject::getNextProjID());
    linked->setPath(path("Linked.qavproj"));

    struct Case {
        const char* what;
        int32_t kind;
        int32_t location;
        QString chosen;
        DVDProject* project;
        QString source;
        QString expected;
    };
    const Case cases[] = {
        {"parameter files next to the source", 2, 0, path("chosen"), nullptr, source, path("src/PAR")},
        {"movies next to the source", 0, 0, path("chosen"), nullptr, source, path("src/MPEG")},
        {"the chosen folder", 1, 2, path("chosen"), nullptr, source, path("chosen")},
        {"chosen folder unusable: next to the source", 2, 2, blocked, nullptr, source, path("src/PAR")},
        {"saved project: its bundle", 2, 1, path("chosen"), saved.get(), source,
         path("Trip.qavproj/Contents/Resources/MPEG")},
        {"unsaved project: the chosen folder", 2, 1, path("chosen"), unsaved.get(), source, path("chosen")},
        {"bundle with a linked folder: the chosen folder", 0, 1, path("chosen"), linked.get(), source, path("chosen")},
        {"unsaved project, no chosen folder: next to the source", 2, 1, blocked, unsaved.get(), source,
         path("src/PAR")},
        {"inside a consumer project package: the chosen folder", 0, 0, path("chosen"), nullptr,
         path("Trip.CadmorProject/clip.mov"), path("chosen")},
    };
    QDir(dir.path()).mkpath("Trip.CadmorProject");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DVDVimoAssetUtils::setDefaultTempFileLocationPref(c.location, c.kind);
        DVDVimoAssetUtils::setDefaultTempFileFolder(c.chosen, c.kind);
        EXPECT_EQ(DVDVimoAssetUtils::getTempDirectoryForFile(c.source, c.kind, c.project), c.expected);
    }
    EXPECT_FALSE(QFileInfo(path("Trip.CadmorProject/MPEG")).exists());

    // The search folders: the temporary folder first, then each other place unless it is that one.
    DVDVimoAssetUtils::setDefaultTempFileLocationPref(0, 2);
    DVDVimoAssetUtils::setDefaultTempFileFolder(path("chosen"), 2);
    EXPECT_EQ(DVDVimoAssetUtils::listOfSearchFoldersToMatchAssetPath(source, 2, saved.get()),
              QStringList({path("src/PAR"), path("src"), path("chosen"), path("Trip.qavproj/Contents/Resources/MPEG")}));
    DVDVimoAssetUtils::setDefaultTempFileLocationPref(2, 2);
    EXPECT_EQ(DVDVimoAssetUtils::listOfSearchFoldersToMatchAssetPath(source, 2, nullptr),
              QStringList({path("chosen"), path("src")}));
    Platform::EndOfTurnQueue::instance().drain();
}

TEST_F(TempPathTest, NewNamesNeverTouchEarlierFiles)
{
    // A second encode of clip.mov: the counter before the extension.
    const QString movie = path("src/clip.mov");
    write(movie, "movie");
    QDir(dir.path()).mkpath("src/MPEG");
    write(path("src/MPEG/clip.mov.m2v"), "first");
    EXPECT_EQ(DVDVimoAssetUtils::createTempPathForFile(movie, 0, QString(), "m2v", nullptr), path("src/MPEG/clip.mov_1.m2v"));
    write(path("src/MPEG/clip.mov_1.m2v"), "second");
    EXPECT_EQ(DVDVimoAssetUtils::createTempPathForFile(movie, 0, "_NTSC_6000", "m2v", nullptr),
              path("src/MPEG/clip.mov_NTSC_6000.m2v"));
    EXPECT_EQ(DVDVimoAssetUtils::createTempPathForFile(movie, 0, QString(), "m2v", nullptr), path("src/MPEG/clip.mov_2.m2v"));
    EXPECT_FALSE(QFileInfo::exists(path("src/MPEG/clip.mov_2.m2v"))); // the probe removed what it made
    EXPECT_EQ(read(path("src/MPEG/clip.mov.m2v")), "first");

    // Parameter files: when the temporary folder cannot take the file, the source's own folder
    // gets the plain name, and an earlier file there is kept as it is.
    QDir(dir.path()).mkpath("src/PAR/clip.m2v.par"); // a folder in the way
    write(path("src/clip.m2v.par"), "earlier record");
    EXPECT_EQ(DVDVimoAssetUtils::createTempPathForFile(source, 2, QString(), "par", nullptr), path("src/clip.m2v.par"));
    EXPECT_EQ(read(path("src/clip.m2v.par")), "earlier record");

    EXPECT_TRUE(DVDVimoAssetUtils::createTempPathForFile(QString(), 2, QString(), "par", nullptr).isNull());
    EXPECT_TRUE(DVDVimoAssetUtils::createTempPathForAsset(nullptr, 2, QString(), "par", nullptr).isNull());
    EXPECT_EQ(DVDVimoAssetUtils::obtainUniqueFilePath(path("src/other"), "m2v"), path("src/other.m2v"));
}

TEST_F(TempPathTest, EarlierFilesAreFoundByNameAndPrefix)
{
    auto project = DVDProject::createProject();
    const QString movie = path("src/clip.mov");
    write(movie, "movie");
    auto asset = std::make_shared<MatchingAsset>();
    ASSERT_TRUE(asset->init(project.get(), "clip", nullptr, true, movie, QString(), 1, 3));
    QDir(dir.path()).mkpath("src/MPEG");
    write(path("src/MPEG/clip.mov_3.m2v"), "x");
    write(path("src/MPEG/clip.mov_3.mpg"), "x");
    write(path("src/MPEG/other.mov.m2v"), "x");
    bool fully = false;

    asset->accepted = {"clip.mov_3.m2v"};
    EXPECT_EQ(DVDVimoAssetUtils::checkMatchingTempFilesForAsset(asset.get(), 0, QString(), "m2v", nullptr, &fully),
              path("src/MPEG/clip.mov_3.m2v"));
    EXPECT_TRUE(fully);
    EXPECT_FALSE(asset->offered.contains("other.mov.m2v"));
    EXPECT_FALSE(asset->offered.contains("clip.mov_3.mpg"));

    write(path("src/MPEG/clip.mov.m2v"), "x");
    asset->accepted = {"clip.mov.m2v", "clip.mov_3.m2v"};
    EXPECT_EQ(DVDVimoAssetUtils::tempFileForAsset(asset.get(), 0, QString(), "m2v", nullptr), path("src/MPEG/clip.mov.m2v"));
    asset->accepted.clear();
    EXPECT_EQ(DVDVimoAssetUtils::tempFileForAsset(asset.get(), 0, QString(), "m2v", nullptr),
              path("src/MPEG/clip.mov_1.m2v"));
    asset.reset();
    Platform::EndOfTurnQueue::instance().drain();
}

// A source whose name is as long as the file system allows: the names derived from it (a counter and
// an extension added) are shortened to fit, keep apart names that begin alike, come out the same
// each time, and cut no character in two; a name that fits is left as it is.
TEST_F(TempPathTest, DerivedNamesOfLongNamesFit)
{
    const QString folder = path("src");
    const QString ascii = QString(251, 'a') + ".m2v";               // 255 bytes
    const QString twoByte = QString(125, QChar(0xE9)) + ".m2v";     // 254 bytes
    const QString fourByte = QString::fromUtf8("\xF0\x9F\x8E\xAC").repeated(62) + ".m2v"; // 252 bytes
    for (const QString& name : {ascii, twoByte, fourByte}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        const QString stem = DVDVimoAssetUtils::fittingStem(folder, name, "par");
        EXPECT_LE(QFile::encodeName(stem + "_999999.par").size(), 255);
        EXPECT_EQ(DVDVimoAssetUtils::fittingStem(folder, name, "par"), stem);
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(stem)), stem); // whole characters
        EXPECT_TRUE(name.startsWith(stem.left(stem.lastIndexOf('~'))));
        EXPECT_NE(DVDVimoAssetUtils::fittingStem(folder, QString(name).replace(0, 1, "b"), "par"), stem);
        EXPECT_NE(DVDVimoAssetUtils::fittingStem(folder, name + "_NTSC", "par"), stem);

        // The product's path: a parameter file is made beside the source and found again by its name.
        write(path("src/" + name), "stream");
        const QString made = DVDVimoAssetUtils::createTempPathForFile(path("src/" + name), 2, QString(), "par", nullptr);
        ASSERT_FALSE(made.isEmpty());
        EXPECT_EQ(QFileInfo(made).fileName(), stem + ".par");
        write(made, "record");
        EXPECT_EQ(DVDVimoAssetUtils::obtainUniqueFilePath(QFileInfo(made).path() + "/" + name, "par"),
                  QFileInfo(made).path() + "/" + stem + "_1.par");
    }
    EXPECT_EQ(DVDVimoAssetUtils::fittingStem(folder, "clip.m2v", "par"), "clip.m2v");
    EXPECT_EQ(DVDVimoAssetUtils::fittingStem(folder, QString(240, 'a'), "par"), QString(240, 'a'));
}

TEST_F(TempPathTest, TheFolderBesideTheSourceIsUsedOnlyWhenItIsTheUsersOwn)
{
    // Each source in a folder of its own, its "MPEG" folder as the case makes it; a folder that is not
    // the user's own, or not only theirs to write, gives way to the chosen folder.
    QDir(dir.path()).mkpath("target");
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make; // makes the MPEG folder at the path
        bool rootOnly;
        bool used;
    };
    const Case cases[] = {
        {"none yet: made, the user's own", [](const QString&) { return true; }, false, true},
        {"the user's own", [](const QString& p) { return QDir().mkdir(p); }, false, true},
        {"a link to a folder of the user's", [&](const QString& p) { return QFile::link(path("target"), p); }, false, false},
        {"writable by the group", [](const QString& p) { return QDir().mkdir(p) && ::chmod(QFile::encodeName(p), 0775) == 0; },
         false, false},
        {"writable by everyone, sticky", [](const QString& p) { return QDir().mkdir(p) && ::chmod(QFile::encodeName(p), 01777) == 0; },
         false, false},
        {"another user's", [](const QString& p) { return QDir().mkdir(p) && ::chown(QFile::encodeName(p), 65534, 65534) == 0; },
         true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && ::geteuid() != 0)
            continue; // only root can give a folder to another user
        const QString folder = path(QStringLiteral("case%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString movie = folder + "/clip.mov";
        write(movie, "movie");
        ASSERT_TRUE(c.make(folder + "/MPEG"));
        for (int32_t kind : {0, 1}) {
            DVDVimoAssetUtils::setDefaultTempFileLocationPref(0, kind);
            EXPECT_EQ(DVDVimoAssetUtils::getTempDirectoryForFile(movie, kind, nullptr),
                      c.used ? folder + "/MPEG" : path("chosen"));
            EXPECT_EQ(DVDVimoAssetUtils::ownEncodedFolders(movie, kind, nullptr).contains(folder + "/MPEG"), c.used);
        }
        EXPECT_EQ(QDir(path("target")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}

TEST_F(TempPathTest, StoredEncodedPathsAreFollowedOnlyIntoTheAssetsOwnFolders)
{
    QDir(dir.path()).mkpath("src/MPEG");
    QDir(dir.path()).mkpath("victims/MPEG");
    write(path("victims/clip.m2v_NTSC_6000.m2v"), "victim");
    ASSERT_TRUE(QFile::link(path("victims/clip.m2v_NTSC_6000.m2v"), path("src/MPEG/clip.m2v_NTSC_9000.m2v")));
    struct Case {
        QString path;
        bool own;
    };
    const Case cases[] = {
        {path("src/MPEG/clip.m2v_NTSC_6000.m2v"), true},
        {path("chosen/clip.m2v_NTSC_6000.m2v"), true},
        {path("victims/clip.m2v_NTSC_6000.m2v"), false},          // beside no source of the asset
        {path("victims/MPEG/clip.m2v_NTSC_6000.m2v"), false},     // another source's folder
        {path("src/MPEG/../../victims/clip.m2v_NTSC_6000.m2v"), false},
        {"src/MPEG/clip.m2v_NTSC_6000.m2v", false},               // not absolute
        {path("src/MPEG/clip.m2v_NTSC_9000.m2v"), false},         // a link
        {path("src/MPEG"), false},
        {path("src/clip.m2v"), false},                            // the source itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVDVimoAssetUtils::isInOwnEncodedFolder(c.path, source, 0, nullptr), c.own) << c.path.toStdString();

    // Names the program derives from the source's name, and shortened ones.
    struct Name {
        const char* name;
        const char* extension;
        bool derived;
    };
    const Name names[] = {{"clip.m2v_NTSC_6000.m2v", "m2v", true},  {"clip.m2v_NTSC_6000_2.m2v", "m2v", true},
                          {"clip.m2v.aiff", "aiff", true},          {"clip.m2v_1.aiff", "aiff", true},
                          {"clip.m2v.aiff", "m2v", false},          {"notes.txt", "m2v", false},
                          {"clip.m~0123456789abcdef_3.m2v", "m2v", true}, {"other~0123456789abcdef.m2v", "m2v", false},
                          {"clip.m2v", "m2v", false}};
    for (const Name& n : names)
        EXPECT_EQ(DVDVimoAssetUtils::isDerivedFileName("clip.m2v", n.name, n.extension), n.derived) << n.name;
}
