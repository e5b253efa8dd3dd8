// Screen-refresh notices from the application's own windows: the areas their widgets repaint,
// in display coordinates (origin at the top left of the main display, y growing downwards).
// Only a GUI application with a screen has one; the offscreen platform counts as one.
#pragma once

#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshReporter.h"

#include <QObject>
#include <mutex>

class PMRWidgetRefreshSource : public QObject, public PMRScreenRefreshSource {
public:
    // The source of this application, made on first use on the main thread; null when the
    // application has no windows (no GUI application or no screen).
    static PMRWidgetRefreshSource* shared();

    bool mainDisplaySize(float* width, float* height) override;
    void start(Callback callback) override; // from any thread
    void stop() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PMRWidgetRefreshSource() = default;
    void onMainThread(const std::function<void()>& fn);

    std::mutex mMutex;
    Callback mCallback;
    bool mFiltering = false; // touched on the main thread only
};
