// The object id of the model: an unsigned 64-bit value; 0 is the answer when there is no id to give.
#pragma once

#include <cstdint>

using DVDOidType = uint64_t;
