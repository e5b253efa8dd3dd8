#include "UDFBridge/Utils/OCThreadCommunicator.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Communicator {
    std::mutex stateMutex;      // guards everything below
    std::condition_variable answered;
    std::mutex busy;            // held by the worker whose call is parked or about to be
    int32_t startCount = 0;
    std::thread::id mainThread;
    bool haveMainThread = false;
    // The parked call.
    bool parked = false;
    bool done = false;
    OCThreadCommunicatorClient* client = nullptr;
    uint32_t selector = 0;
    void* param = nullptr;
    int32_t result = 0;
};

Communicator& communicator()
{
    static Communicator c;
    return c;
}

} // namespace

int32_t OCThreadCommunicatorClient::threadCommunicatorClient(uint32_t, void*)
{
    return 0;
}

void OCThreadCommunicator::start()
{
    Communicator& c = communicator();
    std::lock_guard lock(c.stateMutex);
    if (c.startCount == 0) {
        c.mainThread = std::this_thread::get_id();
        c.haveMainThread = true;
    }
    ++c.startCount;
}

void OCThreadCommunicator::stop()
{
    Communicator& c = communicator();
    std::lock_guard lock(c.stateMutex);
    if (c.startCount > 0)
        --c.startCount;
}

int32_t OCThreadCommunicator::startCount()
{
    Communicator& c = communicator();
    std::lock_guard lock(c.stateMutex);
    return c.startCount;
}

bool OCThreadCommunicator::isMainThread()
{
    Communicator& c = communicator();
    std::lock_guard lock(c.stateMutex);
    return !c.haveMainThread || c.mainThread == std::this_thread::get_id();
}

int32_t OCThreadCommunicator::callClient(OCThreadCommunicatorClient* client, uint32_t selector, void* param)
{
    if (!client)
        return 0;
    if (isMainThread())
        return client->threadCommunicatorClient(selector, param);

    Communicator& c = communicator();
    std::lock_guard turn(c.busy);
    std::unique_lock lock(c.stateMutex);
    c.client = client;
    c.selector = selector;
    c.param = param;
    c.done = false;
    c.parked = true;
    c.answered.wait(lock, [&] { return c.done; });
    c.done = false;
    c.client = nullptr;
    return c.result;
}

void OCThreadCommunicator::idle()
{
    if (!isMainThread())
        return;
    Communicator& c = communicator();
    OCThreadCommunicatorClient* client;
    uint32_t selector;
    void* param;
    {
        std::lock_guard lock(c.stateMutex);
        if (!c.parked)
            return;
        c.parked = false;
        client = c.client;
        selector = c.selector;
        param = c.param;
    }
    const int32_t result = client->threadCommunicatorClient(selector, param);
    {
        std::lock_guard lock(c.stateMutex);
        c.result = result;
        c.done = true;
    }
    c.answered.notify_all();
}
