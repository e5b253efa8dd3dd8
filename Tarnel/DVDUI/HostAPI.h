// The hooks the application shell calls around its life: at launch they start the encoder servers and
// their managers, at termination they stop them.
#pragma once

class HostAPI {
public:
    // At launch (main thread). Each instance talks to its own servers under its own port scope (one
    // set in the environment is kept); when another process holds the client port's name in that scope
    // the application exits with status 2: two instances would take each other's progress.
    static void hostWillFinishLaunching(void* unused = nullptr);
    static void hostWillTerminate(void* unused = nullptr);
};
