// Saving a project of 10,000 objects to its bundle, opening it again (reading the object data,
// building the tree, post-processing) and closing it (deleting its disc), against the peer: plistutil reading the same "ObjectDataB"
// and writing it out as XML (a real parse and write: binary to binary returns its input byte for byte),
// measured in the same run.
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DiscStructure/DSLDisk.h"
#include "Runtime/MainThread.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kItems = 5000; // each with one fixed child: 10,000 objects

class Item : public Tarnelobject {
public:
    int32_t getClassID() const override { return eDVDTrack_CLASSID; }
    static std::shared_ptr<Item> make(DVDProject* project, const QString& name, Tarnelobject* parent, bool part)
    {
        auto o = std::make_shared<Item>();
        o->init(project, name, parent, true, false);
        o->addUIntegerInspProperty("Volume", "Volume", 10, 0, 1000);
        o->addStringInspProperty("Comment", "Comment", true, "a \"quoted\" comment");
        o->addULIntegerInspProperty("Start", "Start", 27000000, 0, UINT64_MAX);
        if (part)
            o->createAndAddChildProperty(make(project, "Info", o.get(), false));
        return o;
    }
};

class Folder : public TarnelobjectArray {
public:
    int32_t getClassID() const override { return eDVDTrackFolder_CLASSID; }
    std::shared_ptr<Tarnelobject> createChild(DVDMessage*) override
    {
        return Item::make(getProject(), "Item 1", this, true);
    }
};

// The project's disc as every project has one (its folders, settings and register set), with the
// items in a folder of their own; the loader makes it so as well (without a default language: the
// stored one is read).
class Disc : public DVDDisk {
public:
    static std::shared_ptr<Disc> make(DVDProject* project, bool defaultLanguage)
    {
        auto d = std::make_shared<Disc>();
        d->init(project, "BENCH", defaultLanguage);
        auto f = std::make_shared<Folder>();
        f->init(project, "Items", d.get(), eDVDTrack_CLASSID, "Track", false, false);
        d->createAndAddChildProperty(f);
        return d;
    }
    Folder* items() const { return static_cast<Folder*>(getChildObj(findChildByName(QStringLiteral("Items")))); }
};

struct SavedProject {
    QTemporaryDir dir;
    QString bundle;
    std::shared_ptr<DVDProject> project = DVDProject::createProject();
    std::unique_ptr<DVDProjectStore> store = std::make_unique<DVDProjectStore>(*project);

    SavedProject()
    {
        DVDDataObjectTreeBuilder::setDiskMaker([](DVDProject* p) { return Disc::make(p, false); });
        auto disk = Disc::make(project.get(), true);
        project->setDVDDisk(disk);
        Folder* folder = disk->items();
        project->setLoading(true);
        for (int i = 0; i < kItems; ++i)
            folder->addCreatedChild(Item::make(project.get(), QStringLiteral("Item %1").arg(i + 1), folder, true));
        project->setLoading(false);
        Platform::EndOfTurnQueue::instance().drain();
        store->saveProjectData(dir.filePath("Bench.qavproj"));
        bundle = store->getPath();
    }
    ~SavedProject()
    {
        store.reset();
        project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
        DVDDataObjectTreeBuilder::setDiskMaker(nullptr);
    }
};

void BM_SaveProject10000(benchmark::State& state)
{
    SavedProject saved;
    for (auto _ : state)
        benchmark::DoNotOptimize(saved.store->saveProjectData(saved.bundle));
    state.SetLabel("10,000 objects");
}
// The processor time of the whole process: the save frees its dictionary on a thread of its own.
BENCHMARK(BM_SaveProject10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_OpenProject10000(benchmark::State& state)
{
    SavedProject saved;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = DVDProject::createProject();
        auto store = std::make_unique<DVDProjectStore>(*project);
        state.ResumeTiming();
        const auto data = DVDProjectStore::readProjectData(saved.bundle);
        const bool ok = data && store->loadProjectData(saved.bundle, *data);
        state.PauseTiming();
        const auto* disk = dynamic_cast<Disc*>(project->getDVDDisk());
        if (!ok || !disk || !disk->items() || disk->items()->getNumChildren() != uint32_t(kItems))
            state.SkipWithError("the project did not open");
        store.reset();
        project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
        state.ResumeTiming();
    }
    state.SetLabel("10,000 objects");
}
BENCHMARK(BM_OpenProject10000)->Unit(benchmark::kMillisecond);

// Closing the opened project: the deletion of its disc, with the links into it reset and every
// object's registration ended.
void BM_CloseProject10000(benchmark::State& state)
{
    SavedProject saved;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = DVDProject::createProject();
        auto store = std::make_unique<DVDProjectStore>(*project);
        const auto data = DVDProjectStore::readProjectData(saved.bundle);
        const bool ok = data && store->loadProjectData(saved.bundle, *data);
        store.reset();
        if (!ok || !project->getDVDDisk()) {
            state.SkipWithError("the project did not open");
            break;
        }
        state.ResumeTiming();
        project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
    }
    state.SetLabel("10,000 objects");
}
BENCHMARK(BM_CloseProject10000)->Unit(benchmark::kMillisecond);

// The peer: an independent reader and writer of the same file.
void BM_PlistutilRoundTrip10000(benchmark::State& state)
{
    SavedProject saved;
    const QString in = saved.bundle + "/Contents/Resources/ObjectDataB";
    const QString out = saved.dir.filePath("copy.plist");
    for (auto _ : state) {
        if (QProcess::execute("plistutil", {"-i", in, "-o", out, "-f", "xml"}) != 0)
            state.SkipWithError("plistutil failed");
    }
    state.SetLabel("peer: plistutil binary to XML");
}
BENCHMARK(BM_PlistutilRoundTrip10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
