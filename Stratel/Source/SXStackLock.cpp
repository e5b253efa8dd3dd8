#include "SXStackLock.h"

#include "SXStack.h"

namespace Stratel {

SXStackLock::SXStackLock(SXOpaqueStack stack) : mStack(importStack(stack))
{
    if (mStack)
        mStack->Lock();
}

SXStackLock::~SXStackLock()
{
    if (mStack)
        mStack->Unlock();
}

} // namespace Stratel
