#include "NorvSupport/NorvInterface/NorvAssertionHandler.h"

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvInterfaceFile.h"
#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdlib>
#include <mutex>

namespace {

const QString kInterfaceName = QStringLiteral("NorvAssertionHandler");

// The panel: a text view with the failure and the Quit and Continue buttons.
void registerPanelInterface()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (NorvInterfaceFile::isRegistered(kInterfaceName))
            return;
        NorvInterfaceFile::registerInterface(kInterfaceName, [](void* owner) {
            auto* handler = static_cast<NorvAssertionHandler*>(owner);
            auto* panel = new QDialog;
            panel->setWindowTitle(QObject::tr("Internal Error"));
            panel->setPalette(Glaze::darkPalette());
            auto* layout = new QVBoxLayout(panel);
            auto* text = new QTextEdit(panel);
            text->setMinimumSize(460, 180);
            layout->addWidget(text);
            auto* buttons = new QHBoxLayout;
            auto* quit = new QPushButton(QObject::tr("Quit"), panel);
            auto* cont = new QPushButton(QObject::tr("Continue at Own Risk"), panel);
            cont->setDefault(true);
            buttons->addStretch();
            buttons->addWidget(quit);
            buttons->addWidget(cont);
            layout->addLayout(buttons);
            QObject::connect(quit, &QPushButton::clicked, panel, [handler] { handler->quit(); });
            QObject::connect(cont, &QPushButton::clicked, panel, [handler] { handler->continueAtOwnRisk(); });
            handler->_panel = panel;
            handler->_messageTextView = text;
            handler->_quitButton = quit;
            handler->_continueButton = cont;
        });
    });
}

} // namespace

NorvAssertionHandler::NorvAssertionHandler() = default;

NorvAssertionHandler::~NorvAssertionHandler()
{
    delete _panel.data();
}

void NorvAssertionHandler::handleFailureInMethod(const QString& selector, const TSAssertionObject& object,
                                                 const QString& fileName, uint32_t line, const QString& format,
                                                 const Platform::FormatArgList& args)
{
    const QString message = Platform::formatString(format, args);
    runInternalErrorPanel({{QStringLiteral("File:\t"), Piece::Label},
                           {fileName, Piece::Value},
                           {QStringLiteral("\nLine:\t"), Piece::Label},
                           {Platform::stringWithFormat(QStringLiteral("%u"), line), Piece::Value},
                           {QStringLiteral("\nObject:\t"), Piece::Label},
                           {descriptionForAssertionMessage(object.className, object.address), Piece::Value},
                           {QStringLiteral("\nMethod:\t"), Piece::Label},
                           {selector, Piece::Value},
                           {QStringLiteral("\n\n"), Piece::Message},
                           {message, Piece::Message}});
}

void NorvAssertionHandler::handleFailureInFunction(const QString& functionName, const QString& fileName, uint32_t line,
                                                   const QString& format, const Platform::FormatArgList& args)
{
    const QString message = Platform::formatString(format, args);
    runInternalErrorPanel({{QStringLiteral("File:\t"), Piece::Label},
                           {fileName, Piece::Value},
                           {QStringLiteral("\nLine:\t"), Piece::Label},
                           {Platform::stringWithFormat(QStringLiteral("%u"), line), Piece::Value},
                           {QStringLiteral("\nFunction:\t"), Piece::Label},
                           {functionName, Piece::Value},
                           {QStringLiteral("\n\n"), Piece::Message},
                           {message, Piece::Message}});
}

void NorvAssertionHandler::runInternalErrorPanel(const QList<Piece>& pieces)
{
    if (!_panel) {
        registerPanelInterface();
        NorvInterfaceFile::load(kInterfaceName, this);
        if (_messageTextView) {
            _messageTextView->setReadOnly(true);
            _messageTextView->setFrameStyle(0);
            _messageTextView->viewport()->setAutoFillBackground(false);
        }
    }
    if (!_panel || !_messageTextView)
        return; // no panel: the caller carries on

    // Labels bold, values plain, at 12 points; labels and values hang at 64 points with a tab stop there.
    QTextCharFormat label, value, messageFormat;
    label.setFont(NorvBoldedMessageFontOfSize(12));
    QFont plain = NorvBoldedMessageFontOfSize(12);
    plain.setBold(false);
    value.setFont(plain);
    messageFormat.setFont(plain);
    _messageTextView->clear();
    QTextCursor cursor(_messageTextView->document());
    QTextBlockFormat paragraph;
    paragraph.setTextIndent(-64);
    paragraph.setLeftMargin(64);
    QTextOption option = _messageTextView->document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    option.setTabs({QTextOption::Tab(64, QTextOption::LeftTab)});
    _messageTextView->document()->setDefaultTextOption(option);
    cursor.setBlockFormat(paragraph);
    for (const Piece& piece : pieces) {
        const QTextCharFormat& f = piece.kind == Piece::Label ? label : piece.kind == Piece::Value ? value : messageFormat;
        const QStringList lines = piece.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                QTextBlockFormat b = piece.kind == Piece::Message ? QTextBlockFormat() : paragraph;
                cursor.insertBlock(b);
            }
            cursor.insertText(lines[i], f);
        }
    }
    m_lastHtml = _messageTextView->toHtml();

    if (QScreen* screen = _panel->screen())
        _panel->move(screen->availableGeometry().center() - _panel->rect().center());
    _panel->raise();
    _panel->activateWindow();
    const int code = _panel->exec();
    _panel->hide();
    if (code == kQuitCode)
        std::abort(); // at once, without saving anything
}

void NorvAssertionHandler::continueAtOwnRisk()
{
    if (_panel)
        _panel->done(0);
}

void NorvAssertionHandler::quit()
{
    if (_panel)
        _panel->done(kQuitCode);
}
