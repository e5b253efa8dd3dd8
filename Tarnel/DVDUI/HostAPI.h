// The hooks the application shell calls around its life: at launch they start the encoder servers and
// their managers, at termination they stop them.
#pragma once

class HostAPI {
public:
    // At launch (main thread). When another process holds the client port's name the application
    // exits with status 2: two instances would take each other's progress.
    static void hostWillFinishLaunching(void* unused = nullptr);
    static void hostWillTerminate(void* unused = nullptr);
};
