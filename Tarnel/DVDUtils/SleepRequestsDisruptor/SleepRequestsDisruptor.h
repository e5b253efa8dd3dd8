// Keeps the machine awake while long jobs run. Jobs post TarnelDisableSleepNotification when they start
// and TarnelEnableSleepNotification when they end, on the default notification centre; while any
// disable is outstanding the disruptor holds a sleep inhibitor (on Linux a systemd-logind "block"
// inhibitor over D-Bus, where a system bus exists; nothing otherwise, which is never an error).
// The main program creates the one disruptor at start-up and deletes it at the end.
#pragma once

#include "Runtime/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <mutex>

inline constexpr char TarnelDisableSleepNotification[] = "TarnelDisableSleepNotification";
inline constexpr char TarnelEnableSleepNotification[] = "TarnelEnableSleepNotification";

// Something that keeps the system from sleeping while it is held.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // True when the system now cannot sleep; false when the service is absent or refused.
    virtual bool acquire() = 0;
    virtual void release() = 0;
};

// The power service's questions, answered by sleep_callback.
enum : uint32_t {
    kPowerMessageCanSystemSleep = 0xE0000270,
    kPowerMessageSystemWillSleep = 0xE0000280,
};
enum class SleepAnswer { Cancel, Allow, None };
// May the system sleep: cancelled while a disable is outstanding (or no disruptor exists).
SleepAnswer sleep_callback(uint32_t message);

class SleepRequestsDisruptor {
public:
    static void createSleepRequestsDisruptor();
    // For tests: the disruptor with an inhibitor of the caller's choosing.
    static void createSleepRequestsDisruptor(std::unique_ptr<SleepInhibitor> inhibitor);
    static void deleteSleepRequestsDisruptor();
    static SleepRequestsDisruptor* sleepRequestsDisruptor();

    explicit SleepRequestsDisruptor(std::unique_ptr<SleepInhibitor> inhibitor);
    ~SleepRequestsDisruptor();
    SleepRequestsDisruptor(const SleepRequestsDisruptor&) = delete;
    SleepRequestsDisruptor& operator=(const SleepRequestsDisruptor&) = delete;

    void _doTarnelDisableSleepNotification();
    // A surplus enable (with nothing outstanding) is ignored: it must not let a later job's machine sleep.
    void _doTarnelEnableSleepNotification();
    bool _isSleepAllowed() const;
    int32_t sleepCancelCount() const;

private:
    mutable std::mutex m_mutex;
    int32_t _sleepCancelCount = 0;
    std::unique_ptr<SleepInhibitor> m_inhibitor;
    bool m_inhibiting = false;
    Platform::ObserverGroup m_observers{this};
};

// The logind inhibitor ("sleep:idle", mode "block"); does nothing where no system bus answers.
std::unique_ptr<SleepInhibitor> createLogindSleepInhibitor();
