// The lock-step between the exporting thread and the multi-stream decoder's callback thread during a
// motion-menu export: the exporter waits for a decoded frame, draws it and says so; the decoder waits
// until the frame it delivered has been drawn. A menu without streamed content uses the single-threaded
// monitor, whose operations return at once.
#pragma once

#include <condition_variable>
#include <mutex>

class QAVMenuExportMonitor {
public:
    virtual ~QAVMenuExportMonitor() = default;
    // Exporter side.
    virtual void waitForFrame() = 0;
    // Decoder side.
    virtual void onFrameAvailable() = 0;
    virtual void waitForRender() = 0;
    // Exporter side.
    virtual void onRenderDone() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class QAVMenuExportMonitorSingleThreaded : public QAVMenuExportMonitor {
public:
    void waitForFrame() override {}
    void onFrameAvailable() override {}
    void waitForRender() override {}
    void onRenderDone() override {}
    void start() override {}
    void stop() override {}
};

class QAVMenuExportMonitorMultiThreaded : public QAVMenuExportMonitor {
public:
    // Not running: every wait returns at once until start().
    void waitForFrame() override;
    void onFrameAvailable() override;
    void waitForRender() override;
    void onRenderDone() override;
    void start() override;
    // Releases a decoder waiting for its render; later waits return at once.
    void stop() override;

    bool frameAvailable() const;
    bool renderDone() const;
    bool running() const;

private:
    mutable std::mutex mMutex;
    std::condition_variable mRenderDoneCondition;
    std::condition_variable mFrameAvailableCondition;
    bool mFrameAvailable = false;
    bool mRenderDone = false;
    bool mRunning = false;
};
