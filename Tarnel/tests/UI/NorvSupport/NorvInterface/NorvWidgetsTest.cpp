#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvAssertionHandler.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"
#include "NorvSupport/NorvInterface/NorvStatusView.h"
#include "NorvSupport/NorvInterface/NorvToolbar.h"
#include "NorvSupport/NorvInterface/NorvTypeToSelect.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "UITestSupport.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QStringList observe(const QStringList& names, std::vector<Platform::ObserverToken>& tokens, QStringList& seen)
{
    for (const QString& name : names)
        tokens.push_back(Platform::NotificationCenter::defaultCenter().addObserver(
            nullptr, name, nullptr, [&seen](const Platform::Notification& n) { seen << n.name; }));
    return seen;
}

void stopObserving(std::vector<Platform::ObserverToken>& tokens)
{
    tokens.clear();
}

TEST(NorvToolbar, DisplayModesAndCustomisationNotifications)
{
    NorvToolbar toolbar(QStringLiteral("MainToolbar"));
    EXPECT_EQ(toolbar.displayMode(), NorvToolbar::DisplayModeIconOnly);
    EXPECT_EQ(toolbar.toolButtonStyle(), Qt::ToolButtonIconOnly);

    QStringList seen;
    std::vector<Platform::ObserverToken> tokens;
    int newMode = -1;
    tokens.push_back(Platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, NorvToolbarDisplayModeWillChangeNotification, &toolbar,
        [&](const Platform::Notification& n) { newMode = n.userInfo.value(QStringLiteral("NewDisplayMode")).toInt(); }));
    observe({NorvToolbarDisplayModeDidChangeNotification, NorvToolbarDidTryToCustomizeWhileDisabledNotification,
             NorvToolbarDidCustomizeNotification},
            tokens, seen);
    toolbar.setDisplayMode(NorvToolbar::DisplayModeLabelOnly);
    toolbar.setDisplayMode(NorvToolbar::DisplayModeLabelOnly); // no change: no notification
    EXPECT_EQ(newMode, 3);
    EXPECT_EQ(toolbar.toolButtonStyle(), Qt::ToolButtonTextOnly);

    QAction* save = toolbar.addAction(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("SaveItem"));
    EXPECT_EQ(toolbar.itemWithIdentifier(QStringLiteral("SaveItem")), save);
    EXPECT_EQ(toolbar.itemWithIdentifier(QStringLiteral("Nope")), nullptr);

    toolbar.setCustomizationDisabled(true);
    toolbar.runCustomizationPalette();
    EXPECT_FALSE(toolbar.customizationPaletteIsRunning());
    toolbar.setCustomizationDisabled(false);
    toolbar.runCustomizationPalette();
    EXPECT_TRUE(toolbar.customizationPaletteIsRunning());
    turnEventLoop();
    QWidget* palette = QApplication::activeModalWidget();
    if (!palette)
        palette = toolbar.findChild<QDialog*>();
    ASSERT_NE(palette, nullptr);
    palette->close();
    turnEventLoop();
    EXPECT_FALSE(toolbar.customizationPaletteIsRunning());
    stopObserving(tokens);
    EXPECT_EQ(seen, (QStringList{NorvToolbarDisplayModeDidChangeNotification,
                                 NorvToolbarDidTryToCustomizeWhileDisabledNotification,
                                 NorvToolbarDidCustomizeNotification}));
}

TEST(NorvToolbar, TintAndPopupItemMenuForm)
{
    EXPECT_EQ(_NorvTintedColor(QColor(0, 0, 0), std::nullopt), QColor(0, 0, 0));
    const QColor half = _NorvTintedColor(QColor(0, 0, 0), QColor(255, 255, 255, 128));
    EXPECT_NEAR(half.redF(), 128.0 / 255.0, 0.01);
    EXPECT_EQ(half.alpha(), 255);

    NorvToolbarPopupItem item(QStringLiteral("Zoom"), QStringLiteral("Zoom"), QStringLiteral("Zoom level"), QString());
    item.popupButton()->addItems({QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("200%")});
    item.popupButton()->setCurrentIndex(1);
    QMenu* menu = item.rebuildMenuFormRepresentationForDisplayMode(NorvToolbar::DisplayModeLabelOnly);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Zoom: 100%"));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[2]->data().toInt(), 2);
    int triggered = 0;
    QObject::connect(&item, &QAction::triggered, [&] { ++triggered; });
    menu->actions()[2]->trigger();
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(item.popupButton()->currentIndex(), 2);
    EXPECT_EQ(item.rebuildMenuFormRepresentationForDisplayMode(NorvToolbar::DisplayModeIconOnly)->title(),
              QStringLiteral("Zoom"));

    NorvToolbarPopupItem formatted(QStringLiteral("Z"), QStringLiteral("Zoom"), QString(), QStringLiteral("View at %@"));
    formatted.popupButton()->addItem(QStringLiteral("Fit"));
    EXPECT_EQ(formatted.rebuildMenuFormRepresentationForDisplayMode(3)->title(), QStringLiteral("View at Fit"));
}

TEST(NorvStatusView, PrioritiesProgressAndAutomaticClear)
{
    NorvStatusView status;
    status.resize(600, 22);
    status.setStatusString(QStringLiteral("Encoding"), 50, 20);
    EXPECT_TRUE(status.isShowingProgress());
    EXPECT_EQ(status.progressIndicator()->value(), 50);
    status.setStatusString(QStringLiteral("Lower"), 70, 10); // below the current priority: nothing
    EXPECT_EQ(status.statusString(), QStringLiteral("Encoding"));
    EXPECT_EQ(status.progressIndicator()->value(), 50);
    status.setStatusString(QStringLiteral("Done"), NorvStatusView::kNoProgress, 20);
    EXPECT_EQ(status.statusString(), QStringLiteral("Done"));
    EXPECT_EQ(status.currentPriority(), 0);
    EXPECT_FALSE(status.isShowingProgress());
    EXPECT_TRUE(status.hasPendingClear()); // cleared after 5 seconds
    status.clearCompletedStatusOperation();
    EXPECT_TRUE(status.statusString().isEmpty());

    status.setStatusString(QStringLiteral("Sticky"), NorvStatusView::kNoProgress, 300);
    EXPECT_FALSE(status.hasPendingClear());
    status.setStatusString(QStringLiteral("Busy"), NorvStatusView::kIndeterminate, 5);
    EXPECT_EQ(status.progressIndicator()->maximum(), 0); // indeterminate
    status.clear();
    EXPECT_TRUE(status.statusString().isEmpty());
    EXPECT_FALSE(status.isShowingProgress());
}

TEST(NorvTypeToSelect, MatchesRowsAsTheUserTypes)
{
    QStandardItemModel model;
    for (const char* name : {"Intro", "Main Menu", "Chapter Bonus", "Credits"})
        model.appendRow(new QStandardItem(QString::fromLatin1(name)));
    Glaze::OutlineView outline;
    outline.setModel(&model);

    NorvTypeToSelect tts;
    EXPECT_EQ(tts.matchingOutlineRowByKeySelection(QStringLiteral("m"), 1.0, &outline, &model), 1);
    EXPECT_EQ(tts.matchingOutlineRowByKeySelection(QStringLiteral("e"), 1.2, &outline, &model), 1); // "me"
    EXPECT_EQ(tts.matchingOutlineRowByKeySelection(QStringLiteral("n"), 1.3, &outline, &model), 1); // "men"
    // After a pause, a letter is searched for alone.
    EXPECT_EQ(tts.matchingOutlineRowByKeySelection(QStringLiteral("b"), 2.0, &outline, &model), 2);
    // A control character is refused and leaves the collected characters alone.
    EXPECT_EQ(tts.matchingOutlineRowByKeySelection(QString(QChar(0x1B)), 2.1, &outline, &model), -1);
    EXPECT_EQ(tts.collectedCharacters(), QStringLiteral("b"));
    EXPECT_EQ(tts.matchingOutlineRowByKeySelection(QStringLiteral("zz"), 3.0, &outline, &model), -1);
    EXPECT_EQ(tts.matchingOutlineRowByKeySelection(QStringLiteral("a"), 4.0, nullptr, &model), -1);
}

TEST(NorvPaneloftExtensions, ColoursAndFontsInTheDefaults)
{
    auto& d = Platform::UserDefaults::standard();
    struct Case {
        QVariant stored;
        std::optional<QColor> want;
    } cases[] = {
        {QStringLiteral("0.5 0.25 1"), QColor::fromRgbF(0.5, 0.25, 1.0)},
        {QStringLiteral("0.5 0.25"), std::nullopt},
        {QStringLiteral("0.5 0.25 1 extra"), std::nullopt},
        {QStringLiteral("redColor"), QColor(255, 0, 0)},
        {QStringLiteral("blue"), QColor(0, 0, 255)},
        {QStringLiteral("notAColor"), std::nullopt},
        {qlonglong(7), std::nullopt},
    };
    for (const Case& c : cases) {
        d.setObject(c.stored, QStringLiteral("TestColor"));
        EXPECT_EQ(NorvColorForDefaultsKey(QStringLiteral("TestColor")), c.want) << c.stored.toString().toStdString();
    }
    NorvSetColorForDefaultsKey(QStringLiteral("TestColor"), QColor(10, 20, 30, 40));
    EXPECT_EQ(NorvColorForDefaultsKey(QStringLiteral("TestColor")), QColor(10, 20, 30, 40));
    d.removeObjectForKey(QStringLiteral("TestColor"));
    EXPECT_FALSE(NorvColorForDefaultsKey(QStringLiteral("TestColor")));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    NorvSetFontForDefaultsKeys(QStringLiteral("TestFont"), QStringLiteral("TestFontSize"), font);
    EXPECT_EQ(d.stringForKey(QStringLiteral("TestFontSize")), QStringLiteral("12.0"));
    auto back = NorvFontForDefaultsKeys(QStringLiteral("TestFont"), QStringLiteral("TestFontSize"), 9);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pointSizeF(), 12.0);
    EXPECT_FALSE(NorvFontForDefaultsKeys(QStringLiteral("MissingFont"), QStringLiteral("MissingSize"), 9));
}

TEST(NorvPaneloftExtensions, SmallHelpers)
{
    EXPECT_EQ(NorvImageSmallestSize(QIcon()), QSize(100000, 100000));
    QIcon icon;
    icon.addPixmap(QPixmap(64, 64));
    icon.addPixmap(QPixmap(16, 16));
    EXPECT_EQ(NorvImageSmallestSize(icon), QSize(16, 16));
    EXPECT_NEAR(Norv_resultsBackgroundColor().redF(), 14.0 / 15.0, 1e-6);
    EXPECT_EQ(NorvStringWithoutMarkedRange(QStringLiteral("abcd"), 1, 2), QStringLiteral("ad"));
    EXPECT_TRUE(NorvBoldedMessageFontOfSize(12).bold());
    EXPECT_TRUE(NorvItalicizedUserFixedPitchFontOfSize(10).italic());
    EXPECT_EQ(DVDUIFactory::DVDUIVersion(), 10);
    EXPECT_FALSE(NorvCanonicalApplicationPath().isEmpty());

    QString big = QStringLiteral("Hello, world");
    NorvCheapReusableSubstring sub(&big, 7, 5);
    EXPECT_EQ(sub.toString(), QStringLiteral("world"));
    big[7] = QLatin1Char('W'); // no copy: the change shows through
    EXPECT_EQ(sub.characterAtIndex(0), QLatin1Char('W'));
    sub.setRealString(&big, 0, 5);
    EXPECT_EQ(sub.length(), 5);
    EXPECT_EQ(NorvCheapReusableSubstring().length(), 0);

    // Images by name, with a negative cache per bundle.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("TestImages"));
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("TestImages/Badge.png"))));
    qputenv("VANTARO_RESOURCE_DIR", dir.path().toUtf8());
    auto badge = NorvImageNamedForClass(QStringLiteral("Badge"), QStringLiteral("TestImages"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->size(), QSize(8, 8));
    EXPECT_FALSE(NorvImageNamedForClass(QStringLiteral("Nope"), QStringLiteral("TestImages")));
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("TestImages/Nope.png"))));
    EXPECT_FALSE(NorvImageNamedForClass(QStringLiteral("Nope"), QStringLiteral("TestImages"))); // not searched again
    qunsetenv("VANTARO_RESOURCE_DIR");
}

TEST(NorvAssertionHandler, ShowsTheFailureAndContinues)
{
    auto handler = std::make_shared<NorvAssertionHandler>();
    TSAssertionHandler::setCurrentHandler(handler);
    bool sawPanel = false;
    QTimer::singleShot(0, [&] {
        spinUntil([&] { return handler->_panel && handler->_panel->isVisible(); });
        sawPanel = handler->_panel && handler->_panel->isVisible();
        if (handler->_continueButton)
            handler->_continueButton->click();
    });
    NorvAssert(1 == 2); // returns once Continue is pressed
    TSAssertionHandler::setCurrentHandler(nullptr);
    EXPECT_TRUE(sawPanel);
    ASSERT_TRUE(handler->_messageTextView);
    const QString text = handler->_messageTextView->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("File:\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nFunction:\t")));
    EXPECT_TRUE(text.contains(QStringLiteral("Assertion failed: 1 == 2")));
}

TEST(NorvAssertionHandlerDeathTest, QuitEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto handler = std::make_shared<NorvAssertionHandler>();
            TSAssertionHandler::setCurrentHandler(handler);
            QTimer::singleShot(0, [handler] {
                spinUntil([&] { return handler->_panel && handler->_panel->isVisible(); });
                handler->_quitButton->click();
            });
            NorvAssert(false);
        },
        "");
}

// A module window rendered to a picture: it must show something, not a blank area.
TEST(NorvWindowScreenshot, ModuleWindowIsNotBlank)
{
    class Shown : public NorvModule {
    public:
        Shown() : NorvModule(QString())
        {
            auto* v = new QWidget;
            auto* layout = new QVBoxLayout(v);
            auto* title = new QLabel(QStringLiteral("Disc Menu"), v);
            QFont f = title->font();
            f.setPointSize(24);
            title->setFont(f);
            layout->addWidget(title);
            auto* status = new NorvStatusView(v);
            layout->addWidget(status);
            status->setStatusString(QStringLiteral("Rendering…"), 40, 10);
            v->resize(480, 200);
            setView(v);
        }
    };
    Shown m;
    m.setWantsModuleWindow(true);
    m.showWindow();
    QWidget* window = m.windowController()->window();
    spinUntil([&] { return window->isVisible(); }, 20000);
    const QImage shot = window->grab().toImage();
    const QString path = QDir::temp().filePath(QStringLiteral("vantaro-module-window.png"));
    ASSERT_TRUE(shot.save(path));
    QImage png(path);
    ASSERT_FALSE(png.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < png.height(); y += 2)
        for (int x = 0; x < png.width(); x += 2)
            colours.insert(png.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "the window rendered as a blank area";
    m.setWantsModuleWindow(false);
}

} // namespace
