// The order in which a build controller runs its steps, shared by the DVD-Video and the HD DVD
// builds. The steps come in groups (the build's phases); each step runs only while every step before
// it answered 0 and no stop was requested. So a stop request ends the build before its next step (or
// earlier, where a step tests it), and the first failure wins over the stop request.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

using CompileStep = std::function<uint32_t()>;

// error receives each step's answer as it comes.
template <class StopTest>
void RunCompileSteps(uint32_t& error, std::initializer_list<std::initializer_list<CompileStep>> groups,
                     const StopTest& stopRequested)
{
    for (const std::initializer_list<CompileStep>& group : groups) {
        for (const CompileStep& step : group) {
            if (error != 0 || stopRequested())
                return;
            error = step();
        }
    }
}
