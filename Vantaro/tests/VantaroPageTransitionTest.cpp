// A page transition chosen in the program's window: the slideshow editor's context menu offers every
// transition of the stock list, the page transitions among them; the page flip clicked in its
// Transition submenu becomes the first slide's own transition, and the table says so.
#include "ProgramWindowFixture.h"
#include "ColourSlideshow.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "SlideShow/DVDSlide.h"
#include "SlideShow/DVDSlideShowTableView.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

class ProgramPageTransitionTest : public ProgramWindowFixture {
protected:
    // A slideshow of a red and a green picture, three seconds each.
    DVDOID redThenGreen()
    {
        ColourSlideshow made = makeColourSlideshow(*document->project(), home, {QColor(Qt::red), QColor(Qt::green)}, 3);
        slides = made.slides;
        programRunUntilIdle();
        return made.track;
    }
    std::vector<DVDOID> slides;
};

} // namespace

TEST_F(ProgramPageTransitionTest, APageFlipIsChosenFromTheSlideshowEditorsTransitionMenu)
{
    VEZIProject* project = document->project();
    const DVDOID slideshow = redThenGreen();
    ASSERT_TRUE(isValidOID(slideshow));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow));
    auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
        workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName, true));
    ASSERT_NE(editor, nullptr);
    DVDSlideShowTableView* table = editor->tableView();
    ASSERT_TRUE(programWaitFor([&] { return editor->view()->isVisible() && table->visualRect(table->model()->index(1, 0)).isValid(); }));
    QWidget* port = table->viewport();
    const QPoint first = table->visualRect(table->model()->index(0, table->columnWithIdentifier(QStringLiteral("file")))).center();
    QTest::mouseClick(port, Qt::LeftButton, {}, first);

    // The table's context menu, its Transition submenu, and there the page flip, clicked.
    const auto [menu, transitions] = openTransitionMenu(port, first);
    ASSERT_TRUE(menu && transitions);
    QStringList offered;
    QAction* pageFlip = nullptr;
    for (QAction* item : transitions->menu()->actions()) {
        offered << item->text();
        if (item->text() == QStringLiteral("Page Flip"))
            pageFlip = item;
    }
    for (const char* name : {"Page Flip", "Page Roll", "Cone Page Roll", "Page Curl", "Cube", "Dissolve"})
        EXPECT_TRUE(offered.contains(QString::fromLatin1(name))) << name << ": " << offered.join(", ").toStdString();
    ASSERT_NE(pageFlip, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(transitions).center());
    QMenu* submenu = transitions->menu();
    ASSERT_TRUE(programWaitFor([&] { return submenu->isVisible(); })) << "the Transition submenu opens";
    programRunUntilIdle();
    QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(pageFlip).center());
    programRunUntilIdle();
    DVDClipInterface clips(*project);
    DVDTransitionInterface transitionsOf(*project);
    const DVDOID transition = clips.getSlideTransitionID(slides[0]);
    ASSERT_TRUE(isValidOID(transition));
    EXPECT_EQ(transitionsOf.getActualTransitionTypeKey(transition), QStringLiteral("Page Flip"));
    EXPECT_TRUE(editor->transitionColumnText(0).startsWith(QStringLiteral("Page Flip - ")))
        << editor->transitionColumnText(0).toStdString();
    EXPECT_NE(transitionsOf.getActualTransitionTypeKey(clips.getSlideTransitionID(slides[1])), QStringLiteral("Page Flip"))
        << "the other slide keeps its transition";
}
