#include "CoreUtils/PMR/PMRContext.h"

#include "CoreUtils/PMR/Instruments/PMRInstrumentFactory.h"
#include "CoreUtils/PMR/PMR.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <mutex>

PMRContextImpl* PMRContextImpl::theSingleton = nullptr;

namespace {

std::atomic<Platform::UserDefaults*> gDefaults{nullptr};

QString mainBundleName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Vantaro") : name;
}

// Logs live with the user's state files: $XDG_STATE_HOME, or ~/.local/state.
QString defaultLogPath()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (state.isEmpty() ? QStringLiteral("~/.local/state") : state) + QStringLiteral("/Logs");
}

} // namespace

Platform::UserDefaults& pmrUserDefaults()
{
    Platform::UserDefaults* d = gDefaults.load();
    return d ? *d : Platform::UserDefaults::standard();
}

void pmrSetUserDefaults(Platform::UserDefaults* defaults) { gDefaults.store(defaults); }

PMRContextImpl::PMRContextImpl() : applicationName_(QStringLiteral("Cresta")), logPath_(defaultLogPath()) {}

PMRContextImpl::~PMRContextImpl()
{
    deleteInstruments();
    if (theSingleton == this)
        theSingleton = nullptr;
}

void PMRContextImpl::deleteInstruments() { instruments.clear(); }

void PMRContextImpl::setParameters(const QVariantMap* parametersIn)
{
    QVariantMap parameters;
    if (!parametersIn) {
        applicationName_ = mainBundleName();
        const QVariant stored = pmrUserDefaults().objectForKey(QStringLiteral("PMR"));
        if (stored.typeId() != QMetaType::QVariantMap)
            return; // the instruments already made stay
        parameters = stored.toMap();
    } else {
        parameters = *parametersIn;
    }

    const std::lock_guard<std::mutex> lock(mutex_);
    deleteInstruments();

    const QVariant enable = parameters.value(QStringLiteral("enable"));
    if (enable.typeId() != QMetaType::QString ||
        enable.toString().compare(QStringLiteral("YES"), Qt::CaseInsensitive) != 0) {
        // Switched off means off: a default kind left from an earlier configuration must not
        // keep logging for names asked for later.
        defaultInstrument_.reset();
        return;
    }

    if (parameters.contains(QStringLiteral("applicationName")))
        applicationName_ = parameters.value(QStringLiteral("applicationName")).toString();
    if (parameters.contains(QStringLiteral("logPath")))
        logPath_ = parameters.value(QStringLiteral("logPath")).toString();
    if (parameters.contains(QStringLiteral("defaultInstrument")))
        defaultInstrument_ = parameters.value(QStringLiteral("defaultInstrument")).toString();
    else
        defaultInstrument_.reset();

    const QVariantMap configured = parameters.value(QStringLiteral("instruments")).toMap();
    for (auto it = configured.begin(); it != configured.end(); ++it)
        instruments[it.key()].reset(PMRInstrumentFactory::createInstrument(it.value().toString(), it.key()));
}

PMRInstrument* PMRContextImpl::instrument(const QString& name)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = instruments.find(name);
    if (it != instruments.end())
        return it->second.get();
    PMRInstrument* made = PMRInstrumentFactory::createInstrument(defaultInstrument_.value_or(QString()), name);
    instruments[name].reset(made);
    return made;
}

PMRContext::PMRContext()
{
    if (!PMRContextImpl::theSingleton)
        PMRContextImpl::theSingleton = new PMRContextImpl;
    impl = PMRContextImpl::theSingleton;
}

PMRContext::~PMRContext()
{
    delete impl; // clears theSingleton
}

PMRContext& PMRContext::sharedInstance()
{
    // Kept for the life of the library; instruments close their logs when it goes.
    static PMRContext context;
    return context;
}

void pmrHookApplicationWillTerminate()
{
    static std::once_flag once;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::call_once(once, [app] {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
            Platform::NotificationCenter::defaultCenter().postNotification(kPMRApplicationWillTerminateNotification,
                                                                           QCoreApplication::instance());
        });
    });
}

// ---- The exported functions ----

void pmrInit(const QVariantMap* parameters) { PMRContext::sharedInstance().setParameters(parameters); }
void pmrFini() {}
void pmrContext_setParameters(const QVariantMap* parameters) { PMRContext::sharedInstance().setParameters(parameters); }

PMRInstrument* pmrContext_instrument(const QString& name) { return PMRContext::sharedInstance().instrument(name); }

PMRInstrument* pmrContext_cppInstrument(const QString& name)
{
    if (PMRInstrument* instrument = PMRContext::sharedInstance().cppInstrument(name))
        return instrument;
    static PMRInstrument* fallback =
        PMRInstrumentFactory::createInstrument(QStringLiteral("Off"), QStringLiteral("PMRFallbackInstrument"));
    return fallback;
}

QString pmrContext_applicationName() { return PMRContext::sharedInstance().applicationName(); }
QString pmrContext_logPath() { return PMRContext::sharedInstance().logPath(); }
