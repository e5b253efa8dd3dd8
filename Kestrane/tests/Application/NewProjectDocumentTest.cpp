// A new project as File > New makes it: its disc starts at its menu, and the theme manager lists the
// project's own themes once it is saved, for the project's standard.
#include "ShellTestSupport.h"
#include "InfoPanes/ColorPaneTestSupport.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDCachedChoiceList.h"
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

// Saved and opened again through the document, the project's cached choice lists cache their answers
// as those of the new project did, their names read from the disc that was opened.
TEST_F(NewProjectDocument, AProjectOpenedAgainCachesItsChoiceListsAsTheNewOneDid)
{
    const auto cachedList = [](VEZIProject* p, int32_t nr) {
        return std::dynamic_pointer_cast<DVDCachedChoiceList>(p->getChoiceList(nr));
    };
    struct Case {
        const char* what;
        int32_t list;
    } cases[] = {{"tracks", 25}, {"video assets", 29}, {"audio assets", 30}};
    for (const Case& c : cases) {
        const auto list = cachedList(project, c.list);
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_TRUE(list->isCachingNumItems() && list->isCachingFindValue() && list->isCachingPName()) << c.what;
    }

    const QString bundle = path(QStringLiteral("Again.qavproj"));
    ASSERT_TRUE(document->saveToFile(bundle, document->fileType(), VEZIProjectDocument::kSaveAsOperation));
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    drainTurn();
    document = controller().openDocumentWithContentsOfFile(bundle, true);
    ASSERT_NE(document, nullptr);
    project = document->project();
    drainTurn();
    for (const Case& c : cases) {
        const auto list = cachedList(project, c.list);
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_TRUE(list->isCachingNumItems()) << c.what;
        EXPECT_TRUE(list->isCachingFindValue()) << c.what;
        EXPECT_TRUE(list->isCachingPName()) << c.what;
        EXPECT_EQ(list->getNumItems(), list->choiceList()->getNumItems()) << c.what;
    }
    const auto tracks = cachedList(project, 25);
    const DVDOID track = DVDDiskInterface(*project).getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_NE(tracks->choiceDict(), nullptr);
    bool named = false;
    for (uint32_t i = 0; i < tracks->choiceList()->getNumItems(); ++i)
        named = named || tracks->choiceDict()->contains(tracks->choiceList()->getPName(i));
    EXPECT_TRUE(named) << "the opened disc's names are in the index";
}

} // namespace
