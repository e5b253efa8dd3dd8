// The text view laid over the track preview while a subtitle's text is edited in place. A subtitle's
// colours come from its palette and colour information, never from its text: pasted and dropped
// text is made black without a background colour, and the colour panel has no effect. Enter (the
// keypad's) ends the editing; Ctrl with the left or right arrow asks the compositor for the
// previous or next subtitle clip.
//
//   auto* view = new VEZISubtitleTextView(frame, document, compositor, canvasWidget);
//   view->setDelegate(compositor);
#pragma once

#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"

#include <QColor>
#include <QStringList>

class QAVRendererImpl;
class QTextDocument;

inline const QString SubtitleEndEditingByEnterKeyNotification =
    QStringLiteral("SubtitleEndEditingByEnterKeyNotification");

class VEZISubtitleTextView : public QAVXNSTextView {
public:
    // The view shows document (not owned when it has another parent) at frame; compositor is not
    // owned.
    VEZISubtitleTextView(const QRect& frame, QTextDocument* document, QAVRendererImpl* compositor,
                         QWidget* parent = nullptr);

    // The types that may be pasted or dropped, in order of preference: file names, HTML, RTF, plain.
    static const QStringList& acceptableDragTypes();
    static QColor textColor() { return Qt::black; }
    // The colour panel cannot colour subtitle text.
    void changeColor(const QColor&) {}
    // Menu validation by action name ("alignJustified:", "alignLeft:" ...); unknown names are
    // enabled.
    bool validateUserInterfaceItem(const QString& action) const;
    QAVRendererImpl* compositor() const { return m_Compositor; }

    // Black text without background over the whole text, the selection kept, and black typing.
    void normalizeColors();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QAVRendererImpl* m_Compositor;
};
