// What the DVD-Video and HD DVD rendered-menu compilers (Compiler/CDVDRenderedMenuCompiler,
// HDCompiler/CHDDVDRenderedMenuCompiler) share around their CRenderedMenuEncoder: the Host that lends
// the rendering the compiler's progress, free space and still encoder, and the frame of a menu VOB's
// multiplexing (render or take up, the menu's audio, the render released afterwards). Both compilers
// name these templates friends; the progress record's member differs between the two info structs.
//
//   mRender(RenderedMenuHost<&MenuCompilerInfoStruct::progressCall>(*this, project), ...)
//   return MuxRenderedMenu(*this, folder, languageIndex, [&](DVDMPEG2VideoAsset& rendered, DVDAudioAsset* sound) {...});
#pragma once

#include "Compiler/DVDCompileProject.h"
#include "Compiler/RenderedMenuEncoder.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "Support/CDVDProgressManager.h"

template <auto ProgressRecord, class Compiler>
CRenderedMenuEncoder::Host RenderedMenuHost(Compiler& compiler, DVDCompileProject* project)
{
    Compiler* self = &compiler;
    return CRenderedMenuEncoder::Host{
        project, self, [self](long done, long total) { return self->ProgressUpdateCallback(done, total); },
        [self](uint8_t languageIndex) {
            if (self->mInfo)
                CDVDProgressManager::EncodeProgressCallStruct(&(self->mInfo->*ProgressRecord), self->mMenuID,
                                                              uint32_t(languageIndex) + 1, eProgressPhaseRendering, 0);
        },
        [self](const QString& folder) { return self->DiskFreeBytes(folder); },
        [self](const std::shared_ptr<Platform::Image>& image, const QString& path, uint16_t width, uint16_t height,
               double rate, uint8_t wide) { return self->DoStillEncode(image, path, width, height, rate, wide); }};
}

// Renders (or takes up) the menu's background in the language and hands it, with the menu's audio in the
// language (null without), to multiplex; a failure thrown on the way ends with its code. The rendered
// asset is released afterwards: the multiplexer, local to multiplex, is gone by then.
template <class Compiler, class Multiplex>
uint32_t MuxRenderedMenu(Compiler& compiler, const QString& folder, uint8_t languageIndex, Multiplex&& multiplex)
{
    CRenderedMenuEncoder& render = compiler.mRender;
    if (const uint32_t status = render.GenerateMenuAssets(folder, compiler.mMenuID,
                                                          compiler.mMapper->IsMenu16x9(compiler.mMenuIndex),
                                                          languageIndex))
        return status;
    uint32_t result = 0;
    try {
        compiler.mMenuAudioSource.reset();
        if (const DVDOID stream = compiler.mProject->getMenuAudioStream(compiler.mMenuID, languageIndex))
            compiler.mMenuAudioSource = compiler.mProject->createStreamVirtualAudioAsset(stream);
        const std::shared_ptr<DVDMPEG2VideoAsset> rendered = render.RenderedAsset();
        result = multiplex(*rendered, dynamic_cast<DVDAudioAsset*>(compiler.mMenuAudioSource.get()));
    } catch (CStdException& e) {
        result = uint32_t(e.ErrorCode());
    }
    render.ReleaseRenderedAsset();
    return result;
}
