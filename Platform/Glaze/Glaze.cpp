#include "Glaze/Glaze.h"

#include <QHeaderView>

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
    return p;
}

Window::Window(QWidget* parent) : QMainWindow(parent)
{
    setPalette(darkPalette());
    setAutoFillBackground(true);
}

TextField::TextField(QWidget* parent) : QLineEdit(parent) {}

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
