// Small routines shared by the device layer, the error texts and the output jobs: counted strings
// (one length byte, up to 255 bytes of 8-bit text), text assembly with ^0..^3 placeholders,
// thread identity and scheduling, and scoped guards.
#pragma once

#include <cstdint>
#include <pthread.h>

using ConstStr255Param = const unsigned char*;

// Counted strings. Results never exceed 255 characters; appends copy only what fits.
void PStrCopy(ConstStr255Param src, unsigned char* dst);
void PStrNCopy(ConstStr255Param src, unsigned char* dst, int16_t max);
int16_t PStrCat(unsigned char* dst, ConstStr255Param src);                  // characters appended
int16_t PAddChar(unsigned char* s, unsigned char c);                         // the new length
int16_t PAddBlank(unsigned char* s);                                         // characters appended
unsigned char* AddBlank(unsigned char* s);
int16_t PAddNum(unsigned char* s, long n);                                   // characters appended
unsigned char* AddNumber(unsigned char* s, long n);
int16_t PAddIndString(unsigned char* s, int16_t listId, int16_t index);     // characters appended
unsigned char* AddIndString(unsigned char* s, int16_t listId, int16_t index);
bool PStrEqual(ConstStr255Param a, ConstStr255Param b);
bool PStrNEqual(ConstStr255Param a, ConstStr255Param b, int16_t n);
bool PStrContains(ConstStr255Param s, ConstStr255Param part);
bool PStrContainsChar(ConstStr255Param s, unsigned char c);
bool PMemEqual(const void* a, const void* b, long n);
// Replaces ^0..^3 in text with the parameters (null removes the placeholder); ^ followed by any
// other character removes both; a final lone ^ is dropped.
void PPlugParams(unsigned char* text, ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2,
                 ConstStr255Param p3);

// Helpers for tests and callers holding C or std text.
void PStrFromC(unsigned char* dst, const char* text);

void ClearMem(void* p, long n);

// An owned heap block; optionally raises LException with a memory error when allocation fails.
class StMallocPointerBlock {
public:
    StMallocPointerBlock(long size, unsigned char throwOnFail);
    ~StMallocPointerBlock();
    StMallocPointerBlock(const StMallocPointerBlock&) = delete;
    StMallocPointerBlock& operator=(const StMallocPointerBlock&) = delete;
    void* Get() const { return mBlock; }

private:
    void* mBlock;
};

class StMutexLocker {
public:
    explicit StMutexLocker(pthread_mutex_t* mutex);
    virtual ~StMutexLocker();
    StMutexLocker(const StMutexLocker&) = delete;
    StMutexLocker& operator=(const StMutexLocker&) = delete;

private:
    pthread_mutex_t* mMutex;
};

// Round-robin scheduling with the given priority (the current one when priority <= 0).
// Returns the scheduler's result (0, or an error number such as EPERM without the right).
int SetSchedulingToRoundRobin(int priority);
int SetFixedPriority();

class PThreadUtils {
public:
    static pthread_t InitPThreadUtils();
    static bool InMainThread();
    static void Sleep(long ms);
    static void Yield() {}
    // The device layer's wait: yield on the main thread, sleep elsewhere.
    static void WaitOrYield(long ms);

    static pthread_t s_mainThread;
    static bool s_mainThreadRecorded;
};

// Hands a formatted failure to the support library's assertion handler as a failure of
// "c function".
void doHandleFailureInFunction(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
