// The rendered-menu compiler: a menu whose picture only the menu renderer can compose (text, shapes,
// drop zones, motion effects). The rendering, the encode under the menu's content checksum in the
// render folder ("Render Data"), its reuse by later builds and the clearing out of stale renders are
// CRenderedMenuEncoder's (shared with the HD DVD rendered menus); this compiler multiplexes the
// encoded background with the rendered overlay into the menu VOB like any other menu background.
//
//   CDVDRenderedMenuCompiler compiler(project, mapper, muxPassValue, &menuTable, &info.progressCall, rebuildAll);
//   compiler.DoCompileMenu(menuIndex, &info, cellsAdded);
#pragma once

#include "Compiler/CDVDMotionMenuCompiler.h"
#include "Compiler/RenderedMenuEncoder.h"

class DVDProject;

class CDVDRenderedMenuCompiler : public CDVDMotionMenuCompiler {
public:
    static constexpr uint32_t COMP_MENU_RENDER_LOG_MSG = CRenderedMenuEncoder::COMP_MENU_RENDER_LOG_MSG;
    static constexpr uint32_t COMP_MENU_RENDER_SKIP_LOG_MSG = CRenderedMenuEncoder::COMP_MENU_RENDER_SKIP_LOG_MSG;
    // Bit rates of a rendered background.
    static constexpr int32_t kBackgroundBitRate = CRenderedMenuEncoder::kDVDVideoRates.average;
    static constexpr int32_t kBackgroundMaxBitRate = CRenderedMenuEncoder::kDVDVideoRates.maximum;

    // The export renderer all rendered menus of the process share (CRenderedMenuEncoder's).
    static uint32_t InitializeGlobalRenderer() { return CRenderedMenuEncoder::InitializeGlobalRenderer(); }
    static void ReleaseGlobalRenderer() { CRenderedMenuEncoder::ReleaseGlobalRenderer(); }

    // The table is borrowed; it owns the records this compiler adds.
    CDVDRenderedMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper, unsigned long muxPassValue,
                             CEncodeCheckSumTable* table, const GeneralCallStruct* call, unsigned char rebuildAll);
    ~CDVDRenderedMenuCompiler() override;

    uint32_t Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex) override;
    // The rendered overlay as one subpicture unit per display representation.
    uint32_t SetMenuSubPicture(CDVDMuxer* muxer, uint64_t duration, unsigned char languageIndex) override;

    static QString GetRenderPath(DVDProject* project, const QString& videoTsFolder)
    {
        return CRenderedMenuEncoder::GetRenderPath(project, videoTsFolder);
    }
    static QString EncodedFileName(uint64_t checkSum) { return CRenderedMenuEncoder::EncodedFileName(checkSum); }
    static uint32_t RemoveUnusedIntermediateFiles(DVDProject* project, const QString& videoTsFolder,
                                                  const CEncodeCheckSumTable* table)
    {
        return CRenderedMenuEncoder::RemoveUnusedIntermediateFiles(project, videoTsFolder, table);
    }

    bool IsStillMenu(unsigned char languageIndex) const;
    const CRenderedMenuEncoder& Render() const { return mRender; }

protected:
    CRenderedMenuEncoder mRender;

private:
    template <auto ProgressRecord, class Compiler>
    friend CRenderedMenuEncoder::Host RenderedMenuHost(Compiler& compiler, DVDCompileProject* project);
    template <class Compiler, class Multiplex>
    friend uint32_t MuxRenderedMenu(Compiler& compiler, const QString& folder, uint8_t languageIndex,
                                    Multiplex&& multiplex);
};
