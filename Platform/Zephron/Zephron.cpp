// The layer engine: engine, patches and groups, published records and the host side of the plug-in protocol.
// No engine thread: every call runs on the caller's thread. A global mutex guards the live set and the
// registered bundles and is never held while plug-in code runs; a recursive mutex per patch guards its groups.
#include "Zephron/ZephronSDK.h"
#include "ZephronInternal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

QString ZephronInternal::modulesFolder()
{
    const QByteArray over = qgetenv("ZEPHRON_MODULES_DIR");
    if (!over.isEmpty())
        return QString::fromLocal8Bit(over);
    // The kernel names the program's file as it was started. Once that file has been replaced on disk (the
    // program built again while it runs) the name ends in " (deleted)" and no longer resolves, while the
    // folder and the bundles in it are still there.
    QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QLatin1StringView deleted(" (deleted)");
    if (program.endsWith(deleted) && !QFileInfo::exists(program))
        program.chop(deleted.size());
    return QFileInfo(program).absolutePath() + QStringLiteral("/ZephronModules");
}

namespace {

constexpr ZCode kSapi = Z_CODE('s', 'a', 'p', 'i');

enum class Kind { Engine, Patch, Group, Module, Terminal, Wire };

struct Bundle {
    ZModuleMainProc entry = nullptr;
    void* library = nullptr;
    void* word = nullptr;
    std::string name;
    ZCode category = 0;
    std::vector<ZCode> types;
};

struct Published {
    ZRecordHeader* record;
    size_t bundle;
};

// What the engine and the bundles keep for one object: each bundle's word and the records published on it.
struct Node {
    std::vector<void*> words;
    std::vector<Published> records;
};

struct Patch;
struct Group;
struct Module;

struct Terminal {
    Module* module = nullptr;
    ZTerminalInfo info {};
};

struct Wire {
    std::string kind;
    Terminal* from = nullptr;
    Terminal* to = nullptr;
};

struct Module {
    Group* group = nullptr;
    size_t bundle = 0;
    ZCode category = 0;
    ZCode identifier = 0;
    std::string tag;
    Node node;
    bool performing = false;
    std::vector<std::unique_ptr<Terminal>> terminals;
    ZModuleServicesAPI services {};
    // Frames handed out through the module services, until the module releases them.
    std::vector<std::pair<ZCode, ZFrame*>> heldFrames;
};

struct Group {
    Patch* patch = nullptr;
    Group* parent = nullptr;
    std::vector<Group*> children;
    std::vector<Module*> modules;
    std::vector<Wire*> wires;
    Node node;
    void* userPtr = nullptr;
    bool performing = false;
    double time = 0.0;
    bool running = true;
    float speed = 1.0f;
    ZTimeControlAPI timeControl {};
    ZGroupTimeAPI timeManager {};
};

struct Patch {
    ZEngine* engine = nullptr;
    std::recursive_mutex mutex;
    Group* top = nullptr;
    Node node;
    bool performing = false;
    bool manual = false;
    std::chrono::steady_clock::time_point lastIdle {};
    bool clockStarted = false;
    std::map<ZCode, int32_t> preferences;
    ZPatchTimeControlAPI timeControl {};
    ZPatchTimeManagerAPI timeManager {};
};

} // namespace

struct ZEngine {
    std::vector<Bundle> bundles;
    std::vector<Patch*> patches;
    ZFilePackageAPI filePackage {};
    ZFileChunkAPI fileChunk {};
};

namespace {

std::mutex& globalMutex()
{
    static std::mutex m;
    return m;
}
std::map<const void*, Kind>& liveSet()
{
    static std::map<const void*, Kind> s;
    return s;
}
std::vector<ZModuleMainProc>& registeredModules()
{
    static std::vector<ZModuleMainProc> v;
    return v;
}
ZEngine* gOpenEngine = nullptr;

void report(COpaqueErrorReporter reporter, const char* message, const char* context, long line);

} // namespace

void ZephronInternal::reportError(COpaqueErrorReporter reporter, const char* message, const char* context, long line)
{
    report(reporter, message, context, line);
}

namespace {

void report(COpaqueErrorReporter reporter, const char* message, const char* context, long line)
{
    if (reporter && reporter->ErrorError)
        reporter->ErrorError(reporter->reporterWord, 1, message, context, "Platform/Zephron/Zephron", line);
}

void addLive(const void* object, Kind kind)
{
    std::lock_guard<std::mutex> lock(globalMutex());
    liveSet()[object] = kind;
}

void removeLive(const void* object)
{
    std::lock_guard<std::mutex> lock(globalMutex());
    liveSet().erase(object);
}

bool isLive(const void* object, Kind kind, COpaqueErrorReporter reporter, const char* context)
{
    if (!object)
        return false;
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        auto it = liveSet().find(object);
        if (it != liveSet().end() && it->second == kind)
            return true;
    }
    report(reporter, "Invalid handle", context, __LINE__);
    return false;
}

Patch* asPatch(ZPatch* p)
{
    return reinterpret_cast<Patch*>(p);
}
ZPatch* toHandle(Patch* p)
{
    return reinterpret_cast<ZPatch*>(p);
}
Group* asGroup(ZGroup* g)
{
    return reinterpret_cast<Group*>(g);
}
ZGroup* toHandle(Group* g)
{
    return reinterpret_cast<ZGroup*>(g);
}

ZRecordHeader* findRecord(const std::vector<Published>& records, ZCode category, ZCode type, uint16_t major,
                          uint16_t minor)
{
    for (const Published& p : records)
        if (ZephronVersionMatches(p.record, category, type, major, minor))
            return p.record;
    return nullptr;
}

// ---- Calls into bundles ----

struct CallState {
    ZModuleCall call {};
    Node* node = nullptr;
    size_t bundle = 0;
    Group* group = nullptr;
};

void hostPublish(ZModuleCall* call, ZRecordHeader* record)
{
    auto* state = reinterpret_cast<CallState*>(call);
    if (state->node && record)
        state->node->records.push_back({record, state->bundle});
}

ZRecordHeader* hostGetExportedAPI(ZModuleCall* call, ZCode category, ZCode type, uint16_t major, uint16_t minor)
{
    Patch* patch = asPatch(call->patch);
    if (!patch)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    return findRecord(patch->node.records, category, type, major, minor);
}

ZGroup* hostParentGroup(ZModuleCall* call)
{
    auto* state = reinterpret_cast<CallState*>(call);
    return state->group && state->group->parent ? toHandle(state->group->parent) : nullptr;
}

const ZHostServices kHostServices = {hostPublish, hostGetExportedAPI, hostParentGroup};

const ZModuleServicesAPI* moduleServicesOf(Module* module);

int32_t callBundle(ZEngine* engine, size_t index, int32_t selector, Node* node, Patch* patch, Group* group,
                   COpaqueErrorReporter reporter, ZHostContext* host = nullptr, Module* module = nullptr)
{
    Bundle& bundle = engine->bundles[index];
    CallState state;
    // Every call carries a host context; only module and instance opens put anything in it.
    ZHostContext empty {};
    state.node = node;
    state.bundle = index;
    state.group = group;
    state.call.selector = selector;
    state.call.host = host ? host : &empty;
    state.call.objectWord = node ? &node->words[index] : &bundle.word;
    state.call.engine = engine;
    state.call.patch = toHandle(patch);
    state.call.group = group ? toHandle(group) : nullptr;
    state.call.module = reinterpret_cast<ZModule*>(module);
    state.call.services = &kHostServices;
    state.call.reporter = reporter;
    state.call.moduleServices = module ? moduleServicesOf(module) : nullptr;
    return bundle.entry(&state.call);
}

void openNode(ZEngine* engine, Node& node, int32_t selector, Patch* patch, Group* group,
              COpaqueErrorReporter reporter)
{
    node.words.assign(engine->bundles.size(), nullptr);
    for (size_t i = 0; i < engine->bundles.size(); ++i)
        callBundle(engine, i, selector, &node, patch, group, reporter);
}

// Closes an object once in every bundle, clears the bundle's word and withdraws the records it published.
void closeNode(ZEngine* engine, Node& node, int32_t selector, Patch* patch, Group* group,
               COpaqueErrorReporter reporter)
{
    for (size_t i = engine->bundles.size(); i-- > 0;) {
        callBundle(engine, i, selector, &node, patch, group, reporter);
        node.words[i] = nullptr;
    }
    node.records.clear();
}

ZPatchPerformAPI* performer(Patch* patch)
{
    return reinterpret_cast<ZPatchPerformAPI*>(
        findRecord(patch->node.records, Z_CODE('p', 't', 'p', 'f'), Z_CODE('t', 'a', 'w', 'v'), 2, 1));
}

// ---- The engine's own records ----

// A step in manual mode is one NTSC frame.
constexpr double kManualStep = 1001.0 / 30000.0;

void advanceGroup(Group* group, double seconds)
{
    if (group->running)
        group->time += seconds * group->speed;
    for (Group* child : group->children)
        advanceGroup(child, seconds);
}

void patchSetMode(void* instance, ZCode mode)
{
    auto* patch = static_cast<Patch*>(instance);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    patch->manual = mode == Z_CODE('m', 'a', 'n', 'u');
    patch->clockStarted = false;
}

void patchStep(void* instance)
{
    auto* patch = static_cast<Patch*>(instance);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    if (patch->top)
        advanceGroup(patch->top, kManualStep);
}

double topTime(Patch* patch)
{
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    return patch->top ? patch->top->time : 0.0;
}

double ptimCurrentTime(void* instance, double)
{
    return topTime(static_cast<Patch*>(instance));
}

bool usableRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

int64_t ptimCurrentFrame(void* instance, double rate)
{
    if (!usableRate(rate))
        return 0;
    return static_cast<int64_t>(std::floor(topTime(static_cast<Patch*>(instance)) * rate + 1e-9));
}

double ptimTimeOfFrame(int64_t frame, double rate)
{
    return usableRate(rate) ? static_cast<double>(frame) / rate : 0.0;
}

void groupSetTime(void* instance, double seconds)
{
    auto* group = static_cast<Group*>(instance);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    group->time = seconds;
}
void groupStopTime(void* instance)
{
    auto* group = static_cast<Group*>(instance);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    group->running = false;
}
void groupStartTime(void* instance)
{
    auto* group = static_cast<Group*>(instance);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    group->running = true;
}
void groupSetSpeed(void* instance, float speed)
{
    auto* group = static_cast<Group*>(instance);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    group->speed = speed;
}
double groupCurrentTime(void* instance)
{
    auto* group = static_cast<Group*>(instance);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    return group->time;
}

// ---- Bundles ----

QString modulesFolder()
{
    return ZephronInternal::modulesFolder();
}

void loadBundles(ZEngine* engine, COpaqueErrorReporter reporter)
{
    QDir dir(modulesFolder());
    const QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QByteArray path = dir.absoluteFilePath(file).toLocal8Bit();
        void* library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            report(reporter, dlerror(), "Engine_Open", __LINE__);
            continue;
        }
        auto entry = reinterpret_cast<ZModuleMainProc>(dlsym(library, "ModuleMain"));
        if (!entry) {
            report(reporter, "Module bundle without ModuleMain", path.constData(), __LINE__);
            dlclose(library);
            continue;
        }
        engine->bundles.push_back({entry, library, nullptr, file.toStdString(), 0, {}});
    }
    std::vector<ZModuleMainProc> registered;
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        registered = registeredModules();
    }
    for (ZModuleMainProc entry : registered)
        engine->bundles.push_back({entry, nullptr, nullptr, "registered", 0, {}});
    for (ZModuleMainProc entry : ZephronInternal::stockBundles())
        engine->bundles.push_back({entry, nullptr, nullptr, "stock", 0, {}});
}

void deleteWire(Wire* wire)
{
    removeLive(wire);
    delete wire;
}

void deleteModule(ZEngine* engine, Group* group, Module* module, COpaqueErrorReporter reporter)
{
    // Wires that touch the module go first.
    auto touches = [module](Wire* wire) {
        return (wire->from && wire->from->module == module) || (wire->to && wire->to->module == module);
    };
    for (auto it = group->wires.begin(); it != group->wires.end();) {
        if (touches(*it)) {
            deleteWire(*it);
            it = group->wires.erase(it);
        } else {
            ++it;
        }
    }
    callBundle(engine, module->bundle, kZInstanceClose, &module->node, group->patch, group, reporter, nullptr,
               module);
    module->node.words[module->bundle] = nullptr;
    module->node.records.clear();
    for (auto& [code, frame] : module->heldFrames)
        ZephronImageServices()->ReleaseFrame(frame);
    for (auto& terminal : module->terminals)
        removeLive(terminal.get());
    removeLive(module);
    delete module;
}

void deleteGroupTree(ZEngine* engine, Group* group, COpaqueErrorReporter reporter)
{
    // Children first.
    while (!group->children.empty()) {
        Group* child = group->children.back();
        group->children.pop_back();
        deleteGroupTree(engine, child, reporter);
    }
    while (!group->wires.empty()) {
        deleteWire(group->wires.back());
        group->wires.pop_back();
    }
    while (!group->modules.empty()) {
        Module* module = group->modules.back();
        group->modules.pop_back();
        deleteModule(engine, group, module, reporter);
    }
    closeNode(engine, group->node, kZGroupClose, group->patch, group, reporter);
    removeLive(group);
    delete group;
}

Group* newGroup(Patch* patch, Group* parent, COpaqueErrorReporter reporter)
{
    auto* group = new Group;
    group->patch = patch;
    group->parent = parent;
    group->timeControl = {{kSapi, Z_CODE('t', 'm', 'c', 't'), 1, 0}, group, groupSetTime, nullptr, nullptr,
                          groupStopTime, groupStartTime, groupSetSpeed};
    group->timeManager = {{kSapi, Z_CODE('g', 't', 'i', 'm'), 1, 0}, group, groupCurrentTime};
    group->node.records.push_back({&group->timeControl.header, SIZE_MAX});
    group->node.records.push_back({&group->timeManager.header, SIZE_MAX});
    if (parent) {
        parent->children.push_back(group);
        group->time = parent->time;
    }
    addLive(group, Kind::Group);
    openNode(patch->engine, group->node, kZGroupOpen, patch, group, reporter);
    return group;
}

void startModule(Module* module, COpaqueErrorReporter reporter)
{
    if (module->performing)
        return;
    Group* group = module->group;
    for (int32_t selector : {kZInstanceConfigure, kZInstanceResetEnables, kZInstanceStartPerforming})
        callBundle(group->patch->engine, module->bundle, selector, &module->node, group->patch, group, reporter,
                   nullptr, module);
    module->performing = true;
}

// Parents first.
void startGroup(Group* group, COpaqueErrorReporter reporter)
{
    group->performing = true;
    for (Module* module : group->modules)
        startModule(module, reporter);
    for (Group* child : group->children)
        startGroup(child, reporter);
}

void stopGroup(Group* group, COpaqueErrorReporter reporter)
{
    for (Module* module : group->modules) {
        if (!module->performing)
            continue;
        callBundle(group->patch->engine, module->bundle, kZInstanceStopPerforming, &module->node, group->patch,
                   group, reporter, nullptr, module);
        module->performing = false;
    }
    for (Group* child : group->children)
        stopGroup(child, reporter);
    group->performing = false;
}

void missingModule(COpaqueErrorReporter reporter, ZCode category, ZCode identifier, long line)
{
    if (reporter && reporter->ErrorMissingModule)
        reporter->ErrorMissingModule(reporter->reporterWord, category, identifier, "", "Platform/Zephron/Zephron",
                                     line);
}

Module* findModule(Group* group, const std::string& tag, bool nested)
{
    for (Module* module : group->modules)
        if (module->tag == tag)
            return module;
    if (nested)
        for (Group* child : group->children)
            if (Module* found = findModule(child, tag, true))
                return found;
    return nullptr;
}

} // namespace

extern "C" {

ZBool ZephronVersionMatches(const ZRecordHeader* record, ZCode category, ZCode type, uint16_t major,
                            uint16_t minor)
{
    return record && record->category == category && record->type == type && record->major == major &&
           record->minor >= minor;
}

void ZephronRegisterModule(ZModuleMainProc entry)
{
    std::lock_guard<std::mutex> lock(globalMutex());
    auto& list = registeredModules();
    if (entry && std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}

void ZephronUnregisterModule(ZModuleMainProc entry)
{
    std::lock_guard<std::mutex> lock(globalMutex());
    auto& list = registeredModules();
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

ZEngine* Engine_Open(COpaqueErrorReporter reporter, int32_t, const char*, const ZMemoryAllocator*,
                     const ZSplashRecord* splash)
{
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        if (gOpenEngine) {
            report(reporter, "The engine is already open", "Engine_Open", __LINE__);
            return nullptr;
        }
    }
    auto* engine = new ZEngine;
    engine->filePackage = ZephronInternal::filePackageRecord();
    engine->fileChunk = ZephronInternal::fileChunkRecord();
    if (splash && splash->message)
        splash->message("Loading modules", splash);
    loadBundles(engine, reporter);
    // Bundles that refuse to open are dropped.
    std::vector<Bundle> accepted;
    for (size_t i = 0; i < engine->bundles.size(); ++i) {
        ZHostContext host {};
        if (callBundle(engine, i, kZModuleOpen, nullptr, nullptr, nullptr, reporter, &host) != 0) {
            engine->bundles[i].category = host.category;
            if (host.typeList && host.typeCount > 0)
                engine->bundles[i].types.assign(host.typeList, host.typeList + host.typeCount);
            accepted.push_back(engine->bundles[i]);
        } else if (engine->bundles[i].library) {
            dlclose(engine->bundles[i].library);
        }
    }
    engine->bundles = std::move(accepted);
    addLive(engine, Kind::Engine);
    std::lock_guard<std::mutex> lock(globalMutex());
    gOpenEngine = engine;
    return engine;
}

void Engine_Close(COpaqueErrorReporter reporter, ZEngine** handle)
{
    if (!handle || !isLive(*handle, Kind::Engine, reporter, "Engine_Close"))
        return;
    ZEngine* engine = *handle;
    for (;;) {
        ZPatch* patch = nullptr;
        {
            std::lock_guard<std::mutex> lock(globalMutex());
            if (engine->patches.empty())
                break;
            patch = toHandle(engine->patches.back());
        }
        Engine_DeletePatch(engine, reporter, &patch);
    }
    for (size_t i = engine->bundles.size(); i-- > 0;) {
        callBundle(engine, i, kZModuleClose, nullptr, nullptr, nullptr, reporter);
        engine->bundles[i].word = nullptr;
        if (engine->bundles[i].library)
            dlclose(engine->bundles[i].library);
    }
    removeLive(engine);
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        gOpenEngine = nullptr;
    }
    delete engine;
    *handle = nullptr;
}

void Engine_ListUsedModules(ZEngine* engine, COpaqueErrorReporter reporter)
{
    if (!isLive(engine, Kind::Engine, reporter, "Engine_ListUsedModules"))
        return;
    for (const Bundle& bundle : engine->bundles)
        std::printf("Module bundle: %s\n", bundle.name.c_str());
}

ZRecordHeader* Engine_GetExportedAPI(ZEngine* engine, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                     uint16_t major, uint16_t minor)
{
    if (!isLive(engine, Kind::Engine, reporter, "Engine_GetExportedAPI"))
        return nullptr;
    for (ZRecordHeader* record : {&engine->filePackage.header, &engine->fileChunk.header})
        if (ZephronVersionMatches(record, category, type, major, minor))
            return record;
    return nullptr;
}

ZPatch* Engine_NewPatch(ZEngine* engine, COpaqueErrorReporter reporter, void*)
{
    if (!isLive(engine, Kind::Engine, reporter, "Engine_NewPatch"))
        return nullptr;
    auto* patch = new Patch;
    patch->engine = engine;
    patch->timeControl = {{kSapi, Z_CODE('t', 'm', 'c', 't'), 4, 1}, patch, nullptr, nullptr, nullptr,
                          patchSetMode, patchStep};
    patch->timeManager = {{kSapi, Z_CODE('p', 't', 'i', 'm'), 4, 0}, patch, ptimCurrentTime, nullptr,
                          ptimCurrentFrame, nullptr, ptimTimeOfFrame};
    patch->node.records.push_back({&patch->timeControl.header, SIZE_MAX});
    patch->node.records.push_back({&patch->timeManager.header, SIZE_MAX});
    patch->node.records.push_back(
        {const_cast<ZRecordHeader*>(&ZephronImageServices()->header), SIZE_MAX}); // shared, never written
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        engine->patches.push_back(patch);
    }
    addLive(patch, Kind::Patch);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    openNode(engine, patch->node, kZPatchOpen, patch, nullptr, reporter);
    return toHandle(patch);
}

void Engine_DeletePatch(ZEngine* engine, COpaqueErrorReporter reporter, ZPatch** handle)
{
    if (!handle || !isLive(engine, Kind::Engine, reporter, "Engine_DeletePatch") ||
        !isLive(*handle, Kind::Patch, reporter, "Engine_DeletePatch"))
        return;
    Patch* patch = asPatch(*handle);
    {
        std::lock_guard<std::recursive_mutex> lock(patch->mutex);
        if (patch->performing)
            Patch_PerformStop(*handle, reporter);
        if (patch->top) {
            deleteGroupTree(engine, patch->top, reporter);
            patch->top = nullptr;
        }
        closeNode(engine, patch->node, kZPatchClose, patch, nullptr, reporter);
    }
    removeLive(patch);
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        engine->patches.erase(std::remove(engine->patches.begin(), engine->patches.end(), patch),
                              engine->patches.end());
    }
    delete patch;
    *handle = nullptr;
}

ZRecordHeader* Patch_GetExportedAPI(ZPatch* handle, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                    uint16_t major, uint16_t minor)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_GetExportedAPI"))
        return nullptr;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    return findRecord(patch->node.records, category, type, major, minor);
}

ZGroup* Patch_NewTopGroup(ZPatch* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_NewTopGroup"))
        return nullptr;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    if (patch->top)
        return toHandle(patch->top);
    patch->top = newGroup(patch, nullptr, reporter);
    return toHandle(patch->top);
}

ZBool Patch_IsPerforming(ZPatch* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_IsPerforming"))
        return 0;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    return patch->performing;
}

ZBool Patch_PerformStart(ZPatch* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_PerformStart"))
        return 0;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    if (patch->performing)
        return 1;
    if (patch->top)
        startGroup(patch->top, reporter);
    patch->performing = true;
    patch->clockStarted = false;
    if (ZPatchPerformAPI* perform = performer(patch); perform && perform->Start)
        perform->Start(perform->instance);
    return 1;
}

void Patch_PerformStop(ZPatch* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_PerformStop"))
        return;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    if (!patch->performing)
        return;
    if (patch->top)
        stopGroup(patch->top, reporter);
    patch->performing = false;
    if (ZPatchPerformAPI* perform = performer(patch); perform && perform->Stop)
        perform->Stop(perform->instance);
}

void Patch_PerformIdle(ZPatch* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_PerformIdle"))
        return;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    if (!patch->performing)
        return;
    if (!patch->manual && patch->top) {
        const auto now = std::chrono::steady_clock::now();
        if (patch->clockStarted)
            advanceGroup(patch->top, std::chrono::duration<double>(now - patch->lastIdle).count());
        patch->lastIdle = now;
        patch->clockStarted = true;
    }
    if (ZPatchPerformAPI* perform = performer(patch); perform && perform->Frame)
        perform->Frame(perform->instance);
}

void Patch_SetPreference(ZPatch* handle, COpaqueErrorReporter reporter, ZCode code, int32_t value)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_SetPreference"))
        return;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    patch->preferences[code] = value;
}

int32_t Patch_GetPreference(ZPatch* handle, COpaqueErrorReporter reporter, ZCode code)
{
    if (!isLive(handle, Kind::Patch, reporter, "Patch_GetPreference"))
        return 0;
    Patch* patch = asPatch(handle);
    std::lock_guard<std::recursive_mutex> lock(patch->mutex);
    auto it = patch->preferences.find(code);
    return it == patch->preferences.end() ? 0 : it->second;
}

ZGroup* Group_NewGroup(ZGroup* parentHandle, COpaqueErrorReporter reporter)
{
    if (!isLive(parentHandle, Kind::Group, reporter, "Group_NewGroup"))
        return nullptr;
    Group* parent = asGroup(parentHandle);
    std::lock_guard<std::recursive_mutex> lock(parent->patch->mutex);
    return toHandle(newGroup(parent->patch, parent, reporter));
}

void Group_DeleteGroup(ZGroup* parentHandle, COpaqueErrorReporter reporter, ZGroup** handle)
{
    if (!handle || !isLive(parentHandle, Kind::Group, reporter, "Group_DeleteGroup") ||
        !isLive(*handle, Kind::Group, reporter, "Group_DeleteGroup"))
        return;
    Group* parent = asGroup(parentHandle);
    Group* group = asGroup(*handle);
    std::lock_guard<std::recursive_mutex> lock(parent->patch->mutex);
    auto it = std::find(parent->children.begin(), parent->children.end(), group);
    if (it == parent->children.end()) {
        report(reporter, "Not a child of this group", "Group_DeleteGroup", __LINE__);
        return;
    }
    parent->children.erase(it);
    if (group->performing)
        stopGroup(group, reporter);
    deleteGroupTree(parent->patch->engine, group, reporter);
    *handle = nullptr;
}

ZRecordHeader* Group_GetExportedAPI(ZGroup* handle, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                    uint16_t major, uint16_t minor)
{
    if (!isLive(handle, Kind::Group, reporter, "Group_GetExportedAPI"))
        return nullptr;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    return findRecord(group->node.records, category, type, major, minor);
}

void Group_SetFrontEndUserPtr(ZGroup* handle, COpaqueErrorReporter reporter, void* word)
{
    if (!isLive(handle, Kind::Group, reporter, "Group_SetFrontEndUserPtr"))
        return;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    group->userPtr = word;
}

void* Group_GetFrontEndUserPtr(ZGroup* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Group, reporter, "Group_GetFrontEndUserPtr"))
        return nullptr;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    return group->userPtr;
}

ZBool Group_IsPerforming(ZGroup* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Group, reporter, "Group_IsPerforming"))
        return 0;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    return group->performing;
}

ZBool Group_PerformStart(ZGroup* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Group, reporter, "Group_PerformStart"))
        return 0;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    startGroup(group, reporter);
    return 1;
}

ZBool Group_PerformStop(ZGroup* handle, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Group, reporter, "Group_PerformStop"))
        return 0;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    stopGroup(group, reporter);
    return 1;
}

ZModule* Group_NewModule(ZGroup* handle, COpaqueErrorReporter reporter, ZCode category, ZCode identifier)
{
    if (!isLive(handle, Kind::Group, reporter, "Group_NewModule"))
        return nullptr;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    ZEngine* engine = group->patch->engine;
    size_t index = engine->bundles.size();
    for (size_t i = 0; i < engine->bundles.size() && index == engine->bundles.size(); ++i) {
        const Bundle& bundle = engine->bundles[i];
        if (bundle.category == category &&
            std::find(bundle.types.begin(), bundle.types.end(), identifier) != bundle.types.end())
            index = i;
    }
    if (index == engine->bundles.size()) {
        missingModule(reporter, category, identifier, __LINE__);
        return nullptr;
    }
    auto* module = new Module;
    module->group = group;
    module->bundle = index;
    module->category = category;
    module->identifier = identifier;
    module->node.words.assign(engine->bundles.size(), nullptr);
    ZHostContext host {};
    host.category = category;
    host.code = identifier;
    if (callBundle(engine, index, kZInstanceOpen, &module->node, group->patch, group, reporter, &host, module) == 0) {
        missingModule(reporter, category, identifier, __LINE__);
        module->node.records.clear();
        delete module;
        return nullptr;
    }
    for (int32_t i = 0; host.terminalTable && i < host.terminalCount; ++i) {
        auto terminal = std::make_unique<Terminal>();
        terminal->module = module;
        terminal->info = host.terminalTable[i];
        addLive(terminal.get(), Kind::Terminal);
        module->terminals.push_back(std::move(terminal));
    }
    group->modules.push_back(module);
    addLive(module, Kind::Module);
    if (group->performing)
        startModule(module, reporter);
    return reinterpret_cast<ZModule*>(module);
}

ZModule* Group_FindModule(ZGroup* handle, COpaqueErrorReporter reporter, const char* tag, int32_t flag)
{
    if (!tag || !isLive(handle, Kind::Group, reporter, "Group_FindModule"))
        return nullptr;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    return reinterpret_cast<ZModule*>(findModule(group, tag, flag == 1));
}

void Module_SetTag(ZModule* handle, COpaqueErrorReporter reporter, const char* tag)
{
    if (!isLive(handle, Kind::Module, reporter, "Module_SetTag"))
        return;
    auto* module = reinterpret_cast<Module*>(handle);
    std::lock_guard<std::recursive_mutex> lock(module->group->patch->mutex);
    module->tag = tag ? tag : "";
}

ZRecordHeader* Module_GetExportedAPI(ZModule* handle, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                     uint16_t major, uint16_t minor)
{
    if (!isLive(handle, Kind::Module, reporter, "Module_GetExportedAPI"))
        return nullptr;
    auto* module = reinterpret_cast<Module*>(handle);
    std::lock_guard<std::recursive_mutex> lock(module->group->patch->mutex);
    return findRecord(module->node.records, category, type, major, minor);
}

} // extern "C"

namespace {

Module* asModule(ZModule* handle)
{
    return reinterpret_cast<Module*>(handle);
}

Terminal* findTerminal(Module* module, ZCode code, int32_t direction)
{
    for (auto& terminal : module->terminals)
        if (terminal->info.code == code && (direction < 0 || terminal->info.direction == direction))
            return terminal.get();
    return nullptr;
}

// A wire through wires back to itself would ask for frames forever.
thread_local int tFrameDepth = 0;
constexpr int kMaxFrameDepth = 64;

} // namespace

extern "C" {

ZTerminal* Module_GetTerminalBySignature(ZModule* handle, COpaqueErrorReporter reporter, ZCode signature)
{
    if (!isLive(handle, Kind::Module, reporter, "Module_GetTerminalBySignature"))
        return nullptr;
    Module* module = asModule(handle);
    std::lock_guard<std::recursive_mutex> lock(module->group->patch->mutex);
    if (signature == 0) {
        for (auto& terminal : module->terminals)
            if (terminal->info.direction == kZTerminalOutput)
                return reinterpret_cast<ZTerminal*>(terminal.get());
        return nullptr;
    }
    return reinterpret_cast<ZTerminal*>(findTerminal(module, signature, -1));
}

ZWire* Group_NewWire(ZGroup* handle, COpaqueErrorReporter reporter, const char* kind)
{
    if (!kind || !isLive(handle, Kind::Group, reporter, "Group_NewWire"))
        return nullptr;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    auto* wire = new Wire;
    wire->kind = kind;
    group->wires.push_back(wire);
    addLive(wire, Kind::Wire);
    return reinterpret_cast<ZWire*>(wire);
}

ZBool Wire_Connect(ZWire* handle, COpaqueErrorReporter reporter, ZTerminal* terminalHandle)
{
    if (!isLive(handle, Kind::Wire, reporter, "Wire_Connect") ||
        !isLive(terminalHandle, Kind::Terminal, reporter, "Wire_Connect"))
        return 0;
    auto* wire = reinterpret_cast<Wire*>(handle);
    auto* terminal = reinterpret_cast<Terminal*>(terminalHandle);
    Group* group = terminal->module->group;
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    if (std::find(group->wires.begin(), group->wires.end(), wire) == group->wires.end()) {
        report(reporter, "Wire and terminal are in different groups", "Wire_Connect", __LINE__);
        return 0;
    }
    const bool wantsSource = wire->from == nullptr;
    if (!wantsSource && wire->to) {
        report(reporter, "Wire already connected", "Wire_Connect", __LINE__);
        return 0;
    }
    const int32_t expected = wantsSource ? kZTerminalOutput : kZTerminalInput;
    if (terminal->info.direction != expected) {
        report(reporter, wantsSource ? "A wire starts at an output" : "A wire ends at an input", "Wire_Connect",
               __LINE__);
        return 0;
    }
    if (!wantsSource) {
        // An input takes one wire.
        for (Wire* other : group->wires)
            if (other != wire && other->to == terminal) {
                report(reporter, "Input already wired", "Wire_Connect", __LINE__);
                return 0;
            }
    }
    (wantsSource ? wire->from : wire->to) = terminal;
    return 1;
}

ZFrame* Module_GetInputFrame(ZModule* handle, COpaqueErrorReporter reporter, ZCode code)
{
    if (!isLive(handle, Kind::Module, reporter, "Module_GetInputFrame"))
        return nullptr;
    Module* module = asModule(handle);
    Group* group = module->group;
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    Terminal* input = findTerminal(module, code, kZTerminalInput);
    if (!input)
        return nullptr;
    Terminal* source = nullptr;
    for (Wire* wire : group->wires)
        if (wire->to == input && wire->from)
            source = wire->from;
    if (!source || tFrameDepth >= kMaxFrameDepth)
        return nullptr;
    Module* sourceModule = source->module;
    ZOutputRequest request {source->info.code, nullptr};
    ZHostContext host {};
    host.category = sourceModule->category;
    host.code = sourceModule->identifier;
    host.request = &request;
    ++tFrameDepth;
    callBundle(group->patch->engine, sourceModule->bundle, kZInstanceOutputFrame, &sourceModule->node, group->patch,
               group, reporter, &host, sourceModule);
    --tFrameDepth;
    return request.frame;
}

} // extern "C"

namespace {

// ---- Module services: what an instance asks about its terminals during the engine's calls ----

Module* servicesModule(void* context)
{
    return static_cast<Module*>(context);
}

// The terminals at the other ends of a terminal's wires, in wiring order.
std::vector<Wire*> connectionsOf(Module* module, ZCode code)
{
    std::vector<Wire*> found;
    Terminal* terminal = findTerminal(module, code, -1);
    if (!terminal)
        return found;
    for (Wire* wire : module->group->wires)
        if (wire->from && wire->to && (wire->from == terminal || wire->to == terminal))
            found.push_back(wire);
    return found;
}

int32_t servicesConnectionCount(void* context, ZCode code)
{
    return static_cast<int32_t>(connectionsOf(servicesModule(context), code).size());
}

int32_t servicesFrameContext(void*)
{
    return 1;
}

// A connection accepts the data type its wire carries.
ZBool servicesDescribeConnection(void* context, ZCode code, int32_t index, ZConnectionOffer* offer)
{
    const std::vector<Wire*> wires = connectionsOf(servicesModule(context), code);
    if (!offer || index < 0 || index >= static_cast<int32_t>(wires.size()))
        return 0;
    const std::string& kind = wires[static_cast<size_t>(index)]->kind;
    return kind.size() == 4 && Z_CODE(kind[0], kind[1], kind[2], kind[3]) == offer->dataType;
}

ZBool servicesSendOutput(void*, ZCode, int32_t, const ZDataRecord*, uint8_t* ready, uint8_t* done)
{
    if (ready)
        *ready = 1;
    if (done)
        *done = 1;
    return 0;
}

// Pictures are pulled at once through the wire; other data types carry no values here.
void servicesGetInputFrame(void* context, ZCode code, int32_t, ZInputRequest* request, uint8_t* ready,
                           uint8_t* valid)
{
    Module* module = servicesModule(context);
    Terminal* input = findTerminal(module, code, kZTerminalInput);
    if (request && input && input->info.type == Z_CODE('i', 'm', 'a', 'g')) {
        if (ZFrame* frame = Module_GetInputFrame(reinterpret_cast<ZModule*>(module), nullptr, code)) {
            request->replyA = frame;
            request->replyB = const_cast<ZPixelMap*>(ZephronImageServices()->FramePixelMap(frame));
            module->heldFrames.emplace_back(code, frame);
            std::atomic_ref<uint8_t>(*valid).store(1, std::memory_order_release);
        }
    }
    std::atomic_ref<uint8_t>(*ready).store(1, std::memory_order_release);
}

void servicesSetConnectionState(void*, ZCode, int32_t, const ZConnectionState*) {}

void servicesReleaseInputFrame(void* context, ZCode code, int32_t, int32_t)
{
    auto& held = servicesModule(context)->heldFrames;
    for (auto it = held.begin(); it != held.end(); ++it)
        if (it->first == code) {
            ZephronImageServices()->ReleaseFrame(it->second);
            held.erase(it);
            return;
        }
}

const ZModuleServicesAPI* moduleServicesOf(Module* module)
{
    if (!module->services.context) {
        module->services.context = module;
        module->services.ConnectionCount = servicesConnectionCount;
        module->services.FrameContext = servicesFrameContext;
        module->services.DescribeConnection = servicesDescribeConnection;
        module->services.SendOutput = servicesSendOutput;
        module->services.GetInputFrame = servicesGetInputFrame;
        module->services.SetConnectionState = servicesSetConnectionState;
        module->services.ReleaseInputFrame = servicesReleaseInputFrame;
    }
    return &module->services;
}

} // namespace

bool ZephronInternal::describeGroup(ZGroup* handle, GroupDescription& description)
{
    if (!isLive(handle, Kind::Group, nullptr, "describeGroup"))
        return false;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    description = {};
    auto indexOf = [group](Module* module) {
        return static_cast<size_t>(std::find(group->modules.begin(), group->modules.end(), module) -
                                   group->modules.begin());
    };
    for (Module* module : group->modules)
        description.modules.push_back(
            {reinterpret_cast<ZModule*>(module), module->category, module->identifier, module->tag});
    for (Wire* wire : group->wires)
        if (wire->from && wire->to)
            description.wires.push_back({wire->kind, indexOf(wire->from->module), wire->from->info.code,
                                         indexOf(wire->to->module), wire->to->info.code});
    for (Group* child : group->children)
        description.children.push_back(toHandle(child));
    return true;
}

ZephronInternal::GroupMark ZephronInternal::markGroup(ZGroup* handle)
{
    if (!isLive(handle, Kind::Group, nullptr, "markGroup"))
        return {};
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    return {group->modules.size(), group->wires.size(), group->children.size()};
}

void ZephronInternal::rollbackGroup(ZGroup* handle, const GroupMark& mark, COpaqueErrorReporter reporter)
{
    if (!isLive(handle, Kind::Group, reporter, "rollbackGroup"))
        return;
    Group* group = asGroup(handle);
    std::lock_guard<std::recursive_mutex> lock(group->patch->mutex);
    ZEngine* engine = group->patch->engine;
    while (group->children.size() > mark.children) {
        Group* child = group->children.back();
        group->children.pop_back();
        if (child->performing)
            stopGroup(child, reporter);
        deleteGroupTree(engine, child, reporter);
    }
    while (group->wires.size() > mark.wires) {
        deleteWire(group->wires.back());
        group->wires.pop_back();
    }
    while (group->modules.size() > mark.modules) {
        Module* module = group->modules.back();
        group->modules.pop_back();
        if (module->performing)
            callBundle(engine, module->bundle, kZInstanceStopPerforming, &module->node, group->patch, group,
                       reporter, nullptr, module);
        deleteModule(engine, group, module, reporter);
    }
}
