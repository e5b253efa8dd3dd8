// What the engine's parts share among themselves: patch files read and write groups through it, and the
// engine opens the stock bundles and publishes the file and image records from here.
#pragma once

#include "Zephron/ZephronSDK.h"

#include <string>
#include <vector>

namespace ZephronInternal {

struct WireDescription {
    std::string kind;
    size_t fromModule;
    ZCode fromTerminal;
    size_t toModule;
    ZCode toTerminal;
};

struct ModuleDescription {
    ZModule* module;
    ZCode category;
    ZCode identifier;
    std::string tag;
};

struct GroupDescription {
    std::vector<ModuleDescription> modules;
    std::vector<WireDescription> wires;
    std::vector<ZGroup*> children;
};

// What a group holds, in creation order; wires name modules by their place in that order.
bool describeGroup(ZGroup* group, GroupDescription& description);

// The group's contents at one moment; rolling back deletes whatever came after it.
struct GroupMark {
    size_t modules = 0;
    size_t wires = 0;
    size_t children = 0;
};
GroupMark markGroup(ZGroup* group);
void rollbackGroup(ZGroup* group, const GroupMark& mark, COpaqueErrorReporter reporter);

// The in-engine bundles, one per category.
std::vector<ZModuleMainProc> stockBundles();

// The engine's file records.
ZFilePackageAPI filePackageRecord();
ZFileChunkAPI fileChunkRecord();

void reportError(COpaqueErrorReporter reporter, const char* message, const char* context, long line);

} // namespace ZephronInternal
