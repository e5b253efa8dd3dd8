// The workers of one formatting run: every worker registers with the run's thread manager, and the
// object that waits for a worker hears when it starts and ends. Cancelling travels one way only:
// DieYoung marks a worker and wakes what it may block on; the worker then ends by an exception
// carrying code 1 (the cancel marker, never an error).
#pragma once

#include <atomic>
#include <pthread.h>
#include <vector>

class CThreadManagerThread;

class CThreadManagerNotificationMixin {
public:
    virtual ~CThreadManagerNotificationMixin() = default;
    virtual void ThreadStarted() = 0;
    virtual void ThreadFinished(long result) = 0;
};

class CThreadManager {
public:
    CThreadManager();
    virtual ~CThreadManager();
    CThreadManager(const CThreadManager&) = delete;
    CThreadManager& operator=(const CThreadManager&) = delete;

    void RegisterThread(CThreadManagerThread* thread);
    void UnregisterThread(CThreadManagerThread* thread);
    bool ThreadInList(CThreadManagerThread* thread);
    bool ListIsEmpty();
    CThreadManagerThread* LastThread();
    // Asks the workers to die, the last registered first, and returns once every one has been
    // deleted by its owner.
    void DieYoung();
    // The worker's run is over: no DieYoung is asked of it from now on, and one under way has
    // returned when this does. Its owner may then delete it.
    void ThreadEnding(CThreadManagerThread* thread);

private:
    std::vector<CThreadManagerThread*> mThreads;
    // The worker DieYoung is calling into, which must not be deleted meanwhile.
    CThreadManagerThread* mCalling = nullptr;
    pthread_mutex_t mMutex;
    pthread_cond_t mCallEnded;
};

class CThreadManagerThread {
public:
    CThreadManagerThread(CThreadManager* manager, CThreadManagerNotificationMixin* target);
    virtual ~CThreadManagerThread();
    CThreadManagerThread(const CThreadManagerThread&) = delete;
    CThreadManagerThread& operator=(const CThreadManagerThread&) = delete;

    // Registers, then starts the system thread; the system's result (0 on success).
    int Start();
    virtual void DieYoung() { mDie = true; }
    virtual long Run() = 0;
    // Throws LException(1) once the thread was told to die.
    virtual void DieTester();

    bool ShouldDie() const { return mDie; }
    CThreadManager* GetManager() const { return mManager; }

private:
    friend class CThreadManager;
    static void* Body(void* self);

    CThreadManager* mManager;
    CThreadManagerNotificationMixin* mTarget;
    pthread_t mThread{};
    std::atomic<bool> mDie{false};
    // Set under the manager's mutex once the run is over.
    bool mEnding = false;
};
