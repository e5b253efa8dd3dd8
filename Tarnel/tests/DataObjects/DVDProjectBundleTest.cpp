// The project bundle: names and version warnings, the layout checked with xxd and plistutil, save,
// close and reopen, failed saves that keep the last good project, damaged files, per-user data,
// backups and the openers marker.
#include "BuilderTestSupport.h"
#include "DiscTestSupport.h"
#include "../../../Platform/tests/Support/PermissionsBind.h"
#include "DataObjects/DVDBundleMarker.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDGroup.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Serialize/Converters/DVDVersionConverters.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "ModelTestSupport.h"
#include "PlistutilSupport.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A project with a disc of a few tracks and menus, and its store.
struct OpenProject {
    explicit OpenProject(bool withContent = true)
    {
        project = DVDProject::createProject();
        store = std::make_unique<DVDProjectStore>(*project);
        if (!withContent)
            return;
        disk = BDisc::make(project.get());
        project->setDVDDisk(disk);
        for (const char* f : {"Tracks", "Menus"})
            for (int i = 0; i < 2; ++i)
                disk->folder(f)->addChild(nullptr);
    }
    ~OpenProject()
    {
        store.reset();
        if (project->getDVDDisk())
            project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
    }
    QVariantMap saved() const { return project->getDVDDisk()->saveToDictionary(); }

    std::shared_ptr<DVDProject> project;
    std::shared_ptr<BDisc> disk;
    std::unique_ptr<DVDProjectStore> store;
};

} // namespace

TEST(DVDProjectBundle, DiscNamesFromBundleNames)
{
    const QString forty(40, QLatin1Char('q'));
    const struct {
        QString path;
        QString name;
    } cases[] = {
        {"/p/ab-c d.qavproj", "ABC_D"},
        {"/p/" + forty + ".qavproj", QString(32, QLatin1Char('Q'))},
        {"/p/+++.qavproj", DVDProjectBundle::defaultDiscName()},
        {"/p/My Movie (2).qavproj", "MY_MOVIE_2"},
        {"relative/Été 2024.qavproj/", "T_2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVDProjectBundle::createDiskNameFromPath(c.path), c.name) << c.path.toStdString();
}

TEST(DVDProjectBundle, VersionWarnings)
{
    const struct {
        QVariant version; // invalid: no key
        bool changed;
        bool old;
    } cases[] = {{QVariant(), false, true}, {0, false, true},   {200, false, true}, {201, false, true},
                 {202, false, false},       {203, false, false}, {204, true, false}};
    for (const auto& c : cases) {
        QVariantMap dict;
        if (c.version.isValid())
            dict.insert("FileFormatVersion", c.version);
        bool old = false;
        EXPECT_EQ(DVDProjectBundle::versionHasChangedEnoughToWarnUser(&dict, &old), c.changed) << c.version.toInt();
        EXPECT_EQ(old, c.old) << c.version.toInt();
        EXPECT_EQ(DVDProjectBundle::versionHasChangedEnoughToWarnUser(&dict, nullptr), c.changed);
    }
    bool untouched = true;
    EXPECT_FALSE(DVDProjectBundle::versionHasChangedEnoughToWarnUser(nullptr, &untouched));
    EXPECT_TRUE(untouched);
    QVariantMap dict;
    DVDProjectBundle::insertFileFormatVersionInto(dict);
    EXPECT_EQ(DVDProjectBundle::getFileFormatVersionFrom(dict), 203u);
}

TEST(DVDProjectStore, SaveCloseReopenGivesTheSameDictionary)
{
    BuilderDiscScope scope;
    QTemporaryDir dir;
    const QString path = dir.filePath("Holiday Film"); // the extension is added
    QVariantMap before;
    QString bundle;
    {
        OpenProject open;
        open.store->setPerUserDictionaryObject(QVariantMap{{"Split", 240}}, "Window");
        ASSERT_TRUE(open.store->saveProjectData(path));
        bundle = open.store->getPath();
        EXPECT_EQ(bundle, path + ".qavproj");
        EXPECT_TRUE(open.project->getSavedFlag());
        EXPECT_EQ(open.disk->getName(), "HOLIDAY_FILM"); // the default disc name follows the bundle
        before = open.saved();
    }

    // The layout, read by independent tools.
    QProcess xxd;
    xxd.start("xxd", {"-p", bundle + "/Contents/PkgInfo"});
    ASSERT_TRUE(xxd.waitForFinished(30000));
    EXPECT_EQ(xxd.readAllStandardOutput().trimmed(), "7161765071617658"); // "qavPqavX", nothing more
    for (const QString& f : DVDProjectBundle::standardFolders())
        EXPECT_TRUE(QFileInfo(bundle + "/Contents/Resources/" + f).isDir()) << f.toStdString();
    const QVariantMap top = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap();
    EXPECT_EQ(top.value("FileFormatVersion").toLongLong(), 203);
    EXPECT_EQ(top.value("Path").toString(), bundle);
    EXPECT_EQ(top.value("Disk").toMap().value("Class").toString(), "Disk");
    EXPECT_EQ(top.value("Disk").toMap().value("Name").toString(), "HOLIDAY_FILM");
    EXPECT_EQ(readAll(bundle + "/Contents/Resources/ObjectDataB").left(8), "bplist00");
    EXPECT_EQ(plistutilRead(bundle + "/Contents/Resources/ModuleDataB").toMap().value("Window").toMap().value("Split"), 240);
    const QVariantMap openers = plistutilRead(bundle + "/Contents/Resources/Openers.plist").toMap();
    EXPECT_EQ(openers.value("Openers").toList().value(0).toMap().value("Machine").toString(), DVDBundleMarker::machineName());
    EXPECT_EQ(readAll(bundle + "/Contents/Resources/Openers.plist").left(5), "<?xml");

    // Reopened in a new project: the same saved dictionary, the per-user data, the path.
    OpenProject again(false);
    int didLoad = 0;
    auto didLoadObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        &didLoad, DVDProjectDidLoadNotification, nullptr, [&](const Platform::Notification&) { ++didLoad; });
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(again.store->loadProjectData(bundle, *data));
    didLoadObservation.reset();
    EXPECT_EQ(didLoad, 1);
    EXPECT_EQ(savedText(again.saved()), savedText(before));
    EXPECT_EQ(again.store->getPath(), bundle);
    EXPECT_EQ(again.store->getName(), "Holiday Film");
    EXPECT_EQ(again.store->perUserDictionaryObjectForKey("Window").toMap().value("Split"), 240);
    EXPECT_TRUE(again.project->getSavedFlag());
    EXPECT_FALSE(again.project->getDVDDisk()->isDirty());
    EXPECT_NE(again.store->bundleMarker(), nullptr);
}

TEST(DVDProjectStore, AFailedSaveKeepsTheLastGoodProject)
{
    BuilderDiscScope scope;
    QTemporaryDir dir;
    OpenProject open;
    ASSERT_TRUE(open.store->saveProjectData(dir.filePath("Keep.qavproj")));
    const QString bundle = open.store->getPath();
    const QString data = bundle + "/Contents/Resources/ObjectDataB";
    const QByteArray good = readAll(data);
    ASSERT_FALSE(good.isEmpty());
    for (int i = 0; i < 20; ++i)
        open.disk->folder("Tracks")->addChild(nullptr); // a bigger project than the last save

    // A full disk: files may not grow past the bytes already there (where the system enforces it).
    {
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = old;
        tight.rlim_cur = rlim_t(good.size());
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const bool enforced = !Platform::writeFileAtomically(dir.filePath("probe"), QByteArray(good.size() + 4096, 'x'));
        const bool saved = enforced && open.store->saveProjectData(bundle);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        if (enforced) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(readAll(data), good);
            EXPECT_TRUE(lastError().contains("could not be saved")) << lastError().toStdString();
            EXPECT_TRUE(lastError().contains("ObjectDataB")) << lastError().toStdString();
            EXPECT_TRUE(open.project->getDVDDisk()->isDirty()); // not marked saved
        }
    }
    // A read-only resource folder.
    {
        PermissionsBind bound;
        ASSERT_TRUE(bound.binds());
        const QString resources = bundle + "/Contents/Resources";
        QFile::setPermissions(resources, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(open.store->saveProjectData(bundle));
        QFile::setPermissions(resources, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readAll(data), good);
    }
    // Nothing is left behind but the files of the bundle.
    EXPECT_EQ(QDir(bundle + "/Contents/Resources").entryList(QDir::Files),
              (QStringList{"ModuleDataB", "ObjectDataB", "Openers.plist"}));
}

TEST(DVDProjectStore, AnIncompleteBundleIsCompletedNotReplaced)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath("Old.qavproj");
    ASSERT_TRUE(DVDProjectBundle::completeBundle(bundle));
    ASSERT_TRUE(QDir(bundle + "/Contents/Resources/Temp").removeRecursively());
    QDir().mkpath(bundle + "/Contents/Resources/Styles/Red");
    Platform::writeFileAtomically(bundle + "/Contents/Resources/MPEG/title.m2v", "mpeg bytes");
    EXPECT_FALSE(DVDProjectBundle::isCompleteBundle(bundle));

    OpenProject open(false);
    EXPECT_FALSE(open.store->setPath(bundle, false, false)); // not complete, not to be created
    EXPECT_TRUE(open.store->getPath().isEmpty());
    EXPECT_TRUE(open.store->setPath(bundle, true, false));
    EXPECT_EQ(open.store->getThumbnailPath(), bundle + "/Contents/Resources/Thumbnails");
    EXPECT_TRUE(DVDProjectBundle::isCompleteBundle(bundle));
    EXPECT_EQ(readAll(bundle + "/Contents/Resources/MPEG/title.m2v"), "mpeg bytes");
    EXPECT_TRUE(QFileInfo(bundle + "/Contents/Resources/Styles/Red").isDir());

    // A file where the bundle should be is reported, not removed.
    const QString blocked = dir.filePath("File.qavproj");
    Platform::writeFileAtomically(blocked, "x");
    EXPECT_FALSE(open.store->setPath(blocked, true, false));
    EXPECT_EQ(readAll(blocked), "x");
}

TEST(DVDProjectStore, MissingAndDamagedDataAreNamed)
{
    BuilderDiscScope scope;
    QTemporaryDir dir;
    const QString bundle = dir.filePath("Broken.qavproj");
    ASSERT_TRUE(DVDProjectBundle::completeBundle(bundle));
    const QString res = bundle + "/Contents/Resources/";

    EXPECT_FALSE(DVDProjectStore::readProjectData(bundle).has_value());
    EXPECT_EQ(lastError(), DVDProjectBundle::errorText("InvalidProjectFileFormat"));

    const struct {
        QByteArray bytes;
    } damaged[] = {{"bplist00\x01\x02garbage"}, {"<?xml version=\"1.0\"?><plist><dict><key>Disk"}, {"<plist><array/></plist>"}};
    for (const auto& d : damaged) {
        Platform::writeFileAtomically(res + "ObjectDataB", d.bytes);
        EXPECT_FALSE(DVDProjectStore::readProjectData(bundle).has_value());
        EXPECT_TRUE(lastError().contains(res + "ObjectDataB")) << lastError().toStdString();
        EXPECT_TRUE(lastError().contains("damaged"));
    }

    // Only the older "ObjectData" (XML) with "ModuleData": it loads, per-user data from "ModuleData".
    QFile::remove(res + "ObjectDataB");
    OpenProject source;
    QVariantMap top{{"Disk", source.saved()}, {"FileFormatVersion", 203}};
    Platform::writePropertyListFile(top, res + "ObjectData", Platform::PropertyListFormat::XML);
    Platform::writePropertyListFile(QVariantMap{{"k", "v"}}, res + "ModuleData", Platform::PropertyListFormat::XML);
    OpenProject old(false);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(old.store->loadProjectData(bundle, *data));
    EXPECT_EQ(old.store->perUserDictionaryObjectForKey("k"), "v");
    EXPECT_EQ(savedText(old.saved()), savedText(source.saved()));
    // The next save writes the new files and leaves the old ones.
    ASSERT_TRUE(old.store->saveProjectData(bundle));
    EXPECT_TRUE(QFileInfo::exists(res + "ObjectDataB"));
    EXPECT_TRUE(QFileInfo::exists(res + "ObjectData"));

    // No "Disk": refused.
    OpenProject none(false);
    EXPECT_FALSE(none.store->loadProjectData(bundle, QVariantMap{{"FileFormatVersion", 203}}));
    EXPECT_EQ(lastError(), DVDProjectBundle::errorText("InvalidProjectFileFormat"));
    EXPECT_EQ(none.project->getDVDDisk(), nullptr);
}

TEST(DVDProjectStore, OlderVersionsAreConvertedAsTheyLoad)
{
    BuilderDiscScope scope;
    QTemporaryDir dir;
    OpenProject source;
    ASSERT_TRUE(source.store->saveProjectData(dir.filePath("Old.qavproj")));
    const QString bundle = source.store->getPath();
    for (const QVariant& version : {QVariant(), QVariant(200), QVariant(201), QVariant(202), QVariant(204)}) {
        QVariantMap top = *DVDProjectStore::readProjectData(bundle);
        if (version.isValid())
            top["FileFormatVersion"] = version;
        else
            top.remove("FileFormatVersion");
        OpenProject target(false);
        EXPECT_TRUE(target.store->loadProjectData(bundle, top)) << lastError().toStdString();
        ASSERT_NE(target.project->getDVDDisk(), nullptr);
        EXPECT_EQ(target.project->fileFormatVersion(), version.toUInt());
    }
    // A converter that is not there keeps the file closed rather than half-converted.
    DVDDataObjectConverterRegistry::unregisterConverter("DVD1440x1080i_4x3Correction");
    QVariantMap top = *DVDProjectStore::readProjectData(bundle);
    top["FileFormatVersion"] = 202;
    OpenProject target(false);
    EXPECT_FALSE(target.store->loadProjectData(bundle, top));
    EXPECT_EQ(target.project->getDVDDisk(), nullptr);
    EXPECT_TRUE(lastError().contains("202")) << lastError().toStdString();
    DVDDataObjectConverterRegistry::registerConverter("DVD1440x1080i_4x3Correction",
                                                      [] { return std::make_unique<DVD1440x1080i_4x3Correction>(); });
}

TEST(DVDProjectStore, PerUserDataAndBackups)
{
    BuilderDiscScope scope;
    QTemporaryDir dir;
    OpenProject open;
    EXPECT_FALSE(open.store->savePerUserData()); // no path yet
    ASSERT_TRUE(open.store->saveProjectData(dir.filePath("P.qavproj")));
    const QString bundle = open.store->getPath();
    const QString module = bundle + "/Contents/Resources/ModuleDataB";
    // Empty dictionary: a 0-byte file that reads as none.
    EXPECT_EQ(QFileInfo(module).size(), 0);
    EXPECT_FALSE(DVDProjectBundle::readPerUserData(module).has_value());
    EXPECT_FALSE(open.store->shouldArchivePerUserDictionary());
    open.store->setPerUserDictionaryObject(7, "a");
    open.store->setPerUserDictionaryObject(7, "a");
    EXPECT_TRUE(open.store->shouldArchivePerUserDictionary());
    EXPECT_TRUE(open.store->savePerUserData());
    EXPECT_EQ(plistutilRead(module).toMap().value("a"), 7);
    open.store->removePerUserDictionaryObjectForKey("a");
    EXPECT_TRUE(open.store->perUserDictionary().isEmpty());

    // Backup, a change, restore: the data files come back.
    const QByteArray savedData = readAll(bundle + "/Contents/Resources/ObjectDataB");
    const QString backup = dir.filePath("backup/P.qavproj");
    EXPECT_FALSE(open.store->storeToBackupPath(QString()));
    ASSERT_TRUE(open.store->storeToBackupPath(backup));
    EXPECT_EQ(readAll(backup + "/Contents/Resources/ObjectDataB"), savedData);
    open.disk->folder("Menus")->addChild(nullptr);
    ASSERT_TRUE(open.store->saveProjectData(bundle));
    EXPECT_NE(readAll(bundle + "/Contents/Resources/ObjectDataB"), savedData);
    ASSERT_TRUE(open.store->restoreFromBackupPath(backup));
    EXPECT_EQ(readAll(bundle + "/Contents/Resources/ObjectDataB"), savedData);

    // Saved to a new place: styles and templates come along.
    QDir().mkpath(bundle + "/Contents/Resources/Styles/Blue");
    Platform::writeFileAtomically(bundle + "/Contents/Resources/Templates/t.plist", "t");
    ASSERT_TRUE(open.store->saveProjectData(dir.filePath("Q.qavproj")));
    EXPECT_TRUE(QFileInfo(dir.filePath("Q.qavproj/Contents/Resources/Styles/Blue")).isDir());
    EXPECT_EQ(readAll(dir.filePath("Q.qavproj/Contents/Resources/Templates/t.plist")), "t");
}

// What a save waits for on the disk, seen by strace in a child that saves into an existing bundle: the
// object data synced before its rename and its folder after it, nothing else synced, and every file
// still replaced through a temporary and a rename.
TEST(DVDProjectStore, ASaveSyncsTheObjectDataAndItsFolderOnly)
{
    if (const QByteArray into = qgetenv("VANTARO_SYNC_CHILD_BUNDLE"); !into.isEmpty()) {
        BuilderDiscScope scope;
        OpenProject open;
        ASSERT_TRUE(open.store->saveProjectData(QString::fromLocal8Bit(into)));
        return;
    }
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    BuilderDiscScope scope;
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("S.qavproj"));
    {
        OpenProject open;
        ASSERT_TRUE(open.store->saveProjectData(bundle));
    }
    const QString log = dir.filePath(QStringLiteral("strace.log"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTARO_SYNC_CHILD_BUNDLE"), bundle);
    // The leak checker stops a traced process (its own tracing of threads is refused); the same save
    // is checked for leaks by the tests above.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + ':') + QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-e"),
                         QStringLiteral("trace=fsync,fdatasync,sync,syncfs,sync_file_range,rename,renameat,renameat2"),
                         QStringLiteral("-o"), log, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                         QStringLiteral("--gtest_filter=DVDProjectStore.ASaveSyncsTheObjectDataAndItsFolderOnly")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QByteArray output = child.readAll();
    if (!QFileInfo::exists(log) || output.contains("PTRACE") || output.contains("Operation not permitted"))
        GTEST_SKIP() << "strace cannot trace here: " << output.left(300).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

    const QString resources = QDir::cleanPath(QFileInfo(bundle).canonicalFilePath() + "/Contents/Resources");
    // A call that another thread's call interrupted is given in two lines, "<unfinished ...>" and
    // "<... name resumed>": they are joined again.
    QStringList lines;
    QMap<QString, QString> unfinished;
    for (const QByteArray& raw : readAll(log).split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QString pid = line.section(QLatin1Char(' '), 0, 0);
        if (line.endsWith(QStringLiteral("<unfinished ...>"))) {
            unfinished.insert(pid, line.chopped(int(qstrlen("<unfinished ...>"))));
        } else if (const qsizetype resumed = line.indexOf(QStringLiteral(" resumed>")); resumed >= 0) {
            lines << unfinished.take(pid) + line.mid(resumed + qsizetype(qstrlen(" resumed>")));
        } else {
            lines << line;
        }
    }
    QStringList syncs, events;
    for (const QString& numbered : lines) {
        // "<pid> <call>(<arguments>) = <answer>"
        const QString line = numbered.section(QLatin1Char(' '), 1).trimmed();
        const QString call = line.section(QLatin1Char('('), 0, 0);
        if (call.contains(QStringLiteral("sync"))) {
            const qsizetype open = line.indexOf(QLatin1Char('<')), close = line.indexOf(QLatin1Char('>'), open);
            const QString path = open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : line;
            syncs << path;
            events << (path == resources ? QStringLiteral("sync folder")
                                         : QStringLiteral("sync ") + QFileInfo(path).fileName().section(QLatin1Char('.'), 1, 1));
        } else if (call.startsWith(QStringLiteral("rename")) && line.endsWith(QStringLiteral("= 0"))) {
            events << QStringLiteral("rename ") + line.section(QLatin1Char('"'), 3, 3);
        }
    }
    ASSERT_EQ(syncs.size(), 2) << events.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(QFileInfo(syncs[0]).fileName().startsWith(QStringLiteral(".ObjectDataB."))) << syncs[0].toStdString();
    EXPECT_EQ(syncs[1], resources);
    const auto at = [&](const QString& event) { return events.indexOf(event); };
    EXPECT_LT(at("sync ObjectDataB"), at("rename ObjectDataB")) << events.join(", ").toStdString();
    EXPECT_LT(at("rename ObjectDataB"), at("sync folder")) << events.join(", ").toStdString();
    for (const char* replaced : {"rename Openers.plist", "rename ModuleDataB", "rename ThumbnailCache.archive"})
        EXPECT_GE(at(replaced), 0) << replaced << ": " << events.join(", ").toStdString();
}

TEST(DVDBundleMarker, ASecondWriterIsReportedOnce)
{
    TestApplication app;
    QTemporaryDir dir;
    const QString bundle = dir.filePath("M.qavproj");
    ASSERT_TRUE(DVDProjectBundle::completeBundle(bundle));
    struct Activity : DVDApplicationActivityP {
        Handler handler;
        uint64_t addActivityObserver(Handler h) override
        {
            handler = std::move(h);
            return 1;
        }
        void removeActivityObserver(uint64_t) override { handler = nullptr; }
    } activity;
    DVDBundleMarker::setApplicationActivity(&activity);
    struct Delegate : DVDBundleMarkerDelegate {
        int reports = 0;
        void bundleMarkedByAnotherUser(DVDBundleMarker&) override { ++reports; }
    } delegate;
    {
        DVDBundleMarker marker(bundle);
        marker.setDelegate(&delegate);
        EXPECT_TRUE(marker.isMarked());
        EXPECT_TRUE(marker.isTimerRunning());
        EXPECT_EQ(marker.dictionary().value("Openers").toList().value(0).toMap().value("User").toString(),
                  DVDBundleMarker::fullUserName());
        marker.timerFired();
        EXPECT_EQ(delegate.reports, 0); // our own mark

        // Another program writes the marker (plistutil converts a file of another user over it).
        const QString other = dir.filePath("other.xml");
        Platform::writePropertyListFile(
            QVariantMap{{"Openers", QVariantList{QVariantMap{{"User", "Somebody Else"}, {"Machine", "elsewhere"}}}}}, other,
            Platform::PropertyListFormat::XML);
        ASSERT_EQ(QProcess::execute("plistutil", {"-i", other, "-o", marker.markerFile(), "-f", "xml"}), 0);
        activity.handler(false);
        EXPECT_FALSE(marker.isTimerRunning());
        activity.handler(true); // at once on activation
        EXPECT_EQ(delegate.reports, 1);
        EXPECT_TRUE(marker.isTimerRunning());
        marker.timerFired();
        EXPECT_EQ(delegate.reports, 1); // once per change
        EXPECT_EQ(marker.dictionary().value("Openers").toList().value(0).toMap().value("User"), "Somebody Else");
        marker.invalidate();
        EXPECT_FALSE(marker.isTimerRunning());
    }
    EXPECT_FALSE(activity.handler); // the marker stopped observing
    DVDBundleMarker::setApplicationActivity(nullptr);
}

TEST(DVDProjectStore, AnotherOpenerBecomesANotification)
{
    BuilderDiscScope scope;
    QTemporaryDir dir;
    OpenProject open;
    ASSERT_TRUE(open.store->saveProjectData(dir.filePath("N.qavproj")));
    QVariantMap info;
    auto observation = Platform::NotificationCenter::defaultCenter().addObserver(
        &info, kDVDProjectOpenedByAnotherUserNotification, open.project.get(),
        [&](const Platform::Notification& n) { info = n.userInfo; });
    Platform::writePropertyListFile(QVariantMap{{"Openers", QVariantList{QVariantMap{{"User", "B"}, {"Machine", "m2"}}}}},
                                    open.store->bundleMarker()->markerFile(), Platform::PropertyListFormat::XML);
    open.store->bundleMarker()->timerFired();
    observation.reset();
    EXPECT_EQ(info.value("User"), "B");
    EXPECT_EQ(info.value("Machine"), "m2");
}

TEST(DVDProjectStore, ARealDiscWithGroupsSurvivesSaveAndReopen)
{
    QTemporaryDir dir;
    QVariantMap before;
    QString bundle;
    {
        OpenProject open(false);
        open.project->createNewEmptyDisk();
        DVDDisk* disk = open.project->getDisk();
        ASSERT_NE(disk, nullptr);
        auto* groups = dynamic_cast<DVDGroupArray*>(disk->getDVDGroupArray());
        ASSERT_NE(groups, nullptr);
        auto* group = groups->groupWithID(groups->addChild(nullptr));
        ASSERT_NE(group, nullptr);
        auto* info = dynamic_cast<DVDViewInfo*>(disk->getDVDViewInfo());
        ASSERT_NE(info, nullptr);
        info->setViewScreenPositionWithPoint(QPointF(40, 60));
        group->getViewInfo()->setViewColor(3);
        group->addObjectToWithObject(disk); // the disc's own tile joins the group
        EXPECT_EQ(group->getNumObjects(), 1u);
        ASSERT_TRUE(open.store->saveProjectData(dir.filePath("Real")));
        bundle = open.store->getPath();
        before = open.saved();
    }
    OpenProject again(false);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(again.store->loadProjectData(bundle, *data));
    EXPECT_EQ(savedText(again.saved()), savedText(before));
    DVDDisk* disk = again.project->getDisk();
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->getName(), "REAL");
    auto* info = dynamic_cast<DVDViewInfo*>(disk->getDVDViewInfo());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getViewScreenPosition(), QPointF(40, 60));
    // The membership is rebuilt from the view info's group as it is read.
    auto* groups = dynamic_cast<DVDGroupArray*>(disk->getDVDGroupArray());
    ASSERT_EQ(groups->getNumChildren(), 1u);
    auto* group = dynamic_cast<DVDGroup*>(groups->getChildObj(0));
    EXPECT_EQ(info->getViewGroup(), group);
    EXPECT_EQ(group->getObjectWithGroupObjectIndex(0), info);
    EXPECT_EQ(group->getViewInfo()->getViewColor(), 3u);
}
