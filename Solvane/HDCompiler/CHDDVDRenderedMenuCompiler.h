// The HD DVD rendered-menu compiler: a menu whose picture only the menu renderer can compose. Per
// language the shared rendering (Compiler/RenderedMenuEncoder.h) draws the background and the
// overlay, encodes the background at the HD DVD rates (three times 7,000,000 average and 9,000,000
// maximum bits per second for a menu wider than 720 pixels or progressive) into "<checksum>.M2V" in
// the render folder, or takes up an earlier build's encode of the same content; this compiler
// multiplexes it into the title set's "HV%03dM01.EVO" as a motion menu's background, with the
// rendered overlay as its subpictures and graphic unit. The menu's PGCs, cells and commands are the
// HD menu compiler's.
//
//     CHDDVDRenderedMenuCompiler compiler(project, mapper, muxRefCon, &menuTable, &info.callStruct, rebuildAll);
//     compiler.DoCompileMenu(menuIndex, &info, cellsAdded);
#pragma once

#include "Compiler/RenderedMenuEncoder.h"
#include "HDCompiler/CHDDVDMotionMenuCompiler.h"

class CHDDVDRenderedMenuCompiler : public CHDDVDMotionMenuCompiler {
public:
    static constexpr uint32_t COMP_MENU_RENDER_LOG_MSG = CRenderedMenuEncoder::COMP_MENU_RENDER_LOG_MSG;
    static constexpr uint32_t COMP_MENU_RENDER_SKIP_LOG_MSG = CRenderedMenuEncoder::COMP_MENU_RENDER_SKIP_LOG_MSG;

    // The table is borrowed; it owns the records this compiler adds.
    CHDDVDRenderedMenuCompiler(DVDCompileProject* project, CHDDVDMapper& mapper, unsigned long muxRefCon,
                               CHDEncodeCheckSumTable* table, const GeneralCallStruct* call, unsigned char rebuildAll);
    ~CHDDVDRenderedMenuCompiler() override;

    // Renders (or takes up) the menu's background of the language and writes its VOB.
    uint32_t Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex) override;
    // The overlay rendered with the current language's background, whatever the language.
    std::shared_ptr<Platform::Image> GetSubPicImage(unsigned char languageIndex) override;

    static QString GetRenderPath(DVDProject* project, const QString& folder)
    {
        return CRenderedMenuEncoder::GetRenderPath(project, folder);
    }
    // The write phase's clearing out of the render folder (see CRenderedMenuEncoder).
    static uint32_t RemoveUnusedIntermediateFiles(DVDProject* project, const QString& folder,
                                                  const CHDEncodeCheckSumTable* table)
    {
        return CRenderedMenuEncoder::RemoveUnusedIntermediateFiles(project, folder, table);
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
