#include "HDDVDMuxer/ThreadBase.h"

#include "CoreUtils/MSEvent.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

namespace {

std::atomic<bool> g_ThreadBaseFailNextCreation{false};

void ThreadBaseSleepPoll()
{
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

} // namespace

CThreadBase::CThreadBase()
    : m_pStartEv(std::make_unique<MSEvent>()), m_pStopEv(std::make_unique<MSEvent>()),
      m_pPauseEv(std::make_unique<MSEvent>())
{
    TSSetLogDetailLevelFromDefault(QStringLiteral("VEZI_HDMuxer"), QStringLiteral("VEZI_HDMuxer"));
}

CThreadBase::~CThreadBase()
{
    EndWorkerThread();
}

void CThreadBase::FailNextThreadCreation(bool on)
{
    g_ThreadBaseFailNextCreation.store(on);
}

int32_t CThreadBase::CreateWorkerThread()
{
    if (m_Thread.joinable())
        return 0;
    try {
        if (g_ThreadBaseFailNextCreation.exchange(false))
            throw std::system_error(EAGAIN, std::generic_category());
        m_Thread = std::thread(&CThreadBase::Process, this);
    } catch (const std::system_error& error) {
        m_Failure.Record(MuxerFailureRecord::OfThreadStart(error));
        return THREAD_CREATION_FAILED_ERR;
    } catch (const std::bad_alloc&) {
        m_Failure.Record(MuxerFailureRecord::OfCurrentException());
        return THREAD_CREATION_FAILED_ERR;
    }
    return 0;
}

int32_t CThreadBase::Process(CThreadBase* self)
{
    // A code that leaves the loop fails the run; so does anything else, which would end the process
    // from this thread, and the run says why.
    int32_t result = 0;
    const int32_t failure =
        self->m_Failure.RunCaught([self, &result] { result = self->ThreadLoop(); }, 8, MUXER_INTERNAL_ERROR);
    if (failure != 0) {
        self->SetLastError(failure);
        self->SetStatus(kModuleStatusFailed);
        self->SetThreadExit(true);
        result = failure;
    }
    // Last: once it is set the object may go.
    self->SetThreadEndedFlag(true);
    return result;
}

void CThreadBase::Run()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pStopEv->reset();
    m_pStartEv->set();
    if (m_Thread.joinable() && !m_bThreadExit && !m_bThreadEnded && m_eStatus != kModuleStatusFailed)
        m_eStatus = kModuleStatusRunning;
}

void CThreadBase::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_pStartEv->isSet() && m_eStatus == kModuleStatusRunning) {
        m_eStatus = kModuleStatusFinished;
        m_bLastRunStopped = true;
    }
    m_pStartEv->reset();
    m_pPauseEv->reset();
    m_pStopEv->set();
}

void CThreadBase::Pause()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pPauseEv->set();
}

void CThreadBase::Resume()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pPauseEv->reset();
}

void CThreadBase::ResetStartEv()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pStartEv->reset();
}

void CThreadBase::ResetStopEv()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pStopEv->reset();
}

bool CThreadBase::TakeStart()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_pStartEv->isSet())
        return false;
    m_pStartEv->reset();
    return true;
}

bool CThreadBase::IsStopCalled()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_pStopEv->isSet();
}

bool CThreadBase::WaitForStartEv()
{
    SetWaitStateFlag(true);
    const bool set = m_pStartEv->waitInfinite();
    SetWaitStateFlag(false);
    return set;
}

bool CThreadBase::WaitForPause(double seconds)
{
    SetWaitStateFlag(true);
    const bool set = m_pPauseEv->wait(seconds);
    SetWaitStateFlag(false);
    return set;
}

int32_t CThreadBase::WaitForIdleMode()
{
    for (;;) {
        const tModuleStatus status = GetStatus();
        if (status == kModuleStatusNone || status == kModuleStatusFinished || status == kModuleStatusFailed)
            return 0;
        // A worker without a thread never leaves its status.
        if (!m_Thread.joinable() || IsThreadEnded())
            return 0;
        if (IsInWait()) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_pPauseEv->set();
            m_pStopEv->set();
        }
        ThreadBaseSleepPoll();
    }
}

void CThreadBase::EndWorkerThread()
{
    if (!m_Thread.joinable())
        return;
    SetThreadExit(true);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A worker between runs waits for the start event; one in a run ends after its VOBU; one that
        // waits for subpicture data is woken and leaves the wait.
        m_pStartEv->set();
        m_pStopEv->set();
        m_pPauseEv->set();
    }
    m_Thread.join();
}

void CThreadBase::SetStatus(tModuleStatus status)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_eStatus = status;
}

tModuleStatus CThreadBase::GetStatus()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_eStatus;
}

void CThreadBase::SetProgress(uint32_t progress)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nProgress = progress;
}

uint32_t CThreadBase::GetProgress()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nProgress;
}

void CThreadBase::SetThreadExit(bool on)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bThreadExit = on;
}

bool CThreadBase::IsThreadExitCalled()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bThreadExit;
}

void CThreadBase::SetWaitStateFlag(bool on)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bInWait = on;
}

bool CThreadBase::IsInWait()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bInWait;
}

void CThreadBase::SetThreadEndedFlag(bool on)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bThreadEnded = on;
}

bool CThreadBase::IsThreadEnded()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bThreadEnded;
}

void CThreadBase::SetLastError(int32_t code)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nLastError = code;
}

int32_t CThreadBase::GetLastError()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nLastError;
}

void CThreadBase::SetLastRunStopped(bool on)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bLastRunStopped = on;
}

bool CThreadBase::WasLastRunStopped()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bLastRunStopped;
}
