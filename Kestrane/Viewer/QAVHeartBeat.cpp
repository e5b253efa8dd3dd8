#include "Viewer/QAVHeartBeat.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {

std::atomic<double> g_heartBeatInterval{0.015};
thread_local bool t_isHeartBeatThread = false;

} // namespace

QAVHeartBeat& QAVHeartBeat::sharedHeartBeat()
{
    static QAVHeartBeat* shared = new QAVHeartBeat; // lives to the end of the process
    return *shared;
}

double QAVHeartBeat::heartBeatCycle() { return g_heartBeatInterval.load(); }

void QAVHeartBeat::setHeartBeatCycle(double seconds) { g_heartBeatInterval.store(seconds); }

bool QAVHeartBeat::isHeartBeatThread() { return t_isHeartBeatThread; }

QAVHeartBeat::~QAVHeartBeat()
{
    {
        std::lock_guard lock(m_lock);
        m_clients.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void QAVHeartBeat::addHeartBeatClient(QAVHeartBeatClient* client)
{
    {
        std::lock_guard lock(m_lock);
        if (client && std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
            m_clients.push_back(client);
    }
    updateHeartBeatState();
}

void QAVHeartBeat::removeHeartBeatClient(QAVHeartBeatClient* client)
{
    {
        std::lock_guard lock(m_lock);
        auto it = std::find(m_clients.begin(), m_clients.end(), client);
        if (it != m_clients.end())
            m_clients.erase(it);
    }
    m_wake.notify_all();
    updateHeartBeatState();
}

int QAVHeartBeat::clientCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_clients.size());
}

bool QAVHeartBeat::isRunning() const
{
    std::lock_guard lock(m_lock);
    return m_running;
}

void QAVHeartBeat::updateHeartBeatState()
{
    std::unique_lock lock(m_lock);
    if (m_running || m_clients.empty())
        return;
    // A ticker that ended earlier is joined before the next one starts; it holds no lock by then.
    std::thread finished = std::move(m_thread);
    m_running = true; // marked before the start: at most one ticker exists
    lock.unlock();
    if (finished.joinable())
        finished.join();
    lock.lock();
    m_thread = std::thread([this] { run(); });
}

void QAVHeartBeat::run()
{
    t_isHeartBeatThread = true;
    std::unique_lock lock(m_lock);
    while (!m_clients.empty()) {
        const std::vector<QAVHeartBeatClient*> pass = m_clients;
        lock.unlock();
        for (QAVHeartBeatClient* client : pass)
            client->heartBeat();
        lock.lock();
        const auto cycle = std::chrono::duration<double>(heartBeatCycle());
        m_wake.wait_for(lock, cycle, [this] { return m_clients.empty(); });
    }
    m_running = false;
}

QAVScrubableObject::QAVScrubableObject(DVDOID oid, uint64_t position, QSizeF size)
    : m_OID(oid), m_Position(position), m_Size(size)
{
}

int QAVScrubableObject::rowBytesForWidth(double width)
{
    const int pixels = std::max(0, int(width));
    return ((pixels + 15) / 16) * 16 * 4;
}

QImage* QAVScrubableObject::getThumbnailContext()
{
    if (m_CGContext)
        return m_CGContext.get();
    const int rowBytes = rowBytesForWidth(m_Size.width());
    const int height = std::max(0, int(m_Size.height()));
    const size_t bytes = size_t(rowBytes) * size_t(height);
    m_CGContextMemory.reset(new uchar[std::max<size_t>(bytes, 1)]);
    std::memset(m_CGContextMemory.get(), 0, std::max<size_t>(bytes, 1));
    m_CGContext = std::make_unique<QImage>(m_CGContextMemory.get(), std::max(0, int(m_Size.width())), height,
                                           rowBytes, QImage::Format_ARGB32_Premultiplied);
    return m_CGContext.get();
}
