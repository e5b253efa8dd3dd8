// The owner a recovery copy's description names, as the launch reads it: a number that no process id
// can be (found by the recovery list's fuzzer) names no running program, so the copy is offered like
// any copy whose program has ended, and the author's answer to discard it is followed.
#include "ShellTestSupport.h"

#include "Application/VEZIProjectRecovery.h"
#include "DataObjects/DVDProjectBundle.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QFileInfo>

class RecoveryListOwnerTest : public ShellFixture {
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
};

TEST_F(RecoveryListOwnerTest, AnOwnerNoProcessCanBeIsNoRunningProgram)
{
    // Cut to a process id, 2^32 is 0 (this program's group) and 2^32 - 1 is -1 (every process).
    for (const qint64 owner : {qint64(1) << 32, (qint64(1) << 32) - 1, qint64(1) << 40, qint64(1) << 31}) {
        SCOPED_TRACE(owner);
        ASSERT_TRUE(QDir().mkpath(VEZIProjectRecovery::folder()));
        // A name of the program's own making (only those are read): a program long gone.
        const QString name = VEZIProjectRecovery::folder() + QStringLiteral("/999999999-1");
        ASSERT_TRUE(DVDProjectBundle::completeBundle(name + QStringLiteral(".qavproj")));
        ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Owner", owner}, {"Name", "Gone"}},
                                                    name + QStringLiteral(".plist"), Platform::PropertyListFormat::XML));
        panels->alerts.clear();
        panels->answers = {2}; // discard
        VEZIProjectRecovery recovery;
        EXPECT_FALSE(recovery.offerRecoveredProjects());
        EXPECT_EQ(panels->alerts.size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(name + QStringLiteral(".plist")));
        EXPECT_FALSE(QFileInfo::exists(name + QStringLiteral(".qavproj")));
        QDir(VEZIProjectRecovery::folder()).removeRecursively();
    }
}
