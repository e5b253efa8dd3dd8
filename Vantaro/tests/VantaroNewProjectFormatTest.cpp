// The disc format and video standard of new projects, once the first-launch dialog has been answered:
// Preferences > Build changes them, and File > New makes its project of the chosen kind (so a DVD
// project can be made again after HD DVD was chosen at the first launch, and the other way round).
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Preferences/VEZIPreferences.h"
#include "Preferences/VEZIPreferencesPane.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

class ProgramNewProjectFormat : public ProgramWindowFixture {
protected:
    // Preferences > Build, the two cells clicked and applied, as the author does it.
    void chooseForNewProjects(int formatCell, int standardCell)
    {
        VEZIPreferences::showSharedPreferences();
        VEZIPreferences* preferences = VEZIPreferences::sharedPreferences();
        ASSERT_NE(preferences, nullptr);
        preferences->selectPaneWithIdentifier(QStringLiteral("VEZIBuildFormatPrefsModule"));
        ASSERT_NE(preferences->selectedPane(), nullptr);
        QWidget* view = preferences->selectedPane()->view();
        auto* format = view->findChild<QRadioButton*>(QStringLiteral("m_discFormatMatrix%1").arg(formatCell));
        auto* standard = view->findChild<QRadioButton*>(QStringLiteral("m_videoStandardMatrix%1").arg(standardCell));
        ASSERT_NE(format, nullptr);
        ASSERT_NE(standard, nullptr);
        format->click();
        standard->click();
        if (preferences->applyButton()->isEnabled())
            preferences->applyButton()->click();
        preferences->close();
        programRunUntilIdle();
    }
};

} // namespace

TEST_F(ProgramNewProjectFormat, FileNewMakesTheDiscFormatAndStandardChosenInPreferences)
{
    // As after HD DVD was chosen at the first launch with its dialog not to be shown again.
    VEZIUserPreferences().setDefaultDVDStandardVersion(2);
    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();

    struct Case {
        int formatCell, standardCell;
        int32_t version;
        bool ntsc;
    };
    const Case cases[] = {{0, 1, 1, false}, {1, 0, 2, true}, {0, 0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format cell " << c.formatCell << ", standard cell " << c.standardCell);
        ASSERT_NO_FATAL_FAILURE(chooseForNewProjects(c.formatCell, c.standardCell));
        EXPECT_EQ(VEZIUserPreferences().getDefaultDVDStandardVersion(), c.version);
        VEZIProjectDocument* before = controller.currentDocument();
        controller.newDocument();
        ASSERT_TRUE(programAwait("the new project is the current one", [&] {
            return controller.currentDocument() && controller.currentDocument() != before;
        }));
        programRunUntilIdle();
        ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));
        DVDDiskInterface disc(*document->project());
        EXPECT_EQ(disc.getDVDStandardVersion(), c.version);
        EXPECT_EQ(disc.isNTSC(), c.ntsc);
    }
}
