// The address space a process keeps for its allocator. The C library gives each thread that allocates
// an arena of its own, up to eight a processor, and each arena reserves 64 MB: on a machine of 15
// processors the program's 60 threads reserved some 2.9 GB it never used, which a limit on the address
// space (`ulimit -v`) counts in full, so that the program ran out of memory with a few hundred
// megabytes in use.
#pragma once

namespace Platform {

// The allocator's arenas a process keeps at most: 512 MB of reservations.
constexpr int kAllocatorArenas = 8;

// Bounds the allocator's arenas to kAllocatorArenas, unless the environment chooses a number itself
// (MALLOC_ARENA_MAX). First thing in main, before any thread starts.
void boundAllocatorArenas();

} // namespace Platform
