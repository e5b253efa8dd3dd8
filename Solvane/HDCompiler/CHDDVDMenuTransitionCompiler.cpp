// Menu transitions of an HD DVD title set: every distinct transition video encoded (or taken up from
// an earlier build) by the transition generator and appended to "HV%03dM01.EVO" after the menus, then
// the transition PGCs, one per transition source and disc language, each a single cell playing its VOB.
#include "HDCompiler/CHDDVDMenuTransitionCompiler.h"

#include "Compiler/MenuCompileSteps.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDDVDMenuCompiler.h"
#include "HDCompiler/CHDDVDTransitionGenerator.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDMuxer/HDAuxDataFeed.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/CDVDProgressManager.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
constexpr uint64_t kHDMenuTransitionNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

CHDDVDMenuTransitionCompiler::CHDDVDMenuTransitionCompiler(DVDCompileProject* project, CHDDVDMapper& mapper,
                                                           uint32_t muxRefCon, CEncodeCheckSumTable* checkSums,
                                                           const GeneralCallStruct* call)
    : CHDDVDCompileMessenger(project, call), mMapper(&mapper), mMuxRefCon(muxRefCon), mCheckSums(checkSums)
{
}

CHDDVDMenuTransitionCompiler::~CHDDVDMenuTransitionCompiler() = default;

uint32_t CHDDVDMenuTransitionCompiler::InitPalette(HD_PGC_SP_PLTSET_STRUCT* entries)
{
    if (!entries)
        return 0;
    for (auto& entry : entries->entries) {
        entry[0] = 0;
        entry[1] = 16;  // Y
        entry[2] = 128; // Cr
        entry[3] = 128; // Cb
    }
    return 0;
}

uint32_t CHDDVDMenuTransitionCompiler::CreateVTSTransitions(HDMenuCompilerInfoStruct* info, bool reEncode)
{
    if (!info || !info->vobuTable || !info->vtsi || !mProject)
        return COMP_INTERNAL_ERR;
    mInfo = info;
    mReEncode = reEncode;
    if (const uint32_t status = CreateVOBS())
        return status;
    return CreatePGCs();
}

uint32_t CHDDVDMenuTransitionCompiler::CreateVOBS()
{
    const uint32_t vts = mInfo->vtsIndex;
    std::vector<HDMenuTransitionVOBEntry>& vobs = mMapper->TransitionMapper().GetVOBEntries(vts);
    for (uint32_t n = 0; n < vobs.size(); ++n) {
        // The transitions play at the title set's menu rate, in its one VOBU table.
        CHDVobuTable table(mInfo->vobuTable->GetTCFormat());
        if (const uint32_t status = Mux(mInfo->HVDVDFolder(), table, n))
            return status;
        CHDVobuTable& menus = *mInfo->vobuTable;
        const uint64_t start = menus.GetEndSCR();
        if (const uint32_t status = menus.AppendVobuTable(table))
            return status;
        const uint64_t end = menus.GetEndSCR();

        HDMenuTransitionVOBEntry& vob = vobs[n];
        vob.vobIndex = uint16_t(mInfo->numVOBs);
        vob.reserved = 0;
        vob.startSCR = start;
        vob.endSCR = end;
        MenuCellSteps::Record(menus, start, end, mInfo->numVOBs + 1, mInfo->cellStartMap, mInfo->cellStopMap,
                              mInfo->vobIDMap, mInfo->numMapCells);
        ++mInfo->numVOBs;
    }
    return 0;
}

uint32_t CHDDVDMenuTransitionCompiler::Mux(const QString& folder, CHDVobuTable& table, uint32_t n)
{
    const uint32_t vts = mInfo->vtsIndex;
    const std::vector<HDMenuTransitionVOBEntry>& vobs = mMapper->TransitionMapper().GetVOBEntries(vts);
    if (n >= vobs.size())
        return COMP_INTERNAL_ERR;
    const QString path = CHDDVDMenuCompiler::MakeVTSMenuFileName(folder, vts);
    const bool wide = mProject->videoTitleSetMenuAspectRatio(mProject->videoTitleSetAtIndex(vts)) != 0;
    const DVDOID transition = vobs[n].transitionID;
    const uint8_t language = vobs[n].languageIndex;
    const QString logText = GetLocString(QStringLiteral("DVDCompiler MenuTransitionLogMsg")).arg(vts + 1).arg(n + 1);

    // The inputs outlive the engine, which reads them on its own thread.
    std::shared_ptr<DVDVideoAsset> video;
    std::shared_ptr<DVDAsset> audio;
    {
        CHDDVDTransitionGenerator generator(mProject, mMapper, mCheckSums, mReEncode, &mCall, &mInfo->callStruct,
                                            &logText);
        if (const uint32_t status = generator.GenerateTransitionAsset(folder, transition, language, wide, &video))
            return status;
    }
    CDVDProgressManager::EncodeProgressCallStruct(&mInfo->callStruct, transition, language, eProgressPhaseMuxing, 0);
    if (!video) {
        TSAssert(false && "backgroundAsset");
        return COMP_INTERNAL_ERR;
    }
    try {
        CHDDVDMuxer muxer;
        if (const int32_t attached = muxer.AttachVideoInput(video, 0, 0, kHDMenuTransitionNoEnd, 0))
            return uint32_t(attached);
        if (const DVDOID sound = mProject->getActualTransitionAudioAssetID(transition)) {
            audio = mProject->getObjectPtr(sound);
            if (audio)
                muxer.AttachAudioInput(audio, 0, 0, kHDMenuTransitionNoEnd, 0);
        }
        // One cell from the first frame.
        muxer.m_ChapterFrameList.push_back(0);
        muxer.m_ChapterSubtitleFlagList.push_back(0);
        muxer.SetAPSType(0, 0);
        if (const uint32_t status = SetPCI(&muxer))
            return status;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);
        return RunHDMenuMux(muxer, path, *mInfo, mMuxRefCon, 1, *this);
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}

uint32_t CHDDVDMenuTransitionCompiler::SetPCI(CHDDVDMuxer* muxer)
{
    return SetPCIWithHLIPack(muxer);
}

uint32_t CHDDVDMenuTransitionCompiler::SetPCIWithHLIPack(CHDDVDMuxer* muxer)
{
    if (!muxer)
        return 0;
    std::vector<uint8_t> pci(kPCISize, 0), gci(kGCISize, 0);
    HDAUX_DATA_FEED_STRUCT feed{};
    feed.streamID = 0;
    feed.startPTS = 0;
    feed.cellID = 1;
    feed.dataSize = kPCISize;
    feed.dataPtr = pci.data();
    muxer->FeedPCIData(&feed);
    feed.dataSize = kGCISize;
    feed.dataPtr = gci.data();
    muxer->FeedGCIData(&feed);
    return 0;
}

uint32_t CHDDVDMenuTransitionCompiler::CreatePGCs()
{
    const uint32_t vts = mInfo->vtsIndex;
    const CHDDVDMenuTransitionMapper& transitions = mMapper->TransitionMapper();
    const std::vector<MenuTransitionEntry>& entries = transitions.GetEntries(vts);
    const std::vector<HDMenuTransitionVOBEntry>& vobs = transitions.GetVOBEntries(vts);
    const uint32_t first = mMapper->GetVTSFirstMenuTransitionPGC(vts);
    const uint32_t languages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);
    const ETimeCodeFormat format = mInfo->vobuTable->GetTCFormat();
    HD_PGC_SP_PLTSET_STRUCT black;
    InitPalette(&black);
    for (uint32_t l = 0; l < languages; ++l) {
        // Languages past an entry's 16 slots play the 16th slot's video.
        const uint32_t slot = std::min<uint32_t>(l, MenuTransitionEntry::kMaxLanguages - 1);
        for (uint32_t k = 0; k < entries.size(); ++k) {
            const uint32_t vobEntry = entries[k].vobEntryIndex[slot];
            if (vobEntry >= vobs.size())
                return COMP_INTERNAL_ERR;
            const HDMenuTransitionVOBEntry& v = vobs[vobEntry];
            CHDPGCI* pgc = mInfo->vtsi->mVtsmPgciUT.GetPGCI(uint16_t(l), uint16_t(first + k));
            if (!pgc)
                return COMP_INTERNAL_ERR;
            if (const uint32_t status = pgc->SetNumCells(1))
                return status;
            if (const uint32_t status = pgc->SetNumPrograms(1))
                return status;
            pgc->InitPalette(&black);
            CHDDVDMenuCompiler::SetPGCPlaybackTime(*pgc, v.endSCR - v.startSCR, format);
            if (const uint32_t status = pgc->InitCell(v.vobIndex, 0, 0, mInfo->vobuTable, v.startSCR, v.endSCR, format, 0))
                return status;
        }
    }
    return 0;
}
