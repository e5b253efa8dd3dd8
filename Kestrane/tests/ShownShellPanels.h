// Test panels that let the shell show its own boxes. Recorded is a double of the shell's panels that
// records what it is asked (in alerts and filePanels); these record it too and then run the shell's
// real alert or file panel on the screen, for the test to answer as a person would.
#pragma once

#include "VEZIShellPanels.h"

template <class Recorded>
class ShownAlertPanels : public Recorded {
public:
    int runAlert(const VEZIAlert& alert) override
    {
        this->alerts.push_back(alert);
        return VEZIShellPanels::runAlert(alert);
    }
};

template <class Recorded>
class ShownFilePanels : public Recorded {
public:
    VEZIFilePanelResult runFilePanel(const VEZIFilePanel& panel) override
    {
        this->filePanels.push_back(panel);
        return VEZIShellPanels::runFilePanel(panel);
    }
};
