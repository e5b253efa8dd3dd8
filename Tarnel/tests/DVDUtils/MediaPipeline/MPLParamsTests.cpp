#include "DVDUtils/MediaPipeline/MPLParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every event as "name path [source]".
class Recorder : public MPLParamListener {
public:
    std::vector<std::string> log;
    void beforeInsert(const MPLParamEvent& e) override { add("beforeInsert", e); }
    void afterInsert(const MPLParamEvent& e) override { add("afterInsert", e); }
    void beforeErase(const MPLParamEvent& e) override { add("beforeErase", e); }
    void afterErase(const MPLParamEvent& e) override { add("afterErase", e); }
    void beforeEraseSubTree(const MPLParamEvent& e) override { add("beforeEraseSubTree", e); }
    void afterEraseSubTree(const MPLParamEvent& e) override { add("afterEraseSubTree", e); }
    void beforeCopy(const MPLParamEvent& e) override { add("beforeCopy", e); }
    void afterCopy(const MPLParamEvent& e) override { add("afterCopy", e); }
    void beforeRename(const MPLParamEvent& e) override { add("beforeRename", e); }
    void afterRename(const MPLParamEvent& e) override { add("afterRename", e); }

private:
    void add(const char* name, const MPLParamEvent& e)
    {
        std::string line = std::string(name) + " " + e.path;
        if (!e.sourcePath.empty())
            line += " <" + e.sourcePath;
        log.push_back(line);
    }
};

std::vector<std::string> keys(const MPLParams& p)
{
    std::vector<std::string> out;
    for (const auto& entry : p)
        out.push_back(entry.first);
    return out;
}

TEST(MPLParamsTest, TypedValuesAreReadOnlyWithTheirOwnType)
{
    MPLParams p;
    ASSERT_TRUE(p.setUInt32("width", 720));
    uint32_t u = 0;
    EXPECT_TRUE(p.getUInt32("/width", u));
    EXPECT_EQ(u, 720u);
    int32_t i = 5;
    uint16_t s = 5;
    std::string str = "keep";
    EXPECT_FALSE(p.getInt32("width", i));
    EXPECT_FALSE(p.getUInt16("width", s));
    EXPECT_FALSE(p.getString("width", str));
    EXPECT_EQ(i, 5); // outputs untouched on failure
    EXPECT_EQ(s, 5);
    EXPECT_EQ(str, "keep");
    EXPECT_EQ(p.getDataType("width"), MPLParams::UInt32);

    ASSERT_TRUE(p.setInt32("width", -1)); // another type replaces the old one
    EXPECT_EQ(p.getDataType("width"), MPLParams::Int32);
    EXPECT_FALSE(p.getUInt32("width", u));
    EXPECT_TRUE(p.getInt32("width", i));
    EXPECT_EQ(i, -1);

    // One round trip per type, each with its own number.
    void* ptr = &p;
    ASSERT_TRUE(p.setBool("t/b", true) && p.setInt8("t/i8", -8) && p.setUInt8("t/u8", 200) &&
                p.setInt16("t/i16", -16000) && p.setUInt16("t/u16", 60000) && p.setInt64("t/i64", -(int64_t(1) << 40)) &&
                p.setUInt64("t/u64", ~uint64_t(0)) && p.setFloat32("t/f", 1.5f) && p.setFloat64("t/d", 2.25) &&
                p.setString("t/s", "M2V") && p.setPointer("t/p", ptr));
    const std::pair<const char*, MPLParams::DataType> types[] = {
        { "t/b", MPLParams::Bool },     { "t/i8", MPLParams::Int8 },      { "t/u8", MPLParams::UInt8 },
        { "t/i16", MPLParams::Int16 },  { "t/u16", MPLParams::UInt16 },   { "t/i64", MPLParams::Int64 },
        { "t/u64", MPLParams::UInt64 }, { "t/f", MPLParams::Float32 },    { "t/d", MPLParams::Float64 },
        { "t/s", MPLParams::String },   { "t/p", MPLParams::Pointer },    { "t/none", MPLParams::Invalid },
    };
    for (const auto& [path, type] : types)
        EXPECT_EQ(p.getDataType(path), type) << path;
    std::string text;
    void* back = nullptr;
    uint64_t big = 0;
    EXPECT_TRUE(p.getString("t/s", text) && text == "M2V");
    EXPECT_TRUE(p.getPointer("t/p", back) && back == &p);
    EXPECT_TRUE(p.getUInt64("t/u64", big) && big == ~uint64_t(0));
}

TEST(MPLParamsTest, PathRulesTable)
{
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        { "", false }, { "1st", false }, { "a//b", false }, { "a/-b", false }, { "_a/b_c", true },
        { "/x", true }, { "a/", true }, { "/", true },
    };
    for (const auto& c : cases) {
        MPLParams p;
        Recorder r;
        p.addOperationListener(&r);
        EXPECT_EQ(p.setBool(c.path, true), c.ok) << c.path;
        EXPECT_EQ(r.log.empty(), !c.ok) << c.path; // a failed set raises nothing
        p.remOperationListener(&r);
    }
    MPLParams p;
    p.setBool("a/", true);
    bool b = false;
    EXPECT_FALSE(p.getBool("a", b));
    EXPECT_TRUE(p.getBool("/a/", b));

    // Every operation refuses the empty path.
    MPLParams other;
    EXPECT_FALSE(p.getBool("", b));
    EXPECT_FALSE(p.erase(std::string()));
    EXPECT_FALSE(p.eraseSubTree(""));
    EXPECT_FALSE(p.copySubTree("", "a", other));
    EXPECT_FALSE(p.copySubTree("a", "", other));
    EXPECT_FALSE(p.renameSubTree("", "a"));
    EXPECT_EQ(p.lower_bound(""), p.end());
}

TEST(MPLParamsTest, SubTreesAreKeyPrefixes)
{
    MPLParams p;
    p.setUInt32("format", 1);
    p.setUInt32("format/width", 720);
    p.setUInt32("format/height", 480);
    p.setString("formatName", "2vuy");
    std::vector<std::string> range;
    for (auto it = p.lower_bound("format"), last = p.upper_bound("format"); it != last; ++it)
        range.push_back(it->first);
    EXPECT_EQ(range, (std::vector<std::string> { "/format/height", "/format/width" }));
    EXPECT_TRUE(p.eraseSubTree("format"));
    EXPECT_EQ(keys(p), std::vector<std::string> { "/formatName" });
}

TEST(MPLParamsTest, CopyAndRenameSubTrees)
{
    MPLParams p;
    p.setInt32("in", 1);
    p.setString("in/x", "v");
    EXPECT_TRUE(p.copySubTree("out", "in", p));
    EXPECT_EQ(keys(p), (std::vector<std::string> { "/in", "/in/x", "/out", "/out/x" }));
    std::string v;
    EXPECT_TRUE(p.getString("out/x", v) && v == "v");
    EXPECT_FALSE(p.copySubTree("in", "/in/", p)); // onto itself

    MPLParams q;
    q.setInt32("a", 1);
    q.setInt32("a/x", 2);
    q.setInt32("ab", 3);
    Recorder r;
    q.addOperationListener(&r);
    EXPECT_TRUE(q.renameSubTree("b", "a"));
    EXPECT_EQ(keys(q), (std::vector<std::string> { "/ab", "/b", "/b/x" }));
    EXPECT_EQ(r.log.front(), "beforeRename b <a");
    EXPECT_EQ(r.log.back(), "afterRename b <a");
    for (const std::string& line : r.log)
        EXPECT_EQ(line.find("Copy"), std::string::npos) << line; // the inner steps do not announce themselves
    q.remOperationListener(&r);

    // From another tree: copy adds without removing, assignment replaces.
    MPLParams src;
    src.setInt32("k", 9);
    MPLParams dst;
    dst.setInt32("old", 1);
    dst.copy(src);
    EXPECT_EQ(keys(dst), (std::vector<std::string> { "/k", "/old" }));
    dst = src;
    EXPECT_EQ(keys(dst), std::vector<std::string> { "/k" });
    MPLParams copied(src);
    int32_t k = 0;
    EXPECT_TRUE(copied.getInt32("k", k) && k == 9);
}

TEST(MPLParamsTest, EventsAndListeners)
{
    MPLParams p;
    Recorder r;
    EXPECT_TRUE(p.addOperationListener(&r));
    EXPECT_FALSE(p.addOperationListener(&r));
    EXPECT_TRUE(p.hasOperationListener(&r));
    EXPECT_TRUE(p.clear());
    EXPECT_EQ(r.log, (std::vector<std::string> { "beforeEraseSubTree ", "afterEraseSubTree " }));
    r.log.clear();

    p.setInt32("a", 1);
    p = p; // self-assignment: nothing
    EXPECT_EQ(r.log, (std::vector<std::string> { "beforeInsert /a", "afterInsert /a" })); // once each
    r.log.clear();
    MPLParams src;
    src.setInt32("b", 2);
    p.copy(src);
    EXPECT_EQ(r.log, (std::vector<std::string> { "beforeCopy ", "beforeInsert /b", "afterInsert /b", "afterCopy " }));
    r.log.clear();
    p.eraseSubTree("b", false);
    EXPECT_EQ(r.log, (std::vector<std::string> { "beforeErase /b", "afterErase /b" }));
    EXPECT_TRUE(p.remOperationListener(&r));
    EXPECT_FALSE(p.remOperationListener(&r));
}

TEST(MPLParamsTest, NamesAndPathHelpers)
{
    EXPECT_EQ(MPLParams::typeToString(MPLParams::DataType(14)), "Invalid");
    EXPECT_EQ(MPLParams::typeToString(MPLParams::Float64), "Float64");
    EXPECT_EQ(MPLParams::stringToType("Pointer"), MPLParams::Pointer);
    EXPECT_EQ(MPLParams::stringToType("pointer"), MPLParams::Invalid);
    std::string d = "format";
    MPLParams::fixupPathToDirectory(d);
    EXPECT_EQ(d, "/format/");
    d = "/format/";
    MPLParams::fixupPathToDirectory(d);
    EXPECT_EQ(d, "/format/");
    std::string parent, child;
    EXPECT_TRUE(MPLParams::splitPath(parent, child, "/a/b/c"));
    EXPECT_EQ(parent, "/a/b");
    EXPECT_EQ(child, "c");
    EXPECT_TRUE(MPLParams::splitPath(parent, child, "/a"));
    EXPECT_EQ(parent, "");
    EXPECT_EQ(child, "a");
    EXPECT_FALSE(MPLParams::splitPath(parent, child, ""));
    std::vector<std::string> parts;
    EXPECT_TRUE(MPLParams::splitPath(parts, "//a///b/"));
    EXPECT_EQ(parts, (std::vector<std::string> { "a", "b" }));
    EXPECT_FALSE(MPLParams::splitPath(parts, "///"));
}

} // namespace
