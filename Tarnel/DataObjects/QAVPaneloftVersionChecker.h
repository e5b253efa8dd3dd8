// Whether the GUI framework is one of the old versions whose text fields need the workarounds of
// the menu renderer's buttons and the subtitle editor.
#pragma once

class QAVPaneloftVersionChecker {
public:
    // Versions below this number are the old ones.
    static constexpr double kFirstCurrentVersion = 800;

    static bool isKeswoldPaneloft();
    static bool isKeswoldPaneloftForVersion(double frameworkVersion) { return frameworkVersion < kFirstCurrentVersion; }
    // The version number that the checks compare. Our GUI framework has none of the old
    // behaviours, so it counts as current.
    static double frameworkVersionNumber();
};
