// The graph module as the program registers it: its class in the workspace's class table (tag 108,
// top-left quadrant) and the interface defaults that show every tile and link.
#pragma once

#include "GraphView/QAVGraphUserDefaults.h"
#include "GraphView/VEZIProjectGraphModule.h"
#include "Runtime/UserDefaults.h"
#include "VEZIProjectWorkspaceModule.h"

namespace graph_test {

inline void registerGraphModuleForWorkspaces()
{
    Platform::UserDefaults::standard().registerDefaults(
        {{VEZIGraphViewTileDisplayFlagsPref, qlonglong(0xFFFFFFFF)}, {VEZIGraphViewConnectionDisplayModePref, 2},
         {VEZIGraphViewConnectionMask, 7}});
    VEZIProjectGraphModule::registerModuleClass();
    QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
    classes.insert(VEZIProjectGraphModuleClassName, QVariantMap{{"Tag", 108}, {"Quadrant", "TopLeftQuadrant"}});
    VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
}

} // namespace graph_test
