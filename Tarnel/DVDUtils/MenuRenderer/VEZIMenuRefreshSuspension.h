// Saves the menu renderer's refresh suspension, sets it, and puts the saved value back at the end of
// the scope, also when an exception passes.
#pragma once

#include "VEZIMenuRenderer.h"

class RefreshSuspension {
public:
    RefreshSuspension(VEZIMenuRenderer* renderer, bool suspend)
        : m_renderer(renderer), m_saved(renderer->suspendRefresh())
    {
        m_renderer->setSuspendRefresh(suspend);
    }
    ~RefreshSuspension() { m_renderer->setSuspendRefresh(m_saved); }
    RefreshSuspension(const RefreshSuspension&) = delete;
    RefreshSuspension& operator=(const RefreshSuspension&) = delete;

private:
    VEZIMenuRenderer* m_renderer;
    bool m_saved;
};
