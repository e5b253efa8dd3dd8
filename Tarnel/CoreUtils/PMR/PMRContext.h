// The shared performance context: instruments by name, configured once from the user default
// "PMR" (a dictionary: "enable", "applicationName", "logPath", "defaultInstrument", "instruments",
// "screenRefreshReporterEnabled"). Configure it on one thread; instruments may be asked for from any
// thread (the multiplexers log from their session threads), and the table of them is locked.
#pragma once

#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class PMRInstrument;
namespace Platform {
class UserDefaults;
}

class PMRContextImpl {
public:
    static PMRContextImpl* theSingleton;

    PMRContextImpl();
    ~PMRContextImpl();

    // Without parameters, reads the user default "PMR" (and does nothing when it is absent).
    void setParameters(const QVariantMap* parameters);
    PMRInstrument* instrument(const QString& name);

    QString applicationName() const { return applicationName_; }
    QString logPath() const { return logPath_; }
    std::optional<QString> defaultInstrument() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return defaultInstrument_;
    }

private:
    void deleteInstruments();

    mutable std::mutex mutex_; // guards the table and the default kind
    std::map<QString, std::unique_ptr<PMRInstrument>> instruments;
    QString applicationName_;
    QString logPath_;
    std::optional<QString> defaultInstrument_;
};

class PMRContext {
public:
    static PMRContext& sharedInstance();

    PMRInstrument* instrument(const QString& name) { return impl->instrument(name); }
    PMRInstrument* cppInstrument(const QString& name) { return impl->instrument(name); }
    QString applicationName() const { return impl->applicationName(); }
    QString logPath() const { return impl->logPath(); }
    void setParameters(const QVariantMap* parameters) { impl->setParameters(parameters); }

    PMRContext(const PMRContext&) = delete;
    PMRContext& operator=(const PMRContext&) = delete;

private:
    PMRContext();
    ~PMRContext();
    PMRContextImpl* impl;
};

class PMR {
public:
    static PMRContext& theContext() { return PMRContext::sharedInstance(); }
};

// The user defaults the performance code reads ("PMR"): the application's standard store unless
// another is set (tests). Null restores the standard store.
Platform::UserDefaults& pmrUserDefaults();
void pmrSetUserDefaults(Platform::UserDefaults* defaults);

// The moment the application is about to terminate: the recorders log their figures then.
// Posted once on the default notification centre when the application object's event loop ends
// (the first observer hooks it up); the application shell may post it itself instead.
inline const QString kPMRApplicationWillTerminateNotification = QStringLiteral("ApplicationWillTerminateNotification");
void pmrHookApplicationWillTerminate();
