// What the bench programs share: running a peer tool and reading what it prints.
#pragma once

#include <cstdio>
#include <string>

// Runs a shell command and answers its standard output.
inline std::string captureCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}
