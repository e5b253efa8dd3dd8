// The base of context menus made from a template menu, with items appended at run time below one
// separator that follows the template's items. Templates are registered by name; a handler whose
// class names none uses "VEZIContextMenuTemplate".
#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;

class VEZIContextSensitiveMenuHandler {
public:
    using MenuTemplate = std::function<void(QMenu& menu)>;
    static inline const QString kDefaultTemplate = QStringLiteral("VEZIContextMenuTemplate");
    static void registerMenuTemplate(const QString& name, MenuTemplate build);

    VEZIContextSensitiveMenuHandler();
    virtual ~VEZIContextSensitiveMenuHandler();

    // Subclasses name their own template.
    virtual QString menuNibName() const { return QString(); }

    void addItem(QAction* item);
    QAction* addItemWithTitle(const QString& title, const QString& action, const QKeySequence& keyEquivalent = {});
    // None when the template could not be loaded.
    QMenu* menu()
    {
        loadMenu();
        return m_ContextMenu.get();
    }

protected:
    // Loads the template; called by the subclass constructor or on first use of menu().
    void loadMenu();

private:
    void _checkAndInsertDivider();

    std::unique_ptr<QMenu> m_ContextMenu;
    int m_origMenuItemCount = 0;
    bool m_loaded = false;
};
