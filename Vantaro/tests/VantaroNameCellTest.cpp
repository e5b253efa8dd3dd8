// The icon-and-text cell in the program's own views: the assets bin's name column and the project
// outline draw each row's icon on the row's bottom edge, 3 points in from the cell's left edge, and
// open the name field right of it.

#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "Controls/ImageAndTextCell.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace {

class ProgramNameCell : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }

    // The cell of the row is the icon-and-text cell; every opaque pixel of the row's icon is on
    // screen where the cell puts it; and, for a row that may be renamed, the name field opens right
    // of the icon and its gap. Counts the rows whose name field was looked at in edited.
    static void expectIconLeftOfText(QTreeView* view, const QModelIndex& index, int& edited)
    {
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        programRunUntilIdle();
        ASSERT_NE(dynamic_cast<ImageAndTextCell*>(view->itemDelegateForIndex(index)), nullptr);
        const QImage icon = index.data(Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(16, 16));
        const QRect cell = view->visualRect(index);
        ASSERT_GE(cell.height(), 16);
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_GT(shot.width(), cell.x() + 19);
        const QPoint origin(cell.x() + 3, cell.y() + cell.height() - 16);
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb want = icon.pixel(x, y);
                if (qAlpha(want) != 255)
                    continue;
                ++opaque;
                ASSERT_EQ(shot.pixel(origin + QPoint(x, y)), want)
                    << "icon pixel " << x << "," << y << " of the row at " << cell.x() << "," << cell.y();
            }
        EXPECT_GT(opaque, 16) << "the icon has a body to look for";

        if (!(index.flags() & Qt::ItemIsEditable))
            return;
        ++edited;
        view->edit(index);
        programRunUntilIdle();
        QLineEdit* field = nullptr;
        for (QLineEdit* f : view->viewport()->findChildren<QLineEdit*>())
            if (f->isVisible())
                field = f;
        ASSERT_NE(field, nullptr) << "the name opens for editing";
        EXPECT_EQ(field->geometry().x(), cell.x() + 19) << "the name field keeps clear of the icon";
        EXPECT_EQ(field->text(), index.data(Qt::EditRole).toString());
        QTest::keyClick(field, Qt::Key_Escape);
        programRunUntilIdle();
    }
};

TEST_F(ProgramNameCell, TheBinsNameColumnDrawsTheAssetsIconLeftOfItsName)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    const QString file = home.filePath(QStringLiteral("Still.png"));
    ASSERT_TRUE(picture.save(file));
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    bin->importFiles({file}, 0);
    bin->runScheduledImport();
    programRunUntilIdle();
    ASSERT_EQ(bin->lastImportedObjects().size(), 1);
    VEZIBinOutlineView* view = bin->outlineView();
    ASSERT_TRUE(programWaitFor([&] { return view->isVisible(); }));
    const int name = int(bin->shownColumns().indexOf(QAVNameColumnIdentifier));
    ASSERT_GE(name, 0);
    const DVDOID still = bin->lastImportedObjects().first();
    int edited = 0;
    ASSERT_NO_FATAL_FAILURE(expectIconLeftOfText(view, bin->indexForOID(still).siblingAtColumn(name), edited));
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(dynamic_cast<ImageAndTextCell*>(view->itemDelegateForColumn(name == 0 ? 1 : 0)), nullptr)
        << "only the name column takes the cell";
}

TEST_F(ProgramNameCell, TheProjectOutlineDrawsEachItemsIconLeftOfItsName)
{
    auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
    ASSERT_NE(outline, nullptr);
    VEZIProjectHierarchyModule* hierarchy = outline->hierarchyModule();
    ASSERT_NE(hierarchy, nullptr);
    NorvExtendedOutlineView* view = hierarchy->outlineView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return view->isVisible(); }));
    // Every row of the outline's first two levels that shows an icon: rows at the top and indented ones.
    view->expandToDepth(0);
    programRunUntilIdle();
    QAbstractItemModel* model = view->model();
    int edited = 0;
    int rows = 0;
    int indented = 0;
    for (int top = 0; top < model->rowCount(); ++top) {
        const QModelIndex parent = model->index(top, 0);
        QList<QModelIndex> checked{parent};
        for (int row = 0; row < model->rowCount(parent); ++row)
            checked.append(model->index(row, 0, parent));
        for (const QModelIndex& index : checked) {
            if (index.data(Qt::DecorationRole).isNull())
                continue;
            ++rows;
            indented += index.parent().isValid();
            ASSERT_NO_FATAL_FAILURE(expectIconLeftOfText(view, index, edited));
        }
    }
    EXPECT_GT(indented, 0) << "an indented row was looked at";
    EXPECT_GT(rows, indented);
    EXPECT_GT(edited, 0) << "some row of the outline may be renamed";
}

} // namespace
