#include "Log/VEZIProjectLogModule.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "QAVDialogManager.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char* const kSourceName = "VEZIProjectLogModule.cpp";

Platform::NotificationCenter& center()
{
    return Platform::NotificationCenter::defaultCenter();
}

// The list font of the interface: the application's general font.
QFont listFont()
{
    return QApplication::font();
}

QIcon themeIcon(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

// A failed check is logged and the work carries on.
void checkView(bool ok, const char* text)
{
    if (!ok)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, kSourceName, __LINE__,
                          QStringLiteral("Assertion failed: %s"), text);
}
} // namespace

QFont NorvMakeFontFromDefaults(const QString& nameKey, const QString& sizeKey, const QFont& fallback)
{
    const auto& defaults = Platform::UserDefaults::standard();
    const QString name = defaults.stringForKey(nameKey);
    const double size = defaults.doubleForKey(sizeKey);
    if (name.isEmpty() || !(size > 0) || !QFontDatabase::families().contains(name, Qt::CaseInsensitive))
        return fallback;
    QFont font(name);
    font.setPointSizeF(size);
    return font;
}

QColor VEZIProjectLogModule::warningTextColor()
{
    return QColor::fromRgbF(180 / 255.0f, 115 / 255.0f, 0.0f, 1.0f);
}

VEZIProjectLogModule::VEZIProjectLogModule() : QAVModule(QString())
{
    setLabel(Platform::Bundle::named(QStringLiteral("Kestrane"))
                 .localizedString(QStringLiteral("Log Module Label"), QString(), QStringLiteral("AppGeneral")));
}

VEZIProjectLogModule::~VEZIProjectLogModule()
{
    m_observers.clear();
    // The accessory view lives in the tab header, outside the module's view.
    delete m_TabAccessoryView.data();
}

bool VEZIProjectLogModule::loadView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_LogResultsTabView = new QTabWidget(view);
    m_LogResultsTabView->tabBar()->hide(); // the pop-up in the tab header selects
    auto makeText = [](QWidget* parent) {
        auto* text = new QTextEdit(parent);
        text->setReadOnly(true);
        text->setAcceptRichText(true);
        text->setLineWrapMode(QTextEdit::WidgetWidth);
        // Lines wrap between words; only a word longer than the line is broken inside.
        text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Transcripts are in the window's own text and ground colours (warnings and errors coloured).
        return text;
    };
    m_BuildTranscriptTextView = makeText(m_LogResultsTabView);
    m_EncodeTranscriptTextView = makeText(m_LogResultsTabView);
    m_SimulateTranscriptTextView = makeText(m_LogResultsTabView);
    m_GeneralTranscriptTextView = makeText(view);
    m_GeneralTranscriptTextView->hide();
    m_LogResultsTabView->addTab(m_BuildTranscriptTextView, QStringLiteral("Build"));
    m_LogResultsTabView->addTab(m_EncodeTranscriptTextView, QStringLiteral("Encode"));
    m_LogResultsTabView->addTab(m_SimulateTranscriptTextView, QStringLiteral("Simulate"));
    layout->addWidget(m_LogResultsTabView);

    m_TabAccessoryView = new QWidget;
    auto* accessoryLayout = new QHBoxLayout(m_TabAccessoryView);
    accessoryLayout->setContentsMargins(0, 0, 0, 0);
    m_LogResultsTabSelector = new QComboBox(m_TabAccessoryView);
    m_LogResultsTabSelector->addItems({QStringLiteral("Build"), QStringLiteral("Encode"), QStringLiteral("Simulate")});
    accessoryLayout->addWidget(m_LogResultsTabSelector);
    QObject::connect(m_LogResultsTabSelector, QOverload<int>::of(&QComboBox::activated), m_LogResultsTabSelector,
                     [this](int index) {
                         if (index < 0)
                             return;
                         // The transcript the author chose takes the keyboard: selecting, copying and
                         // finding work on the text shown.
                         selectLogResultsTabByIndex(index);
                         becomeActive();
                     });
    setView(view);
    return true;
}

void VEZIProjectLogModule::viewDidLoad()
{
    m_Color = QColor();
    if (!m_observing) {
        m_observing = true;
        const std::pair<QString, void (VEZIProjectLogModule::*)(const Platform::Notification&)> table[] = {
            {VEZIBuildWillBeginNotification, &VEZIProjectLogModule::buildWillBegin},
            {VEZIBuildDidProduceOutputNotification, &VEZIProjectLogModule::buildDidProduceOutput},
            {VEZIBuildDidEndNotification, &VEZIProjectLogModule::buildDidEnd},
            {VEZIEncodeWillBeginNotification, &VEZIProjectLogModule::encodeWillBegin},
            {VEZIEncodeDidProduceOutputNotification, &VEZIProjectLogModule::encodeDidProduceOutput},
            {VEZIEncodeDidEndNotification, &VEZIProjectLogModule::encodeDidEnd},
            {VEZISimulateWillBeginNotification, &VEZIProjectLogModule::simulationWillBegin},
            {VEZISimulateDidProduceOutputNotification, &VEZIProjectLogModule::simulationDidProduceOutput},
            {VEZISimulateDidEndNotification, &VEZIProjectLogModule::simulationDidEnd},
        };
        for (const auto& [name, handler] : table)
            m_observers.add(center(), name, nullptr,
                            [this, handler = handler](const Platform::Notification& note) { (this->*handler)(note); });
    }
    selectLogResultsTabByIndex(kBuildTab);
}

QWidget* VEZIProjectLogModule::tabAccessoryView()
{
    view();
    return m_TabAccessoryView;
}

QTextEdit* VEZIProjectLogModule::activeTextView() const
{
    if (!m_LogResultsTabView)
        return nullptr;
    return qobject_cast<QTextEdit*>(m_LogResultsTabView->currentWidget());
}

void VEZIProjectLogModule::selectLogResultsTabByIndex(int index)
{
    if (index < 0 || index > 2 || !view())
        return;
    m_LogResultsTabSelector->setCurrentIndex(index);
    m_LogResultsTabView->setCurrentIndex(index);
}

int VEZIProjectLogModule::selectedTabIndex() const
{
    return m_LogResultsTabView ? m_LogResultsTabView->currentIndex() : -1;
}

void VEZIProjectLogModule::deselectAll()
{
    if (QTextEdit* text = activeTextView()) {
        QTextCursor cursor = text->textCursor();
        cursor.clearSelection();
        text->setTextCursor(cursor);
    }
}

void VEZIProjectLogModule::becomeActive()
{
    if (QTextEdit* text = activeTextView())
        text->setFocus();
}

// ---- Appending ----

void VEZIProjectLogModule::makeFontsIfNeeded()
{
    if (!m_HeadingFont) {
        QFont heading = NorvMakeFontFromDefaults(QStringLiteral("VEZILogHeadingFontName"),
                                                 QStringLiteral("VEZILogHeadingFontSize"), listFont());
        m_HeadingFont = heading;
    }
    if (!m_BodyFont)
        m_BodyFont = NorvMakeFontFromDefaults(QStringLiteral("VEZILogBodyFontName"), QStringLiteral("VEZILogBodyFontSize"),
                                              listFont());
}

uint32_t VEZIProjectLogModule::transcriptLength(QTextEdit* view) const
{
    // The document's character count includes its closing paragraph separator.
    return view ? uint32_t(std::max(0, view->document()->characterCount() - 1)) : 0;
}

void VEZIProjectLogModule::_appendString(const QString& string, QTextEdit* view, bool isHeading)
{
    checkView(view != nullptr, "aTextView");
    if (!view)
        return;
    makeFontsIfNeeded();
    QString text = string;
    if (m_TranscriptNeedsNewline) {
        text.prepend(u'\n');
        m_TranscriptNeedsNewline = false;
    }
    QTextCharFormat format;
    format.setFont(isHeading ? *m_HeadingFont : *m_BodyFont);
    // A plain line is in the view's text colour.
    format.setForeground(m_Color.isValid() ? m_Color : view->palette().color(QPalette::Text));
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
    // The end is shown whether or not the view was there before.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

void VEZIProjectLogModule::_appendImage(const QIcon& icon, QTextEdit* view)
{
    if (icon.isNull() || !view)
        return;
    _appendString(QString(), view, true);
    static int serial = 0;
    const QUrl name(QStringLiteral("log-icon://%1/tmp.tiff").arg(++serial));
    view->document()->addResource(QTextDocument::ImageResource, name, icon.pixmap(16, 16).toImage());
    QTextImageFormat image;
    image.setName(name.toString());
    image.setWidth(16);
    image.setHeight(16);
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(image);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

void VEZIProjectLogModule::_appendIconForMessageTypeFlag(int flag, QTextEdit* view)
{
    if (flag == QAVDialogManager::kWarningText)
        _appendImage(themeIcon(QStyle::SP_MessageBoxWarning), view);
    else if (flag == QAVDialogManager::kErrorText)
        _appendImage(themeIcon(QStyle::SP_MessageBoxCritical), view);
}

void VEZIProjectLogModule::_appendLocaleTimestamp(QTextEdit* view, bool isHeading)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    _appendString(QStringLiteral("%1 %2").arg(locale.toString(now.date(), QLocale::ShortFormat),
                                              locale.toString(now.time(), QLocale::ShortFormat)),
                  view, isHeading);
}

void VEZIProjectLogModule::_handleOutputTextNotification(const Platform::Notification& note, QTextEdit* view)
{
    const QVariantMap& info = note.userInfo;
    if (info.value(VEZIOutputTextNeedsNewlineKey).toBool())
        m_TranscriptNeedsNewline = true;
    if (!info.contains(VEZIOutputTextKey)) {
        if (info.value(VEZIOutputTimestampKey).toLongLong() != 0)
            _appendLocaleTimestamp(view, true);
        return;
    }
    const int flag = info.value(VEZIOutputTextTypeFlagKey).toInt();
    const QColor remembered = m_Color;
    bool changed = false;
    if (flag == QAVDialogManager::kWarningText || flag == QAVDialogManager::kErrorText) {
        m_Color = flag == QAVDialogManager::kWarningText ? warningTextColor() : QAVAdditions::invalidTextColor();
        changed = true;
        _appendIconForMessageTypeFlag(flag, view);
    }
    const QString text = info.value(VEZIOutputTextKey).toString();
    if (text.endsWith(u'\n')) {
        _appendString(text.left(text.size() - 1), view, false);
        m_TranscriptNeedsNewline = true;
    } else if (!text.isEmpty()) {
        _appendString(text, view, false);
    }
    if (changed)
        m_Color = remembered;
}

void VEZIProjectLogModule::buildDidProduceOutput(const Platform::Notification& note)
{
    view();
    _handleOutputTextNotification(note, m_BuildTranscriptTextView);
}

void VEZIProjectLogModule::encodeDidProduceOutput(const Platform::Notification& note)
{
    view();
    _handleOutputTextNotification(note, m_EncodeTranscriptTextView);
}

void VEZIProjectLogModule::simulationDidProduceOutput(const Platform::Notification& note)
{
    view();
    _handleOutputTextNotification(note, m_SimulateTranscriptTextView);
}

void VEZIProjectLogModule::appDidProduceOutput(const Platform::Notification& note)
{
    view();
    _handleOutputTextNotification(note, m_GeneralTranscriptTextView);
}

// ---- Runs ----

void VEZIProjectLogModule::startOnNewLine(QTextEdit* view)
{
    // The end of the last run (its closing line has no line break) stays on its own line.
    if (!view || m_TranscriptNeedsNewline)
        return;
    const QTextDocument* document = view->document();
    const int length = document->characterCount() - 1; // without the closing paragraph separator
    if (length > 0 && document->characterAt(length - 1) != QChar::ParagraphSeparator)
        m_TranscriptNeedsNewline = true;
}

void VEZIProjectLogModule::buildWillBegin(const Platform::Notification& note)
{
    selectLogResultsTabByIndex(kBuildTab);
    QTextEdit* text = activeTextView();
    checkView(text == m_BuildTranscriptTextView, "aTextView == m_BuildTranscriptTextView");
    text = m_BuildTranscriptTextView;
    startOnNewLine(text);
    m_TranscriptBaseCharOffset = transcriptLength(text) + (m_TranscriptNeedsNewline ? 1 : 0);
    const QVariantMap& info = note.userInfo;
    if (info.contains(VEZIOutputTextKey)) {
        _appendImage(themeIcon(QStyle::SP_MessageBoxInformation), text);
        _appendString(QStringLiteral(" ") + info.value(VEZIOutputTextKey).toString(), text, true);
    }
    if (transcriptLength(text) > 0)
        _appendString(QStringLiteral("\n"), text, true);
    _appendLocaleTimestamp(text, true);
    if (info.value(VEZIOutputTextNeedsNewlineKey).toBool())
        m_TranscriptNeedsNewline = true;
}

void VEZIProjectLogModule::_runDidBeginOrEnd(const Platform::Notification& note, QTextEdit* text, bool timestampIsHeading)
{
    startOnNewLine(text);
    const QVariantMap& info = note.userInfo;
    if (info.contains(VEZIOutputTextKey)) {
        _appendString(QString(), text, true);
        _appendString(info.value(VEZIOutputTextKey).toString(), text, true);
    }
    if (transcriptLength(text) > 0)
        _appendString(QStringLiteral("\n"), text, true);
    _appendLocaleTimestamp(text, timestampIsHeading);
    if (info.value(VEZIOutputTextNeedsNewlineKey).toBool())
        m_TranscriptNeedsNewline = true;
}

void VEZIProjectLogModule::simulationWillBegin(const Platform::Notification& note)
{
    selectLogResultsTabByIndex(kSimulateTab);
    checkView(activeTextView() == m_SimulateTranscriptTextView, "aTextView == m_SimulateTranscriptTextView");
    // The log's window comes forward, but never over the simulator that is running in a modal
    // window of its own: a modal window out of sight leaves a program that answers nothing.
    QWidget* modal = QApplication::activeModalWidget();
    if (QWidget* window = view()->window(); window && window->isVisible() && (!modal || modal->window() == window))
        window->raise();
    startOnNewLine(m_SimulateTranscriptTextView);
    m_TranscriptBaseCharOffset = transcriptLength(m_SimulateTranscriptTextView) + (m_TranscriptNeedsNewline ? 1 : 0);
    _runDidBeginOrEnd(note, m_SimulateTranscriptTextView, false);
}

void VEZIProjectLogModule::simulationDidEnd(const Platform::Notification& note)
{
    simulationWillBegin(note);
}

void VEZIProjectLogModule::encodeWillBegin(const Platform::Notification& note)
{
    selectLogResultsTabByIndex(kEncodeTab);
    checkView(activeTextView() == m_EncodeTranscriptTextView, "aTextView == m_EncodeTranscriptTextView");
    if (note.userInfo.value(VEZIForceShowKey).toBool()) {
        makeVisible();
        if (QWidget* window = view()->window()) {
            window->raise();
            window->activateWindow();
        }
    }
    m_EncodeTranscriptTextView->clear();
    m_TranscriptNeedsNewline = false;
    m_TranscriptBaseCharOffset = 0;
}

void VEZIProjectLogModule::buildDidEnd(const Platform::Notification&)
{
    m_TranscriptNeedsNewline = false;
    m_TranscriptBaseCharOffset = 0;
}

void VEZIProjectLogModule::encodeDidEnd(const Platform::Notification&)
{
    m_TranscriptNeedsNewline = false;
    m_TranscriptBaseCharOffset = 0;
}
