#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDProviderFormatter.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"
#include "UITestSupport.h"

#include "../../DataObjects/DataObjectTestSupport.h"
#include "DataObjects/DVDChoiceList.h"

#include <QApplication>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int k = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void pressReturn(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
}

TEST(DVDTimecodeTextField, TypedTimecodeBecomesTheValue)
{
    DVDTimecodeTextField field;
    field.setTimecodeFormat(kTimeCode25);
    field.show();
    field.setFocus();
    EXPECT_EQ(field.text(), "00:00:00:00");

    struct Case {
        const char* typed;
        const char* shown;
        uint64_t frames;
    } const cases[] = {
        {"1:2:3:4", "01:02:03:04", (3723 * 25 + 4)},
        {"1x2", "00:00:00:12", 12}, // the letter is refused while typing
        {"10:", "00:00:10:00", 250},
        {"1::2", "00:01:00:02", 1502},
        {"1220", "00:00:12:20", 12 * 25 + 20},
        {"1+2", "00:00:00:12", 12}, // a sign after the first character is refused
    };
    for (const Case& c : cases) {
        field.clear();
        type(&field, QString::fromLatin1(c.typed));
        pressReturn(&field);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(field.scrTime(), c.frames * 1080000) << c.typed;
    }
    // A relative entry from the value shown.
    field.setFromSCR(25 * 1080000);
    field.clear();
    type(&field, QStringLiteral("+10"));
    pressReturn(&field);
    EXPECT_EQ(field.text(), "00:00:01:10");

    // Another format shows the same time anew; the same format changes nothing.
    field.setTimecodeFormat(kTimeCode2997);
    EXPECT_EQ(field.text(), "00:00:01:12"); // 35 frames at 25 fps last 1.4 s: 1 s and 12 frames at 29.97
    EXPECT_EQ(field.scrTime(), 35u * 1080000);
    EXPECT_EQ(field.getTimecodeFormat(), kTimeCode2997);
    field.setOffsetSCR(DVDTimecode(kTimeCode2997, 1, 0, 0, 0).getSCR());
    EXPECT_EQ(field.text(), "01:00:01:12");
    field.setObjectValue(QStringLiteral("not a number"));
    EXPECT_EQ(field.scrTime(), 0u);
}

TEST(DVDProviderFormatter, FieldTurnsBlanksIntoUnderscoresAndShowsCapitals)
{
    Glaze::TextField field;
    field.setFormatter(std::make_unique<DVDProviderFormatter>());
    field.show();
    type(&field, QStringLiteral("my disc-1."));
    EXPECT_EQ(field.text(), "my_disc1");
    field.clear();
    field.insert(QStringLiteral("a b c")); // pasted at once: every blank
    EXPECT_EQ(field.text(), "a_b_c");
    pressReturn(&field);
    EXPECT_EQ(field.objectValue().toString(), "a_b_c");
    EXPECT_EQ(field.text(), "A_B_C");
    field.setText(QString(32, u'X'));
    type(&field, QStringLiteral("Y"));
    EXPECT_EQ(field.text().size(), 32);
}

// One window with every widget on a small test model; saved as a picture when asked.
TEST(SharedWidgets, GalleryWindow)
{
    ProjectFixture f;
    auto item = f.addItem("Button 1");
    item->addSingleChoiceInspPropertyNr(
        354, 2, DVDConstChoiceList_Short::createTempChoiceListForTextPos()); // "TextPosition"

    QWidget window;
    window.setWindowTitle(QStringLiteral("Shared widgets"));
    window.setPalette(Glaze::darkPalette());
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    auto* views = new QHBoxLayout;

    QStandardItemModel tree;
    tree.setHorizontalHeaderLabels({"Name", "Duration"});
    for (const char* track : {"Main Menu", "Feature", "Extras"}) {
        auto* parent = new QStandardItem(QString::fromLatin1(track));
        for (int i = 1; i <= 2; ++i)
            parent->appendRow({new QStandardItem(QStringLiteral("Chapter %1").arg(i)),
                               new QStandardItem(QStringLiteral("00:0%1:00:00").arg(i))});
        tree.appendRow({parent, new QStandardItem(QStringLiteral("00:12:00:00"))});
    }
    auto* outline = new NorvExtendedOutlineView;
    outline->setModel(&tree);
    outline->expandAll();
    outline->setMinRowHeight(20);
    outline->header()->setStretchLastSection(false);
    outline->setConfigurationFromArray({"Name", 190, "Duration", 110});
    outline->selectRows({2}, false, false);
    views->addWidget(outline);

    QStandardItemModel rows(4, 3);
    rows.setHorizontalHeaderLabels({"Stream", "Language", "Format"});
    const char* cells[4][3] = {{"Audio 1", "English", "AC-3"}, {"Audio 2", "German", "PCM"},
                               {"Subtitle 1", "English", "Bitmap"}, {"Subtitle 2", "French", "Bitmap"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            rows.setItem(r, c, new QStandardItem(QString::fromLatin1(cells[r][c])));
    auto* table = new NorvExtendedTableView;
    table->setModel(&rows);
    table->setFont(NorvExtendedTableView::defaultTableFont());
    table->selectRow(1);
    views->addWidget(table);
    layout->addLayout(views);

    auto* form = new QFormLayout;
    auto* popup = new DVDPopupButton;
    popup->setParentID(item->getID(), 354, f.project.get());
    form->addRow(QStringLiteral("Text position:"), popup);
    auto* timecode = new DVDTimecodeTextField;
    timecode->setFromSCR(DVDTimecode(kTimeCode2997Drop, 1, 2, 3, 4).getSCR());
    form->addRow(QStringLiteral("Start:"), timecode);
    auto* provider = new Glaze::TextField;
    provider->setFormatter(std::make_unique<DVDProviderFormatter>());
    provider->setObjectValue(QStringLiteral("vantaro_demo"));
    form->addRow(QStringLiteral("Provider ID:"), provider);
    layout->addLayout(form);

    window.resize(720, 360);
    window.show();
    turnEventLoop();
    EXPECT_EQ(popup->title(), "Right");
    EXPECT_EQ(timecode->text(), "01:02:03;04");
    EXPECT_EQ(provider->text(), "VANTARO_DEMO");
    EXPECT_EQ(outline->rowHeight(), 20);
    if (const QString dir = qEnvironmentVariable("VANTARO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(window.grab().save(dir + QStringLiteral("/widgets.png")));
        popup->refreshMenu();
        popup->menu()->popup(popup->mapToGlobal(QPoint(0, popup->height())));
        turnEventLoop();
        EXPECT_TRUE(popup->menu()->grab().save(dir + QStringLiteral("/popup-menu.png")));
        popup->menu()->hide();
    }
}

} // namespace
