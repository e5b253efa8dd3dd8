#include "UDFBuilder/Formatter/CThreadManager.h"

#include "PowerPlant/LException.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include <algorithm>
#include <unistd.h>

CThreadManager::CThreadManager() { pthread_mutex_init(&mMutex, nullptr); }

CThreadManager::~CThreadManager() { pthread_mutex_destroy(&mMutex); }

void CThreadManager::RegisterThread(CThreadManagerThread* thread)
{
    StMutexLocker lock(&mMutex);
    mThreads.push_back(thread);
}

void CThreadManager::UnregisterThread(CThreadManagerThread* thread)
{
    StMutexLocker lock(&mMutex);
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
    // The mutex is never held while calling into a thread: its DieYoung may take other locks.
    while (CThreadManagerThread* thread = LastThread()) {
        thread->DieYoung();
        while (ThreadInList(thread))
            ::usleep(166670);
    }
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
        if (target)
            target->ThreadFinished(result);
    } catch (...) {
    }
    return nullptr;
}
