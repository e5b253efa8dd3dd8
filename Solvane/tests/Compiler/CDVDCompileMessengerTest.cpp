#include "CompilerTestSupport.h"

#include "Compiler/CDVDCompileMessenger.h"

#include <cstring>

using namespace CompilerTest;

namespace {

constexpr uint32_t kDuplicateLanguages = 0xC1030030; // text with two object places
constexpr uint32_t kStartingBuild = 0x41030005;      // text with a positional place
constexpr uint32_t kNeedsMovie = 0xC1030013;         // text without places

class MessengerTest : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
    CDVDCompileMessenger messenger{&project, nullptr};
};

} // namespace

TEST_F(MessengerTest, SupplementalStringsFillObjectPlacesUnlessTheTextIsPositional)
{
    messenger.SetSupplementalErrorString(QStringLiteral("English"));
    messenger.SetSupplementalErrorString2(QStringLiteral("Englisch"));
    messenger.SendMessageCode(kDuplicateLanguages, eCompilerErrorMessage);
    messenger.SetSupplementalErrorString2(QString());
    messenger.SendMessageCode(kDuplicateLanguages, eCompilerErrorMessage);
    // Still set from the check before: an unrelated positional message takes only its arguments.
    messenger.SendMessageCodeWithArgs(kStartingBuild, eCompilerInformationMessage, QStringLiteral("MY_DISC"));

    const std::vector<LogLine> lines = log->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, messageText(kDuplicateLanguages, QStringLiteral("English"), QStringLiteral("Englisch")));
    EXPECT_EQ(lines[0].flag, 2);
    EXPECT_TRUE(lines[1].text.contains(QLatin1String("English")));
    EXPECT_FALSE(lines[1].text.contains(QLatin1String("Englisch")));
    EXPECT_EQ(lines[2].text, messageText(kStartingBuild, QStringLiteral("MY_DISC")));
    EXPECT_EQ(lines[2].flag, 0);
    for (const LogLine& line : lines)
        EXPECT_EQ(line.log, 2);
}

TEST_F(MessengerTest, CodesWithoutRowOrZeroLogNothingAndTypesGiveTheirFlags)
{
    messenger.SendMessageCode(0);
    messenger.SendMessageCode(0x41030040); // sent by the menu compilers, has no row
    messenger.SendMessageCode(0xC1030036); // past the last compiler error
    EXPECT_TRUE(log->lines().empty());

    messenger.SendMessageCode(kNeedsMovie, eCompilerWarningMessage);
    messenger.SendMessageCode(kNeedsMovie, eCompilerErrorMessage);
    messenger.SendMessageCode(kNeedsMovie, eCompilerTypeMessage(3));
    messenger.SendMessageText(QStringLiteral("\n"));
    const std::vector<LogLine> lines = log->lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].flag, 1);
    EXPECT_EQ(lines[1].flag, 2);
    EXPECT_EQ(lines[2].flag, 0);
    EXPECT_EQ(lines[3].text, QStringLiteral("\n"));
    EXPECT_EQ(lines[3].flag, 0);

    struct { int32_t type; EDVDLogFlags flag; } const table[] = {{0, eDVDLogPlain}, {1, eDVDLogWarning},
                                                                  {2, eDVDLogError}, {3, eDVDLogPlain},
                                                                  {-1, eDVDLogPlain}};
    for (const auto& row : table) {
        EXPECT_EQ(DVDInterThreadMessenger::LogFlagForErrorType(eCompilerTypeMessage(row.type)), row.flag) << row.type;
        EXPECT_EQ(DVDInterThreadMessenger::LogFlagForErrorType(eHDCompilerTypeMessage(row.type)), row.flag) << row.type;
    }
}

TEST_F(MessengerTest, ArgumentListsThatDoNotFitAreAnErrorNotACrash)
{
    struct {
        const char* format;
        Platform::FormatArgList args;
        bool fits;
    } const table[] = {
        {"plain", {}, true},
        {"%1$d of %2$@", {3, "x"}, true},
        {"%2$@ before %1$d", {3, "x"}, true},
        {"%@ and %@", {"a"}, false},
        {"%s", {42}, false},           // a number where text is expected
        {"%d", {"text"}, false},       // text where a number is expected
        {"%3.1f MB", {1.5}, true},
        {"%3.1f MB", {2}, true},
        {"%1$d%%", {100}, true},
        {"%*d", {4, 7}, true},
        {"%*d", {4}, false},
        {"%n", {0}, false},
        {"%llX", {uint64_t(1)}, true},
        {"%2$d", {1}, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(DVDInterThreadMessenger::ArgumentsFitFormat(QString::fromLatin1(row.format), row.args), row.fits)
            << row.format;

    const Platform::FormatArgList wrong{QStringLiteral("not a number")};
    EXPECT_EQ(DVDInterThreadMessenger::SendMessageStringForProject(&project, QStringLiteral("%1$d titles"), &wrong,
                                                                    eCompilerWarningMessage),
              0xC1030006u);
    const Platform::FormatArgList right{12};
    EXPECT_EQ(DVDInterThreadMessenger::SendMessageStringForProject(&project, QStringLiteral("%1$d titles"), &right,
                                                                    eCompilerWarningMessage),
              0u);
    EXPECT_EQ(DVDInterThreadMessenger::SendMessageStringForProject(&project, QStringLiteral("100%% %d"), nullptr,
                                                                    eCompilerInformationMessage),
              0u);
    const QStringList texts = log->texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("%1$d titles")); // unformatted
    EXPECT_EQ(texts[1], QStringLiteral("12 titles"));
    EXPECT_EQ(texts[2], QStringLiteral("100%% %d")); // no list: as it stands
}

TEST_F(MessengerTest, FreeTextGoesToTheCallbackAndIsCutAt4095Bytes)
{
    struct Seen {
        uint32_t phase = 0;
        std::string text;
    };
    static Seen seen;
    GeneralCallStruct call;
    call.callback = [](GeneralCallStruct* c) -> uint32_t {
        seen.phase = c->phase;
        seen.text = c->text ? c->text : "";
        return 0;
    };
    CDVDCompileMessenger withCall(&project, &call);
    withCall.SendMessageString(QStringLiteral("%s-%d"), {std::string(5000, 'a'), 7});
    EXPECT_EQ(seen.phase, 120u);
    EXPECT_EQ(seen.text.size(), 4095u);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text.size(), 4095);
    EXPECT_EQ(log->lines()[0].flag, 0);
}

TEST(CompileMessengerStrings, WarningLineEndsAreAddedInOurBufferOnly)
{
    CDVDCompileMessenger messenger(nullptr, nullptr);
    // Exactly as long as the text: writing "\r\n" into it would overflow (AddressSanitizer sees it).
    const char source[] = "marker moved\n";
    auto exact = std::make_unique<char[]>(sizeof(source));
    std::memcpy(exact.get(), source, sizeof(source));
    messenger.SaveWarningString(exact.get());
    messenger.SaveWarningString("second");
    messenger.SaveWarningString(nullptr);
    EXPECT_STREQ(messenger.Warnings(), "- marker moved\r\n- second");
    EXPECT_STREQ(exact.get(), source);
    EXPECT_EQ(messenger.WarningCount(), 3u); // a null text counts too

    // A full buffer takes no more text but still counts.
    const std::string big(CDVDCompileMessenger::kWarningsSize - 40, 'w');
    messenger.SaveWarningString(big.c_str());
    messenger.SaveWarningString(big.c_str());
    EXPECT_EQ(messenger.WarningCount(), 5u);
    EXPECT_LT(std::strlen(messenger.Warnings()), CDVDCompileMessenger::kWarningsSize);

    CDVDCompileMessenger other(nullptr, nullptr);
    other.SaveWarningString("x\n");
    CDVDCompileMessenger target(nullptr, nullptr);
    target.SaveWarningString("a");
    target.AppendWarnings(other);
    EXPECT_STREQ(target.Warnings(), "- a- x\r\n");
    EXPECT_EQ(target.WarningCount(), 2u);

    messenger.SaveErrorString("disk full\r\n\t");
    EXPECT_STREQ(messenger.ErrorString(), "disk full");
    messenger.SaveErrorString(std::string(400, 'e').c_str());
    EXPECT_EQ(std::strlen(messenger.ErrorString()), 255u);
    messenger.SaveErrorString(nullptr);
    EXPECT_EQ(std::strlen(messenger.ErrorString()), 255u);
}
