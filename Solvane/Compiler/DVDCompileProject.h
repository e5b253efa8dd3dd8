// What the DVD-Video compiler reads of a project: the adapter-layer questions it asks, gathered in
// one interface so that a build can run over the open project (DVDProjectCompileSource) or over a
// project held in memory (DVDCompileProjectInMemory, used by the command-line builder and the
// tests). Object ids, DVD times (27 MHz units) and language indexes as in the adapter layer; a
// question about an id that names no object of the right kind answers 0, false or empty.
//
// Reads may come from the build thread; the answers must not change while a build runs.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/adapter/DVDObjectLocator.h"
#include "DataObjects/adapter/DVDStreamSetting.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDProject;
class DVDAsset;
namespace Platform {
class Image;
}
class QImage;
class QPoint;
class QSize;
class CAbstractScriptCmd;
class DVDTrackSpec;
class DVDMenuSpec;
class DVDResolutionSpec;

// Progress of the project's encode and parse loops: state 0 encoding, 1 encoding done, 2 parsing,
// 3 parsing done; a nonzero answer asks the loop to stop.
enum _EAssetProcessState : int32_t {
    eAssetProcessEncoding = 0,
    eAssetProcessEncodeDone = 1,
    eAssetProcessParsing = 2,
    eAssetProcessParseDone = 3,
};
using DVDAssetProgressCallback = int16_t (*)(_EAssetProcessState state, float percent);

// Clips of one subtitle stream by their index: count clips from first.
struct SubtitleClipRange {
    DVDOID stream = 0;
    uint32_t first = 0;
    uint32_t count = 0;
};

// What the subtitle feed's walk reads of a clip, as plain values: the clip's id, start and duration;
// its property's id (0 for an index past the stream's clips or a clip without a property), forced
// display and fades.
struct SubtitleClipFacts {
    DVDOID clip = 0;
    uint64_t start = 0;
    uint64_t duration = 0;
    DVDOID prop = 0;
    bool forced = false;
    uint32_t fadeIn = 0;
    uint32_t fadeOut = 0;
};

// What a subtitle clip's units are made from, read out of the project as plain values: what the walk
// reads of it, its colour word, chroma conversion and first scanned row, and the making of its
// picture.
// `picture` answers what getSubPropImage answers (the picture and its offsets on the frame, none
// when the property has none); it reads nothing of the project, so it may run on any thread, once
// or several times.
struct SubtitlePictureSource : SubtitleClipFacts {
    uint32_t colorInfo = 0;
    bool chromaConversion = false;
    uint32_t scanStart = 0;
    std::function<std::shared_ptr<Platform::Image>(int32_t& xOffset, int32_t& yOffset)> picture;
    // The same picture as the project draws it (32-bit premultiplied ARGB), when it draws it: it is
    // coded from these pixels, which are the ones `picture` would hand over, without the copies into
    // a platform image and out of it again. Empty: `picture` is used.
    std::function<QImage(int32_t& xOffset, int32_t& yOffset)> drawn;
    // For a picture that is a white frame with only the ringed text on it (the offsets 0): that text
    // alone, where its top left lies and the frame's size, so that the frame itself need not be drawn.
    // A null image: `drawn` is used.
    std::function<QImage(QPoint& at, QSize& frame)> textLayer;
};

class DVDCompileProject {
public:
    // Class ids the compiler tells apart.
    static constexpr int32_t kTrackClassID = 3;
    static constexpr int32_t kSlideShowClassID = 4;
    static constexpr int32_t kMenuClassID = 36;

    virtual ~DVDCompileProject() = default;

    // The open project behind it, when there is one (the build log goes to its application).
    virtual DVDProject* dvdProject() const { return nullptr; }

    // ---- Disc ----
    virtual QString getDiskName() const = 0;
    virtual QString getDiskProviderID() const { return {}; }
    // The regions the disc plays in (bit n-1 for region n; 0xBF: regions 1-6 and 8) and its side (0 or 1).
    virtual uint32_t getDiskRegionCode() const { return 0xBF; }
    virtual uint32_t getDiskSide() const { return 0; }
    virtual uint64_t getDiskSize() const = 0;
    virtual bool isNTSC() const = 0;
    uint64_t getDVDTimePerSecond() const { return isNTSC() ? 27027000u : 27000000u; }
    virtual uint32_t getNumDiskLanguages() const = 0; // at least 1
    virtual bool isDiskTextInfo() const { return false; }
    virtual bool isDiskAccessTextData() const { return false; }
    virtual bool isMacrovisionEnabledInATrack() const { return false; }
    virtual uint32_t getDiskMacrovisionLevel() const { return 0; }
    virtual bool isMacrovisionEnabled() const { return false; }

    // ---- Title sets ----
    virtual uint32_t numVideoTitleSets() const = 0;
    virtual DVDOID videoTitleSetAtIndex(uint32_t index) const = 0;
    virtual uint32_t numVideoTitleSetTracks(DVDOID titleSet) const = 0;
    virtual uint32_t numVideoTitleSetMenus(DVDOID titleSet) const = 0;
    virtual uint32_t numVideoTitleSetScripts(DVDOID titleSet) const = 0;
    virtual DVDOID videoTitleSetTrackID(DVDOID titleSet, uint32_t index) const = 0;
    virtual DVDOID videoTitleSetMenuID(DVDOID titleSet, uint32_t index) const = 0;

    // ---- Processing of the used assets ----
    virtual bool isUsedAssetEncodeFinished() const { return true; }
    virtual bool isUsedAssetParseFinished() const { return true; }
    virtual uint64_t getUsedAssetEncodeDataLeft(int32_t* error, QString* errorFilepath) const;
    virtual uint64_t getUsedAssetParseDataLeft() const { return 0; }
    // 0, the encoder's error code, or -128 when the callback asked to stop.
    virtual int32_t encodeUsedAssetsWithCallback(DVDAssetProgressCallback callback, QString* errorFilepath);
    // True when every used asset is parsed without error.
    virtual bool parseUsedAssets(DVDAssetProgressCallback callback);
    virtual int32_t checkUsedAssetsForParserError() const { return 0; }
    // A file the build reads, with the name of what uses it.
    struct UsedFile {
        QString path;
        QString user;
    };
    // The files the disc's used assets and file settings name that cannot be found now (looked at
    // afresh, not as the project last saw them).
    virtual std::vector<UsedFile> missingUsedFiles() const { return {}; }
    // The files of the used assets that checkUsedAssetsForParserError counts.
    virtual std::vector<UsedFile> unparsedUsedFiles() const { return {}; }

    // ---- Objects the progress items weigh ----
    virtual int32_t getClassID(DVDOID oid) const = 0;
    virtual QString getMenuName(DVDOID menu) const = 0;
    virtual QString getTrackName(DVDOID track) const = 0;
    virtual uint64_t getMenuMotionDuration(DVDOID menu) const = 0;
    virtual uint64_t getTrackLength(DVDOID track) const = 0;
    // Of the object's resolution spec.
    virtual uint64_t dvdTimePerFrame(DVDOID oid) const = 0;
    virtual bool isHD(DVDOID oid) const = 0;
    virtual bool isLayeredMenu(DVDOID menu) const = 0;
    virtual uint32_t getNumMenuDVDButtons(DVDOID menu) const = 0;
    virtual bool isMenuRenderedInAnyLanguage(DVDOID menu) const = 0;
    virtual bool isMenuMotion(DVDOID menu, uint32_t languageIndex) const = 0;

    // ---- Streams and clips of a track ----
    virtual uint32_t getNumTrackVideoStreams(DVDOID track, bool onlyUsed) const = 0;
    virtual uint32_t getTrackVideoStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const = 0;
    virtual DVDOID getTrackVideoStreamID(DVDOID track, uint32_t stream) const = 0;
    virtual uint32_t getNumStreamClips(DVDOID stream) const = 0;
    virtual DVDOID getStreamClipID(DVDOID stream, uint32_t clip) const = 0;
    // The clip's slide transition, 0 when none.
    virtual DVDOID getSlideTransitionID(DVDOID clip) const = 0;
    virtual uint64_t getActualEffectiveTransitionDuration(DVDOID transition) const = 0;
    virtual bool isActualTransitionActive(DVDOID transition) const = 0;
    virtual DVDOID visualObjectIDFor(DVDOID transition) const = 0;

    // ---- Numbering and navigation (the mapper and the integrity checks) ----
    // What a project cannot answer reads as "nothing there": 0, false, an empty list, -1 for an
    // index. Connections are object ids, 0 for none; kSameAsParentTarget is the model's
    // "same as the parent" value that the ultimate-target getters resolve.
    static constexpr DVDOID kSameAsParentTarget = 0x00000000FFFFFF08ull;
    static constexpr DVDOID kStopTarget = 0x00000000FFFFFF00ull;
    static constexpr DVDOID kResumeTarget = 0x00000000FFFFFF01ull;

    // Disc-level lists, in the disc's own order.
    virtual uint32_t getNumDiskMenus() const { return 0; }
    virtual uint32_t getNumDiskScripts() const { return 0; }
    virtual uint32_t getNumDiskTitles() const { return 0; } // tracks plus slideshows
    virtual DVDOID getDiskMenuID(uint32_t) const { return 0; }
    virtual DVDOID getDiskScriptID(uint32_t) const { return 0; }
    virtual int32_t getDiskMenuIndex(DVDOID) const { return -1; }
    virtual int32_t getDiskScriptIndex(DVDOID) const { return -1; }
    virtual DVDOID getDiskGlobalTrackID(uint32_t) const { return 0; }
    virtual DVDOID getDiskTitleTarget() const { return 0; }
    virtual DVDOID getDiskStartupAction() const { return 0; }
    virtual DVDStreamSettingWord getDiskInitialStreamSettings() const { return {}; }
    virtual DVDOID getDiskLanguageID(uint32_t) const { return 0; }
    virtual uint16_t getLanguageCode(DVDOID) const { return 0; }
    virtual QString getLanguageName(DVDOID) const { return {}; }
    // Where a jump target sits (never null).
    virtual DVDObjectLocatorPtr locateObject(DVDOID) const { return DVDObjectLocator::create(); }

    // Title sets.
    virtual DVDOID videoTitleSetScriptID(DVDOID, uint32_t) const { return 0; }
    // The display aspect ratio of the title set's menu format: 0 is 4:3.
    virtual uint32_t videoTitleSetMenuAspectRatio(DVDOID) const { return 0; }
    virtual uint32_t getMenuTitleSetID(DVDOID) const { return 0; }
    virtual uint32_t getScriptTitleSetID(DVDOID) const { return 0; }
    virtual bool isItemCompatibleWithVideoTitleSet(DVDOID, DVDOID) const { return true; }

    // Tracks, streams, clips and assets.
    virtual uint64_t getPrimaryStreamLength(DVDOID track) const { return getTrackLength(track); }
    virtual bool isMixedAngle(DVDOID) const { return false; }
    virtual uint32_t getNumTrackCells(DVDOID track) const { return uint32_t(getTrackCellMarkerArray(track).size()); }
    virtual uint32_t CheckTrackAngleIntegrity(DVDOID) const { return 0; }
    virtual uint32_t getNumTrackAudioStreams(DVDOID, bool) const { return 0; }
    virtual uint32_t getTrackAudioStreamByUsedIndex(DVDOID, uint32_t) const { return 0; }
    virtual DVDOID getTrackAudioStreamID(DVDOID, uint32_t) const { return 0; }
    virtual DVDOID getClipAssetID(DVDOID) const { return 0; }
    virtual int32_t getAssetFormat(DVDOID) const { return 0; }
    // The time moved to a GOP start of the stream.
    virtual uint64_t getStreamGOPAdjustedSCR(DVDOID, uint64_t time, bool, bool) const { return time; }

    // Markers (lists in time order).
    virtual std::vector<DVDOID> getTrackMarkerArray(DVDOID) const { return {}; }
    virtual std::vector<DVDOID> getTrackChapterMarkerArray(DVDOID) const { return {}; }
    virtual std::vector<DVDOID> getTrackCellMarkerArray(DVDOID) const { return {}; }
    virtual uint64_t getTrackMarkerLength(DVDOID, uint32_t) const { return 0; }
    virtual DVDOID getTrackChapterID(DVDOID, uint32_t) const { return 0; }
    virtual int32_t getTrackChapterIndex(DVDOID, DVDOID) const { return -1; }
    virtual bool isMarkerCell(DVDOID) const { return false; }
    virtual bool isMarkerChapter(DVDOID) const { return false; }
    virtual bool isMarkerButtonHighlight(DVDOID) const { return false; }
    virtual uint64_t getMarkerPos(DVDOID) const { return 0; }
    virtual QString getMarkerName(DVDOID) const { return {}; }
    virtual DVDOID getMarkerEndTarget(DVDOID) const { return 0; }
    virtual DVDOID getMarkerMenuKeyTarget(DVDOID) const { return 0; }
    virtual uint32_t getNumMarkerButtons(DVDOID) const { return 0; }
    virtual DVDOID getMarkerButtonID(DVDOID, uint32_t) const { return 0; }
    // Project changes; the compiler makes them on the main thread.
    virtual void setMarkerPos(DVDOID, uint64_t) {}
    virtual void deleteTrackMarker(DVDOID, DVDOID) {}

    // Stories and their entries.
    virtual uint32_t getNumTrackStories(DVDOID) const { return 0; }
    virtual DVDOID getTrackStoryID(DVDOID, uint32_t) const { return 0; }
    virtual QString getStoryName(DVDOID) const { return {}; }
    virtual uint32_t getNumStoryEntries(DVDOID) const { return 0; }
    virtual DVDOID getStoryEntryID(DVDOID, uint32_t) const { return 0; }
    virtual DVDOID getEntryMarkerRef(DVDOID) const { return 0; }
    virtual DVDOID getEntryEndTarget(DVDOID) const { return 0; }
    virtual DVDOID getEntryMenuKeyTarget(DVDOID) const { return 0; }

    // Connections of tracks and stories.
    virtual DVDOID getTrackPreScriptTarget(DVDOID) const { return 0; }
    virtual DVDOID getTrackEndTarget(DVDOID) const { return 0; }
    virtual DVDOID getTrackNextTarget(DVDOID) const { return 0; }
    virtual DVDOID getTrackPrevTarget(DVDOID) const { return 0; }
    virtual DVDOID getTrackMenuTarget(DVDOID, bool) const { return 0; }
    virtual DVDOID getTrackChapterMenuTarget(DVDOID, bool) const { return 0; }
    virtual DVDOID getTrackAngleMenuTarget(DVDOID, bool) const { return 0; }
    virtual DVDOID getTrackSubtitleMenuTarget(DVDOID, bool) const { return 0; }
    virtual DVDOID getTrackAudioMenuTarget(DVDOID, bool) const { return 0; }
    virtual DVDOID getStoryPreScriptTarget(DVDOID) const { return 0; }
    virtual DVDOID getStoryEndTarget(DVDOID, bool) const { return 0; }
    virtual DVDOID getStoryNextTarget(DVDOID) const { return 0; }
    virtual DVDOID getStoryPrevTarget(DVDOID) const { return 0; }
    virtual DVDOID getStoryMenuTarget(DVDOID, bool) const { return 0; }

    // Menus and buttons.
    virtual DVDOID getMenuPreScript(DVDOID) const { return 0; }
    virtual DVDOID getMenuTimeoutTarget(DVDOID) const { return 0; }
    virtual int32_t getMenuPlaybackEndState(DVDOID) const { return 0; }
    virtual DVDOID getMenuGoUpTarget(DVDOID) const { return 0; }
    virtual DVDOID getMenuDVDButtonID(DVDOID, uint32_t) const { return 0; }
    virtual DVDOID getButtonTarget(DVDOID) const { return 0; }
    // What the button sets when it runs, as the stream-setting word the jumps carry.
    virtual DVDStreamSettingWord getButtonSystemSetting(DVDOID) const { return {}; }

    // Preconditions of menus, tracks and stories: in force or not, and where a failed one goes.
    virtual DVDOID getMenuPreConditionID(DVDOID) const { return 0; }
    virtual DVDOID getTrackPreConditionID(DVDOID) const { return 0; }
    virtual DVDOID getStoryPreConditionID(DVDOID) const { return 0; }
    virtual bool isPreConditionEnabled(DVDOID) const { return false; }
    virtual DVDOID getPreConditionElseTarget(DVDOID) const { return 0; }

    // Scripts.
    virtual QString getScriptName(DVDOID) const { return {}; }
    virtual uint32_t getNumScriptCommands(DVDOID) const { return 0; }

    // ---- Text data and web links ----
    // The disc's text-data language (first letter in the high byte), 0 when none is chosen; the
    // user's default project language stands in then.
    virtual uint16_t getDiskTextDataLanguage() const { return 0; }
    virtual uint16_t getProjectDefaultLanguageCode() const { return 0x656E; } // "en"
    virtual bool getMarkerAccessEnabled(DVDOID) const { return false; }
    virtual QString getMarkerAccessURL(DVDOID) const { return {}; }
    virtual bool getTrackAccessEnabled(DVDOID) const { return false; }
    virtual QString getTrackAccessURL(DVDOID) const { return {}; }
    virtual bool getMenuAccessEnabled(DVDOID) const { return false; }
    virtual QString getMenuAccessURL(DVDOID) const { return {}; }

    // ---- Script commands for the navigation command assembler ----
    // The id of a script's command (0-based, in script order), 0 when there is none.
    virtual DVDOID getScriptCommandID(DVDOID /*script*/, uint32_t /*index*/) const { return 0; }
    // Fills the record of a script command as the adapter reads it; false (record untouched) when
    // the id names no command.
    virtual bool getScriptCommandRecord(DVDOID /*command*/, CAbstractScriptCmd& /*record*/) const { return false; }
    // ---- Subtitles of a track (the subpicture feeder) ----
    // Subtitle streams by their index on the disc (0-31); onlyUsed counts streams with clips.
    virtual uint32_t getNumTrackSubtitleStreams(DVDOID /*track*/, bool /*onlyUsed*/) const { return 0; }
    virtual DVDOID getTrackSubtitleStreamID(DVDOID /*track*/, uint32_t /*index*/) const { return 0; }
    // A clip's place on its track (DVD time).
    virtual uint64_t getClipStart(DVDOID /*clip*/) const { return 0; }
    virtual uint64_t getClipDuration(DVDOID /*clip*/) const { return 0; }
    // A subtitle clip's property and what the property holds: forced display, fades in frames, the
    // picture with its offsets on the frame, chroma conversion, first scanned row, colour word.
    virtual DVDOID getClipSubtitlePropID(DVDOID /*clip*/) const { return 0; }
    virtual bool getSubPropForcedDisplay(DVDOID /*prop*/) const { return false; }
    virtual uint32_t getSubPropFadeIn(DVDOID /*prop*/) const { return 0; }
    virtual uint32_t getSubPropFadeOut(DVDOID /*prop*/) const { return 0; }
    virtual std::shared_ptr<Platform::Image> getSubPropImage(DVDOID /*prop*/, int32_t& xOffset, int32_t& yOffset) const
    {
        xOffset = yOffset = 0;
        return nullptr;
    }
    virtual bool getSubPropIsChromaConversion(DVDOID /*prop*/) const { return false; }
    virtual uint32_t getSubPropScanStart(DVDOID /*prop*/) const { return 0; }
    virtual uint32_t getSubPropColorInfo(DVDOID /*prop*/) const { return 0; }
    // The picture file a graphic subtitle shows, empty for a text (for the build's messages).
    virtual QString getSubPropPictureFileName(DVDOID /*prop*/) const { return {}; }
    // The sources of the clips of several ranges in one read, range after range, one for each clip
    // of a range. The open project reads them all in one turn of the main thread and draws the
    // pictures later from copies of what they are drawn from; this one asks the questions above
    // (the pictures too) at once.
    virtual std::vector<SubtitlePictureSource> getSubtitlePictureSources(const std::vector<SubtitleClipRange>& ranges) const;
    // A marker's still time in DVD time (0: none).
    virtual uint64_t getMarkerStillTime(DVDOID /*marker*/) const { return 0; }
    // The index of the last marker at or before the time among the track's markers (search attribute
    // 2: cell markers), -1 when none.
    virtual int32_t getTrackMarkerIndexAtTime(DVDOID track, uint64_t time, int32_t searchAttrib) const
    {
        const std::vector<DVDOID> markers = searchAttrib == 2 ? getTrackCellMarkerArray(track) : getTrackMarkerArray(track);
        int32_t found = -1;
        for (size_t i = 0; i < markers.size(); ++i)
            if (getMarkerPos(markers[i]) <= time)
                found = int32_t(i);
        return found;
    }

    // ---- Title program chains of a title set (the title-set compile) ----
    // User-operation masks of tracks and stories as their 32-bit value (bit n prohibits operation n).
    virtual uint32_t getTrackUOPs(DVDOID /*track*/) const { return 0; }
    virtual uint32_t getStoryUOPs(DVDOID /*story*/) const { return 0; }
    // The streams a story plays: bit n for the track's used audio stream n or virtual subpicture stream n.
    virtual uint32_t getStoryAudioFlags(DVDOID /*story*/) const { return 0xFFFFFFFFu; }
    virtual uint32_t getStorySubtitleFlags(DVDOID /*story*/) const { return 0xFFFFFFFFu; }
    // The 1-based subpicture stream number under which the player shows a subtitle stream in each
    // display mode (4:3, wide, 16:9 letterbox, 16:9 pan-scan); 0 when it is not shown in that mode.
    virtual uint32_t getStreamDecode4x3(DVDOID /*stream*/) const { return 0; }
    virtual uint32_t getStreamDecodeWide(DVDOID /*stream*/) const { return 0; }
    virtual uint32_t getStreamDecode16x9LB(DVDOID /*stream*/) const { return 0; }
    virtual uint32_t getStreamDecode16x9PS(DVDOID /*stream*/) const { return 0; }
    // A stream's language code (first letter in the high byte), 0 when none is set.
    virtual uint16_t getStreamLanguage(DVDOID /*stream*/) const { return 0; }
    // 0 4:3; 1 wide and letterbox; 2 wide and pan-scan; 3 wide, letterbox and pan-scan.
    virtual uint32_t getTrackAspectRatio(DVDOID /*track*/) const { return 0; }
    virtual bool isMarkerVobuStill(DVDOID /*marker*/) const { return false; }
    // Preconditions: whether the track's applies to its stories too, and the comparison it makes.
    virtual bool isTrackPreConditionAppliedToStories(DVDOID /*track*/) const { return false; }
    virtual int32_t getPreConditionRegisterNumber(DVDOID /*condition*/) const { return 0; }
    virtual uint16_t getPreConditionRightValue(DVDOID /*condition*/) const { return 0; }
    virtual uint16_t getPreConditionCompareOperator(DVDOID /*condition*/) const { return 0; }
    // The still after playback, in seconds (255: until the viewer goes on).
    virtual bool isTrackWaitAfterPlayback(DVDOID /*track*/) const { return false; }
    virtual uint8_t getTrackStillTime(DVDOID /*track*/) const { return 0; }
    virtual bool isStoryWaitAfterPlayback(DVDOID /*story*/) const { return false; }
    virtual uint8_t getStoryStillTime(DVDOID /*story*/) const { return 0; }
    // The track's colour palette (0: none) and its 16 colours as 0xRRGGBB.
    virtual DVDOID getTrackColorPaletteID(DVDOID /*track*/) const { return 0; }
    virtual uint32_t getPaletteColor(DVDOID /*palette*/, uint32_t /*index*/) const { return 0; }
    // Ratings: levels 0 (none) to 8; one level for the whole disc unless the tracks carry their own.
    virtual uint32_t getDiskRatingLevel() const { return 0; }
    virtual bool isDiskTempParentalCheck() const { return false; }
    virtual bool isDiskGlobalRating() const { return true; }
    virtual uint32_t getTrackRatingLevel(DVDOID /*track*/) const { return 0; }
    // The formats of a track's streams and of a title set's menus (null when unknown), and the
    // track's line-21 switches.
    virtual std::shared_ptr<DVDTrackSpec> getTrackSpec(DVDOID /*track*/) const { return nullptr; }
    virtual bool getLine21TopFieldSwitch(DVDOID /*track*/) const { return false; }
    virtual bool getLine21BottomFieldSwitch(DVDOID /*track*/) const { return false; }
    virtual std::shared_ptr<DVDMenuSpec> videoTitleSetMenuSpec(DVDOID /*titleSet*/) const { return nullptr; }
    // ---- Jacket picture ----
    // The disc's jacket picture (a picture asset), 0 when the disc has none.
    virtual DVDOID getJacketPicture() const { return 0; }
    // The picture asset scaled into width × height on the background colour (0xAARRGGBB) for the
    // disc's default resolution; null when the asset gives no picture.
    virtual std::shared_ptr<Platform::Image> getPictureAssetScaleImage(DVDOID /*picture*/, int32_t /*width*/,
                                                                       int32_t /*height*/, uint32_t /*background*/,
                                                                       bool /*squarePixels*/,
                                                                       bool /*aspectRatio*/) const
    {
        return nullptr;
    }
    // The user's background colour of new menus (0xAARRGGBB), opaque black when none is set.
    virtual uint32_t getMenuDefaultBackgroundColor() const { return 0xFF000000u; }

    // ---- Buttons over a track's video (movie highlights) ----
    // The track's display aspect comes from getTrackAspectRatio above.
    virtual DVDOID getMarkerHighlightInfoID(DVDOID /*marker*/) const { return 0; }
    // The 8 bytes of colour set 0-2 of a highlight-information object, in SL_COLI order; false
    // (bytes untouched) when there is none.
    virtual bool getHighlightColorSet(DVDOID /*info*/, uint32_t /*set*/, uint8_t* /*bytes*/) const { return false; }
    virtual uint8_t getMarkerButtonOffset(DVDOID /*marker*/) const { return 0; }
    // Buttons selectable by number, -1 for all.
    virtual int8_t getMarkerNumPadEnabledButtons(DVDOID /*marker*/) const { return -1; }
    virtual DVDOID getMarkerDefaultButton(DVDOID /*marker*/) const { return 0; }
    virtual int32_t getMarkerButtonIndex(DVDOID marker, DVDOID button) const
    {
        for (uint32_t i = 0, n = getNumMarkerButtons(marker); i < n; ++i)
            if (getMarkerButtonID(marker, i) == button)
                return int32_t(i);
        return -1;
    }
    // x, y, width, height on the frame; false when the id is no button.
    virtual bool getButtonBounds(DVDOID /*button*/, double* /*bounds*/) const { return false; }
    virtual bool isButtonInvisible(DVDOID /*button*/) const { return false; }
    virtual uint32_t getButtonGroup(DVDOID /*button*/) const { return 0; }
    virtual bool isButtonAutoAction(DVDOID /*button*/) const { return false; }
    // The button's place in its layout, negative for no button.
    virtual int32_t getButtonLayoutID(DVDOID /*button*/) const { return -1; }
    virtual DVDOID getButtonUp(DVDOID /*button*/) const { return 0; }
    virtual DVDOID getButtonDown(DVDOID /*button*/) const { return 0; }
    virtual DVDOID getButtonLeft(DVDOID /*button*/) const { return 0; }
    virtual DVDOID getButtonRight(DVDOID /*button*/) const { return 0; }
    // ---- The layout file (the formatter document the build fills) ----
    virtual bool isMarkerLayerBreak(DVDOID /*marker*/) const { return false; }
    // The disc settings the formatter document reads; false when the project has none to give.
    virtual bool getFormatterProjectInfo(struct FormatterProjectInfo& /*info*/) const { return false; }
    // ---- Menus as the menu compiler reads them ----
    // The register that pre-selects a button on entry (1, 2, 3; anything else: none).
    virtual int32_t getMenuPreSelectSource(DVDOID /*menu*/) const { return 0; }
    virtual DVDOID getMenuDefaultButton(DVDOID /*menu*/) const { return 0; }
    // The button's place among the menu's buttons, -1 when it is none of them.
    virtual int32_t getMenuDVDButtonIndex(DVDOID menu, DVDOID button) const
    {
        for (uint32_t i = 0, n = getNumMenuDVDButtons(menu); i < n; ++i)
            if (getMenuDVDButtonID(menu, i) == button)
                return int32_t(i);
        return -1;
    }
    // An intro cell and a loop cell instead of one cell.
    virtual bool isMenu2Cell(DVDOID /*menu*/, uint32_t /*languageIndex*/) const { return false; }
    virtual uint32_t getMenuUOPs(DVDOID /*menu*/) const { return 0; }
    virtual bool isMenuValidTimeout(DVDOID /*menu*/) const { return false; }
    // Seconds of still before the time-out action.
    virtual uint8_t getMenuTimeoutValue(DVDOID /*menu*/) const { return 0; }
    virtual bool isMenuValidLoop(DVDOID /*menu*/) const { return false; }
    // DVD time (27 MHz) of the loop point and of the motion start.
    virtual uint64_t getMenuLoopPoint(DVDOID /*menu*/) const { return 0; }
    virtual uint64_t getMenuMotionStart(DVDOID /*menu*/) const { return 0; }
    virtual DVDOID getMenuColorPaletteID(DVDOID /*menu*/) const { return 0; }
    virtual DVDOID getMenuAudioAssetID(DVDOID /*menu*/, uint32_t /*index*/, uint32_t /*languageIndex*/) const
    {
        return 0;
    }
    // 0 4:3, 1 16:9 letterbox, 2 16:9 pan-scan, 3 16:9 pan-scan and letterbox.
    virtual uint32_t getMenuAspectRatio(DVDOID /*menu*/) const { return 0; }
    // Title sets are laid out without the disc's own menus in mind (no "no menus" notice).
    virtual bool isDiskAbstractVTSAllocation() const { return false; }

    // ---- The movie compile (a track into its title VOBs) ----
    // How a stream's clips sit on its time line: 0 contiguous, 1 empty, 2 gaps between clips, 3 overlaps.
    virtual uint32_t getStreamContinuity(DVDOID stream) const { return getNumStreamClips(stream) ? 0 : 1; }
    virtual uint64_t getStreamLength(DVDOID /*stream*/) const { return 0; }
    // The time-code format of the track's video (0 29.97 non-drop ... 4 25, as CVobuTable counts).
    virtual uint32_t getTrackTimeCodeFormat(DVDOID /*track*/) const { return isNTSC() ? 0 : 4; }
    // Bit 0: no previous-program search in the first cell; bit 1: no next-program search in the last.
    virtual uint32_t getTrackCompatibilityFlags(DVDOID /*track*/) const { return 0; }
    virtual uint64_t getClipStartTime(DVDOID clip) const { return getClipStart(clip); }
    // 1 video, 3 picture; what the clip's asset is.
    virtual int32_t getAssetType(DVDOID /*asset*/) const { return 1; }
    // The asset object of an asset id (parsed or being parsed in the background); null when none.
    virtual std::shared_ptr<DVDAsset> getObjectPtr(DVDOID /*asset*/) const { return nullptr; }
    // The name the project shows for the asset (the build log's).
    virtual QString getAssetName(DVDOID /*asset*/) const { return {}; }
    // The clip's GOPs in its asset, 1-based, end exclusive; the adjusted end avoids a field reversal.
    virtual uint64_t getClipAssetStartGopID(DVDOID /*clip*/) const { return 1; }
    virtual uint64_t getClipAssetEndGopID(DVDOID /*clip*/) const { return 1; }
    virtual uint64_t getClipAssetAdjustedEndGopID(DVDOID clip) const { return getClipAssetEndGopID(clip); }
    // Where the clip starts in its asset (time from the asset's start).
    virtual uint64_t getClipAssetOffset(DVDOID /*clip*/) const { return 0; }
    // The audio of a stream's clips as one asset for the multiplexer; null when it cannot be made.
    virtual std::shared_ptr<DVDAsset> createStreamVirtualAudioAsset(DVDOID /*stream*/) const { return nullptr; }
    virtual uint32_t getActualMarkerMacrovisionLevel(DVDOID /*marker*/) const { return 0; }
    virtual bool isMarkerUserOperationsSameAsTrack(DVDOID /*marker*/) const { return true; }
    virtual uint32_t getMarkerUOPs(DVDOID /*marker*/) const { return 0; }
    // The track's line-21 caption file; empty for none.
    virtual QString getLine21File(DVDOID /*track*/) const { return {}; }
    // A fingerprint of what the track's title VOB is made from; 0 when it cannot be told (then the
    // VOB is always made again).
    virtual uint64_t getTrackContentCheckSum(DVDOID /*track*/) const { return 0; }
    // The same fingerprint folded a part at a time: Step() folds the next part and answers true once
    // all is folded, Value() then answers what getTrackContentCheckSum does. A build that needs the
    // value only at its end folds it between its other questions to the project. Step() throws
    // nothing: a fold that fails gives 0 ("cannot tell").
    class TrackCheckSumSteps {
    public:
        virtual ~TrackCheckSumSteps() = default;
        virtual bool Step() = 0;
        virtual uint64_t Value() const = 0;
    };
    // By default one step that asks getTrackContentCheckSum.
    virtual std::unique_ptr<TrackCheckSumSteps> getTrackContentCheckSumSteps(DVDOID track) const;
    // False when the project describes its tracks without their media (the stub projects of the
    // command-line builder and of navigation fixtures): the build then gives every title the
    // stand-in still instead of multiplexing.
    virtual bool hasTrackMedia() const { return true; }
    // The index of the stream's clip that covers the time, -1 when none (search attribute 2: video).
    virtual int32_t getStreamClipIndexAtTime(DVDOID stream, uint64_t time, int32_t /*searchAttrib*/) const
    {
        for (uint32_t i = 0, n = getNumStreamClips(stream); i < n; ++i) {
            const DVDOID clip = getStreamClipID(stream, i);
            const uint64_t start = getClipStart(clip);
            if (time >= start && time < start + getClipDuration(clip))
                return int32_t(i);
        }
        return -1;
    }
    // ---- Slides in a track (pictures placed as stills) ----
    // The background (0xAARRGGBB) of slides whose picture keeps its aspect ratio.
    virtual uint32_t getSlideShowDefaultBackgroundColor() const { return 0xFF000000u; }
    // How long a picture clip shows, DVD time (27 MHz), its transition to the next slide included.
    virtual uint64_t getClipExpansionDuration(DVDOID clip) const { return getClipDuration(clip); }
    // The picture asset as a one-picture MPEG-2 still of the track's format on the background colour,
    // wide (16:9) or not, pan-scan or letterbox: made, or found where an earlier build left it, and
    // answered as a video asset of this project (parsed or still parsing). Null with the converter's
    // status when it cannot be made.
    virtual std::shared_ptr<DVDAsset> convertPictureToMpegStill(DVDOID /*track*/, DVDOID /*picture*/,
                                                                uint32_t /*background*/, bool /*wide*/,
                                                                bool /*panScan*/, int32_t& status) const
    {
        status = int32_t(0xC1010001u);
        return nullptr;
    }
    // ---- Menus: their pictures, overlay, highlights and audio ----
    // The menu's background picture and overlay picture assets in a language unit (0: none).
    virtual DVDOID getMenuVideoAssetID(DVDOID /*menu*/, uint32_t /*languageIndex*/) const { return 0; }
    virtual DVDOID getMenuSubpictureAssetID(DVDOID /*menu*/, uint32_t /*languageIndex*/) const { return 0; }
    // The menu's frame size and rate; the disc standard's full frame unless the menu says otherwise.
    virtual void getMenuSpec(DVDOID /*menu*/, int32_t& width, int32_t& height, double& frameRate) const
    {
        width = 720;
        height = isNTSC() ? 480 : 576;
        frameRate = isNTSC() ? 30000.0 / 1001.0 : 25.0;
    }
    // The menu's resolution and rate as a disc-standard description: the frame of getMenuSpec unless
    // the menu has its own.
    virtual std::shared_ptr<DVDResolutionSpec> getMenuResolutionSpec(DVDOID menu) const;
    virtual uint8_t getMenuButtonOffset(DVDOID /*menu*/) const { return 0; }
    // Buttons selectable by number, -1 for all.
    virtual int8_t getMenuNumPadEnabledButtons(DVDOID /*menu*/) const { return -1; }
    // The highlight-information object whose colour sets (getHighlightColorSet) colour the buttons.
    virtual DVDOID getMenuHighlightInfoID(DVDOID /*menu*/) const { return 0; }
    // The overlay's colour word: palette entries of pixel codes 0-3 in bytes 0-1, contrasts in 2-3.
    virtual uint32_t getMenuColorInfo(DVDOID /*menu*/) const { return 0; }
    // 1: the overlay's pixel codes come from its chroma keys; otherwise from its brightness.
    virtual int32_t getMenuOverlayEncoding(DVDOID /*menu*/) const { return 0; }
    // The audio stream a menu plays in a language unit (0: none); made an asset by
    // createStreamVirtualAudioAsset.
    virtual DVDOID getMenuAudioStream(DVDOID /*menu*/, uint32_t /*languageIndex*/) const { return 0; }
    // The disc's 16:9 menus are also encoded for pan-scan display.
    virtual bool isDiskMenuAspectPanScan() const { return false; }
    // ---- Layered menus: the layers a menu's pictures show ----
    // Layer sets of the menu's background picture (a bit per layer); none when the menu or button
    // has no such set. The background layers always show; each button adds the layers of its state.
    virtual std::shared_ptr<class DVDBitset> getSelectedBackgroundLayers(DVDOID /*menu*/) const { return nullptr; }
    virtual std::shared_ptr<DVDBitset> getSelectedButtonLayersInNormalMode(DVDOID /*button*/) const { return nullptr; }
    virtual std::shared_ptr<DVDBitset> getSelectedButtonLayersInSelectedMode(DVDOID /*button*/) const { return nullptr; }
    virtual std::shared_ptr<DVDBitset> getSelectedButtonLayersInActivatedMode(DVDOID /*button*/) const
    {
        return nullptr;
    }
    // The layer of a layered overlay picture the menu shows as its buttons' overlay.
    virtual uint32_t getSelectedOverlayLayer(DVDOID /*menu*/) const { return 0; }
    // The picture's given layers composited and scaled into width x height over the background
    // colour, at the menu's resolution; none when the picture is no layered picture or cannot be read.
    virtual std::shared_ptr<Platform::Image> getLayeredPictureScaleImage(DVDOID /*menu*/, DVDOID /*picture*/,
                                                                         const DVDBitset& /*layers*/, int32_t /*width*/,
                                                                         int32_t /*height*/, uint32_t /*background*/,
                                                                         bool /*squarePixels*/, bool /*aspectRatio*/) const
    {
        return nullptr;
    }
    // The file a picture asset reads; empty when unknown.
    virtual QString getPictureAssetFileName(DVDOID /*picture*/) const { return {}; }
    // ---- Menu transitions (a rendered video between a menu and a button's or its time-out's target) ----
    // The transition of a button, and of a menu's time-out; 0 when none.
    virtual DVDOID getButtonTransitionID(DVDOID /*button*/) const { return 0; }
    virtual DVDOID getMenuTransitionID(DVDOID /*menu*/) const { return 0; }
    // The content checksum of a transition as shown in a disc language: equal checksums render the
    // same video.
    virtual uint64_t generateTransitionCheckSum(DVDOID /*transition*/, uint8_t /*languageIndex*/) const { return 0; }
    // The audio asset the transition plays (0: none); made an asset object by getObjectPtr.
    virtual DVDOID getActualTransitionAudioAssetID(DVDOID /*transition*/) const { return 0; }
    // A transition that is set but cannot be made (a source missing).
    virtual bool isActualIncompleteTransition(DVDOID /*transition*/) const { return false; }
    // The transition's whole duration (DVD time; 0 when the id is no transition).
    virtual uint64_t getActualTransitionDuration(DVDOID /*transition*/) const { return 0; }
    // ---- Motion menus ----
    // How many audio assets the menu's audio stream plays in a language unit.
    virtual uint32_t getNumMenuAudioAssets(DVDOID menu, uint32_t languageIndex) const
    {
        return getMenuAudioAssetID(menu, 0, languageIndex) ? 1 : 0;
    }
};
