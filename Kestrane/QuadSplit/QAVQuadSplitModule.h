// The module of the document window's four editor areas: its view is a VEZIQuadSplitView, its
// submodule at index q is shown in quadrant q (tag q + 10), it answers the view's size questions
// from those submodules and keeps the divider positions in its content configuration
// ("PositionOne", "PositionTwo" and, once maximised, "ZoomPositionOne", "ZoomPositionTwo").
#pragma once

#include "Modules/QAVModule.h"
#include "QuadSplit/VEZIQuadSplitView.h"

class QAVQuadSplitModule : public QAVModule, public VEZIQuadSplitViewDelegate {
public:
    QAVQuadSplitModule();
    ~QAVQuadSplitModule() override;

    static constexpr int kQuadrantTagBase = 10;

    VEZIQuadSplitView* quadSplitView();
    bool loadView() override;

    // Inserting at an occupied quadrant replaces (and deletes) its occupant; an index above 3 or
    // the occupant itself changes nothing.
    void insertSubmodule(NorvModule* submodule, qsizetype index) override;
    NorvModule* submoduleInQuadrant(int q) const;
    int quadrantOfSubmodule(const NorvModule* module) const;
    int quadrantOfSubmoduleRecursive(const NorvModule* module) const;

    void moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule) override;
    void moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule) override;

    NorvModule* makeSubmoduleVisible(NorvModule* submodule) override;
    bool isSubmoduleVisible(NorvModule* submodule) override;
    void maximizeSubmodule(NorvModule* module);
    bool isSubmoduleMaximized(NorvModule* module);

    QVariantMap contentConfigurationDictionary() override;
    void takeContentConfigurationFromDictionary(const QVariantMap& dictionary) override;

    QSize viewMinSize() const override;
    QSize viewMaxSize() const override;

    VEZIQuadLimits quadSplitViewLimitsOfQuadrant(VEZIQuadSplitView* view, int quadrant) override;
    QSizeF quadSplitViewMaximumSizeOfQuadrant(VEZIQuadSplitView* view, int quadrant) override;

private:
    void installViewForSubmodule(NorvModule* module);
    void removeViewForSubmodule(NorvModule* module);
    VEZIQuadSplitView* loadedView() const;
};

// "{x, y}" point strings of the configuration.
QString VEZIStringFromPoint(const QPointF& point);
std::optional<QPointF> VEZIPointFromString(const QString& text);
