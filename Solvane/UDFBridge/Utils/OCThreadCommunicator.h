// Lets a worker thread run a call of a user-interface object on the main thread and wait for its
// answer while the main thread sits in a modal session. The worker parks the call and waits; the
// main thread serves it from the idle callback of its modal progress display (idle()). One call is
// parked at a time; further workers wait their turn.
//
// Plain C++ (a process-local mutex and condition variables): nothing outlives the process.
#pragma once

#include <cstdint>

class OCThreadCommunicatorClient {
public:
    virtual ~OCThreadCommunicatorClient() = default;
    // Runs on the main thread; the answer goes back to the calling worker.
    virtual int32_t threadCommunicatorClient(uint32_t selector, void* param);
};

class OCThreadCommunicator {
public:
    // The first start remembers the calling thread as the main thread; each start is matched by a stop.
    static void start();
    static void stop();
    static int32_t startCount();
    static bool isMainThread();

    // On the main thread the client is called at once; on any other thread the call is parked for
    // the main thread's next idle() and the worker waits for the answer.
    static int32_t callClient(OCThreadCommunicatorClient* client, uint32_t selector, void* param);
    // Main thread only: serves a parked call, if there is one; never waits for a worker.
    static void idle();
};
