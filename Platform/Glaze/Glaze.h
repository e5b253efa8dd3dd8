// Glaze: the look of the application's windows and the base widgets that the support library and
// the user interface subclass. A thin layer over Qt Widgets.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTableView>
#include <QTreeView>
#include <QVariant>
#include <functional>
#include <memory>

namespace Glaze {

// Named colours of the dark application look.
QColor darkWindowBackgroundColor();
QColor controlShadowColor();
QColor controlColor();
QColor textColor();

// A palette with the dark window background and light text, for windows and panels.
QPalette darkPalette();

// Window styles, combined as a mask: a borderless window has none of them.
enum WindowStyle : unsigned {
    BorderlessWindowMask = 0,
    TitledWindowMask = 1,
    ClosableWindowMask = 2,
    MiniaturizableWindowMask = 4,
    ResizableWindowMask = 8,
};

// The window class of module windows: a main window with the dark background.
class Window : public QMainWindow {
public:
    explicit Window(QWidget* parent = nullptr);
    // A window whose content (the central area) has the rectangle's size, placed at its origin.
    Window(const QRect& contentRect, unsigned styleMask, QWidget* parent = nullptr);

    unsigned styleMask() const { return m_styleMask; }
    // Title bar and its buttons; a window without ResizableWindowMask keeps the size it has when
    // its limits are set.
    void setStyleMask(unsigned styleMask);

    // The window size that gives a content area of contentSize: the window's menu bar, tool bars
    // and status bar come on top (the title bar belongs to the window manager, outside the widget).
    static QSize frameSizeForContentSize(const QSize& contentSize, unsigned styleMask, const QWidget* window);

private:
    unsigned m_styleMask = TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask;
};

// What module windows are made from: a factory (content rectangle, style mask) and the
// frame-for-content computation of that kind of window.
struct WindowClass {
    QString name;
    std::function<QWidget*(const QRect& contentRect, unsigned styleMask)> create;
    std::function<QSize(const QSize& contentSize, unsigned styleMask, const QWidget* window)> frameSizeForContentSize;
};
const WindowClass& windowClass(); // Glaze::Window

// A window class for a subclass W of Window constructed as W(contentRect, styleMask).
template <class W>
const WindowClass& windowClassFor(const QString& name)
{
    static const WindowClass cls{name, [](const QRect& r, unsigned s) -> QWidget* { return new W(r, s); },
                                 &Window::frameSizeForContentSize};
    return cls;
}

// ---- Key, main and modal windows ----
// The key window has the keyboard focus. The main window is the last active window that can be
// main: an ordinary visible top-level window, not a dialog, tool panel or pop-up.
QWidget* keyWindow();
QWidget* mainWindow();
bool canBecomeMainWindow(const QWidget* window);
// A window that serves another one (a document's floating window) stays key only: while it is
// active, the window that was main stays main and answers the commands the key window leaves.
void setCanBecomeMainWindow(QWidget* window, bool can);
// Makes the window main without giving it the keyboard (a stored layout whose main window was not the
// key one); nothing when it cannot be main.
void makeMainWindow(QWidget* window);
// Calls observer with each window that becomes main, until the returned object is deleted.
QObject* observeMainWindow(std::function<void(QWidget*)> observer);

// The keyboard after a window goes: a window that had it and closes or hides (a box, a sheet, a panel,
// Preferences) hands it to the window it belongs to (its parent's window), else to the window that had
// it before, as a window manager does. Without a manager the keyboard would otherwise stay with the
// screen itself until the user clicks a window. Installed once by the application at its launch.
void installKeyboardHandback();

// A right click always opens its menu: also one made while a menu is open (right after another,
// beside the menu the first opened), which would only close that menu, and a second click on the open
// menu within the double-click time, whose double click would close it. Installed once by the
// application at its launch.
void installRightClickRepeat();

// Runs the window modally (it alone takes input) until stopModalWithCode; answers that code.
// Runs nest; the innermost one is the modal window.
int runModalForWindow(QWidget* window);
void stopModalWithCode(int code);
QWidget* modalWindow();

// The system beep. Every beep is counted, so that window tests can tell a refused command.
void beep();
uint64_t beepCount();

// A formatter turns an object value into the text a field shows and typed text back into a value,
// and filters text while it is typed.
class Formatter {
public:
    virtual ~Formatter() = default;
    // A null string when the value cannot be shown.
    virtual QString stringForObjectValue(const QVariant& value) = 0;
    // false when the text cannot be converted (error, when given, may receive a reason).
    virtual bool getObjectValue(QVariant* value, const QString& string, QString* error) = 0;
    // The typing filter over the whole proposed text. false refuses it; a formatter may hand back a
    // replacement through newEditingString (then the replacement is shown instead).
    virtual bool isPartialStringValid(const QString& partial, QString* newEditingString, QString* error);
    // The same with selections; the default applies the form above to the proposed text.
    virtual bool isPartialStringValid(QString* proposed, int* proposedSelection, const QString& original,
                                      int originalSelection, QString* error);
};

// A one-line text field; non-editable fields draw without bezel or background when asked.
// With a formatter, the field's object value is shown through it, typing is filtered by it, and
// the typed text becomes the object value when editing ends (Return or leaving the field).
class TextField : public QLineEdit {
public:
    explicit TextField(QWidget* parent = nullptr);
    ~TextField() override;
    void setBezeled(bool bezeled);
    void setDrawsBackground(bool draws);
    void setEditable(bool editable) { setReadOnly(!editable); }

    void setFormatter(std::unique_ptr<Formatter> formatter);
    Formatter* formatter() const { return m_formatter.get(); }
    QVariant objectValue() const { return m_objectValue; }
    virtual void setObjectValue(const QVariant& value);
    // Converts the text as it stands into the object value (what ending the edit does); false, and
    // the value kept, when the formatter refuses the text.
    bool validateEditing();

private:
    std::unique_ptr<Formatter> m_formatter;
    QVariant m_objectValue;
};

class PopUpButton : public QComboBox {
public:
    explicit PopUpButton(QWidget* parent = nullptr);
    QString titleOfSelectedItem() const { return currentText(); }
};

class Menu : public QMenu {
public:
    explicit Menu(const QString& title = QString(), QWidget* parent = nullptr);
};

class OutlineView : public QTreeView {
public:
    explicit OutlineView(QWidget* parent = nullptr);
};

class TableView : public QTableView {
public:
    explicit TableView(QWidget* parent = nullptr);
};

} // namespace Glaze
