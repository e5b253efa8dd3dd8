// Every kind's project-file value and text form read back into a fresh property of the same kind.
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tools/DVDBitset.h"

#include <QColor>
#include <QFont>
#include <functional>
#include <gtest/gtest.h>

namespace {

const SChoiceList kItems[] = {{5, "Five", "five", 0}, {6, "Six", "six \"quoted\"", 0}, {0, nullptr, nullptr, 0}};

struct Kind {
    const char* name;
    std::function<std::shared_ptr<DVDProperty>()> valued; // a property holding a value
    std::function<std::shared_ptr<DVDProperty>()> fresh;  // the same kind at its default
    std::function<QVariant(DVDProperty&)> save;
    std::function<bool(DVDProperty&, const QVariant&)> load;
};

template <typename T>
Kind kind(const char* name, std::function<std::shared_ptr<T>()> valued, std::function<std::shared_ptr<T>()> fresh)
{
    return {name, valued, fresh, [](DVDProperty& p) { return static_cast<T&>(p).getDictValueRepresentation(); },
            [](DVDProperty& p, const QVariant& v) { return static_cast<T&>(p).setWithDictValueRepresentation(v); }};
}

TEST(DVDSavedForms, EveryKindRoundTrips)
{
    const auto list = DVDConstChoiceList::create(kItems);
    DVDBitset bits(2);
    bits.set(1, true);
    const std::vector<Kind> kinds = {
        kind<DVDTextProperty>(
            "text", [] { return DVDProperty::createDVDTextPropertyWithNSString(1, 0, true, "C", "C", "a\\\"b\nc"); },
            [] { return DVDProperty::createDVDTextPropertyWithNSString(1, 0, true, "C", "C", ""); }),
        kind<DVDTextProperty>(
            "file name",
            [] { return DVDProperty::createDVDFilenamePropertyWithNSString(1, 0, true, "F", "F", "/a b/\"c\".m2v"); },
            [] { return DVDProperty::createDVDFilenamePropertyWithNSString(1, 0, true, "F", "F", ""); }),
        kind<DVDSingleChoiceProperty>(
            "single", [&] { return DVDProperty::createDVDSingleChoiceProperty(1, 0, true, "S", "S", list, 1); },
            [&] { return DVDProperty::createDVDSingleChoiceProperty(1, 0, true, "S", "S", list, 0); }),
        kind<DVDSingleChoiceProperty>(
            "dynamic",
            [&] {
                auto p = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "D", "D", list, 6, 0);
                return std::static_pointer_cast<DVDSingleChoiceProperty>(p);
            },
            [&] {
                auto p = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "D", "D", list, 5, 0);
                return std::static_pointer_cast<DVDSingleChoiceProperty>(p);
            }),
        kind<DVDMultipleChoiceProperty>(
            "multiple", [&] { return DVDProperty::createDVDMultipleChoiceProperty(1, 0, true, "M", "M", list, &bits); },
            [&] { return DVDProperty::createDVDMultipleChoiceProperty(1, 0, true, "M", "M", list, nullptr); }),
        kind<DVDDictionaryProperty>(
            "dictionary",
            [] {
                return std::make_shared<DVDDictionaryProperty>(1, 0, "X", "X",
                                                               QVariantMap{{"k", QVariantList{"v", "w x"}}});
            },
            [] { return std::make_shared<DVDDictionaryProperty>(1, 0, "X", "X", QVariantMap()); }),
        kind<DVDAttribStringProperty>(
            "styled text",
            [] {
                auto p = DVDProperty::createDVDAttribStringPropertyWithNSString(1, 0, true, "T", "T", "");
                QFont f("Serif");
                f.setPointSizeF(30);
                p->setNSAttributedStringValue(
                    DVDStyledText("Chapter \"1\"", {{kDVDFontAttribute, f}, {kDVDForegroundColorAttribute, QColor(10, 20, 30)}}));
                return p;
            },
            [] { return DVDProperty::createDVDAttribStringPropertyWithNSString(1, 0, true, "T", "T", ""); }),
        kind<DVDFontProperty>("font", [] { return DVDProperty::createDVDFontProperty(1, 0, true, "F", "F", "Sans", 14.5f); },
                              [] { return DVDProperty::createDVDFontProperty(1, 0, true, "F", "F", "", 0); }),
    };
    for (const Kind& k : kinds) {
        const auto original = k.valued();
        const auto viaDict = k.fresh();
        ASSERT_TRUE(k.load(*viaDict, k.save(*original))) << k.name;
        viaDict->postProcess();
        EXPECT_EQ(viaDict->getStringRepresentation(), original->getStringRepresentation()) << k.name;
        const auto viaText = k.fresh();
        ASSERT_TRUE(viaText->setWithStringRepresentation(original->getStringRepresentation())) << k.name;
        viaText->postProcess();
        EXPECT_EQ(viaText->getStringRepresentation(), original->getStringRepresentation()) << k.name;
        EXPECT_NE(k.fresh()->getStringRepresentation(), original->getStringRepresentation()) << k.name;
    }
}

} // namespace
