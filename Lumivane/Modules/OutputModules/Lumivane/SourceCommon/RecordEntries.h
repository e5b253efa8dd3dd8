// Helpers of the published records' entries, which tolerate null user data.
#pragma once

namespace Lumivane {

// Runs an operation on what an entry's user data leads to; nothing happens when it leads nowhere.
template <typename T, typename F>
void withTarget(T* target, F&& operation)
{
    if (target)
        operation(*target);
}

// Writes an output the caller asked for.
template <typename T>
void put(T* out, T value)
{
    if (out)
        *out = value;
}

} // namespace Lumivane
