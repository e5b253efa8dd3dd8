// The field editor handed out for the text fields of the workspace's overlay windows. In its
// non-standard mode it draws only the selected characters (in black) and keeps its paired transparent
// field's text and width in step with what is typed, so that the field shows the text itself.
#pragma once

#include <QTextEdit>

class VEZITransparentTextField;

class VEZITitleFieldEditor : public QTextEdit {
public:
    explicit VEZITitleFieldEditor(QWidget* parent = nullptr);

    void setStandardBehavior(bool standard) { mNonStandardBehavior = !standard; }
    bool standardBehavior() const { return !mNonStandardBehavior; }
    bool isOpaque() const { return true; }
    bool isFieldEditor() const { return true; }
    void setField(VEZITransparentTextField* field) { theField = field; }
    // Takes the editor out of its window; the non-standard mode forgets the selection.
    void removeFromSuperview();
    struct Range {
        uint32_t location = 0;
        uint32_t length = 0;
    };
    Range lastSelectedRange() const { return selectedRange; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    VEZITransparentTextField* theField = nullptr;
    Range selectedRange;
    bool mNonStandardBehavior = false;
};
