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

namespace Glaze {

// Named colours of the dark application look.
QColor darkWindowBackgroundColor();
QColor controlShadowColor();
QColor controlColor();
QColor textColor();

// A palette with the dark window background and light text, for windows and panels.
QPalette darkPalette();

// The window class of module windows: a main window with the dark background.
class Window : public QMainWindow {
public:
    explicit Window(QWidget* parent = nullptr);
};

// A one-line text field; non-editable fields draw without bezel or background when asked.
class TextField : public QLineEdit {
public:
    explicit TextField(QWidget* parent = nullptr);
    void setBezeled(bool bezeled);
    void setDrawsBackground(bool draws);
    void setEditable(bool editable) { setReadOnly(!editable); }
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
