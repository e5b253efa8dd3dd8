#include "QuadSplit/QAVQuadSplitModule.h"
#include "QuadSplit/VEZIQuadOverlayView.h"

#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class QuadLeaf : public QAVModule {
public:
    explicit QuadLeaf(const QColor& colour = Qt::darkCyan) : QAVModule(QString())
    {
        auto* w = new QWidget;
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, colour);
        w->setPalette(palette);
        setView(w);
    }
    QString moduleClassName() const override { return QStringLiteral("QuadLeaf"); }
    void setTag(int tag) override { m_tag = tag; }
    int tag() const override { return m_tag; }
    int m_tag = 0;
};

class QuadSplitModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QAVModule::registerModuleClass("QuadLeaf", [] { return new QuadLeaf; });
        QAVModule::registerModuleClass("QAVQuadSplitModule", [] { return new QAVQuadSplitModule; });
    }
    // A 500 x 400 split with a leaf in each quadrant, cross at (250, 200).
    static std::unique_ptr<QAVQuadSplitModule> fourModules()
    {
        auto module = std::make_unique<QAVQuadSplitModule>();
        module->quadSplitView()->resize(500, 400);
        const QColor colours[] = {Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow};
        for (int q = 0; q < 4; ++q)
            module->insertSubmodule(new QuadLeaf(colours[q]), q);
        module->quadSplitView()->setDividerPositions(QPointF(250, 200), QPointF(250, 200));
        return module;
    }
    static void drag(QWidget* w, const QPoint& from, const QPoint& to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), w->mapToGlobal(QPointF(from)), Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::LeftButton,
                            Qt::NoButton, {});
        QCoreApplication::sendEvent(w, &release);
    }
};

} // namespace

TEST_F(QuadSplitModuleTest, QuadrantsTakeTheirSubmodulesAndTags)
{
    auto module = fourModules();
    VEZIQuadSplitView* view = module->quadSplitView();
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(view->subviewInQuadrant(q), module->submoduleInQuadrant(q)->view());
        EXPECT_EQ(dynamic_cast<QuadLeaf*>(module->submoduleInQuadrant(q))->m_tag, q + 10);
    }
    EXPECT_EQ(view->frameOfQuadrant(3), QRectF(251, 201, 249, 199));

    // Index 4 or the occupant itself: nothing changes (the refused module stays the caller's).
    auto stray = std::make_unique<QuadLeaf>();
    module->insertSubmodule(stray.get(), 4);
    module->insertSubmodule(module->submoduleInQuadrant(1), 1);
    EXPECT_EQ(module->submodules().size(), 4);
    EXPECT_EQ(stray->supermodule(), nullptr);

    // A new module at an occupied index replaces the occupant.
    auto* replacement = new QuadLeaf;
    module->insertSubmodule(replacement, 2);
    EXPECT_EQ(module->submoduleInQuadrant(2), replacement);
    EXPECT_EQ(view->subviewInQuadrant(2), replacement->view());
    EXPECT_EQ(module->submodules().size(), 4);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(view->subviewInQuadrant(q), module->submoduleInQuadrant(q)->view()) << "the others stay " << q;

    // Removing a quadrant's module empties the quadrant.
    NorvModule* leaf = module->submoduleInQuadrant(3);
    std::unique_ptr<NorvModule> removed(leaf);
    module->removeSubmodule(leaf);
    EXPECT_EQ(view->stateOfQuadrant(3), 0);
}

TEST_F(QuadSplitModuleTest, PositionsAreSavedAndOnlyBothTogetherApplied)
{
    auto module = fourModules();
    QVariantMap content = module->contentConfigurationDictionary();
    EXPECT_EQ(content.value("PositionOne").toString(), "{250, 200}");
    EXPECT_EQ(content.value("PositionTwo").toString(), "{250, 200}");
    EXPECT_FALSE(content.contains("ZoomPositionOne"));

    module->takeContentConfigurationFromDictionary({{"PositionOne", "{100, 100}"}});
    QPointF p;
    module->quadSplitView()->getDividerPositions(&p, nullptr);
    EXPECT_EQ(p, QPointF(250, 200)) << "PositionOne alone is ignored";
    module->takeContentConfigurationFromDictionary({{"PositionOne", "{100, 100}"}, {"PositionTwo", "{300, 300}"}});
    module->quadSplitView()->getDividerPositions(&p, nullptr);
    EXPECT_EQ(p, QPointF(250, 200)) << "neither x nor y shared: ignored";
}

TEST_F(QuadSplitModuleTest, MaximisingTwiceRestoresTheLayout)
{
    auto module = fourModules();
    NorvModule* leaf = module->submoduleInQuadrant(1);
    module->maximizeSubmodule(leaf);
    EXPECT_TRUE(module->isSubmoduleMaximized(leaf));
    const QVariantMap content = module->contentConfigurationDictionary();
    EXPECT_EQ(content.value("ZoomPositionOne").toString(), "{250, 200}");
    module->maximizeSubmodule(leaf);
    EXPECT_FALSE(module->isSubmoduleMaximized(leaf));
    QPointF p, p2;
    module->quadSplitView()->getDividerPositions(&p, &p2);
    EXPECT_EQ(p, QPointF(250, 200));
    EXPECT_EQ(p2, QPointF(250, 200));
}

TEST_F(QuadSplitModuleTest, DraggedLayoutSurvivesAConfigurationRoundTrip)
{
    auto module = fourModules();
    VEZIQuadSplitView* view = module->quadSplitView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // A real mouse drag of the crossing through the window system.
    const QPoint crossing = view->toWidgetPoint(QPointF(250, 200)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, crossing);
    QTest::mouseMove(view, crossing + QPoint(-35, 25));
    QTest::mouseMove(view, crossing + QPoint(-70, 50));
    QTest::mouseRelease(view, Qt::LeftButton, {}, crossing + QPoint(-70, 50));
    QPointF p;
    view->getDividerPositions(&p, nullptr);
    ASSERT_EQ(p, QPointF(180, 150));
    const QVariantMap saved = module->configurationDictionary();
    EXPECT_EQ(saved.value("Submodules").toList().size(), 4);

    QTemporaryDir dir;
    const QImage shot = view->grab().toImage();
    ASSERT_TRUE(shot.save(QDir(dir.path()).filePath("quad.png")));
    EXPECT_NE(shot.pixelColor(10, 10), shot.pixelColor(490, 390)) << "the screenshot shows the quadrants";
    const QList<QColor> leaves = {QColor(Qt::darkRed), QColor(Qt::darkGreen), QColor(Qt::darkBlue),
                                  QColor(Qt::darkYellow)};
    EXPECT_TRUE(leaves.contains(shot.pixelColor(10, 10)) && leaves.contains(shot.pixelColor(490, 390)))
        << "the corners show the leaves' colours, the window is not blank";

    QAVQuadSplitModule rebuilt;
    rebuilt.quadSplitView()->resize(500, 400);
    rebuilt.applyConfigurationDictionary(saved);
    ASSERT_EQ(rebuilt.submodules().size(), 4);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(rebuilt.quadSplitView()->frameOfQuadrant(q), view->frameOfQuadrant(q)) << q;
}

TEST_F(QuadSplitModuleTest, OverlayHighlightsTheQuadrantUnderADragAndDropsIntoIt)
{
    auto module = fourModules();
    VEZIQuadSplitView* view = module->quadSplitView();
    VEZIQuadOverlayView* overlay = view->attachOverlayView();
    EXPECT_EQ(overlay->geometry(), view->rect());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the quadrants";

    // A synthetic tab drag: enters over quadrant 3, moves to quadrant 0, leaves the view.
    EXPECT_EQ(overlay->draggingEntered(QPointF(400, 300)), VEZIQuadOverlayView::kDragOperationMove);
    EXPECT_EQ(overlay->highlightQuadrant(), 3);
    EXPECT_EQ(overlay->draggingUpdated(QPointF(20, 20)), VEZIQuadOverlayView::kDragOperationMove);
    EXPECT_EQ(overlay->highlightQuadrant(), 0);
    EXPECT_EQ(overlay->draggingUpdated(QPointF(250, 20)), 0) << "on the divider";
    EXPECT_EQ(overlay->highlightQuadrant(), -1);

    // A tagged source may only go to its own quadrant while that is empty.
    EXPECT_FALSE(overlay->acceptsDragAtPoint(QPointF(400, 300), 13));
    EXPECT_TRUE(overlay->acceptsDragAtPoint(QPointF(400, 300), 0));

    auto* dragged = new QuadLeaf;
    EXPECT_FALSE(overlay->performDrop(QPointF(250, 20), dragged)) << "outside every destination";
    overlay->draggingEntered(QPointF(20, 20));
    EXPECT_TRUE(overlay->performDrop(QPointF(20, 20), dragged));
    EXPECT_EQ(dragged->supermodule(), module->submoduleInQuadrant(0));
    EXPECT_EQ(overlay->highlightQuadrant(), -1);
}

namespace {
class LimitedLeaf : public QuadLeaf {
public:
    explicit LimitedLeaf(QSize max) : m_max(max) {}
    QSize viewMaxSize() const override { return m_max; }
    QSize m_max;
};
} // namespace

TEST_F(QuadSplitModuleTest, LargestSizeComesFromTheQuadrantsAndTheFocusMarksItsQuadrant)
{
    auto module = std::make_unique<QAVQuadSplitModule>();
    module->quadSplitView()->resize(500, 400);
    const QSize maxima[] = {{300, 200}, {10000, 150}, {250, 10000}, {10000, 10000}};
    for (int q = 0; q < 4; ++q)
        module->insertSubmodule(new LimitedLeaf(maxima[q]), q);
    module->quadSplitView()->setDividerPositions(QPointF(250, 200), QPointF(250, 200));
    // Columns: left min(300, 250), right 10000; rows: bottom min(200, 150), top 10000; plus the dividers.
    EXPECT_EQ(module->viewMaxSize(), QSize(250 + 1 + 10000, 150 + 1 + 10000));

    VEZIQuadSplitView* view = module->quadSplitView();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    auto* field = new QLineEdit(module->submoduleInQuadrant(3)->view());
    field->show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }));
    EXPECT_EQ(view->keyQuadrant(), 3);
    field->clearFocus();
    EXPECT_EQ(view->keyQuadrant(), -1);
}
