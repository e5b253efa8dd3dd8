#include "Runtime/ThreadCheck.h"

#include "Runtime/Log.h"
#include "Runtime/MainThread.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTARO_THREAD_CHECK_STACKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VANTARO_THREAD_CHECK_STACKS)
#define VANTARO_THREAD_CHECK_STACKS 1
#endif

#if VANTARO_THREAD_CHECK_STACKS
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace Platform::ThreadCheck {

namespace {
// -1: as the environment says (read when first needed: the test programs set it before main()).
std::atomic<int> gStrict{-1};
std::atomic<int> gReported{0};
constexpr int kMostReported = 20;
} // namespace

void setStrict(bool strict)
{
    gStrict = strict ? 1 : 0;
}

bool isStrict()
{
    const int strict = gStrict.load();
    return strict < 0 ? qEnvironmentVariableIntValue("VANTARO_STRICT_CHECKS") != 0 : strict != 0;
}

void requireMainThread(const char* what)
{
    if (isMainThread())
        return;
    if (isStrict()) {
        std::fprintf(stderr, "\n==== Thread check: %s off the main thread. The change:\n", what);
#if VANTARO_THREAD_CHECK_STACKS
        __sanitizer_print_stack_trace();
#endif
        std::abort();
    }
    if (gReported.fetch_add(1) < kMostReported)
        systemLog(QStringLiteral("Assertion failed: %1 off the main thread").arg(QString::fromLatin1(what)));
}

} // namespace Platform::ThreadCheck
