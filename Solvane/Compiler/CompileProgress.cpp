#include "Compiler/CompileProgress.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Format.h"
#include "UDFBridge/UI/ModalProgressDisplay.h"

CompileProgress::CompileProgress(const DVDCompileProject* project)
    : mManager(std::make_unique<CDVDProgressManager>(project))
{
}

CompileProgress::~CompileProgress() = default;

void CompileProgress::Plan(DVDCompileProject& project, const CDVDMapper& mapper)
{
    CDVDProgressManager& manager = *mManager;
    mValue = 0;
    if (const uint64_t left = project.getUsedAssetParseDataLeft())
        manager.AddProgressItem(0, 0, eProgressPhaseParsing, double(left / 900000u) * 0.5);
    if (const uint64_t left = project.getUsedAssetEncodeDataLeft(nullptr, nullptr))
        manager.AddProgressItem(0, 0, eProgressPhaseEncoding, double(left / 900000u) * 10.0);

    // A transition's frames at the frame time of its visual object, and a prepared item for it.
    const auto transitionFrames = [&project](DVDOID transition, uint64_t duration) {
        const uint64_t frameTime = project.dvdTimePerFrame(project.visualObjectIDFor(transition));
        return frameTime ? uint32_t(uint32_t(duration) / frameTime) : 0u;
    };
    const auto addTransitionItem = [&manager](DVDOID transition, uint32_t index, EProgressPhaseType phase,
                                              uint64_t weight, const QString& label) {
        auto* item = new CDVDProgressItem;
        item->mObjectID = transition;
        item->mIndex = index;
        item->mPhase = phase;
        item->mWeight = weight;
        item->SetLabel(label);
        manager.AddProgressItem(item);
    };
    const QString transitionLabel = CDVDCompileMessenger::GetLocString(QStringLiteral("Transition_Label"));

    const uint32_t languages = project.getNumDiskLanguages();
    const CDVDMenuTransitionMapper& menuTransitions = mapper.TransitionMapper();
    for (uint32_t vts = 0; vts < mapper.GetNumVTS(); ++vts) {
        for (uint32_t m = 0; m < mapper.GetNumVTSMenus(vts); ++m) {
            const DVDOID menu = mapper.GetSortedMenuID(mapper.GetVTSFirstMenuIndex(vts) + m);
            TSAssert(menu && "menuID");
            const uint32_t buttons = project.getNumMenuDVDButtons(menu);
            const double weight = project.isLayeredMenu(menu) && buttons ? 2.0 * buttons : 1.0;
            const bool rendered = project.isMenuRenderedInAnyLanguage(menu) || !project.isMenuMotion(menu, 0);
            for (uint32_t k = 0; k < languages; ++k) {
                if (rendered)
                    manager.AddProgressItem(menu, k + 1, eProgressPhaseRendering, 15.0 * weight);
                manager.AddProgressItem(menu, k + 1, eProgressPhaseMuxing, weight);
            }
        }
        // Each distinct transition video of the title set is rendered and multiplexed once; the
        // transition compile reports it by the transition and the language it is made in.
        uint32_t j = 0;
        for (const MenuTransitionVOBEntry& vob : menuTransitions.GetVOBEntries(vts)) {
            const uint32_t frames =
                transitionFrames(vob.transitionID, project.getActualTransitionDuration(vob.transitionID));
            const QString label =
                Platform::stringWithFormat(QStringLiteral("%@ VTS %d VOB %d"), transitionLabel, vts + 1, ++j);
            addTransitionItem(vob.transitionID, vob.languageIndex, eProgressPhaseRendering, 15ull * frames, label);
            addTransitionItem(vob.transitionID, vob.languageIndex, eProgressPhaseMuxing, frames, label);
        }
    }

    for (uint32_t vts = 0; vts < mapper.GetNumVTS(); ++vts) {
        const DVDOID track = mapper.GetTrackIDForVTS(uint8_t(vts));
        if (!track)
            continue;
        const QString trackName = project.getTrackName(track);
        for (uint32_t used = 0, n = project.getNumTrackVideoStreams(track, true); used < n; ++used) {
            const DVDOID stream =
                project.getTrackVideoStreamID(track, project.getTrackVideoStreamByUsedIndex(track, used));
            TSAssert(stream && "videoStreamID");
            manager.AddProgressItem(track, 0, eProgressPhaseInitializing, 0.0);
            for (uint32_t c = 0, clips = project.getNumStreamClips(stream); c < clips; ++c) {
                const DVDOID clip = project.getStreamClipID(stream, c);
                TSAssert(clip && "clipID");
                const DVDOID transition = project.getSlideTransitionID(clip);
                if (!transition || !project.isActualTransitionActive(transition))
                    continue;
                const uint64_t duration = project.getActualEffectiveTransitionDuration(transition);
                if (uint32_t(duration) == 0)
                    continue;
                addTransitionItem(transition, 0, eProgressPhaseRendering, 15ull * transitionFrames(transition, duration),
                                  Platform::stringWithFormat(QStringLiteral("%@, %@ %d"), trackName, transitionLabel,
                                                             c + 1));
            }
        }
        manager.AddProgressItem(track, 0, eProgressPhaseMuxing, 1.0);
    }
}

void CompileProgress::Report(EProgressPhaseType phase, DVDOID objectID, uint32_t progress, uint32_t index)
{
    // Keeping the machine awake needs no call here: the build holds a sleep inhibitor while it runs.
    if (phase == eProgressPhaseSilent)
        return;
    const std::lock_guard lock(mReportMutex);
    if (!mCompleteFormatLoaded) {
        mCompleteFormat = CDVDCompileMessenger::GetLocString(QStringLiteral("DVDCompiler Complete"));
        mCompleteFormatLoaded = true;
    }
    CDVDProgressManager& manager = *mManager;
    const CDVDProgressItem* item = manager.GetProgressItem(objectID, index, phase);
    const uint64_t total = manager.Total();
    if (!item || total == 0 || !mDisplay)
        return;
    const uint64_t value = item->mStart + uint64_t((unsigned __int128)progress * item->mWeight / 100u);
    mValue = value;
    ShowBar(total);
    const uint32_t percent = uint32_t((unsigned __int128)value * 100u / total);
    mDisplay->setTextOfField_1(manager.GetFullProgressLabel(objectID, index, phase));
    mDisplay->setTextOfField_2(Platform::stringWithFormat(mCompleteFormat, percent));
}

void CompileProgress::ShowBar(uint64_t total)
{
    // The bar takes 32-bit numbers: large totals are scaled down together.
    uint64_t part = mValue;
    uint64_t whole = total;
    while (whole > uint64_t(INT32_MAX)) {
        part >>= 1;
        whole >>= 1;
    }
    mDisplay->setProgress(int32_t(part), int32_t(whole));
}

void CompileProgress::Announce(const QString& label)
{
    const std::lock_guard lock(mReportMutex);
    const uint64_t total = mManager->Total();
    if (!mDisplay || total == 0)
        return;
    ShowBar(total); // where the last report left it
    mDisplay->setTextOfField_1(label);
}
