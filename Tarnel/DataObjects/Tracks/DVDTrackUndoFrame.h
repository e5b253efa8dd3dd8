// One undo step for an edit of a track that sends several change messages (the project's undo
// manager makes a step of every message outside a frame). Frames nest; nothing happens without a
// project or while undo or redo replays.
#pragma once

#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"

class DVDTrackUndoFrame {
public:
    explicit DVDTrackUndoFrame(const Tarnelobject& object)
        : m_undo(object.getProject() ? object.getProject()->getUndoManager() : nullptr),
          m_frame(m_undo ? m_undo->openUndoFrame() : 0)
    {
    }
    ~DVDTrackUndoFrame()
    {
        if (m_undo)
            m_undo->closeUndoFrame(m_frame);
    }
    DVDTrackUndoFrame(const DVDTrackUndoFrame&) = delete;
    DVDTrackUndoFrame& operator=(const DVDTrackUndoFrame&) = delete;

private:
    DVDUndoManager* m_undo;
    uint32_t m_frame;
};
