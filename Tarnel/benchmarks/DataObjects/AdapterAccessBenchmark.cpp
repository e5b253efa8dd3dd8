// Cost of typed access through the adapter core by object id and persistent name: a typed read
// (dispatcher lookup, property lookup by name, kind test) next to the same read made directly on
// an object already in hand, and a typed change (message, change, answer, notification, undo).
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
            // A dozen properties before the one read, as a track or a menu has.
            for (int p = 0; p < 12; ++p)
                item->addUIntegerInspProperty(QStringLiteral("P%1").arg(p), QStringLiteral("P%1").arg(p), 0);
            item->addUIntegerInspProperty("Level", "Level", 7, 0, 1000000);
            disk->createAndAddChildProperty(item);
            items.push_back(item);
        }
        Platform::EndOfTurnQueue::instance().drain();
    }
    ~Tree() { Platform::EndOfTurnQueue::instance().drain(); }
};

const QString kLevel = QStringLiteral("Level");

// Arg: number of objects in the project.
void BM_AdapterTypedRead(benchmark::State& state)
{
    Tree t(size_t(state.range(0)));
    MethodsFromInterfaceLayer ui(*t.project);
    const DVDOID oid = t.items[t.items.size() / 2]->getID();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui.getUInt32Property(oid, kLevel));
}
BENCHMARK(BM_AdapterTypedRead)->Arg(100)->Arg(10000);

// The reference: the object in hand, the property found by name, its value.
void BM_DirectPropertyRead(benchmark::State& state)
{
    Tree t(size_t(state.range(0)));
    const Tarnelobject* object = t.items[t.items.size() / 2].get();
    for (auto _ : state) {
        const DVDProperty* p = object->getPropertyByNameNS(Tarnelobject::kInspectList, kLevel);
        benchmark::DoNotOptimize(p->currentValueForMessage().toUInt());
    }
}
BENCHMARK(BM_DirectPropertyRead)->Arg(100)->Arg(10000);

void BM_AdapterTypedChange(benchmark::State& state)
{
    Tree t(size_t(state.range(0)));
    MethodsFromInterfaceLayer ui(*t.project);
    const DVDOID oid = t.items[t.items.size() / 2]->getID();
    uint32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui.setUInt32Property(oid, kLevel, ++value % 1000000));
        if ((value & 1023) == 0) {
            state.PauseTiming();
            Platform::EndOfTurnQueue::instance().drain(); // ends the turn's undo group
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_AdapterTypedChange)->Arg(100)->Arg(10000);

} // namespace
