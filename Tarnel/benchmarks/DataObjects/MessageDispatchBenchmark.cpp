// Routing cost of typed messages: a direct message to one of N registered objects (lookup plus
// delivery), a message to an application object through the colleague, and building a
// notification's user information for a property-change broadcast.
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDMessageHelper.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class Sink : public DVDMessageClient {
public:
    bool handleDirectMessages(DVDMessage*) override { return true; }
};

struct Project {
    std::shared_ptr<DVDMessageDispatcher> app =
        DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(0, kDVDApplicationDispatcherGroup));
    std::shared_ptr<DVDMessageDispatcher> data =
        DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(1, kDVDDataDispatcherGroup));
    std::vector<std::shared_ptr<Sink>> objects;
    std::shared_ptr<Sink> encoder = std::make_shared<Sink>();

    explicit Project(size_t n)
    {
        app->addColleque(data, data->getLocalBroadcastID());
        data->addColleque(app, app->getLocalBroadcastID());
        objects.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            objects.push_back(std::make_shared<Sink>());
            objects.back()->initAndRegister(data);
        }
        encoder->initAndRegisterWithID(app, DVDMakeOID(0, kDVDApplicationDispatcherGroup, 2));
    }
};

void BM_DirectMessage(benchmark::State& state)
{
    Project p(size_t(state.range(0)));
    auto m = DVDMessage::createDVDMessage(eMESSAGE_IS_VALID, 0, 0);
    size_t i = 0;
    for (auto _ : state) {
        m->setMessageTarget(p.objects[i].get()->getID());
        benchmark::DoNotOptimize(p.data->sendMessage(m.get()));
        i = (i * 7919 + 1) % p.objects.size();
    }
}
BENCHMARK(BM_DirectMessage)->Arg(1000)->Arg(16384)->Arg(200000);

void BM_MessageThroughColleague(benchmark::State& state)
{
    Project p(1000);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_MPEGSERVER_STOPENCODING, 0, DVDMakeOID(0, 8, 2));
    for (auto _ : state)
        benchmark::DoNotOptimize(p.data->sendMessage(m.get()));
}
BENCHMARK(BM_MessageThroughColleague);

void BM_NotificationUserInfo(benchmark::State& state)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 0x0001000100000101ull, DVDMakeBroadcastOID(0, 3));
    m->appendUInt32Value(1);
    m->appendUInt64Value(2);
    m->appendUInt64Value(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(DVDMessageHelper::userInfoForMessage(*m));
}
BENCHMARK(BM_NotificationUserInfo);

} // namespace
