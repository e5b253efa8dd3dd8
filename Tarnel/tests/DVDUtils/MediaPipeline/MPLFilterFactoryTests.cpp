// The closed registry of filter classes, and the registrations of the test filters every pipeline
// test uses.
#include "MPLTestFilters.h"

#include <gtest/gtest.h>

#include <algorithm>

static MPLFilterRegistration<TestSourceFilter> mySourceRegistration("TestSourceFilter");
static MPLFilterRegistration<TestTransformFilter> myTransformRegistration("TestTransformFilter");
static MPLFilterRegistration<TestSinkFilter> mySinkRegistration("TestSinkFilter");

namespace {

// Every class the library registers, in byte order. `built` turns true as each filter lands; the
// registry must then list exactly the built ones.
struct LibraryFilter {
    const char* name;
    bool built;
};
const LibraryFilter kLibraryFilters[] = {
    { "AC3DecoderFilter", true },
    { "AC3FileSourceFilter", true },
    { "AIFFFileSourceFilter", true },
    { "AudrelRenderFilter", true },
    { "ColorConversionFilter", true },
    { "DVDAudioAssetSourceFilter", true },
    { "DVDVideoAssetSourceFilter", true },
    { "M2VDecoderFilter", true },
    { "M2VFileSourceFilter", true },
    { "MPLFileDumpFilter", true },
    { "MPLMultiVimoreelFileSourceFilter", true },
    { "MPLVideoRenderFilter", true },
    { "MSDPipelineAdapterRenderFilter", true },
    { "Mpeg1AudioDecoderFilter", true },
    { "OpenGLRenderFilter", true },
    { "PCMFileSourceFilter", true },
    { "ProAVOutRenderFilter", true },
    { "QAVMediaPipelineCanvasSourceFilter", true },
    { "QAVRenderCanvasRenderFilter", true },
    { "VideoTestSourceFilter", true },
    { "VimoreelFileSourceFilter", true },
    { "YUVFileSourceFilter", true },
};

bool isTestFilter(const std::string& name) { return name.rfind("Test", 0) == 0; }

TEST(MPLFilterFactory, ListsTheRegisteredClassesInByteOrder)
{
    std::vector<std::string> table;
    for (const LibraryFilter& f : kLibraryFilters)
        table.push_back(f.name);
    ASSERT_EQ(22u, table.size());
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_EQ("AC3DecoderFilter", table.front());
    EXPECT_EQ("YUVFileSourceFilter", table.back());

#ifdef MPL_PIPELINE_CORE_ONLY
    GTEST_SKIP() << "the library's filters are not linked into the core-only threading tests";
#endif
    const std::vector<std::string> registered = theFilterFactory().registeredFilters();
    EXPECT_TRUE(std::is_sorted(registered.begin(), registered.end()));
    std::vector<std::string> library, built;
    for (const std::string& name : registered)
        if (!isTestFilter(name))
            library.push_back(name);
    for (const LibraryFilter& f : kLibraryFilters)
        if (f.built)
            built.push_back(f.name);
    EXPECT_EQ(built, library);
    for (const char* name : { "TestSinkFilter", "TestSourceFilter", "TestTransformFilter" })
        EXPECT_NE(registered.end(), std::find(registered.begin(), registered.end(), name)) << name;
}

// Counts what the factory creates and destroys.
class CountedFilter : public MPLFilter {
public:
    CountedFilter() { ++alive; }
    ~CountedFilter() override { --alive; }
    static inline int alive = 0;
    static inline int destroyCalls = 0;
};

void destroyCounted(MPLiFilter* filter)
{
    ++CountedFilter::destroyCalls;
    MPLFilterRegistrationHelper<CountedFilter>::destroyFilter(filter);
}

TEST(MPLFilterFactory, CreatesOnlyRegisteredNamesAndDestroysOnce)
{
    CountedFilter::destroyCalls = 0;
    MPLFilterFactory factory;
    MPLFilterRegistrationInfo_t info;
    info.className = "CountedFilter";
    EXPECT_EQ(-1, factory.registerFilter(info)) << "no create function";
    info.createFunction = &MPLFilterRegistrationHelper<CountedFilter>::createFilter;
    info.destroyFunction = &destroyCounted;
    EXPECT_EQ(0, factory.registerFilter(info));
    MPLFilterRegistrationInfo_t second = info;
    second.destroyFunction = nullptr;
    EXPECT_EQ(-1, factory.registerFilter(second)) << "the first registration stays";

    EXPECT_EQ(nullptr, factory.createFilter("countedfilter"));
    EXPECT_EQ(nullptr, factory.createFilter("Unknown"));
    EXPECT_EQ(0, CountedFilter::alive);

    MPLiFilter* filter = factory.createFilter("CountedFilter");
    ASSERT_NE(nullptr, filter);
    EXPECT_TRUE(factory.isLive(filter));
    EXPECT_EQ(1, CountedFilter::alive);
    factory.destroyFilter(filter);
    factory.destroyFilter(filter); // forgotten: nothing happens
    EXPECT_EQ(1, CountedFilter::destroyCalls);
    EXPECT_EQ(0, CountedFilter::alive);

    CountedFilter notFromFactory;
    factory.destroyFilter(&notFromFactory);
    EXPECT_EQ(1, CountedFilter::destroyCalls);

    // A filter outlives its class's registration and is then only forgotten.
    MPLiFilter* orphan = factory.createFilter("CountedFilter");
    EXPECT_EQ(0, factory.unregisterFilter(info));
    EXPECT_EQ(-1, factory.unregisterFilter(info));
    factory.destroyFilter(orphan);
    EXPECT_FALSE(factory.isLive(orphan));
    EXPECT_EQ(1, CountedFilter::destroyCalls);
    delete orphan;
}

TEST(MPLFilterFactory, TheHelperDeletesOnlyItsOwnClass)
{
    MPLFilterRegistrationHelper<CountedFilter>::destroyFilter(nullptr);
    MPLiFilter* other = MPLFilterRegistrationHelper<TestSinkFilter>::createFilter();
    MPLFilterRegistrationHelper<CountedFilter>::destroyFilter(other); // not a CountedFilter: kept
    EXPECT_NE(nullptr, dynamic_cast<TestSinkFilter*>(other));
    MPLFilterRegistrationHelper<TestSinkFilter>::destroyFilter(other);
}

} // namespace
