// The layer family.
#include "SXExport.h"

#include <QUrl>

namespace {

using Stratel::exportCall;
using Stratel::format;
using Stratel::plainText;
using Stratel::truth;

SXLayer* in(SXOpaqueLayer handle)
{
    return Stratel::importLayer(handle);
}


std::string rotationText(const char* name, float angle, const float* axis)
{
    const float zero[3] {0.0f, 0.0f, 0.0f};
    const float* a = axis ? axis : zero;
    return format("%s to %f - %f %f %f", name, angle, a[0], a[1], a[2]);
}

} // namespace

extern "C" {

SXOpaqueLayer SXLayer_Create(SXOpaqueStack stackHandle, SXRect rect, const QUrl* patchURL, int32_t index)
{
    SXStack* stack = Stratel::importStack(stackHandle);
    if (gZephronLogNormal)
        Stratel::logLine(format("SXLayer_Create at %f %f %f %f from URL %ld at index %d", rect.x, rect.y, rect.width,
                                rect.height, Stratel::asNumber(patchURL), index),
                         stack);
    SXOpaqueLayer result = nullptr;
    if (stack) {
        SXMutexAutoLocker lock(*stack);
        result = Stratel::exportLayer(SXLayer::Create(stack, rect, patchURL, index));
    }
    if (gZephronLogNormal)
        Stratel::writeRaw(format("Stratel: result is %p\n", static_cast<void*>(result)));
    return result;
}

void SXLayer_Delete(SXOpaqueLayer layer)
{
    exportCall(in(layer), [&] { return format("SXLayer_Delete %p", static_cast<void*>(layer)); },
               [](SXLayer* l) { delete l; });
}

int32_t SXLayer_GetIndex(SXOpaqueLayer layer)
{
    return exportCall(in(layer), [&] { return format("SXLayer_GetIndex %p", static_cast<void*>(layer)); },
                      int32_t(-1), [](SXLayer* l) { return l->GetStack()->FetchIndexOf(l); });
}

void SXLayer_SetIndex(SXOpaqueLayer layer, int32_t index)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetIndex %p, %d", static_cast<void*>(layer), index); },
               [&](SXLayer* l) { l->GetStack()->SetIndexOf(l, index); });
}

void SXLayer_SetName(SXOpaqueLayer layer, const QString* name)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetName layer %p", static_cast<void*>(layer)); },
               [&](SXLayer* l) { l->SetName(name); });
}

void SXLayer_SetUserPtr(SXOpaqueLayer layer, void* word)
{
    exportCall(in(layer), plainText("SXLayer_SetUserPtr"), [&](SXLayer* l) { l->SetUserPtr(word); });
}

void* SXLayer_GetUserPtr(SXOpaqueLayer layer)
{
    return exportCall(in(layer), plainText("SXLayer_GetUserPtr"), static_cast<void*>(nullptr),
                      [](SXLayer* l) { return l->GetUserPtr(); });
}

void SXLayer_SetMouseCallback(SXOpaqueLayer layer, SXMouseCallback callback)
{
    exportCall(in(layer),
               [&] { return format("SXLayer_SetMouseCallback to %ld", Stratel::asNumber(reinterpret_cast<void*>(callback))); },
               [&](SXLayer* l) { l->SetMouseCallback(callback); });
}

void SXLayer_SetPosition(SXOpaqueLayer layer, float x, float y)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetPosition to %f %f", x, y); },
               [&](SXLayer* l) { l->SetPosition(x, y); });
}

uint8_t SXLayer_GetPosition(SXOpaqueLayer layer, float* x, float* y)
{
    return exportCall(in(layer), plainText("SXLayer_GetPosition"), uint8_t(0), [&](SXLayer* l) {
        l->GetPosition(x, y);
        return uint8_t(1);
    });
}

void SXLayer_SetSize(SXOpaqueLayer layer, float width, float height, uint8_t restart)
{
    exportCall(in(layer),
               [&] { return format("SXLayer_SetSize to %f %f, restart layer %d", width, height, restart); },
               [&](SXLayer* l) { l->SetSize(width, height, restart != 0); });
}

uint8_t SXLayer_GetSize(SXOpaqueLayer layer, float* width, float* height)
{
    return exportCall(in(layer), plainText("SXLayer_GetSize"), uint8_t(0), [&](SXLayer* l) {
        l->GetSize(width, height);
        return uint8_t(1);
    });
}

void SXLayer_SetRotationCenter(SXOpaqueLayer layer, float x, float y, float z)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetRotationCenter to %f %f %f", x, y, z); },
               [&](SXLayer* l) { l->SetRotationCenter(x, y, z); });
}

void SXLayer_SetRotation1(SXOpaqueLayer layer, float angle, const float* axis)
{
    exportCall(in(layer), [&] { return rotationText("SXLayer_SetRotation1", angle, axis); },
               [&](SXLayer* l) { l->SetRotation1(angle, axis); });
}

void SXLayer_SetRotation2(SXOpaqueLayer layer, float a, float b, float c)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetRotation2 to %f %f %f", a, b, c); },
               [&](SXLayer* l) { l->SetRotation2(a, b, c); });
}

void SXLayer_SetRotation3(SXOpaqueLayer layer, float angle, const float* axis)
{
    exportCall(in(layer), [&] { return rotationText("SXLayer_SetRotation3", angle, axis); },
               [&](SXLayer* l) { l->SetRotation3(angle, axis); });
}

void SXLayer_SetScale(SXOpaqueLayer layer, float scale)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetScale to %f", scale); },
               [&](SXLayer* l) { l->SetScale(scale); });
}

void SXLayer_SetZ(SXOpaqueLayer layer, float z)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetZ to %f", z); }, [&](SXLayer* l) { l->SetZ(z); });
}

void SXLayer_SetVisible(SXOpaqueLayer layer, uint8_t flag)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetVisible to %d, layer %p", flag, static_cast<void*>(layer)); },
               [&](SXLayer* l) { l->SetVisible(flag != 0); });
}

uint8_t SXLayer_GetVisible(SXOpaqueLayer layer)
{
    return exportCall(in(layer), plainText("SXLayer_GetVisible"), uint8_t(0),
                      [](SXLayer* l) { return truth(l->GetVisible()); });
}

void SXLayer_SetFreezeFrame(SXOpaqueLayer layer, uint8_t flag)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetFreezeFrame to %d", flag); },
               [&](SXLayer* l) { l->SetFreezeFrame(flag != 0); });
}

uint8_t SXLayer_GetFreezeFrame(SXOpaqueLayer layer)
{
    return exportCall(in(layer), plainText("SXLayer_GetFreezeFrame"), uint8_t(0),
                      [](SXLayer* l) { return truth(l->GetFreezeFrame()); });
}

void SXLayer_SetConstantColor(SXOpaqueLayer layer, float alpha, float red, float green, float blue)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetConstantColor to %f %f %f %f", alpha, red, green, blue); },
               [&](SXLayer* l) { l->SetConstantColor(alpha, red, green, blue); });
}

uint8_t SXLayer_GetConstantColor(SXOpaqueLayer layer, float* alpha, float* red, float* green, float* blue)
{
    return exportCall(in(layer), plainText("SXLayer_GetConstantColor"), uint8_t(0), [&](SXLayer* l) {
        l->GetConstantColor(alpha, red, green, blue);
        return uint8_t(1);
    });
}

void SXLayer_StartTime(SXOpaqueLayer layer)
{
    exportCall(in(layer), plainText("SXLayer_StartTime"), [](SXLayer* l) { l->StartTime(); });
}

void SXLayer_StopTime(SXOpaqueLayer layer)
{
    exportCall(in(layer), plainText("SXLayer_StopTime"), [](SXLayer* l) { l->StopTime(); });
}

void SXLayer_SetTime(SXOpaqueLayer layer, double seconds)
{
    exportCall(in(layer), [&] { return format("SXLayer_SetTime to %f", seconds); },
               [&](SXLayer* l) { l->SetTime(seconds); });
}

void SXLayer_Restart(SXOpaqueLayer layer)
{
    exportCall(in(layer), plainText("SXLayer_Restart"), [](SXLayer* l) { l->Restart(); });
}

ZGroup* SXLayer_GetGroupHandle(SXOpaqueLayer layer)
{
    return exportCall(in(layer), plainText("SXLayer_GetGroupHandle"), static_cast<ZGroup*>(nullptr),
                      [](SXLayer* l) { return l->GetGroup(); });
}

} // extern "C"
