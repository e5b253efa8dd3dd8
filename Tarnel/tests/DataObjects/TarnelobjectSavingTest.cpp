// Object dictionaries: the saved layout checked through plistutil, loading back into a fresh tree,
// name collisions under "Sub", damaged stored dictionaries, and the progress of post-processing.
#include "FolderTestSupport.h"
#include "ModelTestSupport.h"
#include "PlistutilSupport.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDPostProcessProgress.h"
#include "DataObjects/DVDSerializeItemdescription.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "Runtime/PropertyList.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <random>

namespace {

const SChoiceList kItems[] = {{5, "Five", "five", 0}, {6, "Six", "six", 0}, {7, "Seven", "seven", 0},
                              {0, nullptr, nullptr, 0}};

// An object that is not a folder, with a property of every landed kind; valued ones hold values
// other than the defaults. Its fixed children: a leaf folder and a leaf.
class KindsHolder : public Tarnelobject {
public:
    int32_t getClassID() const override { return eDVDMenu_CLASSID; }
    static std::shared_ptr<KindsHolder> make(DVDProject* project, Tarnelobject* parent, bool valued,
                                             const QString& leafName = QStringLiteral("Leaf"))
    {
        auto o = std::make_shared<KindsHolder>();
        if (!o->init(project, QStringLiteral("Holder"), parent, true, true, true))
            return nullptr;
        const auto list = DVDConstChoiceList::create(kItems);
        o->addStringInspProperty("Str", "Str", true, valued ? "a \"quoted\"\nline" : "");
        o->addTextInspProperty("Txt", "Txt", valued ? "text" : "");
        o->addFilenameInspProperty("File", "File", valued ? "/a b/c.m2v" : "");
        o->addAttributedStringInspProperty("Styled", "Styled", true, valued ? "Chapter 1" : "");
        o->addSingleChoiceInspProperty("Single", "Single", valued ? 2 : 0, list);
        o->addDynSCInspProperty("Dyn", "Dyn", valued ? 6 : 5, list);
        DVDBitset bits(3);
        bits.set(valued ? 2 : 0, true);
        o->addMultiChoiceInspProperty("Multi", "Multi", std::make_shared<DVDBitset>(bits), list);
        o->addDictionaryProperty("Dict", "Dict", valued ? QVariantMap{{"k", QVariantList{"v", "w"}}} : QVariantMap());
        o->addUIntegerInspProperty("U32", "U32", valued ? 4000000000u : 1u);
        o->addSIntegerInspProperty("S32", "S32", valued ? -7 : 0);
        o->addULIntegerInspProperty("U64", "U64", valued ? 0xFFFFFFFFFFull : 0);
        o->addProperty(kInspectList, DVDProperty::createDVDSLIntegerProperty(o->getID(), 0, true, "S64", "S64",
                                                                             valued ? -(1ll << 40) : 0));
        o->addFloatInspProperty("Flt", "Flt", valued ? 2.5f : 0.f);
        o->addPointInspProperty("Pt", "Pt", valued ? QPointF(3, 4) : QPointF());
        o->addRectInspProperty("Rc", "Rc", valued ? QRectF(1, 2, 30, 40) : QRectF());
        o->addFontProperty("Fnt", "Fnt", valued ? "Serif" : "Sans", valued ? 24.f : 12.f);
        o->addOIDArrayProperty("Ids", "Ids");
        o->addConnectionInspProperty("Jump", "Jump", valued ? 7 : 5, list);
        o->addEditableDurationInspProperty("Len", "Len", valued ? 27000000 : 0);
        if (valued)
            o->addExtendedProperty("Ext", QVariantMap{{"x", 1}}, false, true);
        o->setSize(valued ? 123 : 0, false);

        auto folder = TestFolder::make(project, QStringLiteral("Leaves"), o.get(), eDVDTrack_CLASSID);
        o->createAndAddChildProperty(folder);
        o->createAndAddChildProperty(TestLeaf::make(project, leafName, o.get()));
        if (valued)
            for (int i = 0; i < 2; ++i)
                folder->addCreatedChild(TestLeaf::make(project, QStringLiteral("L%1").arg(i + 1), folder.get(), 7));
        return o;
    }
};

struct SavingTest : ::testing::Test {
    SavingTest()
    {
        registerTestArchiveClasses();
        project = DVDProject::createProject();
    }
    ~SavingTest() override
    {
        for (auto& o : made)
            o->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
    }
    std::shared_ptr<KindsHolder> holder(bool valued, const QString& leafName = QStringLiteral("Leaf"))
    {
        auto o = KindsHolder::make(project.get(), nullptr, valued, leafName);
        made.push_back(o);
        return o;
    }
    // Loads as the project's reader does: names kept, nothing recorded, then post-processed.
    bool load(Tarnelobject& o, const QVariantMap& dict)
    {
        project->setLoading(true);
        const bool ok = o.loadFromDictionary(dict);
        project->setLoading(false);
        o.postProcess(); // saved choice names are resolved here
        return ok;
    }
    std::shared_ptr<DVDProject> project;
    std::vector<std::shared_ptr<Tarnelobject>> made;
};

// Where two saved trees differ, one line each (for failure messages).
void savedFormDifferences(const QVariant& a, const QVariant& b, const QString& at, QStringList& out)
{
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        QStringList keys = ma.keys() + mb.keys();
        keys.removeDuplicates();
        for (const QString& k : keys)
            savedFormDifferences(ma.value(k), mb.value(k), at + "/" + k, out);
    } else if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList &&
               a.toList().size() == b.toList().size()) {
        for (int i = 0; i < a.toList().size(); ++i)
            savedFormDifferences(a.toList()[i], b.toList()[i], at + QStringLiteral("/%1").arg(i), out);
    } else if (a != b) {
        out << QStringLiteral("%1: %2 | %3").arg(at, a.toString(), b.toString()) + " (" + a.typeName() + "/" +
                   (b.typeName() ? b.typeName() : "none") + ")";
    }
}

std::string savedFormDifferences(const QVariant& a, const QVariant& b)
{
    QStringList out;
    savedFormDifferences(a, b, QString(), out);
    return out.join('\n').toStdString();
}

QStringList keysOf(const QVariant& v)
{
    return v.toMap().keys();
}

} // namespace

TEST_F(SavingTest, LayoutThroughPlistutilAndBackIntoAFreshTree)
{
    auto valued = holder(true);
    QVariantMap saved;
    ASSERT_TRUE(valued->saveToDictionary(saved));
    const QVariantMap xml = throughPlistutil(saved);

    // An object with extended entries and children; a folder with children; a folder and a leaf
    // without either.
    EXPECT_EQ(keysOf(xml), (QStringList{"Class", "Extended", "Name", "Properties", "Sub"}));
    EXPECT_EQ(xml["Class"], "Menu");
    EXPECT_EQ(xml["Name"], "Holder");
    EXPECT_EQ(keysOf(xml["Sub"]), (QStringList{"Leaf", "Leaves"}));
    const QVariantMap leaves = xml["Sub"].toMap()["Leaves"].toMap();
    EXPECT_EQ(keysOf(leaves), (QStringList{"Children", "Class", "Name", "Properties"}));
    EXPECT_EQ(leaves["Class"], "BasisobjectArray");
    ASSERT_EQ(leaves["Children"].toList().size(), 2);
    EXPECT_EQ(keysOf(leaves["Children"].toList()[1]), (QStringList{"Class", "Name", "Properties"}));
    EXPECT_EQ(leaves["Children"].toList()[1].toMap()["Name"], "L2");
    EXPECT_EQ(keysOf(xml["Sub"].toMap()["Leaf"]), (QStringList{"Class", "Name", "Properties"}));
    EXPECT_EQ(xml["Properties"].toMap()["Name"], "\"Holder\""); // texts are saved quoted
    EXPECT_FALSE(xml["Properties"].toMap().contains("Ids")); // the id array writes nothing
    for (const char* key : {"Str", "Txt", "File", "Styled", "Single", "Dyn", "Multi", "Dict", "U32", "S32", "U64",
                            "S64", "Flt", "Pt", "Rc", "Fnt", "Jump", "Len", "Size", "Duration", "SelectedState"})
        EXPECT_TRUE(xml["Properties"].toMap().contains(key)) << key;

    auto empty = holder(false);
    const QVariantMap emptyXml = throughPlistutil(empty->saveToDictionary());
    EXPECT_EQ(keysOf(emptyXml["Sub"].toMap()["Leaves"]), (QStringList{"Class", "Name", "Properties"}));
    EXPECT_FALSE(emptyXml.contains("Extended"));

    // Every kind, the extended entry and the folder's children come back unchanged.
    auto fresh = holder(false);
    ASSERT_NE(fresh->saveToDictionary(), saved);
    AssertionCapture log;
    EXPECT_TRUE(load(*fresh, xml)) << log.lines().join('\n').toStdString();
    EXPECT_EQ(fresh->saveToDictionary(), saved) << savedFormDifferences(fresh->saveToDictionary(), saved);
    EXPECT_EQ(log.count(), 0);
    const Tarnelobject* folder = fresh->getChildObj(0);
    ASSERT_EQ(folder->getNumChildren(), 2u);
    EXPECT_EQ(folder->getChildObj(1)->getName(), "L2");
    EXPECT_EQ(folder->getChildProperty(1)->getNSStringValue(), "L2");
}

TEST_F(SavingTest, ChildrenOfOneObjectNeverShareASavedName)
{
    // A second fixed child of the same name is numbered, so both are saved and found again.
    auto o = holder(true, QStringLiteral("Leaves"));
    EXPECT_EQ(o->getChildObj(1)->getName(), "Leaves 2");
    QVariantMap saved;
    EXPECT_TRUE(o->saveToDictionary(saved));
    EXPECT_EQ(keysOf(saved["Sub"]), (QStringList{"Leaves", "Leaves 2"}));

    // A rename that still collides fails the save and names the object and the child.
    o->getChildObj(1)->getProperty(Tarnelobject::kInspectList, o->getChildObj(1)->getNameId())->setNSStringValue("Leaves");
    AssertionCapture log;
    QVariantMap clash;
    EXPECT_FALSE(o->saveToDictionary(clash));
    EXPECT_TRUE(log.mentions("Holder")) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.mentions("two children named \"Leaves\""));
    // The first child's data is the one kept.
    EXPECT_EQ(clash["Sub"].toMap()["Leaves"].toMap()["Class"], "BasisobjectArray");
}

TEST_F(SavingTest, DamagedStructureIsSkippedAndLogged)
{
    const QVariantMap saved = holder(true)->saveToDictionary();
    struct Case {
        const char* what;
        std::function<void(QVariantMap&)> damage;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"properties not a dictionary", [](QVariantMap& d) { d["Properties"] = "x"; }, "Properties"},
        {"extended not a dictionary", [](QVariantMap& d) { d["Extended"] = QVariantList{1}; }, "Extended"},
        {"sub not a dictionary", [](QVariantMap& d) { d["Sub"] = 5; }, "Sub"},
        {"children not an array",
         [](QVariantMap& d) {
             QVariantMap sub = d["Sub"].toMap(), leaves = sub["Leaves"].toMap();
             leaves["Children"] = QVariantMap{{"a", 1}};
             sub["Leaves"] = leaves;
             d["Sub"] = sub;
         },
         "Children"},
        {"child not a dictionary",
         [](QVariantMap& d) {
             QVariantMap sub = d["Sub"].toMap(), leaves = sub["Leaves"].toMap();
             leaves["Children"] = QVariantList{"x", leaves["Children"].toList()[0]};
             sub["Leaves"] = leaves;
             d["Sub"] = sub;
         },
         "Children/0"},
    };
    for (const Case& c : cases) {
        QVariantMap damaged = saved;
        c.damage(damaged);
        auto fresh = holder(false);
        AssertionCapture log;
        EXPECT_FALSE(load(*fresh, damaged)) << c.what;
        EXPECT_TRUE(log.mentions(QStringLiteral("key \"%1\"").arg(c.key))) << c.what << "\n"
                                                                          << log.lines().join('\n').toStdString();
    }
}

namespace {

// A path to a value inside a saved tree: map keys and list indexes.
using Path = std::vector<QVariant>;

QVariant savedFormValueAt(const QVariant& root, const Path& path, size_t from = 0)
{
    if (from == path.size())
        return root;
    const QVariant& step = path[from];
    const QVariant next = step.typeId() == QMetaType::Int ? root.toList().value(step.toInt())
                                                          : root.toMap().value(step.toString());
    return savedFormValueAt(next, path, from + 1);
}

// Sets (or, with an invalid value, removes) the value at path.
QVariant withValueAt(const QVariant& root, const Path& path, const QVariant& value, size_t from = 0)
{
    const QVariant& step = path[from];
    const bool last = from + 1 == path.size();
    if (step.typeId() == QMetaType::Int) {
        QVariantList list = root.toList();
        list[step.toInt()] = last ? value : withValueAt(list[step.toInt()], path, value, from + 1);
        return list;
    }
    QVariantMap map = root.toMap();
    if (last && !value.isValid())
        map.remove(step.toString());
    else
        map[step.toString()] = last ? value : withValueAt(map[step.toString()], path, value, from + 1);
    return map;
}

// The paths of every "Properties" dictionary in a saved tree.
void propertiesPaths(const QVariant& node, Path at, std::vector<Path>& out)
{
    const QVariantMap map = node.toMap();
    Path p = at;
    p.push_back(QStringLiteral("Properties"));
    out.push_back(p);
    const QVariantMap sub = map.value("Sub").toMap();
    for (auto it = sub.cbegin(); it != sub.cend(); ++it) {
        Path s = at;
        s.push_back(QStringLiteral("Sub"));
        s.push_back(it.key());
        propertiesPaths(it.value(), s, out);
    }
    const QVariantList children = map.value("Children").toList();
    for (int i = 0; i < children.size(); ++i) {
        Path s = at;
        s.push_back(QStringLiteral("Children"));
        s.push_back(i);
        propertiesPaths(children[i], s, out);
    }
}

QVariant deeplyNested(int depth)
{
    QVariant v = QStringLiteral("bottom");
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

} // namespace

TEST_F(SavingTest, RandomlyDamagedPropertiesKeepTheDefaults)
{
    const QVariantMap saved = throughPlistutil(holder(true)->saveToDictionary());
    // What a fresh tree holds once the leaf folder has its two children (the defaults of the rest).
    std::vector<Path> paths;
    propertiesPaths(saved, {}, paths);
    const std::vector<QVariant> wrongTypes = {QVariant(qlonglong(42)), QVariant(true), QVariant(QVariantList{"x"}),
                                              QVariant(QVariantMap{{"y", 1}}), QVariant(QByteArray("\x01\x02")),
                                              QVariant(QStringLiteral("not a value"))};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        const Path props = paths[rng() % paths.size()];
        const QStringList keys = savedFormValueAt(saved, props).toMap().keys();
        ASSERT_FALSE(keys.isEmpty());
        const QString key = keys[int(rng() % keys.size())];
        Path path = props;
        path.push_back(key);
        const QVariant original = savedFormValueAt(saved, path);

        QVariant replacement;
        bool unknownKey = false;
        switch (rng() % 4) {
        case 0: // wrong type (text is a wrong type only for a value that is not text)
            do
                replacement = wrongTypes[rng() % wrongTypes.size()];
            while (replacement.typeId() == original.typeId() ||
                   (replacement.typeId() == QMetaType::QString && original.typeId() != QMetaType::QVariantMap &&
                    original.typeId() != QMetaType::QByteArray));
            break;
        case 1: // missing
            break;
        case 2: // very deep
            replacement = deeplyNested(5000);
            break;
        default: // an unknown key beside the real one
            unknownKey = true;
            path.back() = QStringLiteral("NoSuchKey%1").arg(seed);
            replacement = wrongTypes[rng() % wrongTypes.size()];
        }
        const QVariantMap damaged = withValueAt(saved, path, replacement).toMap();

        // Expected: the saved tree, with the default of a fresh object at the damaged key.
        auto reference = holder(false);
        ASSERT_TRUE(load(*reference, withValueAt(saved, path, QVariant()).toMap()) || !unknownKey);
        auto fresh = holder(false);
        AssertionCapture log;
        load(*fresh, damaged);
        // The object is named as it stands: by its default name when the name itself was damaged.
        const QString name = path.back() == "Name" ? QString()
                                                   : savedFormValueAt(saved, Path(props.begin(), props.end() - 1)).toMap().value("Name").toString();
        EXPECT_TRUE((name.isNull() || log.mentions(QStringLiteral("\"%1\"").arg(name))) &&
                    log.mentions(QStringLiteral("key \"%1\"").arg(path.back().toString())))
            << "seed " << seed << " key " << path.back().toString().toStdString() << "\n"
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(fresh->saveToDictionary(), reference->saveToDictionary())
            << "seed " << seed << " key " << key.toStdString() << "\n"
            << savedFormDifferences(fresh->saveToDictionary(), reference->saveToDictionary());
    }
}

TEST_F(SavingTest, ImportersMakeOnlyTheClassAFolderHolds)
{
    auto o = holder(false);
    auto* folder = static_cast<TestFolder*>(o->getChildObj(0));
    AssertionCapture log;
    EXPECT_EQ(folder->createChildOfClass("Menu", "x"), nullptr);
    EXPECT_EQ(folder->createChildOfClass("NoSuchClass"), nullptr);
    EXPECT_TRUE(log.mentions("\"NoSuchClass\""));
    auto leaf = folder->createChildOfClass("Track", "T");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getName(), "T");
    leaf->deleteRecursive();

    QString error;
    // A file that can't be written or read is refused, and nothing is built.
    const uint32_t before = folder->getNumChildren();
    EXPECT_FALSE(o->saveItemDescriptionTo("/dev/null/x.item", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_EQ(folder->loadItemDescriptionFrom("/dev/null/x.item", &error), nullptr);
    EXPECT_EQ(error, DVDSerializeItemdescription::cannotBeReadText("/dev/null/x.item"));
    EXPECT_EQ(folder->getNumChildren(), before);
    EXPECT_FALSE(o->saveItemDescriptionTo(QString()));
}

// ---- Post-processing progress ----

namespace {

struct ProgressLog : OZRAppProgressReporter {
    bool setProgress(uint32_t v) override
    {
        values.push_back(v);
        return v != cancelAt;
    }
    bool setProgressText2(const QString& t) override
    {
        texts.push_back(t);
        return true;
    }
    std::vector<uint32_t> values;
    std::vector<QString> texts;
    uint32_t cancelAt = 0xFFFFFFFF;
};

struct Seen {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    int leaves = 0;
};

class CountingLeaf : public Tarnelobject {
public:
    Seen* seen = nullptr;
    bool postProcess() override
    {
        ++seen->leaves;
        return Tarnelobject::postProcess();
    }
};

class ClassFolder : public TarnelobjectArray {
public:
    int32_t classID = 0;
    Seen* seen = nullptr;
    int32_t getClassID() const override { return classID; }
    bool postProcess() override
    {
        auto* disk = dynamic_cast<DVDPostProcessProgressP*>(getDVDDisk());
        seen->ranges.push_back({disk->getMinProgress(), disk->getMaxProgress()});
        return TarnelobjectArray::postProcess();
    }
};

class TestDisk : public Tarnelobject, public DVDPostProcessProgressP {
public:
    int32_t getClassID() const override { return eDVDDisk_CLASSID; }
};

} // namespace

TEST_F(SavingTest, PostProcessingSharesTheLastFifthAmongTheContentFolders)
{
    OZR::start();
    auto reporter = std::make_shared<ProgressLog>();
    OZR::theContext()->progressReporter()->setAppProgressReporter(reporter);
    Seen seen;
    auto disk = std::make_shared<TestDisk>();
    ASSERT_TRUE(disk->init(project.get(), "Disc", nullptr, false, false, false));
    made.push_back(disk);
    project->setDVDDisk(disk);
    // Assets, languages, scripts, menus, tracks, slideshows, then another child.
    const std::pair<int32_t, int> folders[] = {{eDVDAssetFolder_CLASSID, 10},   {eDVDLanguageFolder_CLASSID, 1},
                                               {eDVDScriptFolder_CLASSID, 2},   {eDVDMenuContainer_CLASSID, 3},
                                               {eDVDTrackFolder_CLASSID, 5},    {eDVDSlideShowFolder_CLASSID, 0},
                                               {eTarnelobjectArray_CLASSID, 1}};
    for (auto [classID, count] : folders) {
        auto f = std::make_shared<ClassFolder>();
        f->classID = classID;
        f->seen = &seen;
        ASSERT_TRUE(f->init(project.get(), QStringLiteral("F%1").arg(classID), disk.get(), eDVDTrack_CLASSID, "Leaf",
                            false, false));
        disk->createAndAddChildProperty(f);
        for (int i = 0; i < count; ++i) {
            auto leaf = std::make_shared<CountingLeaf>();
            leaf->seen = &seen;
            ASSERT_TRUE(leaf->init(project.get(), QStringLiteral("L%1").arg(i), f.get(), true, false, false));
            f->insertCreatedChild(leaf, Tarnelobject::kNotFound);
        }
    }

    EXPECT_TRUE(disk->postProcess());
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{800, 900}, {900, 900}, {900, 920}, {920, 950},
                                                                 {950, 1000}, {1000, 1000}, {1000, 1000}};
    EXPECT_EQ(seen.ranges, expected);
    EXPECT_EQ(seen.leaves, 22);
    const std::vector<uint32_t> values = {810, 820, 830, 840, 850, 860, 870, 880, 890, 900, // assets
                                          910, 920, 930, 940, 950, 960, 970, 980, 990, 1000};
    EXPECT_EQ(reporter->values, values);
    ASSERT_EQ(reporter->texts.size(), 2u);
    EXPECT_FALSE(disk->isPostProcessCancelled());

    // Cancelling while the track folder reports stops that folder only.
    reporter->values.clear();
    reporter->cancelAt = 970;
    seen = {};
    EXPECT_TRUE(disk->postProcess());
    EXPECT_TRUE(disk->isPostProcessCancelled());
    EXPECT_EQ(seen.leaves, 22 - 3);
    EXPECT_EQ(reporter->values.back(), 970u);
    EXPECT_EQ(seen.ranges.size(), 7u); // the disc went on with its later children
    project->setDVDDisk(nullptr);
    OZR::stop();
}
