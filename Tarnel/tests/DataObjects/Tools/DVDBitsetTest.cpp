#include "DataObjects/Tools/DVDBitset.h"

#include "DataObjects/Tools/DVDToolsArchiving.h"
#include "Runtime/Exception.h"
#include "Runtime/PropertyList.h"
#include "../ModelTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A set with exactly these words and this value beyond them.
std::shared_ptr<DVDBitset> makeSet(std::initializer_list<uint32_t> words, bool infinite)
{
    QByteArray bytes;
    for (uint32_t w : words) {
        const uint32_t stored = infinite ? ~w : w;
        bytes.append(char(stored >> 24)).append(char(stored >> 16)).append(char(stored >> 8)).append(char(stored));
    }
    auto set = DVDBitset::createDVDBitset(0);
    set->setWithNSData(bytes);
    if (infinite)
        set->opNot();
    return set;
}

} // namespace

TEST(DVDBitset, CreationGetAndSet)
{
    auto three = DVDBitset::createDVDBitsetWithBits(3);
    EXPECT_TRUE(three->get(0));
    EXPECT_TRUE(three->get(1));
    EXPECT_FALSE(three->get(2));
    EXPECT_EQ(three->get32BitValue(), 3u);

    auto set = DVDBitset::createDVDBitset();
    EXPECT_EQ(set->dataSize(), 1u);
    set->set(100, false); // already clear beyond the storage: no growth
    EXPECT_EQ(set->dataSize(), 1u);
    set->set(100, true);
    EXPECT_EQ(set->dataSize(), 4u);
    EXPECT_TRUE(set->get(100));
    EXPECT_EQ(set->getLastSetBit(), 100u);

    EXPECT_EQ(DVDBitset::createDVDBitset(33)->dataSize(), 2u);
    EXPECT_EQ(DVDBitset::createDVDBitset(0)->dataSize(), 0u);
    EXPECT_EQ(DVDBitset::createDVDBitset(0)->get32BitValue(), 0u);

    set->toggle(200);
    EXPECT_TRUE(set->get(200));
    EXPECT_EQ(set->dataSize(), 7u);
    set->toggle(200);
    EXPECT_FALSE(set->get(200));
}

TEST(DVDBitset, ComplementAndLastSetBit)
{
    auto set = DVDBitset::createDVDBitset();
    set->opNot();
    EXPECT_TRUE(set->infiniteBitSet());
    EXPECT_TRUE(set->get(1000));
    EXPECT_EQ(set->getLastSetBit(), 32u);

    EXPECT_EQ(DVDBitset::createDVDBitset()->getLastSetBit(), 0u);
    EXPECT_EQ(DVDBitset::createDVDBitsetWithBits(1)->getLastSetBit(), 0u);
    EXPECT_EQ(DVDBitset::createDVDBitsetWithBits(0x80000000u)->getLastSetBit(), 31u);
    EXPECT_EQ(DVDBitset::createDVDBitset(0)->getLastSetBit(), 0u);

    auto untouched = DVDBitset::createDVDBitsetWithBits(5);
    auto complement = untouched->notOp();
    EXPECT_EQ(untouched->get32BitValue(), 5u);
    EXPECT_EQ(complement->get32BitValue(), ~5u);
}

TEST(DVDBitset, CombiningWithInfiniteSets)
{
    auto a = DVDBitset::createDVDBitsetWithBits(0x0F);
    auto infinite = DVDBitset::createDVDBitsetWithBits(0xF0);
    infinite->opNot(); // ~0xF0 in word 0, ones beyond
    a->opOr(infinite.get());
    EXPECT_TRUE(a->infiniteBitSet());
    EXPECT_TRUE(a->get(500));
    EXPECT_EQ(a->get32BitValue(), 0xFFFFFF0Fu | 0x0Fu);

    auto finite = DVDBitset::createDVDBitsetWithBits(0x3);
    a->opAnd(finite.get());
    EXPECT_FALSE(a->infiniteBitSet());
    EXPECT_EQ(a->get32BitValue(), 0x3u);
    for (uint32_t bit : {32u, 63u, 64u, 500u})
        EXPECT_FALSE(a->get(bit)) << bit;

    // XOR with an infinite set inverts the part beyond the argument's storage.
    auto x = DVDBitset::createDVDBitset(96);
    x->set(40, true);
    auto ones = DVDBitset::createDVDBitset(32);
    ones->opNot();
    x->opXor(ones.get());
    EXPECT_TRUE(x->infiniteBitSet());
    EXPECT_FALSE(x->get(40));
    EXPECT_TRUE(x->get(41));
    EXPECT_EQ(x->get32BitValue(), 0xFFFFFFFFu);

    // The functional forms leave the receiver alone.
    auto left = DVDBitset::createDVDBitsetWithBits(0x1);
    auto both = left->orOp(DVDBitset::createDVDBitsetWithBits(0x2).get());
    EXPECT_EQ(left->get32BitValue(), 1u);
    EXPECT_EQ(both->get32BitValue(), 3u);

    // Combining a set with itself.
    auto self = DVDBitset::createDVDBitsetWithBits(0x6);
    self->opXor(self.get());
    EXPECT_EQ(self->get32BitValue(), 0u);
}

TEST(DVDBitset, EqualityComparesContent)
{
    auto one = DVDBitset::createDVDBitsetWithBits(5);
    auto three = DVDBitset::createDVDBitset(96);
    three->set(0, true);
    three->set(2, true);
    EXPECT_TRUE(one->isEqual(three.get()));
    EXPECT_TRUE(three->isEqual(one.get()));
    three->set(70, true);
    EXPECT_FALSE(one->isEqual(three.get()));

    auto infiniteTwo = DVDBitset::createDVDBitsetWithBits(~5u);
    infiniteTwo->opNot(); // word 5, infinite
    infiniteTwo->setSize(64); // grows with ones
    EXPECT_EQ(infiniteTwo->word(1), 0xFFFFFFFFu);
    auto infiniteOne = DVDBitset::createDVDBitsetWithBits(~5u);
    infiniteOne->opNot();
    EXPECT_TRUE(infiniteTwo->isEqual(infiniteOne.get()));

    // Same words, different value beyond: different sets.
    auto same = DVDBitset::createDVDBitsetWithBits(5);
    auto sameInfinite = DVDBitset::createDVDBitsetWithBits(~5u);
    sameInfinite->opNot();
    EXPECT_FALSE(same->isEqual(sameInfinite.get()));

    AssertionCapture capture;
    EXPECT_FALSE(one->isEqual(nullptr));
    one->copyFrom(nullptr);
    one->opAnd(nullptr);
    EXPECT_EQ(one->get32BitValue(), 5u);
    EXPECT_EQ(capture.count(), 3);
}

TEST(DVDBitset, CopyFromFillsBeyondTheSource)
{
    auto source = makeSet({~0x12u}, true);
    auto target = DVDBitset::createDVDBitset(128);
    target->copyFrom(source.get());
    ASSERT_EQ(target->dataSize(), 4u);
    EXPECT_EQ(target->word(0), ~0x12u);
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(target->word(i), 0xFFFFFFFFu);
    EXPECT_TRUE(target->isEqual(source.get()));

    auto clone = source->clone();
    clone->set(0, false);
    EXPECT_TRUE(source->get(0));
}

TEST(DVDBitset, DictionaryFormOfTheProjectFile)
{
    auto infinite = makeSet({1, 0xFFFFFFFFu}, true);
    ASSERT_EQ(infinite->dataSize(), 2u);
    EXPECT_EQ(infinite->word(0), 1u);

    const QVariantMap dictionary = infinite->saveToDictionary();
    EXPECT_EQ(dictionary.value(QStringLiteral("data")).toList(),
              (QVariantList{QStringLiteral("1"), QStringLiteral("-1")}));
    EXPECT_EQ(dictionary.value(QStringLiteral("infinite")), QVariant(QStringLiteral("1")));

    auto back = DVDBitset::createDVDBitset();
    back->loadFromDictionary(dictionary);
    EXPECT_TRUE(back->isEqual(infinite.get()));
    EXPECT_TRUE(back->infiniteBitSet());

    // The stored form survives a binary property list (what the project file is).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bitset.plist"));
    ASSERT_TRUE(Platform::writePropertyListFile(QVariant(dictionary), path, Platform::PropertyListFormat::Binary));
    const std::optional<QVariant> reread = Platform::readPropertyListFile(path);
    ASSERT_TRUE(reread.has_value());
    auto fromFile = DVDBitset::createDVDBitset();
    fromFile->loadFromDictionary(*reread);
    EXPECT_TRUE(fromFile->isEqual(infinite.get()));

    // An independent reader sees the same strings.
    QProcess plistutil;
    plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), path});
    if (plistutil.waitForFinished(10000) && plistutil.exitCode() == 0) {
        const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
        EXPECT_TRUE(xml.contains(QStringLiteral("<string>-1</string>"))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<key>infinite</key>")));
    }
}

TEST(DVDBitset, DictionaryReadingSkipsWhatItCannotUse)
{
    struct Case {
        const char* name;
        QVariant value;
        uint32_t expectedWords;
        uint32_t word0;
        uint32_t word1;
        bool infinite;
    } cases[] = {
        {"not a dictionary", QVariant(QStringLiteral("x")), 1, 0xAu, 0, false},
        {"infinite without data", QVariantMap{{QStringLiteral("infinite"), QStringLiteral("1")}}, 1, 0xFFFFFFFFu, 0, true},
        {"infinite as a number", QVariantMap{{QStringLiteral("infinite"), 1}}, 1, 0, 0, false},
        {"mixed elements",
         QVariantMap{{QStringLiteral("data"), QVariantList{QStringLiteral(" -2"), 7}},
                     {QStringLiteral("infinite"), QStringLiteral("1")}},
         2, 0xFFFFFFFEu, 0xFFFFFFFFu, true},
        {"text after digits", QVariantMap{{QStringLiteral("data"), QVariantList{QStringLiteral("12abc")}}}, 1, 12, 0, false},
        {"beyond 32 bits saturates", QVariantMap{{QStringLiteral("data"), QVariantList{QStringLiteral("99999999999")}}}, 1,
         0x7FFFFFFFu, 0, false},
    };
    for (const Case& c : cases) {
        auto set = DVDBitset::createDVDBitsetWithBits(0xA);
        set->loadFromDictionary(c.value);
        EXPECT_EQ(set->dataSize(), c.expectedWords) << c.name;
        EXPECT_EQ(set->word(0), c.word0) << c.name;
        if (c.expectedWords > 1) {
            EXPECT_EQ(set->word(1), c.word1) << c.name;
        }
        EXPECT_EQ(set->infiniteBitSet(), c.infinite) << c.name;
    }
    // Storage never shrinks.
    auto wide = DVDBitset::createDVDBitset(128);
    wide->loadFromDictionary(QVariantMap{{QStringLiteral("data"), QVariantList{QStringLiteral("1")}}});
    EXPECT_EQ(wide->dataSize(), 4u);
}

TEST(DVDBitset, ByteFormIsBigEndianWords)
{
    auto set = DVDBitset::createDVDBitsetWithBits(0x01020304u);
    EXPECT_EQ(set->getNSData(), QByteArray::fromHex("01020304"));

    auto infinite = DVDBitset::createDVDBitset();
    infinite->opNot();
    infinite->setWithNSData(QByteArray::fromHex("01020304"));
    EXPECT_FALSE(infinite->infiniteBitSet());
    EXPECT_EQ(infinite->dataSize(), 1u);
    EXPECT_EQ(infinite->get32BitValue(), 0x01020304u);

    auto two = DVDBitset::createDVDBitset();
    two->setWithNSData(QByteArray::fromHex("00000001FFFFFFFE"));
    EXPECT_EQ(two->word(0), 1u);
    EXPECT_EQ(two->word(1), 0xFFFFFFFEu);

    // A trailing part of fewer than four bytes is not a word.
    auto ragged = DVDBitset::createDVDBitset();
    ragged->setWithNSData(QByteArray::fromHex("0000000102"));
    EXPECT_EQ(ragged->dataSize(), 2u);
    EXPECT_EQ(ragged->word(0), 1u);
    EXPECT_EQ(ragged->word(1), 0u);
}

TEST(DVDBitset, IteratorWalksStoredBitsOnly)
{
    auto set = DVDBitset::createDVDBitset(64);
    set->setWithNSData(QByteArray::fromHex("0000000580000000"));
    auto it = set->createIterator();
    std::vector<uint32_t> seen;
    EXPECT_TRUE(it->hasMoreSetBits());
    for (uint32_t bit = it->getNextSetBit(); bit != DVDBitsetIterator::kEnd; bit = it->getNextSetBit())
        seen.push_back(bit);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 2, 63}));
    EXPECT_FALSE(it->hasMoreSetBits());
    EXPECT_EQ(it->getNextSetBit(), DVDBitsetIterator::kEnd);
    EXPECT_EQ(it->getFirstSetBit(), 0u);

    auto infinite = DVDBitset::createDVDBitset(32);
    infinite->opNot();
    auto walk = infinite->createIterator();
    uint32_t count = 0;
    while (walk->getNextSetBit() != DVDBitsetIterator::kEnd)
        ++count;
    EXPECT_EQ(count, 32u);

    auto empty = DVDBitset::createDVDBitset(0);
    EXPECT_EQ(empty->createIterator()->getFirstSetBit(), DVDBitsetIterator::kEnd);
    EXPECT_FALSE(empty->createIterator()->hasMoreSetBits());

    // Growing the set while an iterator lives leaves the iterator on the storage it started with.
    auto growing = DVDBitset::createDVDBitsetWithBits(0x2);
    auto live = growing->createIterator();
    growing->set(1000, true);
    EXPECT_EQ(live->getNextSetBit(), 1u);
    EXPECT_EQ(live->getNextSetBit(), DVDBitsetIterator::kEnd);
}

TEST(DVDBitset, DescriptionShowsEveryStoredBit)
{
    auto set = DVDBitset::createDVDBitsetWithBits(0x101);
    const QString text = set->description();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<DVDBitset: 0x")));
    EXPECT_TRUE(text.contains(QStringLiteral(" infinite bit:0, Storage size (32-bit blocks):1, Bits:")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Bits:  10000000 10000000 00000000 00000000"))) << text.toStdString();
}

TEST(DVDBitset, SequentialArchiveRoundTrip)
{
    DVDRegisterToolsArchiveClasses();
    auto set = DVDBitset::createDVDBitset(64);
    set->set(3, true);
    set->set(40, true);
    set->opNot();
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(set.get());
    auto back = std::dynamic_pointer_cast<DVDBitset>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(set.get()));
    EXPECT_EQ(back->dataSize(), 2u);
    EXPECT_TRUE(back->infiniteBitSet());

    // Cut short anywhere, the archive fails cleanly.
    for (qsizetype cut = 0; cut < data.size(); ++cut)
        EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data.left(cut)), Platform::Exception) << cut;
}

TEST(DVDBitset, OldArchiveVersionsReadEmpty)
{
    DVDRegisterToolsArchiveClasses();
    // An archive whose class version is 0 holds no words.
    class OldBitset : public DVDBitset {
    public:
        int32_t archiveClassVersion() const override { return 0; }
    };
    OldBitset old;
    old.set(5, true);
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&old);
    auto back = std::dynamic_pointer_cast<DVDBitset>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dataSize(), 0u);
    EXPECT_FALSE(back->infiniteBitSet());
    EXPECT_EQ(back->get32BitValue(), 0u);
    back->set(7, true); // and it can grow
    EXPECT_TRUE(back->get(7));
}
