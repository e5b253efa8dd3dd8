// Filters are made by class name, and only by the names registered here: each filter's source file
// registers its class while the library loads, through a static registration object, so no caller
// (a project file, a preview request) can make the pipeline build anything else.
#pragma once

#include "MPLThread.h"
#include "MPLiFilter.h"

#include <map>
#include <string>
#include <vector>

struct MPLFilterRegistrationInfo_t {
    std::string className;
    MPLiFilter* (*createFunction)() = nullptr;
    void (*destroyFunction)(MPLiFilter*) = nullptr;
};

class MPLFilterFactory {
public:
    MPLFilterFactory() = default;
    MPLFilterFactory(const MPLFilterFactory&) = delete;
    MPLFilterFactory& operator=(const MPLFilterFactory&) = delete;

    // -1 without a create function or for a name already registered (the first one stays).
    int registerFilter(const MPLFilterRegistrationInfo_t& info);
    // Live filters of the class stay known; destroying one later only forgets it.
    int unregisterFilter(const MPLFilterRegistrationInfo_t& info);
    // None for a name that is not registered (names compare byte for byte).
    MPLiFilter* createFilter(const std::string& className);
    // Ignores filters it did not create.
    void destroyFilter(MPLiFilter* filter);
    // In ascending byte order.
    std::vector<std::string> registeredFilters() const;
    bool isLive(const MPLiFilter* filter) const;

private:
    std::map<std::string, MPLFilterRegistrationInfo_t> m_registrations;
    std::map<const MPLiFilter*, std::string> m_liveFilters;
};

// The process-wide factory, made on first use so that registrations from any file's static
// initialiser find it ready.
MPLFilterFactory& theFilterFactory();

int MPLRegisterFilter(const MPLFilterRegistrationInfo_t& info);
int MPLUnregisterFilter(const MPLFilterRegistrationInfo_t& info);

template <typename Filter>
class MPLFilterRegistrationHelper {
public:
    static MPLiFilter* createFilter() { return new Filter; }
    // Deletes only a filter of this class.
    static void destroyFilter(MPLiFilter* filter)
    {
        if (auto* own = dynamic_cast<Filter*>(filter))
            delete own;
    }
};

// A filter's source file holds one of these at file scope:
//     static MPLFilterRegistration<MyFilter> myRegistrationHelper("MyFilter");
template <typename Filter>
class MPLFilterRegistration {
public:
    explicit MPLFilterRegistration(const char* className)
    {
        MPLFilterRegistrationInfo_t info;
        info.className = className;
        info.createFunction = &MPLFilterRegistrationHelper<Filter>::createFilter;
        info.destroyFunction = &MPLFilterRegistrationHelper<Filter>::destroyFilter;
        m_registered = MPLRegisterFilter(info) == 0;
    }
    bool registered() const { return m_registered; }

private:
    bool m_registered = false;
};
