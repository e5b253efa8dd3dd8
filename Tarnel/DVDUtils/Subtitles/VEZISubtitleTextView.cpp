#include "VEZISubtitleTextView.h"

#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DVDUtils/Subtitles/RTFPlainText.h"
#include "Runtime/NotificationCenter.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

VEZISubtitleTextView::VEZISubtitleTextView(const QRect& frame, QTextDocument* document, QAVRendererImpl* compositor,
                                           QWidget* parent)
    : QAVXNSTextView(parent), m_Compositor(compositor)
{
    if (document)
        setDocument(document);
    setGeometry(frame);
    setAcceptRichText(true);
}

const QStringList& VEZISubtitleTextView::acceptableDragTypes()
{
    static const QStringList types {QStringLiteral("text/uri-list"), QStringLiteral("text/html"),
                                    QStringLiteral("text/rtf"), QStringLiteral("text/plain")};
    return types;
}

void VEZISubtitleTextView::keyPressEvent(QKeyEvent* event)
{
    // Ctrl stands for the Command key here; the keypad flag does not count as a modifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            if (m_Compositor)
                m_Compositor->selectAdjacentSubtitleClip(event->key() == Qt::Key_Right);
            event->accept();
            return;
        }
        QAVXNSTextView::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Enter) {
        if (delegate())
            delegate()->handleEnterKey();
        Platform::NotificationCenter::defaultCenter().postNotification(SubtitleEndEditingByEnterKeyNotification,
                                                                        this);
        event->accept();
        return;
    }
    QAVXNSTextView::keyPressEvent(event);
}

bool VEZISubtitleTextView::validateUserInterfaceItem(const QString& action) const
{
    if (action == u"alignJustified:")
        return false;
    if (action == u"alignLeft:" || action == u"alignCenter:" || action == u"alignRight:") {
        const QTextCursor cursor = textCursor();
        return cursor.hasSelection() && cursor.selectionStart() == 0;
    }
    return true;
}

bool VEZISubtitleTextView::canInsertFromMimeData(const QMimeData* source) const
{
    if (!source)
        return false;
    for (const QString& type : acceptableDragTypes())
        if (source->hasFormat(type))
            return true;
    return false;
}

void VEZISubtitleTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    QTextCursor cursor = textCursor();
    if (source->hasUrls()) {
        // File names are inserted as text, one per line.
        QStringList names;
        for (const QUrl& url : source->urls())
            names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        cursor.insertText(names.join(u'\n'));
    } else if (source->hasHtml()) {
        cursor.insertHtml(source->html());
    } else if (source->hasFormat(QStringLiteral("text/rtf"))) {
        const std::optional<QString> text = RTFPlainText::fromRTF(source->data(QStringLiteral("text/rtf")));
        cursor.insertText(text ? *text : QString());
    } else if (source->hasText()) {
        cursor.insertText(source->text());
    } else {
        return;
    }
    setTextCursor(cursor);
    normalizeColors();
}

void VEZISubtitleTextView::normalizeColors()
{
    const QTextCursor kept = textCursor();
    const int anchor = kept.anchor();
    const int position = kept.position();

    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat black;
    black.setForeground(QColor(Qt::black));
    all.mergeCharFormat(black);
    // Background colours go, whatever else a run carries.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().hasProperty(QTextFormat::BackgroundBrush))
                continue;
            QTextCursor run(document());
            run.setPosition(fragment.position());
            run.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format = fragment.charFormat();
            format.clearBackground();
            run.setCharFormat(format);
        }

    QTextCursor restored(document());
    restored.setPosition(std::min(anchor, document()->characterCount() - 1));
    restored.setPosition(std::min(position, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    setTextCursor(restored);
    // Only black is merged: the text under a selection is black already, and typing goes on black.
    QTextCharFormat typing;
    typing.setForeground(QColor(Qt::black));
    mergeCurrentCharFormat(typing);
}
