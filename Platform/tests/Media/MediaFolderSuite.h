// A test suite whose media files are made once, at test time, in a temporary folder of its own.
#pragma once

#include "MediaFixtures.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace TestFixtures {

// Suite::makeFiles() writes the suite's files (with its own assertions) into path(...). A suite whose
// files are described waits until they count as settled: a movie description is kept only for a file
// unchanged for two seconds.
template <class Suite, bool Settle>
class MediaFolderSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(haveFfmpeg());
        dir = new QTemporaryDir;
        Suite::makeFiles();
        if (Settle && !HasFatalFailure())
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }
    static inline QTemporaryDir* dir = nullptr;
};

} // namespace TestFixtures
