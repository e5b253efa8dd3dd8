#include "DVDUtils/MenuRenderer/QAVMenuRendererPerformanceMonitor.h"

#include "CoreUtils/PMR/PMR.h"

#include <memory>

QAVMenuRendererPerformanceMonitor* gMenuPerformanceMonitor = nullptr;

QAVMenuRendererPerformanceMonitor* QAVMenuRendererPerformanceMonitor::getTheMonitor()
{
    static bool first = true;
    if (first) {
        first = false;
        delete gMenuPerformanceMonitor;
        gMenuPerformanceMonitor = new QAVMenuRendererPerformanceMonitor;
        // Made after the monitor (and so after the notification centre it observes), so it is
        // torn down before them when the library unloads.
        struct Owner {
            ~Owner() { delete gMenuPerformanceMonitor; }
        };
        static Owner owner;
    }
    return gMenuPerformanceMonitor;
}

QAVMenuRendererPerformanceMonitor::~QAVMenuRendererPerformanceMonitor()
{
    if (gMenuPerformanceMonitor == this)
        gMenuPerformanceMonitor = nullptr;
}

void QAVMenuRendererPerformanceMonitor::logResults()
{
    getRecorder().logResults(pmrContext_cppInstrument(QStringLiteral("MenuRenderer")));
}
