// A build's progress, shared by the DVD-Video and the HD DVD controllers: the weighted plan of
// everything the build will do (made once, before the first heavy step) and the reports that turn
// "object X of phase P is at N percent" into a position on the progress display. Reports come from
// the build thread and from the asset encoder's and parser's threads at once: they are taken one at a
// time. The controllers answer each report with their stop request, so that long steps end early.
#pragma once

#include "Support/CDVDProgressManager.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

class CDVDMapper;
class DVDCompileProject;
class ModalProgressDisplay;

class CompileProgress {
public:
    explicit CompileProgress(const DVDCompileProject* project);
    ~CompileProgress();
    CompileProgress(const CompileProgress&) = delete;
    CompileProgress& operator=(const CompileProgress&) = delete;

    CDVDProgressManager& Manager() { return *mManager; }
    // Where reports go; null: nowhere. Set while no report runs (before the build, after its end).
    void SetDisplay(ModalProgressDisplay* display) { mDisplay = display; }

    // The plan: parse and encode data left, then per title set its menus (rendering and multiplexing
    // per disc language) and menu-transition videos, then per title set with a track its angles,
    // slide transitions and the track's multiplexing.
    void Plan(DVDCompileProject& project, const CDVDMapper& mapper);
    // Moves the display to the item's position and names it; nothing for the keep-alive phase, an
    // object without an item or an empty plan.
    void Report(EProgressPhaseType phase, DVDOID objectID, uint32_t progress, uint32_t index);
    // Names a step that has no share of the bar (the bar stays where it is), so that the display
    // never goes on naming the step before it.
    void Announce(const QString& label);

private:
    void ShowBar(uint64_t total); // the bar at mValue of total; under mReportMutex, with a display

    std::unique_ptr<CDVDProgressManager> mManager;
    ModalProgressDisplay* mDisplay = nullptr;
    std::mutex mReportMutex;
    QString mCompleteFormat; // loaded by the first report
    bool mCompleteFormatLoaded = false;
    uint64_t mValue = 0; // the bar's position at the last report
};

// The report callback of a call record whose context is a controller (menu compilers, generators,
// the multiplexer): 0 for a null record, one without controller or a log-text record.
template <class Controller>
uint32_t ForwardProgressCall(GeneralCallStruct* call)
{
    if (!call || !call->context || call->phase == GeneralCallStruct::kLogTextPhase)
        return 0;
    DVDOID objectID = 0;
    uint32_t index = 0;
    EProgressPhaseType phase = eProgressPhaseAny;
    uint32_t progress = 0;
    CDVDProgressManager::DecodeProgressCallStruct(call, objectID, index, phase, progress);
    return static_cast<Controller*>(call->context)->UpdateProgessDlg(phase, objectID, progress, index);
}

// The asset encoder's and parser's report (states 0 and 1 encoding and its end, 2 and 3 parsing and
// its end; others report nothing): the low 16 bits of the controller's answer, 8 when a stop is
// pending. An end is reported where the loop stood (100 percent when it got through).
template <class Controller>
int16_t ForwardAssetProgress(Controller* controller, int32_t state, float percent)
{
    EProgressPhaseType phase;
    if (!controller)
        return 0;
    if (state == 0 || state == 1)
        phase = eProgressPhaseEncoding;
    else if (state == 2 || state == 3)
        phase = eProgressPhaseParsing;
    else
        return 0;
    const uint32_t result = controller->UpdateProgessDlg(phase, 0, uint32_t(percent > 0 ? percent : 0), 0);
    return int16_t(uint16_t(result & 0xFFFFu));
}
