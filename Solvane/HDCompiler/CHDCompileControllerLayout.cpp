// The HD build's layout file: after the information files are written, a windowless formatter
// document is filled from the project, given one layer-break candidate per chapter cell of every
// title set (with the seamless flags to clear when the layers switch there) and closed, which writes
// "HVDVD_TS/<project>.layout". The same step warns when the volume does not fit the disc, and can
// print the candidates with the bytes at each position ("VEZIDumpLayerBreakInfo"). The document is
// made, filled and closed on the main thread, as the DVD-Video build's is (Compiler/BuildLayoutFile.h).
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/BuildLayoutFile.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVtsi.h"


namespace {

// One title set as the layout step sees it: its information and the track it plays (0: none).
struct HDLayoutTitleSet {
    CHDVtsi* vtsi = nullptr;
    DVDOID track = 0;
};

// The built HVDVD_TS folder, with a title set per title set of the map, as break positions are placed in it.
BuildLayoutFile::Volume hdLayoutVolume(const QString& folder, const CHDDVDMapper& mapper)
{
    return {BuildLayoutFile::kHVDVDTSFiles, folder, mapper.GetNumVTS()};
}

} // namespace

uint32_t CHDCompileController::WriteLayoutInfoFile()
{
    SendMessageCode(COMP_WRITING_LAYOUT_INFO_LOG_MSG);

    const uint32_t vmgLastSector = mVmgi->mVmgiMat.Field32(CHDVmgiMat::kLastSectorOfVMG);
    std::vector<HDLayoutTitleSet> titleSets(mMapper.GetNumVTS());
    for (size_t i = 0; i < titleSets.size(); ++i) {
        if (i < mVtsi.size() && mVtsi[i]) {
            titleSets[i].vtsi = mVtsi[i].get();
            titleSets[i].track = mMapper.GetTrackIDForVTS(uint8_t(i));
        }
    }

    BuildLayoutFile::Write(*this, *mProject, mTargetDir, true, [&](FormatterDocument& document) {
        BuildLayoutFile::AddCandidates(document, *mProject, vmgLastSector, titleSets, true);
        if (VEZIUserPreferences().dumpLayerBreakInfo())
            DumpLayerBreakInfo(&document);
        CheckLayoutVolumeFits(document);
    });
    return 0;
}

void CHDCompileController::CheckLayoutVolumeFits(FormatterDocument& document)
{
    if (const std::optional<QString> excess = BuildLayoutFile::VolumeExcess(document, mFormatterDocument))
        SendMessageCodeWithArgs(COMP_PROJ_TOO_LARGE_LOG_MSG, eCompilerWarningMessage, *excess);
}

void CHDCompileController::DumpLayerBreakInfo(FormatterDocument* document, FILE* out)
{
    BuildLayoutFile::PrintDump(document, hdLayoutVolume(mHDVideoFolder, mMapper), out);
}
