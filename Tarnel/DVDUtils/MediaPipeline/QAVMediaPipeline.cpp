#include "QAVMediaPipeline.h"

#include "MPLFilterFactory.h"
#include "MPLParams.h"
#include "MPLReferenceClock.h"

#include <QFile>
#include <QMetaType>
#include <QObject>

#include <cmath>
#include <vector>

const QString QAVMediaPipeline::kDefaultReferenceClockName = QStringLiteral("DefaultReferenceClock");

namespace {

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

void setNumber(MPLParams& params, const std::string& key, const QVariant& value)
{
    const double number = value.toDouble();
    if (std::isnan(number)) {
        params.setUInt32(key, 0);
        return;
    }
    // The unsigned reading of a negative or too large number can never equal it: those are floats.
    const bool fits = number >= 0 && number < 4294967296.0;
    const uint32_t whole = fits ? static_cast<uint32_t>(number) : 0;
    if (fits && number - static_cast<double>(whole) == 0)
        params.setUInt32(key, whole);
    else
        params.setFloat64(key, number);
}

void* pointerHeldBy(const QVariant& value)
{
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return value.value<QObject*>();
    if (value.metaType().id() == QMetaType::VoidStar)
        return value.value<void*>();
    // Dictionaries, lists and other values: the caller's own copy, not a temporary.
    return const_cast<QVariant*>(&value);
}

} // namespace

QAVMediaPipeline::QAVMediaPipeline() : m_graph(new MPLGraph), m_cookieJar(new QAVMPLAdviseCookieJar) {}

QAVMediaPipeline::~QAVMediaPipeline()
{
    // Stopped as a whole first, downstream before upstream, so that no filter waits for samples a
    // filter still running downstream holds.
    if (m_graph->getPlayState() != MPLiGraph::Stopped)
        m_graph->changePlayState(MPLiGraph::Stopped);
    std::vector<std::string> names;
    m_graph->getFilterNames(names);
    for (const std::string& name : names)
        destroyFilter(QString::fromStdString(name));
    m_graph->setReferenceClock(nullptr);
    delete m_systemReferenceClock;
    delete m_graph;
    for (QAVMPLAdviseCookie_t* cookie : m_cookieJar->cookies)
        delete cookie;
    delete m_cookieJar;
}

QStringList QAVMediaPipeline::availableFilters()
{
    QStringList names;
    for (const std::string& name : theFilterFactory().registeredFilters())
        names << QString::fromStdString(name);
    return names;
}

std::unique_ptr<MPLParams> QAVMediaPipeline::paramsFromDictionary(const QVariantMap& dictionary)
{
    auto params = std::make_unique<MPLParams>();
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const std::string key = utf8(it.key());
        const QVariant& value = it.value();
        if (value.metaType().id() == QMetaType::QString) {
            params->setString(key, QFile::encodeName(value.toString()).toStdString());
        } else if (isNumber(value)) {
            setNumber(*params, key, value);
        } else {
            void* pointer = pointerHeldBy(value);
            params->setPointer(key, pointer);
        }
    }
    return params;
}

uint64_t QAVMediaPipeline::microsecondsTo27MHz(int64_t microseconds)
{
    // Times before the clock's origin have no place on the disc's time line.
    if (microseconds <= 0)
        return 0;
    return static_cast<uint64_t>(static_cast<double>(microseconds) * 27.0 + 0.5);
}

int64_t QAVMediaPipeline::ticks27MHzToMicroseconds(uint64_t ticks)
{
    return static_cast<int64_t>(static_cast<double>(ticks) * (1.0 / 27.0) + 0.5);
}

bool QAVMediaPipeline::createFilter(const QString& className, const QVariantMap& config, const QString& name)
{
    const std::unique_ptr<MPLParams> params = paramsFromDictionary(config);
    MPLiFilter* filter = theFilterFactory().createFilter(utf8(className));
    if (!filter)
        return false;
    if (filter->configure(*params) != 0 || m_graph->addFilter(filter, utf8(name)) != 0) {
        theFilterFactory().destroyFilter(filter);
        return false;
    }
    return true;
}

bool QAVMediaPipeline::destroyFilter(const QString& name)
{
    const std::string key = utf8(name);
    MPLiFilter* filter = m_graph->getFilter(key);
    if (!filter)
        return false;
    // No worker may be left inside a filter that is being taken apart.
    m_graph->stopFilter(filter);
    m_graph->disconnectFilters({ key });
    if (auto* clock = dynamic_cast<MPLiReferenceClock*>(filter); clock && m_graph->getReferenceClock() == clock)
        m_graph->setReferenceClock(nullptr);
    if (m_graph->removeFilter(filter) != 0)
        return false;
    theFilterFactory().destroyFilter(filter);
    return true;
}

bool QAVMediaPipeline::connectFilter(const QString& upstream, const QString& downstream)
{
    return m_graph->connectFilters({ utf8(upstream), utf8(downstream) }) == 0;
}

QString QAVMediaPipeline::graphRepresentation() const
{
    std::string text;
    m_graph->graphRepresentation(text);
    return QString::fromStdString(text);
}

bool QAVMediaPipeline::useDefaultReferenceClock()
{
    if (!m_systemReferenceClock)
        m_systemReferenceClock = new MPLReferenceClock;
    m_graph->setReferenceClock(m_systemReferenceClock);
    return true;
}

bool QAVMediaPipeline::setReferenceClock(const QString& filterName)
{
    if (filterName.isNull()) {
        m_graph->setReferenceClock(nullptr);
        return true;
    }
    auto* clock = dynamic_cast<MPLiReferenceClock*>(m_graph->getFilter(utf8(filterName)));
    if (!clock)
        return false;
    m_graph->setReferenceClock(clock);
    return true;
}

QString QAVMediaPipeline::referenceClock() const
{
    MPLiReferenceClock* clock = m_graph->getReferenceClock();
    if (!clock)
        return QString();
    if (clock == m_systemReferenceClock)
        return kDefaultReferenceClockName;
    std::vector<std::string> names;
    m_graph->getFilterNames(names);
    for (const std::string& name : names)
        if (dynamic_cast<MPLiReferenceClock*>(m_graph->getFilter(name)) == clock)
            return QString::fromStdString(name);
    return QString();
}

uint64_t QAVMediaPipeline::referenceTime() const
{
    MPLiReferenceClock* clock = m_graph->getReferenceClock();
    if (!clock)
        return 0;
    MPLTimeValue now;
    clock->getTime(now);
    return microsecondsTo27MHz(now.value);
}

uint64_t QAVMediaPipeline::startTime() const
{
    MPLTimeValue start;
    m_graph->getStartTime(start);
    return microsecondsTo27MHz(start.value);
}

uint64_t QAVMediaPipeline::maxLatency() const
{
    MPLTimeValue latency;
    m_graph->getMaxLatency(latency);
    return microsecondsTo27MHz(latency.value);
}

bool QAVMediaPipeline::setPlayState(int state)
{
    if (state < kStopped || state > kRunning)
        return false;
    return m_graph->changePlayState(static_cast<MPLiGraph::PlayState>(state + 1)) == 0;
}

int QAVMediaPipeline::playState() const
{
    switch (m_graph->getPlayState()) {
    case MPLiGraph::Paused:
        return kPaused;
    case MPLiGraph::Running:
        return kRunning;
    default:
        return kStopped;
    }
}

bool QAVMediaPipeline::setTimeFormat(int format)
{
    return m_graph->setTimeFormat(static_cast<EMPLTimeFormat>(format)) == 0;
}

int QAVMediaPipeline::timeFormat() const { return m_graph->getTimeFormat(); }

uint64_t QAVMediaPipeline::duration() const { return m_graph->getDuration(); }

bool QAVMediaPipeline::setCurrentPosition(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags)
{
    return m_graph->setPositions(current, currentFlags, stop, stopFlags) == 0;
}

bool QAVMediaPipeline::setCurrentPosition(int64_t current) { return setCurrentPosition(current, 1, 0, 0); }

uint64_t QAVMediaPipeline::currentPosition() const
{
    uint64_t current = 0, stop = 0;
    m_graph->getPositions(current, stop);
    return current;
}

uint64_t QAVMediaPipeline::stopPosition() const
{
    uint64_t current = 0, stop = 0;
    m_graph->getPositions(current, stop);
    return stop;
}

bool QAVMediaPipeline::setPlaybackRate(double rate) { return m_graph->setPlaybackRate(rate) == 0; }

double QAVMediaPipeline::playbackRate() const { return m_graph->getPlaybackRate(); }

// ---- advise requests

void QAVMPLAdviseCallback(void* context)
{
    if (auto* cookie = static_cast<QAVMPLAdviseCookie_t*>(context))
        cookie->pipeline->adviseCallback(cookie);
}

bool QAVMediaPipeline::adviseTime(uint64_t time, uint64_t streamTime, std::function<void()> action,
                                  QAVMPLAdviseCookie_t** cookie)
{
    if (!cookie)
        return false;
    *cookie = createAdviseRequest(time, streamTime, std::move(action), false);
    return *cookie != nullptr;
}

bool QAVMediaPipeline::advisePeriodic(uint64_t start, uint64_t period, std::function<void()> action,
                                      QAVMPLAdviseCookie_t** cookie)
{
    if (!cookie)
        return false;
    *cookie = createAdviseRequest(start, period, std::move(action), true);
    return *cookie != nullptr;
}

QAVMPLAdviseCookie_t* QAVMediaPipeline::createAdviseRequest(uint64_t time, uint64_t time2,
                                                            std::function<void()> action, bool periodic)
{
    MPLiReferenceClock* clock = m_graph->getReferenceClock();
    if (!clock)
        return nullptr;
    auto* cookie = new QAVMPLAdviseCookie_t;
    cookie->pipeline = this;
    cookie->time = time;
    cookie->secondTime = time2;
    cookie->action = std::move(action);
    cookie->periodic = periodic;

    // Held until the cookie is in the jar, so that an early delivery finds it there.
    MPLMutexLocker locker(m_cookieJar->lock);
    const MPLTimeValue first(ticks27MHzToMicroseconds(time));
    const MPLTimeValue second(ticks27MHzToMicroseconds(time2));
    cookie->clockToken = periodic ? clock->advisePeriodic(first, second, &QAVMPLAdviseCallback, cookie)
                                  : clock->adviseTime(first, second, &QAVMPLAdviseCallback, cookie);
    if (cookie->clockToken == 0) {
        // A refused request would never be delivered nor freed.
        delete cookie;
        return nullptr;
    }
    m_cookieJar->cookies.insert(cookie);
    return cookie;
}

void QAVMediaPipeline::adviseCallback(QAVMPLAdviseCookie_t* cookie)
{
    // Read before the action: the action may cancel its own request, which frees the cookie.
    const bool periodic = cookie->periodic;
    if (cookie->action)
        cookie->action();
    if (periodic)
        return;
    MPLMutexLocker locker(m_cookieJar->lock);
    // Absent when an unadvise took it meanwhile: that call frees it.
    if (m_cookieJar->cookies.erase(cookie))
        delete cookie;
}

bool QAVMediaPipeline::unadvise(QAVMPLAdviseCookie_t* cookie)
{
    MPLiReferenceClock* clock = m_graph->getReferenceClock();
    if (!clock)
        return false;
    {
        MPLMutexLocker locker(m_cookieJar->lock);
        if (!m_cookieJar->cookies.erase(cookie))
            return false;
    }
    // Outside the jar lock: the clock waits for a delivery in progress, and that delivery may need
    // the lock to finish.
    const bool cancelled = clock->unadvise(cookie->clockToken) == 0;
    delete cookie;
    return cancelled;
}
