// The menu transitions of one title set, compiled after its menus: each distinct transition video
// (a VOB entry of the transition mapper) rendered and encoded through CDVDTransitionGenerator and
// multiplexed as one more VOB of VTS_nn_0.VOB, then one PGC per transition entry and disc language
// that plays it. The jumps (button or time-out to the transition PGC, the transition PGC on to the
// real target) are the menu compiler's.
//
//     CDVDMenuTransitionCompiler transitions(project, mapper, muxOption, &checkSums, &progress);
//     if (const uint32_t status = transitions.CreateVTSTransitions(&info, rebuildAll))
//         return status;
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CEncodeCheckSum.h"

#include <QString>

#include <cstdint>

class CDVDMapper;
class CDVDMuxer;
class CVobuTable;
struct MenuCompilerInfoStruct;

class CDVDMenuTransitionCompiler : public CDVDCompileMessenger {
public:
    static constexpr uint32_t COMP_INTERNAL_ERR = 0xC1030006u;
    static constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
    // A transition's audio that differs from the menu domain's one audio stream.
    static constexpr uint32_t COMP_MENU_AUDIO_MISMATCH = 0xC1030014u;

    // The mapper and the table are borrowed; the call record is copied.
    CDVDMenuTransitionCompiler(DVDCompileProject* project, CDVDMapper& mapper, uint32_t muxOption,
                               CEncodeCheckSumTable* checkSums, const GeneralCallStruct* call);
    ~CDVDMenuTransitionCompiler() override;

    // The title set's transition VOBs, then its transition PGCs; 0 or the first failure.
    virtual uint32_t CreateVTSTransitions(MenuCompilerInfoStruct* info, bool reEncode);
    virtual uint32_t CreateVOBS();
    virtual uint32_t CreatePGCs();
    // VOB entry n of the title set rendered and multiplexed at the end of the menu VOB file, its
    // VOBUs into table.
    virtual uint32_t Mux(const QString& videoTsFolder, CVobuTable& table, uint32_t n);
    // One empty PCI for the transition's cell: no buttons, no highlight.
    virtual uint32_t SetPCI(CDVDMuxer* muxer);
    // folder/"VTS_nn_0.VOB" with nn = vtsIndex + 1.
    virtual QString MakeVTSMenuFileName(const QString& folder, uint32_t vtsIndex) const;

protected:
    uint32_t WaitUntilMuxerFinished(CDVDMuxer* muxer);

    CDVDMapper* mMapper;
    uint32_t mMuxOption;
    CEncodeCheckSumTable* mCheckSums;
    bool mReEncode = false;
    MenuCompilerInfoStruct* mInfo = nullptr;
};
