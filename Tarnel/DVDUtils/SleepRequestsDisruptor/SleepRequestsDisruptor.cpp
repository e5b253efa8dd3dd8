#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

namespace {

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

SleepRequestsDisruptor*& sharedInstance()
{
    static SleepRequestsDisruptor* instance = nullptr;
    return instance;
}

} // namespace

SleepAnswer sleep_callback(uint32_t message)
{
    switch (message) {
    case kPowerMessageCanSystemSleep: {
        std::lock_guard<std::mutex> lock(sharedMutex());
        SleepRequestsDisruptor* disruptor = sharedInstance();
        return (!disruptor || !disruptor->_isSleepAllowed()) ? SleepAnswer::Cancel : SleepAnswer::Allow;
    }
    case kPowerMessageSystemWillSleep:
        return SleepAnswer::Allow;
    default:
        return SleepAnswer::None;
    }
}

void SleepRequestsDisruptor::createSleepRequestsDisruptor()
{
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (!sharedInstance())
        sharedInstance() = new SleepRequestsDisruptor(createLogindSleepInhibitor());
}

void SleepRequestsDisruptor::createSleepRequestsDisruptor(std::unique_ptr<SleepInhibitor> inhibitor)
{
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (!sharedInstance())
        sharedInstance() = new SleepRequestsDisruptor(std::move(inhibitor));
}

void SleepRequestsDisruptor::deleteSleepRequestsDisruptor()
{
    SleepRequestsDisruptor* instance;
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        instance = sharedInstance();
        sharedInstance() = nullptr;
    }
    delete instance;
}

SleepRequestsDisruptor* SleepRequestsDisruptor::sleepRequestsDisruptor()
{
    std::lock_guard<std::mutex> lock(sharedMutex());
    return sharedInstance();
}

SleepRequestsDisruptor::SleepRequestsDisruptor(std::unique_ptr<SleepInhibitor> inhibitor)
    : m_inhibitor(std::move(inhibitor))
{
    m_observers.add(TarnelDisableSleepNotification, nullptr,
                    [this](const Platform::Notification&) { _doTarnelDisableSleepNotification(); });
    m_observers.add(TarnelEnableSleepNotification, nullptr,
                    [this](const Platform::Notification&) { _doTarnelEnableSleepNotification(); });
}

SleepRequestsDisruptor::~SleepRequestsDisruptor()
{
    m_observers.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_inhibiting && m_inhibitor)
        m_inhibitor->release();
}

void SleepRequestsDisruptor::_doTarnelDisableSleepNotification()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++_sleepCancelCount;
    if (_sleepCancelCount == 1 && m_inhibitor && !m_inhibiting)
        m_inhibiting = m_inhibitor->acquire();
}

void SleepRequestsDisruptor::_doTarnelEnableSleepNotification()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (_sleepCancelCount <= 0) {
        TSLog(QStringLiteral("VEZI_Power"), 1, QStringLiteral("Sleep enabled more often than disabled; ignored"));
        return;
    }
    --_sleepCancelCount;
    if (_sleepCancelCount == 0 && m_inhibiting) {
        m_inhibitor->release();
        m_inhibiting = false;
    }
}

bool SleepRequestsDisruptor::_isSleepAllowed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return _sleepCancelCount <= 0;
}

int32_t SleepRequestsDisruptor::sleepCancelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return _sleepCancelCount;
}
