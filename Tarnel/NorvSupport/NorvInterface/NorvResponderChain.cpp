#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvActionObserver.h"
#include "NorvSupport/NorvInterface/NorvActionTargets.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <utility>

namespace {

const char* const kActionNameProperty = "norvActionName";

// Fixed targets of items (main thread only, like the rest of the chain).
QHash<const QAction*, NorvModule*>& actionTargets()
{
    // Never freed: items may still be destroyed while statics are torn down at exit.
    static auto* targets = new QHash<const QAction*, NorvModule*>;
    return *targets;
}

// The standard editing actions of text widgets, with what each needs to be enabled.
struct EditAction {
    const char* name;
    bool needsEditable;
    bool needsSelection;
};
constexpr EditAction kEditActions[] = {
    {"cut:", true, true},       {"copy:", false, true}, {"paste:", true, false}, {"delete:", true, true},
    {"selectAll:", false, false}, {"undo:", true, false}, {"redo:", true, false},
};

const EditAction* editAction(const QString& action)
{
    for (const EditAction& e : kEditActions)
        if (action == QLatin1String(e.name))
            return &e;
    return nullptr;
}

bool isTextWidget(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The three text widgets share these calls without sharing a base that has them; the overloads
// bridge the few that differ.
bool hasSelection(const QLineEdit* edit)
{
    return edit->hasSelectedText();
}
template <class T>
bool hasSelection(const T* edit)
{
    return edit->textCursor().hasSelection();
}
bool undoAvailable(const QLineEdit* edit, bool redo)
{
    return redo ? edit->isRedoAvailable() : edit->isUndoAvailable();
}
template <class T>
bool undoAvailable(const T* edit, bool redo)
{
    return redo ? edit->document()->isRedoAvailable() : edit->document()->isUndoAvailable();
}
bool canPaste(const QLineEdit*)
{
    return true;
}
template <class T>
bool canPaste(const T* edit)
{
    return edit->canPaste();
}
void deleteSelection(QLineEdit* edit)
{
    edit->del();
}
template <class T>
void deleteSelection(T* edit)
{
    QTextCursor cursor = edit->textCursor();
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

template <class T>
bool validateEdit(const T* edit, const EditAction& e)
{
    const QLatin1String name(e.name);
    if (e.needsEditable && edit->isReadOnly())
        return false;
    if (e.needsSelection && !hasSelection(edit))
        return false;
    if (name == QLatin1String("undo:") || name == QLatin1String("redo:"))
        return undoAvailable(edit, name == QLatin1String("redo:"));
    if (name == QLatin1String("paste:"))
        return canPaste(edit);
    return true;
}

template <class T>
void performEdit(T* edit, const QString& name)
{
    if (name == QLatin1String("cut:"))
        edit->cut();
    else if (name == QLatin1String("copy:"))
        edit->copy();
    else if (name == QLatin1String("paste:"))
        edit->paste();
    else if (name == QLatin1String("selectAll:"))
        edit->selectAll();
    else if (name == QLatin1String("undo:"))
        edit->undo();
    else if (name == QLatin1String("redo:"))
        edit->redo();
    else if (name == QLatin1String("delete:"))
        deleteSelection(edit);
}

bool isReadOnlyText(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->isReadOnly();
    return false;
}

bool validateWidgetAction(QWidget* w, const QString& action);

// A text widget claims an editing action it can take part in: not the changing ones when it is
// read-only, and undo or redo only while it has a step of its own (else the document's steps,
// further along the chain, are the ones to take).
bool textWidgetClaims(QWidget* w, const QString& action)
{
    const EditAction* e = editAction(action);
    if (!e || (e->needsEditable && isReadOnlyText(w)))
        return false;
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:"))
        return validateWidgetAction(w, action);
    return true;
}

bool validateWidgetAction(QWidget* w, const QString& action)
{
    const EditAction* e = editAction(action);
    if (!e)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return validateEdit(line, *e);
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return validateEdit(text, *e);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return validateEdit(plain, *e);
    return false;
}

bool performWidgetAction(QWidget* w, const QString& action)
{
    if (!validateWidgetAction(w, action))
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(w))
        performEdit(line, action);
    else if (auto* text = qobject_cast<QTextEdit*>(w))
        performEdit(text, action);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        performEdit(plain, action);
    return true;
}

// The target within one window: its chain, then its delegate.
NorvResponder targetInWindow(QWidget* window, const QString& action)
{
    if (!window)
        return {};
    for (const NorvResponder& r : NorvResponderChain(window))
        if (NorvResponderRespondsToAction(r, action))
            return r;
    if (NorvWindowController* wc = NorvWindowController::controllerOfWidget(window))
        if (NorvModule* delegate = wc->windowDelegate(); delegate && delegate->respondsToAction(action))
            return NorvResponder::of(delegate);
    return {};
}

} // namespace

NorvResponder NorvNextResponder(const NorvResponder& responder)
{
    if (responder.module)
        return responder.module->nextResponder();
    if (QWidget* w = responder.widget) {
        if (NorvModule* inserted = NorvModule::moduleInsertedAfter(w))
            return NorvResponder::of(inserted);
        if (!w->isWindow())
            if (QWidget* parent = w->parentWidget())
                return NorvResponder::of(parent);
    }
    return {};
}

QList<NorvResponder> NorvResponderChain(QWidget* window)
{
    QList<NorvResponder> chain;
    if (!window)
        return chain;
    window = window->window();
    QWidget* first = window->focusWidget();
    if (!first || first->window() != window)
        first = window;
    // A chain is a list; the bound only guards against a cycle that a misuse could make.
    for (NorvResponder r = NorvResponder::of(first); r && chain.size() < 10000; r = NorvNextResponder(r))
        chain.append(r);
    return chain;
}

bool NorvResponderRespondsToAction(const NorvResponder& responder, const QString& action)
{
    if (action.isEmpty())
        return false;
    if (responder.module)
        return responder.module->respondsToAction(action);
    if (auto* own = dynamic_cast<const NorvActionResponderWidget*>(responder.widget))
        return own->respondsToWidgetAction(action);
    return responder.widget && isTextWidget(responder.widget) && textWidgetClaims(responder.widget, action);
}

NorvResponder NorvTargetForAction(const QString& action, QWidget* window)
{
    QWidget* first = window ? window->window() : Glaze::keyWindow();
    if (NorvResponder target = targetInWindow(first, action))
        return target;
    QWidget* main = Glaze::mainWindow();
    if (main && main != first)
        return targetInWindow(main, action);
    return {};
}

namespace {

NorvActionObserver& actionObserver()
{
    static NorvActionObserver observer;
    return observer;
}

bool sendAction(const QString& action, QObject* sender, QWidget* window);

} // namespace

NorvActionObserver NorvSetActionObserver(NorvActionObserver observer)
{
    return std::exchange(actionObserver(), std::move(observer));
}

bool NorvSendAction(const QString& action, QObject* sender, QWidget* window)
{
    const bool sent = sendAction(action, sender, window);
    if (sent && actionObserver())
        actionObserver()(action);
    return sent;
}

namespace {

bool sendAction(const QString& action, QObject* sender, QWidget* window)
{
    if (NorvModule* fixed = NorvActionTarget(qobject_cast<QAction*>(sender)))
        return fixed->performAction(action, sender);
    const NorvResponder target = NorvTargetForAction(action, window);
    if (target.module)
        return target.module->performAction(action, sender);
    if (auto* own = dynamic_cast<NorvActionResponderWidget*>(target.widget)) {
        own->performWidgetAction(action);
        return true;
    }
    if (target.widget)
        return performWidgetAction(target.widget, action);
    return false;
}

} // namespace

bool NorvValidateAction(QAction* item, bool toolbarItem, QWidget* window)
{
    if (!item)
        return false;
    if (NorvModule* fixed = NorvActionTarget(item))
        return toolbarItem ? fixed->validateToolbarButton(item) : fixed->validateUserInterfaceItem(item);
    const QString action = NorvActionName(item);
    const NorvResponder target = NorvTargetForAction(action, window);
    if (target.module)
        return toolbarItem ? target.module->validateToolbarButton(item) : target.module->validateUserInterfaceItem(item);
    if (auto* own = dynamic_cast<NorvActionResponderWidget*>(target.widget))
        return own->validateWidgetAction(item);
    if (target.widget)
        return validateWidgetAction(target.widget, action);
    return false;
}

QString NorvActionName(const QAction* item)
{
    if (!item)
        return QString();
    const QVariant name = item->property(kActionNameProperty);
    return name.isValid() ? name.toString() : item->objectName();
}

void NorvSetActionName(QAction* item, const QString& action)
{
    if (item)
        item->setProperty(kActionNameProperty, action);
}

void NorvSetActionTarget(QAction* item, NorvModule* target)
{
    if (!item)
        return;
    if (!target) {
        actionTargets().remove(item);
        return;
    }
    if (!actionTargets().contains(item))
        QObject::connect(item, &QObject::destroyed, [item] { actionTargets().remove(item); });
    actionTargets().insert(item, target);
}

NorvModule* NorvActionTarget(const QAction* item)
{
    return item ? actionTargets().value(item) : nullptr;
}

void NorvForgetActionTargetsOf(const NorvModule* target)
{
    actionTargets().removeIf([target](const auto& entry) { return entry.value() == target; });
}

void NorvMenuSetTargetForAction(QMenu* menu, NorvModule* target, const QString& action)
{
    if (!menu)
        return;
    const QList<QAction*> items = menu->actions();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QAction* item = *it;
        if (NorvActionName(item) == action && !NorvActionTarget(item))
            NorvSetActionTarget(item, target);
        if (QMenu* submenu = item->menu())
            NorvMenuSetTargetForAction(submenu, target, action);
    }
}
