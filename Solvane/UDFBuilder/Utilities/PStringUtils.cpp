#include "UDFBuilder/Utilities/PStringUtils.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "PowerPlant/LException.h"
#include "PowerPlant/Resources.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <time.h>

namespace {

constexpr int kMaxPStr = 255;
constexpr int32_t kMemFullErr = -108;

int16_t appendBytes(unsigned char* dst, const unsigned char* bytes, int n)
{
    const int room = kMaxPStr - dst[0];
    const int count = std::clamp(n, 0, room);
    std::memcpy(dst + 1 + dst[0], bytes, size_t(count));
    dst[0] = uint8_t(dst[0] + count);
    return int16_t(count);
}

} // namespace

void PStrCopy(ConstStr255Param src, unsigned char* dst)
{
    std::memmove(dst, src, size_t(src[0]) + 1);
}

void PStrNCopy(ConstStr255Param src, unsigned char* dst, int16_t max)
{
    const int n = std::clamp<int>(std::min<int>(src[0], max), 0, kMaxPStr);
    std::memmove(dst + 1, src + 1, size_t(n));
    dst[0] = uint8_t(n);
}

int16_t PStrCat(unsigned char* dst, ConstStr255Param src)
{
    return appendBytes(dst, src + 1, src[0]);
}

int16_t PAddChar(unsigned char* s, unsigned char c)
{
    if (s[0] < kMaxPStr)
        s[++s[0]] = c;
    return s[0];
}

int16_t PAddBlank(unsigned char* s)
{
    const unsigned char blank = ' ';
    return appendBytes(s, &blank, 1);
}

unsigned char* AddBlank(unsigned char* s)
{
    PAddBlank(s);
    return s;
}

int16_t PAddNum(unsigned char* s, long n)
{
    char text[32];
    const int len = std::snprintf(text, sizeof text, "%ld", n);
    return appendBytes(s, reinterpret_cast<const unsigned char*>(text), len);
}

unsigned char* AddNumber(unsigned char* s, long n)
{
    PAddNum(s, n);
    return s;
}

int16_t PAddIndString(unsigned char* s, int16_t listId, int16_t index)
{
    unsigned char entry[256];
    PowerPlant::GetIndString(entry, listId, index);
    return PStrCat(s, entry);
}

unsigned char* AddIndString(unsigned char* s, int16_t listId, int16_t index)
{
    PAddIndString(s, listId, index);
    return s;
}

bool PStrEqual(ConstStr255Param a, ConstStr255Param b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

bool PStrNEqual(ConstStr255Param a, ConstStr255Param b, int16_t n)
{
    if (n < 0 || a[0] < n || b[0] < n)
        return false;
    return std::memcmp(a + 1, b + 1, size_t(n)) == 0;
}

bool PStrContains(ConstStr255Param s, ConstStr255Param part)
{
    if (part[0] == 0)
        return true;
    if (part[0] > s[0])
        return false;
    const unsigned char* end = s + 1 + s[0];
    return std::search(s + 1, end, part + 1, part + 1 + part[0]) != end;
}

bool PStrContainsChar(ConstStr255Param s, unsigned char c)
{
    return std::memchr(s + 1, c, s[0]) != nullptr;
}

bool PMemEqual(const void* a, const void* b, long n)
{
    return n <= 0 || std::memcmp(a, b, size_t(n)) == 0;
}

void PPlugParams(unsigned char* text, ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2,
                 ConstStr255Param p3)
{
    unsigned char result[256];
    result[0] = 0;
    const ConstStr255Param params[4] = {p0, p1, p2, p3};
    const int len = text[0];
    for (int i = 1; i <= len && result[0] < kMaxPStr; ++i) {
        const unsigned char c = text[i];
        if (c != '^') {
            result[++result[0]] = c;
            continue;
        }
        if (i == len) // a final lone caret ends the scan and is dropped
            break;
        const unsigned char next = text[++i];
        if (next >= '0' && next <= '3') {
            if (ConstStr255Param p = params[next - '0'])
                appendBytes(result, p + 1, p[0]);
        }
        // any other character after the caret: both are dropped
    }
    PStrCopy(result, text);
}

void PStrFromC(unsigned char* dst, const char* text)
{
    const size_t n = std::min<size_t>(std::strlen(text), kMaxPStr);
    std::memcpy(dst + 1, text, n);
    dst[0] = uint8_t(n);
}

void ClearMem(void* p, long n)
{
    if (n <= 0)
        return;
    if ((reinterpret_cast<uintptr_t>(p) % 4) == 0 && (n % 4) == 0) {
        auto* words = static_cast<uint32_t*>(p);
        for (long i = 0; i < n / 4; ++i)
            words[i] = 0;
    } else
        std::memset(p, 0, size_t(n));
}

StMallocPointerBlock::StMallocPointerBlock(long size, unsigned char throwOnFail)
    : mBlock(size > 0 ? std::malloc(size_t(size)) : nullptr)
{
    // The allocator has no error number of its own to report here: a failure is "memory full".
    if (!mBlock && throwOnFail)
        throw LException(kMemFullErr);
}

StMallocPointerBlock::~StMallocPointerBlock()
{
    std::free(mBlock);
}

StMutexLocker::StMutexLocker(pthread_mutex_t* mutex) : mMutex(mutex)
{
    pthread_mutex_lock(mMutex);
}

StMutexLocker::~StMutexLocker()
{
    pthread_mutex_unlock(mMutex);
}

int SetSchedulingToRoundRobin(int priority)
{
    sched_param param{};
    int policy = 0;
    pthread_getschedparam(pthread_self(), &policy, &param);
    if (priority > 0)
        param.sched_priority = std::clamp(priority, sched_get_priority_min(SCHED_RR), sched_get_priority_max(SCHED_RR));
    else
        param.sched_priority = std::max(param.sched_priority, sched_get_priority_min(SCHED_RR));
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

int SetFixedPriority()
{
    return SetSchedulingToRoundRobin(63);
}

pthread_t PThreadUtils::s_mainThread{};
bool PThreadUtils::s_mainThreadRecorded = false;

pthread_t PThreadUtils::InitPThreadUtils()
{
    if (!s_mainThreadRecorded) {
        s_mainThread = pthread_self();
        s_mainThreadRecorded = true;
    }
    return s_mainThread;
}

bool PThreadUtils::InMainThread()
{
    return s_mainThreadRecorded && pthread_equal(s_mainThread, pthread_self());
}

void PThreadUtils::Sleep(long ms)
{
    if (ms <= 0)
        return;
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void PThreadUtils::WaitOrYield(long ms)
{
    if (InMainThread())
        Yield();
    else
        Sleep(ms);
}

void doHandleFailureInFunction(const char* file, int line, const char* format, ...)
{
    char description[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(description, sizeof description, format, args);
    va_end(args);
    TSAssertionHandler::currentHandler()->handleFailureInFunctionDescription(
        QStringLiteral("c function"), QString::fromUtf8(file ? file : ""), uint32_t(line),
        QStringLiteral("%@"), QString::fromUtf8(description));
}
