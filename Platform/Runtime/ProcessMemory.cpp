#include "Runtime/ProcessMemory.h"

#include <cstdlib>
#include <malloc.h>

namespace Platform {

void boundAllocatorArenas()
{
    if (std::getenv("MALLOC_ARENA_MAX"))
        return;
    mallopt(M_ARENA_MAX, kAllocatorArenas);
}

} // namespace Platform
