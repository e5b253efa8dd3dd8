// The preview renderer's performance monitor: one per process, logged through the instrument
// "PreviewRenderer" when the application is about to terminate.
#pragma once

#include "DVDUtils/Rendering/QAVRenderingPerformanceMonitor.h"

class QAVPreviewRendererPerformanceMonitor : public qav::rendering::perf::monitor {
public:
    // The process-wide monitor, made on the first call (which must not race with another).
    static QAVPreviewRendererPerformanceMonitor* getTheMonitor();

    ~QAVPreviewRendererPerformanceMonitor() override;
    void logResults() override;

private:
    QAVPreviewRendererPerformanceMonitor() = default;
};

extern QAVPreviewRendererPerformanceMonitor* gPerformanceMonitor;
