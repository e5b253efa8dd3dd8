#include "Glaze/Glaze.h"
#include "Glaze/GlazeAttention.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenuBar>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QValidator>
#include <QWindow>

#include <atomic>
#include <utility>
#include <vector>

namespace Glaze {

QColor darkWindowBackgroundColor()
{
    return QColor(0x2B, 0x2B, 0x2E);
}

QColor controlShadowColor()
{
    return QColor(0x16, 0x16, 0x18);
}

QColor controlColor()
{
    return QColor(0x3C, 0x3C, 0x40);
}

QColor textColor()
{
    return QColor(0xE6, 0xE6, 0xE6);
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, darkWindowBackgroundColor());
    p.setColor(QPalette::WindowText, textColor());
    p.setColor(QPalette::Base, controlColor().darker(130));
    p.setColor(QPalette::AlternateBase, controlColor());
    p.setColor(QPalette::Text, textColor());
    p.setColor(QPalette::Button, controlColor());
    p.setColor(QPalette::ButtonText, textColor());
    p.setColor(QPalette::Shadow, controlShadowColor());
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x6F, 0xB6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled items (toolbar buttons whose target says no) must look it.
    const QColor disabledText = textColor().darker(190);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

Window::Window(QWidget* parent) : QMainWindow(parent)
{
    setPalette(darkPalette());
    setAutoFillBackground(true);
}

Window::Window(const QRect& contentRect, unsigned styleMask, QWidget* parent) : Window(parent)
{
    setStyleMask(styleMask);
    move(contentRect.topLeft());
    resize(frameSizeForContentSize(contentRect.size(), styleMask, this));
}

void Window::setStyleMask(unsigned styleMask)
{
    m_styleMask = styleMask;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (styleMask == BorderlessWindowMask)
        flags |= Qt::FramelessWindowHint;
    if (styleMask & TitledWindowMask)
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (styleMask & ClosableWindowMask)
        flags |= Qt::WindowCloseButtonHint;
    if (styleMask & MiniaturizableWindowMask)
        flags |= Qt::WindowMinimizeButtonHint;
    if (styleMask & ResizableWindowMask)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
}

QSize Window::frameSizeForContentSize(const QSize& contentSize, unsigned, const QWidget* window)
{
    int extraWidth = 0;
    int extraHeight = 0;
    if (const auto* main = qobject_cast<const QMainWindow*>(window)) {
        if (QWidget* bar = main->menuWidget(); bar && !bar->isHidden())
            extraHeight += bar->sizeHint().height();
        if (QStatusBar* status = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
            status && !status->isHidden())
            extraHeight += status->sizeHint().height();
        int top = 0, bottom = 0, left = 0, right = 0;
        for (QToolBar* bar : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (bar->isHidden() || bar->isFloating())
                continue;
            const QSize hint = bar->sizeHint();
            switch (main->toolBarArea(bar)) {
            case Qt::TopToolBarArea: top = std::max(top, hint.height()); break;
            case Qt::BottomToolBarArea: bottom = std::max(bottom, hint.height()); break;
            case Qt::LeftToolBarArea: left = std::max(left, hint.width()); break;
            case Qt::RightToolBarArea: right = std::max(right, hint.width()); break;
            default: break;
            }
        }
        extraWidth += left + right;
        extraHeight += top + bottom;
    }
    const auto add = [](int a, int b) { return int(std::min<qint64>(qint64(a) + b, QWIDGETSIZE_MAX)); };
    return QSize(add(contentSize.width(), extraWidth), add(contentSize.height(), extraHeight));
}

const WindowClass& windowClass()
{
    return windowClassFor<Window>(QStringLiteral("Glaze::Window"));
}

// ---- Key, main and modal windows ----

namespace {

class MainWindowTracker : public QObject {
public:
    static MainWindowTracker& instance()
    {
        // Parented to the application, so it goes with it.
        static QPointer<MainWindowTracker> tracker;
        if (!tracker)
            tracker = new MainWindowTracker;
        return *tracker;
    }

    QWidget* mainWindow() const { return m_main && m_main->isVisible() ? m_main.data() : nullptr; }

    QObject* addObserver(std::function<void(QWidget*)> observer)
    {
        auto* token = new QObject;
        m_observers.emplace_back(token, std::move(observer));
        QObject::connect(token, &QObject::destroyed, this, [this, token] {
            std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
        });
        return token;
    }

    void makeMain(QWidget* window) { noteActive(window); }

private:
    MainWindowTracker() : QObject(qApp)
    {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window)
                noteActive(widgetOf(window));
        });
        noteActive(QApplication::activeWindow());
    }

    static QWidget* widgetOf(QWindow* window)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w;
        return nullptr;
    }

    void noteActive(QWidget* window)
    {
        if (!canBecomeMainWindow(window) || window == mainWindow())
            return;
        m_main = window;
        const QPointer<QWidget> guard(window);
        const auto observers = m_observers; // an observer may remove itself
        for (const auto& [token, observer] : observers)
            if (guard)
                observer(window);
    }

    QPointer<QWidget> m_main;
    std::vector<std::pair<QObject*, std::function<void(QWidget*)>>> m_observers;
};

// Watches the application's windows: which had the keyboard last, and which loses it by going.
class KeyboardHandback : public QObject {
public:
    static void install()
    {
        static QPointer<KeyboardHandback> installed;
        if (!installed && qApp)
            installed = new KeyboardHandback;
    }

private:
    KeyboardHandback() : QObject(qApp)
    {
        qApp->installEventFilter(this);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (QWidget* w = widgetOf(window))
                noteKeyWindow(w);
        });
        if (QWidget* active = QApplication::activeWindow())
            noteKeyWindow(active);
    }

    static QWidget* widgetOf(QWindow* window)
    {
        if (!window)
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w;
        return nullptr;
    }

    // Windows that take the keyboard of their own: pop-ups, tool tips and the like grab it or never
    // have it, and their going leaves it where it was.
    static bool takesKeyboard(const QWidget* w)
    {
        switch (w->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return false;
        default:
            return !w->testAttribute(Qt::WA_ShowWithoutActivating) && !w->testAttribute(Qt::WA_X11DoNotAcceptFocus);
        }
    }

    void noteKeyWindow(QWidget* w)
    {
        if (!w || !takesKeyboard(w))
            return;
        std::erase_if(m_keyWindows, [w](const QPointer<QWidget>& p) { return !p || p == w; });
        m_keyWindows.push_back(w);
        constexpr size_t kRemembered = 16;
        if (m_keyWindows.size() > kRemembered)
            m_keyWindows.erase(m_keyWindows.begin());
    }

    static bool canTakeKeyboard(const QWidget* w)
    {
        return w && w->isVisible() && !w->isMinimized() && takesKeyboard(w);
    }

    // Where the keyboard goes from the window that went (gone while its box was deleted): the window
    // with the input while a modal one remains, else its parent's window, else the one that had the
    // keyboard before it.
    QWidget* successorOf(const QWidget* gone, QWidget* parent) const
    {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != gone && canTakeKeyboard(modal))
            return modal;
        if (canTakeKeyboard(parent))
            return parent;
        for (auto it = m_keyWindows.rbegin(); it != m_keyWindows.rend(); ++it)
            if (QWidget* w = it->data(); w && w != gone && canTakeKeyboard(w))
                return w;
        return nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !takesKeyboard(w))
            return false;
        const bool hadKeyboard = w->isActiveWindow() || (w->windowHandle() && w->windowHandle() == QGuiApplication::focusWindow());
        if (!hadKeyboard)
            return false;
        // Once this turn is over: the window may show again at once (a modality changed, a sheet
        // handed over), or another one take the keyboard of its own meanwhile.
        const QPointer<QWidget> gone(w);
        const QPointer<QWidget> parent(w->parentWidget() ? w->parentWidget()->window() : nullptr);
        QTimer::singleShot(0, this, [this, gone, parent] {
            if (gone && gone->isVisible())
                return;
            if (QWidget* active = QApplication::activeWindow(); active && active != gone && active->isVisible())
                return;
            if (QWindow* modal = QGuiApplication::modalWindow();
                modal && modal->isVisible() && (!gone || modal != gone->windowHandle()))
                return; // a modal window shown meanwhile takes the keyboard itself
            if (QWidget* next = successorOf(gone, parent))
                next->activateWindow();
        });
        return false;
    }

    std::vector<QPointer<QWidget>> m_keyWindows; // oldest first
};

struct ModalRun {
    QPointer<QWidget> window;
    QEventLoop* loop;
};
std::vector<ModalRun>& modalRuns()
{
    static std::vector<ModalRun> runs;
    return runs;
}

// A right click while a menu is open, as when one comes right after another. Its press goes to the
// open menu, which closes, and the context-menu request the window system's layer makes of the press
// goes to that menu too, which has nothing to open: the view under the pointer would open no menu.
// The filter hands such a request to the view under the pointer. And a second click on the open
// menu itself, within the double-click time, ends in a double click that closes the menu at once:
// the filter drops a right button's double click on a pop-up.
class RightClickRepeat : public QObject {
public:
    static void install()
    {
        static QPointer<RightClickRepeat> installed;
        if (!installed && qApp)
            installed = new RightClickRepeat;
    }

private:
    RightClickRepeat() : QObject(qApp) { qApp->installEventFilter(this); }

    static bool inPopup(const QWidget* widget) { return widget && widget->window()->windowType() == Qt::Popup; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonDblClick)
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && inPopup(widget);
        if (event->type() != QEvent::ContextMenu || !inPopup(widget))
            return false;
        const auto* request = static_cast<QContextMenuEvent*>(event);
        const QWidget* popup = widget->window();
        if (request->reason() != QContextMenuEvent::Mouse ||
            (popup->isVisible() && popup->rect().contains(popup->mapFromGlobal(request->globalPos()))))
            return false;
        // The press closed the menu; the view under the pointer has its menu, once this press is over.
        const QPoint global = request->globalPos();
        const Qt::KeyboardModifiers modifiers = request->modifiers();
        QTimer::singleShot(0, this, [global, modifiers] {
            QWidget* view = QApplication::widgetAt(global);
            if (!view || inPopup(view) || QApplication::activePopupWidget())
                return;
            QContextMenuEvent again(QContextMenuEvent::Mouse, view->mapFromGlobal(global), global, modifiers);
            QCoreApplication::sendEvent(view, &again);
        });
        return true;
    }
};

} // namespace

void installKeyboardHandback()
{
    KeyboardHandback::install();
}

void installRightClickRepeat()
{
    RightClickRepeat::install();
}

QWidget* keyWindow()
{
    return QApplication::activeWindow();
}

QWidget* mainWindow()
{
    return MainWindowTracker::instance().mainWindow();
}

namespace {
constexpr const char* kNeverMainProperty = "Glaze.neverMainWindow";
}

bool canBecomeMainWindow(const QWidget* window)
{
    return window && window->isWindow() && window->windowType() == Qt::Window && window->isVisible() &&
           !window->property(kNeverMainProperty).toBool();
}

void setCanBecomeMainWindow(QWidget* window, bool can)
{
    if (window)
        window->setProperty(kNeverMainProperty, !can);
}

void makeMainWindow(QWidget* window)
{
    MainWindowTracker::instance().makeMain(window);
}

QObject* observeMainWindow(std::function<void(QWidget*)> observer)
{
    return MainWindowTracker::instance().addObserver(std::move(observer));
}

// The abort code of a run whose window went away.
constexpr int kModalAbortCode = -1000;

namespace {
AttentionDelegate* s_attentionDelegate = nullptr;
// How many progress windows are up holding the flag off.
int s_attentionHolds = 0;
} // namespace

void setAttentionDelegate(AttentionDelegate* delegate)
{
    s_attentionDelegate = delegate;
}

AttentionDelegate* attentionDelegate()
{
    return s_attentionDelegate;
}

void doBouncyBouncy(bool flag)
{
    // Progress windows nest (a build's over an import's, a format's over a preparation's): each one
    // holds the flag off while it is up, and the flag comes back only as the last of them goes.
    if (!flag)
        ++s_attentionHolds;
    else if (s_attentionHolds > 0 && --s_attentionHolds > 0)
        return;
    if (s_attentionDelegate)
        s_attentionDelegate->setBouncyBouncy(flag);
}

int requestUserAttention(QWidget* window)
{
    if (!s_attentionDelegate || !s_attentionDelegate->doBouncyBouncy() || !window)
        return 0;
    // Nothing to ask while the user works with the application; the window system ends a request
    // itself once the user activates the window. The application's own idea of its active window
    // is not asked: a sheet that closes hands it to its parent while another application is in front.
    QWindow* handle = window->window()->windowHandle();
    if (QGuiApplication::applicationState() == Qt::ApplicationActive || !handle)
        return 0;
    handle->alert(0);
    return 1;
}

int runModalForWindow(QWidget* window)
{
    if (!window)
        return kModalAbortCode;
    const QPointer<QWidget> guard(window);
    const Qt::WindowModality previous = window->windowModality();
    if (previous != Qt::ApplicationModal) {
        const bool visible = window->isVisible();
        if (visible)
            window->hide(); // modality takes effect when the window is shown
        window->setWindowModality(Qt::ApplicationModal);
    }
    window->show();
    window->raise();
    window->activateWindow();
    QEventLoop loop;
    modalRuns().push_back({window, &loop});
    // A window that goes away ends its run instead of leaving the loop waiting forever.
    QObject::connect(window, &QObject::destroyed, &loop, [&loop] { loop.exit(kModalAbortCode); });
    const int code = loop.exec(QEventLoop::DialogExec);
    std::erase_if(modalRuns(), [&loop](const ModalRun& run) { return run.loop == &loop; });
    if (guard && previous != Qt::ApplicationModal) {
        const bool visible = window->isVisible();
        if (visible)
            window->hide();
        window->setWindowModality(previous);
        if (visible)
            window->show();
    }
    return code;
}

void stopModalWithCode(int code)
{
    if (!modalRuns().empty())
        modalRuns().back().loop->exit(code);
}

QWidget* modalWindow()
{
    return modalRuns().empty() ? nullptr : modalRuns().back().window.data();
}

namespace {
std::atomic<uint64_t> g_beeps{0};

// Hands the field's typing to its formatter. A formatter that answers with a replacement has the
// replacement filtered again, so that text pasted in one go (several blanks, say) is treated as if
// typed key by key; a refusal at any round refuses the edit.
class FormatterValidator : public QValidator {
public:
    FormatterValidator(TextField* field) : QValidator(field), m_field(field) {}
    State validate(QString& input, int& pos) const override
    {
        Formatter* f = m_field->formatter();
        if (!f)
            return Acceptable;
        const QString original = m_field->text();
        const int originalPos = m_field->cursorPosition();
        for (int round = 0; round <= input.size() + 1; ++round) {
            QString proposed = input;
            if (f->isPartialStringValid(&proposed, &pos, original, originalPos, nullptr))
                return Acceptable;
            if (proposed == input)
                return Invalid;
            input = proposed;
        }
        return Invalid;
    }

private:
    TextField* m_field;
};
} // namespace

void beep()
{
    ++g_beeps;
    QApplication::beep();
}

uint64_t beepCount()
{
    return g_beeps.load();
}

bool Formatter::isPartialStringValid(const QString&, QString* newEditingString, QString*)
{
    if (newEditingString)
        *newEditingString = QString();
    return true;
}

bool Formatter::isPartialStringValid(QString* proposed, int*, const QString&, int, QString* error)
{
    QString replacement;
    const bool ok = isPartialStringValid(*proposed, &replacement, error);
    if (!ok && !replacement.isNull())
        *proposed = replacement;
    return ok;
}

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, [this] { validateEditing(); });
}

TextField::~TextField() = default;

void TextField::setFormatter(std::unique_ptr<Formatter> formatter)
{
    m_formatter = std::move(formatter);
    setValidator(m_formatter ? new FormatterValidator(this) : nullptr);
    setObjectValue(m_objectValue);
}

void TextField::setObjectValue(const QVariant& value)
{
    m_objectValue = value;
    const QString shown = m_formatter ? m_formatter->stringForObjectValue(value) : value.toString();
    if (shown != text())
        setText(shown);
}

bool TextField::validateEditing()
{
    if (!m_formatter) {
        m_objectValue = text();
        return true;
    }
    QVariant value;
    if (!m_formatter->getObjectValue(&value, text(), nullptr))
        return false;
    setObjectValue(value);
    return true;
}

void TextField::setBezeled(bool bezeled)
{
    setFrame(bezeled);
}

void TextField::setDrawsBackground(bool draws)
{
    if (draws) {
        setAutoFillBackground(true);
        setStyleSheet(QString());
    } else
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
}

PopUpButton::PopUpButton(QWidget* parent) : QComboBox(parent) {}

Menu::Menu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

OutlineView::OutlineView(QWidget* parent) : QTreeView(parent)
{
    setUniformRowHeights(true);
}

TableView::TableView(QWidget* parent) : QTableView(parent)
{
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

} // namespace Glaze
