#include "QAVXNSTextView.h"

#include <QFontDialog>
#include <QSignalBlocker>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

namespace {

QPointer<QFontDialog>& sharedFontPanel()
{
    static QPointer<QFontDialog> panel;
    return panel;
}

// The font of the character at the position (0-based).
QFont fontAt(QTextDocument* document, int position)
{
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    return cursor.charFormat().font();
}

} // namespace

QAVXNSTextView::QAVXNSTextView(QWidget* parent) : QTextEdit(parent)
{
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { updateFontPanel(); });
    connect(this, &QTextEdit::selectionChanged, this, [this] { updateFontPanel(); });
}

void QAVXNSTextView::setFontPanel(QFontDialog* panel) { sharedFontPanel() = panel; }

QFontDialog* QAVXNSTextView::fontPanel() { return sharedFontPanel(); }

void QAVXNSTextView::inputMethodEvent(QInputMethodEvent* event)
{
    QTextEdit::inputMethodEvent(event);
    // Composed text: what the delegate shows must follow it before it is committed.
    if (event->commitString().isEmpty() && m_delegate)
        m_delegate->controlTextDidChange(nullptr);
}

void QAVXNSTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier)) {
        if (m_delegate)
            m_delegate->handleEnterKey();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_delegate &&
        m_delegate->handleEscapeKey()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

std::optional<QAVXNSTextView::PanelFont> QAVXNSTextView::selectedPanelFont() const
{
    QTextDocument* doc = document();
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (end > start) {
        const QFont first = fontAt(doc, start);
        int position = start + 1;
        while (position < end && fontAt(doc, position) == first)
            ++position;
        return PanelFont{first, position < end};
    }
    // An empty selection: the typing attributes' font, else the character before the insertion point
    // (the first at 0), else the user's default font for an empty text.
    const QTextCharFormat typing = currentCharFormat();
    if (typing.hasProperty(QTextFormat::FontFamilies))
        return PanelFont{typing.font(), false};
    if (!doc->isEmpty())
        return PanelFont{fontAt(doc, start > 0 ? start - 1 : 0), false};
    return PanelFont{QFont(), false};
}

void QAVXNSTextView::updateFontPanel()
{
    const std::optional<PanelFont> selected = selectedPanelFont();
    QFontDialog* panel = fontPanel();
    if (!selected || !panel)
        return;
    // Showing the selection's font is no choice of a font: the panel's listeners hear only the author.
    const QSignalBlocker showing(panel);
    panel->setCurrentFont(selected->font);
    panel->setProperty("isMultiple", selected->multiple);
}
