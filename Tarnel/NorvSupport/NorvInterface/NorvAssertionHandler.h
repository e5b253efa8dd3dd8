// The user interface's assertion handler: shows each failed support-library check in a modal panel
// and lets the user continue at their own risk or quit at once.
#pragma once

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>


class NorvAssertionHandler : public TSAssertionHandler {
public:
    static constexpr int kQuitCode = -1001;

    NorvAssertionHandler();
    ~NorvAssertionHandler() override;

    void handleFailureInMethod(const QString& selector, const TSAssertionObject& object, const QString& fileName,
                               uint32_t line, const QString& format, const Platform::FormatArgList& args) override;
    void handleFailureInFunction(const QString& functionName, const QString& fileName, uint32_t line,
                                 const QString& format, const Platform::FormatArgList& args) override;

    void continueAtOwnRisk();
    void quit();

    // Outlets, filled by the interface "NorvAssertionHandler".
    QPointer<QDialog> _panel;
    QPointer<QTextEdit> _messageTextView;
    QPointer<QPushButton> _quitButton;
    QPointer<QPushButton> _continueButton;

    // The panel's text as HTML (for inspection); empty before the first failure.
    QString lastMessageHtml() const { return m_lastHtml; }

private:
    struct Piece {
        QString text;
        enum Kind { Label, Value, Message } kind;
    };
    void runInternalErrorPanel(const QList<Piece>& pieces);
    QString m_lastHtml;
};
