// Object ids as the interface layers answer them.
#pragma once

#include "DataObjects/Tarnelobject.h"

// The object's id, or 0 for no object.
inline DVDOID idOf(const Tarnelobject* object)
{
    return object ? object->getID() : 0;
}
