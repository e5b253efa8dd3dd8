// The module's own view in the engine's patch editor: a list with one row per 2D layer, each with a
// "Set" button that opens the "Layer" dialog on that layer's setup record. The windows, controls and
// modal loops are the engine's; the view only builds them through its user-interface table.
#pragma once

#include "Zephron/ZephronSDK.h"

namespace Lumivane {

class MSetupData;
struct MLayerSetupData;

// The 'ivuw' entries; setup is the instance's MSetupData (null does nothing).
void OpenModuleView(const ZUserInterfaceAPI* ui, void* setup);
void CloseModuleView(const ZUserInterfaceAPI* ui, void* setup);
// The action of every "Set" button.
void OnSetButton(const ZUserInterfaceAPI* ui, void* control, void* setup);
// The "Layer" dialog; the record changes only when the dialog ends with OK.
void EditLayer(MLayerSetupData& record, const ZUserInterfaceAPI* ui, void* hostContext);

} // namespace Lumivane
