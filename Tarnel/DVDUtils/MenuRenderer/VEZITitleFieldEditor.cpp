#include "VEZITitleFieldEditor.h"

#include "VEZITransparentTextField.h"

#include <QInputMethodEvent>
#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

VEZITitleFieldEditor::VEZITitleFieldEditor(QWidget* parent) : QTextEdit(parent)
{
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void VEZITitleFieldEditor::removeFromSuperview()
{
    hide();
    setParent(nullptr);
    if (mNonStandardBehavior)
        selectedRange = {};
}

void VEZITitleFieldEditor::inputMethodEvent(QInputMethodEvent* event)
{
    QTextEdit::inputMethodEvent(event);
    if (mNonStandardBehavior && theField)
        theField->updateWithTextView(this);
}

void VEZITitleFieldEditor::paintEvent(QPaintEvent* event)
{
    QTextDocument* doc = document();
    const QString copy = doc->toPlainText();
    if (copy.isEmpty() || !mNonStandardBehavior) {
        QTextEdit::paintEvent(event);
        if (theField && !copy.isEmpty())
            theField->setText(copy);
        return;
    }
    // Only the selected characters, in black: every character is drawn clear, the selection over it in
    // black. The document itself is not touched, so neither the layout nor undo hears of it.
    const QTextCursor selection = textCursor();
    selectedRange = {uint32_t(selection.selectionStart()),
                     uint32_t(selection.selectionEnd() - selection.selectionStart())};
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, Qt::transparent);
    context.clip = QRectF(event->rect().translated(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    // The ranges around the selection clear, the selection black (ranges that do not overlap, so
    // that neither hides the other).
    const auto range = [&](int from, int to, const QColor& colour) {
        if (to <= from)
            return;
        QAbstractTextDocumentLayout::Selection part;
        part.cursor = QTextCursor(doc);
        part.cursor.setPosition(from);
        part.cursor.setPosition(to, QTextCursor::KeepAnchor);
        part.format.setForeground(colour);
        context.selections.append(part);
    };
    const int end = doc->characterCount() - 1;
    range(0, selection.selectionStart(), Qt::transparent);
    range(selection.selectionStart(), selection.selectionEnd(), Qt::black);
    range(selection.selectionEnd(), end, Qt::transparent);
    doc->documentLayout()->draw(&painter, context);
    if (theField)
        theField->setText(copy);
}
