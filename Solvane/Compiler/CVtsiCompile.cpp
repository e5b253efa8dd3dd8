// The title side of a title set's compile: the title PGC of every playlist (the track and each of
// its stories) over the cells cut from the title VOB's VOBU table, the chapter search pointers, the
// cell and VOBU address tables, the title attributes, the previous and next PGCs and the display
// condition of a title. The menu side is in CVtsiCompileMenus.cpp.
#include "Compiler/CVtsi.h"

#include "Compiler/TitleSetCompile.h"

#include "Compiler/CCellManager.h"
#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kCVtsiCompilePrecondition = 0xC1030006u; // COMP_INTERNAL_ERR

// The display modes a track's aspect ratio uses: 4:3, wide, letterbox, pan-scan.
struct DisplayModes {
    bool applies[4] = {};
};

DisplayModes ModesOfAspectRatio(uint32_t aspectRatio)
{
    DisplayModes m;
    switch (aspectRatio) {
    case 0: m.applies[0] = true; break;
    case 1: m.applies[1] = m.applies[2] = true; break;
    case 2: m.applies[1] = m.applies[3] = true; break;
    default: m.applies[1] = m.applies[2] = m.applies[3] = true; break;
    }
    return m;
}

// The decode numbers of every used subtitle stream of the track, per display mode.
struct UsedSubtitleStream {
    DVDOID id = 0;
    uint32_t decode[4] = {};
};

std::vector<UsedSubtitleStream> UsedSubtitleStreams(const DVDCompileProject* client, DVDOID track)
{
    std::vector<UsedSubtitleStream> streams;
    const uint32_t n = client->getNumTrackSubtitleStreams(track, true);
    for (uint32_t i = 0; i < n; ++i) {
        UsedSubtitleStream s;
        s.id = client->getTrackSubtitleStreamID(track, i);
        s.decode[0] = client->getStreamDecode4x3(s.id);
        s.decode[1] = client->getStreamDecodeWide(s.id);
        s.decode[2] = client->getStreamDecode16x9LB(s.id);
        s.decode[3] = client->getStreamDecode16x9PS(s.id);
        streams.push_back(s);
    }
    return streams;
}

PB_TIME_STRUCT PlaybackTime(uint64_t duration, ETimeCodeFormat format)
{
    CTimeCode time(format);
    time.SetFromTotalFrames(int64_t(CVobuTable::SCRToFrames(duration, format)));
    PB_TIME_STRUCT pb;
    time.FillPBTimeStruct(&pb);
    return pb;
}

// The running values of one title PGC's compile.
struct TitleContext {
    DVDCompileProject* client;
    CDVDMapper* mapper;
    const CCellManager& cells;
    const CVobuTable& vobus;
    uint16_t vts;
    DVDOID track;
    uint8_t numAudio;
    uint8_t numSubpictures;
    const PGC_SP_PLTSET_STRUCT& palette;
};

} // namespace

// ---- Virtual subpicture streams and the palette ----

uint32_t CVtsi::GetNumVirtSubtitleTracks(const DVDCompileProject* client, DVDOID trackID)
{
    if (!client || !trackID)
        return 0;
    const DisplayModes modes = ModesOfAspectRatio(client->getTrackAspectRatio(trackID));
    uint32_t largest = 0;
    for (const UsedSubtitleStream& s : UsedSubtitleStreams(client, trackID))
        for (int m = 0; m < 4; ++m)
            if (modes.applies[m])
                largest = std::max(largest, s.decode[m]);
    return largest;
}

namespace {

// Virtual stream k of the used streams: its position in each mode that applies and the language of
// the first stream shown as it.
CVtsi::VirtSubtitleTrack VirtTrackOf(const DVDCompileProject* client, const std::vector<UsedSubtitleStream>& streams,
                                     const DisplayModes& modes, uint32_t k)
{
    CVtsi::VirtSubtitleTrack track;
    size_t smallest = streams.size();
    for (int m = 0; m < 4; ++m) {
        if (!modes.applies[m])
            continue;
        for (size_t i = 0; i < streams.size(); ++i)
            if (streams[i].decode[m] == k + 1) {
                track.positions[m] = uint8_t(i);
                smallest = std::min(smallest, i);
                break;
            }
    }
    if (smallest < streams.size())
        track.language = client->getStreamLanguage(streams[smallest].id);
    return track;
}

} // namespace

uint32_t CVtsi::GetVirtSubtitleTrackProps(const DVDCompileProject* client, DVDOID trackID, uint32_t k,
                                          uint16_t& language, uint8_t& pos4x3, uint8_t& posWide,
                                          uint8_t& posLetterbox, uint8_t& posPanScan)
{
    language = 0;
    pos4x3 = posWide = posLetterbox = posPanScan = 0;
    if (!client || !trackID)
        return kCVtsiCompilePrecondition;
    const DisplayModes modes = ModesOfAspectRatio(client->getTrackAspectRatio(trackID));
    const VirtSubtitleTrack track = VirtTrackOf(client, UsedSubtitleStreams(client, trackID), modes, k);
    language = track.language;
    pos4x3 = track.positions[0];
    posWide = track.positions[1];
    posLetterbox = track.positions[2];
    posPanScan = track.positions[3];
    return 0;
}

std::vector<CVtsi::VirtSubtitleTrack> CVtsi::GetVirtSubtitleTracks(const DVDCompileProject* client, DVDOID trackID,
                                                                   uint32_t which)
{
    std::vector<VirtSubtitleTrack> tracks(32);
    if (!client || !trackID || !which)
        return tracks;
    const DisplayModes modes = ModesOfAspectRatio(client->getTrackAspectRatio(trackID));
    const std::vector<UsedSubtitleStream> streams = UsedSubtitleStreams(client, trackID);
    for (uint32_t k = 0; k < 32; ++k)
        if (which & (1u << k))
            tracks[k] = VirtTrackOf(client, streams, modes, k);
    return tracks;
}

uint32_t CVtsi::CheckVirtSubtitleTracks(const DVDCompileProject* client, DVDOID trackID, uint32_t* number)
{
    if (!client || !trackID)
        return 0;
    const DisplayModes modes = ModesOfAspectRatio(client->getTrackAspectRatio(trackID));
    const std::vector<UsedSubtitleStream> streams = UsedSubtitleStreams(client, trackID);
    for (int m = 0; m < 4; ++m) {
        if (!modes.applies[m])
            continue;
        for (size_t i = 0; i < streams.size(); ++i)
            for (size_t j = i + 1; j < streams.size(); ++j)
                if (streams[i].decode[m] != 0 && streams[i].decode[m] == streams[j].decode[m]) {
                    if (number)
                        *number = streams[i].decode[m];
                    return COMP_SUBPICTURE_NUMBER_CLASH_ERR;
                }
    }
    return 0;
}

void CVtsi::TranslatePalette(const DVDCompileProject* client, DVDOID paletteID, PGC_SP_PLTSET_STRUCT& palette)
{
    for (uint32_t i = 0; i < 16; ++i) {
        uint8_t* entry = palette.entries[i];
        entry[0] = 0;
        if (!client || !paletteID) {
            entry[1] = 16;
            entry[2] = 128;
            entry[3] = 128;
            continue;
        }
        const uint32_t color = client->getPaletteColor(paletteID, i);
        const double r = double((color >> 16) & 0xFF), g = double((color >> 8) & 0xFF), b = double(color & 0xFF);
        entry[1] = uint8_t(int(0.257 * r + 0.504 * g + 0.098 * b + 16));
        entry[2] = uint8_t(int(0.439 * r - 0.368 * g - 0.071 * b + 128));
        entry[3] = uint8_t(int(-0.148 * r - 0.291 * g + 0.439 * b + 128));
    }
}

// ---- Title PGCs ----

static uint32_t CompileTitlePGC(CVtsi& vtsi, const TitleContext& x, uint16_t p)
{
    DVDCompileProject* client = x.client;
    CDVDMapper* mapper = x.mapper;
    const uint16_t t = mapper->GetTitleIndex(x.vts, p);
    const uint16_t chapters = uint16_t(std::max<int16_t>(mapper->GetNumChaptersInTitle(t), 0));
    CPGCI* pgc = vtsi.mVtsPgcit.GetPGCI(p);
    uint8_t* srp = vtsi.mVtsPgcit.SearchPointer(p);
    if (!pgc || !srp)
        return kCVtsiCompilePrecondition;

    // 1-2. Entry PGC of title p + 1, and its chapters.
    srp[0] = uint8_t(0x80 | ((p + 1) & 0x7F));
    if (const uint32_t status = vtsi.mPTTSrpt.SetPttSRPs(p, p, chapters))
        return status;

    // 3. The streams and operations of the story, or of the whole track.
    const TitleSetCompile::TitleSource source = TitleSetCompile::TitleSourceOf(client, x.track, p);
    pgc->SetUOP(source.uops);
    pgc->SetNumAudioTracks(x.numAudio, source.audioFlags);
    pgc->SetNumSubTitleTracks(x.numSubpictures, source.subpictureFlags);

    // 4. The 16-bit target of the title's start.
    uint16_t target = 0;
    if (source.start && !mapper->MapObjectToTarget16(source.start, target, 0))
        target = 0;

    // 5. Subpicture stream control and languages of the included virtual streams.
    TitleSetCompile::SetupTitleSubpictures(client, x.track, x.numSubpictures, source.subpictureFlags, vtsi.mVtsiMat,
                                           *pgc, IfoAttributes::kNoLanguage);

    // 6-7. Programs, palette and the chapter ends.
    pgc->SetNumPrograms(uint8_t(std::min<uint16_t>(chapters, 127)));
    pgc->InitPalette(x.palette);
    TitleSetCompile::InstallChapterEndCommands(mapper, t, *pgc, chapters, target);

    // 8. The title's precondition.
    if (const uint32_t status = vtsi.SetupTitleDisplayCondition(client, mapper, t, pgc))
        return status;

    // 9. The cells, chapter by chapter.
    unsigned short pgcCells = 0;
    uint64_t duration = 0;
    if (const uint32_t status = TitleSetCompile::FillTitleCells(client, mapper, x.cells, x.track, t, chapters, *pgc,
                                                                vtsi.mMessenger, pgcCells, duration))
        return status;

    // 10. Playback time and cell count.
    pgc->SetPlaybackTime(PlaybackTime(duration, x.vobus.GetTimeCodeFormat()));
    pgc->mGI.bytes[PGC_GI::kNumCells] = uint8_t(pgcCells);

    // 11-12. The title's end action after the chapters', and the still after playback.
    TitleSetCompile::InstallTitleEndAndStill(client, mapper, t, x.track, source, *pgc);
    return 0;
}

namespace {

// The title attributes of the track: video, the used audio streams with their languages, the count
// of virtual subpicture streams.
void SetTitleAttributes(CVtsiMat& mat, const DVDCompileProject* client, DVDOID track, uint8_t numAudio,
                        uint8_t numSubpictures)
{
    const std::shared_ptr<DVDTrackSpec> spec = client->getTrackSpec(track);
    if (!spec) {
        // Nothing known of the streams: the counts and the TV system.
        mat.SetVTSSubTitleTracks(numSubpictures);
        mat.SetVTSTVSystem(!client->isNTSC());
        return;
    }
    const std::vector<uint16_t> languages =
        TitleSetCompile::TrackAudioLanguages(client, track, *spec, numAudio, IfoAttributes::kNoLanguage);
    mat.SetVTSAudioVideoAttributes(spec.get(), client->getLine21TopFieldSwitch(track),
                                   client->getLine21BottomFieldSwitch(track), languages.data(), numSubpictures);
}

} // namespace

uint32_t CVtsi::SetupStillTitles(uint16_t titles, const CVobuTable& vobuTable, bool pal)
{
    if (titles == 0 || titles > 99 || !mVtsPgcit.SetNumPGCs(titles, 0, 0))
        return kCVtsiCompilePrecondition;
    if (const uint32_t status = mPTTSrpt.SetTTuSRPs(titles))
        return status;
    PGC_SP_PLTSET_STRUCT black;
    TranslatePalette(nullptr, 0, black);
    const ETimeCodeFormat format = vobuTable.GetTimeCodeFormat();
    const uint64_t end = CVobuTable::FramesToSCR(vobuTable.GetTotalFrames(), format);
    for (uint16_t p = 0; p < titles; ++p) {
        mVtsPgcit.SearchPointer(p)[0] = uint8_t(0x80 | (p + 1));
        if (const uint32_t status = mPTTSrpt.SetPttSRPs(p, p, 1))
            return status;
        CPGCI& pgc = *mVtsPgcit.GetPGCI(p);
        pgc.SetNumPrograms(1);
        pgc.SetNumCells(1);
        pgc.InitPalette(black);
        pgc.SetPlaybackTime(PlaybackTime(end, format));
        if (const uint32_t status = pgc.InitCell(0, 0, 0, &vobuTable, 0, end, format, 0))
            return status;
        pgc.mPgmap.SetMapEntry(0, 1);
    }
    mVtsiMat.SetVTSTVSystem(pal);
    return 0;
}

uint32_t CVtsi::Compile(DVDCompileProject* client, unsigned long vtsIndex, CVobuTable* vobuTable, CDVDMapper* mapper)
{
    TSAssert(client && vobuTable && mapper && "client && vobuTable && mapper");
    if (!client || !vobuTable || !mapper || vtsIndex >= CDVDMapper::kMaxVTS)
        return kCVtsiCompilePrecondition;
    const uint16_t vts = uint16_t(vtsIndex);

    // 1-2. The title VOB and its cells.
    const bool pal = !client->isNTSC();
    mTitleVOBLength = vobuTable->GetTotalBlocks();
    CCellManager cells(*vobuTable);
    if (const uint32_t status = cells.GetStatus())
        return status;

    // 3-6. Titles, cell addresses, VOBU map.
    const uint16_t playlists = mapper->GetNumPlaylistsInMovie(vts);
    const uint32_t numPGCs = mapper->GetNumPGCsInVTS(vts);
    if (playlists)
        if (const uint32_t status = mPTTSrpt.SetTTuSRPs(playlists))
            return status;
    if (const uint32_t status = cells.FillCellAddressTable(mVtsCAdt))
        return status;
    if (const uint32_t status =
            SetupPlaylistTMap(client, cells, vtsIndex, mapper, pal ? kTimeCode25 : kTimeCode30, vobuTable))
        return status;
    if (const uint32_t status = SetupVobuAdmap(vobuTable))
        return status;

    // 7. Without a track: one title of one cell over the whole VOBU table.
    const DVDOID track = mapper->GetTrackIDForVTS(uint8_t(vts));
    if (!track) {
        if (const uint32_t status = SetupStillTitles(1, *vobuTable, pal))
            return status;
        return CompileVTSM(client, vtsIndex, mapper);
    }

    // 8-9. Palette, and the placeholder menu's length for a title set without menus.
    PGC_SP_PLTSET_STRUCT palette;
    TranslatePalette(client, client->getTrackColorPaletteID(track), palette);
    if (mapper->GetNumVTSMenus(vts) == 0)
        mMenuVOBLength = pal ? kPlaceholderMenuSectorsPAL : kPlaceholderMenuSectorsNTSC;

    // 10-11. Streams and title attributes.
    uint32_t clash = 0;
    if (const uint32_t status = CheckVirtSubtitleTracks(client, track, &clash)) {
        TitleSetCompile::Report(mMessenger, status, client->getTrackName(track), QString::number(clash));
        return status;
    }
    const uint8_t numAudio = uint8_t(std::min<uint32_t>(client->getNumTrackAudioStreams(track, true), 8));
    const uint8_t numSubpictures = uint8_t(std::min<uint32_t>(GetNumVirtSubtitleTracks(client, track), 32));
    SetTitleAttributes(mVtsiMat, client, track, numAudio, numSubpictures);

    // 12. The PGCs with their parental identifier field.
    uint16_t parental = CPtlMait::GetIDFld(uint8_t(client->getDiskRatingLevel()), client->isDiskTempParentalCheck());
    if (!client->isDiskGlobalRating())
        parental = CPtlMait::GetIDFld(uint8_t(client->getTrackRatingLevel(track)), false);
    if (numPGCs == 0 || !mVtsPgcit.SetNumPGCs(uint16_t(numPGCs), 0, parental))
        return kCVtsiCompilePrecondition;

    // 13. One title PGC per playlist.
    const TitleContext context{client, mapper, cells, *vobuTable, vts, track, numAudio, numSubpictures, palette};
    for (uint16_t p = 0; p < playlists; ++p)
        if (const uint32_t status = CompileTitlePGC(*this, context, p))
            return status;

    // 14. Previous and next PGCs, then the menus.
    const uint32_t status = SetupNextPrevPGCs(client, mapper, vtsIndex);
    const uint32_t menus = CompileVTSM(client, vtsIndex, mapper);
    return status ? status : menus;
}

// ---- Display condition, previous and next PGCs ----

uint32_t CVtsi::SetupTitleDisplayCondition(DVDCompileProject* client, CDVDMapper* mapper, uint16_t titleIndex,
                                           CPGCI* pgc)
{
    return TitleSetCompile::SetupTitleDisplayCondition(client, mapper, titleIndex, pgc);
}

uint32_t CVtsi::SetupNextPrevPGCs(DVDCompileProject* client, CDVDMapper* mapper, unsigned long vtsIndex)
{
    if (!client || !mapper)
        return kCVtsiCompilePrecondition;
    return TitleSetCompile::SetupNextPrevPGCs(mapper, mVtsPgcit, uint16_t(vtsIndex));
}

void TitleSetCompile::SetProgramStart(CPGCI& pgc, uint16_t program, uint16_t cell)
{
    pgc.mPgmap.SetMapEntry(uint8_t(program), uint8_t(cell));
}
