// The renderer facades and the registry of export menu renderers: the menu facade forwards playback,
// editing, streams and the thumbnails to its menu renderer (the thumbnails are drawn headless and
// checked against an export renderer's still); a facade without implementation reports
// checked operations and stays silent on forwarded ones; the registry keeps one export renderer per
// open project from its load to its close, keeps the registered one on a repeated load, and goes
// with the application.
#include "../../../../Stratel/tests/StratelFixture.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/ModelTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "MenuRendererTestFixture.h"
#include "../Compositing/CompositingTestSupport.h"

#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditing.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Rendering/RendererRegistry.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace menu_render_test;

// Facades whose implementation went away (as after a failed making).
struct BareMenuFacade : QAVMenuRenderer {
    void drop() { mImpl.reset(); }
};
struct BarePreviewFacade : QAVPreviewRenderer {
    void drop()
    {
        compositor()->tearDown();
        mImpl.reset();
    }
};

class RendererFacades : public StratelTest {
protected:
    ScopedGuiApplication app;
    DiscFixture disc;
};

TEST_F(RendererFacades, AFacadeWithoutImplementationReportsCheckedOperationsOnly)
{
    BarePreviewFacade preview;
    preview.drop();
    AssertionCapture log;
    preview.reshape();
    preview.render();
    preview.setProject(disc.project.get());
    EXPECT_EQ(preview.project(), nullptr);
    EXPECT_EQ(log.count(), 0); // forwarded operations stay silent

    const VEZISize size = preview.size();
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    EXPECT_EQ(log.count(), 1);
    EXPECT_TRUE(log.mentions(QStringLiteral("QAVRenderer::size")));
    EXPECT_TRUE(log.mentions(QStringLiteral("Tarnel/DVDUtils/Rendering/QAVRenderer")));

    // Checked operations of the preview itself and check-only ones name the preview's source.
    const struct {
        const char* function;
        std::function<void()> call;
    } cases[] = {
        {"QAVPreviewRenderer::isPlaying", [&] { EXPECT_FALSE(preview.isPlaying()); }},
        {"QAVPreviewRenderer::currentTime", [&] { EXPECT_EQ(preview.currentTime(), 0u); }},
        {"QAVPreviewRenderer::getSelection", [&] { EXPECT_TRUE(preview.getSelection().empty()); }},
        {"QAVPreviewRenderer::isGridActive", [&] { EXPECT_FALSE(preview.isGridActive()); }},
        {"QAVPreviewRenderer::setBackgroundAsset", [&] { preview.setBackgroundAsset(5); }},
        {"QAVPreviewRenderer::setButtonSelect", [&] { preview.setButtonSelect(5); }},
    };
    for (const auto& c : cases) {
        AssertionCapture one;
        c.call();
        EXPECT_EQ(one.count(), 1) << c.function;
        EXPECT_TRUE(one.mentions(QString::fromLatin1(c.function))) << c.function;
        EXPECT_TRUE(one.mentions(QStringLiteral("Tarnel/DVDUtils/Preview/QAVPreviewRenderer"))) << c.function;
    }

    BareMenuFacade menu;
    menu.drop();
    AssertionCapture menuLog;
    menu.setMenu(0, disc.project.get()); // forwarded: silent
    EXPECT_EQ(menu.menu(), 0u);
    EXPECT_EQ(menuLog.count(), 1);
    EXPECT_TRUE(menuLog.mentions(QStringLiteral("QAVMenuRenderer::menu")));
}

TEST_F(RendererFacades, TheMenuFacadeForwardsToItsRendererSilently)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TestPictures pictures = makeTestPictures(QDir(dir.path()));
    ASSERT_TRUE(pictures.made);
    const TestMenu built = buildTestMenu(*disc.project, pictures.background, pictures.shape, pictures.contents);
    ASSERT_TRUE(built.error.isEmpty()) << built.error.toStdString();

    QAVMenuRenderer menu;
    ASSERT_TRUE(menu.menuRenderer());
    EXPECT_EQ(menu.impl()->handle(), &menu);
    AssertionCapture log;
    // The project comes with the menu; setProject reaches the renderer and changes nothing there.
    menu.setProject(disc.project.get());
    EXPECT_EQ(menu.project(), nullptr);
    menu.setMenu(built.menu, disc.project.get());
    EXPECT_EQ(menu.menu(), built.menu);
    EXPECT_EQ(menu.project(), disc.project.get());
    EXPECT_NE(menu.menuHighlightInfoID(), 0u);
    EXPECT_EQ(menu.menuHighlightInfoID(), menu.menuRenderer()->getMenuHighlightInfoID());
    ASSERT_TRUE(menu.getContents());
    EXPECT_EQ(menu.getContents()->size(), menu.menuRenderer()->getContents().size());
    EXPECT_EQ(menu.getMinLayerIndex(), 1u);
    EXPECT_EQ(log.count(), 0);

    menu.setMenu(0, disc.project.get());
}

// The simulator's side of a menu: records what the renderer hands it.
struct RecordingPreviewController : VEZIMenuPreviewController {
    std::vector<int> keysDown;
    std::vector<uint64_t> clicked;
    void keyDown(QKeyEvent* event) override { keysDown.push_back(event->key()); }
    void keyUp(QKeyEvent*) override {}
    void buttonClicked(uint64_t buttonOID) override { clicked.push_back(buttonOID); }
};

TEST_F(RendererFacades, TheMenuFacadeHandsPlaybackEditingAndTheControllerToItsRendererSilently)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TestPictures pictures = makeTestPictures(QDir(dir.path()));
    ASSERT_TRUE(pictures.made);
    const TestMenu built = buildTestMenu(*disc.project, pictures.background, pictures.shape, pictures.contents);
    ASSERT_TRUE(built.error.isEmpty()) << built.error.toStdString();

    QAVMenuRenderer menu;
    VEZIMenuRenderer* renderer = menu.menuRenderer();
    ASSERT_TRUE(renderer);
    menu.setMenu(built.menu, disc.project.get());
    ASSERT_EQ(renderer->getContents().size(), 5u);
    const auto modelOrder = [&] {
        const DVDMenuInterface menus(*disc.project);
        std::vector<uint64_t> ids;
        for (uint32_t i = 0; i < menus.getNumMenuButtons(built.menu); ++i)
            ids.push_back(menus.getMenuButtonID(built.menu, i));
        return ids;
    };
    const auto selectedIDs = [](const std::vector<VEZIMenuRendererButton*>& selection) {
        std::vector<uint64_t> ids;
        for (const VEZIMenuRendererButton* b : selection)
            ids.push_back(b->getOID());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const auto b = built.buttons;
    const uint64_t t = built.text, d = built.dropZone;
    std::vector<uint64_t> all{b[0], b[1], b[2], t, d};
    std::sort(all.begin(), all.end());
    MethodsFromInterfaceLayer ui(*disc.project);
    RecordingPreviewController controller;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);

    // Each operation goes through the facade and its effect is read back from the renderer or the
    // model; none of them may log a facade assertion.
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"selectAllButtons selects every item",
         [&] {
             menu.selectAllButtons();
             // Select All is one complex change: the renderer reads the buttons again when it ends.
             Platform::EndOfTurnQueue::instance().drain();
             EXPECT_TRUE(menu.hasSelection());
             EXPECT_TRUE(renderer->hasSelection());
             EXPECT_EQ(selectedIDs(menu.getSelection()), all);
             EXPECT_EQ(selectedIDs(renderer->getSelection()), all);
             EXPECT_EQ(menu.calcSelectionRect(), renderer->calcSelectionRect());
             EXPECT_GT(menu.calcSelectionRect().size.width, 0);
         }},
        {"deselectAllButtons empties the selection",
         [&] {
             menu.selectAllButtons();
             Platform::EndOfTurnQueue::instance().drain();
             menu.deselectAllButtons();
             EXPECT_FALSE(menu.hasSelection());
             EXPECT_FALSE(renderer->hasSelection());
             EXPECT_TRUE(menu.getSelection().empty());
         }},
        {"sendSelectionToFront reorders the model",
         [&] {
             menu.deselectAllButtons();
             ui.setSelected(b[0], true);
             menu.sendSelectionToFront();
             EXPECT_EQ(modelOrder(), (std::vector<uint64_t>{b[1], b[2], t, d, b[0]}));
             menu.sendSelectionBackward();
             EXPECT_EQ(modelOrder(), (std::vector<uint64_t>{b[1], b[2], t, b[0], d}));
             menu.sendSelectionToBack();
             EXPECT_EQ(modelOrder(), (std::vector<uint64_t>{b[0], b[1], b[2], t, d}));
             menu.sendSelectionForward();
             EXPECT_EQ(modelOrder(), (std::vector<uint64_t>{b[1], b[0], b[2], t, d}));
         }},
        {"moveSelectionBy moves the selected button",
         [&] {
             menu.deselectAllButtons();
             ui.setSelected(b[2], true);
             const auto before = DVDButtonInterface(*disc.project).getButtonRect(b[2]);
             menu.moveSelectionBy(7, -3);
             const auto after = DVDButtonInterface(*disc.project).getButtonRect(b[2]);
             EXPECT_EQ(after.x(), before.x() + 7);
             EXPECT_EQ(after.y(), before.y() - 3);
             EXPECT_EQ(after.size(), before.size());
         }},
        {"buttonHit finds the button under a point",
         [&] {
             const VEZIMenuRendererButton* front = renderer->getContents().back().get();
             const QAVRect r = front->rect();
             const QPointF centre(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
             EXPECT_EQ(menu.buttonHit(centre), front->getOID());
             EXPECT_EQ(menu.buttonHit({-50, -50}), 0u);
         }},
        {"the grid switches and snaps",
         [&] {
             menu.setGridActive(true);
             EXPECT_TRUE(renderer->isGridActive());
             EXPECT_TRUE(menu.isGridActive());
             menu.setGridActive(false);
             EXPECT_FALSE(renderer->isGridActive());
             EXPECT_EQ(menu.alignCoordinateToGrid({13, 31}), (VEZIPoint{20, 40}));
             EXPECT_EQ(menu.alignCoordinateToGrid({30, 50.9f}), (VEZIPoint{20, 40}));
         }},
        {"resetCursorRects and resetTooltipRects reach the renderer",
         [&] {
             const uint32_t resets = renderer->cursorRectsResets();
             menu.resetCursorRects();
             menu.resetTooltipRects();
             EXPECT_EQ(renderer->cursorRectsResets(), resets + 2);
         }},
        {"playback on a still menu",
         [&] {
             menu.stop();
             EXPECT_EQ(menu.playbackState(), 2);
             EXPECT_EQ(menu.playbackState(), renderer->playbackState());
             EXPECT_FALSE(menu.isPlaying());
             // A still menu has no motion to place a range in.
             EXPECT_FALSE(menu.setCurrentTime(0, 900900));
             EXPECT_EQ(menu.setCurrentTime(0), renderer->setCurrentTime(0));
             EXPECT_EQ(menu.currentTime(), 0u);
             EXPECT_EQ(menu.currentTime(), renderer->currentTime());
             EXPECT_TRUE(menu.setEndTime(900900));
             EXPECT_EQ(renderer->endTime(), 900900u);
             EXPECT_EQ(menu.endTime(), 900900u);
             menu.setSpeed(2.0f);
             menu.pause();
             EXPECT_EQ(menu.playbackState(), 2); // nothing was playing
             EXPECT_EQ(menu.multiStreamDecoder(), renderer->multiStreamDecoder());
         }},
        {"the preview controller takes keys and clicks",
         [&] {
             menu.setPreviewController(&controller);
             menu.keyDown(&key);
             EXPECT_EQ(controller.keysDown, (std::vector<int>{Qt::Key_A}));
             menu.broadcastPreviewButtonClick(b[1]);
             QCoreApplication::processEvents();
             EXPECT_EQ(controller.clicked, (std::vector<uint64_t>{b[1]}));
             menu.setPreviewController(nullptr);
             menu.keyDown(&key); // back to editing: the controller hears nothing more
             EXPECT_EQ(controller.keysDown.size(), 1u);
         }},
        {"duplicate and delete change the model",
         [&] {
             menu.deselectAllButtons();
             ui.setSelected(b[0], true);
             const size_t before = modelOrder().size();
             EXPECT_TRUE(menu.duplicateSelection(true));
             EXPECT_EQ(modelOrder().size(), before + 1);
             menu.deleteSelection();
             EXPECT_EQ(modelOrder().size(), before);
         }},
    };
    for (const auto& c : cases) {
        AssertionCapture log;
        c.call();
        Platform::EndOfTurnQueue::instance().drain();
        // The model may report its own troubles (duplicating logs class names it lacks); the
        // facade must report nothing.
        EXPECT_FALSE(log.mentions(QStringLiteral("Tarnel/DVDUtils/MenuRenderer/QAVMenuRenderer"))) << c.name;
        EXPECT_FALSE(log.mentions(QStringLiteral("QAVMenuRenderer::"))) << c.name;
    }
    menu.setMenu(0, disc.project.get());
}

TEST_F(RendererFacades, ThePreviewFacadeAnswersMenuEditingItselfAndNeverReachesItsCompositor)
{
    QAVPreviewRenderer preview;
    ASSERT_TRUE(preview.compositor());
    EXPECT_EQ(preview.impl()->handle(), &preview);
    preview.setProject(disc.project.get());
    EXPECT_EQ(preview.project(), disc.project.get());
    AssertionCapture log;
    EXPECT_TRUE(preview.getSelection().empty());
    EXPECT_TRUE(preview.calcSelectionRect().isNull());
    EXPECT_FALSE(preview.isGridActive());
    EXPECT_EQ(preview.alignCoordinateToGrid({13, 17}), QPointF(0, 0));
    EXPECT_FALSE(preview.beginTextEditSession(nullptr));
    preview.sendSelectionToBack();
    preview.mouseDown({10, 10}, nullptr);
    EXPECT_EQ(preview.compositor()->currentGesture(), VEZISubtitleEditorCompositor::Gesture::None);
    EXPECT_EQ(preview.getState(), 2);
    EXPECT_EQ(preview.getSimulationDisplayMode(), preview.compositor()->getSimulationDisplayMode());
    EXPECT_EQ(log.count(), 0);
}

// ---- Thumbnails through the menu facade ----

class MenuFacadeThumbnails : public MenuCanvasFixture {
protected:
    void SetUp() override
    {
        MenuCanvasFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A red background, so that a thumbnail that draws nothing (transparent or black) shows.
        const QString red = dir.filePath(QStringLiteral("red.png"));
        ASSERT_TRUE(ffmpegPicture(red, "0xff0000", 720, 480));
        const DVDOID background = importPicture(*disc.project, red);
        ASSERT_TRUE(isValidOID(background));
        DVDMenuInterface(*disc.project).setMenuVideoAssetID(menu.menu, background);
        Platform::EndOfTurnQueue::instance().drain();
    }
};

TEST_F(MenuFacadeThumbnails, TheMenuAndButtonThumbnailsOfAnEditorsFacadeAreTheMenusPixels)
{
    // The reference: an export renderer's still of the same menu.
    QImage still;
    {
        auto exporter = VEZIMenuRenderer::initWithForExport();
        exporter->setMenu(menu.menu, disc.project.get());
        still = exporter->exportStillImage(uint8_t(0), uint64_t(0));
    }
    ASSERT_EQ(still.size(), QSize(720, 480));
    ASSERT_TRUE(regionIs(still, QRect(5, 200, 700, 60), Qt::red, 4, "facade-reference-still"));
    const QRect area = DVDButtonInterface(*disc.project).getButtonBounds(menu.buttons[0]).toRect();
    ASSERT_FALSE(area.isEmpty());

    // The menu editor makes its facade bare and gives it a canvas later; the simulator makes it on a
    // canvas. Either draws its thumbnails headless and keeps drawing into its canvas afterwards.
    for (const bool onCanvas : {false, true}) {
        SCOPED_TRACE(onCanvas ? "on a canvas" : "without a canvas");
        auto facade = onCanvas ? std::make_unique<QAVMenuRenderer>(canvas) : std::make_unique<QAVMenuRenderer>();
        facade->setMenu(menu.menu, disc.project.get());
        AssertionCapture log;

        const QImage thumbnail = facade->exportThumbnailImageWithSize(QSize(360, 240));
        ASSERT_EQ(thumbnail.size(), QSize(360, 240));
        // The background between the title and the buttons, scaled by a half.
        EXPECT_TRUE(regionIs(thumbnail, QRect(5, 100, 350, 30), Qt::red, 4, "facade-thumbnail"));
        EXPECT_EQ(qAlpha(thumbnail.pixel(180, 115)), 255) << "the thumbnail is opaque";

        // A button at its own size is the still's pixels of its bounds.
        const QImage button = facade->exportButtonThumbnailImage(menu.buttons[0], area.size());
        ASSERT_EQ(button.size(), area.size());
        EXPECT_LE(maxDifference(button, still.copy(area)), 3);
        EXPECT_FALSE(log.mentions(QStringLiteral("QAVMenuRenderer::")));

        // A thumbnail of a size with no pixels is no picture.
        EXPECT_TRUE(facade->exportThumbnailImageWithSize(QSize(0, 60)).isNull());

        if (onCanvas) {
            // The editor's canvas is drawn into again after the thumbnails: a new background shows there.
            facade->setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
            const DVDOID other = importPicture(*disc.project, pictures.contents[0]);
            ASSERT_TRUE(isValidOID(other));
            DVDMenuInterface(*disc.project).setMenuVideoAssetID(menu.menu, other);
            Platform::EndOfTurnQueue::instance().drain();
            EXPECT_TRUE(regionIs(memory(), QRect(5, 200, 700, 60), QColor(0xc0, 0x30, 0x20), 4,
                                 "facade-canvas-after-thumbnail"));
        }
    }
}

// ---- The registry ----

class RendererRegistryTest : public StratelTest {
protected:
    ScopedGuiApplication app;
    DiscFixture first;
    DiscFixture second;
};

TEST_F(RendererRegistryTest, OneExportRendererPerOpenProjectFromLoadToClose)
{
    RendererRegistry registry;
    DVDProject* a = first.project.get();
    DVDProject* b = second.project.get();

    // Loaded before anyone asked: made at the load.
    a->didLoad();
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_TRUE(registry.hasRendererFor(a->getID()));
    VEZIMenuRenderer* ra = registry.rendererFor(a);
    ASSERT_TRUE(ra);
    EXPECT_EQ(ra->getRenderingState(), 4); // export
    EXPECT_EQ(registry.rendererFor(a), ra);

    // A second load notification keeps the registered renderer (it may be in use) and reports it.
    {
        AssertionCapture log;
        a->didLoad();
        EXPECT_EQ(log.count(), 1);
        EXPECT_EQ(registry.rendererFor(a), ra);
        EXPECT_EQ(registry.count(), 1u);
    }

    // The second project: made on request, its own.
    VEZIMenuRenderer* rb = registry.rendererFor(b);
    ASSERT_TRUE(rb);
    EXPECT_NE(rb, ra);
    EXPECT_EQ(registry.count(), 2u);
    {
        AssertionCapture log;
        b->didLoad(); // already made on request: reported, kept
        EXPECT_EQ(log.count(), 1);
        EXPECT_EQ(registry.rendererFor(b), rb);
    }

    // Closing releases only that project's renderer; asking again makes a new one.
    a->willClose();
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_FALSE(registry.hasRendererFor(a->getID()));
    EXPECT_TRUE(registry.hasRendererFor(b->getID()));
    EXPECT_TRUE(registry.rendererFor(a));
    EXPECT_EQ(registry.count(), 2u);
    a->willClose();
    b->willClose();
    EXPECT_EQ(registry.count(), 0u);
    EXPECT_EQ(registry.rendererFor(nullptr), nullptr);
}

TEST_F(RendererRegistryTest, TheSharedRegistryGoesWithTheApplicationAndAFreshOneFollows)
{
    RendererRegistry* shared = RendererRegistry::sharedRendererRegistry();
    ASSERT_TRUE(shared);
    EXPECT_EQ(RendererRegistry::sharedRendererRegistry(), shared);
    first.project->didLoad();
    second.project->didLoad();
    EXPECT_EQ(shared->count(), 2u);

    RendererRegistry::_applicationWillTerminate();
    // The old registry no longer hears the projects; a new one starts empty.
    first.project->willClose();
    RendererRegistry* fresh = RendererRegistry::sharedRendererRegistry();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->count(), 0u);
    second.project->didLoad();
    EXPECT_EQ(fresh->count(), 1u);
    RendererRegistry::_destroySharedRendererRegistry();
}

TEST_F(RendererRegistryTest, MenuThumbnailsOnTheMainThreadUseTheProjectsRegisteredRenderer)
{
    const DVDMenuInterface::StillRendererProvider previous = RendererRegistry::registerAsStillRenderer();
    RendererRegistry* shared = RendererRegistry::sharedRendererRegistry();
    first.project->didLoad();
    ASSERT_EQ(shared->count(), 1u);
    VEZIMenuRenderer* registered = shared->rendererFor(first.project.get());
    const DVDMenuInterface::StillRendererProvider provider = DVDMenuInterface::setStillRendererProvider(previous);
    ASSERT_TRUE(provider);
    const std::shared_ptr<DVDMenuInterface::StillRenderer> still = provider(*first.project);
    ASSERT_TRUE(still);
    still->setMenu(0, *first.project);
    EXPECT_EQ(shared->count(), 1u); // no second renderer for the project
    EXPECT_EQ(registered->project(), first.project.get());
    RendererRegistry::_destroySharedRendererRegistry();
}

} // namespace
