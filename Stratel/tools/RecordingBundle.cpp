// A stand-in for the video-output plug-in: publishes the patch's output records and a layer group's
// control record, and writes down every selector and record call it receives, in order.
#include "Zephron/ZephronSDK.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;
std::string gTaken;
void (*gMouseHook)(float x, float y, int down) = nullptr;

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gCalls.emplace_back(buffer);
}

struct PatchObject {
    ZVideoOutputControlAPI control {};
    ZOutputContextAPI output {};
    ZPatchPerformAPI perform {};
    uint32_t background = 0;
    ZGroup* lastLayerGroup = nullptr;
};

struct GroupObject {
    ZGroupVideoOutputControlAPI control {};
    int id = 0;
};

PatchObject* gLastPatch = nullptr;
int gGroupCount = 0;

void setBackground(void*, uint32_t color, void* instance)
{
    static_cast<PatchObject*>(instance)->background = color;
    note("vocn.SetBackgroundColor %08x", color);
}
ZBool getBackground(void*, uint32_t* color, void* instance)
{
    note("vocn.GetBackgroundColor");
    *color = static_cast<PatchObject*>(instance)->background;
    return 1;
}
void setClipping(void*, ZBool flag, void*)
{
    note("vocn.SetClippingEnabled %d", flag);
}
void setScissor(void*, float x, float y, float w, float h, void*)
{
    note("vocn.SetScissorRect %g %g %g %g", x, y, w, h);
}
void setCamera(void*, float distance, void*)
{
    note("vocn.SetCameraDistance %g", distance);
}
void setBackgroundScissoring(void*, ZBool flag, void*)
{
    note("vocn.SetUseBackgroundScissoring %d", flag);
}
void capture(void*, void*)
{
    note("vocn.TransitionCaptureNextFrame");
}
void transitionStop(void*, void*)
{
    note("vocn.TransitionStop");
}
void transitionStart(void*, const void* dictionary, ZBool flag, void*)
{
    note("vocn.TransitionStart %s %d", dictionary ? "dict" : "null", flag);
}
void transitionValue(void*, float value, void*)
{
    note("vocn.TransitionSetValue %g", value);
}
void tvSafe(void*, ZBool flag, void*)
{
    note("vocn.SetTVSafeAreaEnabled %d", flag);
}

void outputContext(void*, void* context, float scale, double rate, const ZSize32* size, ZBool flip, ZBool noFlush)
{
    note("scrm.SetOutputContext %s %g %g %gx%g %d %d", context ? "ctx" : "null", scale, rate, size->width,
         size->height, flip, noFlush);
}
void prepareIdle(void*)
{
    note("scrm.PrepareIdle");
}
void mouseEvent(void*, float x, float y, ZBool down)
{
    note("scrm.MouseEvent %g %g %d", x, y, down);
    if (gMouseHook)
        gMouseHook(x, y, down);
}
ZGroup* hitTest(void* instance, float x, float y, ZBool threshold, void*, uint32_t* word, float* hitX, float* hitY)
{
    note("scrm.HitTest %g %g %d", x, y, threshold);
    if (word)
        *word = 7;
    *hitX = x;
    *hitY = y;
    // The right half hits the newest layer.
    return x >= 0.5f ? static_cast<PatchObject*>(instance)->lastLayerGroup : nullptr;
}
ZBool copyPixels(void*, int32_t width, int32_t height, int32_t rowBytes, void* buffer, ZBool)
{
    note("scrm.CopyPixels %d %d %d", width, height, rowBytes);
    if (!buffer || rowBytes < width * 4)
        return 0;
    for (int32_t row = 0; row < height; ++row)
        std::memset(static_cast<char*>(buffer) + row * rowBytes, 0x80, static_cast<size_t>(width) * 4);
    return 1;
}

void performStart(void*)
{
    note("ptpf.Start");
}
void performStop(void*)
{
    note("ptpf.Stop");
}
void performFrame(void*)
{
    note("ptpf.Frame");
}

void setLayerIndex(void*, int32_t index, void* instance)
{
    note("layer%d.SetLayerIndex %d", static_cast<GroupObject*>(instance)->id, index);
}

bool publishes(const char* what)
{
    const char* list = std::getenv("RECORDING_BUNDLE_PUBLISH");
    return !list || std::strstr(list, what);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ModuleMain(ZModuleCall* call)
{
    note("sel %d", call->selector);
    switch (call->selector) {
    case kZPatchOpen: {
        auto* patch = new PatchObject;
        patch->control = {{Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1}, patch, setBackground,
                          getBackground, setClipping, setScissor, setCamera, setBackgroundScissoring, capture,
                          transitionStop, transitionStart, transitionValue, tvSafe};
        patch->output = {{Z_CODE('v', 'm', 'g', 'r'), Z_CODE('s', 'c', 'r', 'm'), 1, 1}, patch, outputContext,
                         prepareIdle, mouseEvent, hitTest, copyPixels};
        patch->perform = {{Z_CODE('p', 't', 'p', 'f'), Z_CODE('t', 'a', 'w', 'v'), 2, 1}, patch, performStart,
                          performStop, performFrame};
        if (publishes("vocn"))
            call->services->Publish(call, &patch->control.header);
        if (publishes("scrm"))
            call->services->Publish(call, &patch->output.header);
        if (publishes("ptpf"))
            call->services->Publish(call, &patch->perform.header);
        *call->objectWord = patch;
        gLastPatch = patch;
        return 1;
    }
    case kZPatchClose:
        if (!*call->objectWord) {
            note("closed twice");
            return 0;
        }
        if (gLastPatch == *call->objectWord)
            gLastPatch = nullptr;
        delete static_cast<PatchObject*>(*call->objectWord);
        return 1;
    case kZGroupOpen: {
        // Layer groups (those with a parent) get a video output.
        if (!call->services->ParentGroup(call))
            return 1;
        auto* group = new GroupObject;
        group->id = gGroupCount++;
        group->control = {{Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1}, group, setLayerIndex};
        call->services->Publish(call, &group->control.header);
        *call->objectWord = group;
        if (gLastPatch)
            gLastPatch->lastLayerGroup = call->group;
        return 1;
    }
    case kZGroupClose:
        if (gLastPatch && gLastPatch->lastLayerGroup == call->group)
            gLastPatch->lastLayerGroup = nullptr;
        delete static_cast<GroupObject*>(*call->objectWord);
        return 1;
    default:
        return 1;
    }
}

// Answers the calls written down since the last take, one a line, and forgets them.
extern "C" __attribute__((visibility("default"))) const char* RecordingBundle_Take()
{
    gTaken.clear();
    for (const std::string& line : gCalls)
        gTaken += line + "\n";
    gCalls.clear();
    return gTaken.c_str();
}

extern "C" __attribute__((visibility("default"))) void RecordingBundle_SetMouseHook(void (*hook)(float, float, int))
{
    gMouseHook = hook;
}
