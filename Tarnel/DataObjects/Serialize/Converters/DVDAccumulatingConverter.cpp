#include "DataObjects/Serialize/Converters/DVDAccumulatingConverter.h"

#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"

namespace {
constexpr const char* kDVDAccumulatingConverterSource = "DataObjects/Serialize/Converters/DVDAccumulatingConverter";
}

void DVDAccumulatingConverter::accumulateActionForObject(Tarnelobject* object, Action action)
{
    if (!object || !object->getProject() || !action) {
        DVDModelAssertText("a recorded call needs an object of a project and an action", kDVDAccumulatingConverterSource);
        return;
    }
    mInvocations.push_back({object->getProject(), object->getID(), std::move(action), {}});
}

void DVDAccumulatingConverter::_addPostBuildCommand(std::function<void()> command)
{
    if (command)
        mInvocations.push_back({nullptr, 0, {}, std::move(command)});
}

void DVDAccumulatingConverter::postBuild()
{
    // Calls may record further calls; those run in this pass too.
    for (size_t i = 0; i < mInvocations.size(); ++i) {
        Invocation call = mInvocations[i];
        if (call.command) {
            call.command();
            continue;
        }
        if (Tarnelobject* target = call.project->getObjectByID(call.target))
            call.action(*target);
        else
            DVDModelAssertText("the target of a recorded call has left the project", kDVDAccumulatingConverterSource);
    }
    mInvocations.clear();
}
