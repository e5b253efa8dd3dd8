// The versioned tree builder: a saved disc record built back into a new tree, converters around
// every object, progress bands, cancelling, and records that are damaged or hostile.
#include "BuilderTestSupport.h"
#include "DataObjects/Serialize/Converters/DVDVersionConverters.h"
#include "DataObjects/Serialize/Converters/DVDAccumulatingConverter.h"
#include "DataObjects/Serialize/Converters/DVDDepthFirstIterator.h"
#include "DataObjects/Serialize/DVDDataObjectBuilderFactory.h"
#include "ModelTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct SourceProject {
    SourceProject()
    {
        project = DVDProject::createProject();
        disk = BDisc::make(project.get(), "SOURCE");
        project->setDVDDisk(disk);
        for (const char* f : {"Tracks", "Menus"})
            for (int i = 0; i < 3; ++i) {
                const DVDOID id = disk->folder(f)->addChild(nullptr);
                auto* item = static_cast<BItem*>(project->getObjectByID(id));
                item->setName(QStringLiteral("%1 %2").arg(QString::fromLatin1(f)).arg(i + 1));
                static_cast<DVDUIntegerProperty*>(item->getPropertyByNameNS(0, "Volume"))->setValue(uint32_t(100 + i));
            }
        disk->addExtendedProperty("Layout", {{"Zoom", 2}}, false, true);
        auto sub = disk->assets()->createSubFolder("Clips");
        disk->assets()->addCreatedChild(sub);
        record = disk->saveToDictionary();
    }
    ~SourceProject() { Platform::EndOfTurnQueue::instance().drain(); }
    std::shared_ptr<DVDProject> project;
    std::shared_ptr<BDisc> disk;
    QVariantMap record;
};

// Records what it sees; replaces "Volume" of the objects it handles.
class CountingConverter : public DVDDataObjectConverting {
public:
    CountingConverter(QStringList* log, QString name, int32_t classID) : m_log(log), m_name(std::move(name)), m_class(classID) {}
    bool handlesObject(Tarnelobject* o) override { return o->getClassID() == m_class; }
    QVariant preApplyProperties(Tarnelobject* o, const QVariant& props) override
    {
        *m_log << QStringLiteral("%1 pre %2 %3").arg(m_name, o->getName(), props.isValid() ? "props" : "null");
        QVariantMap m = props.toMap();
        if (props.isValid())
            m.insert("Volume", QString::number(m.value("Volume").toString().toInt() + 1));
        return props.isValid() ? QVariant(m) : props;
    }
    void postApplyProperties(Tarnelobject* o) override { *m_log << QStringLiteral("%1 post %2").arg(m_name, o->getName()); }
    void preBuild() override { *m_log << m_name + " preBuild"; }
    void postBuild() override { *m_log << m_name + " postBuild"; }

private:
    QStringList* m_log;
    QString m_name;
    int32_t m_class;
};

} // namespace

TEST(DVDDataObjectBuilderFactory, BuilderAndConvertersByVersion)
{
    struct Case {
        uint32_t version;
        size_t converters;
    };
    const Case cases[] = {{0, 14}, {200, 14}, {201, 11}, {202, 1}, {203, 0}, {204, 0}};
    for (const Case& c : cases) {
        auto builder = DVDDataObjectBuilderFactory::createBuilderWithVersion(c.version);
        EXPECT_EQ(builder->version(), c.version);
        EXPECT_TRUE(builder->missingConverters().isEmpty()) << c.version;
        EXPECT_EQ(builder->numberOfConverters(), c.converters) << c.version;
    }
    EXPECT_FALSE(DVDDataObject201TreeBuilder::converterNames().contains("DVDMenuToMultipleAudio_Converter"));
    EXPECT_EQ(DVDDataObject200TreeBuilder::converterNames().last(), "DVDVideoTitleSet_InitialAllocation");

    // The registered converters are taken in the fixed order; a missing one is named.
    auto builder = DVDDataObjectBuilderFactory::createBuilderWithVersion(201);
    const QStringList names = DVDDataObject201TreeBuilder::converterNames();
    ASSERT_EQ(builder->numberOfConverters(), size_t(names.size()));
    for (size_t i = 0; i < builder->numberOfConverters(); ++i) {
        const auto expected = DVDDataObjectConverterRegistry::make(names[qsizetype(i)]);
        EXPECT_EQ(typeid(*builder->converterAt(i)), typeid(*expected)) << names[qsizetype(i)].toStdString();
    }
    QStringList log;
    DVDDataObjectConverterRegistry::unregisterConverter("DVD1440x1080i_4x3Correction");
    EXPECT_EQ(DVDDataObjectBuilderFactory::createBuilderWithVersion(202)->missingConverters(),
              QStringList{"DVD1440x1080i_4x3Correction"});
    DVDDataObjectConverterRegistry::registerConverter("DVD1440x1080i_4x3Correction", [&] {
        return std::make_unique<CountingConverter>(&log, "fix", eDVDTrack_CLASSID);
    });
    builder = DVDDataObjectBuilderFactory::createBuilderWithVersion(202);
    EXPECT_TRUE(builder->missingConverters().isEmpty());
    ASSERT_EQ(builder->numberOfConverters(), 1u);
    EXPECT_NE(dynamic_cast<CountingConverter*>(builder->converterAt(0)), nullptr);
    DVDDataObjectConverterRegistry::registerConverter("DVD1440x1080i_4x3Correction",
                                                      [] { return std::make_unique<DVD1440x1080i_4x3Correction>(); });
}

TEST(DVDDataObjectTreeBuilder, RebuildsASavedDiscExactly)
{
    BuilderDiscScope scope;
    SourceProject source;
    auto project = DVDProject::createProject();
    project->setLoading(true);
    DVDDataObjectTreeBuilder builder(203);
    auto disk = builder.buildIntoProject(source.record, project.get());
    project->setLoading(false);
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(builder.isCanceled());
    EXPECT_EQ(savedText(disk->saveToDictionary()), savedText(source.record));
    // New ids from the new project's dispatcher.
    auto* tracks = static_cast<BDisc*>(disk.get())->folder("Tracks");
    ASSERT_EQ(tracks->getNumChildren(), 3u);
    EXPECT_EQ(DVDOIDProjectPart(tracks->getChildObj(0)->getID()), DVDOIDProjectPart(project->getID()));
    EXPECT_NE(DVDOIDProjectPart(tracks->getChildObj(0)->getID()), DVDOIDProjectPart(source.disk->getID()));
    EXPECT_EQ(static_cast<BItem*>(tracks->getChildObj(2))->volume(), 102u);
    disk->deleteRecursive();
}

TEST(DVDDataObjectTreeBuilder, ConvertersSeeEveryHandledObjectInOrder)
{
    BuilderDiscScope scope;
    SourceProject source;
    // Menu 2's record loses its fixed child "Notes": the child is still visited, with no record.
    QVariantMap record = source.record;
    QVariantMap sub = record["Sub"].toMap();
    QVariantMap menus = sub["Menus"].toMap();
    QVariantList children = menus["Children"].toList();
    QVariantMap menu2 = children[1].toMap();
    QVariantMap menu2Sub = menu2["Sub"].toMap();
    menu2Sub.remove("Notes");
    menu2["Sub"] = menu2Sub;
    children[1] = menu2;
    menus["Children"] = children;
    sub["Menus"] = menus;
    record["Sub"] = sub;

    QStringList log;
    auto project = DVDProject::createProject();
    DVDDataObjectTreeBuilder builder(203);
    builder._addConverterDelegate(std::make_unique<CountingConverter>(&log, "A", eDVDMenu_CLASSID));
    builder._addConverterDelegate(std::make_unique<CountingConverter>(&log, "B", eTarnelobject_CLASSID));
    builder.preBuild();
    auto disk = builder.buildIntoProject(record, project.get());
    builder.postBuild();
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(log.first(), "A preBuild");
    EXPECT_EQ(log.last(), "B postBuild");
    // Before its properties a new child still has the folder's default name.
    EXPECT_EQ(log.filter("A pre ").size(), 3);
    EXPECT_EQ(log.filter("A pre Item").size(), 3);
    EXPECT_TRUE(log.contains("A post Menus 1"));
    EXPECT_TRUE(log.contains("B pre Notes null")); // Menu 2's notes, without a record
    EXPECT_LT(log.indexOf(QRegularExpression("^A pre .* props$")), log.indexOf("A post Menus 1"));
    // The converter's replacement was applied; other classes were left alone.
    auto* d = static_cast<BDisc*>(disk.get());
    EXPECT_EQ(static_cast<BItem*>(d->folder("Menus")->getChildObj(0))->volume(), 101u);
    EXPECT_EQ(static_cast<BItem*>(d->folder("Tracks")->getChildObj(0))->volume(), 100u);
    disk->deleteRecursive();
}

TEST(DVDDataObjectTreeBuilder, ProgressBandsAndCancel)
{
    BuilderDiscScope scope;
    SourceProject source;
    {
        ProgressScope dialog;
        auto project = DVDProject::createProject();
        DVDDataObjectTreeBuilder builder(203);
        auto disk = builder.buildIntoProject(source.record, project.get());
        // The asset folder gets 0-200 (one child), then seven fixed children 85 each; a folder
        // of three reports thousandths of its band (84.999 of 85 after the third).
        const std::vector<uint32_t> expected{0,   0,   200, 200, 228, 256, 284, 285, 370,
                                             398, 426, 454, 455, 540, 625, 710, 795, 800};
        EXPECT_EQ(dialog.progress->values, expected);
        EXPECT_EQ(dialog.progress->texts.value(0), "Loading project");
        EXPECT_TRUE(dialog.progress->texts.contains("Loading assets"));
        EXPECT_TRUE(dialog.progress->texts.contains("Loading menus"));
        disk->deleteRecursive();
    }
    {
        // Cancel at the second track: the assets and two tracks are built, nothing after.
        ProgressScope dialog;
        dialog.progress->cancelAt = 6;
        auto project = DVDProject::createProject();
        DVDDataObjectTreeBuilder builder(203);
        auto disk = builder.buildIntoProject(source.record, project.get());
        EXPECT_TRUE(builder.isCanceled());
        auto* d = static_cast<BDisc*>(disk.get());
        EXPECT_EQ(d->assets()->getNumChildren(), 1u);
        EXPECT_EQ(d->folder("Tracks")->getNumChildren(), 2u);
        EXPECT_EQ(d->folder("Menus")->getNumChildren(), 0u);
        EXPECT_EQ(dialog.progress->values.back(), 256u);
        disk->deleteRecursive();
    }
}

TEST(DVDDataObjectTreeBuilder, DamagedRecordsLeaveDefaults)
{
    BuilderDiscScope scope;
    SourceProject source;
    QVariantMap record = source.record;
    QVariantMap sub = record["Sub"].toMap();
    // Tracks: a string among the dictionaries, and a record whose "Class" names another class.
    QVariantMap tracks = sub["Tracks"].toMap();
    QVariantList list = tracks["Children"].toList();
    QVariantMap foreign = list[0].toMap();
    foreign["Class"] = "Menu";
    list[0] = foreign;
    list.insert(1, QStringLiteral("not a record"));
    tracks["Children"] = list;
    sub["Tracks"] = tracks;
    // Assets: no file type, an unknown type, a lower-case sub-folder class, then a good asset.
    QVariantMap assets = sub["Assets"].toMap();
    assets["Children"] = QVariantList{QVariantMap{{"Class", "VideoAsset"}, {"Name", "a"}},
                                      QVariantMap{{"Class", "VideoAsset"}, {"Name", "b"}, {"AssetFileType", "XYZ"}},
                                      QVariantMap{{"Class", "assetfolder"}, {"Name", "Sub"}},
                                      QVariantMap{{"Class", "VideoAsset"}, {"Name", "c"}, {"AssetFileType", "MPEG"}}};
    sub["Assets"] = assets;
    // Register: six stored cells for four, with a changed cell size.
    QVariantMap reg = sub["Register"].toMap();
    QVariantList cells;
    for (int i = 0; i < 6; ++i)
        cells << QVariantMap{{"Properties", QVariantMap{{"Name", QStringLiteral("Stored %1").arg(i)}, {"Volume", "7"}}}};
    reg["SubArr"] = cells;
    reg.remove("Sub");
    QVariantMap regProps = reg["Properties"].toMap();
    regProps["CellSize"] = "8";
    reg["Properties"] = regProps;
    sub["Register"] = reg;
    // Menus: "Sub" of the wrong type, "Properties" of the wrong type.
    QVariantMap menus = sub["Menus"].toMap();
    menus["Properties"] = QVariantList{1, 2};
    sub["Menus"] = menus;
    record["Sub"] = sub;

    auto project = DVDProject::createProject();
    project->setLoading(true);
    DVDDataObjectTreeBuilder builder(203);
    auto disk = builder.buildIntoProject(record, project.get());
    project->setLoading(false);
    auto* d = static_cast<BDisc*>(disk.get());
    // The folder decides the class; the string is skipped.
    ASSERT_EQ(d->folder("Tracks")->getNumChildren(), 3u);
    EXPECT_EQ(d->folder("Tracks")->getChildObj(0)->getClassID(), eDVDTrack_CLASSID);
    EXPECT_EQ(d->folder("Tracks")->getChildObj(1)->getName(), "Tracks 2");
    ASSERT_EQ(d->assets()->getNumChildren(), 2u);
    EXPECT_NE(dynamic_cast<BAssetFolder*>(d->assets()->getChildObj(0)), nullptr);
    EXPECT_EQ(d->assets()->getChildObj(1)->getName(), "c");
    ASSERT_EQ(d->reg()->getNumChildren(), 4u);
    EXPECT_EQ(d->reg()->getChildObj(3)->getName(), "Stored 3");
    EXPECT_EQ(d->reg()->getChildProperty(3)->getNSStringValue(), "Stored 3");
    EXPECT_EQ(d->reg()->cellSizeChanges, 1);
    EXPECT_EQ(d->folder("Menus")->getNumChildren(), 3u);
    disk->deleteRecursive();
}

TEST(DVDDataObjectTreeBuilder, HostileNestingIsCut)
{
    BuilderDiscScope scope;
    SourceProject source;
    // Sub-folders nested far deeper than any project: the build stops following them.
    QVariantMap inner{{"Class", "AssetFolder"}, {"Name", "deep"}};
    for (int i = 0; i < 5000; ++i)
        inner = QVariantMap{{"Class", "AssetFolder"}, {"Name", "deep"}, {"Children", QVariantList{inner}}};
    QVariantMap record = source.record;
    QVariantMap sub = record["Sub"].toMap();
    QVariantMap assets = sub["Assets"].toMap();
    assets["Children"] = QVariantList{inner};
    sub["Assets"] = assets;
    record["Sub"] = sub;
    auto project = DVDProject::createProject();
    DVDDataObjectTreeBuilder builder(203);
    auto disk = builder.buildIntoProject(record, project.get());
    ASSERT_NE(disk, nullptr);
    int depth = 0;
    for (Tarnelobject* o = static_cast<BDisc*>(disk.get())->assets(); o && o->getNumChildren(); o = o->getChildObj(0))
        ++depth;
    EXPECT_LE(depth, Tarnelobject::kMaxStoredTreeDepth);
    EXPECT_EQ(static_cast<BDisc*>(disk.get())->folder("Tracks")->getNumChildren(), 3u); // the rest is built
    disk->deleteRecursive();
}

TEST(DVDDataObjectTreeBuilder, AccumulatedCallsRunAfterTheBuildInOrder)
{
    BuilderDiscScope scope;
    SourceProject source;
    struct Deferred : DVDAccumulatingConverter {
        QStringList* log;
        bool handlesObject(Tarnelobject* o) override { return o->getClassID() == eDVDTrack_CLASSID; }
        QVariant preApplyProperties(Tarnelobject*, const QVariant& p) override { return p; }
        void postApplyProperties(Tarnelobject* o) override
        {
            *log << "seen " + o->getName();
            accumulateActionForObject(o, [this](Tarnelobject& t) {
                // The whole tree exists by now.
                *log << QStringLiteral("run %1 of %2").arg(t.getName()).arg(t.getParent()->getNumChildren());
            });
        }
    };
    QStringList log;
    auto deferred = std::make_unique<Deferred>();
    deferred->log = &log;
    auto project = DVDProject::createProject();
    DVDDataObjectTreeBuilder builder(203);
    builder._addConverterDelegate(std::move(deferred));
    builder.preBuild();
    auto disk = builder.buildIntoProject(source.record, project.get());
    builder.postBuild();
    EXPECT_EQ(log, (QStringList{"seen Tracks 1", "seen Tracks 2", "seen Tracks 3", "run Tracks 1 of 3",
                                "run Tracks 2 of 3", "run Tracks 3 of 3"}));
    disk->deleteRecursive();
}

TEST(DVDDepthFirstIterator, WalksPreOrder)
{
    SourceProject source;
    QStringList names;
    for (auto it = DVD::DepthFirstIterator::begin(source.disk->folder("Tracks")); !(it == DVD::DepthFirstIterator::end()); ++it)
        names << (*it)->getName();
    EXPECT_EQ(names, (QStringList{"Tracks", "Tracks 1", "ViewInfo", "Notes", "Tracks 2", "ViewInfo", "Notes",
                                  "Tracks 3", "ViewInfo", "Notes"}));
}
