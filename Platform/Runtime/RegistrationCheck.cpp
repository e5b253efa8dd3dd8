#include "Runtime/RegistrationCheck.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTARO_REGISTRATION_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VANTARO_REGISTRATION_CHECK)
#define VANTARO_REGISTRATION_CHECK 1
#endif

#if VANTARO_REGISTRATION_CHECK
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();
}
#endif

namespace Platform::RegistrationCheck {

namespace {

struct HeldRecord {
    const char* kind;
    QString detail;
};

// Never destroyed: frees during the process's exit still pass through the hook.
struct Registry {
    std::mutex mutex;
    std::multimap<uintptr_t, HeldRecord> records;
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

// A cheap first look for the free hook: how many registered addresses fall on each page (by a hash
// of the page number). Most freed blocks lie on no such page and leave without taking the lock.
constexpr unsigned kPageShift = 12;
constexpr size_t kPageBuckets = size_t(1) << 14;
constexpr uintptr_t kMostPagesLookedAt = 16;
std::atomic<uint32_t> gPageCounts[kPageBuckets];
std::atomic<size_t> gHeldCount{0};

size_t pageBucket(uintptr_t page)
{
    return size_t((page * 0x9E3779B97F4A7C15ull) >> (64 - 14));
}

// Set while this thread changes the registry: the frees that makes come back through the hook.
thread_local bool tChangingRegistry __attribute__((tls_model("initial-exec"))) = false;

class ChangingRegistry {
public:
    ChangingRegistry() : m_was(tChangingRegistry) { tChangingRegistry = true; }
    ~ChangingRegistry() { tChangingRegistry = m_was; }

private:
    bool m_was;
};

#if VANTARO_REGISTRATION_CHECK
void noMallocHook(const volatile void*, size_t) {}

[[noreturn]] void reportFreedWhileHeld(const void* block, size_t size, const void* address, const char* kind,
                                       const QString& detail)
{
    std::fprintf(stderr,
                 "\n==== Registration check: the object at %p (in a block of %zu bytes at %p) is freed while it is "
                 "still registered as a %s%s%s%s.\n",
                 address, size, block, kind, detail.isEmpty() ? "" : " (", detail.toUtf8().constData(),
                 detail.isEmpty() ? "" : ")");
    std::fputs("==== End the registration before the object goes (an ObserverGroup member, a cancel in the "
               "destructor). The free:\n",
               stderr);
    __sanitizer_print_stack_trace();
    std::abort();
}

void onFree(const volatile void* pointer)
{
    if (gHeldCount.load(std::memory_order_relaxed) == 0 || tChangingRegistry || !pointer)
        return;
    const size_t size = __sanitizer_get_allocated_size(pointer);
    if (size == 0)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t end = begin + size;
    const uintptr_t firstPage = begin >> kPageShift, lastPage = (end - 1) >> kPageShift;
    if (lastPage - firstPage < kMostPagesLookedAt) {
        bool onHeldPage = false;
        for (uintptr_t page = firstPage; page <= lastPage && !onHeldPage; ++page)
            onHeldPage = gPageCounts[pageBucket(page)].load(std::memory_order_relaxed) != 0;
        if (!onHeldPage)
            return;
    }
    ChangingRegistry changing;
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    const auto it = r.records.lower_bound(begin);
    if (it == r.records.end() || it->first >= end)
        return;
    const HeldRecord record = it->second;
    const uintptr_t address = it->first;
    lock.unlock();
    reportFreedWhileHeld(const_cast<const void*>(pointer), size, reinterpret_cast<const void*>(address), record.kind,
                         record.detail);
}

void installHook()
{
    static std::once_flag once;
    std::call_once(once, [] { __sanitizer_install_malloc_and_free_hooks(noMallocHook, onFree); });
}
#endif

} // namespace

bool isActive()
{
#if VANTARO_REGISTRATION_CHECK
    return true;
#else
    return false;
#endif
}

void hold(const void* address, const char* kind, const QString& detail)
{
#if VANTARO_REGISTRATION_CHECK
    if (!address)
        return;
    installHook();
    const auto at = reinterpret_cast<uintptr_t>(address);
    ChangingRegistry changing;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.records.emplace(at, HeldRecord{kind, detail});
    gPageCounts[pageBucket(at >> kPageShift)].fetch_add(1, std::memory_order_relaxed);
    gHeldCount.fetch_add(1, std::memory_order_relaxed);
#else
    (void)address;
    (void)kind;
    (void)detail;
#endif
}

void release(const void* address, const char* kind)
{
#if VANTARO_REGISTRATION_CHECK
    if (!address)
        return;
    const auto at = reinterpret_cast<uintptr_t>(address);
    ChangingRegistry changing;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto [first, last] = r.records.equal_range(at);
    for (auto it = first; it != last; ++it) {
        if (std::strcmp(it->second.kind, kind) != 0)
            continue;
        r.records.erase(it);
        gPageCounts[pageBucket(at >> kPageShift)].fetch_sub(1, std::memory_order_relaxed);
        gHeldCount.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
#else
    (void)address;
    (void)kind;
#endif
}

size_t heldWithin(const void* begin, size_t size)
{
    const auto from = reinterpret_cast<uintptr_t>(begin);
    ChangingRegistry changing;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    size_t n = 0;
    for (auto it = r.records.lower_bound(from); it != r.records.end() && it->first < from + size; ++it)
        ++n;
    return n;
}

} // namespace Platform::RegistrationCheck
