// Cost of the data-object services: a property change by message through the adapter layer
// (lookup, change, answer broadcast and notification, undo recording), with and without a value
// observer on the object; coalesced deferred recalculation requests; the used-asset walk of a tree.
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class Item : public Tarnelobject {
public:
    int32_t getClassID() const override { return 3; }
    void recalcSize_recalcParent(bool) override { ++recalcs; }
    int recalcs = 0;
};

struct Tree {
    std::shared_ptr<DVDProject> project = DVDProject::createProject();
    std::shared_ptr<Item> disk = std::make_shared<Item>();
    std::vector<std::shared_ptr<Item>> items;

    explicit Tree(size_t n)
    {
        disk->init(project.get(), "Disc", nullptr, false, true);
        project->setDVDDisk(disk);
        for (size_t i = 0; i < n; ++i) {
            auto item = std::make_shared<Item>();
            item->init(project.get(), QString::number(i), disk.get(), false, true);
            item->addUIntegerInspProperty("Level", "Level", 0, 0, 1000000);
            disk->createAndAddChildProperty(item);
            items.push_back(item);
        }
        Platform::EndOfTurnQueue::instance().drain();
    }
    ~Tree() { Platform::EndOfTurnQueue::instance().drain(); }
};

void BM_ChangeByMessage(benchmark::State& state)
{
    Tree t(100);
    Item& target = *t.items[50];
    int observed = 0;
    if (state.range(0))
        target.addValueObserver(&t, "Level", [&](Tarnelobject&, const QString&, bool) { ++observed; });
    MethodsFromInterfaceLayer ui(*t.project);
    const DVDOID oid = target.getID();
    uint32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui.setUInt32Property(oid, "Level", ++value));
        if ((value & 1023) == 0) {
            state.PauseTiming();
            Platform::EndOfTurnQueue::instance().drain(); // ends the turn's undo group
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(observed);
}
BENCHMARK(BM_ChangeByMessage)->Arg(0)->Arg(1);

void BM_DeferredRecalculationRequests(benchmark::State& state)
{
    Tree t(10);
    const int64_t requests = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < requests; ++i)
            t.disk->recalcSizeAfterEventLoop();
        Platform::EndOfTurnQueue::instance().drain();
    }
    state.SetItemsProcessed(state.iterations() * requests);
}
BENCHMARK(BM_DeferredRecalculationRequests)->Arg(1)->Arg(1000);

void BM_UsedAssetsWalk(benchmark::State& state)
{
    Tree t(size_t(state.range(0)));
    for (auto _ : state) {
        DVDFileReferenceSet set;
        benchmark::DoNotOptimize(t.disk->getUsedAssets(&set));
    }
}
BENCHMARK(BM_UsedAssetsWalk)->Arg(1000)->Arg(10000);

} // namespace
