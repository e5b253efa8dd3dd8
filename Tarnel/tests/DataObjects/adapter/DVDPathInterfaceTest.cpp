// Element folders under a temporary XDG tree.
#include "DataObjects/adapter/DVDPathInterface.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectStore.h"

#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The user's and the machine-wide data folders point into a temporary tree while it lives, and
// the two alternate-path settings are put back as they were.
class XdgTree {
public:
    XdgTree()
    {
        m_oldHome = qgetenv("XDG_DATA_HOME");
        m_oldDirs = qgetenv("XDG_DATA_DIRS");
        QDir(m_dir.path()).mkpath("home");
        QDir(m_dir.path()).mkpath("machine");
        qputenv("XDG_DATA_HOME", home().toUtf8());
        qputenv("XDG_DATA_DIRS", (machine() + ":" + m_dir.path() + "/second").toUtf8());
        for (const char* key : {"AlternatePathForStockElements", "AlternatePathForCustomElements"})
            m_oldSettings.insert(key, Platform::UserDefaults::standard().objectForKey(key));
        clearSettings();
    }
    ~XdgTree()
    {
        qputenv("XDG_DATA_HOME", m_oldHome);
        qputenv("XDG_DATA_DIRS", m_oldDirs);
        for (auto it = m_oldSettings.cbegin(); it != m_oldSettings.cend(); ++it)
            if (it.value().isValid())
                Platform::UserDefaults::standard().setObject(it.value(), it.key());
            else
                Platform::UserDefaults::standard().removeObjectForKey(it.key());
    }
    void clearSettings()
    {
        for (auto it = m_oldSettings.cbegin(); it != m_oldSettings.cend(); ++it)
            Platform::UserDefaults::standard().removeObjectForKey(it.key());
    }
    QString home() const { return m_dir.path() + "/home"; }
    QString machine() const { return m_dir.path() + "/machine"; }
    QString path(const QString& rel) const { return m_dir.path() + "/" + rel; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldDirs;
    QVariantMap m_oldSettings;
};

TEST(DVDPathInterface, FolderOfEveryKindUnderTheUserAndTheMachineFolders)
{
    XdgTree xdg;
    struct Row {
        int32_t kind;
        const char* folder;
        bool userDefined;
    };
    const Row rows[] = {
        {0, "", false},           {1, "Configurations", false}, {2, "Shapes", true},
        {3, "Patches", false},    {4, "Templates", true},       {5, "Styles", true},
        {6, "Nimbrel", false},    {7, "Transitions", false},    {8, "Tovarin", false},
        {9, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(DVDPathInterface::subPathOfType(r.kind), QString::fromLatin1(r.folder));
        EXPECT_EQ(DVDPathInterface::userDefinedPathSupportedForType(r.kind), r.userDefined);
        const QString tail = *r.folder ? QStringLiteral("/") + r.folder : QString();
        const QString user = DVDPathInterface::userApplicationSupportPath(r.kind);
        EXPECT_EQ(user, xdg.home() + "/Vantaro" + tail);
        EXPECT_TRUE(QFileInfo(user).isDir()); // made when missing
        const QString local = DVDPathInterface::localApplicationSupportPath(r.kind);
        EXPECT_EQ(local, xdg.machine() + "/Vantaro" + tail);
        EXPECT_TRUE(QFileInfo(local).isDir());
        EXPECT_TRUE(DVDPathInterface::frameworkResourcePath(r.kind).endsWith("Tarnel" + tail));
        // Nothing set by the user, nothing installed.
        EXPECT_EQ(DVDPathInterface::userDefinedStockElementsPathForType(r.kind), QString());
        EXPECT_FALSE(DVDPathInterface::userDefinedCustomElementsPathExistsForType(r.kind));
        EXPECT_EQ(DVDPathInterface::installedStockElementsPathForType(r.kind), QString());
        EXPECT_EQ(DVDPathInterface::getFactoryDefaultCustomElementsFolderForType(r.kind), local);
    }
    // Kind 0 without installed content: the machine-wide "Tovarin" folder.
    EXPECT_EQ(DVDPathInterface::getFactoryDefaultStockElementsFolderForType(0), xdg.machine() + "/Vantaro/Tovarin");
}

TEST(DVDPathInterface, UserDefinedFoldersAndTheWritableChoice)
{
    XdgTree xdg;
    QDir().mkpath(xdg.path("stock"));
    QDir().mkpath(xdg.path("custom"));
    Platform::UserDefaults::standard().setString(xdg.path("stock"), "AlternatePathForStockElements");
    Platform::UserDefaults::standard().setString(xdg.path("custom"), "AlternatePathForCustomElements");

    // Set, though the kind's folder does not exist.
    EXPECT_EQ(DVDPathInterface::userDefinedStockElementsPathForType(5), xdg.path("stock/Styles"));
    EXPECT_TRUE(DVDPathInterface::userDefinedStockElementsPathExistsForType(5));
    EXPECT_FALSE(QFileInfo::exists(xdg.path("stock/Styles")));

    // Shapes may live in the user's folder (made on demand); patches may not.
    EXPECT_EQ(DVDPathInterface::sharedWritablePathForType(2, true), xdg.path("custom/Shapes"));
    EXPECT_TRUE(QFileInfo(xdg.path("custom/Shapes")).isDir());
    EXPECT_EQ(DVDPathInterface::sharedWritablePathForType(3, true), xdg.machine() + "/Vantaro/Patches");
    EXPECT_EQ(DVDPathInterface::sharedWritablePathForType(2, false), xdg.machine() + "/Vantaro/Shapes");

    // A machine-wide folder that cannot be written: the user's.
    QFile::setPermissions(xdg.machine(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(xdg.machine()).isWritable()) { // (running as root writes anywhere)
        EXPECT_EQ(DVDPathInterface::sharedWritablePathForType(7, false), xdg.home() + "/Vantaro/Transitions");
    }
    QFile::setPermissions(xdg.machine(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(DVDPathInterface, InstalledContentRegistryPicksThePackageWithTheEarliestTimeStamp)
{
    XdgTree xdg;
    QDir().mkpath(xdg.machine() + "/Vantaro");
    const QString registry = DVDPathInterface::installedContentRegistryPath();
    EXPECT_EQ(registry, xdg.machine() + "/Vantaro/InstalledContent.plist");
    const QDateTime early(QDate(2005, 3, 1), QTime(12, 0), Qt::UTC);
    const QVariantMap packages{
        {"Later", QVariantMap{{"ContentTimeStamp", early.addDays(30)}, {"ContentURL", "file:///opt/content-b"}}},
        {"Earlier", QVariantMap{{"ContentTimeStamp", early},
                                {"ContentURL", QUrl::fromLocalFile(xdg.path("content a")).toString()}}},
        {"Broken", QString("not a package")},
    };
    ASSERT_TRUE(Platform::writePropertyListFile(packages, registry, Platform::PropertyListFormat::Binary));
    EXPECT_EQ(DVDPathInterface::installedStockElementsPathForType(4), xdg.path("content a/Templates"));
    EXPECT_EQ(DVDPathInterface::getFactoryDefaultStockElementsFolderForType(0), xdg.path("content a"));

    // A plain path in place of a URL; a registry that is no dictionary is none.
    ASSERT_TRUE(Platform::writePropertyListFile(
        QVariantMap{{"Only", QVariantMap{{"ContentTimeStamp", 5}, {"ContentURL", "/srv/content"}}}}, registry,
        Platform::PropertyListFormat::XML));
    EXPECT_EQ(DVDPathInterface::installedStockElementsPathForType(2), "/srv/content/Shapes");
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantList{1, 2}, registry, Platform::PropertyListFormat::XML));
    EXPECT_EQ(DVDPathInterface::installedStockElementsPathForType(2), QString());
}

TEST(DVDPathInterface, PathsOfUrlRepresentations)
{
    EXPECT_EQ(DVDPathInterface::_pathStringForURLRepresentation("file:///tmp/a%20b"), "/tmp/a b");
    EXPECT_EQ(DVDPathInterface::_pathStringForURLRepresentation("/tmp/plain"), "/tmp/plain");
    EXPECT_EQ(DVDPathInterface::_pathStringForURLRepresentation("https://example.org/x"), "https://example.org/x");
}

} // namespace

TEST(DVDPathInterface, ProjectResourceFolderOfTheOpenBundle)
{
    auto project = DVDProject::createProject();
    DVDProjectStore store(*project);
    const DVDPathInterface paths(store);
    // No path yet, or no project at all: no folder.
    EXPECT_TRUE(paths.projectResourcePath(DVDPathInterface::kStyles).isEmpty());
    EXPECT_TRUE(DVDPathInterface().projectResourcePath(DVDPathInterface::kStyles).isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(store.setPath(dir.filePath("Mine"), true, false));
    const QString resources = store.getPath() + "/Contents/Resources";
    ASSERT_TRUE(QFileInfo(resources).isDir()); // the completed bundle's own folder
    EXPECT_EQ(paths.projectResourcePath(DVDPathInterface::kBase), resources);
    EXPECT_EQ(paths.projectResourcePath(DVDPathInterface::kStyles), resources + "/Styles");
    EXPECT_EQ(paths.projectResourcePath(DVDPathInterface::kTemplates), resources + "/Templates");
    EXPECT_EQ(paths.projectResourcePath(99), resources);
}
