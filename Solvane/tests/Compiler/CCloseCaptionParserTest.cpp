// The line-21 caption parser: words placed on their frames, the per-GOP user data, and the
// refusal of malformed, overlapping and out-of-table captions with the file's line number.
#include "CompilerTestSupport.h"

#include "Compiler/CCloseCaptionParser.h"
#include "Compiler/CDVDCompileMessenger.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

constexpr uint64_t kSecond = 27000000;
constexpr uint64_t kTenSeconds = 10 * kSecond;

uint32_t Parse(CCloseCaptionParser& parser, const std::string& text, ETimeCodeFormat format = kTimeCode2997,
               uint64_t start = 0, uint64_t duration = kTenSeconds)
{
    parser.SetData(text.data(), text.size());
    return parser.DoParse(format, start, duration);
}

std::string Words(int count, const char* word = "9420")
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(" ") + word;
    return out;
}

} // namespace

TEST(CloseCaptionParser, PlacesWordsOnTheirFrames)
{
    CCloseCaptionParser parser(nullptr);
    ASSERT_EQ(Parse(parser, "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 9420 94ae\r\n"), 0u);
    EXPECT_EQ(parser.GetStartFrame(), 30u);
    EXPECT_EQ(parser.GetStopFrame(), 90u);
    EXPECT_EQ(parser.GetField0Data(29), 0x8080);
    EXPECT_EQ(parser.GetField0Data(30), 0x9420);
    EXPECT_EQ(parser.GetField0Data(31), 0x9420);
    EXPECT_EQ(parser.GetField0Data(32), 0x94AE);
    EXPECT_EQ(parser.GetField0Data(33), 0x8080);
    EXPECT_EQ(parser.GetField1Data(30), 0x8080); // the file feeds field 1 only
    EXPECT_EQ(parser.GetField0Data(90), 0x8080);
    EXPECT_FALSE(parser.IsOutOfBounds());

    // The timecode in other formats: a drop-frame label and a PAL second.
    struct Case {
        const char* line;
        ETimeCodeFormat format;
        uint32_t frame;
    };
    const Case cases[] = {
        {"00:01:00;02 1234", kTimeCode2997Drop, 1800}, // labels ;00 and ;01 of minute 1 are dropped
        {"00:00:01:00 1234", kTimeCode25, 25},
        {"  \t00:00:00:05\t\t1234", kTimeCode2997, 5}, // leading blanks and several separators
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CCloseCaptionParser other(nullptr);
        ASSERT_EQ(Parse(other, c.line, c.format, 0, 100 * kSecond), 0u);
        EXPECT_EQ(other.GetField0Data(c.frame), 0x1234);
        EXPECT_EQ(other.GetField0Data(c.frame - 1), 0x8080);
    }
}

TEST(CloseCaptionParser, BuildsTheUserDataOfAGop)
{
    CCloseCaptionParser parser(nullptr);
    ASSERT_EQ(Parse(parser, "Scenarist_SCC V1.0\n00:00:01:00\t9420 9420 94ae\n"), 0u);
    uint8_t buffer[64];
    uint32_t written = 0;
    ASSERT_EQ(parser.BuildUserData(30, 0, 4, buffer, sizeof buffer, written), 0u);
    const std::vector<uint8_t> fieldOneFirst = {0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8, 0x84,
                                                0xFF, 0x94, 0x20, 0xFE, 0x80, 0x80, 0xFF, 0x94, 0x20, 0xFE, 0x80, 0x80};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + written), fieldOneFirst);
    EXPECT_EQ(parser.GetCursor(), 32u);

    // Field 2 first: no 0x80 in the count byte, and the cursor moves after each field-2 entry.
    ASSERT_EQ(parser.BuildUserData(31, 1, 3, buffer, sizeof buffer, written), 0u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + written),
              (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8, 0x03, 0xFE, 0x80, 0x80, 0xFF,
                                    0x94, 0xAE, 0xFE, 0x80, 0x80}));

    // Too small a buffer: nothing written, the size needed reported.
    uint8_t small[20] = {};
    EXPECT_EQ(parser.BuildUserData(30, 0, 4, small, sizeof small, written), CCloseCaptionParser::kNoTable);
    EXPECT_EQ(written, 21u);
    EXPECT_EQ(small[0], 0);

    CCloseCaptionParser empty(nullptr);
    EXPECT_EQ(empty.DoParse(kTimeCode2997, 0, kTenSeconds), CCloseCaptionParser::kNoData);
    EXPECT_EQ(empty.BuildUserData(0, 0, 4, buffer, sizeof buffer, written), CCloseCaptionParser::kNoData);
}

TEST(CloseCaptionParser, RefusesBadLinesNamingTheLine)
{
    const std::string header = "Scenarist_SCC V1.0\n\n";
    struct Case {
        const char* what;
        std::string text;
        uint32_t status;
        uint32_t line; // in the file as an editor counts it
    };
    const Case cases[] = {
        {"three-character word", header + "00:00:01:00\t9420 94a\n", CCloseCaptionParser::COMP_CC_SYNTAX_ERR, 3},
        {"five characters", header + "00:00:01:00\t94200\n", CCloseCaptionParser::COMP_CC_SYNTAX_ERR, 3},
        {"not hexadecimal", header + "00:00:01:00\t94g0\n", CCloseCaptionParser::COMP_CC_SYNTAX_ERR, 3},
        {"a line of 1024 characters", header + "00:00:01:00" + Words(202) + "   \n",
         CCloseCaptionParser::COMP_CC_SYNTAX_ERR, 3},
        {"overlap by one frame", header + "00:00:01:00\t9420 9420 94ae\n\n00:00:01:02\t1234\n",
         CCloseCaptionParser::COMP_CC_TC_ERR, 5},
        // 0x8080 is a caption word like any other: the frame is taken.
        {"overlap of a padding word", header + "00:00:01:00 8080 8080\n00:00:01:01 1234\n",
         CCloseCaptionParser::COMP_CC_TC_ERR, 4},
        {"words past the table", header + "00:00:01:00" + Words(61) + "\n", CCloseCaptionParser::COMP_CC_OUT_OF_RANGE,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCloseCaptionParser parser(nullptr);
        EXPECT_EQ(Parse(parser, c.text), c.status);
        EXPECT_EQ(parser.GetLineCount(), c.line);
    }
    // Sixty words fill the table exactly; 1023 characters are a line.
    CCloseCaptionParser full(nullptr);
    EXPECT_EQ(Parse(full, "00:00:01:00" + Words(60)), 0u);
    EXPECT_EQ(full.GetField0Data(89), 0x9420);
    const std::string longest = "00:00:01:00" + Words(60) + std::string(1023 - 11 - 300, ' ');
    ASSERT_EQ(longest.size(), 1023u);
    CCloseCaptionParser edge(nullptr);
    EXPECT_EQ(Parse(edge, longest), 0u);
}

class CloseCaptionMessageTest : public CompilerTest::LogFixture {};

TEST_F(CloseCaptionMessageTest, TheBuildLogNamesTheFileAndTheLine)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("captions.scc").toStdString();
    const std::pair<const char*, uint32_t> cases[] = {
        {"00:00:01:00\t94a\n", CCloseCaptionParser::COMP_CC_SYNTAX_ERR},
        {"00:00:01:00 1111 2222\n00:00:01:01 3333\n", CCloseCaptionParser::COMP_CC_TC_ERR},
    };
    for (const auto& [text, status] : cases) {
        SCOPED_TRACE(text);
        std::ofstream(path) << "Scenarist_SCC V1.0\n\n" << text;
        CCloseCaptionParser parser(nullptr, path.c_str());
        ASSERT_EQ(parser.DoParse(kTimeCode2997, 0, kTenSeconds), status);
        CDVDCompileMessenger messenger(nullptr, nullptr);
        parser.FillErrorStrings(messenger);
        log->clear();
        messenger.SendMessageCode(status, eCompilerErrorMessage);
        const auto lines = log->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].text.contains(QString::fromStdString(path))) << lines[0].text.toStdString();
        EXPECT_TRUE(lines[0].text.contains(QStringLiteral("line ") + QString::number(parser.GetLineCount())))
            << lines[0].text.toStdString();
    }
}

TEST(CloseCaptionParser, CaptionsOutsideTheTrackAreFlagged)
{
    // Caption start at 2 s: the line at 1 s lies before it and is skipped; the one at 2.5 s is frame 15.
    CCloseCaptionParser early(nullptr);
    ASSERT_EQ(Parse(early, "00:00:01:00 1111\n00:00:02:15 2222\n", kTimeCode2997, 2 * 27027000, kTenSeconds), 0u);
    EXPECT_TRUE(early.IsOutOfBounds());
    EXPECT_EQ(early.GetField0Data(15), 0x2222);
    EXPECT_EQ(early.GetStartFrame(), 15u);

    // A one-second track (30 frames): words reaching frame 30 are kept but flagged.
    CCloseCaptionParser late(nullptr);
    ASSERT_EQ(Parse(late, "00:00:00:29 3333 4444\n", kTimeCode2997, 0, 27027000), 0u);
    EXPECT_TRUE(late.IsOutOfBounds());
    EXPECT_EQ(late.GetField0Data(30), 0x4444);

    CCloseCaptionParser inside(nullptr);
    ASSERT_EQ(Parse(inside, "00:00:00:27 3333 4444\n", kTimeCode2997, 0, 27027000), 0u);
    EXPECT_FALSE(inside.IsOutOfBounds());
}

TEST(CloseCaptionParser, MissingOrEmptyFileHasNoData)
{
    QTemporaryDir dir;
    const std::string empty = dir.filePath("empty.scc").toStdString();
    std::ofstream{empty};
    for (const std::string& path : {dir.filePath("missing.scc").toStdString(), empty}) {
        CCloseCaptionParser parser(nullptr);
        EXPECT_EQ(parser.Open(path.c_str()), 0u);
        EXPECT_FALSE(parser.HasData());
        EXPECT_EQ(parser.DoParse(kTimeCode2997, 0, kTenSeconds), CCloseCaptionParser::kNoData);
    }
    // Only headers and blank lines: an empty table of 60 frames, no words.
    CCloseCaptionParser headers(nullptr);
    ASSERT_EQ(Parse(headers, "Scenarist_SCC V1.0\n\n\r\n"), 0u);
    EXPECT_EQ(headers.GetStopFrame(), 60u);
}
