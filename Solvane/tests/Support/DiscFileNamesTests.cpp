#include "Support/DiscFileNames.h"
#include "Support/LException.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string A(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

TEST(ISOLevelOneName, NameTable)
{
    struct Case {
        std::u16string name;
        bool directory;
        const char* expected;
    } cases[] = {
        {u"LongName.txt", false, "LONGNAME.TXT"},
        {u"my-file.tar.gz", false, "MY_FILET.GZ"},
        {u"photo 1.JPEG", false, "PHOTO1.JPE"},
        {u"README", false, "README."},
        {u"README", true, "README"},
        {u".cshrc", false, "CSHRC."},
        {u"a.", false, "A."},
        {u"x.abcdefghijklmnopqrstuvwxyzabcd", false, "XABCDEFG."},
        {u"\u00C9t\u00E9.doc", false, "ETE.DOC"},
        {u"E\u0301te\u0301.doc", false, "ETE.DOC"},
        {u"***", false, "_."},
        {u"***", true, "_"},
        {u"VIDEO_TS.IFO", false, "VIDEO_TS.IFO"},
        {u"dir.with.dots", true, "DIRWITHD"},
        {u"\u65E5\u672C.txt", false, "_.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(A(ISOLevelOneName::GenerateFromCFString(c.name, c.directory)), c.expected) << A(c.name);
}

TEST(UniqueNameGenerator, CollisionsGetNumberedSuffixes)
{
    UniqueNameGenerator iso(u"ISO1");
    EXPECT_EQ(A(iso.ProcessFilename(u"LONGNAME.TXT", nullptr)), "LONGNAME.TXT");
    EXPECT_EQ(A(iso.ProcessFilename(u"LONGNAME.TXT", nullptr)), "LONG_002.TXT");
    EXPECT_EQ(A(iso.ProcessFilename(u"LONGNAME.TXT", nullptr)), "LONG_003.TXT");
    EXPECT_EQ(A(iso.ProcessFilename(u"OTHER.TXT", nullptr)), "OTHER.TXT");
    EXPECT_EQ(A(iso.ProcessFilename(u"README.", nullptr)), "README.");
    EXPECT_EQ(A(iso.ProcessFilename(u"README.", nullptr)), "READ_002.");
    EXPECT_EQ(A(iso.ProcessFilename(u"DIRNAME", nullptr)), "DIRNAME");
    EXPECT_EQ(A(iso.ProcessFilename(u"DIRNAME", nullptr)), "DIRN_002");
    // A new context starts a new set of taken names.
    int context = 0;
    EXPECT_EQ(A(iso.ProcessFilename(u"LONGNAME.TXT", &context)), "LONGNAME.TXT");
    // Under the native scheme no two names are ever the same object.
    UniqueNameGenerator native(u"ZVPLUS");
    EXPECT_EQ(A(native.ProcessFilename(u"same", nullptr)), "same");
    EXPECT_EQ(A(native.ProcessFilename(u"same", nullptr)), "same");
}

TEST(UniqueNameGenerator, MangleLimits)
{
    EXPECT_EQ(A(UniqueNameGenerator::MangleName(u"A.TXT", u"ISO1", 1000)), "A_1000.TXT");
    std::u16string longName(66, u'n');
    longName += u".txt";
    std::u16string joliet = JolietName::MangleName(longName, 2);
    EXPECT_EQ(joliet.size(), 64u);
    EXPECT_EQ(A(joliet), std::string(56, 'n') + "_002.txt");
    // A lone trailing dot is part of the name under the native scheme.
    EXPECT_EQ(A(ZVLPlusName::MangleName(u"name.", 2)), "name._002");
    EXPECT_EQ(A(ISOLevelTwoName::MangleName(u"file.c", 7)), "file_007.c");
    try {
        UniqueNameGenerator::MangleName(u"x", u"NOPE", 2);
        FAIL() << "unknown key accepted";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -50);
    }
    // No room for the code: an extension that fills the whole ISO name.
    try {
        ISOLevelOneName::MangleName(u"a.abcdefghijk", 2);
        FAIL() << "too little room accepted";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), -50);
    }
}

TEST(ZVLPlusName, ColonsAndBadNames)
{
    EXPECT_EQ(A(ZVLPlusName::GenerateFromCFString(u"a:b")), "a/b");
    EXPECT_EQ(A(ZVLPlusName::GenerateFromCFString(u"")), "_");
    EXPECT_EQ(A(ZVLPlusName::GenerateFromCFString(u"..")), "_");
    EXPECT_TRUE(ISOLevelTwoName::GenerateFromCFString(u"x").empty());
    ZVLUniStr255 dots;
    dots.length = 2;
    dots.unicode[0] = dots.unicode[1] = '.';
    UniqueNameGenerator::RemapBadNames(dots);
    EXPECT_EQ(dots.length, 1);
    EXPECT_EQ(dots.unicode[0], u'_');
}

TEST(UUnicodeNormalizer, JolietCleanUp)
{
    struct Case {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"a:b/c.d.e", u"ab-cd.e"},
        {u"a,b.txt", u"ab.txt"},
        {u"\u00E9t\u00E9?.mov", u"\u00E9t\u00E9.mov"},
        {u"<>*|\\;", u""},
    };
    for (const Case& c : cases) {
        std::u16string out;
        UUnicodeNormalizer::FixupJolietString(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(UUnicodeNormalizer, NormalizeComposesAndLimits)
{
    char out[512];
    unsigned long length = 99;
    UUnicodeNormalizer::UnicodeNormalize(out, length, u"", 128);
    EXPECT_EQ(length, 0u);
    UUnicodeNormalizer::UnicodeNormalize(out, length, u"e\u0301A", 128);
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(uint8_t(out[0]), 0x00);
    EXPECT_EQ(uint8_t(out[1]), 0xE9);
    EXPECT_EQ(uint8_t(out[3]), 'A');
    UUnicodeNormalizer::UnicodeNormalize(out, length, std::u16string(100, u'x'), 128);
    EXPECT_EQ(length, 128u);
}

TEST(UUnicodeNormalizer, CompressedIdentifiers)
{
    uint8_t out[256];
    unsigned long length = 256;
    UUnicodeNormalizer::UnicodeNormalizeAndCompressName(out, length, u"abc");
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(std::memcmp(out + 1, "abc", 3), 0);

    length = 256;
    UUnicodeNormalizer::UnicodeNormalizeAndCompressName(out, length, u"a\u0100");
    ASSERT_EQ(length, 5u);
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2], 'a');
    EXPECT_EQ(out[3], 0x01);
    EXPECT_EQ(out[4], 0x00);

    length = 256;
    UUnicodeNormalizer::UnicodeNormalizeAndCompressName(out, length, std::u16string(300, u'q'));
    EXPECT_EQ(length, 255u); // 254 characters after the compression ID

    length = 256;
    UUnicodeNormalizer::UnicodeNormalizeAndCompressName(out, length, u"");
    EXPECT_EQ(length, 0u);

    // Decomposed input is composed first: one 8-bit character.
    length = 256;
    UUnicodeNormalizer::UnicodeNormalizeAndCompressName(out, length, u"e\u0301");
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(out[1], 0xE9);
}

TEST(UUnicodeNormalizer, AsciiToFixedUnicode)
{
    char out[9];
    std::memset(out, 'Z', sizeof out);
    UUnicodeNormalizer::AsciiToFixedUnicode(out, 8, "AB", 2, ' ');
    const char expected[8] = {0, 'A', 0, 'B', 0, ' ', 0, ' '};
    EXPECT_EQ(std::memcmp(out, expected, 8), 0);
    EXPECT_EQ(out[8], 'Z');
    UUnicodeNormalizer::AsciiToFixedUnicode(out, 5, "ABCDEF", 6, ' ');
    const char odd[5] = {0, 'A', 0, 'B', 0};
    EXPECT_EQ(std::memcmp(out, odd, 5), 0);
    UUnicodeNormalizer::AsciiToFixedUnicode(out, 4, nullptr, 3, '_');
    const char padded[4] = {0, '_', 0, '_'};
    EXPECT_EQ(std::memcmp(out, padded, 4), 0);
}

} // namespace
