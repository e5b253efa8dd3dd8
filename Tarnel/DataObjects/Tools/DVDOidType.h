// The object id of the model: an unsigned 64-bit value; 0 and all ones are never valid ids.
#pragma once

#include <cstdint>

using DVDOidType = uint64_t;

constexpr DVDOidType kDVDInvalidOID = 0;

constexpr bool isValidOID(DVDOidType oid) { return oid != 0 && oid != ~DVDOidType(0); }
