// The inspector's pane of a class as the author reaches it: the tab that holds it brought to the
// front with its view loaded, or the single pane of a category of one tab.
#pragma once

#include "ColorPaneTestSupport.h"

#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"

namespace InspectorPaneTest {

// The shown category's pane of the class; none when the category has no such pane.
template <class Pane>
Pane* shownPane(VEZIInspectorControllerModule& inspector)
{
    VEZIInspectorTabView* tabs = inspector.mainView()->tabView();
    for (int i = 0; i < tabs->numberOfTabViewItems(); ++i)
        if (auto* p = dynamic_cast<Pane*>(tabs->tabViewItemAtIndex(i).module())) {
            tabs->selectTabViewItemAtIndex(i);
            ColorPaneTest::drain();
            p->view();
            ColorPaneTest::drain();
            return p;
        }
    // A category of one tab shows its pane without a tab row.
    if (auto* p = dynamic_cast<Pane*>(inspector.mainView()->fakeTabRod()->pane())) {
        p->view();
        ColorPaneTest::drain();
        return p;
    }
    return nullptr;
}

} // namespace InspectorPaneTest
