// The number formatter, Roman-only fields, the split view's dividers and the cells.
#include "Controls/QAVDrawerViews.h"
#include "Controls/QAVSplitView.h"
#include "Controls/RomanOnlyTextField.h"
#include "Controls/VEZICells.h"
#include "Controls/VEZINumberFormatter.h"
#include "Controls/VEZISmallControls.h"

#include "Glaze/Glaze.h"
#include "Modules/QAVModule.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(VEZINumberFormatter, FiltersWhatIsTyped)
{
    struct Case {
        bool decimalOnly;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {true, "", true},    {true, "0", false},    {true, "05", false}, {true, "15", true},
        {true, "1.5", false}, {true, "1a", false},  {true, "907", true},
        {false, ".5", false}, {false, "0.5", true}, {false, "0", true},  {false, "1..2", true},
        {false, "1,5", false}, {false, "", true},
    };
    VEZINumberFormatter formatter;
    EXPECT_TRUE(formatter.decimalOnly()) << "decimal-only from the start";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.decimalOnly ? " decimal-only" : ""));
        formatter.setDecimalOnly(c.decimalOnly);
        const uint64_t beeps = Glaze::beepCount();
        QString replacement = QStringLiteral("kept");
        EXPECT_EQ(formatter.isPartialStringValid(c.text, &replacement), c.valid);
        EXPECT_EQ(Glaze::beepCount() - beeps, c.valid ? 0u : 1u);
        EXPECT_EQ(replacement.isNull(), !c.valid);
        QString input = c.text;
        int pos = 0;
        EXPECT_EQ(formatter.validate(input, pos), c.valid ? QValidator::Acceptable : QValidator::Invalid);
    }

    // In a field, refused keystrokes never reach the text.
    QLineEdit field;
    field.setValidator(&formatter);
    formatter.setDecimalOnly(true);
    QTest::keyClicks(&field, "0512");
    EXPECT_EQ(field.text(), "512");
    field.setValidator(nullptr);
}

TEST(RomanOnlyTextField, TakesOnlyRomanText)
{
    RomanOnlyTextField field;
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhLatinOnly);
    for (const char* roman : {"Movie 01.mov", "Café crème", "a-b_c (2)", ""})
        EXPECT_TRUE(RomanOnlyValidator::isRoman(QString::fromUtf8(roman))) << roman;
    for (const char* other : {"Привет", "日本語", "abc\xce\xb1", "x\xf0\x90\x90\x80"})
        EXPECT_FALSE(RomanOnlyValidator::isRoman(QString::fromUtf8(other))) << other;
    field.insert(QStringLiteral("Track"));
    field.insert(QString::fromUtf8("日本"));
    EXPECT_EQ(field.text(), "Track");
}

TEST(QAVSplitView, PaintsADividerAsFiveBands)
{
    QAVSplitView split(Qt::Vertical); // stacked panes: one horizontal divider
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(200, 209);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    EXPECT_EQ(split.dividerThickness(), 9);
    QSplitterHandle* divider = split.handle(1);
    ASSERT_NE(divider, nullptr);
    ASSERT_EQ(divider->height(), 9);

    const QImage shot = split.grab().toImage();
    ASSERT_TRUE(shot.save(QDir::temp().filePath("vantaro-split-divider.png")));
    const int top = divider->y();
    const int x = split.width() / 2;
    const QColor dark = QAVSplitView::darkEdgeColor(), light = QAVSplitView::lightEdgeColor();
    const QColor pane = Glaze::darkWindowBackgroundColor();
    const QColor expected[9] = {dark, light, pane, pane, pane, pane, pane, light, dark};
    int paneRows = 0;
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        const QColor seen = shot.pixelColor(x, top + row);
        EXPECT_EQ(seen.rgb(), expected[row].rgb());
        paneRows += seen.rgb() == pane.rgb();
        // Every pixel of the row is the same colour across the divider's length.
        EXPECT_EQ(shot.pixelColor(1, top + row).rgb(), seen.rgb());
        EXPECT_EQ(shot.pixelColor(split.width() - 2, top + row).rgb(), seen.rgb());
    }
    EXPECT_EQ(paneRows, 5);
}

TEST(VEZIImageAboveTextCell, AddsTheImageAndSixPointsToTheHeight)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Main Menu")));
    const QModelIndex index = model.index(0, 0);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 80);
    QStyledItemDelegate plain;
    VEZIImageAboveTextCell cell;
    const QSize base = plain.sizeHint(option, index);
    EXPECT_EQ(cell.sizeHint(option, index).height(), base.height() + 6) << "without an image";

    QPixmap image(20, 32);
    image.fill(Qt::red);
    cell.setImage(image);
    EXPECT_EQ(cell.sizeHint(option, index).height(), base.height() + 38);
    EXPECT_EQ(cell.sizeHint(option, index).width(), base.width());

    const QRect frame(10, 20, 120, 80);
    const QRect strip = cell.imageStripRect(frame);
    EXPECT_EQ(strip, QRect(10, 20, 120, 38));
    EXPECT_EQ(cell.textRect(frame), QRect(10, 58, 120, 42));
    EXPECT_EQ(cell.imageRect(strip, Qt::AlignLeft), QRect(13, 23, 20, 32));
    EXPECT_EQ(cell.imageRect(strip, Qt::AlignRight), QRect(10 + 120 - 20 - 3, 23, 20, 32));
    EXPECT_EQ(cell.imageRect(strip, Qt::AlignHCenter), QRect(10 + 50, 23, 20, 32));

    // Drawn: the image above, the text below it.
    QImage canvas(120, 80, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        QStyleOptionViewItem draw;
        draw.rect = QRect(0, 0, 120, 80);
        draw.displayAlignment = Qt::AlignLeft;
        draw.palette.setColor(QPalette::Text, Qt::black);
        cell.paint(&painter, draw, index);
    }
    EXPECT_EQ(canvas.pixelColor(3 + 10, 3 + 16).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(canvas.pixelColor(60, 1).rgb(), QColor(Qt::white).rgb());
}

TEST(QAVTextFieldCell, CentresOneLineOfTheNinePointFont)
{
    const QFont font = QAVTextFieldCell::cellFont();
    EXPECT_EQ(font.pointSizeF(), 9.0);
    const QFontMetrics metrics(font);
    const QRect title = QAVTextFieldCell::titleRectForBounds(QRect(0, 0, 100, 40), font);
    EXPECT_EQ(title.width(), 100);
    EXPECT_EQ(title.height(), metrics.ascent() + metrics.descent());
    EXPECT_LE(std::abs(title.top() - (40 - title.bottom() - 1)), 1);
}

TEST(VEZIScrubbingProSlider, ReportsThePressAndEveryDragStep)
{
    VEZIScrubbingProSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(200, 24);
    QList<int> values;
    slider.setAction([&](int v) { values << v; });
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    slider.setSliderDown(true);
    slider.setSliderPosition(30);
    slider.setSliderPosition(60);
    slider.setSliderDown(false);
    EXPECT_EQ(values, (QList<int>{0, 30, 60}));
}

// An editor whose view is the drawer view; it counts the inspect requests that reach it.
class DrawerEditor : public QAVModule {
public:
    DrawerEditor() : QAVModule(QString())
    {
        drawer = new QAVInspectableDrawerView;
        drawer->setMinimumSize(400, 200);
        setView(drawer);
        registerAction(QAVInspectableDrawerView::kInspectAction, [this](QObject*) { ++inspected; });
    }
    QString moduleClassName() const override { return QStringLiteral("DrawerEditor"); }
    QAVInspectableDrawerView* drawer;
    int inspected = 0;
};

TEST(QAVInspectableDrawerView, ADocumentClickInspectsAndTheAffordanceToggles)
{
    DrawerEditor editor;
    NorvWindowController window(&editor);
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    QAVInspectableDrawerView* view = editor.drawer;
    view->resize(400, 200);
    view->repaint(); // the affordance is where it was last drawn
    QRectF document, drawer, divider;
    view->getDocumentRect(&document, &drawer, &divider);
    ASSERT_EQ(document, QRectF(0, 0, 400, 152)) << "the strip of the drawer view runs along the bottom";
    ASSERT_EQ(drawer, QRectF(0, 152, 400, 33));
    ASSERT_EQ(divider, QRectF(0, 185, 400, 15));
    const QRect affordance = view->toWidget(view->affordanceRect());
    ASSERT_GT(affordance.width(), 0);

    QTest::mouseClick(view, Qt::LeftButton, {}, document.center().toPoint());
    EXPECT_EQ(editor.inspected, 1);
    QTest::mouseClick(view, Qt::LeftButton, {}, drawer.center().toPoint());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, int(divider.center().y())));
    EXPECT_EQ(editor.inspected, 1) << "clicks in the drawer or on the divider inspect nothing";
    EXPECT_EQ(view->drawerState(), QAVDrawerView::kOpen);

    QTest::mouseClick(view, Qt::LeftButton, {}, affordance.center());
    EXPECT_EQ(view->drawerState(), QAVDrawerView::kClosed);
    EXPECT_TRUE(view->drawerRect().isNull());
    EXPECT_EQ(editor.inspected, 1);
    // Pressed on the affordance and dragged into the document: no toggle, an inspection.
    QTest::mousePress(view, Qt::LeftButton, {}, affordance.center());
    QTest::mouseMove(view, QPoint(10, 10));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(view->drawerState(), QAVDrawerView::kClosed);
    EXPECT_EQ(editor.inspected, 2);
    // Dragged off and back again: the drawer opens and nothing is inspected.
    QTest::mousePress(view, Qt::LeftButton, {}, affordance.center());
    QTest::mouseMove(view, QPoint(10, 10));
    QTest::mouseMove(view, affordance.center());
    QTest::mouseRelease(view, Qt::LeftButton, {}, affordance.center());
    EXPECT_EQ(view->drawerState(), QAVDrawerView::kOpen);
    EXPECT_EQ(editor.inspected, 2);
}

} // namespace
