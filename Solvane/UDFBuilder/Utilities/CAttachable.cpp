#include "UDFBuilder/Utilities/CAttachable.h"

#include <algorithm>

CAttachable::~CAttachable()
{
    // Walk by index over the list as it is: RemoveFrom changes only the attached object's own list.
    for (size_t i = 0; i < mAttached.size(); ++i) {
        CAttached* attached = mAttached[i];
        attached->NotifyOfDeath(this);
        attached->RemoveFrom(this);
    }
}

void CAttachable::Attach(CAttached* attached)
{
    mAttached.push_back(attached);
}

void CAttachable::Detach(CAttached* attached)
{
    std::erase(mAttached, attached);
}

CAttached::~CAttached()
{
    for (CAttachable* attachable : mAttachedTo)
        attachable->Detach(this);
}

void CAttached::AttachTo(CAttachable* attachable)
{
    mAttachedTo.push_back(attachable);
    attachable->Attach(this);
}

void CAttached::RemoveFrom(CAttachable* attachable)
{
    std::erase(mAttachedTo, attachable);
}
