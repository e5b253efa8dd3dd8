// Recovery copies of edited projects: written beside nothing of the author's, gone with a save, and
// offered at launch only when the program that wrote them is gone; a folder that is not the program's
// own is not used, and nothing but the program's own entries is ever removed or written through.
#include "ShellTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "Application/VEZIProjectRecovery.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/PropertyList.h"
#include "VEZIDocumentTypes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray objectData(const QString& bundle)
{
    QFile file(DVDProjectBundle::resourceItemPath(bundle, QStringLiteral("ObjectDataB")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id of a process that has ended.
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    const qint64 pid = p.waitForStarted(10000) ? p.processId() : 0;
    p.waitForFinished(10000);
    return pid;
}

// Everything below root as it is on the disk, links not followed: each entry's kind, mode, owner
// and bytes (a link's target), the root's own mode first.
QStringList snapshot(const QString& root)
{
    const auto describe = [](const QString& path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return QStringLiteral("missing");
        QString text = QStringLiteral("mode %1 owner %2").arg(st.st_mode, 0, 8).arg(st.st_uid);
        if (S_ISLNK(st.st_mode))
            text += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
        else if (S_ISREG(st.st_mode)) {
            QFile file(path);
            text += QStringLiteral(" bytes ") + QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : "?");
        }
        return text;
    };
    QStringList out{QStringLiteral(". ") + describe(root)};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << QDir(root).relativeFilePath(path) + u' ' + describe(path);
    }
    out.sort();
    return out;
}

// A folder of someone else's that looks like the recovery folder's contents: a description whose
// program is gone and an unfinished bundle, under a name of the user's and under the names the
// program gives.
void fillVictim(const QString& folder, qint64 gone)
{
    QDir().mkpath(folder);
    for (const QString& name : {QStringLiteral("Notes"), QStringLiteral("%1-1").arg(gone)}) {
        ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Owner", gone}, {"Name", "Theirs"}},
                                                    folder + u'/' + name + QStringLiteral(".plist"),
                                                    Platform::PropertyListFormat::XML));
        QDir().mkpath(folder + u'/' + name + QStringLiteral(".qavproj/Contents"));
        QFile keep(folder + u'/' + name + QStringLiteral(".qavproj/Contents/Keep.txt"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("theirs");
    }
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
}

} // namespace

class ProjectRecoveryTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        clearFolder();
    }
    void TearDown() override
    {
        clearFolder();
        ShellFixture::TearDown();
    }
    // A link at the folder's place goes as a link: its target is not the test's.
    static void clearFolder()
    {
        const QString folder = VEZIProjectRecovery::folder();
        for (const QString& link : {QFileInfo(folder).path(), folder})
            if (QFileInfo(link).isSymLink())
                QFile::remove(link);
        QDir(folder).removeRecursively();
    }
    QStringList copies() const { return QDir(VEZIProjectRecovery::folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

// The launch as the program runs it (the delegate offers left copies when no file is named, then opens
// an untitled project), a change the timer's copy takes, and a normal quit; with the log's lines.
class RecoveryLaunchTest : public ProjectRecoveryTest {
protected:
    void SetUp() override
    {
        ProjectRecoveryTest::SetUp();
        m_previousSink = Platform::setLogSink([this](const QString& text) { log << text; });
    }
    void TearDown() override
    {
        Platform::setLogSink(m_previousSink);
        ProjectRecoveryTest::TearDown();
    }
    static QString cacheFolder() { return QFileInfo(VEZIProjectRecovery::folder()).path(); }
    // Launches, edits the project that opens, lets the timer's copy run and quits.
    void launchEditAndQuit()
    {
        VEZIAppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        // The project's windows are the test's stand-ins (no first-launch template question).
        VEZIShellComponents::setShared(components);
        delegate.openFilesOrUntitled({});
        VEZIProjectDocument* d = controller().currentDocument();
        ASSERT_NE(d, nullptr);
        MethodsFromInterfaceLayer ui(*d->project());
        const DVDOID disc = DVDDiskInterface(*d->project()).getDiskID();
        const uint64_t standard = ui.getSingleChoiceProperty(disc, QStringLiteral("VideoStandard"));
        ASSERT_TRUE(ui.setSingleChoiceProperty(disc, QStringLiteral("VideoStandard"), standard == 0 ? 1 : 0));
        ASSERT_TRUE(d->isDocumentEdited());
        ASSERT_NE(VEZIProjectRecovery::shared(), nullptr);
        VEZIProjectRecovery::shared()->autosaveNow();
        afterCopy();
        delegate.applicationWillTerminate();
        TSAssertionHandler::setCurrentHandler(nullptr);
    }
    std::function<void()> afterCopy = [] {};
    QStringList log;

private:
    Platform::LogSink m_previousSink;
};

// A link or another user's folder where the program keeps its copies: at launch nothing in it is
// removed, its mode stays, no copy goes there, and the log says why.
TEST_F(RecoveryLaunchTest, AFolderThatIsNotTheProgramsOwnIsNotUsed)
{
    const qint64 gone = endedProcess();
    ASSERT_GT(gone, 0);
    struct Case {
        const char* what;
        const char* said;
        bool vantaroLinked; // the link is at the program's folder above Recovery
        bool otherUser;     // no link: Recovery belongs to another user
    };
    const Case cases[] = {
        {"a link at Recovery", "is a symbolic link", false, false},
        {"a link at the program's cache folder", "is a symbolic link", true, false},
        {"another user's folder at Recovery", "belongs to another user", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.what << ": only root can give a folder to another user\n";
            continue;
        }
        const QString victim = path(QStringLiteral("Victim"));
        const QString vantaro = cacheFolder();
        QDir(victim).removeRecursively();
        QDir().mkpath(vantaro);
        if (c.vantaroLinked) {
            // The link's target holds a "Recovery" folder of the user's, which is not the program's.
            QDir(vantaro).removeRecursively();
            ASSERT_TRUE(QFile::link(path(QStringLiteral("Elsewhere")), vantaro));
            QDir(path(QStringLiteral("Elsewhere"))).removeRecursively();
            QDir().mkpath(path(QStringLiteral("Elsewhere")));
            ASSERT_NO_FATAL_FAILURE(fillVictim(path(QStringLiteral("Elsewhere/Recovery")), gone));
        } else if (c.otherUser) {
            ASSERT_NO_FATAL_FAILURE(fillVictim(VEZIProjectRecovery::folder(), gone));
            QDirIterator it(VEZIProjectRecovery::folder(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            ASSERT_EQ(::chown(QFile::encodeName(VEZIProjectRecovery::folder()).constData(), 65534, 65534), 0);
            while (it.hasNext())
                ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), 65534, 65534), 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(fillVictim(victim, gone));
            ASSERT_TRUE(QFile::link(victim, VEZIProjectRecovery::folder()));
        }
        const QString watched = c.vantaroLinked ? path(QStringLiteral("Elsewhere/Recovery"))
                                : c.otherUser   ? VEZIProjectRecovery::folder()
                                                : victim;
        const QStringList before = snapshot(watched);
        ASSERT_GE(before.size(), 9) << before.join(u'\n').toStdString();
        log.clear();
        panels->alerts.clear();
        ASSERT_NO_FATAL_FAILURE(launchEditAndQuit());
        EXPECT_EQ(snapshot(watched), before);
        EXPECT_TRUE(panels->alerts.empty()) << "nothing offered from it";
        EXPECT_EQ(log.filter(QStringLiteral("The recovery folder is not used")).filter(QLatin1String(c.said)).size(), 1)
            << log.join(u'\n').toStdString();
        controller()._discardAllDocuments();
        clearFolder();
        QDir(path(QStringLiteral("Elsewhere"))).removeRecursively();
        QDir(victim).removeRecursively();
    }
}

// In the program's own folder, entries under other names stay, links under its own names go as names
// and are never followed, read or written through, and the copy the program writes is a file of its own.
TEST_F(RecoveryLaunchTest, InItsOwnFolderOnlyTheProgramsEntriesAreRemovedAndNoLinkIsFollowed)
{
    const qint64 gone = endedProcess();
    ASSERT_GT(gone, 0);
    const QString folder = VEZIProjectRecovery::folder();
    QDir().mkpath(folder);
    const QString victim = path(QStringLiteral("Victim"));
    ASSERT_NO_FATAL_FAILURE(fillVictim(victim, gone));
    // Someone else's complete bundle and a description of it that a launch would offer and claim.
    ASSERT_TRUE(DVDProjectBundle::completeBundle(victim + QStringLiteral("/Complete.qavproj")));
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Owner", gone}, {"Name", "Theirs"}},
                                                victim + QStringLiteral("/Complete.plist"), Platform::PropertyListFormat::XML));
    // A copy of the user's own under a name the program never gives.
    ASSERT_NO_FATAL_FAILURE(fillVictim(folder, gone));
    QFile::remove(folder + QStringLiteral("/%1-1.plist").arg(gone));
    QDir(folder + QStringLiteral("/%1-1.qavproj").arg(gone)).removeRecursively();
    const QString ownNamed = QStringLiteral("%1-").arg(gone);
    // A description whose bundle is a link to someone else's folder.
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Owner", gone}, {"Name", "Linked"}},
                                                folder + u'/' + ownNamed + QStringLiteral("2.plist"), Platform::PropertyListFormat::XML));
    ASSERT_TRUE(QFile::link(victim + QStringLiteral("/Notes.qavproj"), folder + u'/' + ownNamed + QStringLiteral("2.qavproj")));
    // A description that is a link, beside a bundle that is one too.
    ASSERT_TRUE(QFile::link(victim + QStringLiteral("/Complete.plist"), folder + u'/' + ownNamed + QStringLiteral("3.plist")));
    ASSERT_TRUE(QFile::link(victim + QStringLiteral("/Complete.qavproj"), folder + u'/' + ownNamed + QStringLiteral("3.qavproj")));
    // Links under the names this launch's copy takes.
    const QString mine = QStringLiteral("%1-1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::link(victim + QStringLiteral("/Notes.plist"), folder + u'/' + mine + QStringLiteral(".plist")));
    ASSERT_TRUE(QFile::link(victim + QStringLiteral("/%1-1.qavproj").arg(gone), folder + u'/' + mine + QStringLiteral(".old.qavproj")));
    ASSERT_TRUE(QFile::link(victim + QStringLiteral("/Notes.qavproj"), folder + u'/' + mine + QStringLiteral(".qavproj")));

    const QStringList victimBefore = snapshot(victim);
    const QStringList usersBefore = snapshot(folder + QStringLiteral("/Notes.plist")) + snapshot(folder + QStringLiteral("/Notes.qavproj"));
    panels->answers = {0, 0}; // Open, were anything offered
    QStringList during;
    afterCopy = [&] { during = copies(); };
    ASSERT_NO_FATAL_FAILURE(launchEditAndQuit());
    EXPECT_TRUE(panels->alerts.empty()) << "a linked copy is never offered";
    EXPECT_EQ(snapshot(victim), victimBefore);
    EXPECT_EQ(snapshot(folder + QStringLiteral("/Notes.plist")) + snapshot(folder + QStringLiteral("/Notes.qavproj")), usersBefore);
    // The copy was the program's own: a regular file and a folder in place of the links.
    EXPECT_TRUE(during.contains(mine + QStringLiteral(".plist"))) << during.join(u' ').toStdString();
    EXPECT_TRUE(during.contains(mine + QStringLiteral(".qavproj"))) << during.join(u' ').toStdString();
    EXPECT_FALSE(during.contains(mine + QStringLiteral(".old.qavproj"))) << during.join(u' ').toStdString();
    // Left now: the user's entries and the linked description, never read (its bundle link stays with it).
    EXPECT_EQ(copies(), (QStringList{ownNamed + QStringLiteral("3.plist"), ownNamed + QStringLiteral("3.qavproj"),
                                     QStringLiteral("Notes.plist"), QStringLiteral("Notes.qavproj")}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ProjectRecoveryTest, AnEditedProjectIsCopiedWithoutTouchingItsBundleAndTheCopyGoesWithTheSave)
{
    VEZIProjectRecovery recovery;
    const QString bundle = path("Disc.qavproj");
    VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(d, nullptr);
    recovery.autosaveNow();
    EXPECT_TRUE(copies().isEmpty()) << "an unchanged untitled project";
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(d->saveDocumentAs());
    const QByteArray saved = objectData(bundle);
    ASSERT_FALSE(saved.isEmpty());

    MethodsFromInterfaceLayer ui(*d->project());
    const DVDOID disc = DVDDiskInterface(*d->project()).getDiskID();
    const uint64_t standard = ui.getSingleChoiceProperty(disc, QStringLiteral("VideoStandard"));
    ASSERT_TRUE(ui.setSingleChoiceProperty(disc, QStringLiteral("VideoStandard"), standard == 0 ? 1 : 0));
    ASSERT_TRUE(d->isDocumentEdited());
    recovery.autosaveNow();
    const QStringList written = copies();
    ASSERT_EQ(written.size(), 2) << written.join(u' ').toStdString(); // the bundle and its description
    const QString copy = VEZIProjectRecovery::folder() + u'/' + QFileInfo(written.filter(".plist").value(0)).completeBaseName() +
                         QStringLiteral(".qavproj");
    const std::optional<QVariantMap> data = DVDProjectBundle::readProjectData(copy);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->value(DVDProjectBundle::kPathKey).toString(), bundle) << "media inside the bundle are found from the copy";
    EXPECT_NE(objectData(copy), saved);
    // The document and its bundle are as they were.
    EXPECT_EQ(objectData(bundle), saved);
    EXPECT_EQ(d->fileName(), bundle);
    EXPECT_TRUE(d->isDocumentEdited());
    EXPECT_EQ(QDir(path(".")).entryList({QStringLiteral("Disc*")}, QDir::AllEntries), QStringList{QStringLiteral("Disc.qavproj")});
    const std::optional<QVariant> info = Platform::readPropertyListFile(VEZIProjectRecovery::folder() + u'/' + written.filter(".plist").value(0));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->toMap().value(QStringLiteral("Original")).toString(), bundle);
    EXPECT_EQ(info->toMap().value(QStringLiteral("Owner")).toLongLong(), QCoreApplication::applicationPid());

    ASSERT_TRUE(d->saveDocument());
    EXPECT_TRUE(copies().isEmpty()) << copies().join(u' ').toStdString();
    EXPECT_NE(objectData(bundle), saved);
}

// A copy whose bundle is swapped for a link while it is written, the write then failing, goes by its
// name: the link goes, and what it leads to keeps its files. (The folder there holds a file named
// "Contents", which the copy's data cannot be written into.)
TEST_F(ProjectRecoveryTest, ACopySwappedForALinkWhileItIsWrittenRemovesOnlyTheLink)
{
    VEZIProjectRecovery recovery;
    VEZIProjectDocument* d = controller().openUntitledDocumentOfType(QAV_2_0_DocumentType, true);
    ASSERT_NE(d, nullptr);
    const QString victim = path("Documents");
    ASSERT_TRUE(QDir().mkpath(victim + QStringLiteral("/Letters")));
    for (const QString& file : {victim + QStringLiteral("/thesis.txt"), victim + QStringLiteral("/Letters/mother.txt"),
                                victim + QStringLiteral("/Contents")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    const QStringList victimBefore = snapshot(victim);
    QStringList swapped;
    DVDProjectStore::setBeforeCopyDataWriteForTesting([&](const QString& bundle) {
        if (QDir().rename(bundle, path("moved.qavproj")) &&
            ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(bundle).constData()) == 0)
            swapped << bundle;
    });
    MethodsFromInterfaceLayer ui(*d->project());
    const DVDOID disc = DVDDiskInterface(*d->project()).getDiskID();
    const uint64_t standard = ui.getSingleChoiceProperty(disc, QStringLiteral("VideoStandard"));
    ASSERT_TRUE(ui.setSingleChoiceProperty(disc, QStringLiteral("VideoStandard"), standard == 0 ? 1 : 0));
    recovery.autosaveNow();
    DVDProjectStore::setBeforeCopyDataWriteForTesting({});
    ASSERT_EQ(swapped.size(), 1);
    EXPECT_EQ(snapshot(victim), victimBefore);
    EXPECT_FALSE(QFileInfo(swapped[0]).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(swapped[0]));
}

TEST_F(ProjectRecoveryTest, LeftCopiesAreOfferedOnlyWhenTheirProgramIsGone)
{
    const qint64 gone = endedProcess();
    ASSERT_GT(gone, 0);
    struct Case {
        const char* what;
        qint64 owner;
        bool bundle;
        int answer; // 1 Not Now, 2 Discard
        bool asked;
        bool kept;
    };
    const Case cases[] = {
        {"a running program's copy", QCoreApplication::applicationPid(), true, 2, false, true},
        {"not now", gone, true, 1, true, true},
        {"discarded", gone, true, 2, true, false},
        {"a description without its bundle", gone, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(VEZIProjectRecovery::folder());
        const QString name = VEZIProjectRecovery::folder() + QStringLiteral("/%1-1").arg(gone); // as the program names it
        if (c.bundle)
            ASSERT_TRUE(DVDProjectBundle::completeBundle(name + QStringLiteral(".qavproj")));
        ASSERT_TRUE(Platform::writePropertyListFile(
            QVariantMap{{"Owner", c.owner}, {"Original", path("Gone.qavproj")}, {"Name", "Gone"}},
            name + QStringLiteral(".plist"), Platform::PropertyListFormat::XML));
        panels->alerts.clear();
        panels->answers = {c.answer};
        VEZIProjectRecovery recovery;
        EXPECT_FALSE(recovery.offerRecoveredProjects());
        EXPECT_EQ(panels->alerts.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(QFileInfo::exists(name + QStringLiteral(".plist")), c.kept);
        EXPECT_EQ(QFileInfo::exists(name + QStringLiteral(".qavproj")), c.kept && c.bundle);
        EXPECT_TRUE(controller().documents().isEmpty());
        QDir(VEZIProjectRecovery::folder()).removeRecursively();
    }
}
