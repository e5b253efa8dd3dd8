#include "ZephronWidgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace Zephron {

namespace {

// Marks what the table made, so disposing a view window removes exactly that.
constexpr const char* kMadeHere = "zephronItem";
constexpr const char* kEndingItem = "zephronEndingItem";
constexpr const char* kCancelItem = "zephronCancelItem";
constexpr const char* kColor = "zephronColor";

std::map<void*, QPointer<QWidget>>& viewWindows()
{
    static std::map<void*, QPointer<QWidget>> windows;
    return windows;
}

std::map<std::pair<void*, ZCode>, bool>& terminalStates()
{
    static std::map<std::pair<void*, ZCode>, bool> states;
    return states;
}

QWidget* widget(void* handle) { return static_cast<QWidget*>(handle); }

QString text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

template <class W>
W* place(W* w, ZUIPair position, ZUIPair size)
{
    w->setGeometry(position.x, position.y, size.x, size.y);
    w->setProperty(kMadeHere, true);
    w->show();
    return w;
}

// A module view's list: the rows drawn between BeginDrawing and EndDrawing, header rows darker.
class RowList : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<std::pair<int32_t, QRect>> rows;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (const auto& [style, rect] : rows) {
            p.fillRect(rect, style == kZUIHeaderRow ? palette().color(QPalette::Mid) : palette().color(QPalette::Base));
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(rect.bottomLeft(), rect.bottomRight());
        }
    }
};

RowList* gDrawing = nullptr; // the drawing between BeginDrawing and EndDrawing

void disposeDialog(void* handle)
{
    QWidget* w = widget(handle);
    if (!w)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
        delete dialog;
        return;
    }
    // A view window belongs to the editor: only what the table put into it goes.
    const QList<QWidget*> children = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (child->property(kMadeHere).toBool())
            delete child;
}

void dialogCreated(void*, int32_t) {} // the dialog is already in the form the table's dialogs take

void* openDrawing(void* window, ZUIPair origin, ZUIPair size)
{
    return window ? place(new RowList(widget(window)), origin, size) : nullptr;
}

void beginDrawing(void* drawing)
{
    gDrawing = static_cast<RowList*>(drawing);
    if (gDrawing)
        gDrawing->rows.clear();
}

void endDrawing(void* drawing)
{
    if (auto* list = static_cast<RowList*>(drawing))
        list->update();
    gDrawing = nullptr;
}

void drawRow(void*, int32_t style, ZUIRect r)
{
    if (gDrawing)
        gDrawing->rows.emplace_back(style, QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void* getViewWindow(void* hostContext)
{
    const auto it = viewWindows().find(hostContext);
    return it == viewWindows().end() ? nullptr : it->second.data();
}

void* createDialog(void* hostContext, ZUIPair position, ZUIPair size, const char* title)
{
    auto* dialog = new QDialog(widget(getViewWindow(hostContext)));
    dialog->setWindowTitle(text(title));
    dialog->setFixedSize(size.x, size.y);
    if (position.x != -32768 || position.y != -32768)
        dialog->move(position.x, position.y);
    return dialog;
}

// The loop ends on a default or cancel button; closing the window counts as its cancel button.
void* runModal(void* handle)
{
    auto* dialog = qobject_cast<QDialog*>(widget(handle));
    if (!dialog)
        return nullptr;
    dialog->setProperty(kEndingItem, QVariant());
    dialog->exec();
    const QVariant ended = dialog->property(kEndingItem);
    if (ended.isValid())
        return reinterpret_cast<void*>(ended.value<quintptr>());
    const QVariant cancel = dialog->property(kCancelItem);
    return cancel.isValid() ? reinterpret_cast<void*>(cancel.value<quintptr>()) : dialog;
}

void setControlAction(void* control, ZUIControlAction action, void* reference)
{
    auto* button = qobject_cast<QPushButton*>(widget(control));
    if (!button)
        return;
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    if (action)
        QObject::connect(button, &QPushButton::clicked, button,
                         [button, action, reference] { action(widgetsInterface(), button, reference); });
}

int32_t getItemValue(void* item)
{
    QWidget* w = widget(item);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? 1 : 0;
    if (auto* field = qobject_cast<QSpinBox*>(w))
        return field->value();
    if (auto* field = qobject_cast<QDoubleSpinBox*>(w))
        return static_cast<int32_t>(std::lround(field->value()));
    if (w && w->property(kColor).isValid())
        return static_cast<int32_t>(w->property(kColor).toUInt());
    return 0;
}

double getItemNumber(void* item)
{
    if (auto* field = qobject_cast<QDoubleSpinBox*>(widget(item)))
        return field->value();
    return getItemValue(item);
}

void* addCheckBox(void* parent, ZUIPair position, ZUIPair size, const char* title, int32_t value, int32_t)
{
    auto* box = place(new QCheckBox(text(title), widget(parent)), position, size);
    box->setChecked(value != 0);
    return box;
}

void* addButton(void* parent, ZUIPair position, ZUIPair size, int32_t kind, const char* title, int32_t)
{
    auto* button = place(new QPushButton(text(title), widget(parent)), position, size);
    if (kind != kZUIDefaultButton && kind != kZUICancelButton)
        return button;
    button->setDefault(kind == kZUIDefaultButton);
    auto* dialog = qobject_cast<QDialog*>(button->window());
    if (!dialog)
        return button;
    if (kind == kZUICancelButton && !dialog->property(kCancelItem).isValid())
        dialog->setProperty(kCancelItem, QVariant::fromValue(reinterpret_cast<quintptr>(button)));
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, button, kind] {
        dialog->setProperty(kEndingItem, QVariant::fromValue(reinterpret_cast<quintptr>(button)));
        dialog->done(kind == kZUIDefaultButton ? QDialog::Accepted : QDialog::Rejected);
    });
    return button;
}

// A value outside the limits widens them rather than being changed by merely showing it.
void* addIntegerField(void* parent, ZUIPair position, ZUIPair size, int32_t value, int32_t minimum, int32_t maximum,
                      int32_t, int32_t)
{
    auto* field = place(new QSpinBox(widget(parent)), position, size);
    field->setRange(std::min(minimum, value), std::max(maximum, value));
    field->setValue(value);
    return field;
}

void* addNumberField(void* parent, ZUIPair position, ZUIPair size, double value, double minimum, double maximum,
                     int32_t decimals, int32_t)
{
    auto* field = place(new QDoubleSpinBox(widget(parent)), position, size);
    field->setDecimals(std::clamp(decimals, 0, 10));
    field->setSingleStep(0.01);
    field->setRange(std::min(minimum, value), std::max(maximum, value));
    field->setValue(value);
    return field;
}

void* addText(void* parent, ZUIPair position, ZUIPair size, const char* utf8, int32_t)
{
    return place(new QLabel(text(utf8), widget(parent)), position, size);
}

void* addSeparator(void* parent, ZUIPair position, ZUIPair size)
{
    auto* line = place(new QFrame(widget(parent)), position, size);
    line->setFrameShape(QFrame::HLine);
    return line;
}

void* addPane(void* parent, ZUIPair position, ZUIPair size, const char* title, int32_t)
{
    return place(new QGroupBox(text(title), widget(parent)), position, size);
}

void showColor(QPushButton* button, uint32_t argb)
{
    button->setProperty(kColor, argb);
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(QColor::fromRgba(argb).name()));
}

void* addColorPicker(void* parent, ZUIPair position, ZUIPair size, uint32_t color, const char* prompt)
{
    auto* button = place(new QPushButton(widget(parent)), position, size);
    showColor(button, color);
    const QString title = text(prompt);
    QObject::connect(button, &QPushButton::clicked, button, [button, title] {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgba(button->property(kColor).toUInt()), button, title,
                                                     QColorDialog::ShowAlphaChannel);
        if (chosen.isValid())
            showColor(button, chosen.rgba());
    });
    return button;
}

void setTerminalEnabled(void* hostContext, ZCode terminal, ZBool enabled)
{
    terminalStates()[{hostContext, terminal}] = enabled != 0;
}

void valuesStored(void*) {} // the editor saves its patch on its own schedule

} // namespace

const ZUserInterfaceAPI* widgetsInterface()
{
    static const ZUserInterfaceAPI table = [] {
        ZUserInterfaceAPI t {};
        t.DisposeDialog = disposeDialog;
        t.DialogCreated = dialogCreated;
        t.OpenDrawing = openDrawing;
        t.BeginDrawing = beginDrawing;
        t.EndDrawing = endDrawing;
        t.DrawRow = drawRow;
        t.GetViewWindow = getViewWindow;
        t.CreateDialog = createDialog;
        t.RunModal = runModal;
        t.SetControlAction = setControlAction;
        t.GetItemValue = getItemValue;
        t.AddCheckBox = addCheckBox;
        t.AddButton = addButton;
        t.AddIntegerField = addIntegerField;
        t.AddNumberField = addNumberField;
        t.GetItemNumber = getItemNumber;
        t.AddText = addText;
        t.AddSeparator = addSeparator;
        t.AddPane = addPane;
        t.AddColorPicker = addColorPicker;
        t.SetTerminalEnabled = setTerminalEnabled;
        t.ValuesStored = valuesStored;
        return t;
    }();
    return &table;
}

void setViewWindow(void* hostContext, QWidget* window)
{
    if (window)
        viewWindows()[hostContext] = window;
    else
        viewWindows().erase(hostContext);
}

bool terminalShown(void* hostContext, ZCode terminal)
{
    const auto it = terminalStates().find({hostContext, terminal});
    return it == terminalStates().end() || it->second;
}

} // namespace Zephron
