// Two small services of the track editor:
// - QAVHeartBeat: one process-wide ticker thread that calls heartBeat() on every registered client at
//   a fixed cycle for as long as there is a client. Clients are called on the ticker thread; a client
//   that touches windows hands the work to the main thread itself.
// - QAVScrubableObject: the state of one scrubbable item (object, position, thumbnail size, scrubbing
//   flag) with a lazily made 32-bit premultiplied ARGB thumbnail bitmap.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QSizeF>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QAVHeartBeatClient {
public:
    virtual ~QAVHeartBeatClient() = default;
    virtual void heartBeat() = 0;
};

class QAVHeartBeat {
public:
    static QAVHeartBeat& sharedHeartBeat();
    // Seconds between passes; 0.015 by default. A new cycle counts from the next sleep.
    static double heartBeatCycle();
    static void setHeartBeatCycle(double seconds);
    // Whether the caller runs on the ticker thread.
    static bool isHeartBeatThread();

    QAVHeartBeat() = default;
    // Waits for the ticker to end.
    ~QAVHeartBeat();
    QAVHeartBeat(const QAVHeartBeat&) = delete;
    QAVHeartBeat& operator=(const QAVHeartBeat&) = delete;

    // A client registered already stays registered once.
    void addHeartBeatClient(QAVHeartBeatClient* client);
    // The client may still get the call of a pass that has begun; an unknown client changes nothing.
    void removeHeartBeatClient(QAVHeartBeatClient* client);
    int clientCount() const;
    bool isRunning() const;
    // Starts the ticker when there are clients and none runs.
    void updateHeartBeatState();

private:
    void run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<QAVHeartBeatClient*> m_clients;
    std::thread m_thread;
    bool m_running = false;
};

class QAVScrubableObject {
public:
    QAVScrubableObject(DVDOID oid, uint64_t position, QSizeF size);

    DVDOID oid() const { return m_OID; }
    void setPosition(uint64_t position) { m_Position = position; }
    uint64_t getPosition() const { return m_Position; }
    void startScrubbing() { m_ScrubbingActive = true; }
    void stopScrubbing() { m_ScrubbingActive = false; }
    bool isScrubbing() const { return m_ScrubbingActive; }
    void refresh() {}
    QSizeF size() const { return m_Size; }
    // The thumbnail bitmap, made zero-filled on first use: rows of the width rounded up to 16 pixels.
    QImage* getThumbnailContext();
    // The row size for a width (whole pixels): a multiple of 16 pixels, 4 bytes each.
    static int rowBytesForWidth(double width);

private:
    DVDOID m_OID;
    uint64_t m_Position;
    bool m_ScrubbingActive = false;
    QSizeF m_Size;
    std::unique_ptr<QImage> m_CGContext;
    std::unique_ptr<uchar[]> m_CGContextMemory;
};
