// Plays a motion menu in the menu editor's canvas: from the motion start to the end of the motion,
// then again and again from the loop point, as the menu loops on the disc. A repeating 0.03 s timer
// asks the client whether it reached the end of the range; the timer runs only while the menu has a
// motion duration. Changes of the menu's motion start, duration or loop point while playing start
// playback again from the motion start.
//
// Times handed to the client are relative to the motion start (0 is the motion start, the end time
// is the motion duration, the loop restart is loop point minus motion start), in DVD time.
// Main thread only; the controller holds neither its project nor its client.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"

#include <cstdint>
#include <memory>

class QAVMenuRenderer;
class QTimer;
class VEZIProject;
namespace Platform {
struct Notification;
}

// What the controller needs of the renderer it drives.
class VEZIMenuPlaybackClient {
public:
    virtual ~VEZIMenuPlaybackClient() = default;
    virtual void setCurrentTime(uint64_t time, uint64_t endTime) = 0;
    virtual void setCurrentTime(uint64_t time) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isAtEndOfStream() = 0;
};

// The menu renderer facade as a playback client.
class VEZIMenuRendererPlaybackClient : public VEZIMenuPlaybackClient {
public:
    explicit VEZIMenuRendererPlaybackClient(QAVMenuRenderer& renderer) : m_renderer(renderer) {}
    void setCurrentTime(uint64_t time, uint64_t endTime) override;
    void setCurrentTime(uint64_t time) override;
    void play() override;
    void pause() override;
    bool isAtEndOfStream() override;

private:
    QAVMenuRenderer& m_renderer;
};

class VEZIMenuEditorPlaybackController {
public:
    static constexpr int kPollMilliseconds = 30;

    // A missing project or client is reported to the log; the controller is made all the same.
    VEZIMenuEditorPlaybackController(VEZIProject* project, VEZIMenuPlaybackClient* client);
    ~VEZIMenuEditorPlaybackController();
    VEZIMenuEditorPlaybackController(const VEZIMenuEditorPlaybackController&) = delete;
    VEZIMenuEditorPlaybackController& operator=(const VEZIMenuEditorPlaybackController&) = delete;

    // Chooses the menu: stops following the previous one and, for a valid menu, moves the client
    // to 0 with the motion duration as its end. Playback is not stopped.
    void setMenu(DVDOID menu);
    DVDOID menu() const { return _menuID; }
    void start();
    void loop();
    // Pauses at the loop point.
    void stop();
    void createTimer();
    void killTimer();
    void _timerFired();
    void _menuMessageHandler(const Platform::Notification& note);

    bool isPlaying() const { return _playing; }
    bool isLooping() const { return _looping; }
    bool hasTimer() const { return _timer != nullptr; }
    const QTimer* timer() const { return _timer.get(); }
    uint64_t menuDuration() const { return _menuDuration; }

private:
    uint64_t loopRestartTime() const;

    std::unique_ptr<QTimer> _timer;
    DVDOID _menuID = 0;
    VEZIProject* _project;
    VEZIMenuPlaybackClient* _client;
    bool _looping = false;
    bool _playing = false;
    uint64_t _menuDuration = 0;
    Platform::ObserverGroup m_observers{this};
};
