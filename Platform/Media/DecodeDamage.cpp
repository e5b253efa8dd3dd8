#include "Media/DecodeDamage.h"

#include <QFileInfo>

#include <map>
#include <mutex>

namespace Platform {

struct DecodeDamageWatch::State {
    std::map<int64_t, bool> frames; // time -> damaged (a frame decoded twice counts once, damaged if either was)
    int watchers = 0;
};

namespace {

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<QString, std::shared_ptr<DecodeDamageWatch::State>>& registry()
{
    static std::map<QString, std::shared_ptr<DecodeDamageWatch::State>> watched;
    return watched;
}

QString keyOf(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

} // namespace

DecodeDamageWatch::DecodeDamageWatch(const QString& path) : m_key(keyOf(path))
{
    std::lock_guard lock(registryLock());
    std::shared_ptr<State>& state = registry()[m_key];
    if (!state)
        state = std::make_shared<State>();
    ++state->watchers;
    m_state = state;
}

DecodeDamageWatch::~DecodeDamageWatch()
{
    std::lock_guard lock(registryLock());
    if (--m_state->watchers == 0)
        registry().erase(m_key);
}

DecodeDamage DecodeDamageWatch::damage(int64_t from) const
{
    std::lock_guard lock(registryLock());
    DecodeDamage out;
    bool inRun = false;
    for (auto it = m_state->frames.lower_bound(from); it != m_state->frames.end(); ++it) {
        const auto& [time, damaged] = *it;
        ++out.framesSeen;
        if (!damaged) {
            inRun = false;
            continue;
        }
        ++out.framesDamaged;
        if (inRun)
            out.spans.back().second = time;
        else
            out.spans.emplace_back(time, time);
        inRun = true;
    }
    return out;
}

QString DecodeDamageWatch::keyFor(const QString& path)
{
    return keyOf(path);
}

void DecodeDamageWatch::frameDecoded(const QString& key, int64_t time, bool damaged)
{
    if (key.isEmpty())
        return;
    std::lock_guard lock(registryLock());
    if (registry().empty())
        return;
    const auto found = registry().find(key);
    if (found == registry().end())
        return;
    bool& frame = found->second->frames[time];
    frame = frame || damaged;
}

} // namespace Platform
