// The HD DVD title set's compile: the title PGC of every playlist (the track and each of its stories)
// over the cells cut from the title EVOs' VOBU table, or one dummy title for a title set without a
// track; then the menu side. The steps that the DVD-Video title set takes alike come from
// Compiler/TitleSetCompile.h; what is HD DVD's own is here: 9-bit title numbers, HD subpicture
// streams, the HD timecode format and playback times, the dummy EVO's title and menu.
#include "HDCompiler/CHDVtsi.h"

#include "Compiler/CVtsi.h"
#include "Compiler/TitleSetCompile.h"
#include "HDCompiler/CHDCellManager.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDVmgiTables.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The running values of one HD title set's title PGCs.
struct HDTitleContext {
    DVDCompileProject* client;
    CHDDVDMapper* mapper;
    const CCellManager& cells;
    const CHDVobuTable& vobus;
    uint16_t vts;
    DVDOID track;
    uint8_t numAudio;
    uint8_t numSubpictures;
    bool hd;
    const HD_PGC_SP_PLTSET_STRUCT& palette;
};

// The playback time of a 27 MHz duration, in frames of the table's timecode format.
HD_PB_TIME_STRUCT chdVtsiPlaybackTime(const CHDVobuTable& table, uint64_t duration)
{
    CTimeCode time(table.GetTCFormat());
    time.SetFromTotalFrames(int64_t(table.SCRToFrames(duration)));
    HD_PB_TIME_STRUCT pb{};
    time.FillHDPBTimeStruct(&pb);
    return pb;
}

void chdVtsiSetPlaybackTime(CHDPGCI& pgc, const HD_PB_TIME_STRUCT& time)
{
    const uint8_t bytes[4] = {time.hours, time.minutes, time.seconds, time.frames};
    std::memcpy(pgc.mGI.bytes + HD_PGC_GI::kPlaybackTime, bytes, 4);
}

// The title attributes of the track: video, the used audio streams with their languages, the count
// of virtual subpicture streams.
void chdVtsiTitleAttributes(CHDVtsiMat& mat, const DVDCompileProject* client, DVDOID track, uint8_t numAudio,
                            uint8_t numSubpictures)
{
    const std::shared_ptr<DVDTrackSpec> spec = client->getTrackSpec(track);
    if (!spec) {
        mat.SetVTSSubTitleTracks(numSubpictures);
        return;
    }
    const std::vector<uint16_t> languages =
        TitleSetCompile::TrackAudioLanguages(client, track, *spec, numAudio, CHDVtsiMat::kNoLanguage);
    mat.SetVTSAudioVideoAttributes(spec.get(), client->getLine21TopFieldSwitch(track),
                                   client->getLine21BottomFieldSwitch(track), languages.data(), numSubpictures);
}

} // namespace

void TitleSetCompile::SetProgramStart(CHDPGCI& pgc, uint16_t program, uint16_t cell)
{
    pgc.mPgmap.SetMapEntry(uint8_t(program), cell);
}

void CHDVtsi::TranslatePalette(const DVDCompileProject* client, DVDOID paletteID, HD_PGC_SP_PLTSET_STRUCT& palette)
{
    CVtsi::TranslatePalette(client, paletteID, palette);
}

static uint32_t CompileHDTitlePGC(CHDVtsi& vtsi, const HDTitleContext& x, uint16_t p)
{
    DVDCompileProject* client = x.client;
    CHDDVDMapper* mapper = x.mapper;
    const uint16_t t = mapper->GetTitleIndex(x.vts, p);
    const uint16_t chapters = uint16_t(std::max<int16_t>(mapper->GetNumChaptersInTitle(t), 0));
    CHDPGCI* pgc = vtsi.mVtsPgcit.GetPGCI(p);
    uint8_t* srp = vtsi.mVtsPgcit.SearchPointer(p);
    if (!pgc || !srp)
        return CHDVtsi::COMP_INTERNAL_ERR;

    // Entry PGC of title p + 1, its chapters, and whether its markers carry button highlights.
    if (const uint32_t status = vtsi.mVtsPgcit.SetTitleNumber(p, uint16_t(p + 1), true))
        return status;
    if (const uint32_t status = vtsi.mPTTSrpt.SetPttSRPs(p, p, chapters))
        return status;
    if (mapper->HasMarkerButtonHighlight(x.vts))
        srp[0] = uint8_t(srp[0] & ~0x02);

    // The streams and operations of the story, or of the whole track.
    const TitleSetCompile::TitleSource source = TitleSetCompile::TitleSourceOf(client, x.track, p);
    pgc->SetUOP(source.uops);
    if (const uint32_t status = pgc->SetNumAudioTracks(x.numAudio, source.audioFlags))
        return status;
    if (const uint32_t status = pgc->SetNumSubTitleTracks(x.numSubpictures, x.hd ? 1 : 0, source.subpictureFlags))
        return status;

    // The 16-bit target of the title's start.
    uint16_t target = 0;
    if (source.start && !mapper->MapObjectToTarget16(source.start, target, 0))
        target = 0;
    TitleSetCompile::SetupTitleSubpictures(client, x.track, x.numSubpictures, source.subpictureFlags, vtsi.mVtsiMat,
                                           *pgc, CHDVtsiMat::kNoLanguage);

    // Programs, palette and the chapter ends.
    if (const uint32_t status = pgc->SetNumPrograms(chapters))
        return status;
    pgc->InitPalette(&x.palette);
    TitleSetCompile::InstallChapterEndCommands(mapper, t, *pgc, chapters, target);

    // The title's precondition, then the cells chapter by chapter.
    if (const uint32_t status = vtsi.SetupTitleDisplayCondition(client, mapper, t, pgc))
        return status;
    unsigned short pgcCells = 0;
    uint64_t duration = 0;
    if (const uint32_t status = TitleSetCompile::FillTitleCells(client, mapper, x.cells, x.track, t, chapters, *pgc,
                                                                vtsi.mMessenger, pgcCells, duration))
        return status;
    chdVtsiSetPlaybackTime(*pgc, chdVtsiPlaybackTime(x.vobus, duration));
    if (const uint32_t status = pgc->SetNumCells(pgcCells))
        return status;

    // The title's end action after the chapters', and the still after playback.
    TitleSetCompile::InstallTitleEndAndStill(client, mapper, t, x.track, source, *pgc);
    return 0;
}

uint32_t CHDVtsi::SetupDummyTitle(const CHDVobuTable& vobuTable, CHDDVDMapper* mapper, uint32_t vts)
{
    if (const uint32_t status = mVtsPgcit.SetNumPGCs(1, 0, 0))
        return status;
    if (const uint32_t status = mVtsPgcit.SetTitleNumber(0, 1, true))
        return status;
    if (const uint32_t status = mPTTSrpt.SetTTuSRPs(1))
        return status;
    if (const uint32_t status = mPTTSrpt.SetPttSRPs(0, 0, 1))
        return status;
    CHDPGCI& pgc = *mVtsPgcit.GetPGCI(0);
    pgc.SetNumPrograms(1);
    pgc.SetNumCells(1);
    mVtsiMat.SetVTSVideoAttributes(mapper->GetTitleResolutionSpecForDummyVOB(vts).get(), false, false);
    HD_PGC_SP_PLTSET_STRUCT black;
    TranslatePalette(nullptr, 0, black);
    pgc.InitPalette(&black);
    const uint64_t end = vobuTable.GetEndSCR();
    chdVtsiSetPlaybackTime(pgc, chdVtsiPlaybackTime(vobuTable, end));
    if (const uint32_t status = pgc.InitCell(0, 0, 0, &vobuTable, 0, end, vobuTable.GetTCFormat(), 0))
        return status;
    pgc.mPgmap.SetMapEntry(0, 1);
    return 0;
}

uint32_t CHDVtsi::Compile(DVDCompileProject* client, unsigned long vtsIndex, CHDVobuTable* vobuTable,
                          CHDDVDMapper* mapper)
{
    TSAssert(client && "dataObjects");
    TSAssert(vobuTable && "vobuTable");
    TSAssert(mapper && "dvdMapper");
    if (!client || !vobuTable || !mapper || vtsIndex >= CDVDMapper::kMaxVTS)
        return COMP_INTERNAL_ERR;
    const uint16_t vts = uint16_t(vtsIndex);

    // The title EVO set and its cells.
    mTitleVOBLength = vobuTable->GetTotalBlocks();
    CHDCellManager cells(*vobuTable, uint32_t(vts) + 1);
    if (const uint32_t status = cells.GetStatus())
        return status;

    const uint16_t playlists = mapper->GetNumPlaylistsInMovie(vts);
    const uint32_t numPGCs = mapper->GetNumPGCsInVTS(vts);
    if (playlists)
        if (const uint32_t status = mPTTSrpt.SetTTuSRPs(playlists))
            return status;

    // The HD timecode format of the title set: its track's frame rate, else the project's system.
    const DVDOID track = mapper->GetTrackIDForVTS(uint8_t(vts));
    ETimeCodeFormat hdFormat = client->isNTSC() ? kTimeCode30 : kTimeCode25;
    const std::shared_ptr<DVDTrackSpec> spec = track ? client->getTrackSpec(track) : nullptr;
    if (track)
        hdFormat = HDTimeCodeFormatForRate(spec && spec->resolutionSpec() ? spec->resolutionSpec()->frameRate() : 0.0);

    // Cell addresses, time maps, the VOBU map (left empty, taking no space, for a table without VOBUs).
    if (const uint32_t status = cells.FillCellAddressTable(mVtsCAdt))
        return status;
    if (const uint32_t status = SetupPlaylistTMap(client, cells, vtsIndex, mapper, hdFormat, vobuTable))
        return status;
    SetupVobuAdmap(*vobuTable);

    if (!track) {
        if (const uint32_t status = SetupDummyTitle(*vobuTable, mapper, vts))
            return status;
        return CompileVTSM(client, vtsIndex, mapper);
    }

    // The palette, and the dummy menu's length for a title set without menus.
    HD_PGC_SP_PLTSET_STRUCT palette;
    TranslatePalette(client, client->getTrackColorPaletteID(track), palette);
    if (mapper->GetNumVTSMenus(vts) == 0)
        mMenuVOBLength = mapper->GetDummyVOBDefaultLength(vts);

    // Streams and title attributes.
    uint32_t clash = 0;
    if (const uint32_t status = CVtsi::CheckVirtSubtitleTracks(client, track, &clash)) {
        TitleSetCompile::Report(mMessenger, status, client->getTrackName(track), QString::number(clash));
        return status;
    }
    const uint8_t numAudio = uint8_t(std::min<uint32_t>(client->getNumTrackAudioStreams(track, true), 8));
    const uint8_t numSubpictures = uint8_t(std::min<uint32_t>(CVtsi::GetNumVirtSubtitleTracks(client, track), 32));
    chdVtsiTitleAttributes(mVtsiMat, client, track, numAudio, numSubpictures);

    // The PGCs with their parental identifier field.
    uint16_t parental =
        CHDPtlMait::GetIDFld(uint8_t(client->getDiskRatingLevel()), client->isDiskTempParentalCheck());
    if (!client->isDiskGlobalRating())
        parental = CHDPtlMait::GetIDFld(uint8_t(client->getTrackRatingLevel(track)), false);
    if (numPGCs == 0 || numPGCs > CHDPGCI::kMaxCount)
        return COMP_INTERNAL_ERR;
    if (const uint32_t status = mVtsPgcit.SetNumPGCs(uint16_t(numPGCs), 0, parental))
        return status;

    // One title PGC per playlist, the relay PGCs, then the menus.
    const bool hd = spec && spec->resolutionSpec() && spec->resolutionSpec()->isHD();
    const HDTitleContext context{client, mapper, cells, *vobuTable, vts, track, numAudio, numSubpictures, hd, palette};
    for (uint16_t p = 0; p < playlists; ++p)
        if (const uint32_t status = CompileHDTitlePGC(*this, context, p))
            return status;
    if (const uint32_t status = SetupNextPrevPGCs(client, mapper, vtsIndex))
        return status;
    return CompileVTSM(client, vtsIndex, mapper);
}

uint32_t CHDVtsi::SetupTitleDisplayCondition(DVDCompileProject* client, CHDDVDMapper* mapper, uint16_t titleIndex,
                                             CHDPGCI* pgc)
{
    return TitleSetCompile::SetupTitleDisplayCondition(client, mapper, titleIndex, pgc);
}

uint32_t CHDVtsi::SetupNextPrevPGCs(DVDCompileProject* client, CHDDVDMapper* mapper, unsigned long vtsIndex)
{
    if (!client || !mapper)
        return COMP_INTERNAL_ERR;
    return TitleSetCompile::SetupNextPrevPGCs(mapper, mVtsPgcit, uint16_t(vtsIndex));
}

// ---- The menu side ----

uint32_t CHDVtsi::CompileVTSM(DVDCompileProject* client, unsigned long vtsIndex, CHDDVDMapper* mapper)
{
    if (!client || !mapper || vtsIndex >= CDVDMapper::kMaxVTS)
        return COMP_INTERNAL_ERR;
    const uint32_t vts = uint32_t(vtsIndex);
    const bool dummy = mapper->GetNumVTSMenus(vts) == 0;
    // The controller gives every title set its language units; a title set compiled on its own gets
    // them here.
    if (dummy && mVtsmPgciUT.GetNumLUs() == 0)
        TitleSetCompile::SizeMenuUnits(mVtsmPgciUT, client, mapper, vts);

    // The menu domain and its attributes: those of the title set's menus, else the dummy EVO's video.
    mHasMenu = true;
    const std::shared_ptr<DVDMenuSpec> spec = client->videoTitleSetMenuSpec(client->videoTitleSetAtIndex(vts));
    if (spec)
        mVtsiMat.SetVTSMAudioVideoAttributes(spec.get());
    else
        mVtsiMat.SetVTSMVideoAttributes(mapper->GetResolutionSpecForDummyVOB(vts).get());
    if (const uint32_t status = InstallOtherMenuSources(client, vtsIndex, mapper))
        return status;
    if (const uint32_t status = InstallKeyRouters(client, vtsIndex, mapper))
        return status;
    if (!dummy)
        return 0;

    // A still over the dummy menu EVO in every language unit.
    mMenuVOBLength = mapper->GetDummyVOBDefaultLength(vts);
    IfoBytes::Put16(mVtsiMat.mMat + CHDVtsiMat::kVTSMNumSubpictures, 0);
    mVtsiMat.SetVTSMTVSystem(mapper->GetDummyVOBDefaultTVSystem(vts));
    CTimeCode time(mapper->GetDummyVOBDefaultTimecodeFormat(vts));
    time.SetFromTotalFrames(int64_t(mapper->GetDummyVOBDefaultNumFrames(vts)));
    HD_PB_TIME_STRUCT pb{};
    time.FillHDPBTimeStruct(&pb);
    const DVDOID track = mapper->GetTrackIDForVTS(uint8_t(vts));
    HD_PGC_SP_PLTSET_STRUCT palette;
    TranslatePalette(client, track ? client->getTrackColorPaletteID(track) : 0, palette);
    const uint32_t lastVobuStart =
        mVtsmVobuAdmap.mNumVobus ? mVtsmVobuAdmap.GetVobuSA(mVtsmVobuAdmap.mNumVobus - 1) : mVtsmVobuAdmap.GetVobuSA(0);
    const uint32_t lastSector = mMenuVOBLength ? mMenuVOBLength - 1 : 0;
    for (uint16_t lu = 0; lu < uint16_t(client->getNumDiskLanguages()); ++lu)
        if (CHDPGCI* pgc = mVtsmPgciUT.GetPGCI(lu, 0))
            pgc->SetupStill(&palette, &pb, 0, lastVobuStart, lastSector, 1, 255);
    return 0;
}

uint32_t CHDVtsi::InstallOtherMenuSources(DVDCompileProject* client, unsigned long vtsIndex, CHDDVDMapper* mapper)
{
    if (!client || !mapper)
        return COMP_INTERNAL_ERR;
    // The HD DVD pointer holds the entry flag in bit 7 of its first byte and the menu type in the high
    // half of its second.
    const auto markType = [](uint8_t* pointer, uint8_t type) {
        pointer[0] = uint8_t(pointer[0] | 0x80);
        pointer[1] = uint8_t((pointer[1] & 0x0F) | type << 4);
    };
    TitleSetCompile::InstallOtherMenuSources(mapper, mVtsmPgciUT, uint32_t(vtsIndex), markType);
    return 0;
}

uint32_t CHDVtsi::InstallKeyRouters(DVDCompileProject* client, unsigned long vtsIndex, CHDDVDMapper* mapper)
{
    if (!client || !mapper)
        return COMP_INTERNAL_ERR;
    return TitleSetCompile::InstallKeyRouters(client, mapper, mVtsmPgciUT, uint16_t(vtsIndex), mMessenger);
}
