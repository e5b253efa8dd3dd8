// One named undo step around an edit that sends several change messages (the project's undo
// manager makes a step of every message outside a frame). Steps nest; nothing happens without a
// project.
//
//   { VEZIUndoStep step(project, name); disc.setDiskCSSProtection(0); disc.setDiskCopyGeneration(0); }
#pragma once

#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"

#include <QString>

class VEZIUndoStep {
public:
    VEZIUndoStep(DVDProject* project, const QString& name)
        : m_undo(project ? project->getUndoManager() : nullptr), m_frame(m_undo ? m_undo->openUndoFrame(name) : 0)
    {
    }
    ~VEZIUndoStep()
    {
        if (m_undo)
            m_undo->closeUndoFrame(m_frame);
    }
    VEZIUndoStep(const VEZIUndoStep&) = delete;
    VEZIUndoStep& operator=(const VEZIUndoStep&) = delete;

private:
    DVDUndoManager* m_undo;
    uint32_t m_frame;
};
