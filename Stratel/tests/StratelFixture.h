// The engine opened over the recording bundle, whose notes the tests read, with the system log captured.
#pragma once

#include "Stratel.h"

#include "Runtime/Log.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

class StratelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZEPHRON_MODULES_DIR", STRATEL_TEST_MODULES);
        // Held open by the test too, so the bundle's notes can be read.
        mBundle = dlopen(STRATEL_RECORDING_BUNDLE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mBundle, nullptr) << dlerror();
        mTake = reinterpret_cast<const char* (*)()>(dlsym(mBundle, "RecordingBundle_Take"));
        mSetMouseHook = reinterpret_cast<void (*)(void (*)(float, float, int))>(
            dlsym(mBundle, "RecordingBundle_SetMouseHook"));
        ASSERT_TRUE(mTake && mSetMouseHook);
        mTake();
        mPreviousSink = Platform::setLogSink([this](const QString& text) { mSystemLog.push_back(text); });
        ASSERT_TRUE(SXEngine_Open(nullptr));
    }

    void TearDown() override
    {
        SXEngine_SetLogging(0, 0, 0);
        SXEngine_Close();
        mSetMouseHook(nullptr);
        Platform::setLogSink(mPreviousSink);
        qunsetenv("RECORDING_BUNDLE_PUBLISH");
        qunsetenv("ZEPHRON_MODULES_DIR");
        dlclose(mBundle);
    }

    std::string calls() { return mTake(); }

    // The calls noted since the last take, without the frame-pass lines.
    std::string callsWithoutFramePasses()
    {
        std::istringstream all(calls());
        std::string line, kept;
        while (std::getline(all, line))
            if (line != "ptpf.Frame")
                kept += line + "\n";
        return kept;
    }

    SXOpaqueStack create(SXStackCoordinateSystem system = kSXStackCoordinatesFlipped, SXSize scale = {720, 480})
    {
        return SXStack_Create(system, scale);
    }

    void* mBundle = nullptr;
    const char* (*mTake)() = nullptr;
    void (*mSetMouseHook)(void (*)(float, float, int)) = nullptr;
    Platform::LogSink mPreviousSink;
    std::vector<QString> mSystemLog;
};
