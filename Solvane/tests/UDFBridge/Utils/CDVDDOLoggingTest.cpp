#include "UDFBridge/Utils/CDVDDOLogging.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Project : public CProjectLog {
public:
    void SendMessageStringWithoutArgs(const std::string& text, int level) override
    {
        lines.push_back(text);
        levels.push_back(level);
    }
    std::vector<std::string> lines;
    std::vector<int> levels;
};

} // namespace

TEST(DVDDOLogging, LinesGoToTheProjectCutAt255Characters)
{
    Project project;
    CDVDDOLogging log(&project);
    log.logMessageC("Sector %d of %s", 42, "disc");
    log.logMessageC("%s", std::string(400, 'x').c_str());
    log.logMessage("warning", 1);
    ASSERT_EQ(project.lines.size(), 3u);
    EXPECT_EQ(project.lines[0], "Sector 42 of disc");
    EXPECT_EQ(project.lines[1].size(), 255u);
    EXPECT_EQ(project.levels[0], 0);
    EXPECT_EQ(project.levels[2], 1);
}

TEST(DVDDOLogging, KeysAreLocalisedFromTheTable)
{
    Project project;
    CDVDDOLogging log(&project);
    log.logDOMessage("kDVDStrFormatterStartFormattingStr", "formatting");
    ASSERT_EQ(project.lines.size(), 1u);
    EXPECT_EQ(project.lines[0], "Formatting started.");
}
