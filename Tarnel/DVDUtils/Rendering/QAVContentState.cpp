#include "DVDUtils/Rendering/QAVContentState.h"

#include "DVDUtils/Rendering/QAVPlaybackStateController.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

namespace {
// The length read by the accessor when the id is usable; otherwise the state keeps its own.
template <typename Read>
void readDuration(QAVContentStateImpl& state, DVDProject* project, uint64_t oid, Read read)
{
    if (project && isValidOID(oid))
        state.setVideoDuration(read(DVDVisualContentInterface(*project), oid));
}
} // namespace

void QAVEmptyContentState::startPlayback(const QAVPlaybackStateController&)
{
    setMarked(false);
    setVideoDuration(0);
}

void QAVTrackContentState::startPlayback(const QAVPlaybackStateController&)
{
    setMarked(false);
    readDuration(*this, mContentProject, mOID,
                 [](const DVDVisualContentInterface& ui, DVDOID oid) { return ui.getPrimaryStreamLength(oid); });
}

void QAVStoryContentState::startPlayback(const QAVPlaybackStateController&)
{
    setMarked(false);
    readDuration(*this, mContentProject, mChildOID,
                 [](const DVDVisualContentInterface& ui, DVDOID oid) { return ui.getStoryLength(oid); });
}

void QAVTransitionContentState::startPlayback(const QAVPlaybackStateController&)
{
    setMarked(false);
    readDuration(*this, mContentProject, mOID, [](const DVDVisualContentInterface& ui, DVDOID oid) {
        return ui.getActualEffectiveTransitionDuration(oid);
    });
}

void QAVAssetContentState::startPlayback(const QAVPlaybackStateController&)
{
    setMarked(false);
    readDuration(*this, mContentProject, mOID,
                 [](const DVDVisualContentInterface& ui, DVDOID oid) { return ui.getAssetDuration(oid); });
}

void QAVSubtitleContentState::startPlayback(const QAVPlaybackStateController& controller)
{
    setMarked(false);
    setVideoDuration(controller.endTime());
}
