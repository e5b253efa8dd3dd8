// What the engine's parts share among themselves: patch files read and write groups through it, and the
// engine opens the stock bundles and publishes the file and image records from here.
#pragma once

#include "Zephron/ZephronSDK.h"

#include <QVariantMap>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ZephronInternal {

// Objects handed out as opaque handles; a handle not in the set is stale or foreign.
class LiveSet {
public:
    bool contains(const void* object) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return object && mObjects.count(object) != 0;
    }
    void insert(const void* object)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mObjects.insert(object);
    }
    void erase(const void* object)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mObjects.erase(object);
    }

private:
    mutable std::mutex mMutex;
    std::set<const void*> mObjects;
};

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
// The folder the plug-in bundles are loaded from: $ZEPHRON_MODULES_DIR, else ZephronModules beside the
// executable.
QString modulesFolder();

// The engine's file records.
ZFilePackageAPI filePackageRecord();
ZFileChunkAPI fileChunkRecord();

// Saved settings: a settings record fills a dictionary that becomes a property-list map, and gets one back.
const ZDictionaryAPI* dictionaryAPI();
QVariantMap saveSettings(const ZSettingsAPI* record);
void restoreSettings(const ZSettingsAPI* record, const QVariantMap& settings);

void reportError(COpaqueErrorReporter reporter, const char* message, const char* context, long line);

} // namespace ZephronInternal
