// Bad project files and failing disks: a FIFO where a file should be never blocks, damaged records
// open with a warning and are not saved over, versions that are no version are refused, a full
// disk keeps the saved project whole and says so, links inside a bundle are never written through,
// and the temporaries of killed saves go with the next save.
#include "BuilderTestSupport.h"
#include "DiscTestSupport.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/FileAccess.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below folder with its bytes, for "nothing changed" checks.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// Runs work, which opens fifo for reading; true when it came back on its own. A reader still
// blocked in open() after a generous wait is released by a writer that opens and closes the FIFO,
// so that a failing test ends instead of hanging the suite.
bool returnsWithoutAWriter(const QString& fifo, std::function<void()> work)
{
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
        return true;
    for (int i = 0; i < 1000 && done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    done.wait();
    return false;
}

// A project on a real disc with two tracks and a menu, saved into dir.
struct SavedProject {
    explicit SavedProject(const QString& path)
    {
        project = DVDProject::createProject();
        store = std::make_unique<DVDProjectStore>(*project);
        project->createNewEmptyDisk();
        DVDDiskInterface disc(*project);
        disc.newTrack(~0u, false);
        disc.newTrack(~0u, false);
        disc.newMenu(~0u);
        ok = store->saveProjectData(path);
        bundle = store->getPath();
    }
    ~SavedProject()
    {
        store.reset();
        if (project->getDVDDisk())
            project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
    }
    QString objectData() const { return bundle + "/Contents/Resources/ObjectDataB"; }

    std::shared_ptr<DVDProject> project;
    std::unique_ptr<DVDProjectStore> store;
    QString bundle;
    bool ok = false;
};

// An empty project and store to load into.
struct EmptyProject {
    EmptyProject() : project(DVDProject::createProject()), store(std::make_unique<DVDProjectStore>(*project)) {}
    ~EmptyProject()
    {
        store.reset();
        if (project->getDVDDisk())
            project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
    }
    uint32_t children(const char* folder) const
    {
        DVDDisk* disk = project->getDisk();
        for (uint32_t i = 0; disk && i < disk->getNumChildren(); ++i)
            if (Tarnelobject* c = disk->getChildObj(i); c && c->getPersName() == QLatin1String(folder))
                return c->getNumChildren();
        return ~0u;
    }
    std::shared_ptr<DVDProject> project;
    std::unique_ptr<DVDProjectStore> store;
};

QVariantMap readTop(const QString& file) { return Platform::readPropertyListFile(file)->toMap(); }

void writeTop(const QString& file, const QVariantMap& top)
{
    ASSERT_TRUE(Platform::writePropertyListFile(top, file, Platform::PropertyListFormat::Binary));
}

// top with the entry at path (keys through "Sub" dictionaries) replaced by value.
QVariantMap replaced(QVariantMap top, const QStringList& path, const QVariant& value)
{
    std::function<QVariant(const QVariant&, int)> walk = [&](const QVariant& node, int i) -> QVariant {
        QVariantMap map = node.toMap();
        map[path[i]] = i + 1 == path.size() ? value : walk(map.value(path[i]), i + 1);
        return map;
    };
    return walk(top, 0).toMap();
}

} // namespace

TEST(ProjectFaults, AFIFOInsteadOfAFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath("Pipe.qavproj");
    ASSERT_TRUE(DVDProjectBundle::completeBundle(bundle));
    const QString objectData = bundle + "/Contents/Resources/ObjectDataB";
    ASSERT_EQ(::mkfifo(QFile::encodeName(objectData).constData(), 0600), 0);

    // The reader runs on a thread of its own (so that a hang cannot stop the suite); the error is
    // recorded in that thread's error context and taken there.
    std::optional<QVariantMap> data;
    QString readError;
    EXPECT_TRUE(returnsWithoutAWriter(objectData, [&] {
        data = DVDProjectStore::readProjectData(bundle);
        readError = lastError();
        DVDErrorContext::currentErrorContext().clear();
    }));
    EXPECT_FALSE(data.has_value());
    EXPECT_TRUE(readError.contains("not a regular file")) << readError.toStdString();

    const QString markers = dir.filePath("markers.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(markers).constData(), 0600), 0);
    int16_t status = 0;
    EXPECT_TRUE(returnsWithoutAWriter(markers, [&] { status = CMPEGMarkerArray::initWithImportFile(markers)->status(); }));
    EXPECT_NE(status, 0);

    // The shared check: a FIFO and a folder are refused, a link to a regular file is read.
    QString why;
    QFile pipe(markers);
    EXPECT_FALSE(Platform::openRegularFileForReading(pipe, &why));
    EXPECT_EQ(why, "not a regular file");
    EXPECT_FALSE(Platform::readRegularFile(dir.path()).has_value());
    ASSERT_TRUE(Platform::writeFileAtomically(dir.filePath("real"), "bytes"));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
    EXPECT_EQ(Platform::readRegularFile(dir.filePath("link")).value_or(QByteArray()), "bytes");
    EXPECT_FALSE(Platform::readRegularFile(dir.filePath("real"), nullptr, 4).has_value()); // over the limit
}

TEST(ProjectFaults, DamagedRecordsOpenWithAWarningAndAreNotSavedOver)
{
    QTemporaryDir dir;
    SavedProject source(dir.filePath("Damaged"));
    ASSERT_TRUE(source.ok) << lastError().toStdString();
    const QVariantMap good = readTop(source.objectData());

    // The clean file opens with no warning and saves in place.
    {
        EmptyProject open;
        DVDErrorContext::currentErrorContext().clear();
        ASSERT_TRUE(open.store->loadProjectData(source.bundle, good));
        EXPECT_EQ(lastError(), QString()) << lastError().toStdString();
        EXPECT_FALSE(open.store->wasLoadedDamaged());
        EXPECT_EQ(open.children("Tracks"), 2u);
        EXPECT_TRUE(open.store->saveProjectData(source.bundle));
    }

    const QVariantMap asDictionary{{"0", QVariantMap{{"Class", "Track"}}}};
    // A stored number of the disc's (kept as a number or as its text), given as an array.
    const QVariantMap diskProperties = good.value("Disk").toMap().value("Properties").toMap();
    QString numberKey;
    for (auto it = diskProperties.cbegin(); it != diskProperties.cend() && numberKey.isEmpty(); ++it) {
        bool number = Platform::isNumberValue(it.value()) && it.value().typeId() != QMetaType::Bool;
        if (it.value().typeId() == QMetaType::QString)
            it.value().toString().toLongLong(&number);
        if (number)
            numberKey = it.key();
    }
    ASSERT_FALSE(numberKey.isEmpty());
    const struct {
        QStringList path;
        QVariant value;
        const char* named; // in the warning
    } cases[] = {
        {{"Disk", "Sub", "Tracks", "Children"}, asDictionary, "Children"},
        {{"Disk", "Sub", "Menus", "Children"}, asDictionary, "Children"},
        {{"Disk", "Sub", "Languages", "Children"}, asDictionary, "Children"},
        {{"Disk", "Sub", "Tracks", "Children"}, QVariantList{qlonglong(7), QVariantMap{}}, "Children/0"},
        {{"Disk", "Sub", "Tracks", "Properties"}, QStringLiteral("not a dictionary"), "Properties"},
        {{"Disk", "Properties", numberKey}, QVariantList{qlonglong(1)}, "wrong type"},
        {{"Disk", "Sub"}, QVariantList{}, "Sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.join('/').toStdString());
        writeTop(source.objectData(), replaced(good, c.path, c.value));
        const auto before = snapshot(source.bundle);
        EmptyProject open;
        DVDErrorContext::currentErrorContext().clear();
        const auto data = DVDProjectStore::readProjectData(source.bundle);
        ASSERT_TRUE(data.has_value());
        ASSERT_TRUE(open.store->loadProjectData(source.bundle, *data));
        EXPECT_TRUE(open.store->wasLoadedDamaged());
        EXPECT_TRUE(lastError().contains("damaged")) << lastError().toStdString();
        EXPECT_TRUE(lastError().contains(c.named)) << lastError().toStdString();
        EXPECT_TRUE(lastError().contains("Save As")) << lastError().toStdString();

        // A plain save is refused and leaves every file as it was; Save As writes elsewhere.
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_FALSE(open.store->saveProjectData(source.bundle));
        EXPECT_TRUE(lastError().contains("Save As")) << lastError().toStdString();
        EXPECT_EQ(snapshot(source.bundle), before);
        const QString copy = dir.filePath(QStringLiteral("Copy %1").arg(&c - cases));
        EXPECT_TRUE(open.store->saveProjectData(copy)) << lastError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(copy + ".qavproj/Contents/Resources/ObjectDataB"));
    }
}

namespace {

// node with every string equal to a key of renamed replaced by its value.
QVariant renamedStrings(const QVariant& node, const QMap<QString, QString>& renamed)
{
    switch (node.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap map = node.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = renamedStrings(it.value(), renamed);
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = node.toList();
        for (QVariant& item : list)
            item = renamedStrings(item, renamed);
        return list;
    }
    case QMetaType::QString:
        return renamed.value(node.toString(), node.toString());
    default:
        return node;
    }
}

} // namespace

// A button whose target track is gone, a menu whose background picture asset is gone and a first play
// that names a gone menu: the project opens, says which links it could not make, and is not saved over.
TEST(ProjectFaults, LinksToObjectsTheProjectDoesNotHoldAreReportedAsDamage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QImage(720, 480, QImage::Format_RGB32).save(dir.filePath("background.png")));
    SavedProject source(dir.filePath("Links"));
    ASSERT_TRUE(source.ok);
    {
        DVDProject& p = *source.project;
        DVDDiskInterface disc(p);
        const DVDOID track = disc.newTrack(~0u, false);
        DVDOID picture = 0, second = 0;
        DVDAssetFolderInterface(p).newAssetInMainFolder(dir.filePath("background.png"), &picture, &second, 0, 0, false);
        ASSERT_TRUE(isValidOID(picture));
        DVDMenuInterface menus(p);
        const DVDOID menu = disc.newMenu(~0u);
        Platform::EndOfTurnQueue::instance().drain();
        const DVDOID button = menus.newMenuButton(menu, -1);
        menus.setMenuVideoAssetID(menu, picture);
        Platform::EndOfTurnQueue::instance().drain();
        DVDButtonInterface(p).setButtonTarget(button, track);
        disc.setDiskStartupAction(menu);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(source.store->saveProjectData(source.bundle)) << lastError().toStdString();
    }
    const QVariantMap good = readTop(source.objectData());
    const QString trackLink = QStringLiteral("Track \"Untitled Track 2\"");
    const QString pictureLink = QStringLiteral("PhotoshopAsset \"background.png\"");
    const QString menuLink = QStringLiteral("Menu \"Untitled Menu 1\"");
    const QByteArray goodText = Platform::dataFromPropertyList(good, Platform::PropertyListFormat::XML).value();
    for (const QString& link : {trackLink, pictureLink, menuLink})
        ASSERT_TRUE(goodText.contains(link.toUtf8())) << link.toStdString();

    // As saved, every link is made and nothing is damaged.
    {
        EmptyProject open;
        DVDErrorContext::currentErrorContext().clear();
        ASSERT_TRUE(open.store->loadProjectData(source.bundle, good));
        EXPECT_EQ(lastError(), QString()) << lastError().toStdString();
        EXPECT_FALSE(open.store->wasLoadedDamaged());
    }

    writeTop(source.objectData(), renamedStrings(good, {{trackLink, QStringLiteral("Track \"Gone Track\"")},
                                                        {pictureLink, QStringLiteral("PhotoshopAsset \"gone.png\"")},
                                                        {menuLink, QStringLiteral("Menu \"Gone Menu\"")}})
                                      .toMap());
    const auto before = snapshot(source.bundle);
    EmptyProject open;
    DVDErrorContext::currentErrorContext().clear();
    const auto data = DVDProjectStore::readProjectData(source.bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(open.store->loadProjectData(source.bundle, *data));
    EXPECT_TRUE(open.store->wasLoadedDamaged());
    const QString warning = lastError();
    for (const char* named : {"Gone Track", "gone.png", "Gone Menu", "JumpWhenActivated", "StartupAction"})
        EXPECT_TRUE(warning.contains(QLatin1String(named))) << named << " in " << warning.toStdString();
    DVDErrorContext::currentErrorContext().clear();
    EXPECT_FALSE(open.store->saveProjectData(source.bundle));
    EXPECT_TRUE(lastError().contains("Save As")) << lastError().toStdString();
    EXPECT_EQ(snapshot(source.bundle), before);
}

TEST(ProjectFaults, VersionsThatAreNoVersionAreRefused)
{
    QTemporaryDir dir;
    SavedProject source(dir.filePath("Versions"));
    ASSERT_TRUE(source.ok) << lastError().toStdString();
    const QVariantMap good = readTop(source.objectData());

    const QVariant refused[] = {QStringLiteral("abc"), qlonglong(-1), qlonglong(0x7FFFFFFFFFFFFFFFLL),
                                qlonglong(0x100000000LL), qlonglong(150), 203.5, true, QStringLiteral("203")};
    for (const QVariant& version : refused) {
        SCOPED_TRACE(version.toString().toStdString());
        QVariantMap top = good;
        top["FileFormatVersion"] = version;
        EXPECT_FALSE(DVDProjectBundle::validFileFormatVersionFrom(top).has_value());
        writeTop(source.objectData(), top);
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_FALSE(DVDProjectStore::readProjectData(source.bundle).has_value());
        EXPECT_TRUE(lastError().contains("file-format version")) << lastError().toStdString();
        EmptyProject open;
        EXPECT_FALSE(open.store->loadProjectData(source.bundle, top));
        EXPECT_EQ(open.project->getDVDDisk(), nullptr);
    }
    const struct {
        QVariant version; // invalid: no key
        uint32_t read;
    } accepted[] = {{QVariant(), 0}, {qlonglong(0), 0}, {qlonglong(200), 200}, {qlonglong(203), 203},
                    {203.0, 203},    {qlonglong(204), 204}, {qlonglong(UINT32_MAX), UINT32_MAX}};
    for (const auto& a : accepted) {
        QVariantMap top = good;
        if (a.version.isValid())
            top["FileFormatVersion"] = a.version;
        else
            top.remove("FileFormatVersion");
        EXPECT_EQ(DVDProjectBundle::validFileFormatVersionFrom(top), std::optional<uint32_t>(a.read)) << a.read;
    }
}

TEST(ProjectFaults, AFullDiskKeepsTheSavedProjectAndSaysSo)
{
    QTemporaryDir dir;
    SavedProject source(dir.filePath("Full"));
    ASSERT_TRUE(source.ok) << lastError().toStdString();
    const auto before = snapshot(source.bundle);
    ASSERT_TRUE(before.contains("Contents/Resources/Openers.plist"));
    DVDDiskInterface(*source.project).newTrack(~0u, false);

    // Over the existing bundle: every write fails at some byte; whatever got through, all files are
    // as they were (no 0-byte marker or data file) and the message names the full disk.
    for (const qint64 allowed : {qint64(0), qint64(1), qint64(300), qint64(5000)}) {
        SCOPED_TRACE(allowed);
        DVDErrorContext::currentErrorContext().clear();
        bool saved = false;
        {
            Platform::WriteFailureInjection full(ENOSPC, allowed);
            saved = source.store->saveProjectData(source.bundle);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(lastError().contains("disk is full")) << lastError().toStdString();
        EXPECT_EQ(snapshot(source.bundle), before);
        EXPECT_TRUE(source.project->getDVDDisk()->isDirty());
    }

    // Save As to a new place: nothing is left there, and the project stays where it was.
    const QString elsewhere = dir.filePath("Elsewhere.qavproj");
    for (const qint64 allowed : {qint64(0), qint64(4), qint64(2000)}) {
        SCOPED_TRACE(allowed);
        DVDErrorContext::currentErrorContext().clear();
        bool saved = false;
        {
            Platform::WriteFailureInjection full(ENOSPC, allowed);
            saved = source.store->saveProjectData(elsewhere);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
        EXPECT_TRUE(lastError().contains("disk is full")) << lastError().toStdString();
        EXPECT_EQ(source.store->getPath(), source.bundle);
    }

    // A backup before a save (the document's plain save) fails the same way, and names the disk.
    DVDErrorContext::currentErrorContext().clear();
    {
        Platform::WriteFailureInjection full(ENOSPC, 0);
        EXPECT_FALSE(source.store->storeToBackupPath(dir.filePath("Backup.qavproj")));
    }
    EXPECT_TRUE(lastError().contains("disk is full")) << lastError().toStdString();

    // With space again the save goes through.
    EXPECT_TRUE(source.store->saveProjectData(source.bundle)) << lastError().toStdString();
    EXPECT_NE(snapshot(source.bundle), before);
    EXPECT_GT(QFileInfo(source.bundle + "/Contents/Resources/Openers.plist").size(), 0);
}

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray bytes;
    bool operator==(const Identity&) const = default;
};

// The file itself (not a replacement under its name) and what it holds.
Identity identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, readAll(path)};
}

bool isRegularEntry(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens the bundle as the program does (the openers marker is written on open), then saves it in place.
bool openAndSave(const QString& bundle, QString* error)
{
    DVDErrorContext::currentErrorContext().clear();
    EmptyProject open;
    const auto data = DVDProjectStore::readProjectData(bundle);
    if (!data || !open.store->loadProjectData(bundle, *data)) {
        *error = lastError();
        return false;
    }
    const bool saved = open.store->saveProjectData(bundle);
    *error = lastError();
    return saved;
}

} // namespace

// A bundle from someone else may hold links in place of its files, leading to a file of the user
// (or a device). Opening and saving never writes where a link leads: the bundle's file becomes a
// regular file of its own, and the file the link led to keeps its bytes and its inode.
TEST(ProjectFaults, ALinkInsideTheBundleIsReplacedNeverWrittenThrough)
{
    struct Case {
        const char* file;
        bool dangling; // a link to a name where nothing is yet
    };
    const Case cases[] = {
        {"Contents/Resources/ObjectDataB", false},
        {"Contents/Resources/ModuleDataB", false},
        {"Contents/Resources/Openers.plist", false},
        {"Contents/Resources/Thumbnails/ThumbnailCache.archive", false},
        {"Contents/Resources/Thumbnails/HiResPictureCache.archive", false},
        {"Contents/PkgInfo", true},
        {"Contents/Resources/Openers.plist", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.dangling ? " (dangling)" : ""));
        QTemporaryDir dir;
        SavedProject source(dir.filePath("Linked"));
        ASSERT_TRUE(source.ok) << lastError().toStdString();
        source.store.reset(); // closed: its marker timer would write again
        const QString inBundle = source.bundle + "/" + c.file;
        ASSERT_TRUE(isRegularEntry(inBundle));
        // The object data must still open, so its stand-in holds the project; the others hold
        // bytes of the user's that no save of ours would write.
        const QString victim = dir.filePath("users-file");
        const QByteArray original = QString(c.file).endsWith("ObjectDataB") ? readAll(inBundle) : QByteArray("precious");
        if (!c.dangling)
            ASSERT_TRUE(Platform::writeFileAtomically(victim, original));
        const Identity before = identityOf(victim);
        ASSERT_TRUE(QFile::remove(inBundle));
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(inBundle).constData()), 0);

        QString error;
        EXPECT_TRUE(openAndSave(source.bundle, &error)) << error.toStdString();
        EXPECT_TRUE(isRegularEntry(inBundle));
        if (c.dangling)
            EXPECT_FALSE(QFileInfo::exists(victim));
        else
            EXPECT_EQ(identityOf(victim), before);
    }
}

// A folder of the bundle linked elsewhere refuses the save with the reason and writes nothing where
// it leads; a FIFO under a file's name is replaced, a folder under it refuses that file's write.
TEST(ProjectFaults, LinkedFoldersAndSpecialFilesInsideTheBundle)
{
    QTemporaryDir dir;
    {
        SavedProject source(dir.filePath("Folders"));
        ASSERT_TRUE(source.ok) << lastError().toStdString();
        source.store.reset();
        const QString elsewhere = dir.filePath("elsewhere");
        ASSERT_TRUE(QDir().rename(source.bundle + "/Contents", elsewhere));
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(source.bundle + "/Contents").constData()), 0);
        const auto before = snapshot(elsewhere);
        QString error;
        EXPECT_FALSE(openAndSave(source.bundle, &error));
        EXPECT_TRUE(error.contains("Contents is a symbolic link")) << error.toStdString();
        EXPECT_EQ(snapshot(elsewhere), before);
    }
    {
        SavedProject source(dir.filePath("Special"));
        ASSERT_TRUE(source.ok) << lastError().toStdString();
        source.store.reset();
        const QString resources = source.bundle + "/Contents/Resources/";
        for (const char* name : {"ModuleDataB", "Openers.plist"}) {
            ASSERT_TRUE(QFile::remove(resources + name));
            ASSERT_EQ(::mkfifo(QFile::encodeName(resources + name).constData(), 0600), 0);
        }
        QString error;
        EXPECT_TRUE(returnsWithoutAWriter(resources + "Openers.plist", [&] { EXPECT_TRUE(openAndSave(source.bundle, &error)) << error.toStdString(); }));
        EXPECT_TRUE(isRegularEntry(resources + "ModuleDataB"));
        EXPECT_TRUE(isRegularEntry(resources + "Openers.plist"));

        ASSERT_TRUE(QFile::remove(resources + "ModuleDataB"));
        ASSERT_TRUE(QDir().mkdir(resources + "ModuleDataB"));
        ASSERT_TRUE(Platform::writeFileAtomically(resources + "ModuleDataB/inside", "kept"));
        openAndSave(source.bundle, &error);
        EXPECT_TRUE(error.contains("ModuleDataB: a folder has that name")) << error.toStdString();
        EXPECT_EQ(readAll(resources + "ModuleDataB/inside"), "kept");
    }
}

// A save killed during its write leaves its temporary file; the next save of that file removes it,
// and nothing else: not a temporary a running write holds, nor any other name.
TEST(ProjectFaults, ASaveRemovesTheTemporariesOfKilledSaves)
{
    QTemporaryDir dir;
    SavedProject source(dir.filePath("Killed"));
    ASSERT_TRUE(source.ok) << lastError().toStdString();
    const QString resources = source.bundle + "/Contents/Resources/";

    const QStringList kept{".ObjectDataB.0123ABCD.tmp", "ObjectDataB.0123abcd.tmp", ".ObjectDataB.0123abcd.tmp.keep",
                           ".ObjectDataB.0123abc.tmp", ".ModuleDataB.0123abcd.tmpx", ".ObjectDataB.held0000.tmp"};
    for (const QString& name : kept)
        ASSERT_TRUE(Platform::writeFileAtomically(resources + name, "other"));
    // Left by killed saves: nobody holds them.
    for (const QString& name : {".ObjectDataB.0123abcd.tmp", ".ModuleDataB.ffffffff.tmp", ".ObjectDataB.00000000.tmp"})
        ASSERT_TRUE(Platform::writeFileAtomically(resources + name, "stale"));
    // A temporary a running save holds is its own.
    ASSERT_TRUE(Platform::writeFileAtomically(resources + ".ObjectDataB.aaaabbbb.tmp", "running"));
    const int held = ::open(QFile::encodeName(resources + ".ObjectDataB.aaaabbbb.tmp").constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    DVDDiskInterface(*source.project).newTrack(~0u, false);
    ASSERT_TRUE(source.store->saveProjectData(source.bundle)) << lastError().toStdString();
    ::close(held);

    QStringList left = QDir(resources).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = kept;
    expected << ".ObjectDataB.aaaabbbb.tmp" << "ModuleDataB" << "ObjectDataB" << "Openers.plist";
    expected.sort();
    EXPECT_EQ(left, expected);
}

namespace {

// Extends the first list below node that holds a record whose properties have key by make(its
// first record); false when there is none.
bool withListExtended(QVariant& node, const QString& key, const std::function<QVariant(const QVariant&)>& make)
{
    if (node.typeId() == QMetaType::QVariantList) {
        QVariantList items = node.toList();
        for (const QVariant& item : items)
            if (item.toMap().value("Properties").toMap().contains(key)) {
                items.append(make(items.first()));
                node = items;
                return true;
            }
        for (QVariant& item : items)
            if (withListExtended(item, key, make)) {
                node = items;
                return true;
            }
        return false;
    }
    if (node.typeId() != QMetaType::QVariantMap)
        return false;
    QVariantMap map = node.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (withListExtended(it.value(), key, make)) {
            node = map;
            return true;
        }
    return false;
}

} // namespace

// A marker whose saved time is negative was read as a time some 21,600 years into its track, without
// a word: it is left out, and the project opens as a damaged one that says so.
TEST(ProjectFaults, AMarkerAtANegativeTimeIsLeftOutAsDamage)
{
    QTemporaryDir dir;
    SavedProject source(dir.filePath("Markers"));
    ASSERT_TRUE(source.ok) << lastError().toStdString();
    const QVariantMap good = readTop(source.objectData());
    // A copy of a track's first marker, at -1 s.
    QVariant top = good;
    ASSERT_TRUE(withListExtended(top, "TimePosition", [](const QVariant& marker) {
            QVariantMap record = marker.toMap();
            QVariantMap properties = record.value("Properties").toMap();
            const bool text = properties.value("TimePosition").typeId() == QMetaType::QString;
            properties["TimePosition"] = text ? QVariant(QStringLiteral("-27000000")) : QVariant(qlonglong(-27000000));
            properties["Name"] = QStringLiteral("Before the start");
            record["Properties"] = properties;
            return QVariant(record);
        }));
    writeTop(source.objectData(), top.toMap());

    EmptyProject open;
    DVDErrorContext::currentErrorContext().clear();
    const auto data = DVDProjectStore::readProjectData(source.bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(open.store->loadProjectData(source.bundle, *data));
    EXPECT_TRUE(open.store->wasLoadedDamaged());
    EXPECT_TRUE(lastError().contains("\"Before the start\" left out: its time is negative (-27000000)"))
        << lastError().toStdString();
    // Every marker the project holds lies at a time a track can have.
    std::function<void(Tarnelobject*)> check = [&](Tarnelobject* object) {
        if (auto* marker = dynamic_cast<DVDMarker*>(object)) {
            EXPECT_NE(marker->getName(), QStringLiteral("Before the start"));
            EXPECT_LT(marker->getTimePosition(), uint64_t(27000000) * 3600 * 24);
        }
        for (uint32_t i = 0; i < object->getNumChildren(); ++i)
            if (Tarnelobject* child = object->getChildObj(i))
                check(child);
    };
    check(open.project->getDisk());
}

// Two programs with one project open: the first save goes in; the second would replace it without
// a word, so it is refused with the reason and leaves the first one's file, and Save As still works.
// A program's own saves one after another are no conflict.
TEST(ProjectFaults, ASaveOverAnotherProgramsSaveIsRefused)
{
    QTemporaryDir dir;
    SavedProject source(dir.filePath("Shared"));
    ASSERT_TRUE(source.ok) << lastError().toStdString();
    const auto data = DVDProjectStore::readProjectData(source.bundle);
    ASSERT_TRUE(data.has_value());
    EmptyProject first, second;
    ASSERT_TRUE(first.store->loadProjectData(source.bundle, *data));
    ASSERT_TRUE(second.store->loadProjectData(source.bundle, *data));

    DVDDiskInterface(*first.project).newTrack(~0u, false);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(first.store->saveProjectData(source.bundle)) << lastError().toStdString();
    const QByteArray firstSave = readAll(source.objectData());

    DVDErrorContext::currentErrorContext().clear();
    EXPECT_FALSE(second.store->saveProjectData(source.bundle));
    EXPECT_TRUE(lastError().contains("was saved by another program")) << lastError().toStdString();
    EXPECT_TRUE(lastError().contains("Save As")) << lastError().toStdString();
    EXPECT_EQ(readAll(source.objectData()), firstSave);
    EXPECT_TRUE(second.store->saveProjectData(dir.filePath("Second"))) << lastError().toStdString();

    // The first program saves again over its own save.
    DVDDiskInterface(*first.project).newTrack(~0u, false);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(first.store->saveProjectData(source.bundle)) << lastError().toStdString();
    EXPECT_NE(readAll(source.objectData()), firstSave);
}
