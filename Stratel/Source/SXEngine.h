// What every export stands on: the engine's opening, the locks, the user-pointer base and the call log.
#pragma once

#include "Stratel.h"
#include "Zephron/ZephronSDK.h"

#include <QString>

#include <pthread.h>

#include <string>

extern "C" {
extern const CErrorHandler gErrorReporter;
extern const ZMemoryAllocator gMemoryAllocator;
}

class SXMutexHolder {
public:
    // A recursive holder lets code running inside a call (mouse or media callbacks) call back into the
    // same stack without deadlocking.
    explicit SXMutexHolder(bool recursive = false);
    virtual ~SXMutexHolder();
    SXMutexHolder(const SXMutexHolder&) = delete;
    SXMutexHolder& operator=(const SXMutexHolder&) = delete;

    void Lock() { pthread_mutex_lock(&mMutex); }
    void Unlock() { pthread_mutex_unlock(&mMutex); }

private:
    pthread_mutex_t mMutex;
};

class SXMutexAutoLocker {
public:
    explicit SXMutexAutoLocker(SXMutexHolder& holder) : mHolder(holder) { mHolder.Lock(); }
    ~SXMutexAutoLocker() { mHolder.Unlock(); }
    SXMutexAutoLocker(const SXMutexAutoLocker&) = delete;
    SXMutexAutoLocker& operator=(const SXMutexAutoLocker&) = delete;

private:
    SXMutexHolder& mHolder;
};

class SXUserPtrHolder {
public:
    virtual ~SXUserPtrHolder() = default;

    void* GetUserPtr() const { return mUserPtr; }
    void SetUserPtr(void* word) { mUserPtr = word; }
    // A null string means no name.
    void SetName(const QString* name) { mName = name ? *name : QString(); }
    const QString& GetName() const { return mName; }

private:
    void* mUserPtr = nullptr;
    QString mName;
};

class SXEngine {
public:
    static bool Open(const _SXSplashScreenCallbacks* callbacks);
    static void Close();
    static void ListUsedModules();

    static ZEngine* sEngine;
    static ZFilePackageAPI* sFilePackageAPI;
    static ZFileChunkAPI* sFileChunkAPI;
    static SXMutexHolder sMutex;
};

namespace Stratel {

// Writes "Stratel: <text>[ - <name>]\n" to standard output, then the stack trace when switched on.
void logLine(const std::string& text, const SXUserPtrHolder* named = nullptr);
// printf-style text for a log line.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logStackTrace();
// Writes text as it stands to standard output.
void writeRaw(const std::string& text);

} // namespace Stratel
