// The fixture of a build test that puts media made at test time on a disc and encodes them: ffmpeg,
// ffprobe and the encoder server programs are needed (the test is skipped without them), the build's
// log is recorded, a shown window is the compiler's parent, and the media are made in a folder of the
// test's own.
#pragma once

#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "HDCompiler/HDDVDCompilerInterface.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace CompilerTest {

class EncodedBuildFixture : public MediaBuildFixture {
protected:
    void SetUp() override
    {
        MediaBuildFixture::SetUp();
        if (IsSkipped())
            return;
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
        window.show();
    }

    // The project built into target by the Build command's compiler entry (DVD-Video, or HD DVD when
    // hd), with the encoder servers running for the build: the build's status, or ~0u when the servers
    // or the compiler could not be had (a failure is recorded then).
    uint32_t buildDisc(const std::shared_ptr<DVDProject>& project, const QString& target, bool hd = false)
    {
        RunningEncoderServers servers;
        EXPECT_TRUE(servers.started());
        if (!servers.started())
            return ~0u;
        auto compiler = CompilerInterface::createByClassName(hd ? QStringLiteral("HDDVDCompilerInterface")
                                                                : QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return ~0u;
        if (hd)
            static_cast<HDDVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        else
            static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(project), target, true, false, nullptr);
        return checkedBuild(*compiler);
    }

    QTemporaryDir media;
    QWidget window;
};

} // namespace CompilerTest
