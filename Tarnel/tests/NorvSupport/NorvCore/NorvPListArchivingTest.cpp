#include "NorvArchivingTestClasses.h"

#include "NorvSupport/NorvCore/NorvArchiveBinding.h"
#include "NorvSupport/NorvCore/NorvPListASCIIDescription.h"
#include "NorvSupport/NorvCore/NorvPListArchiver.h"
#include "NorvSupport/NorvCore/NorvPListUnarchiver.h"
#include "Runtime/Exception.h"
#include "Runtime/NotificationCenter.h"
#include "support/RecordingAssertionHandler.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ArchiveTestThing> thing(const QString& name)
{
    auto t = NorvObject::create<ArchiveTestThing>();
    t->name = name;
    return t;
}

std::shared_ptr<ArchiveTestThing> asThing(const QVariant& v)
{
    return std::dynamic_pointer_cast<ArchiveTestThing>(NorvObjectFromVariant(v));
}

// Objects that refer to each other hold each other; the tests let go of the graph explicitly.
void breakCycles(const QList<std::shared_ptr<ArchiveTestThing>>& things)
{
    for (const auto& t : things) {
        t->owner.reset();
        t->favourite.reset();
        t->parts.clear();
    }
}

QString reasonOf(const std::function<void()>& f, QString* name = nullptr)
{
    try {
        f();
    } catch (const Platform::Exception& e) {
        if (name)
            *name = e.name();
        return e.reason();
    }
    return QString();
}

TEST(NorvPListArchiver, NilRootArchive)
{
    NorvPListArchiver archiver;
    EXPECT_EQ(archiver.plistArchive(), (QVariantMap{{"archiveVersion", "1"},
                                                     {"classes", QVariantMap()},
                                                     {"objects", QVariantMap()},
                                                     {"rootObject", "nil"}}));
    EXPECT_FALSE(archiver.userSettings());
    const auto root = NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(archiver.plistArchive());
    EXPECT_EQ(root, nullptr);
}

TEST(NorvPListArchiver, GraphWithCyclesAndSharedReferencesRoundTripsThroughText)
{
    auto holder = NorvObject::create<ArchiveTestSubThing>();
    holder->name = "holder";
    holder->count = 7;
    holder->tags = QVariantList{"a", QVariantMap{{"k", "v"}}};
    auto a = thing("two words");
    auto shared = thing("shared");
    a->owner = holder;                               // cycle back to the root
    a->parts = {NorvObjectVariant(shared)};          // shared through two arrays
    holder->parts = {NorvObjectVariant(a), NorvObjectVariant(shared), QVariantList{NorvObjectVariant(shared)}};
    holder->note = "per-user note";

    NorvPListArchiver archiver(holder);
    const QVariantMap archive = archiver.plistArchive();
    const QVariantMap objects = archive.value("objects").toMap();
    ASSERT_EQ(objects.size(), 3);
    const QString holderId = holder->globalID().hexString();
    EXPECT_EQ(archive.value("rootObject"), holderId);
    const QVariantMap holderRecord = objects.value(holderId).toMap();
    EXPECT_EQ(holderRecord.value("isa"), "ArchiveTestSubThing");
    EXPECT_EQ(holderRecord.value("fallbackIsa"), "NorvObject");
    EXPECT_EQ(holderRecord.value("n"), 7); // stored under its archive name, the number itself
    EXPECT_EQ(holderRecord.value("parts").toList().at(1), shared->globalID().hexString());
    EXPECT_EQ(objects.value(a->globalID().hexString()).toMap().value("owner"), holderId);
    EXPECT_EQ(objects.value(a->globalID().hexString()).toMap().value("parts").toList().at(0),
              shared->globalID().hexString());
    ASSERT_TRUE(archiver.userSettings());
    EXPECT_EQ(archiver.userSettings()->size(), 1); // only the holder has user values
    EXPECT_EQ(archiver.userSettings()->value(holderId).toMap(), (QVariantMap{{"note", "per-user note"}}));

    // Through the text form and back.
    const QVariant archiveText = plistWithDescriptionData(plistDescriptionUTF8Data(archive));
    const QVariant userText = plistWithDescriptionData(plistDescriptionUTF8Data(*archiver.userSettings()));
    NorvPListUnarchiver unarchiver(archiveText, userText);
    const auto root = std::dynamic_pointer_cast<ArchiveTestSubThing>(unarchiver.decodeRootObject());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "holder");
    EXPECT_EQ(root->count, 7);
    EXPECT_EQ(root->tags, holder->tags);
    EXPECT_EQ(root->note, "per-user note");
    EXPECT_EQ(root->globalID(), holder->globalID());
    ASSERT_EQ(root->parts.size(), 3);
    const auto a2 = asThing(root->parts.at(0));
    const auto shared2 = asThing(root->parts.at(1));
    ASSERT_TRUE(a2 && shared2);
    EXPECT_EQ(a2->name, "two words");
    EXPECT_EQ(a2->owner, root);                              // the cycle is closed
    EXPECT_EQ(asThing(a2->parts.at(0)), shared2);            // one object, however many references
    EXPECT_EQ(asThing(root->parts.at(2).toList().at(0)), shared2);
    EXPECT_FALSE(unarchiver.didUseFallbackClass());

    breakCycles({holder, a, shared, root, a2, shared2});
}

TEST(NorvPListArchiver, UserSettingsAndObjectsReachedOnlyThroughThem)
{
    auto root = thing("root");
    auto fav = thing("only a favourite");
    fav->note = "";   // an empty string is still a value
    root->favourite = fav;
    auto plain = thing("no user values");
    root->parts = {NorvObjectVariant(plain)};

    NorvPListArchiver archiver(root);
    const QVariantMap objects = archiver.plistArchive().value("objects").toMap();
    EXPECT_EQ(objects.size(), 2);
    EXPECT_FALSE(objects.contains(fav->globalID().hexString()));
    const QVariantMap settings = *archiver.userSettings();
    EXPECT_FALSE(settings.contains(plain->globalID().hexString())); // empty user record removed
    const QVariantMap favRecord = settings.value(fav->globalID().hexString()).toMap();
    EXPECT_EQ(favRecord.value("isa"), "ArchiveTestThing");
    EXPECT_EQ(favRecord.value("name"), "only a favourite");
    EXPECT_EQ(settings.value(root->globalID().hexString()).toMap().value("favourite"), fav->globalID().hexString());

    const auto back = std::dynamic_pointer_cast<ArchiveTestThing>(
        NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(archiver.plistArchive(), settings));
    ASSERT_TRUE(back);
    const auto fav2 = std::dynamic_pointer_cast<ArchiveTestThing>(back->favourite);
    ASSERT_TRUE(fav2);
    EXPECT_EQ(fav2->name, "only a favourite");
    // Without the user settings the favourite is simply not there.
    const auto noUser = std::dynamic_pointer_cast<ArchiveTestThing>(
        NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(archiver.plistArchive()));
    EXPECT_EQ(noUser->favourite, nullptr);

    NorvPListArchiver noUserKeys(NorvObject::create<NorvObject>());
    EXPECT_FALSE(noUserKeys.userSettings());
}

TEST(NorvPListArchiver, EncodeFormats)
{
    ArchiveTestProbe::writeHook = [](NorvPListArchiver& a) {
        a.encodeBoolean(true, "b");
        a.encodeCharacter(65535, "c");
        a.encodeInteger(-5, "i");
        a.encodeFloat(0.5f, "f");
        a.encodeDouble(1.25, "d");
        a.encodeRange({3, 10}, "r");
        a.encodeString(QString(), "s");
        a.encodeObject(nullptr, "o");
        a.encodePListArray(QVariant(), "pa");
        a.encodePListDictionary(QVariant(), "pd");
        a.encodeString("replaced", "s2");
        a.encodeString("again", "s2");
    };
    struct Version : NorvPListArchiverDelegate {
        std::optional<uint32_t> currentVersionNumberForPListArchiver(const NorvPListArchiver&) override { return 42; }
    } version;
    NorvPListArchiver archiver(NorvObject::create<ArchiveTestProbe>(), &version);
    ArchiveTestProbe::writeHook = nullptr;
    const QVariantMap record = archiver.plistArchive().value("objects").toMap().first().toMap();
    EXPECT_EQ(record, (QVariantMap{{"isa", "ArchiveTestProbe"}, {"fallbackIsa", "NorvObject"}, {"b", "YES"},
                                   {"c", "65535"}, {"i", "-5"}, {"f", "0.500000"}, {"d", "1.250000"}, {"r", "3 10"},
                                   {"s", ""}, {"o", "nil"}, {"pa", QVariantList()}, {"pd", QVariantMap()},
                                   {"s2", "again"}}));
    EXPECT_EQ(archiver.plistArchive().value("objectVersion"), "42");
    EXPECT_FALSE(NorvPListArchiver(NorvObject::create<NorvObject>()).plistArchive().contains("objectVersion"));
    // A class of the support library itself writes no fallbackIsa.
    EXPECT_FALSE(NorvPListArchiver(NorvObject::create<NorvObject>())
                     .plistArchive().value("objects").toMap().first().toMap().contains("fallbackIsa"));
}

TEST(NorvPListUnarchiver, DecodeOperations)
{
    const QVariantMap record{{"isa", "ArchiveTestProbe"}, {"y", "Yes"},      {"Y", "Y"},     {"one", "1"},
                             {"t", "true"},              {"c", " 70000x"},   {"i", "-12ab"}, {"d", "2.5e1z"},
                             {"r", "3 10"},              {"rnum", 5},        {"s", "text"},  {"num", "-17"},
                             {"real", "0.25"},           {"list", QVariantList{"a"}}};
    const QString id = "000000000000000000000001";
    ArchiveTestProbe::readHook = [](ArchiveTestProbe& self, NorvPListUnarchiver& u) -> NorvObject* {
        EXPECT_TRUE(u.decodeBooleanForKey("y"));
        EXPECT_TRUE(u.decodeBooleanForKey("Y"));
        EXPECT_FALSE(u.decodeBooleanForKey("one"));
        EXPECT_FALSE(u.decodeBooleanForKey("t"));
        EXPECT_FALSE(u.decodeBooleanForKey("missing"));
        EXPECT_EQ(u.decodeCharacterForKey("c"), uint16_t(70000));
        EXPECT_EQ(u.decodeIntegerForKey("i"), -12);
        EXPECT_EQ(u.decodeDoubleForKey("d"), 25.0);
        EXPECT_EQ(u.decodeFloatForKey("s"), 0.0f);
        EXPECT_EQ(u.decodeRangeForKey("r"), (NorvRange{3, 10}));
        EXPECT_EQ(u.decodeRangeForKey("rnum"), (NorvRange{0, 0}));
        EXPECT_EQ(u.decodeStringForKey("s"), "text");
        EXPECT_FALSE(u.decodeStringForKey("missing").isValid());
        EXPECT_EQ(u.decodeNumberForKey("num"), -17);
        EXPECT_EQ(u.decodeNumberForKey("real"), 0.25);
        EXPECT_EQ(u.decodeMutablePListArrayForKey("list"), QVariant(QVariantList{"a"}));
        EXPECT_EQ(reasonOf([&] { u.decodeStringForKey("list"); }), "expected plist entry of class NSString, found QVariantList");
        EXPECT_EQ(u.decodeNumberForKey("rnum"), 5); // a number stored as itself
        EXPECT_EQ(reasonOf([&] { u.decodeNumberForKey("list"); }), "expected plist entry of class NSString, found QVariantList");
        EXPECT_EQ(reasonOf([&] { u.decodeMutablePListDictionaryForKey("s"); }),
                  "expected plist entry of class NSDictionary, found QString");
        EXPECT_TRUE(u.hasValueForKey("isa"));
        EXPECT_EQ(u.contextInfo()->value("ctx"), 1);
        return &self;
    };
    NorvPListUnarchiver u(QVariantMap{{"objects", QVariantMap{{id, record}}}, {"rootObject", id}}, QVariant(),
                          QVariantMap{{"ctx", 1}});
    EXPECT_TRUE(u.decodeRootObject());
    ArchiveTestProbe::readHook = nullptr;
    // Outside a record every decode operation is an assertion failure.
    EXPECT_THROW(u.decodeIntegerForKey("x"), Platform::Exception);
}

QVariantMap archiveWith(const QVariantMap& objects, const QString& root)
{
    return {{"archiveVersion", "1"}, {"classes", QVariantMap()}, {"objects", objects}, {"rootObject", root}};
}

TEST(NorvPListUnarchiver, ClassesComeOnlyFromTheRegistry)
{
    const QString id = "0A0000000000000000000001";
    QString name;
    EXPECT_EQ(reasonOf([&] { NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(
                                 archiveWith({{id, QVariantMap{{"isa", "QProcess"}}}}, id)); },
                       &name),
              "didn't find classname for 'isa' key");
    EXPECT_EQ(name, NorvInvalidObjectPListArchiveException);
    EXPECT_EQ(reasonOf([&] { NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(
                                 archiveWith({{id, QVariantMap{{"isa", "A"}, {"fallbackIsa", "B"}}}}, id)); }),
              "unknown class B found for 'isa' key");
    EXPECT_EQ(reasonOf([&] { NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(
                                 archiveWith({{id, QVariantMap{{"name", "x"}}}}, id)); }),
              "didn't find classname for 'isa' key");
    // A registered class without a factory cannot be made either.
    EXPECT_EQ(reasonOf([&] { NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(
                                 archiveWith({{id, QVariantMap{{"isa", "ArchiveTestAbstract"}}}}, id)); }),
              "didn't find classname for 'isa' key");

    NorvPListUnarchiver fallback(archiveWith({{id, QVariantMap{{"isa", "GoneClass"}, {"fallbackIsa", "NorvObject"}}}}, id));
    const auto object = fallback.decodeRootObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->norvClass().name(), "NorvObject");
    EXPECT_TRUE(fallback.didUseFallbackClass());
    EXPECT_EQ(object->globalID().hexString(), id);
}

TEST(NorvPListUnarchiver, ClassNameSubstitutions)
{
    const QString id = "0A0000000000000000000002";
    NorvPListUnarchiver::setClassNameDecodedForArchiveClassName("MidName", "OldName");
    NorvPListUnarchiver u(archiveWith({{id, QVariantMap{{"isa", "OldName"}, {"name", "n"}}}}, id));
    u.setInstanceClassNameDecodedForArchiveClassName("ArchiveTestSubThing", "MidName");
    const auto object = u.decodeRootObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->norvClass().name(), "ArchiveTestSubThing");
    EXPECT_EQ(NorvPListUnarchiver::classNameDecodedForArchiveClassName("OldName"), "MidName");
    EXPECT_TRUE(NorvPListUnarchiver::classNameDecodedForArchiveClassName("Other").isNull());
}

TEST(NorvPListUnarchiver, RejectedAndSubstitutedObjects)
{
    const QString root = "0A0000000000000000000003", probe = "0B0000000000000000000004",
                  other = "0C0000000000000000000005";
    const QVariantMap objects{
        {root, QVariantMap{{"isa", "ArchiveTestThing"}, {"parts", QVariantList{probe, "nil", other, "FFFF"}}}},
        {probe, QVariantMap{{"isa", "ArchiveTestProbe"}}},
        {other, QVariantMap{{"isa", "ArchiveTestThing"}, {"name", "kept"}}},
    };
    ArchiveTestProbe::readHook = [](ArchiveTestProbe&, NorvPListUnarchiver&) -> NorvObject* { return nullptr; };
    const auto decoded = std::dynamic_pointer_cast<ArchiveTestThing>(
        NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(archiveWith(objects, root)));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->parts.size(), 1); // the rejected, the nil and the missing references are left out
    EXPECT_EQ(asThing(decoded->parts.at(0))->name, "kept");

    static NorvObjectPtr stranger = NorvObject::create<NorvObject>();
    ArchiveTestProbe::readHook = [](ArchiveTestProbe&, NorvPListUnarchiver&) -> NorvObject* { return stranger.get(); };
    EXPECT_EQ(reasonOf([&] { NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(archiveWith(objects, root)); }),
              "-readFromPListUnarchiver: isn't allowed to substitute objects");
    ArchiveTestProbe::readHook = nullptr;
    stranger.reset();
}

TEST(NorvPListUnarchiver, VersionCheckAndNotifications)
{
    auto t = thing("versioned");
    struct Version : NorvPListArchiverDelegate {
        std::optional<uint32_t> currentVersionNumberForPListArchiver(const NorvPListArchiver&) override { return 3; }
    } version;
    const QVariantMap archive = NorvPListArchiver::plistArchiveWithRootObject(t, &version);

    int finished = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(nullptr, NorvUnarchiverDidFinishUnarchivingNotification, nullptr,
                                    [&](const Platform::Notification&) { ++finished; });
    struct Reject : NorvPListUnarchiverDelegate {
        uint32_t seen = 0;
        bool checkVersion(uint32_t v, NorvPListUnarchiver&) override
        {
            seen = v;
            return false;
        }
    } reject;
    NorvPListUnarchiver rejected(archive);
    rejected.setDelegate(&reject);
    EXPECT_EQ(rejected.decodeRootObject(), nullptr);
    EXPECT_EQ(reject.seen, 3u);
    EXPECT_EQ(finished, 0);
    NorvPListUnarchiver accepted(archive);
    EXPECT_TRUE(accepted.decodeRootObject());
    EXPECT_EQ(accepted.archivedObjectVersion(), 3u);
    EXPECT_EQ(finished, 1);
    NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(archiveWith({}, "nil"));
    EXPECT_EQ(finished, 2); // a nil root still finishes
    token.reset();

    const void* seenObject = nullptr;
    auto dealloc = center.addObserver(nullptr, NorvObjectWillBeDeallocatedNotification, nullptr,
                                      [&](const Platform::Notification& n) { seenObject = n.object; });
    const void* address = t.get();
    t.reset();
    EXPECT_EQ(seenObject, address);
    dealloc.reset();
}

TEST(NorvPListUnarchiver, MalformedArchivesGiveErrorsNeverCrashes)
{
    const QString id = "0A0000000000000000000009";
    const QVariant bad[] = {
        QVariant("not a dictionary"),
        archiveWith({{id, "not a record"}}, id),
        QVariantMap{{"objects", QVariantList()}, {"rootObject", id}},
        QVariantMap{{"objects", QVariantMap()}, {"rootObject", QVariantList()}},
        QVariantMap{{"objects", QVariantMap()}, {"rootObject", "nil"}, {"objectVersion", 5}},
        archiveWith({{id, QVariantMap{{"isa", QVariantList()}}}}, id),
    };
    for (const QVariant& archive : bad)
        EXPECT_THROW(NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(archive), Platform::Exception)
            << archive.toMap().keys().join(",").toStdString();

    // Values of the wrong kind. A key's reading operation is chosen from the first value read for
    // it, so a well-formed record goes first and every odd value below meets the operation a real
    // archive chose.
    const QString ownerId = "0A0000000000000000000008";
    const auto good = std::dynamic_pointer_cast<ArchiveTestThing>(NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(
        archiveWith({{id, QVariantMap{{"isa", "ArchiveTestThing"}, {"name", "n"}, {"n", "3"}, {"owner", ownerId},
                                      {"parts", QVariantList{ownerId}}}},
                     {ownerId, QVariantMap{{"isa", "ArchiveTestThing"}}}},
                    id)));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->count, 3);
    ASSERT_TRUE(good->owner);
    EXPECT_EQ(good->parts.size(), 1);
    good->owner.reset();
    good->parts.clear();

    auto readOdd = [&](const QString& key, const QVariant& value) {
        return std::dynamic_pointer_cast<ArchiveTestThing>(NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(
            archiveWith({{id, QVariantMap{{"isa", "ArchiveTestThing"}, {key, value}}}}, id)));
    };
    // A string where the list of parts belongs, or a dictionary where the owner's id belongs, fails
    // the check of the value's kind: the default handler raises ...
    EXPECT_THROW(readOdd("parts", "not a list"), Platform::Exception);
    EXPECT_THROW(readOdd("owner", QVariantMap()), Platform::Exception);
    // ... and a handler that returns leaves the key unset and reads the rest.
    {
        ScopedRecordingAssertionHandler handler;
        const auto noParts = readOdd("parts", "not a list");
        ASSERT_TRUE(noParts);
        EXPECT_TRUE(noParts->parts.isEmpty());
        const auto noOwner = readOdd("owner", QVariantMap());
        ASSERT_TRUE(noOwner);
        EXPECT_FALSE(noOwner->owner);
        ASSERT_EQ(handler.messages().size(), 2);
        EXPECT_TRUE(handler.messages()[0].startsWith("plistArray should be an instance inheriting from NSArray"))
            << handler.messages()[0].toStdString();
        EXPECT_TRUE(handler.messages()[1].startsWith("globalIDHexString should be an instance inheriting from NSString"))
            << handler.messages()[1].toStdString();
    }
    // A list where the name's string belongs raises whatever the handler does.
    {
        ScopedRecordingAssertionHandler handler;
        EXPECT_EQ(reasonOf([&] { readOdd("name", QVariantList()); }),
                  "expected plist entry of class NSString, found QVariantList");
    }
    // A number that does not parse reads as 0.
    const auto uncounted = readOdd("n", "many");
    ASSERT_TRUE(uncounted);
    EXPECT_EQ(uncounted->count, 0);

    // A reference to an id with no record is nothing, not an error.
    const auto t = std::dynamic_pointer_cast<ArchiveTestThing>(NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(
        archiveWith({{id, QVariantMap{{"isa", "ArchiveTestSubThing"}, {"parts", QVariantList{"0B00"}}}}}, id)));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->parts.isEmpty());

    // A chain deeper than the unarchiver allows is refused; one within the limit is read.
    auto chainOf = [](int depth) {
        QVariantMap chain;
        for (int i = 0; i < depth; ++i)
            chain.insert(QString::number(i).rightJustified(24, u'0'),
                         QVariantMap{{"isa", "ArchiveTestSubThing"},
                                     {"parts", QVariantList{QString::number(i + 1).rightJustified(24, u'0')}}});
        return archiveWith(chain, QString(24, u'0'));
    };
    EXPECT_THROW(NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(chainOf(300)), Platform::Exception);
    NorvObjectPtr deep = NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(chainOf(250));
    int length = 0;
    for (auto node = std::dynamic_pointer_cast<ArchiveTestThing>(deep); node; ++length)
        node = node->parts.isEmpty() ? nullptr : asThing(node->parts.first());
    EXPECT_EQ(length, 250);
}

TEST(NorvArchiveBinding, ListsPerClassAndMask)
{
    const NorvClass& thingClass = ArchiveTestThing::staticNorvClass();
    const NorvClass& subClass = ArchiveTestSubThing::staticNorvClass();
    EXPECT_TRUE(_archiveBindingsForClassAndArchiveMask(NorvObject::staticNorvClass(), 0).empty());
    EXPECT_FALSE(NorvObject::hasUserKeys(NorvObject::staticNorvClass()));
    EXPECT_TRUE(NorvObject::hasUserKeys(subClass));
    for (int mask = 0; mask < 8; ++mask) {
        const auto& own = _archiveBindingsForClassAndArchiveMask(thingClass, mask);
        const auto& sub = _archiveBindingsForClassAndArchiveMask(subClass, mask);
        ASSERT_EQ(own.size(), sub.size()) << mask;
        for (size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(own[i]->key(), sub[i]->key());
            EXPECT_EQ(&sub[i]->targetClass(), &subClass); // re-made for the subclass
        }
    }
    const auto& attributes = _archiveBindingsForClassAndArchiveMask(thingClass, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<NorvConditionalArchivingBinding>(attributes[2])); // tags
    EXPECT_EQ(std::dynamic_pointer_cast<NorvConditionalArchivingBinding>(attributes[2])->shouldArchiveSelector(),
              "shouldArchiveTags");
    EXPECT_FALSE(std::dynamic_pointer_cast<NorvConditionalArchivingBinding>(attributes[0]));
    EXPECT_EQ(attributes[1]->archiveKey(), "n");
    EXPECT_TRUE(std::dynamic_pointer_cast<NorvUnarchivingBinding>(_archiveBindingsForClassAndArchiveMask(thingClass, 4)[0]));

    // A conditional binding whose test answers false, and nil values, write nothing.
    auto t = thing(QString());
    t->tags = QVariantList{"x"};
    t->archiveTags = false;
    const QVariantMap record = NorvPListArchiver::plistArchiveWithRootObject(t).value("objects").toMap().first().toMap();
    EXPECT_FALSE(record.contains("tags"));
    EXPECT_FALSE(record.contains("name"));
    EXPECT_FALSE(record.contains("owner"));
}

TEST(NorvArchiveBinding, SelectorsByValueKindAndMask)
{
    EXPECT_EQ(selectorForArchiveMask(QString("s"), 0), NorvArchiveOp::encodeString);
    EXPECT_EQ(selectorForArchiveMask(QString("s"), 5), NorvArchiveOp::decodeObject);
    EXPECT_EQ(selectorForArchiveMask(QVariantList(), 3), NorvArchiveOp::encodeObjectArray);
    EXPECT_EQ(selectorForArchiveMask(QVariantMap(), 6), NorvArchiveOp::decodeMutablePListDictionary);
    EXPECT_EQ(selectorForArchiveMask(7, 2), NorvArchiveOp::encodeValue);
    EXPECT_EQ(selectorForArchiveMask(NorvObjectVariant(thing("x")), 1), NorvArchiveOp::encodeObject);
    EXPECT_EQ(reasonOf([] { selectorForArchiveMask(QString("s"), 1); }), "Illegal archiving mask: 0x1 passed to QString");
    EXPECT_EQ(reasonOf([] { selectorForArchiveMask(7, 9); }), "Illegal archiving mask: 0x9 passed to int");
    EXPECT_THROW(selectorForArchiveMask(NorvObjectVariant(thing("x")), 4), Platform::Exception);

    // A relationship key holding a string cannot be written: the archive stops with an exception.
    auto t = thing("t");
    t->owner = nullptr;
    t->parts = {QString("not an object")};
    EXPECT_THROW(NorvPListArchiver archiver(t), Platform::Exception);
}

TEST(NorvObject, DescriptionsAndIds)
{
    auto object = NorvObject::create<NorvObject>();
    EXPECT_FALSE(object->globalIDCreateIfNeeded(false));
    EXPECT_TRUE(object->description().startsWith("<NorvObject:0x"));
    // No id yet: the class and the address only.
    EXPECT_TRUE(QRegularExpression("^<NorvObject:0x[0-9a-fA-F]+>$").match(object->description()).hasMatch())
        << object->description().toStdString();
    const NorvGlobalID id = object->globalID();
    EXPECT_EQ(object->globalID(), id); // made once
    EXPECT_TRUE(object->description().endsWith(":" + id.hexString() + ">"));
    EXPECT_TRUE(object->innerLongDescriptionWithIndentLevel(2).startsWith("        NorvObject:0x"));
    EXPECT_EQ(NorvObject::classDescription(ArchiveTestThing::staticNorvClass()), "<ArchiveTestThing>");
    object->_setUnarchivedGlobalIDFromHexString("short");
    EXPECT_FALSE(object->globalIDCreateIfNeeded(false));
    EXPECT_EQ(thing("x")->fallbackClassNameForPListArchive(), "NorvObject");
    EXPECT_EQ(object->fallbackClassNameForPListArchive(), "NorvObject");
}

} // namespace
