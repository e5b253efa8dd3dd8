#include "VEZITransparentTextField.h"

#include "QAVXNSTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextEdit>

VEZITransparentTextField::VEZITransparentTextField(const QRect& frame, QWidget* parent) : QLabel(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oldHeight = frame.height();
}

void VEZITransparentTextField::sizeToFit()
{
    const QPoint topLeft = geometry().topLeft();
    adjustSize();
    // Qt's y runs down: keeping the origin keeps the top edge whatever the new height.
    move(topLeft);
    oldHeight = height();
}

void VEZITransparentTextField::updateWithTextView(QTextEdit* view)
{
    if (!view)
        return;
    const QSizeF used = view->document()->documentLayout()->documentSize();
    if (!isDeltaInited) {
        VEZITransparentTextField probe(QRect(0, 0, 10, 10));
        probe.setFont(font());
        probe.setText(view->toPlainText());
        probe.sizeToFit();
        m_delta = QSize(probe.width() - int(used.width()), probe.height() - int(used.height()));
        isDeltaInited = true;
    }
    resize(int(used.width()) + m_delta.width(), height());
    if (m_delegate)
        m_delegate->controlTextDidChange(nullptr);
}
