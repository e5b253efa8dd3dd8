// What a short libFuzzer run of a test printed: whether it ended after at least the runs it was asked for.
// libFuzzer's count can end past the number asked ("Done 20001 runs" for -runs=20000 was seen in the
// optimised build), so the tests read the count instead of looking for one exact line.
#pragma once

#include <regex>
#include <string>

namespace FuzzRunCheck {

inline bool ranAtLeast(const std::string& output, unsigned long runs)
{
    static const std::regex done("Done ([0-9]+) runs in");
    std::smatch match;
    return std::regex_search(output, match, done) && std::stoul(match[1].str()) >= runs;
}

} // namespace FuzzRunCheck
