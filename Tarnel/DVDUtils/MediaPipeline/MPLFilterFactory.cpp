#include "MPLFilterFactory.h"

namespace {

// One lock serialises every factory operation; filter constructors and destructors run under it.
MPLMutexObj& theFactoryMutex()
{
    static MPLMutexObj mutex;
    return mutex;
}

} // namespace

MPLFilterFactory& theFilterFactory()
{
    static MPLFilterFactory factory;
    return factory;
}

int MPLRegisterFilter(const MPLFilterRegistrationInfo_t& info) { return theFilterFactory().registerFilter(info); }

int MPLUnregisterFilter(const MPLFilterRegistrationInfo_t& info) { return theFilterFactory().unregisterFilter(info); }

int MPLFilterFactory::registerFilter(const MPLFilterRegistrationInfo_t& info)
{
    MPLMutexLocker locker(theFactoryMutex());
    if (!info.createFunction || m_registrations.count(info.className))
        return -1;
    m_registrations.emplace(info.className, info);
    return 0;
}

int MPLFilterFactory::unregisterFilter(const MPLFilterRegistrationInfo_t& info)
{
    MPLMutexLocker locker(theFactoryMutex());
    return m_registrations.erase(info.className) ? 0 : -1;
}

MPLiFilter* MPLFilterFactory::createFilter(const std::string& className)
{
    MPLMutexLocker locker(theFactoryMutex());
    auto it = m_registrations.find(className);
    if (it == m_registrations.end())
        return nullptr;
    MPLiFilter* filter = it->second.createFunction();
    if (filter)
        m_liveFilters[filter] = className;
    return filter;
}

void MPLFilterFactory::destroyFilter(MPLiFilter* filter)
{
    MPLMutexLocker locker(theFactoryMutex());
    auto live = m_liveFilters.find(filter);
    if (live == m_liveFilters.end())
        return;
    auto it = m_registrations.find(live->second);
    // Forgotten first: the destroy function may free an address a later filter reuses.
    m_liveFilters.erase(live);
    if (it != m_registrations.end() && it->second.destroyFunction)
        it->second.destroyFunction(filter);
}

std::vector<std::string> MPLFilterFactory::registeredFilters() const
{
    MPLMutexLocker locker(theFactoryMutex());
    std::vector<std::string> names;
    for (const auto& entry : m_registrations)
        names.push_back(entry.first);
    return names;
}

bool MPLFilterFactory::isLive(const MPLiFilter* filter) const
{
    MPLMutexLocker locker(theFactoryMutex());
    return m_liveFilters.count(filter) != 0;
}
