// Fixed targets of menu items and toolbar buttons: an item with one sends its action to that
// module instead of along the responder chain. The link is dropped when either the item or the
// module goes away. Main thread only, like the chain.
#pragma once

#include <QString>

class QAction;
class QMenu;
class NorvModule;

void NorvSetActionTarget(QAction* item, NorvModule* target);
NorvModule* NorvActionTarget(const QAction* item);
void NorvForgetActionTargetsOf(const NorvModule* target);
// Every item of the menu and its submenus, from last to first, that sends action and has no target
// yet gets target.
void NorvMenuSetTargetForAction(QMenu* menu, NorvModule* target, const QString& action);
