// The checks a project passes before anything of it is compiled, shared by the DVD-Video and HD DVD
// build controllers (CCompileController, CHDCompileController): the limits of the player and the
// compiler on titles, languages, menus, clips, parts of title, angles, stories and markers, each
// answering 0 or a status code and leaving the supplemental strings that name the object concerned in
// the messenger; and the repair of chapter markers where the user allowed it, which changes the
// project on the main thread through DVDMainThread while the build thread waits. The per-track checks
// take a 0-based title-set index.
//
//   CCompileIntegrity checks(project, mapper, controller, fixMarkers);
//   if (const uint32_t status = checks.AdjustMovieCompileIntegrity(vts)) return status;
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <cstdint>
#include <functional>

class CDVDCompileMessenger;
class CDVDMapper;
class CDVDTransitionGenerator;
class QString;
class DVDCompileProject;

class CCompileIntegrity {
public:
    static constexpr uint32_t COMP_AUDIO_NOT_COMPATIBLE = 0x4103002Bu;
    static constexpr uint32_t COMP_ILLEGAL_MARKER_LOG_MSG = 0x41030037u;
    static constexpr uint32_t COMP_MENU_INCOMPATIBLE_LOG_MSG = 0x41030041u;
    static constexpr uint32_t COMP_TOO_MANY_CHAPTERS_ERR = 0xC1030009u;
    static constexpr uint32_t COMP_CHAPTER_END_LIMIT_ERR = 0xC1030011u;
    static constexpr uint32_t COMP_ANGLE_CHAPTER_LIMIT = 0xC1030017u;
    static constexpr uint32_t COMP_INVALID_MARKER_IN_MOVIE = 0xC103001Eu;
    static constexpr uint32_t COMP_EMPTY_PLAYLIST_ERR = 0xC1030022u;
    static constexpr uint32_t COMP_MENU_VTS_MISMATCH = 0xC103002Du;
    static constexpr uint32_t COMP_MAX_PTT_EXCEEDED = 0xC103002Fu;
    static constexpr uint32_t COMP_DUPLICATE_LANGUAGES_ERR = 0xC1030030u;
    static constexpr uint32_t COMP_NO_ASSET_IN_CLIP = 0xC1030031u;
    static constexpr uint32_t COMP_INVALID_MARKER_POSITION = 0xC1030034u;
    static constexpr uint32_t COMP_INVALID_MIXANGLE_MARKER_POS = 0xC1030035u;
    static constexpr uint32_t COMP_NO_VIDEO_ASSET_ERR = 0xC1030027u;
    static constexpr uint32_t COMP_NO_SLIDES_ERR = 0xC1030028u;
    static constexpr uint32_t COMP_EMPTY_VTS_LOG_MSG = 0x41030043u;
    static constexpr uint32_t COMP_TOO_MANY_ANGLES_ERR = 0xC103003Cu;
    static constexpr uint32_t COMP_TOO_MANY_AUDIO_STREAMS_ERR = 0xC103003Du;
    static constexpr uint32_t COMP_TOO_MANY_SUBTITLE_STREAMS_ERR = 0xC103003Eu;

    // All borrowed; fixMarkers: the marker checks repair instead of failing.
    CCompileIntegrity(DVDCompileProject* project, const CDVDMapper& mapper, CDVDCompileMessenger& messenger,
                      bool fixMarkers);

    // Chapters plus title-end commands plus 21 of every title within 127.
    uint32_t CheckPlayerIntegrity();
    // No two disc languages with one code (both names as the supplemental strings).
    uint32_t CheckLanguageIntegrity();
    // Every menu compatible with its title set, and passing alsoAccepted when given; each one that is
    // not is logged, and the check fails once all are examined.
    uint32_t CheckMenuCompileIntegrity(const std::function<bool(DVDOID menu)>& alsoAccepted = {});
    // Every clip of every stream of the title set's track has an asset.
    uint32_t CheckMovieClipAssets(unsigned long vts);
    // Markers on GOP starts, none twice at one time, none at or past the end, none closer than 0.4 s
    // to the next: repaired with a warning naming the track when allowed, else failing.
    uint32_t AdjustMovieCompileIntegrity(unsigned long vts);
    // Parts of title, angles × cells, story entries, then the marker distances.
    uint32_t CheckMovieCompileIntegrity(unsigned long vts);
    uint32_t CheckMovieMinimumMarkerDistance(unsigned long vts);
    // Always 0: warns when an NTSC track has used audio but none in PCM, AC-3 or movie-file audio.
    uint32_t CheckMovieAudioIntegrity(unsigned long vts);
    // The used angles, audio streams and subtitle streams (up to the highest used number) of the track
    // within a title's limits; past one, the track's name and the count as the supplemental strings.
    uint32_t CheckMovieStreamLimits(DVDOID track);
    // Every title set in order: one with a track needs a used video stream and passes the stream-limit, clip-asset,
    // angle, marker, movie and audio checks (the first failure, naming the track); one without track,
    // menus and command sequences is logged as a warning with its 1-based number, and the check goes on.
    uint32_t CheckTitleSetIntegrity();
    // Enters the encoded slide transitions of the track's first used video stream as still in use, so
    // that the write phase keeps them; a clip without asset answers COMP_NO_ASSET_IN_CLIP.
    uint32_t ExemptTransitionEncodedFiles(unsigned long vts, CDVDTransitionGenerator& generator, const QString& folder);

private:
    DVDCompileProject* mProject;
    const CDVDMapper& mDVDMapper;
    CDVDCompileMessenger& mMessenger;
    bool mFixMarkers;
};
