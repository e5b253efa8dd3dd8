// Every kind's project-file value, text form and data form read back into a fresh property of the
// same kind, through the property base's saved-form interface.
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "ModelTestSupport.h"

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
};

template <typename T>
Kind kind(const char* name, std::function<std::shared_ptr<T>()> valued, std::function<std::shared_ptr<T>()> fresh)
{
    return {name, valued, fresh};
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
        kind<DVDUIntegerProperty>(
            "unsigned", [] { return DVDProperty::createDVDUIntegerProperty(1, 0, true, "U", "U", 4294967295u); },
            [] { return DVDProperty::createDVDUIntegerProperty(1, 0, true, "U", "U", 0); }),
        kind<DVDSIntegerProperty>("signed", [] { return DVDProperty::createDVDSIntegerProperty(1, 0, true, "I", "I", -7); },
                                  [] { return DVDProperty::createDVDSIntegerProperty(1, 0, true, "I", "I", 0); }),
        kind<DVDULIntegerProperty>(
            "unsigned long", [] { return DVDProperty::createDVDULIntegerProperty(1, 0, true, "L", "L", ~0ull - 1); },
            [] { return DVDProperty::createDVDULIntegerProperty(1, 0, true, "L", "L", 0); }),
        kind<DVDSLIntegerProperty>(
            "signed long", [] { return DVDProperty::createDVDSLIntegerProperty(1, 0, true, "K", "K", INT64_MIN); },
            [] { return DVDProperty::createDVDSLIntegerProperty(1, 0, true, "K", "K", 0); }),
        kind<DVDFloatProperty>("float", [] { return DVDProperty::createDVDFloatProperty(1, 0, true, "G", "G", 0.1f); },
                               [] { return DVDProperty::createDVDFloatProperty(1, 0, true, "G", "G", 0); }),
        kind<DVDSizeProperty>("size", [] { return DVDProperty::createDVDSizeProperty(1, 0, true, "Z", "Z", 1ull << 33); },
                              [] { return DVDProperty::createDVDSizeProperty(1, 0, true, "Z", "Z", 0); }),
        kind<DVDDurationProperty>(
            "duration", [] { return DVDProperty::createDVDDurationProperty(1, 0, true, "R", "R", 5400000); },
            [] { return DVDProperty::createDVDDurationProperty(1, 0, true, "R", "R", 0); }),
        kind<DVDPointProperty>("point", [] { return DVDProperty::createDVDPointProperty(1, 0, true, "P", "P", {1.5, -2}); },
                               [] { return DVDProperty::createDVDPointProperty(1, 0, true, "P", "P", {0, 0}); }),
        kind<DVDRectProperty>(
            "rectangle", [] { return DVDProperty::createDVDRectProperty(1, 0, true, "Q", "Q", {1, 2, 720.5, 480}); },
            [] { return DVDProperty::createDVDRectProperty(1, 0, true, "Q", "Q", {0, 0, 0, 0}); }),
        kind<DVDFontProperty>("font", [] { return DVDProperty::createDVDFontProperty(1, 0, true, "F", "F", "Sans", 14.5f); },
                              [] { return DVDProperty::createDVDFontProperty(1, 0, true, "F", "F", "", 0); }),
    };
    for (const Kind& k : kinds) {
        // Through the base's interface, as the project reader and writer use it.
        const std::shared_ptr<DVDProperty> original = k.valued();
        QVariantMap saved;
        original->saveToDictionary(saved);
        ASSERT_EQ(saved.size(), 1) << k.name;
        EXPECT_EQ(saved.firstKey(), original->getPersistenceNameNS()) << k.name;
        const std::shared_ptr<DVDProperty> viaDict = k.fresh();
        ASSERT_TRUE(viaDict->loadFromDictionary(saved)) << k.name;
        viaDict->postProcess();
        EXPECT_EQ(viaDict->getStringRepresentation(), original->getStringRepresentation()) << k.name;
        const auto viaText = k.fresh();
        ASSERT_TRUE(viaText->setWithStringRepresentation(original->getStringRepresentation())) << k.name;
        viaText->postProcess();
        EXPECT_EQ(viaText->getStringRepresentation(), original->getStringRepresentation()) << k.name;
        EXPECT_NE(k.fresh()->getStringRepresentation(), original->getStringRepresentation()) << k.name;
        // The data form, where the kind has one.
        const DVDDataRepresentation data = original->getDataRepresentation();
        if (data.kind != 0) {
            const auto viaData = k.fresh();
            ASSERT_TRUE(viaData->setWithDataRepresentation(data)) << k.name;
            viaData->postProcess();
            EXPECT_EQ(viaData->getStringRepresentation(), original->getStringRepresentation()) << k.name;
        }
    }
}

TEST(DVDSavedForms, WhatIsNotSaved)
{
    // Only persistent properties write and read.
    auto loose = DVDProperty::createDVDUIntegerProperty(1, 0, true, "Loose", "Loose", 5);
    loose->setPersistant(false);
    QVariantMap saved;
    loose->saveToDictionary(saved);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(loose->loadFromDictionary({{"Loose", "9"}}));
    EXPECT_EQ(loose->getValue(), 5u);
    // A persistent property without an entry keeps its value.
    auto kept = DVDProperty::createDVDUIntegerProperty(1, 0, true, "Kept", "Kept", 5);
    EXPECT_FALSE(kept->loadFromDictionary({{"Other", "9"}}));
    EXPECT_EQ(kept->getValue(), 5u);
    // The object-id array has no saved form; a kind without one reports it and writes nothing.
    auto ids = DVDProperty::createOIDArrayProperty(1, 0, true, "Ids", "Ids", false, true, false);
    AssertionCapture log;
    ids->saveToDictionary(saved);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(log.count(), 0);
    DVDProperty bare(PROPERTYTYPE_NONE, 1, 0, true, "Bare", "Bare");
    bare.saveToDictionary(saved);
    EXPECT_FALSE(bare.setWithDictValueRepresentation(QStringLiteral("x")));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(log.count(), 2);
    EXPECT_EQ(bare.getDataRepresentation().kind, 0);
    EXPECT_FALSE(bare.setWithDataRepresentation({kDVDDataKindUTF8, "x"}));
}

} // namespace
