// The check that no object is freed while something still calls it back: notification observers,
// entries of the end-of-turn queue, clients of the model's dispatchers.
//
// Each registration holds the address of the object it will call (hold) until it ends (release).
// In the sanitizer build a free hook looks at every block the program frees: a block that still
// holds a registered address is an object destroyed while registered, and the program stops with
// the registration's kind and detail and the stack that freed it. Elsewhere the calls cost nothing.
//
// AddressSanitizer keeps freed memory in quarantine, so without this check a registration that
// outlives its object fires only when a later object happens to get the dead one's address.
#pragma once

#include <QString>

namespace Platform::RegistrationCheck {

// Whether the check runs in this build.
bool isActive();

// kind: a literal naming the registry ("notification observer"); detail: what is registered
// (a notification's name, a queue entry's key). Holds nest: each hold needs its own release.
void hold(const void* address, const char* kind, const QString& detail = QString());
void release(const void* address, const char* kind);

// How many registrations hold an address inside [begin, begin + size) (tests of the check).
size_t heldWithin(const void* begin, size_t size);

} // namespace Platform::RegistrationCheck
