// The text view the menu renderer lays over its canvas while the author edits a text in place. It
// tells its delegate about every change of composed (input-method) text before the text is committed,
// turns the keypad's Enter into a request to end editing, and keeps the font panel in step with the
// selection.
#pragma once

#include <QFont>
#include <QTextEdit>

#include <optional>

class QFontDialog;

// What hears about in-place edits (the menu renderer, the subtitle editor).
class QAVTextEditDelegate {
public:
    virtual ~QAVTextEditDelegate() = default;
    // The text changed; the notification is null for composed text.
    virtual void controlTextDidChange(QObject* notification) = 0;
    virtual void handleEnterKey() {}
    // Whether the delegate took Escape (the field passes it on otherwise).
    virtual bool handleEscapeKey() { return false; }
};

class QAVXNSTextView : public QTextEdit {
public:
    // The font panel follows the selection and the insertion point from the start.
    explicit QAVXNSTextView(QWidget* parent = nullptr);

    void setDelegate(QAVTextEditDelegate* delegate) { m_delegate = delegate; }
    QAVTextEditDelegate* delegate() const { return m_delegate; }

    // The font the panel shows for the selection and whether the selection holds more than one.
    struct PanelFont {
        QFont font;
        bool multiple = false;
    };
    std::optional<PanelFont> selectedPanelFont() const;
    // Hands the selection's font to the font panel (when one is set).
    void updateFontPanel();
    // The application's font panel, shared by every text view (not owned).
    static void setFontPanel(QFontDialog* panel);
    static QFontDialog* fontPanel();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAVTextEditDelegate* m_delegate = nullptr;
};
