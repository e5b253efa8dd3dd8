// The assets bin in the program's own workspace, driven as the author drives it (under Xvfb):
// a double click on the empty bin opens the import panel and brings a fixture folder in, an asset
// is renamed by the keyboard (and the rename undone), a column is hidden from the header's menu,
// and a double click on a video asset shows it in the viewer, whose read-back pixels are the
// test pattern ffmpeg decodes from the same file. The inspector follows the bin's selection.
// With BIN_SCREENSHOT set, a PNG of bin, viewer and inspector is written there.
#include <QTemporaryDir>

#include "../../../Tarnel/tests/UI/UITestSupport.h"
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneAssetViewModules.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIProjectBinModule.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

class WorkspaceComponents : public FakeComponents {
public:
    QVariantList configurations;
    std::unique_ptr<VEZIWorkspace> makeWorkspace(const QVariantMap& configuration, VEZIProjectDocument& document) override
    {
        ++workspacesMade;
        return VEZIProjectWorkspaceModule::makeForDocument(configuration, document);
    }
    std::unique_ptr<VEZIWorkspaceTemplateState> defaultWorkspaceTemplate(bool) override
    {
        return std::make_unique<VEZIWorkspaceTemplateState>(VEZIWorkspaceTemplateState{configurations, false});
    }
};

class BinWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        auto made = std::make_shared<WorkspaceComponents>();
        workspaceComponents = made.get();
        components = made;
        VEZIShellComponents::setShared(components);
        VEZIRegisterShellModuleClasses();
        VEZIRegisterApplicationModuleClasses();
    }
    void TearDown() override
    {
        inspector.reset();
        VEZIDocumentController::sharedDocumentController()._discardAllDocuments();
        Platform::EndOfTurnQueue::instance().drain();
        VEZIProjectWorkspaceModule::setModuleClassDictionary(std::nullopt);
        ShellFixture::TearDown();
    }
    static void drain()
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < 8 && Platform::EndOfTurnQueue::instance().pendingCount(); ++i)
            Platform::EndOfTurnQueue::instance().drain();
    }
    WorkspaceComponents* workspaceComponents = nullptr;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

double meanDifference(const QImage& a, const QImage& b, const QRect& r)
{
    double total = 0;
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            total += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            count += 3;
        }
    return count ? total / count : 1e9;
}

TEST_F(BinWindowTest, ImportRenameHideAColumnAndPreviewAVideo)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    const VEZIWorkspaceTemplateManager templates;
    const auto basic =
        VEZIWorkspaceTemplate::fromFile(templates.factoryTemplatesDirectory() + QStringLiteral("/1 - Basic.qavconfig"));
    ASSERT_TRUE(basic) << "the stock configuration";
    workspaceComponents->configurations = basic->configurationArray();
    controller().newDocument();
    drain();
    VEZIProjectDocument* document = controller().currentDocument();
    ASSERT_NE(document, nullptr);
    auto* workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
    ASSERT_NE(workspace, nullptr);
    VEZIProject* project = document->project();
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr) << "the stock workspace shows the bin";
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    inspector = std::make_unique<VEZIInspectorControllerModule>();
    inspector->setDocument(document);
    inspector->showWindow();

    QWidget* window = workspace->view()->window();
    window->move(0, 0);
    window->resize(1150, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 20000));
    bin->makeKeyAndOrderFront();
    drain();

    // The fixture folder: an NTSC test-pattern movie and a still.
    const QString fixture = path("Fixture");
    QDir().mkpath(fixture);
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(fixture + "/clip.m2v", 60));
    QImage still(720, 480, QImage::Format_RGB32);
    still.fill(QColor(30, 120, 200));
    ASSERT_TRUE(still.save(fixture + "/still.png"));

    // A double click on the empty bin opens the import panel.
    VEZIBinOutlineView* table = bin->outlineView();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    panels->filePanelResults.push_back({{fixture}, dir.path()});
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, table->viewport()->height() - 10));
    ASSERT_EQ(panels->filePanels.size(), 1u) << "the import panel";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bin->lastImportedObjects().size() >= 3; }, 20000));
    drain();
    MethodsFromInterfaceLayer ui(*project);
    const QList<DVDOID> made = bin->lastImportedObjects();
    DVDOID folder = 0, clip = 0, picture = 0;
    for (DVDOID oid : made) {
        if (ui.isArray(oid))
            folder = oid;
        else if (ui.getClassID(oid) == eDVDVideoAsset_CLASSID)
            clip = oid;
        else if (ui.getClassID(oid) == eDVDPictureAsset_CLASSID)
            picture = oid;
    }
    ASSERT_TRUE(isValidOID(folder) && isValidOID(clip) && isValidOID(picture));
    EXPECT_EQ(ui.getPropertyName(folder), "Fixture");
    EXPECT_TRUE(table->isExpanded(bin->indexForOID(folder)));

    // Rename the still by the keyboard.
    const QString stillName = ui.getPropertyName(picture);
    bin->selectOIDs({picture});
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    auto* editor = table->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "Return starts renaming";
    editor->selectAll();
    QTest::keyClicks(editor, "Title Card");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    drain();
    EXPECT_EQ(ui.getPropertyName(picture), "Title Card");

    // Hide the type column from the header's menu.
    QHeaderView* header = table->header();
    ASSERT_TRUE(bin->shownColumns().contains(QAVTypeColumnIdentifier));
    const int typeSection = int(bin->shownColumns().indexOf(QAVTypeColumnIdentifier));
    const QPoint onType(header->sectionViewportPosition(typeSection) + 10, header->height() / 2);
    bool menuSeen = false;
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuSeen = true;
        for (QAction* a : menu->actions())
            if (a->text() == "Type" && a->isChecked())
                menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent context(QContextMenuEvent::Mouse, onType, header->viewport()->mapToGlobal(onType));
    QCoreApplication::sendEvent(header->viewport(), &context);
    drain();
    EXPECT_TRUE(menuSeen) << "the header's menu";
    EXPECT_FALSE(bin->shownColumns().contains(QAVTypeColumnIdentifier)) << "hidden from the menu";
    EXPECT_TRUE(bin->hiddenColumns().contains(QAVTypeColumnIdentifier));

    // The bin's status poll follows the clip's background parse until it is ready: the parser of a
    // new, never saved project runs too (it did not, and the stream stayed unusable).
    auto* clipAsset = dynamic_cast<DVDAsset*>(ui.getDataObject(clip));
    ASSERT_NE(clipAsset, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipAsset->isReadyForUse(); }, 60000))
        << "the stream imported into a new project is parsed in the background";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bin->isWatching(clip); }, 3000)) << "watching ends with the parse";
    EXPECT_FALSE(bin->statusTimerRunning()) << "the poll stops when nothing is watched";
    drain();

    // A double click on the video previews it; the viewer draws the picture (not black) and it is
    // ffmpeg's first frame of the file.
    const QRect row = table->visualRect(bin->indexForOID(clip));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    drain();
    EXPECT_EQ(viewer->shownObject(), clip) << "the double-clicked asset is in the viewer";
    QAVPreviewSubmodule* sub = viewer->previewSubmodule();
    ASSERT_NE(sub, nullptr);
    VEZIPreviewView* view = sub->previewView();
    ASSERT_NE(view, nullptr);
    const QRectF pictureRect = view->safeAreaDrawing()->bounds();
    EXPECT_GT(pictureRect.width(), 100) << "the bare asset has a picture size";
    QImage framebuffer;
    const bool drawn = QTest::qWaitFor(
        [&] {
            framebuffer = view->readFrameBuffer().convertToFormat(QImage::Format_RGB32);
            const QPoint middle = pictureRect.center().toPoint();
            return !framebuffer.isNull() && framebuffer.rect().contains(middle) &&
                   qGray(framebuffer.pixel(middle)) > 20;
        },
        20000);
    EXPECT_TRUE(drawn) << "the viewer draws the picture, not black";
    ASSERT_FALSE(framebuffer.isNull());
    ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-i", fixture + "/clip.m2v", "-frames:v", "1", path("frame0.png")}));
    const QImage reference = QImage(path("frame0.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), QSize(720, 480));
    const QImage shown = framebuffer.copy(pictureRect.toAlignedRect())
                             .scaled(720, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    const double difference = meanDifference(shown, reference, QRect(90, 60, 540, 360));
    QString saved;
    if (difference >= 10.0) {
        // What was compared, for a look at the failure.
        saved = QDir::temp().filePath(QStringLiteral("BinWindowTest-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(saved);
        framebuffer.save(saved + QStringLiteral("/viewer-framebuffer.png"));
        shown.save(saved + QStringLiteral("/viewer-picture.png"));
        reference.save(saved + QStringLiteral("/ffmpeg-frame0.png"));
    }
    EXPECT_LT(difference, 10.0) << "mean difference per channel between the viewer and ffmpeg's frame 0; pictures in "
                                << saved.toStdString();
    RecordProperty("MeanDifferenceToFFmpegFrame0", QString::number(difference, 'f', 2).toStdString());

    // The inspector shows the selected video's pane.
    drain();
    QTest::qWait(200);
    if (const QByteArray out = qgetenv("BIN_SCREENSHOT"); !out.isEmpty()) {
        QWidget* panel = inspector->window();
        const QPixmap left = window->grab();
        const QPixmap right = panel ? panel->grab() : QPixmap();
        QImage sheet(left.width() + right.width() + 10, std::max(left.height(), right.height()), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        painter.drawPixmap(0, 0, left);
        // The viewer's OpenGL picture is read back separately (a widget grab leaves it blank).
        painter.drawImage(view->mapTo(window, QPoint(0, 0)), framebuffer);
        if (!right.isNull())
            painter.drawPixmap(left.width() + 10, 0, right);
        painter.end();
        sheet.save(QString::fromLocal8Bit(out));
    }

    // Undo takes the rename back.
    project->getUndoManager()->getKorrelUndoManager()->undo();
    drain();
    EXPECT_EQ(ui.getPropertyName(picture), stillName);
    holdOpenGLDriver();
    window->hide();
}

} // namespace
