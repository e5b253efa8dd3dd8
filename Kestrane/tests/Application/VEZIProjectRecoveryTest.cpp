// Recovery copies of edited projects: written beside nothing of the author's, gone with a save, and
// offered at launch only when the program that wrote them is gone.
#include "ShellTestSupport.h"

#include "Application/VEZIProjectRecovery.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/PropertyList.h"
#include "VEZIDocumentTypes.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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

} // namespace

class ProjectRecoveryTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QDir(VEZIProjectRecovery::folder()).removeRecursively();
    }
    void TearDown() override
    {
        QDir(VEZIProjectRecovery::folder()).removeRecursively();
        ShellFixture::TearDown();
    }
    QStringList copies() const { return QDir(VEZIProjectRecovery::folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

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
        const QString name = VEZIProjectRecovery::folder() + QStringLiteral("/left");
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
