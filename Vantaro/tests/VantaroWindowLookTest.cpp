// What the program's windows show, as facts the program can check rather than pixels: text reads on
// the ground it is drawn on (the script's command counts in the inspector, the log's transcript, the
// themes list in the program's dark windows), the save question is in its box and not only in a title
// that no window manager may draw, and the menu editor's menu selector names the menu it shows, also
// after it has popped up (with a real click) and the shown menu was renamed; the inspector, moved to
// the screen's bottom or right edge, stays whole on the screen when it grows for what is selected next,
// and a real drag on its ground moves it, with a window manager or without one (no title bar to drag).
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Log/VEZIProjectLogModule.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The relative luminance of a colour and the contrast of two, as the accessibility guidelines reckon
// them: 1 (none) to 21 (black on white); body text wants 4.5 at least.
double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string describe(const QColor& c)
{
    return c.name().toStdString();
}

// The colour a label's text is drawn on: the first of it and its parents that fills its ground, else
// its window's.
QColor groundOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    return widget->palette().color(QPalette::Window);
}

class ProgramWindowLook : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }

    // The text of an item view on its base reads, and the base is of the project window's kind (dark
    // in a dark window): a white list in a dark window glares.
    void expectReadsInTheWindow(const QAbstractScrollArea* view, const char* what)
    {
        const QColor window_ = window->palette().color(QPalette::Window);
        const QColor base = view->palette().color(QPalette::Base);
        const QColor text = view->palette().color(QPalette::Text);
        EXPECT_GE(contrast(text, base), 4.5) << what << ": text " << describe(text) << " on " << describe(base);
        EXPECT_LT(contrast(base, window_), 3.0)
            << what << ": its ground " << describe(base) << " in a window of " << describe(window_);
    }
};

TEST_F(ProgramWindowLook, TheScriptsCountsTheLogAndTheThemesListReadOnTheirGround)
{
    VEZIProject& project = *document->project();
    const DVDOID script = DVDDiskInterface(project).newScript(~0u);
    ASSERT_TRUE(isValidOID(script));
    programRunUntilIdle();
    ASSERT_NE(showInspector(), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickInOutline(script, false));
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    QLabel* used = nullptr;
    QLabel* free = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        const QList<QLabel*> labels = inspector.window()->findChildren<QLabel*>();
        used = free = nullptr;
        for (QLabel* label : labels)
            if (label->isVisible() && label->objectName() == QLatin1String("CommandsUsed"))
                used = label;
            else if (label->isVisible() && label->objectName() == QLatin1String("CommandsFree"))
                free = label;
        return used && free && !used->text().isEmpty();
    })) << "the inspector shows the script's command counts";
    for (QLabel* label : {used, free}) {
        const QColor text = label->palette().color(label->foregroundRole());
        const QColor ground = groundOf(label);
        EXPECT_GE(contrast(text, ground), 4.5)
            << label->objectName().toStdString() << ": " << describe(text) << " on " << describe(ground);
    }

    auto* log = dynamic_cast<VEZIProjectLogModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectLogModule")));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->buildTextView(), nullptr);
    expectReadsInTheWindow(log->buildTextView(), "the log");

    ASSERT_NO_FATAL_FAILURE(showThemes());
    QListWidget* themes = VEZIThemePaletteController::sharedThemePaletteController().themeList();
    ASSERT_NE(themes, nullptr);
    expectReadsInTheWindow(themes, "the themes list");
    ASSERT_GT(themes->count(), 0);
    const QColor rowText = themes->item(0)->foreground().style() == Qt::NoBrush ? themes->palette().color(QPalette::Text)
                                                                                : themes->item(0)->foreground().color();
    EXPECT_GE(contrast(rowText, themes->palette().color(QPalette::Base)), 4.5) << "a theme's row";
}

TEST_F(ProgramWindowLook, TheSaveQuestionIsInItsBoxNotOnlyInItsTitle)
{
    // The real alert box (not the fixture's answers).
    VEZIShellPanels::setShared(std::make_shared<VEZIShellPanels>());
    ASSERT_TRUE(isValidOID(DVDDiskInterface(*document->project()).newTrack(~0u, false))); // a change to save
    programRunUntilIdle();
    ASSERT_TRUE(document->isDocumentEdited());
    QAction* close = menuItem(QStringLiteral("File"), QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    QString title, text, informative;
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (answered || !box || !box->isVisible())
            return;
        answered = true;
        title = box->windowTitle();
        text = box->text();
        informative = box->informativeText();
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::RejectRole)
                b->click();
    });
    answer.start(50);
    QTimer::singleShot(0, close, &QAction::trigger);
    ASSERT_TRUE(programWaitFor([&] { return answered && !QApplication::activeModalWidget(); })) << "the box came and went";
    answer.stop();
    VEZIShellPanels::setShared(panels);
    ASSERT_TRUE(window->isVisible()) << "Cancel kept the project open";
    const QString question = VEZIProjectDocument::appGeneral(QStringLiteral("VEZIProjectDocumentSaveQuestion"))
                                 .section(QStringLiteral("%@"), 0, 0);
    ASSERT_FALSE(question.isEmpty());
    EXPECT_TRUE(text.contains(question) || informative.contains(question))
        << "the box shows \"" << text.toStdString() << "\" / \"" << informative.toStdString() << "\" under the title \""
        << title.toStdString() << '"';
}

TEST_F(ProgramWindowLook, TheMenuSelectorNamesTheShownMenuAfterItPoppedUpAndTheMenuWasRenamed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    const DVDOID first = disc.newMenu(~0u);
    const DVDOID second = disc.newMenu(~0u);
    ASSERT_TRUE(isValidOID(first) && isValidOID(second));
    MethodsFromInterfaceLayer layer(project);
    programRunUntilIdle();
    VEZIMenuEditorModule* editor = openMenuEditor(second);
    ASSERT_NE(editor, nullptr);
    QComboBox* selector = editor->menuSelector();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return selector->isVisible() && selector->currentText() == layer.getPropertyName(second); }))
        << selector->currentText().toStdString();

    // A real click opens the selector's list of the disc's menus; Escape closes it, nothing chosen.
    window->activateWindow();
    ASSERT_TRUE(programWaitFor([&] { return window->isActiveWindow(); }));
    const QPoint at = selector->mapToGlobal(selector->rect().center());
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(programWaitFor([&] { return selector->view()->isVisible(); })) << "the list popped up";
    ASSERT_GT(selector->count(), 1) << "the list holds the disc's menus";
    ASSERT_TRUE(programXdotool({"key", "Escape"}));
    ASSERT_TRUE(programWaitFor([&] { return !selector->view()->isVisible(); })) << "Escape closed the list";
    EXPECT_EQ(editor->currentMenu(), second);
    EXPECT_EQ(selector->currentText().toStdString(), layer.getPropertyName(second).toStdString());

    // The shown menu renamed: the selector says the new name, and the other menu keeps its own.
    const QString firstName = layer.getPropertyName(first);
    ASSERT_TRUE(layer.setPropertyName(second, QStringLiteral("Chapters")));
    ASSERT_TRUE(programWaitFor([&] { return selector->currentText() == QLatin1String("Chapters"); }))
        << "the selector names \"" << selector->currentText().toStdString() << "\" over the menu \""
        << layer.getPropertyName(editor->currentMenu()).toStdString() << '"';
    const int firstRow = selector->findData(QVariant::fromValue<qulonglong>(first));
    if (firstRow >= 0)
        EXPECT_EQ(selector->itemText(firstRow).toStdString(), firstName.toStdString());
}

TEST_F(ProgramWindowLook, TheInspectorMovedToTheScreensEdgeStaysOnTheScreenWhenItGrows)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    const DVDOID script = disc.newScript(~0u);
    const DVDOID menu = disc.newMenu(~0u);
    ASSERT_TRUE(isValidOID(script) && isValidOID(menu));
    programRunUntilIdle();
    ASSERT_NE(showInspector(), nullptr);
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    QWidget* panel = inspector.window();
    ASSERT_NE(panel->screen(), nullptr);
    const QRect room = panel->screen()->availableGeometry();
    struct Case {
        const char* edge;
        DVDOID small, large; // the panel shows the first, is moved, then shows the second (taller, or wider)
        bool bottom;
    };
    const Case cases[] = {{"bottom", menu, script, true}, {"right", script, menu, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        ASSERT_NO_FATAL_FAILURE(clickInOutline(c.small, false));
        ASSERT_TRUE(programWaitFor([&] { return inspector.mainView()->oid() == c.small; }));
        ASSERT_TRUE(programWaitFor([&] { return panel->size() == panel->sizeHint(); }, 5000));
        const QSize smallSize = panel->frameGeometry().size();
        // Moved as far as it fits whole, as a user drags it to the edge.
        const QPoint to = c.bottom ? QPoint(room.left() + 40, room.bottom() + 1 - smallSize.height())
                                   : QPoint(room.right() + 1 - smallSize.width(), room.top() + 40);
        panel->move(to);
        ASSERT_TRUE(programWaitFor([&] { return panel->frameGeometry().topLeft() == to; }, 5000))
            << "the panel moved to " << panel->frameGeometry().x() << "," << panel->frameGeometry().y();
        ASSERT_NO_FATAL_FAILURE(clickInOutline(c.large, false));
        ASSERT_TRUE(programWaitFor([&] { return inspector.mainView()->oid() == c.large; }));
        const auto grown = [&] {
            const QSize now = panel->frameGeometry().size();
            return c.bottom ? now.height() > smallSize.height() : now.width() > smallSize.width();
        };
        ASSERT_TRUE(programWaitFor(grown, 5000)) << "the second panel is the larger";
        EXPECT_TRUE(programWaitFor([&] { return room.contains(panel->frameGeometry()); }, 5000))
            << "frame " << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " "
            << panel->frameGeometry().width() << "x" << panel->frameGeometry().height() << " on a screen of "
            << room.width() << "x" << room.height();
    }
}

TEST_F(ProgramWindowLook, ADragOnTheInspectorsGroundMovesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NE(showInspector(), nullptr);
    QWidget* panel = VEZIInspectorControllerModule::sharedInstance().window();
    // A caption of the panel: a text no control takes, the panel's ground.
    QLabel* caption = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty() && !(label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextEditable)) &&
                label->width() > 20 && panel->childAt(label->mapTo(panel, label->rect().center())) == label)
                return (caption = label) != nullptr;
        return false;
    })) << "the panel shows a caption";
    panel->activateWindow();
    ASSERT_TRUE(programWaitFor([&] { return panel->isActiveWindow(); }));
    const QRect room = panel->screen()->availableGeometry();
    // To the screen's middle (the panel starts beside the project window's right edge).
    const QPoint before = panel->frameGeometry().topLeft();
    const QPoint target(room.center().x() - panel->frameGeometry().width() / 2, room.top() + 200);
    const QPoint delta = target - before;
    const QPoint from = caption->mapToGlobal(caption->rect().center());
    ASSERT_TRUE(programXdotoolDrag(from, {from + delta}, 10, 0.03));
    const auto near = [&](QPoint p) { return (p - target).manhattanLength() <= 6; };
    EXPECT_TRUE(programWaitFor([&] { return near(panel->frameGeometry().topLeft()); }, 10000))
        << "from " << before.x() << "," << before.y() << " dragged by " << delta.x() << "," << delta.y() << " to "
        << panel->frameGeometry().x() << "," << panel->frameGeometry().y();
}

} // namespace
