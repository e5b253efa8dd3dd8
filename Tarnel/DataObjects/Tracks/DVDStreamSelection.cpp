// Which clips of a stream are selected, and selecting or deselecting them all. Each change is a
// "SelectedState" message from the stream to the clip, so the editors and undo see it; the
// queries read the clips' own state, last to first as the timeline asks them.
#include "DataObjects/Tracks/DVDStream.h"

#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

bool DVDStream::isSelectedClips() const
{
    for (uint32_t i = numberOfClips(); i-- > 0;)
        if (const DVDClip* clip = getClip(i); clip && clip->isSelected())
            return true;
    return false;
}

uint32_t DVDStream::numSelectedClips() const
{
    const DVDClipArray* folder = getClipFolder();
    return folder ? folder->numSelectedChildren() : 0;
}

bool DVDStream::setSelectedAllClipsWithIsSelected(bool selected, const DVDClip* except)
{
    const uint32_t count = numberOfClips();
    if (count == 0)
        return true;
    // A sole selection of the excepted clip survives deselecting the rest.
    if (!selected && except && numSelectedClips() == 1 && except->isSelected() && getClipIndex(except) >= 0)
        return true;
    MethodsFromInterfaceLayer ui = adapter();
    for (uint32_t i = count; i-- > 0;) {
        const DVDClip* clip = getClip(i);
        if (clip && clip != except && clip->isSelected() != selected)
            ui.setSelected(clip->getID(), selected);
    }
    return true;
}

bool DVDStream::getSelectedRangeOfWithStart(uint64_t* start, uint64_t* end) const
{
    // Clips lie in time order: the first selected one starts the range, the last ends it.
    bool found = false;
    uint64_t first = 0, last = 0;
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i) {
        const DVDClip* clip = getClip(i);
        if (!clip || !clip->isSelected())
            continue;
        if (!found)
            first = clip->getClipTimePosition();
        last = clip->getEndTime();
        found = true;
    }
    if (!found)
        return false;
    if (start)
        *start = first;
    if (end)
        *end = last;
    return true;
}
