// The menu transitions of one HD DVD title set, compiled after its menus: each distinct transition
// video (a VOB entry of the transition mapper) rendered and encoded through CHDDVDTransitionGenerator
// (or taken up from an earlier build) and multiplexed as one more VOB of "HV%03dM01.EVO", then one PGC
// per transition entry and disc language that plays it. The jumps (button or time-out to the
// transition PGC, the transition PGC on to the real target) are the menu compilers'. The DVD-Video
// counterpart is Compiler/CDVDMenuTransitionCompiler.h.
//
//     CHDDVDMenuTransitionCompiler transitions(project, mapper, muxRefCon, &checkSums, &call);
//     if (const uint32_t status = transitions.CreateVTSTransitions(&info, rebuildAll))
//         return status;
#pragma once

#include "Compiler/CEncodeCheckSum.h"
#include "HDCompiler/CHDDVDClass.h"
#include "HDCompiler/CHDDVDCompileMessenger.h"

#include <QString>

#include <cstdint>

class CHDDVDMapper;
class CHDDVDMuxer;
class CHDVobuTable;
struct HDMenuCompilerInfoStruct;

class CHDDVDMenuTransitionCompiler : public CHDDVDCompileMessenger {
public:
    static constexpr uint32_t COMP_INTERNAL_ERR = 0xC1030006u;
    static constexpr uint32_t kPCISize = 976, kGCISize = 256;

    // The mapper and the table are borrowed; the call record is copied.
    CHDDVDMenuTransitionCompiler(DVDCompileProject* project, CHDDVDMapper& mapper, uint32_t muxRefCon,
                                 CEncodeCheckSumTable* checkSums, const GeneralCallStruct* call);
    ~CHDDVDMenuTransitionCompiler() override;

    // The title set's transition VOBs, then its transition PGCs; 0 or the first failure.
    virtual uint32_t CreateVTSTransitions(HDMenuCompilerInfoStruct* info, bool reEncode);
    virtual uint32_t CreateVOBS();
    virtual uint32_t CreatePGCs();
    // VOB entry n of the title set rendered and multiplexed at the end of the menu EVO, its VOBUs into
    // table.
    virtual uint32_t Mux(const QString& folder, CHDVobuTable& table, uint32_t n);
    // An empty PCI and GCI for the transition's cell: no buttons, no highlight.
    virtual uint32_t SetPCI(CHDDVDMuxer* muxer);
    virtual uint32_t SetPCIWithHLIPack(CHDDVDMuxer* muxer);
    // Sixteen black entries (0, Y 16, Cr 128, Cb 128).
    static uint32_t InitPalette(HD_PGC_SP_PLTSET_STRUCT* entries);

protected:
    CHDDVDMapper* mMapper;
    uint32_t mMuxRefCon;
    CEncodeCheckSumTable* mCheckSums;
    bool mReEncode = true;
    HDMenuCompilerInfoStruct* mInfo = nullptr;
};
