#include "UDFBuilder/Formatter/CThreadManager.h"

#include "PowerPlant/LException.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include <algorithm>
#include <unistd.h>

CThreadManager::CThreadManager()
{
    pthread_mutex_init(&mMutex, nullptr);
    pthread_cond_init(&mCallEnded, nullptr);
}

CThreadManager::~CThreadManager()
{
    pthread_cond_destroy(&mCallEnded);
    pthread_mutex_destroy(&mMutex);
}

void CThreadManager::RegisterThread(CThreadManagerThread* thread)
{
    StMutexLocker lock(&mMutex);
    mThreads.push_back(thread);
}

void CThreadManager::UnregisterThread(CThreadManagerThread* thread)
{
    StMutexLocker lock(&mMutex);
    // A worker deleted without its run's end (never started, or stopped by its owner) is not freed
    // under a DieYoung call either.
    while (mCalling == thread)
        pthread_cond_wait(&mCallEnded, &mMutex);
    mThreads.erase(std::remove(mThreads.begin(), mThreads.end(), thread), mThreads.end());
}

bool CThreadManager::ThreadInList(CThreadManagerThread* thread)
{
    StMutexLocker lock(&mMutex);
    return std::find(mThreads.begin(), mThreads.end(), thread) != mThreads.end();
}

bool CThreadManager::ListIsEmpty()
{
    StMutexLocker lock(&mMutex);
    return mThreads.empty();
}

CThreadManagerThread* CThreadManager::LastThread()
{
    StMutexLocker lock(&mMutex);
    return mThreads.empty() ? nullptr : mThreads.back();
}

void CThreadManager::DieYoung()
{
    // The mutex is never held while calling into a thread: its DieYoung may take other locks. The
    // worker stays alive for the call: its run's end (ThreadEnding) and its deletion wait for it.
    for (;;) {
        CThreadManagerThread* thread = nullptr;
        bool call = false;
        {
            StMutexLocker lock(&mMutex);
            if (mThreads.empty())
                return;
            thread = mThreads.back();
            call = !thread->mEnding;
            if (call)
                mCalling = thread;
        }
        if (call) {
            thread->DieYoung();
            StMutexLocker lock(&mMutex);
            mCalling = nullptr;
            pthread_cond_broadcast(&mCallEnded);
        }
        while (ThreadInList(thread))
            ::usleep(166670);
    }
}

void CThreadManager::ThreadEnding(CThreadManagerThread* thread)
{
    StMutexLocker lock(&mMutex);
    thread->mEnding = true;
    while (mCalling == thread)
        pthread_cond_wait(&mCallEnded, &mMutex);
}

CThreadManagerThread::CThreadManagerThread(CThreadManager* manager, CThreadManagerNotificationMixin* target)
    : mManager(manager), mTarget(target)
{
}

CThreadManagerThread::~CThreadManagerThread()
{
    if (mManager)
        mManager->UnregisterThread(this);
}

int CThreadManagerThread::Start()
{
    if (mManager)
        mManager->RegisterThread(this);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The owner deletes the object, possibly from inside ThreadFinished: nobody joins.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    int result = pthread_create(&mThread, &attributes, &CThreadManagerThread::Body, this);
    pthread_attr_destroy(&attributes);
    return result;
}

void CThreadManagerThread::DieTester()
{
    if (mDie)
        throw LException(1);
}

void* CThreadManagerThread::Body(void* self)
{
    auto* thread = static_cast<CThreadManagerThread*>(self);
    // After ThreadFinished the object may be gone: only locals are used from then on.
    CThreadManagerNotificationMixin* target = thread->mTarget;
    try {
        if (target)
            target->ThreadStarted();
        long result = thread->Run();
        // ThreadFinished may delete the object: not while a DieYoung is calling into it.
        if (thread->mManager)
            thread->mManager->ThreadEnding(thread);
        if (target)
            target->ThreadFinished(result);
    } catch (...) {
    }
    return nullptr;
}
