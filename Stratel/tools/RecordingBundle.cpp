// A stand-in for the video-output plug-in: publishes the patch's output records, a layer group's control
// record and the video-output modules ('tawv'), and writes down every selector and record call it
// receives, in order. At each frame every video output pulls its image and alpha inputs and notes an
// upload only when a frame's seed moved.
#include "Zephron/ZephronSDK.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

constexpr ZCode kImageInput = 0x696D0000;
constexpr ZCode kAlphaInput = 0x616C0000;

struct VideoOutput;

struct GroupObject {
    ZGroupVideoOutputControlAPI control {};
    int id = 0;
    ZMouseGlue glue = nullptr;
    void* layer = nullptr;
};

struct PatchObject {
    ZVideoOutputControlAPI control {};
    ZOutputContextAPI output {};
    ZPatchPerformAPI perform {};
    uint32_t background = 0;
    ZGroup* lastLayerGroup = nullptr;
    GroupObject* lastLayerObject = nullptr;
    const ZImageServicesAPI* images = nullptr;
    std::vector<VideoOutput*> outputs;
};

struct VideoOutput {
    ZModuleVideoOutputAPI api {};
    ZModule* module = nullptr;
    PatchObject* patch = nullptr;
    int id = 0;
    int32_t moduleIndex = 0;
    uint32_t seeds[2] {0, 0};
    bool visible = true;
};

PatchObject* gLastPatch = nullptr;
std::map<ZPatch*, PatchObject*> gPatches;
int gGroupCount = 0;
int gOutputCount = 0;
const ZCode gOutputTypes[] = {0x766F0001, 0x61720100};
const ZTerminalInfo gOutputTerminals[] = {{kImageInput, kZTerminalInput, Z_CODE('i', 'm', 'a', 'g')},
                                          {kAlphaInput, kZTerminalInput, Z_CODE('i', 'm', 'a', 'g')}};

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
    // The newest layer reports the press (1) or the release (2).
    else if (gLastPatch && gLastPatch->lastLayerObject && gLastPatch->lastLayerObject->glue)
        gLastPatch->lastLayerObject->glue(down ? 1 : 2, gLastPatch->lastLayerObject->layer);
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
// Pulls both inputs; an upload is noted only when the frame's seed moved.
void pullInputs(VideoOutput* output)
{
    const ZImageServicesAPI* images = output->patch->images;
    const ZCode inputs[2] = {kImageInput, kAlphaInput};
    const char* names[2] = {"image", "alpha"};
    for (int i = 0; i < 2; ++i) {
        ZFrame* frame = Module_GetInputFrame(output->module, nullptr, inputs[i]);
        const ZPixelMap* map = frame ? images->FramePixelMap(frame) : nullptr;
        const uint32_t seed = map ? images->Seed(map) : 0;
        if (seed != output->seeds[i]) {
            if (map)
                note("vout%d %s upload %dx%d format %d alpha %d", output->id, names[i], map->width, map->height,
                     map->pixelFormat, images->AlphaKind(map));
            else
                note("vout%d %s none", output->id, names[i]);
            output->seeds[i] = seed;
        }
        if (frame)
            images->ReleaseFrame(frame);
    }
}

void performFrame(void* instance)
{
    note("ptpf.Frame");
    for (VideoOutput* output : static_cast<PatchObject*>(instance)->outputs)
        pullInputs(output);
}

GroupObject* layerOf(void* instance)
{
    return static_cast<GroupObject*>(instance);
}

void setLayerIndex(void*, int32_t index, void* instance)
{
    note("layer%d.SetLayerIndex %d", layerOf(instance)->id, index);
}
void setMouseGlue(void*, ZMouseGlue glue, void* layer, void* instance)
{
    layerOf(instance)->glue = glue;
    layerOf(instance)->layer = layer;
    note("layer%d.SetMouseGlue", layerOf(instance)->id);
}
void setRect(void*, float x, float y, float w, float h, void* instance)
{
    note("layer%d.SetRect %g %g %g %g", layerOf(instance)->id, x, y, w, h);
}
void setRotationCenter(void*, float x, float y, float z, void* instance)
{
    note("layer%d.SetRotationCenter %g %g %g", layerOf(instance)->id, x, y, z);
}
void setRotation1(void*, float angle, const float* axis, void* instance)
{
    note("layer%d.SetRotation1 %g %g %g %g", layerOf(instance)->id, angle, axis[0], axis[1], axis[2]);
}
void setRotation2(void*, float a, float b, float c, void* instance)
{
    note("layer%d.SetRotation2 %g %g %g", layerOf(instance)->id, a, b, c);
}
void setRotation3(void*, float angle, const float* axis, void* instance)
{
    note("layer%d.SetRotation3 %g %g %g %g", layerOf(instance)->id, angle, axis[0], axis[1], axis[2]);
}
void setScale(void*, float scale, void* instance)
{
    note("layer%d.SetScale %g", layerOf(instance)->id, scale);
}
void setZ(void*, float z, void* instance)
{
    note("layer%d.SetZ %g", layerOf(instance)->id, z);
}
void setVisible(void*, ZBool flag, void* instance)
{
    note("layer%d.SetVisible %d", layerOf(instance)->id, flag);
}
void setFreeze(void*, ZBool flag, void* instance)
{
    note("layer%d.SetFreezeFrame %d", layerOf(instance)->id, flag);
}
void setColor(void*, float a, float r, float g, float b, void* instance)
{
    note("layer%d.SetConstantColor %g %g %g %g", layerOf(instance)->id, a, r, g, b);
}

// ---- The video-output module's record: arguments first, instance last ----

VideoOutput* outputOf(void* instance)
{
    return static_cast<VideoOutput*>(instance);
}

ZModuleVideoOutputAPI outputRecord(VideoOutput* output)
{
    ZModuleVideoOutputAPI api {};
    api.header = {Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1};
    api.instance = output;
    api.SetModuleIndex = [](int32_t index, void* instance) {
        outputOf(instance)->moduleIndex = index;
        note("vout%d.SetModuleIndex %d", outputOf(instance)->id, index);
    };
    api.GetModuleIndex = [](int32_t* index, void* instance) -> ZBool {
        if (!index)
            return 0;
        *index = outputOf(instance)->moduleIndex;
        return 1;
    };
    // Layer 0 draws the image input, layer 1 the alpha input.
    api.GetTaggedLayerIndex = [](ZCode tag, void*) -> int32_t {
        return tag == Z_CODE('m', 'd', 'i', 'a') ? 0 : tag == Z_CODE('m', 'a', 's', 'k') ? 1 : -1;
    };
    api.SetLayerPosition = [](uint32_t layer, float x, float y, float w, float h, void* instance) {
        note("vout%d.SetLayerPosition %u %g %g %g %g", outputOf(instance)->id, layer, x, y, w, h);
    };
    api.GetLayerPosition = [](uint32_t, float* x, float* y, float* w, float* h, void*) -> ZBool {
        if (x)
            *x = 0;
        if (y)
            *y = 0;
        if (w)
            *w = 1;
        if (h)
            *h = 1;
        return 1;
    };
    api.SetLayerRotation = [](uint32_t layer, float angle, void* instance) {
        note("vout%d.SetLayerRotation %u %g", outputOf(instance)->id, layer, angle);
    };
    api.SetLayerVisible = [](uint32_t layer, ZBool flag, void* instance) {
        outputOf(instance)->visible = flag != 0;
        note("vout%d.SetLayerVisible %u %d", outputOf(instance)->id, layer, flag);
    };
    api.GetLayerVisible = [](uint32_t, void* instance) -> ZBool { return outputOf(instance)->visible; };
    api.SetLayerConstantColor = [](uint32_t layer, float a, float r, float g, float b, void* instance) {
        note("vout%d.SetLayerConstantColor %u %g %g %g %g", outputOf(instance)->id, layer, a, r, g, b);
    };
    api.SetLayerAlphaMode = [](uint32_t layer, ZBool a, ZBool b, ZBool c, void* instance) {
        note("vout%d.SetLayerAlphaMode %u %d %d %d", outputOf(instance)->id, layer, a, b, c);
    };
    api.SetLayerPremultipliedAlpha = [](uint32_t layer, ZBool flag, void* instance) {
        note("vout%d.SetLayerPremultipliedAlpha %u %d", outputOf(instance)->id, layer, flag);
    };
    return api;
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
        patch->images = reinterpret_cast<const ZImageServicesAPI*>(
            call->services->GetExportedAPI(call, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 1));
        *call->objectWord = patch;
        gLastPatch = patch;
        gPatches[call->patch] = patch;
        return 1;
    }
    case kZPatchClose:
        if (!*call->objectWord) {
            note("closed twice");
            return 0;
        }
        if (gLastPatch == *call->objectWord)
            gLastPatch = nullptr;
        gPatches.erase(call->patch);
        delete static_cast<PatchObject*>(*call->objectWord);
        return 1;
    case kZGroupOpen: {
        // Layer groups (those with a parent) get a video output.
        if (!call->services->ParentGroup(call))
            return 1;
        auto* group = new GroupObject;
        group->id = gGroupCount++;
        group->control = {{Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1},
                          group,
                          setLayerIndex,
                          nullptr,
                          setMouseGlue,
                          setRect,
                          nullptr,
                          setRotationCenter,
                          setRotation1,
                          setRotation2,
                          setRotation3,
                          setScale,
                          setZ,
                          setVisible,
                          nullptr,
                          setFreeze,
                          nullptr,
                          setColor,
                          nullptr};
        call->services->Publish(call, &group->control.header);
        *call->objectWord = group;
        if (gLastPatch) {
            gLastPatch->lastLayerGroup = call->group;
            gLastPatch->lastLayerObject = group;
        }
        return 1;
    }
    case kZGroupClose:
        if (gLastPatch && gLastPatch->lastLayerGroup == call->group) {
            gLastPatch->lastLayerGroup = nullptr;
            gLastPatch->lastLayerObject = nullptr;
        }
        delete static_cast<GroupObject*>(*call->objectWord);
        return 1;
    case kZModuleOpen:
        call->host->category = Z_CODE('t', 'a', 'w', 'v');
        call->host->typeList = gOutputTypes;
        call->host->typeCount = 2;
        return 1;
    case kZInstanceOpen: {
        auto it = gPatches.find(call->patch);
        if (it == gPatches.end())
            return 0;
        auto* output = new VideoOutput;
        output->module = call->module;
        output->patch = it->second;
        output->id = gOutputCount++;
        output->api = outputRecord(output);
        it->second->outputs.push_back(output);
        call->host->terminalTable = gOutputTerminals;
        call->host->terminalCount = 2;
        call->services->Publish(call, &output->api.header);
        *call->objectWord = output;
        return 1;
    }
    case kZInstanceClose: {
        auto* output = static_cast<VideoOutput*>(*call->objectWord);
        if (!output)
            return 0;
        auto& list = output->patch->outputs;
        list.erase(std::remove(list.begin(), list.end(), output), list.end());
        delete output;
        return 1;
    }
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
