// What a menu export keeps beside the renderer: the read-back memory (host ARGB words), the "2vuy"
// world the converted frames go to, the number of the frame the exporter expects next, and the frame
// monitor that paces the decoder.
//
// The decoder's callback thread reaches the monitor only through deliverFrame(), which the state
// counts: the monitor is never replaced or deleted, and stopPlaybackOfRenderer() never returns, while
// a callback is inside it.
#pragma once

#include "QAVMenuExportMonitor.h"

#include "Pellador/Vimo.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct VEZISize;

// The playback side of the renderer that an export drives.
class QAVMenuExportPlayback {
public:
    virtual ~QAVMenuExportPlayback() = default;
    // Whether the menu has streamed (decoded) content.
    virtual bool decodingInSeparateThread() const = 0;
    virtual void startPlaybackWithTime(uint64_t time) = 0;
    // Stops the decoder; no callback starts after it returns.
    virtual void stopPlayback() = 0;
};

class VEZIMenuRenderer;

// A menu renderer's playback as an export drives it: only a menu with decoded streams starts the
// decoder (whose callback thread then paces the frames); a menu without draws every frame at the time
// the exporter gives. (VEZIMenuRendererExport.cpp)
class QAVMenuRendererExportPlayback : public QAVMenuExportPlayback {
public:
    explicit QAVMenuRendererExportPlayback(VEZIMenuRenderer& renderer) : m_renderer(renderer) {}
    bool decodingInSeparateThread() const override;
    void startPlaybackWithTime(uint64_t time) override;
    void stopPlayback() override;

private:
    VEZIMenuRenderer& m_renderer;
};

class QAVMenuExportState {
public:
    QAVMenuExportState() = default;
    ~QAVMenuExportState();
    QAVMenuExportState(const QAVMenuExportState&) = delete;
    QAVMenuExportState& operator=(const QAVMenuExportState&) = delete;

    // A zeroed block of height × (width × 4) bytes. An earlier block is replaced.
    void allocateContextMemoryWith(const VEZISize& size);
    // A "2vuy" world of the size; none when it cannot be made.
    void createGWorldWith(const VEZISize& size);
    // Frees the world and the read-back memory; the monitor and the frame number stay.
    void clear();

    long frameNumber() const { return m_exportFrameNumber; }
    void setFrameNumber(long number) { m_exportFrameNumber = number; }
    void incrementFrameNumber() { ++m_exportFrameNumber; }

    // Replaces the monitor (the old one is stopped first and deleted once no callback is inside).
    void createMonitor(bool multiThreaded);
    void startPlaybackOfRenderer(QAVMenuExportPlayback* renderer, uint64_t time);
    // Stops the monitor (releasing a blocked decoder), then the renderer's playback, then waits until
    // no decoder callback is inside the monitor.
    void stopPlaybackOfRenderer(QAVMenuExportPlayback* renderer);

    // Held by the decoder's callback for its whole length (the renderer's processFrame): playback does
    // not stop, nor does the monitor go, while one is held.
    class DecoderCallback {
    public:
        explicit DecoderCallback(QAVMenuExportState& state);
        ~DecoderCallback();
        DecoderCallback(const DecoderCallback&) = delete;
        DecoderCallback& operator=(const DecoderCallback&) = delete;

    private:
        QAVMenuExportState& m_state;
    };

    // Decoder side of one frame: announces it and waits until it has been drawn. False without a
    // monitor.
    bool deliverFrame();
    // Exporter side.
    void waitForFrame();
    void onRenderDone();

    QAVMenuExportMonitor* monitor() const;
    uint8_t* contextPixels() { return mContextPixels.empty() ? nullptr : mContextPixels.data(); }
    uint32_t contextRowBytes() const { return mContextRowBytes; }
    QAVVimoGWorld exportGWorld() const { return m_ExportGWorld; }
    QAVVimoPixMap* exportGWorldPixMap() const { return m_ExportGWorldPixMap; }

private:
    // The monitor for the exporter's own calls (no callback counting needed on that thread).
    QAVMenuExportMonitor* exporterMonitor() const;
    void retireMonitor(std::unique_lock<std::mutex>& lock);

    QAVVimoGWorld m_ExportGWorld = nullptr;
    QAVVimoPixMap* m_ExportGWorldPixMap = nullptr;
    std::vector<uint8_t> m_ExportGWorldMemory;
    std::unique_ptr<QAVMenuExportMonitor> mMonitor;
    std::vector<uint8_t> mContextPixels;
    uint32_t mContextRowBytes = 0;
    long m_exportFrameNumber = 0;

    mutable std::mutex mCallbackMutex;
    std::condition_variable mCallbacksLeft;
    int mCallbacksInside = 0;
};
