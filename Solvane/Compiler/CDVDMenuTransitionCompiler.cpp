// Menu transitions of a title set: every distinct transition video encoded (or taken up from an
// earlier build) by the transition generator and appended to VTS_nn_0.VOB after the menus, then the
// transition PGCs, one per transition source and disc language, each a single cell playing its VOB.
#include "Compiler/CDVDMenuTransitionCompiler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CPGCITables.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/CDVDProgressManager.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {
constexpr uint64_t kCDVDMenuTransitionCompilerNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

CDVDMenuTransitionCompiler::CDVDMenuTransitionCompiler(DVDCompileProject* project, CDVDMapper& mapper,
                                                       uint32_t muxOption, CEncodeCheckSumTable* checkSums,
                                                       const GeneralCallStruct* call)
    : CDVDCompileMessenger(project, call), mMapper(&mapper), mMuxOption(muxOption), mCheckSums(checkSums)
{
}

CDVDMenuTransitionCompiler::~CDVDMenuTransitionCompiler() = default;

QString CDVDMenuTransitionCompiler::MakeVTSMenuFileName(const QString& folder, uint32_t vtsIndex) const
{
    return CDVDMenuCompiler::MakeVTSMenuFileName(folder, vtsIndex);
}

uint32_t CDVDMenuTransitionCompiler::CreateVTSTransitions(MenuCompilerInfoStruct* info, bool reEncode)
{
    if (!info || !info->vobuTable || !info->vtsInfo || !mProject)
        return COMP_INTERNAL_ERR;
    mInfo = info;
    mReEncode = reEncode;
    if (const uint32_t status = CreateVOBS())
        return status;
    return CreatePGCs();
}

uint32_t CDVDMenuTransitionCompiler::CreateVOBS()
{
    const uint32_t vts = mInfo->vtsIndex;
    const ETimeCodeFormat format = mProject->isNTSC() ? kTimeCode2997 : kTimeCode25;
    const QString videoTs = mInfo->videoTSFolder;
    std::vector<MenuTransitionVOBEntry>& vobs = mMapper->TransitionMapper().GetVOBEntries(vts);
    for (uint32_t n = 0; n < vobs.size(); ++n) {
        CVobuTable table(format);
        if (const uint32_t status = Mux(videoTs, table, n))
            return status;
        CVobuTable& menus = *mInfo->vobuTable;
        const uint64_t start = menus.GetEndSCR();
        if (const uint32_t status = menus.AppendVobuTable(table))
            return status;
        const uint64_t end = menus.GetEndSCR();

        MenuTransitionVOBEntry& vob = vobs[n];
        vob.vobIndex = uint16_t(mInfo->vobIndex);
        vob.reserved = 0;
        vob.startSCR = start;
        vob.endSCR = end;

        const uint32_t cell = mInfo->numCells;
        if (cell >= mInfo->cellStartMap.size()) {
            mInfo->cellStartMap.resize(cell + 1);
            mInfo->cellStopMap.resize(cell + 1);
            mInfo->vobIDMap.resize(cell + 1);
        }
        mInfo->cellStartMap[cell] = menus.GetVobuStartBlock(menus.GetIndexAtSCR(start));
        mInfo->cellStopMap[cell] = menus.GetVobuEndBlock(menus.GetStopIndexAtSCR(end));
        mInfo->vobIDMap[cell] = mInfo->vobIndex + 1;
        ++mInfo->numCells;
        ++mInfo->vobIndex;
    }
    return 0;
}

uint32_t CDVDMenuTransitionCompiler::WaitUntilMuxerFinished(CDVDMuxer* muxer)
{
    return WaitForMenuMuxer(*muxer, mInfo);
}

uint32_t CDVDMenuTransitionCompiler::Mux(const QString& videoTsFolder, CVobuTable& table, uint32_t n)
{
    const uint32_t vts = mInfo->vtsIndex;
    const std::vector<MenuTransitionVOBEntry>& vobs = mMapper->TransitionMapper().GetVOBEntries(vts);
    if (n >= vobs.size())
        return COMP_INTERNAL_ERR;
    const QString path = MakeVTSMenuFileName(videoTsFolder, vts);
    const bool wide = mProject->videoTitleSetMenuAspectRatio(mProject->videoTitleSetAtIndex(vts)) != 0;
    const DVDOID transition = vobs[n].transitionID;
    const uint8_t language = vobs[n].languageIndex;
    const QString logText =
        GetLocString(QStringLiteral("DVDCompiler MenuTransitionLogMsg")).arg(vts + 1).arg(n + 1);

    // The inputs and the output outlive the multiplexer, which reads them on its own thread.
    std::shared_ptr<DVDVideoAsset> video;
    std::shared_ptr<DVDAsset> audio;
    std::unique_ptr<CStdFile> out;
    {
        CDVDTransitionGenerator generator(mProject, mMapper, mCheckSums, mReEncode, &mCall, &mInfo->progressCall,
                                          &logText);
        if (const uint32_t status = generator.GenerateTransitionAsset(videoTsFolder, transition, language, wide, &video))
            return status;
    }
    CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, transition, language, eProgressPhaseMuxing, 0);
    if (!video) {
        TSAssert(false && "backgroundAsset");
        return COMP_INTERNAL_ERR;
    }
    try {
        CDVDMuxer muxer;
        if (const int32_t attached = muxer.AttachVideoInput(video.get(), 0, 0, kCDVDMenuTransitionCompilerNoEnd, 0))
            return uint32_t(attached);
        if (const DVDOID sound = mProject->getActualTransitionAudioAssetID(transition)) {
            audio = mProject->getObjectPtr(sound);
            // The menu domain has one audio stream, which the transition's audio has to suit.
            if (const auto* asset = dynamic_cast<const DVDAudioAsset*>(audio.get())) {
                const std::shared_ptr<DVDMenuSpec> menus =
                    mProject->videoTitleSetMenuSpec(mProject->videoTitleSetAtIndex(vts));
                if (!mInfo->vtsInfo->AddMenuTransitionAudio(asset->getAudioSpec(), menus.get()))
                    return COMP_MENU_AUDIO_MISMATCH;
            }
            if (audio)
                if (const int32_t attached = muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0))
                    return uint32_t(attached);
            if (audio)
                mInfo->audioMuxed = true;
        }
        // One cell from the first frame, with no second angle.
        muxer.m_rCellBoundInfoTable.push_back(0);
        muxer.m_rVideoExistIn2ndAngleDQ.push_back(0);
        muxer.SetAPSType(kMacrovisionOff, 0);
        if (const uint32_t status = SetPCI(&muxer))
            return status;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);

        return MuxMenuVOBFile(muxer, out, path, *mInfo, mMuxOption, 1, *this);
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}

uint32_t CDVDMenuTransitionCompiler::SetPCI(CDVDMuxer* muxer)
{
    PCI_STRUCT pci{};
    AUX_DATA_FEED_STRUCT feed;
    feed.streamNum = 0;
    feed.dataSize = sizeof pci.bytes;
    feed.data = pci.bytes;
    feed.programNum = 1;
    return muxer ? uint32_t(muxer->FeedPCIData(&feed)) : 0;
}

uint32_t CDVDMenuTransitionCompiler::CreatePGCs()
{
    const uint32_t vts = mInfo->vtsIndex;
    const CDVDMenuTransitionMapper& transitions = mMapper->TransitionMapper();
    const std::vector<MenuTransitionEntry>& entries = transitions.GetEntries(vts);
    const std::vector<MenuTransitionVOBEntry>& vobs = transitions.GetVOBEntries(vts);
    const uint32_t first = mMapper->GetVTSFirstMenuTransitionPGC(vts);
    const uint32_t languages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);
    const ETimeCodeFormat format = mProject->isNTSC() ? kTimeCode2997 : kTimeCode25;
    const double rate = CVobuTable::FrameRate(format);

    PGC_SP_PLTSET_STRUCT black;
    for (auto& entry : black.entries) {
        entry[0] = 0;
        entry[1] = 16;  // Y
        entry[2] = 128; // Cr
        entry[3] = 128; // Cb
    }
    for (uint32_t l = 0; l < languages; ++l) {
        // Languages past an entry's 16 slots play the 16th slot's video.
        const uint32_t slot = std::min<uint32_t>(l, MenuTransitionEntry::kMaxLanguages - 1);
        for (uint32_t k = 0; k < entries.size(); ++k) {
            const MenuTransitionEntry& entry = entries[k];
            const uint32_t vobEntry = entry.vobEntryIndex[slot];
            if (vobEntry >= vobs.size())
                return COMP_INTERNAL_ERR;
            const MenuTransitionVOBEntry& v = vobs[vobEntry];
            CPGCI* pgc = mInfo->vtsInfo->MenuPGCs().GetPGCI(uint16_t(l), uint16_t(first + k));
            if (!pgc)
                return COMP_INTERNAL_ERR;
            pgc->SetNumPrograms(1);
            pgc->SetNumCells(1);
            pgc->InitPalette(black);

            const int64_t frames = int64_t(rate * double(v.endSCR - v.startSCR) / 27000000.0 + 0.49);
            CTimeCode time(format);
            time.SetFromTotalFrames(frames);
            PB_TIME_STRUCT playback;
            time.FillPBTimeStruct(&playback);
            pgc->SetPlaybackTime(playback);

            pgc->SetNumSubTitleTracks(0, 0xFFFFFFFFu);
            pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 0, 0);
            pgc->SetNumAudioTracks(mProject->getActualTransitionAudioAssetID(entry.transitionID) ? 1 : 0, 0xFFFFFFFFu);
            if (const uint32_t status =
                    pgc->InitCell(v.vobIndex, 0, 0, mInfo->vobuTable, v.startSCR, v.endSCR, format, 0))
                return status;
        }
    }
    return 0;
}
