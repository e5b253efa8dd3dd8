// In-place text editing widgets: the keypad's Enter ends editing through the delegate while Return
// inserts a line, composed input-method text reaches the delegate before it is committed, the font
// panel follows the selection, the field editor's non-standard mode draws only the selection, and the
// transparent field keeps its top edge when its text grows a line.
#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"
#include "DVDUtils/MenuRenderer/VEZITitleFieldEditor.h"
#include "DVDUtils/MenuRenderer/VEZITransparentTextField.h"

#include <QApplication>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QFontMetrics>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class RecordingDelegate : public QAVTextEditDelegate {
public:
    void controlTextDidChange(QObject* notification) override
    {
        EXPECT_EQ(nullptr, notification);
        ++changes;
        textAtChange = view ? view->toPlainText() : QString();
    }
    void handleEnterKey() override { ++enters; }
    int changes = 0;
    int enters = 0;
    QString textAtChange;
    QTextEdit* view = nullptr;
};

void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &down);
}

} // namespace

TEST(InPlaceTextEditing, KeypadEnterEndsEditingAndReturnInsertsALine)
{
    QAVXNSTextView view;
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    view.setPlainText("Play");
    view.moveCursor(QTextCursor::End);
    press(&view, Qt::Key_Enter, Qt::KeypadModifier, "\r");
    EXPECT_EQ(1, delegate.enters);
    EXPECT_EQ("Play", view.toPlainText());
    press(&view, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(1, delegate.enters);
    EXPECT_EQ("Play\n", view.toPlainText());
    // The main keyboard's Enter (no keypad modifier) is an ordinary key.
    press(&view, Qt::Key_Enter, Qt::NoModifier, "\r");
    EXPECT_EQ(1, delegate.enters);
}

TEST(InPlaceTextEditing, ComposedTextReachesTheDelegateBeforeItIsCommitted)
{
    QAVXNSTextView view;
    RecordingDelegate delegate;
    delegate.view = &view;
    view.setDelegate(&delegate);
    view.setPlainText("Menu ");
    view.moveCursor(QTextCursor::End);
    QInputMethodEvent preedit(QStringLiteral("\u3042"), {});
    QApplication::sendEvent(&view, &preedit);
    EXPECT_EQ(1, delegate.changes);
    EXPECT_EQ("Menu ", delegate.textAtChange) << "not committed yet";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u3042"));
    QApplication::sendEvent(&view, &commit);
    EXPECT_EQ(1, delegate.changes);
    EXPECT_EQ(QStringLiteral("Menu \u3042"), view.toPlainText());
}

TEST(InPlaceTextEditing, TheFontPanelFollowsTheSelection)
{
    QAVXNSTextView view;
    QFontDialog panel;
    QAVXNSTextView::setFontPanel(&panel);
    view.setPlainText("AAAABBBB");
    QTextCursor cursor(view.document());
    cursor.setPosition(4);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontFamilies({QStringLiteral("Serif")});
    bold.setFontPointSize(30);
    cursor.mergeCharFormat(bold);

    cursor.setPosition(0);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.updateFontPanel();
    EXPECT_TRUE(panel.property("isMultiple").toBool()) << "two fonts";
    EXPECT_EQ(view.selectedPanelFont()->font, panel.currentFont());

    cursor.setPosition(5);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.updateFontPanel();
    EXPECT_FALSE(panel.property("isMultiple").toBool());
    EXPECT_EQ(30, panel.currentFont().pointSize());
    QAVXNSTextView::setFontPanel(nullptr);
}

TEST(InPlaceTextEditing, TheTransparentFieldKeepsItsTopEdge)
{
    QWidget window;
    window.resize(400, 300);
    VEZITransparentTextField field(QRect(50, 100, 10, 10), &window);
    field.setText("One line");
    field.sizeToFit();
    const int top = field.geometry().top();
    const int oneLine = field.height();
    field.setText("One line\nand another");
    field.sizeToFit();
    EXPECT_GT(field.height(), oneLine);
    EXPECT_EQ(top, field.geometry().top());

    // Following an editor: as wide as its text plus the field's margin, the height left alone.
    QAVXNSTextView editor;
    RecordingDelegate delegate;
    field.setDelegate(&delegate);
    editor.setPlainText("A much longer title than before");
    const int height = field.height();
    field.updateWithTextView(&editor);
    EXPECT_EQ(height, field.height());
    EXPECT_EQ(int(editor.document()->size().width()) + field.delta().width(), field.width());
    EXPECT_EQ(1, delegate.changes);
}

TEST(InPlaceTextEditing, TheNonStandardEditorDrawsOnlyTheSelection)
{
    VEZITitleFieldEditor editor;
    VEZITransparentTextField field(QRect(0, 0, 10, 10));
    editor.setField(&field);
    editor.setStandardBehavior(false);
    EXPECT_FALSE(editor.standardBehavior());
    editor.resize(300, 80);
    editor.setPlainText("WWWWWWWW");
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Base, Qt::white);
    editor.setPalette(palette);
    int rightmost = -1;
    const auto darkPixels = [&] {
        const QImage shot = editor.viewport()->grab().toImage();
        int dark = 0;
        rightmost = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 100) {
                    ++dark;
                    rightmost = std::max(rightmost, x);
                }
        return dark;
    };
    editor.moveCursor(QTextCursor::End);
    editor.setStandardBehavior(true);
    EXPECT_GT(darkPixels(), 0) << "the standard mode draws the text";
    EXPECT_GT(rightmost, int(editor.document()->documentMargin()) + QFontMetrics(editor.font()).horizontalAdvance("WWWWWW"));
    editor.setStandardBehavior(false);
    EXPECT_EQ(0, darkPixels()) << "an empty selection draws no characters";
    EXPECT_EQ("WWWWWWWW", field.text());
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    EXPECT_GT(darkPixels(), 0) << "the four selected characters";
    const int fourWide = int(editor.document()->documentMargin()) + QFontMetrics(editor.font()).horizontalAdvance("WWWW");
    EXPECT_LE(rightmost, fourWide + 1) << "and not the other four";
    EXPECT_EQ(4u, editor.lastSelectedRange().length);
    editor.removeFromSuperview();
    EXPECT_EQ(0u, editor.lastSelectedRange().length);
}

TEST(InPlaceTextEditing, ComposingInTheFieldEditorResizesItsField)
{
    VEZITitleFieldEditor editor;
    VEZITransparentTextField field(QRect(0, 0, 10, 10));
    RecordingDelegate delegate;
    field.setDelegate(&delegate);
    editor.setField(&field);
    editor.setPlainText("Chapter ");
    editor.moveCursor(QTextCursor::End);

    QInputMethodEvent standard(QStringLiteral("x"), {});
    QApplication::sendEvent(&editor, &standard);
    EXPECT_EQ(0, delegate.changes) << "the standard mode leaves the field alone";

    editor.setStandardBehavior(false);
    QInputMethodEvent preedit(QStringLiteral("\u304b"), {});
    QApplication::sendEvent(&editor, &preedit);
    EXPECT_EQ(1, delegate.changes);
    EXPECT_EQ(int(editor.document()->size().width()) + field.delta().width(), field.width());
}
