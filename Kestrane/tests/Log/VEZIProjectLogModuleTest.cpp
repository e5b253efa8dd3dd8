// The project log: lines posted as notifications land in the right tab, with the pending line break,
// the warning and error colours and icons, the run headings and the scroll to the end.
#include "Log/VEZIProjectLogModule.h"
#include "QAVDialogManager.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QTest>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

void post(const QString& name, const QVariantMap& info)
{
    Platform::NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
}

void output(const QString& text, int flag = 0)
{
    post(VEZIBuildDidProduceOutputNotification, {{VEZIOutputTextKey, text}, {VEZIOutputTextTypeFlagKey, flag}});
}

// The colour of the character at the first occurrence of the text.
QColor colourOf(QTextEdit* view, const QString& text)
{
    const int at = view->toPlainText().indexOf(text);
    if (at < 0)
        return QColor();
    QTextCursor cursor(view->document());
    cursor.setPosition(at + 1);
    return cursor.charFormat().foreground().color();
}

int imageCount(QTextEdit* view)
{
    int images = 0;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++images;
    return images;
}

class LogModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log = std::make_unique<VEZIProjectLogModule>();
        ASSERT_NE(log->view(), nullptr);
        log->view()->resize(300, 200);
        log->view()->show();
    }
    std::unique_ptr<VEZIProjectLogModule> log;
};

} // namespace

TEST_F(LogModuleTest, LineBreakOfALineComesWithTheNextLine)
{
    output(QStringLiteral("first\n"));
    EXPECT_EQ(log->buildTextView()->toPlainText(), "first");
    output(QStringLiteral("second"));
    output(QStringLiteral("third"));
    EXPECT_EQ(log->buildTextView()->toPlainText(), "first\nsecondthird");
    // Output of other kinds goes to its own tab only.
    post(VEZIEncodeDidProduceOutputNotification, {{VEZIOutputTextKey, QStringLiteral("encoding")}});
    post(VEZISimulateDidProduceOutputNotification, {{VEZIOutputTextKey, QStringLiteral("simulating")}});
    EXPECT_EQ(log->encodeTextView()->toPlainText(), "encoding");
    EXPECT_EQ(log->simulateTextView()->toPlainText(), "simulating");
    EXPECT_EQ(log->buildTextView()->toPlainText(), "first\nsecondthird");
}

TEST_F(LogModuleTest, WarningsAndErrorsAreColouredWithAnIconAndThePlainLineAfterIsInTheTextColourAgain)
{
    output(QStringLiteral("careful\n"), QAVDialogManager::kWarningText);
    output(QStringLiteral("broken\n"), QAVDialogManager::kErrorText);
    output(QStringLiteral("plain\n"));
    output(QStringLiteral("odd kind\n"), 7); // no colour, no icon
    QTextEdit* view = log->buildTextView();
    EXPECT_EQ(colourOf(view, "careful"), VEZIProjectLogModule::warningTextColor());
    EXPECT_EQ(colourOf(view, "broken"), QAVAdditions::invalidTextColor());
    EXPECT_EQ(colourOf(view, "plain"), view->palette().color(QPalette::Text));
    EXPECT_EQ(colourOf(view, "odd kind"), view->palette().color(QPalette::Text));
    EXPECT_EQ(imageCount(view), 2);
    EXPECT_FALSE(log->logTextColor().isValid()) << "plain lines are in the view's text colour again";
}

TEST_F(LogModuleTest, AppendingScrollsToTheEndEvenWhenScrolledUp)
{
    for (int k = 0; k < 60; ++k)
        output(QStringLiteral("line %1\n").arg(k));
    QScrollBar* bar = log->buildTextView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    output(QStringLiteral("last"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(LogModuleTest, RunsSelectTheirTabWithHeadingsAndTimeStamps)
{
    post(VEZIEncodeWillBeginNotification, {});
    EXPECT_EQ(log->selectedTabIndex(), VEZIProjectLogModule::kEncodeTab);
    output(QStringLiteral("earlier build line\n"));
    post(VEZIBuildWillBeginNotification, {{VEZIOutputTextKey, QStringLiteral("Building Disc")}});
    EXPECT_EQ(log->selectedTabIndex(), VEZIProjectLogModule::kBuildTab);
    const QString text = log->buildTextView()->toPlainText();
    EXPECT_TRUE(text.startsWith("earlier build line\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" Building Disc\n")) << text.toStdString();
    EXPECT_GT(text.size(), QString("earlier build line\n Building Disc\n").size()); // the time stamp
    post(VEZISimulateWillBeginNotification, {{VEZIOutputTextKey, QStringLiteral("Simulating")}});
    EXPECT_EQ(log->selectedTabIndex(), VEZIProjectLogModule::kSimulateTab);
    EXPECT_TRUE(log->simulateTextView()->toPlainText().startsWith("Simulating"));

    // A time-stamp request without text adds only the time stamp.
    const int before = log->encodeTextView()->toPlainText().size();
    post(VEZIEncodeDidProduceOutputNotification, {{VEZIOutputTimestampKey, 1}});
    EXPECT_GT(log->encodeTextView()->toPlainText().size(), before);
}

// The last line of a run has no line break of its own; the next run's heading still starts a line.
TEST_F(LogModuleTest, TheNextRunStartsOnALineOfItsOwn)
{
    const QString done = QStringLiteral("The build finished successfully.");
    output(done);
    post(VEZIBuildDidEndNotification, {});
    post(VEZIBuildWillBeginNotification,
         {{VEZIOutputTextKey, QStringLiteral("Building project")}, {VEZIOutputTextNeedsNewlineKey, true}});
    output(QStringLiteral("Starting the build."));
    const QStringList lines = log->buildTextView()->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 4) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], done);
    EXPECT_TRUE(lines[1].endsWith(QLatin1String(" Building project"))) << lines[1].toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Starting the build."));

    // A simulation run after an unfinished line likewise.
    post(VEZISimulateDidProduceOutputNotification, {{VEZIOutputTextKey, QStringLiteral("jump")}});
    post(VEZISimulateDidEndNotification, {{VEZIOutputTextKey, QStringLiteral("Simulation ended")}});
    EXPECT_TRUE(log->simulateTextView()->toPlainText().startsWith(QLatin1String("jump\nSimulation ended")))
        << log->simulateTextView()->toPlainText().toStdString();
}

TEST_F(LogModuleTest, ForcedEncodeStartEmptiesTheEncodeTranscript)
{
    post(VEZIEncodeDidProduceOutputNotification, {{VEZIOutputTextKey, QStringLiteral("old encode\n")}});
    post(VEZIEncodeWillBeginNotification, {{VEZIForceShowKey, true}});
    EXPECT_EQ(log->selectedTabIndex(), VEZIProjectLogModule::kEncodeTab);
    EXPECT_TRUE(log->encodeTextView()->toPlainText().isEmpty());
    // The pending line break of the old transcript is gone too.
    post(VEZIEncodeDidProduceOutputNotification, {{VEZIOutputTextKey, QStringLiteral("new")}});
    EXPECT_EQ(log->encodeTextView()->toPlainText(), "new");
}

TEST_F(LogModuleTest, TheTabPopUpSelectsOnlyTheThreeTabs)
{
    log->selectLogResultsTabByIndex(2);
    log->selectLogResultsTabByIndex(3);
    log->selectLogResultsTabByIndex(-1);
    EXPECT_EQ(log->selectedTabIndex(), 2);
    EXPECT_EQ(log->activeTextView(), log->simulateTextView());
    ASSERT_NE(log->tabAccessoryView(), nullptr);
}

// A transcript chosen in the tab header's pop-up, with the keyboard as the author does, takes the
// keyboard; a tab the program selects (a run starting) leaves it where it is.
TEST(LogModuleWindow, TheTranscriptChosenInThePopUpTakesTheKeyboard)
{
    VEZIProjectLogModule log;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* header = log.tabAccessoryView();
    ASSERT_NE(header, nullptr);
    layout->addWidget(header);
    layout->addWidget(log.view());
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* popUp = header->findChild<QComboBox*>();
    ASSERT_NE(popUp, nullptr);
    popUp->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popUp->hasFocus(); }));

    QTest::keyClick(popUp, Qt::Key_Down);
    EXPECT_EQ(log.selectedTabIndex(), VEZIProjectLogModule::kEncodeTab);
    EXPECT_TRUE(log.encodeTextView()->hasFocus()) << "the chosen transcript has the keyboard";

    popUp->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popUp->hasFocus(); }));
    log.selectLogResultsTabByIndex(VEZIProjectLogModule::kSimulateTab);
    EXPECT_TRUE(popUp->hasFocus()) << "a tab the program selects leaves the keyboard";
}

TEST(LogFonts, FontsFromDefaultsFallBackUnlessNameAndSizeAreGood)
{
    const QString family = QFontDatabase::families().value(0);
    if (family.isEmpty())
        GTEST_SKIP() << "no fonts";
    auto& defaults = Platform::UserDefaults::standard();
    const QFont fallback(QStringLiteral("Sans"), 7);
    struct Case {
        QVariant name, size;
        bool usesDefaults;
    } cases[] = {
        {QVariant(), QVariant(), false},
        {QStringLiteral("No Such Font Family 123"), 12.0, false},
        {family, 0.0, false},
        {family, 15.0, true},
    };
    for (const Case& c : cases) {
        defaults.setObject(c.name, QStringLiteral("LogTestFontName"));
        defaults.setObject(c.size, QStringLiteral("LogTestFontSize"));
        if (!c.name.isValid())
            defaults.removeObjectForKey(QStringLiteral("LogTestFontName"));
        const QFont font = NorvMakeFontFromDefaults(QStringLiteral("LogTestFontName"), QStringLiteral("LogTestFontSize"), fallback);
        EXPECT_EQ(font.pointSizeF() == 15.0, c.usesDefaults) << c.name.toString().toStdString();
    }
    defaults.removeObjectForKey(QStringLiteral("LogTestFontName"));
    defaults.removeObjectForKey(QStringLiteral("LogTestFontSize"));
}

// A long line wraps between words: no word of it is cut across two lines of the view.
TEST_F(LogModuleTest, LongLinesWrapBetweenWords)
{
    const QString line = QStringLiteral("Encoding the standard-definition movie of the track into the stream "
                                        "for the disc while the menus wait their turn");
    output(line);
    QTextEdit* view = log->buildTextView();
    view->resize(140, 400);
    view->document()->setTextWidth(view->viewport()->width());
    const QTextBlock block = view->document()->begin();
    QTextLayout* layout = block.layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_GT(layout->lineCount(), 2) << "the line wraps";
    const QString text = block.text();
    for (int i = 1; i < layout->lineCount(); ++i) {
        const int at = layout->lineAt(i).textStart();
        SCOPED_TRACE(text.left(at).toStdString() + "|" + text.mid(at).toStdString());
        ASSERT_GT(at, 0);
        const QChar before = text[at - 1];
        EXPECT_TRUE(before.isSpace() || before == u'-') << "broken inside a word";
    }
}
