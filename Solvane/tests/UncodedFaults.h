// The faults a multiplexer's worker meets that bring no code of their own, as the standard library
// raises them, with the code each fails the run with and the reason the failure keeps beside it (the
// code alone does not name it): the SD and the HD multiplexers' tests check both take them alike.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace DiscTest {

struct UncodedFault {
    const char* name;
    std::function<void()> raise;
    int32_t code;
    std::string reason;
};

// With the multiplexer's codes for memory it could not have and for any other fault.
inline std::vector<UncodedFault> uncodedFaults(int32_t outOfMemory, int32_t internal)
{
    return {
        {"no allocation", [] { throw std::bad_alloc(); }, outOfMemory, "out of memory"},
        {"no thread", [] { throw std::system_error(EAGAIN, std::generic_category()); }, internal,
         "out of memory (no thread could be started: Resource temporarily unavailable)"},
        {"another fault", [] { throw std::length_error("vector too long"); }, internal, "vector too long"},
    };
}

} // namespace DiscTest
