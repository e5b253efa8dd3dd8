#include "Utilities/QAVViewAdditions.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace QAVAdditions;

namespace {

class RefusingView : public QWidget, public QAVDragHitTesting {
public:
    using QWidget::QWidget;
    QWidget* hitTestWithDraggingInfo(QPointF point, const QStringList&) override
    {
        return point.x() < 10 ? nullptr : this; // a dead strip along the left edge
    }
};

class CountingView : public QWidget, public QAVCursorRects {
public:
    void resetCursorRects() override { ++resets; }
    int resets = 0;
};

} // namespace

TEST(QAVViewAdditionsDrag, DeepestAcceptingViewUnderThePoint)
{
    QWidget window;
    window.resize(300, 200);
    auto* panel = new QWidget(&window); // takes files
    panel->setGeometry(0, 0, 200, 200);
    registerForDraggedTypes(panel, {"text/uri-list"});
    auto* under = new QWidget(panel); // takes text, covered in part by `over`
    under->setGeometry(10, 10, 100, 100);
    registerForDraggedTypes(under, {"text/plain"});
    auto* over = new RefusingView(panel); // created later: on top
    over->setGeometry(50, 50, 100, 100);
    registerForDraggedTypes(over, {"text/plain"});
    window.show();

    struct Case {
        QPointF point; // in the window
        QStringList types;
        QWidget* expected;
    };
    const Case cases[] = {
        {{20, 20}, {"text/plain"}, under},
        {{70, 70}, {"text/plain"}, over},          // the topmost child wins where both lie
        {{55, 70}, {"text/plain"}, under},         // the top one refines itself away: the next one answers
        {{160, 160}, {"text/uri-list"}, panel},    // the children do not take files
        {{140, 140}, {"text/plain"}, over},
        {{250, 100}, {"text/plain"}, nullptr},     // outside every view that takes anything
        {{20, 20}, {"application/x-other"}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTestForDrag(&window, c.point, c.types), c.expected) << c.point.x() << "," << c.point.y();
    // A child is given points in its parent's coordinates; a hidden view takes nothing.
    EXPECT_EQ(hitTestForDrag(under, {30, 30}, {"text/plain"}), under);
    EXPECT_EQ(hitTestForDrag(under, {5, 5}, {"text/plain"}), nullptr);
    over->hide();
    EXPECT_EQ(hitTestForDrag(&window, {70, 70}, {"text/plain"}), under);
}

TEST(QAVViewAdditionsCursor, RequestsAreCoalescedUntilTheLoopTurns)
{
    CountingView view;
    invalidateCursorRects(&view); // not shown: no rebuild
    QCoreApplication::processEvents();
    EXPECT_EQ(view.resets, 0);
    view.show();
    for (int i = 0; i < 5; ++i)
        invalidateCursorRects(&view);
    EXPECT_EQ(view.resets, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.resets, 1);
    invalidateCursorRects(&view);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.resets, 2);
}

TEST(QAVViewAdditionsActivation, SharedSetAndKeyOnlyIfNeeded)
{
    auto a = std::make_unique<QWidget>();
    QWidget b;
    setWantsWindowToBecomeKey(a.get(), false);
    setWantsWindowToBecomeKey(&b, false);
    setWantsWindowToBecomeKey(&b, false);
    EXPECT_EQ(viewsNotBecomingKeyCount(), 2);
    EXPECT_FALSE(wantsWindowToBecomeKey(a.get()));
    a.reset(); // a view that goes away leaves the set
    EXPECT_EQ(viewsNotBecomingKeyCount(), 1);
    setWantsWindowToBecomeKey(&b, true);
    EXPECT_EQ(viewsNotBecomingKeyCount(), 0);
    EXPECT_TRUE(wantsWindowToBecomeKey(&b));

    QTableView table;
    EXPECT_FALSE(tableHeaderAcceptsFirstMouse(table.horizontalHeader()));
    setBecomesKeyOnlyIfNeeded(&table, true);
    EXPECT_TRUE(becomesKeyOnlyIfNeeded(&table));
    EXPECT_TRUE(table.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(tableHeaderAcceptsFirstMouse(table.horizontalHeader()));
}

TEST(QAVViewAdditionsGeometry, IntegralRectanglesOnlyInTransformedViews)
{
    const QRectF r(0.3, 0.3, 1.0, 1.0);
    // Translated only, or empty: unchanged.
    EXPECT_EQ(integralCenterScanRect(QTransform::fromTranslate(5.5, 2.25), r), r);
    EXPECT_EQ(roundIntegralCenterScanRect(QTransform::fromTranslate(5.5, 2.25), r), r);
    EXPECT_EQ(integralCenterScanRect(QTransform::fromScale(2, 2), QRectF(1, 1, 0, 3)), QRectF(1, 1, 0, 3));
    // Scaled by 2: (0.6, 0.6)-(2.6, 2.6) in the window.
    EXPECT_EQ(integralCenterScanRect(QTransform::fromScale(2, 2), r), QRectF(0, 0, 1.5, 1.5));
    EXPECT_EQ(roundIntegralCenterScanRect(QTransform::fromScale(2, 2), r), QRectF(0.5, 0.5, 1.0, 1.0));
    // Rotated a quarter turn: the window rectangle is made whole and mapped back.
    QTransform quarter;
    quarter.rotate(90);
    const QRectF back = integralCenterScanRect(quarter, r);
    const QRectF inWindow = quarter.mapRect(back);
    EXPECT_DOUBLE_EQ(inWindow.left(), std::floor(inWindow.left()));
    EXPECT_DOUBLE_EQ(inWindow.bottom(), std::ceil(inWindow.bottom()));
    EXPECT_TRUE(back.contains(r));
}

namespace {
// Intro, Chapters (Chapter 1, Chapter 2), Credits, Extras (Trailer)
struct Outline {
    Outline()
    {
        for (const char* name : {"Intro", "Chapters", "Credits", "Extras"})
            model.appendRow(new QStandardItem(QString::fromLatin1(name)));
        model.item(1)->appendRow(new QStandardItem(QStringLiteral("Chapter 1")));
        model.item(1)->appendRow(new QStandardItem(QStringLiteral("Chapter 2")));
        model.item(3)->appendRow(new QStandardItem(QStringLiteral("Trailer")));
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    QModelIndex at(int row, int child = -1) const
    {
        const QModelIndex top = model.index(row, 0);
        return child < 0 ? top : model.index(child, 0, top);
    }
    QString name(const QModelIndex& index) const { return index.data().toString(); }
    QStandardItemModel model;
    QTreeView view;
};
} // namespace

TEST(QAVViewAdditionsOutline, SelectingOnlyShownItems)
{
    Outline o;
    o.view.expand(o.at(1));
    selectItems(&o.view, {o.at(1, 0), o.at(3, 0), o.at(2)}, false); // Trailer's parent is collapsed
    EXPECT_EQ(o.view.selectionModel()->selectedRows().size(), 2);
    EXPECT_FALSE(o.view.selectionModel()->isSelected(o.at(3, 0)));
    selectItems(&o.view, {o.at(0)}, true);
    EXPECT_EQ(o.view.selectionModel()->selectedRows().size(), 3);
    selectItems(&o.view, {o.at(0)}, false);
    EXPECT_EQ(o.view.selectionModel()->selectedRows().size(), 1);
}

TEST(QAVViewAdditionsOutline, ItemToSelectAfterDeletingTheSelection)
{
    Outline o;
    o.view.expand(o.at(1)); // shown: Intro, Chapters, Chapter 1, Chapter 2, Credits, Extras
    const auto noCredits = [&](const QModelIndex& i) { return o.name(i) != "Credits"; };
    struct Case {
        QModelIndexList selected;
        bool withDelegate;
        QString expected; // empty: none
    };
    const Case cases[] = {
        {{}, false, ""},
        {{o.at(1, 0)}, false, "Chapter 2"},
        {{o.at(1, 1)}, false, "Credits"},
        {{o.at(1, 1)}, true, "Chapter 1"},        // the next row is refused: go up
        {{o.at(1, 0), o.at(1, 1)}, true, "Chapters"},
        {{o.at(3)}, false, "Credits"},            // the last row: the nearest free row above
        {{o.at(3)}, true, "Chapter 2"},
        {{o.at(0), o.at(1), o.at(1, 0), o.at(1, 1), o.at(2), o.at(3)}, false, ""},
    };
    for (const Case& c : cases) {
        o.view.clearSelection();
        selectItems(&o.view, c.selected, false);
        const QModelIndex next = itemToSelectAfterDeletingSelection(&o.view, c.withDelegate ? noCredits : ShouldSelectItem());
        EXPECT_EQ(next.isValid() ? o.name(next) : QString(), c.expected) << c.selected.size() << c.withDelegate;
    }
}

TEST(QAVViewAdditionsOutline, ExpandToRootStopsAtTheFirstExpandedAncestor)
{
    QStandardItemModel model;
    auto* a = new QStandardItem(QStringLiteral("a"));
    auto* b = new QStandardItem(QStringLiteral("b"));
    auto* c = new QStandardItem(QStringLiteral("c"));
    auto* d = new QStandardItem(QStringLiteral("d"));
    model.appendRow(a);
    a->appendRow(b);
    b->appendRow(c);
    c->appendRow(d);
    QTreeView view;
    view.setModel(&model);
    expandItemToRoot(&view, d->index());
    EXPECT_TRUE(view.isExpanded(a->index()) && view.isExpanded(b->index()) && view.isExpanded(c->index()));
    EXPECT_TRUE(isItemShown(&view, d->index()));
    // With b expanded and a collapsed, only c is opened: the walk stops at b.
    view.collapseAll();
    view.expand(b->index());
    expandItemToRoot(&view, d->index());
    EXPECT_TRUE(view.isExpanded(c->index()));
    EXPECT_FALSE(view.isExpanded(a->index()));
    EXPECT_FALSE(isItemShown(&view, d->index()));
}

namespace {
class Delegate : public QAVAttentionDelegate {
public:
    void setBouncyBouncy(bool flag) override { bouncy = flag; }
    bool doBouncyBouncy() const override { return bouncy; }
    bool bouncy = false;
};
} // namespace

TEST(QAVViewAdditionsApplication, AttentionOnlyWhenTheDelegateAllows)
{
    QWidget window;
    window.winId(); // a window of the window system, never shown: the application is not active
    EXPECT_EQ(Glaze::requestUserAttention(&window), 0); // no delegate
    Delegate delegate;
    Glaze::setAttentionDelegate(&delegate);
    EXPECT_EQ(Glaze::requestUserAttention(&window), 0);
    Glaze::doBouncyBouncy(true);
    EXPECT_TRUE(delegate.bouncy);
    EXPECT_EQ(Glaze::requestUserAttention(&window), 1);
    EXPECT_EQ(Glaze::requestUserAttention(nullptr), 0);
    Glaze::setAttentionDelegate(nullptr);
}

TEST(QAVViewAdditionsControls, ToolbarButtonsAndPanels)
{
    QToolBar toolbar;
    QAction* first = toolbar.addAction(QStringLiteral("Build"));
    first->setObjectName(QStringLiteral("Build"));
    QAction* second = toolbar.addAction(QStringLiteral("Build again"));
    second->setObjectName(QStringLiteral("Build"));
    EXPECT_EQ(itemForIdentifier(&toolbar, QStringLiteral("Build")), first);
    EXPECT_EQ(itemForIdentifier(&toolbar, QStringLiteral("Burn")), nullptr);

    QPushButton button(QStringLiteral("Theme"));
    QPixmap swatch(8, 8);
    swatch.fill(Qt::red);
    setThemeImageSource(&button, QIcon(swatch));
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_FALSE(button.icon().isNull());

    QFileDialog panel;
    compatibleIncludeNewFolderButton(&panel, false);
    EXPECT_TRUE(panel.testOption(QFileDialog::ReadOnly));
    compatibleSetRequiredFileTypes(&panel, {"mpg", "m2v"});
    EXPECT_EQ(panel.nameFilters(), QStringList{"*.mpg *.m2v"});
}

TEST(QAVViewAdditionsDrawing, TextIsCutAtTheGivenWidth)
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawAtPoint(&painter, QStringLiteral("A rather long menu title that cannot fit"), {10, 5}, {80, 30},
                    TextAttributes{QFont(), QColor(Qt::black)});
    }
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            (x >= 10 && x < 90 && y >= 5 && y < 35 ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}
