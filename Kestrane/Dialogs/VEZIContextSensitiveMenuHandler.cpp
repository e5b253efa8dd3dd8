#include "VEZIContextSensitiveMenuHandler.h"

#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/Log.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace {

QHash<QString, VEZIContextSensitiveMenuHandler::MenuTemplate>& templates()
{
    static QHash<QString, VEZIContextSensitiveMenuHandler::MenuTemplate> registry{
        {VEZIContextSensitiveMenuHandler::kDefaultTemplate, [](QMenu&) {}}};
    return registry;
}

} // namespace

void VEZIContextSensitiveMenuHandler::registerMenuTemplate(const QString& name, MenuTemplate build)
{
    templates().insert(name, std::move(build));
}

VEZIContextSensitiveMenuHandler::VEZIContextSensitiveMenuHandler() = default;
VEZIContextSensitiveMenuHandler::~VEZIContextSensitiveMenuHandler() = default;

void VEZIContextSensitiveMenuHandler::loadMenu()
{
    if (m_loaded)
        return;
    m_loaded = true;
    QString name = menuNibName();
    if (name.isEmpty())
        name = kDefaultTemplate;
    const auto it = templates().constFind(name);
    if (it == templates().constEnd()) {
        Platform::systemLog(QStringLiteral("Unable to load nib '%1'").arg(name));
        return;
    }
    m_ContextMenu = std::make_unique<QMenu>();
    (*it)(*m_ContextMenu);
    m_origMenuItemCount = int(m_ContextMenu->actions().size());
}

void VEZIContextSensitiveMenuHandler::_checkAndInsertDivider()
{
    if (m_ContextMenu && m_ContextMenu->actions().size() == m_origMenuItemCount)
        m_ContextMenu->addSeparator();
}

void VEZIContextSensitiveMenuHandler::addItem(QAction* item)
{
    loadMenu();
    if (!m_ContextMenu || !item)
        return;
    _checkAndInsertDivider();
    m_ContextMenu->addAction(item);
}

QAction* VEZIContextSensitiveMenuHandler::addItemWithTitle(const QString& title, const QString& action,
                                                           const QKeySequence& keyEquivalent)
{
    loadMenu();
    if (!m_ContextMenu)
        return nullptr;
    _checkAndInsertDivider();
    QAction* item = m_ContextMenu->addAction(title);
    item->setShortcut(keyEquivalent);
    NorvSetActionName(item, action);
    // Sent through the responder chain of the window the menu opened over.
    QObject::connect(item, &QAction::triggered, item, [item, action] { NorvSendAction(action, item); });
    return item;
}
