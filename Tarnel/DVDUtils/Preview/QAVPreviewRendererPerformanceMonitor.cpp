#include "DVDUtils/Preview/QAVPreviewRendererPerformanceMonitor.h"

#include "CoreUtils/PMR/PMR.h"

#include <memory>

QAVPreviewRendererPerformanceMonitor* gPerformanceMonitor = nullptr;

QAVPreviewRendererPerformanceMonitor* QAVPreviewRendererPerformanceMonitor::getTheMonitor()
{
    static bool first = true;
    if (first) {
        first = false;
        delete gPerformanceMonitor;
        gPerformanceMonitor = new QAVPreviewRendererPerformanceMonitor;
        // Made after the monitor (and so after the notification centre it observes), so it is
        // torn down before them when the library unloads.
        struct Owner {
            ~Owner() { delete gPerformanceMonitor; }
        };
        static Owner owner;
    }
    return gPerformanceMonitor;
}

QAVPreviewRendererPerformanceMonitor::~QAVPreviewRendererPerformanceMonitor()
{
    if (gPerformanceMonitor == this)
        gPerformanceMonitor = nullptr;
}

void QAVPreviewRendererPerformanceMonitor::logResults()
{
    getRecorder().logResults(pmrContext_cppInstrument(QStringLiteral("PreviewRenderer")));
}
