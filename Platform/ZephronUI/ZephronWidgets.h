// The layer engine's user-interface table over Qt Widgets: what a patch editor gives a module to build
// its own view and its settings dialogs with. Handles are the widgets themselves; a module view draws
// into the window its host context is shown in, which the editor names with setViewWindow.
#pragma once

#include "Zephron/ZephronSDK.h"

class QWidget;

namespace Zephron {

const ZUserInterfaceAPI* widgetsInterface();

// The window in which the module of hostContext shows its view (null forgets it).
void setViewWindow(void* hostContext, QWidget* window);
// Whether the editor shows a terminal of the module of hostContext: the last SetTerminalEnabled,
// shown when never set.
bool terminalShown(void* hostContext, ZCode terminal);

} // namespace Zephron
