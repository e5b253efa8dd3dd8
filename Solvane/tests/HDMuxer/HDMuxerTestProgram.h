// A multiplexer of the HD copy over in-memory assets with an output file of its own, set up as the
// worker sets a run up. The assets and the file outlive the multiplexer.
#pragma once

#include "../Muxer/MuxerFakeAssets.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDMuxer/HD_DVDMuxer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace MuxerTest {

struct HDMuxerTestProgram {
    std::string path;
    std::unique_ptr<CStdFile> file;
    std::vector<std::shared_ptr<FakeVideoAsset>> videos;
    std::vector<std::shared_ptr<FakeAudioAsset>> audios;
    std::unique_ptr<CHD_DVDMuxer> muxer = std::make_unique<CHD_DVDMuxer>();

    explicit HDMuxerTestProgram(const std::string& name) : path(::testing::TempDir() + name)
    {
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        muxer->AttachOutputFile(file.get(), 0);
    }
    ~HDMuxerTestProgram()
    {
        muxer.reset();
        file.reset();
        std::remove(path.c_str());
    }
    HDMuxerTestProgram(const HDMuxerTestProgram&) = delete;
    HDMuxerTestProgram& operator=(const HDMuxerTestProgram&) = delete;

    // The set-up the worker runs at the start of a run; the code it throws, 0 when none.
    int32_t setUp()
    {
        return codeOf([&] {
            muxer->Verify();
            muxer->CreateVOBFile();
            muxer->CalculateInitialDelay();
        });
    }
    HD_VIDEO_MUXINFO_STRUCT& main() { return *muxer->GetVideoMuxInfo(0); }
};

} // namespace MuxerTest
