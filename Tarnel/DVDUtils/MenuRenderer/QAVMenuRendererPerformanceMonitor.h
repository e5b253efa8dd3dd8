// The menu renderer's performance monitor: one per process, logged through the instrument
// "MenuRenderer" when the application is about to terminate.
#pragma once

#include "DVDUtils/Rendering/QAVRenderingPerformanceMonitor.h"

class QAVMenuRendererPerformanceMonitor : public qav::rendering::perf::monitor {
public:
    // The process-wide monitor, made on the first call (which must not race with another).
    static QAVMenuRendererPerformanceMonitor* getTheMonitor();

    ~QAVMenuRendererPerformanceMonitor() override;
    void logResults() override;

private:
    QAVMenuRendererPerformanceMonitor() = default;
};

extern QAVMenuRendererPerformanceMonitor* gMenuPerformanceMonitor;
