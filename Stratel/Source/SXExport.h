// The shape of a layer or module export: log line (when switched on), handle import, the lock of the
// object's stack for the whole call, one method; a null or stale handle answers the fallback unlocked.
#pragma once

#include "SXLayer.h"
#include "SXModule.h"
#include "SXStack.h"

#include <cstdint>
#include <string>

namespace Stratel {

inline SXStack* stackOf(SXLayer* layer)
{
    return layer->GetStack();
}
inline SXStack* stackOf(SXModule* module)
{
    return module->GetStack();
}

inline uint8_t truth(bool value)
{
    return value ? 1 : 0;
}

// Pointers in the log show as numbers.
inline long asNumber(const void* pointer)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(pointer));
}

template <typename Object, typename Result, typename Text, typename Body>
Result exportCall(Object* object, Text text, Result fallback, Body body)
{
    if (gZephronLogNormal)
        logLine(text(), object);
    if (!object)
        return fallback;
    SXMutexAutoLocker lock(*stackOf(object));
    return body(object);
}

template <typename Object, typename Text, typename Body>
void exportCall(Object* object, Text text, Body body)
{
    exportCall<Object, int>(object, text, 0, [&](Object* o) {
        body(o);
        return 0;
    });
}

inline auto plainText(const char* text)
{
    return [text] { return std::string(text); };
}

} // namespace Stratel
