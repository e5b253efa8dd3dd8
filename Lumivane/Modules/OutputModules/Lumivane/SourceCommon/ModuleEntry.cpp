#include "ModuleEntry.h"

#include "GroupNode.h"
#include "ModuleInstance.h"
#include "PatchData.h"

namespace Lumivane {

namespace {

constexpr const char* kDisplayName = "Lumivane";
constexpr const char* kYUVDisplayName = "Video Out w/YUV";

constexpr ModuleSizeEntry size(int32_t layers)
{
    return {0, 193, 114 + 17 * layers, 15, {}};
}

constexpr ModuleSizeEntry kSizeEntries[kModuleTypeCount] = {size(1),  size(2),  size(4),   size(5),
                                                             size(8),  size(10), size(20),  size(30),
                                                             size(50), size(100), size(1), size(2)};

constexpr ModuleTypeEntry typeEntry(int32_t index)
{
    return {index < 10 ? kDisplayName : kYUVDisplayName, kModuleTypeCodes[index], {}};
}

constexpr ModuleTypeEntry kTypeEntries[kModuleTypeCount] = {
    typeEntry(0), typeEntry(1), typeEntry(2), typeEntry(3), typeEntry(4),  typeEntry(5),
    typeEntry(6), typeEntry(7), typeEntry(8), typeEntry(9), typeEntry(10), typeEntry(11)};

void doNothing() {}

// Makes the object of a word, or destroys it and clears the word, so that a second close is harmless.
template <typename T>
int32_t open(ZModuleCall* call)
{
    if (!call->objectWord)
        return 0;
    *call->objectWord = new T(call);
    return 1;
}

template <typename T>
int32_t close(ZModuleCall* call)
{
    if (call->objectWord) {
        delete static_cast<T*>(*call->objectWord);
        *call->objectWord = nullptr;
    }
    return 1;
}

ModuleInstance* instanceOf(ZModuleCall* call)
{
    return call->objectWord ? static_cast<ModuleInstance*>(*call->objectWord) : nullptr;
}

// The selector's answer from the call's instance; 0 without one.
template <typename F>
int32_t withInstance(ZModuleCall* call, F&& work)
{
    ModuleInstance* instance = instanceOf(call);
    return instance ? work(*instance) : 0;
}

} // namespace

const ModuleTypeList kModuleTypeList = {kDisplayName, Z_CODE('t', 'a', 'w', 'v'), 22, 1, kModuleTypeCount,
                                        kTypeEntries};
const ModuleSizeDescriptor kModuleSizes = {kModuleTypeCount, kSizeEntries, kDisplayName, 0};

int32_t Dispatch(ZModuleCall* call)
{
    if (!call || !call->host)
        return 0;
    switch (call->selector) {
    case kZModuleOpen: {
        if (!call->objectWord)
            return 0;
        auto* info = new ModuleInfoRecord {{Z_CODE('g', 'i', 'n', 'f'), Z_CODE('t', 'a', 'w', 'v'), 1, 1},
                                           doNothing, &kModuleSizes, &kModuleTypeList};
        *call->objectWord = info;
        call->host->category = Z_CODE('t', 'a', 'w', 'v');
        call->host->typeList = kModuleTypeCodes;
        call->host->typeCount = kModuleTypeCount;
        return 1;
    }
    case kZModuleClose:
        return close<ModuleInfoRecord>(call);
    case kZPatchOpen:
        return open<PatchData>(call);
    case kZPatchClose:
        return close<PatchData>(call);
    case kZGroupOpen:
        return open<GroupNode>(call);
    case kZGroupClose:
        return close<GroupNode>(call);
    case kZInstanceOpen: {
        if (!call->objectWord)
            return 0;
        bool ok = false;
        auto* instance = new ModuleInstance(call, ok);
        if (!ok) {
            delete instance;
            *call->objectWord = nullptr;
            return 0;
        }
        *call->objectWord = instance;
        return 1;
    }
    case kZInstanceClose:
        return close<ModuleInstance>(call);
    case kZInstanceConfigure:
        return withInstance(call, [&](ModuleInstance& i) { return i.Configure(call->moduleServices); });
    case kZInstanceResetEnables:
        return withInstance(call, [](ModuleInstance& i) { return i.ResetEnables(); });
    case kZInstanceStartPerforming:
        return withInstance(call, [&](ModuleInstance& i) { return i.StartPerforming(call->moduleServices); });
    case kZInstanceStopPerforming:
        return withInstance(call, [&](ModuleInstance& i) { return i.StopPerforming(call->moduleServices); });
    case 3210: // the value of a Mouse X or Mouse Y output
        return withInstance(call, [&](ModuleInstance& i) { return i.GetOutputValue(*call->host); });
    case 3220: // an event on an Enable Layer input
        return withInstance(call, [&](ModuleInstance& i) { return i.SetInputValue(call->moduleServices, *call->host); });
    case 3230:
    case 3300:
    case 3302:
    case 3310:
        return instanceOf(call) ? 1 : 0;
    case kZInstanceOutputFrame:
        // No picture outputs.
        return instanceOf(call) ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace Lumivane

extern "C" int32_t ModuleMain(ZModuleCall* call)
{
    return Lumivane::Dispatch(call);
}
