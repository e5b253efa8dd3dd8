#include "ShellTestSupport.h"
#include "../../Platform/tests/Support/PermissionsBind.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "VEZIDocumentTypes.h"
#include "Utilities/VEZIProjectItem.h"

#include <QDirIterator>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The per-user data file as plistutil (an independent reader) prints it.
QString plistutilXml(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("xml")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString objectData(const QString& bundle)
{
    return DVDProjectBundle::resourceItemPath(bundle, DVDProjectBundle::kObjectDataB);
}

void setStoredVersion(const QString& bundle, int version)
{
    QVariantMap top = Platform::readPropertyListFile(objectData(bundle)).value_or(QVariant()).toMap();
    ASSERT_FALSE(top.isEmpty());
    top.insert(DVDProjectBundle::kFileFormatVersionKey, version);
    ASSERT_TRUE(Platform::writePropertyListFile(top, objectData(bundle), Platform::PropertyListFormat::Binary));
}

QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A document whose write fails after damaging the object data, as a full disk might.
class FailingWriteDocument : public VEZIProjectDocument {
public:
    bool failWrites = false;

protected:
    bool writeProjectFiles(const QString& path) override
    {
        if (!failWrites)
            return VEZIProjectDocument::writeProjectFiles(path);
        QFile f(DVDProjectBundle::resourceItemPath(path, DVDProjectBundle::kObjectDataB));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("half written");
        return false;
    }
};

// A document whose write finds its backup replaced by a link while it runs, as another user who
// may write the folder holding the project can do.
class BackupSwappingDocument : public VEZIProjectDocument {
public:
    QString linkTarget;

protected:
    bool writeProjectFiles(const QString& path) override
    {
        if (!linkTarget.isEmpty()) {
            const QString backup = path + u'~';
            if (!QFile::rename(backup, path + QStringLiteral("~moved")) ||
                ::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(backup).constData()) != 0)
                return false;
        }
        return VEZIProjectDocument::writeProjectFiles(path);
    }
};

} // namespace

class ProjectDocumentTest : public ShellFixture {
protected:
    // A new project saved as path (File > New, then Save As), still open.
    VEZIProjectDocument* savedNewProject(const QString& bundle)
    {
        VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
        EXPECT_NE(d, nullptr);
        if (!d)
            return nullptr;
        panels->savePaths.push_back(bundle);
        EXPECT_TRUE(d->saveDocumentAs());
        return d;
    }
};

TEST_F(ProjectDocumentTest, CreateSaveAndReopenKeepsTheWorkspaceState)
{
    const QString bundle = path("Disc.qavproj");
    VEZIProjectDocument* d = savedNewProject(bundle);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fileName(), bundle);
    EXPECT_EQ(d->displayName(), "Disc");
    EXPECT_FALSE(d->isDocumentEdited());
    EXPECT_EQ(VEZIProject::currentProject(), d->project());
    EXPECT_FALSE(QFileInfo::exists(bundle + "~")) << "Save As makes no backup";
    EXPECT_NE(DVDDiskInterface(*d->project()).getDiskID(), 0u);

    const QString xml = plistutilXml(DVDProjectBundle::resourceItemPath(bundle, DVDProjectBundle::kModuleDataB));
    ASSERT_FALSE(xml.isEmpty()) << "plistutil could not read ModuleDataB";
    const qsizetype w = xml.indexOf("VEZIProjectWorkspaceModule"), i = xml.indexOf("VEZIInspectorControllerModule"),
                    p = xml.indexOf("VEZIThemePaletteController"), s = xml.indexOf("SimulatorModule");
    EXPECT_TRUE(xml.contains("<key>Configurations</key>"));
    EXPECT_TRUE(w >= 0 && w < i && i < p && p < s) << xml.toStdString();
    const QRegularExpression date("<key>NorvWorkspaceStateSaveDate</key>\\s*<string>(\\d+)</string>");
    const auto match = date.match(xml);
    ASSERT_TRUE(match.hasMatch()) << xml.toStdString();
    const qint64 seconds = match.captured(1).toLongLong();
    EXPECT_NEAR(double(seconds), double(QDateTime::currentSecsSinceEpoch() - 978307200), 60.0);

    const QString discName = DVDDiskInterface(*d->project()).getDiskName();
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    EXPECT_EQ(VEZIProject::currentProject(), nullptr);
    EXPECT_EQ(components->currentProject, nullptr);
    const int made = components->workspacesMade;
    VEZIProjectDocument* again = controller().openDocumentWithContentsOfFile(bundle, true);
    ASSERT_NE(again, nullptr) << panels->titles().join(" / ").toStdString();
    EXPECT_TRUE(panels->alerts.empty()) << panels->titles().join(" / ").toStdString();
    EXPECT_EQ(DVDDiskInterface(*again->project()).getDiskName(), discName);
    EXPECT_EQ(discName, "DISC");
    EXPECT_EQ(components->workspacesMade, made + 1);
    // The default template held only the workspace; the saved state names all four.
    ASSERT_EQ(components->inspector.applied.size(), 1);
    EXPECT_EQ(components->simulatorModule.applied.size(), 1);
    EXPECT_EQ(components->inspector.applied[0].toMap().value("Class"), "VEZIInspectorControllerModule");
    EXPECT_EQ(components->currentProject, again->project());
    EXPECT_EQ(controller().recentDocumentPaths().value(0), bundle);
}

// Closing a saved project takes its path (and with it its own themes and styles) out of the
// shared theme manager; a new untitled project finds none of them.
TEST_F(ProjectDocumentTest, ClosingTheProjectClearsTheThemeManagersProjectPath)
{
    const QString bundle = path("Themed.qavproj");
    ASSERT_NE(savedNewProject(bundle), nullptr);
    QAVThemeManager& themes = QAVThemeManager::getSharedThemeManager();
    ASSERT_EQ(QFileInfo(themes.projectPath()).canonicalFilePath(), QFileInfo(bundle).canonicalFilePath());
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    EXPECT_TRUE(themes.projectPath().isEmpty()) << themes.projectPath().toStdString();
}

// Someone else's bundle whose styles and templates lead out of it through links: Save As copies
// the links as links, never what they lead to (a private file, a folder of them) into the new
// bundle the user may hand on.
TEST_F(ProjectDocumentTest, SaveAsCopiesLinksOfTheBundleAsLinksNotWhatTheyLeadTo)
{
    const QString theirs = path("Theirs.qavproj");
    ASSERT_NE(savedNewProject(theirs), nullptr);
    ASSERT_TRUE(controller().closeAllQAVDocuments());

    const QByteArray secret = "private key of the user, never to leave the machine";
    ASSERT_TRUE(QDir().mkpath(path("private/keys")));
    for (const QString& file : {path("private/id.txt"), path("private/keys/deep.txt")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(secret);
    }
    const QString resources = theirs + "/Contents/Resources";
    ASSERT_TRUE(QDir().mkpath(resources + "/Styles/Red"));
    {
        QFile own(resources + "/Styles/Red/own.plist");
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("own style");
    }
    ASSERT_EQ(::symlink(QFile::encodeName(path("private/id.txt")).constData(),
                        QFile::encodeName(resources + "/Styles/Red/key.plist").constData()), 0);
    ASSERT_EQ(::symlink("../../../../private", QFile::encodeName(resources + "/Styles/Home").constData()), 0);
    // A pipe nobody writes to: reading it would keep the save waiting for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(resources + "/Styles/Red/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QDir(resources + "/Templates").removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(path("private/keys")).constData(),
                        QFile::encodeName(resources + "/Templates").constData()), 0);

    VEZIProjectDocument* d = controller().openDocumentWithContentsOfFile(theirs, true);
    ASSERT_NE(d, nullptr) << panels->titles().join(" / ").toStdString();
    const QString mine = path("Mine.qavproj");
    panels->savePaths.push_back(mine);
    ASSERT_TRUE(d->saveDocumentAs()) << panels->titles().join(" / ").toStdString();

    const QString copied = mine + "/Contents/Resources";
    EXPECT_EQ(fileBytes(copied + "/Styles/Red/own.plist"), "own style") << "the bundle's own files come along";
    const auto linkText = [](const QString& link) {
        char buffer[4096];
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
        return n < 0 ? QByteArray() : QByteArray(buffer, n);
    };
    EXPECT_EQ(linkText(copied + "/Styles/Red/key.plist"), QFile::encodeName(path("private/id.txt")));
    EXPECT_EQ(linkText(copied + "/Styles/Home"), "../../../../private");
    EXPECT_EQ(linkText(copied + "/Templates"), QFile::encodeName(path("private/keys")));
    EXPECT_FALSE(QFileInfo::exists(copied + "/Styles/Red/pipe"));
    QDirIterator all(mine, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QFileInfo entry(all.next());
        if (entry.isSymLink() || !entry.isFile())
            continue;
        EXPECT_NE(fileBytes(entry.filePath()), secret) << entry.filePath().toStdString() << " holds a private file";
    }
}

TEST_F(ProjectDocumentTest, EditedMarkFollowsTheDirtyFlag)
{
    VEZIProjectDocument* d = savedNewProject(path("Edit.qavproj"));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(components->lastWorkspace, nullptr);
    EXPECT_FALSE(components->lastWorkspace->edited);
    DVDDiskInterface(*d->project()).setDiskName("CHANGED");
    EXPECT_TRUE(d->isDocumentEdited());
    EXPECT_TRUE(components->lastWorkspace->edited);
    EXPECT_TRUE(d->saveDocument());
    EXPECT_FALSE(d->isDocumentEdited());
    EXPECT_FALSE(components->lastWorkspace->edited);
}

TEST_F(ProjectDocumentTest, WorkspaceStateIsSavedOnceBetweenUnhides)
{
    VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(d, nullptr);
    d->applicationWillTerminate(); // untitled: into the default template, not fitted to the screen
    ASSERT_EQ(components->savedTemplates.size(), 1u);
    EXPECT_EQ(components->savedTemplates[0].configurations.size(), 4);
    EXPECT_FALSE(components->savedTemplates[0].isAutolayout);
    d->applicationWillHide();
    EXPECT_EQ(components->savedTemplates.size(), 1u) << "saved at most once between unhides";
    d->applicationDidUnhide();
    d->applicationWillHide();
    EXPECT_EQ(components->savedTemplates.size(), 2u);
}

TEST_F(ProjectDocumentTest, AnotherOpenerIsNamedAsFarAsKnown)
{
    VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(d, nullptr);
    struct Case {
        QVariantMap info;
        const char* expected;
    } cases[] = {
        {{{"User", "Ann"}, {"Machine", "studio"}}, "open by Ann on studio."},
        {{{"User", "Ann"}}, "open by Ann."},
        {{{"Machine", "studio"}}, "open on studio."},
        {{}, "open by another user."},
    };
    for (const Case& c : cases) {
        panels->alerts.clear();
        Platform::NotificationCenter::defaultCenter().postNotification(kDVDProjectOpenedByAnotherUserNotification,
                                                                       nullptr, c.info);
        ASSERT_EQ(panels->alerts.size(), 1u) << c.expected;
        EXPECT_EQ(panels->alerts[0].title, "Project in use");
        EXPECT_TRUE(panels->alerts[0].message.contains(c.expected)) << panels->alerts[0].message.toStdString();
    }
}

TEST_F(ProjectDocumentTest, BackupFolderSkipsWhateverIsThere)
{
    struct Case {
        const char* name;
        QStringList folders;
        QStringList files;
        const char* expected;
    } cases[] = {
        {"nothing there", {}, {}, "~"},
        {"two folders", {"~", "~1"}, {}, "~2"},
        {"a plain file", {}, {"~"}, "~1"},
        {"file then folder", {"~1"}, {"~"}, "~2"},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        const QString project = d.filePath("Disc.qavproj");
        QDir().mkdir(project);
        for (const QString& f : c.folders)
            QDir().mkdir(project + f);
        for (const QString& f : c.files)
            QFile(project + f).open(QIODevice::WriteOnly);
        VEZIProjectDocument doc;
        EXPECT_EQ(doc._getUniqueBackupPathForFile(project), project + c.expected) << c.name;
        EXPECT_TRUE(QFileInfo(project + c.expected).isDir()) << c.name;
    }
    VEZIProjectDocument doc;
    EXPECT_TRUE(doc._getUniqueBackupPathForFile(QString()).isEmpty());
}

TEST_F(ProjectDocumentTest, PlainSaveUsesAndRemovesTheFirstFreeBackup)
{
    const QString bundle = path("Disc.qavproj");
    VEZIProjectDocument* d = savedNewProject(bundle);
    ASSERT_NE(d, nullptr);
    QDir().mkdir(bundle + "~");
    QDir().mkdir(bundle + "~1");
    QFile(path("Disc.qavproj~3")).open(QIODevice::WriteOnly);
    DVDDiskInterface(*d->project()).setDiskName("SECOND");
    EXPECT_TRUE(d->saveDocument()) << panels->titles().join(" / ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(bundle + "~2")) << "the backup is removed after the save";
    EXPECT_TRUE(QFileInfo(bundle + "~").isDir());
    EXPECT_TRUE(QFileInfo(bundle + "~1").isDir());
    EXPECT_TRUE(fileBytes(objectData(bundle)).contains("SECOND"));
}

TEST_F(ProjectDocumentTest, PlainFileAtTheBackupNameDoesNotStopSaving)
{
    const QString bundle = path("Disc.qavproj");
    VEZIProjectDocument* d = savedNewProject(bundle);
    ASSERT_NE(d, nullptr);
    QFile(bundle + "~").open(QIODevice::WriteOnly);
    DVDDiskInterface(*d->project()).setDiskName("AGAIN");
    EXPECT_TRUE(d->saveDocument());
    EXPECT_TRUE(QFileInfo(bundle + "~").isFile());
    EXPECT_FALSE(QFileInfo::exists(bundle + "~1"));
}

TEST_F(ProjectDocumentTest, FailedWriteRestoresTheDataFilesFromTheBackup)
{
    const QString bundle = path("Disc.qavproj");
    FailingWriteDocument d;
    ASSERT_TRUE(d.isUsable());
    d.project()->createNewEmptyDisk();
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(d.saveDocumentAs());
    const QByteArray before = fileBytes(objectData(bundle));
    ASSERT_FALSE(before.isEmpty());

    d.failWrites = true;
    panels->alerts.clear();
    EXPECT_FALSE(d.saveDocument());
    EXPECT_EQ(fileBytes(objectData(bundle)), before);
    EXPECT_FALSE(QFileInfo::exists(bundle + "~")) << "restored, so the backup is gone";
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].message.contains("\"Disc\" could not be saved"));
}

// The backup beside the project goes by its name only: a link put in its place while the save ran
// goes, not the folder it leads to.
TEST_F(ProjectDocumentTest, ABackupReplacedByALinkDuringTheSaveRemovesOnlyTheLink)
{
    const QString bundle = path("Shared.qavproj");
    BackupSwappingDocument d;
    ASSERT_TRUE(d.isUsable());
    d.project()->createNewEmptyDisk();
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(d.saveDocumentAs());
    const QString victim = path("Documents");
    ASSERT_TRUE(QDir().mkpath(victim + "/Letters"));
    for (const QString& file : {victim + "/thesis.txt", victim + "/Letters/mother.txt"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }

    d.linkTarget = victim;
    EXPECT_TRUE(d.saveDocument()) << panels->titles().join(" / ").toStdString();
    EXPECT_EQ(fileBytes(victim + "/thesis.txt"), "the user's own");
    EXPECT_EQ(fileBytes(victim + "/Letters/mother.txt"), "the user's own");
    EXPECT_FALSE(QFileInfo(bundle + "~").isSymLink()) << "the link in the backup's place is gone";
}

TEST_F(ProjectDocumentTest, SaveIntoReadOnlyFolderLeavesTheProjectIntact)
{
    const QString folder = path("ro");
    QDir().mkdir(folder);
    const QString bundle = folder + "/Disc.qavproj";
    VEZIProjectDocument* d = savedNewProject(bundle);
    ASSERT_NE(d, nullptr);
    const QByteArray before = fileBytes(objectData(bundle));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    DVDDiskInterface(*d->project()).setDiskName("LOST");
    {
        PermissionsBind bound; // the superuser too
        ASSERT_TRUE(bound.binds());
        EXPECT_FALSE(d->saveDocument());
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(fileBytes(objectData(bundle)), before);
    EXPECT_TRUE(d->isDocumentEdited());
}

TEST_F(ProjectDocumentTest, StoredVersionDecidesTheQuestions)
{
    const QString bundle = path("Old.qavproj");
    ASSERT_NE(savedNewProject(bundle), nullptr);
    ASSERT_TRUE(controller().closeAllQAVDocuments());

    struct Case {
        int version;
        QStringList questions; // alert titles before any error
        bool autolayout;
    } cases[] = {
        {204, {"Importing"}, false},
        {203, {}, false},
        {202, {}, false},
        {201, {"Older project"}, false},
        {200, {"Older project"}, true},
    };
    for (const Case& c : cases) {
        setStoredVersion(bundle, c.version);
        panels->alerts.clear();
        VEZIProjectDocument d;
        const bool read = d.readFromFile(bundle, QAV_2_0_DocumentType);
        QStringList questions;
        for (const VEZIAlert& a : panels->alerts)
            if (a.title != "The project could not be opened")
                questions << a.title;
        EXPECT_EQ(questions, c.questions) << c.version;
        EXPECT_EQ(d.needsGraphAutolayout(), c.autolayout) << c.version;
        if (c.version <= 203) {
            // Older versions are converted as they open.
            EXPECT_TRUE(read) << c.version;
        }
        if (!c.questions.isEmpty()) {
            EXPECT_TRUE(panels->alerts[0].message.contains("Old") || c.version == 204) << c.version;
        }
        d.close();
    }

    // Cancel at the import question: nothing read, nothing reported.
    setStoredVersion(bundle, 204);
    panels->alerts.clear();
    panels->answers = {1};
    VEZIProjectDocument d;
    EXPECT_FALSE(d.readFromFile(bundle, QAV_2_0_DocumentType));
    EXPECT_EQ(panels->titles(), QStringList{"Importing"});
}

TEST_F(ProjectDocumentTest, NewerNimbrelProjectIsRefusedWithOneAlert)
{
    components->nimbrelVersion = 5;
    QFile(path("Other.nmbproj")).open(QIODevice::WriteOnly);
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(path("Other.nmbproj"), true), nullptr);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, "Project too new");
    EXPECT_TRUE(panels->alerts[0].message.contains("\"Other\""));
    EXPECT_EQ(manager->progressDialog(), nullptr);
    EXPECT_TRUE(controller().documents().isEmpty());

    // Version 4 goes on to the importer, which is not available yet: one clear error.
    components->nimbrelVersion = 4;
    panels->alerts.clear();
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(path("Other.nmbproj"), true), nullptr);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, "The Nimbrel project could not be imported");
}

TEST_F(ProjectDocumentTest, CancelAtTheSaveQuestionKeepsTheFirstProject)
{
    VEZIProjectDocument* first = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(first, nullptr);
    DVDDiskInterface(*first->project()).setDiskName("EDITED");
    ASSERT_TRUE(first->isDocumentEdited());

    panels->answers = {1}; // Cancel
    controller().newDocument();
    EXPECT_EQ(controller().documents(), QList<VEZIProjectDocument*>{first});
    EXPECT_EQ(controller().currentDocument(), first);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].title.contains("save the changes you made in the document \"Untitled\"?"));

    panels->answers = {2}; // Don't Save
    controller().newDocument();
    ASSERT_EQ(controller().documents().size(), 1);
    EXPECT_NE(controller().currentDocument(), first);
}

TEST_F(ProjectDocumentTest, RevertAsksItsOwnQuestionAndRereads)
{
    const QString bundle = path("Disc.qavproj");
    VEZIProjectDocument* d = savedNewProject(bundle);
    ASSERT_NE(d, nullptr);
    DVDDiskInterface(*d->project()).setDiskName("UNSAVED");
    panels->alerts.clear();
    panels->answers = {0}; // Revert
    VEZIProjectDocument* reverted = controller().revertDocumentToSaved(d);
    ASSERT_NE(reverted, nullptr);
    EXPECT_EQ(panels->titles(), QStringList{"Revert"});
    EXPECT_NE(DVDDiskInterface(*reverted->project()).getDiskName(), "UNSAVED");
    EXPECT_FALSE(reverted->isDocumentEdited());
}

TEST_F(ProjectDocumentTest, SelectionAndStoppedNotifications)
{
    Platform::ObserverGroup observers(this);
    VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(d, nullptr);
    DVDDiskInterface disc(*d->project());
    const DVDOID track = disc.getDiskID();
    const DVDOID menu = disc.getLanguageFolder(track);
    ASSERT_NE(menu, 0u);
    int posts = 0;
    d->addProjectObserver(observers, VEZISelectionDidChangeNotification,
                          [&](const Platform::Notification&) { ++posts; });

    d->selectItems({track, menu}, track);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(d->selectedItems().last(), track);
    d->selectItems({menu, track}, track); // the same selection
    EXPECT_EQ(posts, 1);

    const QVariantMap form = VEZIProjectItem::propertyListRepresentationFromOIDs({menu, track}, *d->project());
    d->postProjectNotificationName(VEZISelectionDidChangeNotification, {{VEZISelectionArrayKey, form}});
    EXPECT_EQ(posts, 1) << "an unchanged selection is not posted";
    d->postProjectNotificationName(VEZISelectionDidChangeNotification,
                                   {{VEZISelectionArrayKey, form}, {VEZIPropertyInspectorSubCategoryKey, "Audio"}});
    EXPECT_EQ(posts, 2) << "a new inspector page still reaches the observers";

    d->stopProjectNotifications();
    d->postProjectNotificationName(VEZISelectionDidChangeNotification, {{VEZISelectionArrayKey, QVariantMap{}}});
    d->selectItem(menu);
    EXPECT_EQ(posts, 2);
    d->startProjectNotifications();

    // A pause, found by the project or given the document, drops them for its life and starts them at
    // its end; the flag is not a count, so the end of a pause inside another starts them too.
    {
        const VEZIProjectDocument::NotificationsPause pause(d->project());
        EXPECT_TRUE(d->projectNotificationsStopped());
        d->selectItem(track);
        EXPECT_EQ(posts, 2);
        { const VEZIProjectDocument::NotificationsPause inner(d); }
        EXPECT_FALSE(d->projectNotificationsStopped());
        d->stopProjectNotifications();
    }
    EXPECT_FALSE(d->projectNotificationsStopped());
    d->selectItem(menu);
    EXPECT_EQ(posts, 3);
    { const VEZIProjectDocument::NotificationsPause nothing(static_cast<const VEZIProject*>(nullptr)); }
    d->removeProjectObserver(observers, VEZISelectionDidChangeNotification);
}

class DocumentControllerTest : public ShellFixture {};

TEST_F(DocumentControllerTest, PanelsStartInTheProjectFolderAndRememberTheLastOne)
{
    QDir().mkdir(path("first"));
    QDir().mkdir(path("second"));
    VEZIUserPreferences().setDefaultProjectFolder(path("first"));
    VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(d, nullptr);
    panels->savePaths.push_back(path("second/Disc.qavproj"));
    ASSERT_TRUE(d->saveDocumentAs());
    EXPECT_EQ(panels->lastDirectory, path("first"));
    EXPECT_EQ(VEZIUserPreferences().getDefaultProjectFolder(), path("second"));
    panels->openPaths.push_back(QString()); // the author cancels the open panel
    controller().openDocument();
    EXPECT_EQ(panels->lastDirectory, path("second"));
}

TEST_F(DocumentControllerTest, RecentDocumentsSortByName)
{
    Platform::UserDefaults::standard().setBool(true, "NorvSortRecentDocuments");
    controller().clearRecentDocuments();
    for (const char* name : {"c.qavproj", "A.qavproj", "b.qavproj"}) // newest first: b, A, c
        controller().noteNewRecentDocument(path(name));
    QMenu menu;
    controller()._updateOpenRecentMenu(&menu);
    QStringList titles, paths;
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && a->data().isValid()) {
            titles << a->text();
            paths << a->data().toString();
        }
    EXPECT_EQ(titles, (QStringList{"A.qavproj", "b.qavproj", "c.qavproj"}));
    EXPECT_EQ(paths, (QStringList{path("A.qavproj"), path("b.qavproj"), path("c.qavproj")}));
    EXPECT_EQ(menu.actions().last()->text(), "Clear Menu");
    controller().clearRecentDocuments();
}

TEST_F(DocumentControllerTest, FailedOpenRecentAnswersFailureAlsoWithAProjectOpen)
{
    ASSERT_NE(controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true), nullptr);
    EXPECT_FALSE(controller()._openRecentDocument(path("Gone.qavproj")));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].message.contains("Gone.qavproj"));
    EXPECT_EQ(controller().documents().size(), 1);
}

TEST_F(DocumentControllerTest, AudioFilesGoIntoTheProject)
{
    const QString ac3 = path("Sound.ac3");
    QFile(ac3).open(QIODevice::WriteOnly);

    // No project open: an untitled project holds the file.
    VEZIProjectDocument* made = controller().openDocumentWithContentsOfFile(ac3, true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->fileName().isEmpty());
    EXPECT_EQ(components->assetPaths, QStringList{ac3});

    // A project open: the file joins it, no new document.
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(ac3, true), nullptr);
    EXPECT_EQ(controller().documents(), QList<VEZIProjectDocument*>{made});
    EXPECT_EQ(components->assetPaths.size(), 2);
    EXPECT_TRUE(controller()._openFile(ac3));
    EXPECT_TRUE(panels->alerts.empty());
}

TEST_F(DocumentControllerTest, FilesThatCannotGoInAreNamedAndLeaveNoEmptyProject)
{
    const QString ac3 = path("Broken.ac3");
    QFile(ac3).open(QIODevice::WriteOnly);
    components->assetsSucceed = false;
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(ac3, true), nullptr);
    EXPECT_TRUE(controller().documents().isEmpty()) << "no empty untitled project is left behind";
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].message.contains("Broken.ac3"));
    EXPECT_TRUE(panels->alerts[0].message.contains("could not be added"));

    // A template with a project open: the project is unchanged, the refusal says why.
    VEZIProjectDocument* open = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(open, nullptr);
    panels->alerts.clear();
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(path("Look.qavtemplate"), true), nullptr);
    EXPECT_EQ(controller().documents(), QList<VEZIProjectDocument*>{open});
    EXPECT_FALSE(open->isDocumentEdited());
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_TRUE(panels->alerts[0].message.contains("\"Look.qavtemplate\" cannot be opened into a project"));
}

TEST_F(DocumentControllerTest, PreviousDocumentsAreThoseOfTheLastCloseAll)
{
    const QString a = path("A.qavproj");
    VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(d, nullptr);
    panels->savePaths.push_back(a);
    ASSERT_TRUE(d->saveDocumentAs());
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    EXPECT_EQ(Platform::UserDefaults::standard().stringArrayForKey("PreviousDocuments"), QStringList{a});
    const auto opened = controller().openPreviousDocumentsAndDisplay(true);
    ASSERT_TRUE(opened.has_value());
    ASSERT_EQ(opened->size(), 1);
    EXPECT_EQ(opened->first()->fileName(), a);
}
