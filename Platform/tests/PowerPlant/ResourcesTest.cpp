#include "PowerPlant/LException.h"
#include "PowerPlant/Resources.h"

#include "Runtime/PropertyList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PowerPlantResources, StringListsAndBinaryTables)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("res.plist"));
    const QVariantMap res{
        {QStringLiteral("STR#"), QVariantMap{{QStringLiteral("1023"), QVariantList{QStringLiteral("one"), QStringLiteral("two")}}}},
        {QStringLiteral("STR "), QVariantMap{{QStringLiteral("2001"), QStringLiteral("single")}}},
        {QStringLiteral("errs"), QVariantMap{{QStringLiteral("1024"), QVariantList{QVariant(QVariantList{0, -27, 2001})}}}},
        {QStringLiteral("DvEr"), QVariantMap{{QStringLiteral("1040"), QVariantList{QVariantList{4, 1}, QVariantList{0x3A, 0}}}}},
    };
    ASSERT_TRUE(Platform::writePropertyListFile(res, path, Platform::PropertyListFormat::XML));
    ASSERT_TRUE(PowerPlant::OpenResourceFile(path.toStdString()));

    unsigned char s[256];
    PowerPlant::GetIndString(s, 1023, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "two");
    PowerPlant::GetIndString(s, 1023, 3);
    EXPECT_EQ(s[0], 0);
    PowerPlant::GetIndString(s, 1023, 0);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(PowerPlant::GetStringResource(2001).value(), "single");
    EXPECT_FALSE(PowerPlant::GetStringResource(2002));

    EXPECT_EQ(PowerPlant::GetResource(0x65727273, 1024).value(), (std::vector<uint8_t>{0, 0, 0xFF, 0xE5, 0x07, 0xD1}));
    EXPECT_EQ(PowerPlant::GetResource(0x44764572, 1040).value(), (std::vector<uint8_t>{0, 2, 0, 4, 0, 1, 0, 0x3A, 0, 0}));
    try {
        PowerPlant::GetResourceOrThrow(0x65727273, 9999);
        FAIL();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), PowerPlant::kResNotFound);
    }
    PowerPlant::CloseResourceFile();
    EXPECT_FALSE(PowerPlant::ResourceFileIsOpen());
}

TEST(LException, CarriesCodeAndCountedMessage)
{
    const unsigned char msg[] = "\x05hello";
    LException e(-36, msg);
    EXPECT_EQ(e.GetErrorCode(), -36);
    EXPECT_STREQ(e.what(), "hello");
    LException copy = e;
    EXPECT_STREQ(copy.what(), "hello");
    EXPECT_STREQ(LException(1).what(), "");
}

} // namespace
