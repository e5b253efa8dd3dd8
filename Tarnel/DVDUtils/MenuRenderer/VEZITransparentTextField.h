// The text field paired with the title field editor: it resizes itself to the text it is given and,
// when its height changes, keeps its top edge where it was.
#pragma once

#include <QLabel>

class QAVTextEditDelegate;
class QTextEdit;

class VEZITransparentTextField : public QLabel {
public:
    explicit VEZITransparentTextField(const QRect& frame, QWidget* parent = nullptr);

    void setDelegate(QAVTextEditDelegate* delegate) { m_delegate = delegate; }
    // Follows the editor: as wide as its text plus the field's own margin, height unchanged.
    void updateWithTextView(QTextEdit* view);
    // Fits the text; the top edge stays.
    void sizeToFit();
    QSize delta() const { return m_delta; }

private:
    QSize m_delta;
    bool isDeltaInited = false;
    int oldHeight = 0;
    QAVTextEditDelegate* m_delegate = nullptr;
};
