// The two output views the simulated player drives: the video view that plays titles and
// transitions (with buttons over the video) and the menu view with its menu renderer. The
// simulator window gives the engine its views; tests give it doubles that record the calls.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QRectF>
#include <cstdint>

class SimulatorVideoOutput {
public:
    virtual ~SimulatorVideoOutput() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual bool isStopped() const = 0;
    // Times are DVD time (27 MHz) from the start of the object shown.
    virtual uint64_t currentTime() const = 0;
    virtual void setCurrentTime(uint64_t time) = 0;
    virtual void setFinishTime(uint64_t time) = 0;
    virtual void setPlaybackRange(uint64_t from, uint64_t to) = 0;
    // 0-based numbers; kKeepStream leaves a stream as it is.
    static constexpr int32_t kKeepStream = 0x7FFFFFFF;
    virtual void setStreams(int32_t video, int32_t audio, int32_t subpicture) = 0;
    virtual void hideSubtitleStream(bool hide) = 0;
    virtual DVDOID oid() const = 0;
    virtual void setOID(DVDOID oid, uint32_t languageIndex) = 0;
    virtual void setButtonSelect(DVDOID button) = 0;
    virtual void setButtonActive(DVDOID button) = 0;
    virtual void removeTrackingRects() = 0;
    // A button's rectangle over the video in view coordinates (from DVD pixels), and the area in which
    // the pointer selects and clicks that button.
    virtual QRectF boundsRectFromDvd(const QRectF& dvd) const { return dvd; }
    virtual void addTrackingRect(const QRectF& rect, DVDOID button)
    {
        (void)rect;
        (void)button;
    }
    // One frame on or back, paused.
    virtual void stepForward() {}
    virtual void stepBackward() {}
};

class SimulatorMenuOutput {
public:
    virtual ~SimulatorMenuOutput() = default;

    // Loads a menu into the view's renderer with the button to show selected.
    virtual void setMenu(DVDOID menu, uint32_t languageIndex, DVDOID button) = 0;
    virtual void startPlayback(uint64_t time) = 0;
    virtual uint64_t currentTime() const = 0;
    virtual void pause() = 0;
    virtual void setCurrentTime(uint64_t time) = 0;
    // Holds the renderer's picture at a time (a motion menu's end state).
    virtual void pausePlayback(uint64_t time)
    {
        pause();
        setCurrentTime(time);
    }
    virtual void setButtonSelect(DVDOID button) = 0;
    virtual void setButtonActive(DVDOID button) = 0;
    virtual void removeTrackingRects() = 0;
    // As for the video view: a button's area, from DVD pixels to view coordinates.
    virtual QRectF boundsRectFromDvd(const QRectF& dvd) const { return dvd; }
    virtual void addTrackingRect(const QRectF& rect, DVDOID button)
    {
        (void)rect;
        (void)button;
    }
    // The frame of the canvas the menus (and the stop picture) are drawn on.
    virtual QRectF canvasFrame() const { return QRectF(0, 0, 720, 480); }
};

// The screen of an external device the simulation plays to: when the whole simulation stops it
// shows the stop picture in place of the player's views, until playback shows them again.
class SimulatorDeviceCanvas {
public:
    virtual ~SimulatorDeviceCanvas() = default;
    virtual void writeFrameBuffer(const QImage& image) = 0;
};
