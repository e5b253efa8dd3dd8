// DVDAccumulatingConverter: a base for converters whose work must wait until the whole tree exists.
// During the build they record calls on objects; postBuild runs them in recording order. A recorded
// call keeps its target's id, not the object: a target that has left the project by then is
// skipped (logged).
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/Serialize/Converters/DVDDataObjectConverting.h"

#include <functional>
#include <vector>

class DVDProject;

class DVDAccumulatingConverter : public DVDDataObjectConverting {
public:
    using Action = std::function<void(Tarnelobject& target)>;

    // Records action for object (which must belong to a project).
    void accumulateActionForObject(Tarnelobject* object, Action action);
    // A ready-made call with no target.
    void _addPostBuildCommand(std::function<void()> command);
    size_t numberOfRecordedActions() const { return mInvocations.size(); }

    void preBuild() override {}
    // Runs every recorded call in recording order, then forgets them.
    void postBuild() override;

private:
    struct Invocation {
        DVDProject* project = nullptr;
        DVDOID target = 0;
        Action action;
        std::function<void()> command;
    };
    std::vector<Invocation> mInvocations;
};
