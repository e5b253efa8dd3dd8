// A new project as File > New makes it: its disc starts at its menu, and the theme manager lists the
// project's own themes once it is saved, for the project's standard.
#include "ShellTestSupport.h"
#include "InfoPanes/ColorPaneTestSupport.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "Runtime/NotificationCenter.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using ColorPaneTest::drainTurn;

class NewProjectDocument : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        drainTurn();
    }
    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
};

TEST_F(NewProjectDocument, StartsAtItsMenuWithTheMenuAndTrackPlacedInTheGraph)
{
    DVDDiskInterface disc(*project);
    const DVDOID menu = disc.getDiskMenuID(0);
    const DVDOID track = disc.getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_TRUE(isValidOID(track));
    EXPECT_EQ(disc.getDiskStartupAction(), menu);
    EXPECT_EQ(disc.getDiskTitleTarget(), menu);
    EXPECT_EQ(disc.getDiskMenuTarget(), menu);
    DVDViewInfoInterface view(*project);
    EXPECT_EQ(view.getViewScreenPosition(menu), QPointF(80, -50));
    EXPECT_EQ(view.getViewScreenPosition(track), QPointF(210, -50));
    EXPECT_FALSE(project->isDirty()) << "a new project has nothing to save";
}

TEST_F(NewProjectDocument, ThemesSavedInTheProjectGoIntoItsBundleOnceSaved)
{
    QAVThemeManager& themes = QAVThemeManager::getSharedThemeManager();
    EXPECT_TRUE(themes.projectPath().isEmpty()) << "an unsaved project has no themes of its own";
    const QString bundle = path(QStringLiteral("Mine.qavproj"));
    ASSERT_TRUE(document->saveToFile(bundle, document->fileType(), VEZIProjectDocument::kSaveAsOperation));
    drainTurn();
    EXPECT_EQ(QDir::cleanPath(themes.projectPath()), QDir::cleanPath(bundle));

    const QVariantMap styles{{"StyleName_Menu", QVariantMap{{"MenuStyle_FieldFlag", QVariantMap{{"Data", true}}}}}};
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(
        {{"Name", QStringLiteral("draft")}, {"Type", QStringLiteral("Theme")}, {"Styles", styles}, {"Version", 0.8}});
    ASSERT_EQ(themes.saveAndAddThemeToThemeManager(theme, QStringLiteral("Own"), QImage(), false, false),
              QAVThemeManager::kSaveSucceeded);
    EXPECT_GE(themes.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationProject, project->getDisk()->isNTSC()), 1u);

    // Made HD, the project's themes are those of HD DVD; the palettes hear of it.
    int moved = 0;
    Platform::ObserverGroup observers(this);
    observers.add(VEZIPreferenceNotifications::ThemeStyleLocationChanged, nullptr,
                  [&](const Platform::Notification&) { ++moved; });
    DVDDiskInterface disc(*project);
    const bool wasHD = themes.isHDProject();
    ASSERT_TRUE(disc.setDVDStandardVersion(wasHD ? 1 : 2));
    drainTurn();
    EXPECT_NE(themes.isHDProject(), wasHD);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(QDir::cleanPath(themes.projectPath()), QDir::cleanPath(bundle));
}

} // namespace
