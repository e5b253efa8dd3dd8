// The HD caption parser: the per-frame table from a caption file, the refusals that name the file and
// line, the blank rules of a caption line, and the "CC" user data of one GOP.
#include "Compiler/CHDCloseCaptionParser.h"
#include "HDMuxVideoTestSupport.h"

#include "Runtime/Log.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace HDMuxVideoTest;

namespace {

constexpr uint64_t kTenSeconds = 270000000;

int32_t parse(CHDCloseCaptionParser& parser, const std::string& text, ETimeCodeFormat format = kTimeCode2997)
{
    parser.SetData(text.data(), text.size());
    return parser.DoParse(format, 0, kTenSeconds);
}

class LogLines {
public:
    LogLines()
    {
        m_old = Platform::setLogSink([this](const QString& line) { text += line + QLatin1Char('\n'); });
    }
    ~LogLines() { Platform::setLogSink(m_old); }
    QString text;

private:
    Platform::LogSink m_old;
};

} // namespace

TEST(HDCloseCaptionParserTest, TableRunsFromTheFirstCaptionToSixtyFramesPastTheLast)
{
    CHDCloseCaptionParser parser(nullptr);
    ASSERT_EQ(parse(parser, "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 9420\r\n00:00:02:00 942f\r\n"), 0);
    EXPECT_EQ(parser.GetTableStartFrame(), 30u);
    EXPECT_EQ(parser.GetTableStopFrame(), 120u);
    EXPECT_EQ(parser.GetField0Data(29), 0x8080);
    EXPECT_EQ(parser.GetField0Data(30), 0x9420);
    EXPECT_EQ(parser.GetField0Data(31), 0x9420);
    EXPECT_EQ(parser.GetField0Data(32), 0x8080);
    EXPECT_EQ(parser.GetField0Data(60), 0x942F);
    EXPECT_EQ(parser.GetField1Data(30), 0x8080);
    EXPECT_EQ(parser.GetField0Data(500), 0x8080);

    // The GOP at frame 30, field 0 first, two fields.
    uint8_t buffer[15] = {};
    uint32_t written = 0;
    ASSERT_EQ(parser.BuildUserData(30, 0, 2, buffer, sizeof buffer, written), 0);
    const uint8_t expected[15] = {0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8,
                                  0x82, 0xFF, 0x94, 0x20, 0xFE, 0x80, 0x80};
    EXPECT_EQ(written, 15u);
    EXPECT_TRUE(std::equal(buffer, buffer + 15, expected));
    EXPECT_EQ(parser.GetNextFrame(), 31u);
    // Field 1 first: the count byte has no field-0 flag, and the frame advances after each field-1 word.
    ASSERT_EQ(parser.BuildUserData(30, 1, 2, buffer, sizeof buffer, written), 0);
    const uint8_t field1First[15] = {0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8,
                                     0x02, 0xFE, 0x80, 0x80, 0xFF, 0x94, 0x20};
    EXPECT_TRUE(std::equal(buffer, buffer + 15, field1First));
    EXPECT_EQ(parser.GetNextFrame(), 31u);
    // A buffer too small for the elements.
    EXPECT_EQ(parser.BuildUserData(30, 0, 3, buffer, sizeof buffer, written), CHDCloseCaptionParser::kNoTable);
    EXPECT_EQ(written, 18u);
}

TEST(HDCloseCaptionParserTest, WithoutAFileNothingIsInserted)
{
    CHDCloseCaptionParser parser(nullptr);
    EXPECT_FALSE(parser.HasData());
    auto v = std::make_shared<LaidOutVideo>(std::vector<GOPSpec>{GOPSpec{15}});
    EXPECT_EQ(parser.DoParse(v.get(), 0, kTenSeconds), CHDCloseCaptionParser::kNoData);
    uint8_t buffer[64];
    uint32_t written = 99;
    EXPECT_EQ(parser.BuildUserData(0, 0, 30, buffer, sizeof buffer, written), CHDCloseCaptionParser::kNoData);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(parser.GetField0Data(0), 0x8080);
    EXPECT_EQ(parser.GetField1Data(0), 0x8080);

    // A file that is missing or empty leaves the parser without data; a real one is read whole.
    QTemporaryDir dir;
    const std::string empty = dir.filePath(QStringLiteral("empty.scc")).toStdString();
    std::ofstream(empty).flush();
    EXPECT_EQ(parser.Open(dir.filePath(QStringLiteral("missing.scc")).toStdString().c_str()), 0);
    EXPECT_FALSE(parser.HasData());
    EXPECT_EQ(parser.Open(empty.c_str()), 0);
    EXPECT_FALSE(parser.HasData());
    const std::string real = dir.filePath(QStringLiteral("movie.scc")).toStdString();
    std::ofstream(real) << "00:00:00:05 1234\n";
    CHDCloseCaptionParser fromFile(nullptr, real.c_str());
    EXPECT_TRUE(fromFile.HasData());
    // The asset's time-code format counts the frames: 25 labels a second here.
    auto pal = std::make_shared<LaidOutVideo>(std::vector<GOPSpec>{GOPSpec{12}}, kFrameRate_25i);
    ASSERT_EQ(fromFile.DoParse(pal.get(), 0, kTenSeconds), 0);
    EXPECT_EQ(fromFile.GetField0Data(5), 0x1234);
    EXPECT_EQ(fromFile.GetVideoAsset(), pal.get());
    EXPECT_EQ(fromFile.Close(), 0);
    EXPECT_FALSE(fromFile.HasData());
}

TEST(HDCloseCaptionParserTest, RefusalsNameTheFileAndLine)
{
    struct Case {
        const char* what;
        std::string text;
        int32_t status;
        uint32_t line;
    };
    std::string manyWords = "00:00:01:00";
    for (int i = 0; i < 70; ++i)
        manyWords += " 9420";
    const Case cases[] = {
        {"the same frame twice", "00:00:01:00 9420 9420\n\n00:00:01:01 9420\n", CHDCloseCaptionParser::COMP_CC_TC_ERR,
         3},
        {"a three-digit word", "00:00:01:00 9420\n00:00:02:00 942\n", CHDCloseCaptionParser::COMP_CC_SYNTAX_ERR, 2},
        {"a word that is not hexadecimal", "00:00:01:00 94g0\n", CHDCloseCaptionParser::COMP_CC_SYNTAX_ERR, 1},
        {"a word run into the next", "00:00:01:00 94209420\n", CHDCloseCaptionParser::COMP_CC_SYNTAX_ERR, 1},
        {"a line over 1023 characters", "00:00:01:00 9420 " + std::string(1100, ' ') + "9420\n",
         CHDCloseCaptionParser::COMP_CC_SYNTAX_ERR, 1},
        {"words past the table's end", manyWords + "\n", CHDCloseCaptionParser::COMP_CC_SYNTAX_ERR, 1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.filePath(QStringLiteral("captions.scc")).toStdString();
        std::ofstream(path, std::ios::binary) << c.text;
        CHDCloseCaptionParser parser(nullptr, path.c_str());
        auto v = std::make_shared<LaidOutVideo>(std::vector<GOPSpec>{GOPSpec{15}});
        LogLines log;
        EXPECT_EQ(parser.DoParse(v.get(), 0, kTenSeconds), c.status);
        EXPECT_EQ(parser.GetErrorLine(), c.line);
        EXPECT_TRUE(log.text.contains(QStringLiteral("captions.scc, line %1").arg(c.line))) << log.text.toStdString();
        // Nothing outside the table was written.
        EXPECT_EQ(parser.GetField0Data(parser.GetTableStopFrame()), 0x8080);
    }

    // No video to parse against is an error, not the end of the process.
    CHDCloseCaptionParser parser(nullptr);
    parser.SetData("00:00:01:00 9420\n", 17);
    EXPECT_EQ(parser.DoParse(static_cast<DVDVideoAsset*>(nullptr), 0, kTenSeconds), CHDCloseCaptionParser::INVALID_PTR_ERR);
}

TEST(HDCloseCaptionParserTest, BlankRules)
{
    struct Case {
        const char* what;
        std::string line;
        int32_t status;
        uint16_t at30;
        uint16_t at31;
    };
    const Case cases[] = {
        {"leading tabs, spaces and backspaces", "\t \b00:00:01:00 1234 5678", 0, 0x1234, 0x5678},
        {"several blanks between words", "00:00:01:00\t1234 \t\b 5678", 0, 0x1234, 0x5678},
        {"a blank after the last word", "00:00:01:00 1234 ", 0, 0x1234, 0x8080},
        {"lower-case digits", "00:00:01:00 abcd", 0, 0xABCD, 0x8080},
        {"a semicolon before the frames", "00:00:01;00 1234", 0, 0x1234, 0x8080},
        {"a time code and blanks only", "00:00:01:00  \t", 0, 0x8080, 0x8080},
        {"no blank after the time code: no caption line", "00:00:01:00x1234", 0, 0x8080, 0x8080},
        {"a misplaced colon: no caption line", "00:0001:00 1234", 0, 0x8080, 0x8080},
        {"a word followed by a letter", "00:00:01:00 1234x 5678", CHDCloseCaptionParser::COMP_CC_SYNTAX_ERR, 0x8080,
         0x8080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHDCloseCaptionParser parser(nullptr);
        // A caption at 2 s keeps the table starting at or before frame 30.
        EXPECT_EQ(parse(parser, "00:00:00:00 8080\r\n" + c.line + "\r\n"), c.status);
        if (c.status == 0) {
            EXPECT_EQ(parser.GetField0Data(30), c.at30);
            EXPECT_EQ(parser.GetField0Data(31), c.at31);
        }
    }
}
