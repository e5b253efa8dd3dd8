// The build's progress: the weighted items of the whole build and the reports that move the bar.
#include "Compiler/CCompileController.h"

#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "UDFBridge/UI/ModalProgressDisplay.h"

uint32_t CCompileController::SetupProgressManager()
{
    CDVDProgressManager& manager = *mProgressManager;
    if (const uint64_t left = mProject->getUsedAssetParseDataLeft())
        manager.AddProgressItem(0, 0, eProgressPhaseParsing, double(left / 900000u) * 0.5);
    if (const uint64_t left = mProject->getUsedAssetEncodeDataLeft(nullptr, nullptr))
        manager.AddProgressItem(0, 0, eProgressPhaseEncoding, double(left / 900000u) * 10.0);

    // A transition's frames at the frame time of its visual object, and a prepared item for it.
    const auto transitionFrames = [this](DVDOID transition, uint64_t duration) {
        const uint64_t frameTime = mProject->dvdTimePerFrame(mProject->visualObjectIDFor(transition));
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

    const uint32_t languages = mProject->getNumDiskLanguages();
    const CDVDMenuTransitionMapper& menuTransitions = mDVDMapper.TransitionMapper();
    for (uint32_t vts = 0; vts < mDVDMapper.GetNumVTS(); ++vts) {
        for (uint32_t m = 0; m < mDVDMapper.GetNumVTSMenus(vts); ++m) {
            const DVDOID menu = mDVDMapper.GetSortedMenuID(mDVDMapper.GetVTSFirstMenuIndex(vts) + m);
            TSAssert(menu && "menuID");
            const uint32_t buttons = mProject->getNumMenuDVDButtons(menu);
            const double weight = mProject->isLayeredMenu(menu) && buttons ? 2.0 * buttons : 1.0;
            const bool rendered = mProject->isMenuRenderedInAnyLanguage(menu) || !mProject->isMenuMotion(menu, 0);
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
                transitionFrames(vob.transitionID, mProject->getActualTransitionDuration(vob.transitionID));
            const QString label = Platform::stringWithFormat(QStringLiteral("%@ VTS %d VOB %d"),
                                                             GetLocString(QStringLiteral("Transition_Label")),
                                                             vts + 1, ++j);
            addTransitionItem(vob.transitionID, vob.languageIndex, eProgressPhaseRendering, 15ull * frames, label);
            addTransitionItem(vob.transitionID, vob.languageIndex, eProgressPhaseMuxing, frames, label);
        }
    }

    for (uint32_t vts = 0; vts < mDVDMapper.GetNumVTS(); ++vts) {
        const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
        if (!track)
            continue;
        const QString trackName = mProject->getTrackName(track);
        for (uint32_t used = 0, n = mProject->getNumTrackVideoStreams(track, true); used < n; ++used) {
            const DVDOID stream =
                mProject->getTrackVideoStreamID(track, mProject->getTrackVideoStreamByUsedIndex(track, used));
            TSAssert(stream && "videoStreamID");
            manager.AddProgressItem(track, 0, eProgressPhaseInitializing, 0.0);
            for (uint32_t c = 0, clips = mProject->getNumStreamClips(stream); c < clips; ++c) {
                const DVDOID clip = mProject->getStreamClipID(stream, c);
                TSAssert(clip && "clipID");
                const DVDOID transition = mProject->getSlideTransitionID(clip);
                if (!transition || !mProject->isActualTransitionActive(transition))
                    continue;
                const uint64_t duration = mProject->getActualEffectiveTransitionDuration(transition);
                if (uint32_t(duration) == 0)
                    continue;
                addTransitionItem(transition, 0, eProgressPhaseRendering, 15ull * transitionFrames(transition, duration),
                                  Platform::stringWithFormat(QStringLiteral("%@, %@ %d"), trackName,
                                                             GetLocString(QStringLiteral("Transition_Label")), c + 1));
            }
        }
        manager.AddProgressItem(track, 0, eProgressPhaseMuxing, 1.0);
    }
    return 0;
}

uint32_t CCompileController::UpdateProgessDlg(EProgressPhaseType phase, DVDOID objectID, uint32_t progress,
                                              uint32_t index)
{
    // Keeping the machine awake needs no call here: the build holds a sleep inhibitor while it runs.
    if (phase != eProgressPhaseSilent) {
        if (!mCompleteFormatLoaded) {
            mCompleteFormat = GetLocString(QStringLiteral("DVDCompiler Complete"));
            mCompleteFormatLoaded = true;
        }
        CDVDProgressManager& manager = *mProgressManager;
        const CDVDProgressItem* item = manager.GetProgressItem(objectID, index, phase);
        const uint64_t total = manager.Total();
        if (item && total > 0 && mProgressSheet) {
            const uint64_t value = item->mStart + uint64_t((unsigned __int128)progress * item->mWeight / 100u);
            // The bar takes 32-bit numbers: large totals are scaled down together.
            uint64_t part = value;
            uint64_t whole = total;
            while (whole > uint64_t(INT32_MAX)) {
                part >>= 1;
                whole >>= 1;
            }
            mProgressSheet->setProgress(int32_t(part), int32_t(whole));
            const uint32_t percent = uint32_t((unsigned __int128)value * 100u / total);
            mProgressSheet->setTextOfField_1(manager.GetFullProgressLabel(objectID, index, phase));
            mProgressSheet->setTextOfField_2(Platform::stringWithFormat(mCompleteFormat, percent));
        }
    }
    return mStopRequested.load() ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
}

uint32_t CCompileController::ExtProgessUpdate(GeneralCallStruct* call)
{
    if (!call || !call->context)
        return 0;
    auto* controller = static_cast<CCompileController*>(call->context);
    if (call->phase == GeneralCallStruct::kLogTextPhase)
        return 0;
    DVDOID objectID = 0;
    uint32_t index = 0;
    EProgressPhaseType phase = eProgressPhaseAny;
    uint32_t progress = 0;
    CDVDProgressManager::DecodeProgressCallStruct(call, objectID, index, phase, progress);
    return controller->UpdateProgessDlg(phase, objectID, progress, index);
}

int16_t CCompileController::ExtEncodeProgressUpdate(_EAssetProcessState state, float percent)
{
    CCompileController* controller = compileControllerPtr();
    if (!controller)
        return 0;
    EProgressPhaseType phase;
    if (state == eAssetProcessEncoding)
        phase = eProgressPhaseEncoding;
    else if (state == eAssetProcessParsing)
        phase = eProgressPhaseParsing;
    else
        return 0;
    const uint32_t result = controller->UpdateProgessDlg(phase, 0, uint32_t(percent > 0 ? percent : 0), 0);
    return int16_t(uint16_t(result & 0xFFFFu));
}

GeneralCallStruct CCompileController::ProgressCallStruct()
{
    GeneralCallStruct call;
    call.callback = &CCompileController::ExtProgessUpdate;
    call.context = this;
    return call;
}
