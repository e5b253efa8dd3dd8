// Watches the screen's refresh notices on a thread of its own until nothing significant has been
// redrawn for the quiet period (15 seconds), then posts "PMRScreenRefreshReporterNoMoreDrawing" on
// the main thread. One measurement at a time.
//
// Redrawn areas come from a refresh source, in display coordinates with y growing downwards: by
// default the application's own windows (PMRWidgetRefreshSource, installed by the controller on
// first use), or another source such as a compositor's damage events. Without one — a program
// without windows — nothing can be watched, and the controller says so instead of measuring.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

struct PMRScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class PMRScreenRefreshSource {
public:
    using Callback = std::function<void(const std::vector<PMRScreenRect>& rects)>;
    virtual ~PMRScreenRefreshSource() = default;
    // Size of the main display in pixels; false when there is none.
    virtual bool mainDisplaySize(float* width, float* height) = 0;
    // Delivers every redrawn area to callback (from any thread) until stop().
    virtual void start(Callback callback) = 0;
    virtual void stop() = 0;
};

extern const QString PMRScreenRefreshReporterFirstDrawing;  // "PMRScreenRefreshReporterFirstDrawing"
extern const QString PMRScreenRefreshReporterNoMoreDrawing; // "PMRScreenRefreshReporterNoMoreDrawing"

class PMRScreenRefreshReporter {
public:
    static PMRScreenRefreshReporter& sharedInstance();

    // The source of refresh notices (not owned); null when there is none.
    static void setRefreshSource(PMRScreenRefreshSource* source);
    static PMRScreenRefreshSource* refreshSource();

    bool isTiming() const;
    double timeout() const;          // the quiet period, seconds
    double timeSpentDrawing() const; // from the start to the last significant redraw
    bool endedByEmergencyTimeOut() const;

    // Starts watching on a detached thread. False when already timing or without a source.
    bool startWatching();

    // The refresh notice's entry: judges the areas, extends the quiet period for significant ones.
    // Returns whether any area was significant.
    static bool ScreenRefreshCallback(const std::vector<PMRScreenRect>& rects);
    static bool isSignificant(const PMRScreenRect& rect);
    // When the quiet period of the running measurement ends (steady clock).
    std::chrono::steady_clock::time_point quietDeadline() const;

    // Ends the running measurement's quiet period now (the application is quitting, or a test).
    static void endWatchingNow();

    // The quiet period and the emergency time-out (600 s) are shortened only by tests.
    static void setTimeout(float seconds);
    static void setEmergencyTimeout(double seconds);

private:
    PMRScreenRefreshReporter();
    void _startWatching();
    void _notifyOfFirstDrawing();
    void _notifyDrawingIsAllDone();
};
