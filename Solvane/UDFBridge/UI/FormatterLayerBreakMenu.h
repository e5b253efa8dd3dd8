// The layer-break pop-up of the formatter window as the document keeps it: its own items (the
// fixed ones of the window, the shown choice with its separator, one item per track run) and the
// submenus of those track items with one item per candidate. The window mirrors it with a
// QComboBox and QMenus; without a window it is the whole state.
#pragma once

#include <QString>
#include <memory>
#include <vector>

struct LayerBreakMenuItem {
    enum class Action { None, SelectLayerBreak, SelectLayerBrkPoint };
    QString title;
    int tag = 0;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    Action action = Action::None;
    int submenu = -1; // index into the document's submenus, for track items
};

struct LayerBreakSubmenu {
    QString title; // "LayerBreakSubmenu"
    std::vector<LayerBreakMenuItem> items;
};

struct LayerBreakPopUp {
    std::vector<LayerBreakMenuItem> items;
    int selectedIndex = -1;

    int indexOfItemWithTag(int tag) const
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].tag == tag && !items[i].separator)
                return int(i);
        return -1;
    }
    const LayerBreakMenuItem* selectedItem() const
    {
        return selectedIndex >= 0 && size_t(selectedIndex) < items.size() ? &items[size_t(selectedIndex)] : nullptr;
    }
};
