// The recording bundle's notes for the command-line tools: the bundle is held open here as well, so its
// notes outlive the engine's unloading of it.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

class BundleNotes {
public:
    BundleNotes()
    {
        setenv("ZEPHRON_MODULES_DIR", STRATEL_TEST_MODULES, 0);
        const std::string path = std::string(STRATEL_TEST_MODULES) + "/StratelRecordingBundle.so";
        mBundle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mBundle)
            mTake = reinterpret_cast<const char* (*)()>(dlsym(mBundle, "RecordingBundle_Take"));
    }
    ~BundleNotes()
    {
        if (mBundle)
            dlclose(mBundle);
    }
    BundleNotes(const BundleNotes&) = delete;
    BundleNotes& operator=(const BundleNotes&) = delete;

    // The calls noted since the last take, one a line.
    std::string take() { return mTake ? mTake() : ""; }

private:
    void* mBundle = nullptr;
    const char* (*mTake)() = nullptr;
};
