// A project held in memory for the compiler: the disc settings, title sets with their tracks and
// menus, and the few object facts the build reads. The command-line builder builds such a project
// from its arguments; tests describe their fixtures with it.
#pragma once

#include "Compiler/DVDCompileProject.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"

#include <QImage>
#include <map>
#include <vector>

class DVDCompileProjectInMemory : public DVDCompileProject {
public:
    struct Clip {
        DVDOID id = 0;
        DVDOID slideTransition = 0; // 0: none
        DVDOID asset = 0;           // 0: the clip stands for its own asset
        bool missingAsset = false;  // the clip has no asset at all
    };
    struct VideoStream {
        DVDOID id = 0;
        bool used = true;
        std::vector<Clip> clips;
    };
    struct Object {
        int32_t classID = 0;
        QString name;
        uint64_t duration = 0;                  // a track's length, a menu's motion duration
        uint64_t timePerFrame = 900900;         // NTSC frame
        bool hd = false;
        bool layered = false;                   // menus
        uint32_t buttons = 0;                   // menus
        bool renderedInAnyLanguage = false;     // menus
        bool motion = false;                    // menus
        std::vector<VideoStream> videoStreams;  // tracks
        bool transitionActive = false;          // transitions
        DVDOID visualObject = 0;                // transitions

        // Navigation. Tracks: markers in time order, stories, audio streams, the main stream's length
        // (0: the track's length), GOP length of the main stream (0: every time is a GOP start).
        std::vector<DVDOID> markers;
        std::vector<DVDOID> stories;
        std::vector<VideoStream> audioStreams;
        uint64_t primaryLength = 0;
        uint64_t gopLength = 0;
        bool mixedAngle = false;
        uint32_t angleIntegrity = 0;            // what the angle check answers
        // Markers.
        uint64_t pos = 0;
        bool cell = true;
        bool chapter = true;
        // Stories: their entries; entries: the marker they play from.
        std::vector<DVDOID> entries;
        DVDOID markerRef = 0;
        // Buttons of a menu (when empty the menu has `buttons` buttons without objects) or of a marker.
        std::vector<DVDOID> buttonIDs;
        // Connections.
        DVDOID endTarget = 0;
        DVDOID nextTarget = 0;
        DVDOID prevTarget = 0;
        DVDOID menuTarget = 0;
        DVDOID menuKeyTarget = 0;
        DVDOID chapterMenuTarget = 0;
        DVDOID angleMenuTarget = 0;
        DVDOID subtitleMenuTarget = 0;
        DVDOID audioMenuTarget = 0;
        DVDOID preScript = 0;
        DVDOID timeoutTarget = 0;
        DVDOID goUpTarget = 0;
        DVDOID target = 0;                      // buttons
        DVDStreamSettingWord systemSetting;     // buttons
        int32_t playbackEndState = 0;           // menus
        bool compatible = true;                 // menus: suits its title set
        uint16_t languageCode = 0;              // languages
        int32_t assetFormat = 0;                // assets
        uint32_t scriptCommands = 0;            // scripts
        DVDOID preCondition = 0;                // menus, tracks, stories
        bool conditionEnabled = false;          // preconditions
        DVDOID elseTarget = 0;                  // preconditions
    };
    struct TitleSet {
        DVDOID id = 0;
        std::vector<DVDOID> tracks;
        std::vector<DVDOID> menus;
        uint32_t scripts = 0;
        std::vector<DVDOID> scriptIDs;
        uint32_t menuAspectRatio = 0;
    };

    QString diskName = QStringLiteral("UNTITLED_DISC");
    uint64_t diskSize = 0;
    bool ntsc = true;
    uint32_t languages = 1;
    bool textInfo = false;
    bool accessTextData = false;
    std::vector<TitleSet> titleSets;
    std::map<DVDOID, Object> objects;

    // Adds an object under a new id and answers it.
    DVDOID add(const Object& object);
    // Adds a title set (and answers its index); it gets `scripts` new scripts.
    uint32_t addTitleSet(std::vector<DVDOID> tracks = {}, std::vector<DVDOID> menus = {}, uint32_t scripts = 0);
    // Adds a disc language.
    DVDOID addLanguage(const QString& name, uint16_t code);
    Object* object(DVDOID oid);
    std::vector<DVDOID> languageIDs;

    QString getDiskName() const override { return diskName; }
    QString diskProviderID;
    uint32_t diskRegionCode = 0xBF;
    uint32_t diskSide = 0;
    QString getDiskProviderID() const override { return diskProviderID; }
    uint32_t getDiskRegionCode() const override { return diskRegionCode; }
    uint32_t getDiskSide() const override { return diskSide; }
    uint64_t getDiskSize() const override { return diskSize; }
    bool isNTSC() const override { return ntsc; }
    uint32_t getNumDiskLanguages() const override { return languages ? languages : 1; }
    bool isDiskTextInfo() const override { return textInfo; }
    bool isDiskAccessTextData() const override { return accessTextData; }

    uint32_t numVideoTitleSets() const override { return uint32_t(titleSets.size()); }
    DVDOID videoTitleSetAtIndex(uint32_t index) const override;
    uint32_t numVideoTitleSetTracks(DVDOID titleSet) const override;
    uint32_t numVideoTitleSetMenus(DVDOID titleSet) const override;
    uint32_t numVideoTitleSetScripts(DVDOID titleSet) const override;
    DVDOID videoTitleSetTrackID(DVDOID titleSet, uint32_t index) const override;
    DVDOID videoTitleSetMenuID(DVDOID titleSet, uint32_t index) const override;

    int32_t getClassID(DVDOID oid) const override;
    QString getMenuName(DVDOID menu) const override;
    QString getTrackName(DVDOID track) const override;
    uint64_t getMenuMotionDuration(DVDOID menu) const override;
    uint64_t getTrackLength(DVDOID track) const override;
    uint64_t dvdTimePerFrame(DVDOID oid) const override;
    bool isHD(DVDOID oid) const override;
    bool isLayeredMenu(DVDOID menu) const override;
    uint32_t getNumMenuDVDButtons(DVDOID menu) const override;
    bool isMenuRenderedInAnyLanguage(DVDOID menu) const override;
    bool isMenuMotion(DVDOID menu, uint32_t languageIndex) const override;

    uint32_t getNumTrackVideoStreams(DVDOID track, bool onlyUsed) const override;
    uint32_t getTrackVideoStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const override;
    DVDOID getTrackVideoStreamID(DVDOID track, uint32_t stream) const override;
    uint32_t getNumStreamClips(DVDOID stream) const override;
    DVDOID getStreamClipID(DVDOID stream, uint32_t clip) const override;
    DVDOID getSlideTransitionID(DVDOID clip) const override;
    uint64_t getActualEffectiveTransitionDuration(DVDOID transition) const override;
    bool isActualTransitionActive(DVDOID transition) const override;
    DVDOID visualObjectIDFor(DVDOID transition) const override;

    uint32_t getNumDiskMenus() const override { return uint32_t(diskMenus().size()); }
    uint32_t getNumDiskScripts() const override { return uint32_t(diskScripts().size()); }
    uint32_t getNumDiskTitles() const override { return uint32_t(diskTracks().size()); }
    DVDOID getDiskMenuID(uint32_t index) const override;
    DVDOID getDiskScriptID(uint32_t index) const override;
    int32_t getDiskMenuIndex(DVDOID menu) const override;
    int32_t getDiskScriptIndex(DVDOID script) const override;
    DVDOID getDiskGlobalTrackID(uint32_t index) const override;
    DVDOID getDiskTitleTarget() const override { return titleTarget; }
    DVDOID getDiskLanguageID(uint32_t index) const override;
    uint16_t getLanguageCode(DVDOID language) const override;
    QString getLanguageName(DVDOID language) const override;
    DVDObjectLocatorPtr locateObject(DVDOID oid) const override;

    DVDOID videoTitleSetScriptID(DVDOID titleSet, uint32_t index) const override;
    uint32_t videoTitleSetMenuAspectRatio(DVDOID titleSet) const override;
    uint32_t getMenuTitleSetID(DVDOID menu) const override;
    uint32_t getScriptTitleSetID(DVDOID script) const override;
    bool isItemCompatibleWithVideoTitleSet(DVDOID item, DVDOID titleSet) const override;

    uint64_t getPrimaryStreamLength(DVDOID track) const override;
    bool isMixedAngle(DVDOID track) const override;
    uint32_t CheckTrackAngleIntegrity(DVDOID track) const override;
    uint32_t getNumTrackAudioStreams(DVDOID track, bool onlyUsed) const override;
    uint32_t getTrackAudioStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const override;
    DVDOID getTrackAudioStreamID(DVDOID track, uint32_t stream) const override;
    DVDOID getClipAssetID(DVDOID clip) const override;
    int32_t getAssetFormat(DVDOID asset) const override;
    uint64_t getStreamGOPAdjustedSCR(DVDOID stream, uint64_t time, bool snap, bool forceMove) const override;

    std::vector<DVDOID> getTrackMarkerArray(DVDOID track) const override;
    std::vector<DVDOID> getTrackChapterMarkerArray(DVDOID track) const override;
    std::vector<DVDOID> getTrackCellMarkerArray(DVDOID track) const override;
    uint64_t getTrackMarkerLength(DVDOID track, uint32_t markerIndex) const override;
    DVDOID getTrackChapterID(DVDOID track, uint32_t chapterIndex) const override;
    int32_t getTrackChapterIndex(DVDOID track, DVDOID marker) const override;
    bool isMarkerCell(DVDOID marker) const override;
    bool isMarkerChapter(DVDOID marker) const override;
    bool isMarkerButtonHighlight(DVDOID marker) const override;
    uint64_t getMarkerPos(DVDOID marker) const override;
    QString getMarkerName(DVDOID marker) const override;
    DVDOID getMarkerEndTarget(DVDOID marker) const override { return field(marker, &Object::endTarget); }
    DVDOID getMarkerMenuKeyTarget(DVDOID marker) const override { return field(marker, &Object::menuKeyTarget); }
    uint32_t getNumMarkerButtons(DVDOID marker) const override;
    DVDOID getMarkerButtonID(DVDOID marker, uint32_t index) const override;
    void setMarkerPos(DVDOID marker, uint64_t pos) override;
    void deleteTrackMarker(DVDOID track, DVDOID marker) override;

    uint32_t getNumTrackStories(DVDOID track) const override;
    DVDOID getTrackStoryID(DVDOID track, uint32_t index) const override;
    QString getStoryName(DVDOID story) const override;
    uint32_t getNumStoryEntries(DVDOID story) const override;
    DVDOID getStoryEntryID(DVDOID story, uint32_t index) const override;
    DVDOID getEntryMarkerRef(DVDOID entry) const override { return field(entry, &Object::markerRef); }
    DVDOID getEntryEndTarget(DVDOID entry) const override { return field(entry, &Object::endTarget); }
    DVDOID getEntryMenuKeyTarget(DVDOID entry) const override { return field(entry, &Object::menuKeyTarget); }

    DVDOID getTrackPreScriptTarget(DVDOID track) const override { return field(track, &Object::preScript); }
    DVDOID getTrackEndTarget(DVDOID track) const override { return field(track, &Object::endTarget); }
    DVDOID getTrackNextTarget(DVDOID track) const override { return field(track, &Object::nextTarget); }
    DVDOID getTrackPrevTarget(DVDOID track) const override { return field(track, &Object::prevTarget); }
    DVDOID getTrackMenuTarget(DVDOID track, bool) const override { return field(track, &Object::menuTarget); }
    DVDOID getTrackChapterMenuTarget(DVDOID t, bool) const override { return field(t, &Object::chapterMenuTarget); }
    DVDOID getTrackAngleMenuTarget(DVDOID t, bool) const override { return field(t, &Object::angleMenuTarget); }
    DVDOID getTrackSubtitleMenuTarget(DVDOID t, bool) const override
    {
        return field(t, &Object::subtitleMenuTarget);
    }
    DVDOID getTrackAudioMenuTarget(DVDOID t, bool) const override { return field(t, &Object::audioMenuTarget); }
    DVDOID getStoryPreScriptTarget(DVDOID story) const override { return field(story, &Object::preScript); }
    DVDOID getStoryEndTarget(DVDOID story, bool) const override { return field(story, &Object::endTarget); }
    DVDOID getStoryNextTarget(DVDOID story) const override { return field(story, &Object::nextTarget); }
    DVDOID getStoryPrevTarget(DVDOID story) const override { return field(story, &Object::prevTarget); }
    DVDOID getStoryMenuTarget(DVDOID story, bool) const override { return field(story, &Object::menuTarget); }

    DVDOID getMenuPreScript(DVDOID menu) const override { return field(menu, &Object::preScript); }
    DVDOID getMenuTimeoutTarget(DVDOID menu) const override { return field(menu, &Object::timeoutTarget); }
    int32_t getMenuPlaybackEndState(DVDOID menu) const override;
    DVDOID getMenuGoUpTarget(DVDOID menu) const override { return field(menu, &Object::goUpTarget); }
    DVDOID getMenuDVDButtonID(DVDOID menu, uint32_t index) const override;
    DVDOID getButtonTarget(DVDOID button) const override { return field(button, &Object::target); }
    DVDStreamSettingWord getButtonSystemSetting(DVDOID button) const override;
    QString getScriptName(DVDOID script) const override;
    uint32_t getNumScriptCommands(DVDOID script) const override;

    DVDOID getDiskStartupAction() const override { return startupAction; }
    DVDStreamSettingWord getDiskInitialStreamSettings() const override { return initialStreams; }
    DVDOID getMenuPreConditionID(DVDOID menu) const override { return field(menu, &Object::preCondition); }
    DVDOID getTrackPreConditionID(DVDOID track) const override { return field(track, &Object::preCondition); }
    DVDOID getStoryPreConditionID(DVDOID story) const override { return field(story, &Object::preCondition); }
    bool isPreConditionEnabled(DVDOID condition) const override;
    DVDOID getPreConditionElseTarget(DVDOID condition) const override { return field(condition, &Object::elseTarget); }

    DVDOID titleTarget = 0;
    DVDOID startupAction = 0;
    DVDStreamSettingWord initialStreams;

    // ---- Script commands ----
    // Appends a command to a script (its command count grows by one) and answers the command's id.
    DVDOID addScriptCommand(DVDOID script, const CAbstractScriptCmd& record);
    std::map<DVDOID, std::vector<DVDOID>> scriptCommandIDs;
    std::map<DVDOID, CAbstractScriptCmd> scriptCommandRecords;
    DVDOID getScriptCommandID(DVDOID script, uint32_t index) const override;
    bool getScriptCommandRecord(DVDOID command, CAbstractScriptCmd& record) const override;

private:
    DVDOID field(DVDOID oid, DVDOID Object::*member) const;
    std::vector<DVDOID> diskMenus() const;
    std::vector<DVDOID> diskScripts() const;
    std::vector<DVDOID> diskTracks() const;
    const Object* ownerOf(DVDOID child, std::vector<DVDOID> Object::*list, DVDOID* ownerID) const;
    const VideoStream* anyStream(DVDOID id) const;

    const Object* find(DVDOID oid, int32_t classID = -1) const;
    const TitleSet* titleSet(DVDOID id) const;
    const VideoStream* stream(DVDOID id) const;
    const Clip* clip(DVDOID id) const;

    DVDOID m_nextID = 0x0001000100000100ull; // project 1, group 1

public:
    // ---- Text data and web links ----
    uint16_t textDataLanguage = 0;
    uint16_t defaultLanguage = 0x656E;
    struct AccessLink {
        bool enabled = false;
        QString url;
    };
    std::map<DVDOID, AccessLink> accessLinks; // markers, tracks and menus
    uint16_t getDiskTextDataLanguage() const override { return textDataLanguage; }
    uint16_t getProjectDefaultLanguageCode() const override { return defaultLanguage; }
    bool getMarkerAccessEnabled(DVDOID oid) const override { return accessEnabled(oid); }
    QString getMarkerAccessURL(DVDOID oid) const override { return accessURL(oid); }
    bool getTrackAccessEnabled(DVDOID oid) const override { return accessEnabled(oid); }
    QString getTrackAccessURL(DVDOID oid) const override { return accessURL(oid); }
    bool getMenuAccessEnabled(DVDOID oid) const override { return accessEnabled(oid); }
    QString getMenuAccessURL(DVDOID oid) const override { return accessURL(oid); }

private:
    bool accessEnabled(DVDOID oid) const
    {
        const auto it = accessLinks.find(oid);
        return it != accessLinks.end() && it->second.enabled;
    }
    QString accessURL(DVDOID oid) const
    {
        const auto it = accessLinks.find(oid);
        return it != accessLinks.end() ? it->second.url : QString();
    }
public:
    // ---- Subtitles (the subpicture feeder) ----
    struct SubtitleProp {
        bool forced = false;
        uint32_t fadeIn = 0;
        uint32_t fadeOut = 0;
        std::shared_ptr<Platform::Image> image;
        int32_t xOffset = 0;
        int32_t yOffset = 0;
        bool chromaConversion = false;
        uint32_t scanStart = 0;
        uint32_t colorInfo = 0;
    };
    struct ClipPlace {
        uint64_t start = 0;
        uint64_t duration = 0;
        DVDOID subtitleProp = 0;
    };
    std::map<DVDOID, std::vector<VideoStream>> subtitleStreams; // by track, in disc order
    std::map<DVDOID, SubtitleProp> subtitleProps;
    std::map<DVDOID, ClipPlace> clipPlaces;
    std::map<DVDOID, uint64_t> markerStillTimes;
    // Adds a stream to the track (its index is the next one); answers the stream's id.
    DVDOID addSubtitleStream(DVDOID track);
    // Adds a clip to a subtitle stream of the track with a property of its own; answers the property.
    DVDOID addSubtitleClip(DVDOID track, uint32_t streamIndex, uint64_t start, uint64_t duration,
                           const SubtitleProp& prop);

    uint32_t getNumTrackSubtitleStreams(DVDOID track, bool onlyUsed) const override;
    DVDOID getTrackSubtitleStreamID(DVDOID track, uint32_t index) const override;
    uint64_t getClipStart(DVDOID clip) const override;
    uint64_t getClipDuration(DVDOID clip) const override;
    DVDOID getClipSubtitlePropID(DVDOID clip) const override;
    bool getSubPropForcedDisplay(DVDOID prop) const override;
    uint32_t getSubPropFadeIn(DVDOID prop) const override;
    uint32_t getSubPropFadeOut(DVDOID prop) const override;
    std::shared_ptr<Platform::Image> getSubPropImage(DVDOID prop, int32_t& xOffset, int32_t& yOffset) const override;
    bool getSubPropIsChromaConversion(DVDOID prop) const override;
    uint32_t getSubPropScanStart(DVDOID prop) const override;
    uint32_t getSubPropColorInfo(DVDOID prop) const override;
    uint64_t getMarkerStillTime(DVDOID marker) const override;

private:
    const SubtitleProp* subtitleProp(DVDOID prop) const;

public:
    // ---- Title program chains ----
    struct TitleFacts {
        uint32_t uops = 0;                         // tracks, stories
        uint32_t audioFlags = 0xFFFFFFFFu;         // stories
        uint32_t subtitleFlags = 0xFFFFFFFFu;      // stories
        uint32_t decode[4] = {};                   // subtitle streams: 4:3, wide, letterbox, pan-scan
        uint16_t language = 0;                     // streams
        uint32_t aspectRatio = 0;                  // tracks
        bool vobuStill = false;                    // markers
        bool preConditionOnStories = false;        // tracks
        int32_t conditionRegister = 0;             // preconditions
        uint16_t conditionValue = 0;
        uint16_t conditionOperator = 0;
        bool waitAfterPlayback = false;            // tracks, stories
        uint8_t stillTime = 0;
        DVDOID palette = 0;                        // tracks
        uint32_t ratingLevel = 0;                  // tracks
        std::shared_ptr<DVDTrackSpec> trackSpec;   // tracks
        bool line21Top = false;
        bool line21Bottom = false;
    };
    std::map<DVDOID, TitleFacts> titleFacts;
    std::map<DVDOID, std::vector<uint32_t>> paletteColors;          // 16 colours 0xRRGGBB
    std::map<DVDOID, std::shared_ptr<DVDMenuSpec>> titleSetMenuSpecs; // by title set id
    uint32_t diskRatingLevel = 0;
    bool diskTempParentalCheck = false;
    bool diskGlobalRating = true;
    // The facts of an object, made on first use.
    TitleFacts& facts(DVDOID oid) { return titleFacts[oid]; }

    uint32_t getTrackUOPs(DVDOID track) const override { return titleFact(track).uops; }
    uint32_t getStoryUOPs(DVDOID story) const override { return titleFact(story).uops; }
    uint32_t getStoryAudioFlags(DVDOID story) const override { return titleFact(story).audioFlags; }
    uint32_t getStorySubtitleFlags(DVDOID story) const override { return titleFact(story).subtitleFlags; }
    uint32_t getStreamDecode4x3(DVDOID stream) const override { return titleFact(stream).decode[0]; }
    uint32_t getStreamDecodeWide(DVDOID stream) const override { return titleFact(stream).decode[1]; }
    uint32_t getStreamDecode16x9LB(DVDOID stream) const override { return titleFact(stream).decode[2]; }
    uint32_t getStreamDecode16x9PS(DVDOID stream) const override { return titleFact(stream).decode[3]; }
    uint16_t getStreamLanguage(DVDOID stream) const override { return titleFact(stream).language; }
    uint32_t getTrackAspectRatio(DVDOID track) const override { return titleFact(track).aspectRatio; }
    bool isMarkerVobuStill(DVDOID marker) const override { return titleFact(marker).vobuStill; }
    bool isTrackPreConditionAppliedToStories(DVDOID track) const override
    {
        return titleFact(track).preConditionOnStories;
    }
    int32_t getPreConditionRegisterNumber(DVDOID c) const override { return titleFact(c).conditionRegister; }
    uint16_t getPreConditionRightValue(DVDOID c) const override { return titleFact(c).conditionValue; }
    uint16_t getPreConditionCompareOperator(DVDOID c) const override { return titleFact(c).conditionOperator; }
    bool isTrackWaitAfterPlayback(DVDOID track) const override { return titleFact(track).waitAfterPlayback; }
    uint8_t getTrackStillTime(DVDOID track) const override { return titleFact(track).stillTime; }
    bool isStoryWaitAfterPlayback(DVDOID story) const override { return titleFact(story).waitAfterPlayback; }
    uint8_t getStoryStillTime(DVDOID story) const override { return titleFact(story).stillTime; }
    DVDOID getTrackColorPaletteID(DVDOID track) const override { return titleFact(track).palette; }
    uint32_t getPaletteColor(DVDOID palette, uint32_t index) const override;
    uint32_t getDiskRatingLevel() const override { return diskRatingLevel; }
    bool isDiskTempParentalCheck() const override { return diskTempParentalCheck; }
    bool isDiskGlobalRating() const override { return diskGlobalRating; }
    uint32_t getTrackRatingLevel(DVDOID track) const override { return titleFact(track).ratingLevel; }
    std::shared_ptr<DVDTrackSpec> getTrackSpec(DVDOID track) const override { return titleFact(track).trackSpec; }
    // A track of more than 30 frames a second (720p) counts in 59.94 or 50 frames a second.
    uint32_t getTrackTimeCodeFormat(DVDOID track) const override;
    bool getLine21TopFieldSwitch(DVDOID track) const override { return titleFact(track).line21Top; }
    bool getLine21BottomFieldSwitch(DVDOID track) const override { return titleFact(track).line21Bottom; }
    std::shared_ptr<DVDMenuSpec> videoTitleSetMenuSpec(DVDOID titleSet) const override;

private:
    const TitleFacts& titleFact(DVDOID oid) const;

public:
    // ---- Jacket picture ----
    DVDOID jacketPicture = 0;
    std::map<DVDOID, QImage> pictures; // picture assets by id
    uint32_t menuBackgroundColor = 0xFF000000u;
    DVDOID getJacketPicture() const override { return jacketPicture; }
    // The picture drawn scaled to fill the size on the background colour.
    std::shared_ptr<Platform::Image> getPictureAssetScaleImage(DVDOID picture, int32_t width, int32_t height,
                                                               uint32_t background, bool squarePixels,
                                                               bool aspectRatio) const override;
    uint32_t getMenuDefaultBackgroundColor() const override { return menuBackgroundColor; }

    // ---- Buttons over a track's video ----
    struct MovieButton {
        double bounds[4] = {0, 0, 0, 0}; // x, y, width, height
        bool invisible = false;
        uint32_t group = 0;
        bool autoAction = false;
        int32_t layoutID = -1;
        DVDOID up = 0, down = 0, left = 0, right = 0;
    };
    struct MarkerHighlight {
        DVDOID info = 0;
        uint8_t colorSets[3][8] = {};
        uint8_t buttonOffset = 0;
        int8_t numPadButtons = -1;
        DVDOID defaultButton = 0;
    };
    std::map<DVDOID, MarkerHighlight> markerHighlights; // by marker
    std::map<DVDOID, MovieButton> movieButtons;
    DVDOID getMarkerHighlightInfoID(DVDOID marker) const override;
    bool getHighlightColorSet(DVDOID info, uint32_t set, uint8_t* bytes) const override;
    uint8_t getMarkerButtonOffset(DVDOID marker) const override;
    int8_t getMarkerNumPadEnabledButtons(DVDOID marker) const override;
    DVDOID getMarkerDefaultButton(DVDOID marker) const override;
    bool getButtonBounds(DVDOID button, double* bounds) const override;
    bool isButtonInvisible(DVDOID button) const override;
    uint32_t getButtonGroup(DVDOID button) const override;
    bool isButtonAutoAction(DVDOID button) const override;
    int32_t getButtonLayoutID(DVDOID button) const override;
    DVDOID getButtonUp(DVDOID button) const override;
    DVDOID getButtonDown(DVDOID button) const override;
    DVDOID getButtonLeft(DVDOID button) const override;
    DVDOID getButtonRight(DVDOID button) const override;
public:
    // ---- The layout file ----
    std::map<DVDOID, bool> layerBreakMarkers; // true: a layer-break marker
    // The disc settings the formatter document reads (none: the project gives none).
    std::shared_ptr<FormatterProjectInfo> formatterInfo;
    bool isMarkerLayerBreak(DVDOID marker) const override
    {
        const auto it = layerBreakMarkers.find(marker);
        return it != layerBreakMarkers.end() && it->second;
    }
    bool getFormatterProjectInfo(FormatterProjectInfo& info) const override;
public:
    // ---- Menus as the menu compiler reads them ----
    struct MenuCompileFacts {
        int32_t preSelectSource = 0;
        DVDOID defaultButton = 0;
        bool twoCell = false;
        uint32_t uops = 0;
        bool validTimeout = false;
        uint8_t timeoutSeconds = 0;
        bool validLoop = false;
        uint64_t loopPoint = 0, motionStart = 0;
        DVDOID palette = 0;
        DVDOID audioAsset = 0;
        uint32_t aspectRatio = 0;
    };
    std::map<DVDOID, MenuCompileFacts> menuCompileFacts; // by menu
    const MenuCompileFacts& menuFacts(DVDOID menu) const
    {
        static const MenuCompileFacts none;
        const auto it = menuCompileFacts.find(menu);
        return it == menuCompileFacts.end() ? none : it->second;
    }
    int32_t getMenuPreSelectSource(DVDOID menu) const override { return menuFacts(menu).preSelectSource; }
    DVDOID getMenuDefaultButton(DVDOID menu) const override { return menuFacts(menu).defaultButton; }
    bool isMenu2Cell(DVDOID menu, uint32_t) const override { return menuFacts(menu).twoCell; }
    uint32_t getMenuUOPs(DVDOID menu) const override { return menuFacts(menu).uops; }
    bool isMenuValidTimeout(DVDOID menu) const override { return menuFacts(menu).validTimeout; }
    uint8_t getMenuTimeoutValue(DVDOID menu) const override { return menuFacts(menu).timeoutSeconds; }
    bool isMenuValidLoop(DVDOID menu) const override { return menuFacts(menu).validLoop; }
    uint64_t getMenuLoopPoint(DVDOID menu) const override { return menuFacts(menu).loopPoint; }
    uint64_t getMenuMotionStart(DVDOID menu) const override { return menuFacts(menu).motionStart; }
    DVDOID getMenuColorPaletteID(DVDOID menu) const override { return menuFacts(menu).palette; }
    DVDOID getMenuAudioAssetID(DVDOID menu, uint32_t index, uint32_t) const override
    {
        return index == 0 ? menuFacts(menu).audioAsset : 0;
    }
    uint32_t getMenuAspectRatio(DVDOID menu) const override { return menuFacts(menu).aspectRatio; }
    bool abstractVTSAllocation = false;
    bool isDiskAbstractVTSAllocation() const override { return abstractVTSAllocation; }

    // ---- The movie compile ----
    // Media files by asset id (a clip's `asset`, or the clip id when that is 0); loaded and parsed on
    // first use. Audio streams play their first clip's asset.
    std::map<DVDOID, QString> assetFiles;
    std::map<DVDOID, uint32_t> streamContinuity;   // streams whose clips do not sit end to end
    std::map<DVDOID, uint64_t> streamLengths;      // 0 or absent: the track's length
    std::map<DVDOID, uint32_t> compatibilityFlags; // by track
    std::map<DVDOID, QString> line21Files;         // by track
    // The disc standard the media files are read for: 1 DVD-Video, 2 HD DVD (high-definition video).
    int32_t discStandardVersion = 1;
    uint32_t getStreamContinuity(DVDOID stream) const override;
    uint64_t getStreamLength(DVDOID stream) const override;
    uint32_t getTrackCompatibilityFlags(DVDOID track) const override;
    std::shared_ptr<DVDAsset> getObjectPtr(DVDOID asset) const override;
    // The media file's name.
    QString getAssetName(DVDOID asset) const override;
    uint64_t getClipAssetEndGopID(DVDOID clip) const override;
    std::shared_ptr<DVDAsset> createStreamVirtualAudioAsset(DVDOID stream) const override;
    QString getLine21File(DVDOID track) const override;
    uint64_t getTrackContentCheckSum(DVDOID track) const override;
    // A project with media files multiplexes its tracks; one without describes them only.
    bool hasTrackMedia() const override { return !assetFiles.empty(); }
    // The media and caption files that are not there (the user named by the asset or track id).
    std::vector<UsedFile> missingUsedFiles() const override;

private:
    // The project the media assets are made in, on first use, for discStandardVersion.
    DVDProject* AssetOwner() const;
    mutable std::shared_ptr<DVDProject> mAssetOwner;
    mutable std::map<DVDOID, std::shared_ptr<DVDAsset>> mLoadedAssets;
public:
    // ---- Slides in a track ----
    // Clips whose asset is one of `pictures` are slides; each shows for its `slideDurations` entry
    // (absent: the clip's duration). Stills are encoded into `stillFolder` (empty: a folder of the
    // project's own that goes with it) and reused there while the picture is unchanged.
    std::map<DVDOID, uint64_t> slideDurations;
    uint32_t slideBackgroundColor = 0xFF000000u;
    QString stillFolder;
    int32_t getAssetType(DVDOID asset) const override;
    uint32_t getSlideShowDefaultBackgroundColor() const override { return slideBackgroundColor; }
    uint64_t getClipExpansionDuration(DVDOID clip) const override;
    std::shared_ptr<DVDAsset> convertPictureToMpegStill(DVDOID track, DVDOID picture, uint32_t background, bool wide,
                                                        bool panScan, int32_t& status) const override;

private:
    mutable std::shared_ptr<class QTemporaryDir> mOwnStillFolder;

public:
    // ---- Menus: their pictures, overlay, highlights and audio ----
    // A menu's audio is the first of the menu object's audioStreams. The colour sets of a menu's
    // highlight information are those of the markerHighlights entry whose info is that id.
    struct MenuPictureFacts {
        DVDOID background = 0;   // a picture in `pictures`
        DVDOID overlay = 0;      // a picture in `pictures`
        uint8_t buttonOffset = 0;
        int8_t numPadButtons = -1;
        DVDOID highlightInfo = 0;
        uint32_t colorInfo = 0;
        int32_t overlayEncoding = 0;
        int32_t width = 0, height = 0; // 0: the standard's full frame
    };
    std::map<DVDOID, MenuPictureFacts> menuPictureFacts; // by menu
    bool diskMenuAspectPanScan = false;
    const MenuPictureFacts& menuPictures(DVDOID menu) const
    {
        static const MenuPictureFacts none;
        const auto it = menuPictureFacts.find(menu);
        return it == menuPictureFacts.end() ? none : it->second;
    }
    DVDOID getMenuVideoAssetID(DVDOID menu, uint32_t) const override { return menuPictures(menu).background; }
    DVDOID getMenuSubpictureAssetID(DVDOID menu, uint32_t) const override { return menuPictures(menu).overlay; }
    void getMenuSpec(DVDOID menu, int32_t& width, int32_t& height, double& frameRate) const override;
    uint8_t getMenuButtonOffset(DVDOID menu) const override { return menuPictures(menu).buttonOffset; }
    int8_t getMenuNumPadEnabledButtons(DVDOID menu) const override { return menuPictures(menu).numPadButtons; }
    DVDOID getMenuHighlightInfoID(DVDOID menu) const override { return menuPictures(menu).highlightInfo; }
    uint32_t getMenuColorInfo(DVDOID menu) const override { return menuPictures(menu).colorInfo; }
    int32_t getMenuOverlayEncoding(DVDOID menu) const override { return menuPictures(menu).overlayEncoding; }
    DVDOID getMenuAudioStream(DVDOID menu, uint32_t languageIndex) const override;
    bool isDiskMenuAspectPanScan() const override { return diskMenuAspectPanScan; }
public:
    // ---- Layered menus (DVDCompileProjectInMemoryLayered.cpp) ----
    // Layered pictures by picture id: the file the layered-picture reader reads.
    std::map<DVDOID, QString> layeredPictureFiles;
    std::map<DVDOID, std::shared_ptr<DVDBitset>> menuBackgroundLayers; // by menu
    std::map<DVDOID, uint32_t> menuOverlayLayers; // the overlay picture's shown layer, by menu
    struct ButtonLayers {
        std::shared_ptr<DVDBitset> normal, selected, activated;
    };
    std::map<DVDOID, ButtonLayers> buttonLayers; // by button
    // The menu shows picture (a file in layeredPictureFiles) as its background.
    void setLayeredMenuPicture(DVDOID menu, DVDOID picture, const QString& file);
    void setButtonLayers(DVDOID button, std::shared_ptr<DVDBitset> normal, std::shared_ptr<DVDBitset> selected,
                         std::shared_ptr<DVDBitset> activated);
    std::shared_ptr<DVDBitset> getSelectedBackgroundLayers(DVDOID menu) const override;
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInNormalMode(DVDOID button) const override;
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInSelectedMode(DVDOID button) const override;
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInActivatedMode(DVDOID button) const override;
    uint32_t getSelectedOverlayLayer(DVDOID menu) const override;
    std::shared_ptr<Platform::Image> getLayeredPictureScaleImage(DVDOID menu, DVDOID picture, const DVDBitset& layers,
                                                                 int32_t width, int32_t height, uint32_t background,
                                                                 bool squarePixels, bool aspectRatio) const override;
    QString getPictureAssetFileName(DVDOID picture) const override;

    // ---- Menu transitions ----
    // Transitions are objects whose `transitionActive` says whether they play. A button's transition,
    // or a menu's for its time-out, is its `sourceTransitions` entry. The checksum of a transition in
    // a language is its `transitionCheckSums` entry, else the transition's id (the same video in every
    // language). A transition's audio is an asset of `assetFiles`; its duration (whole and effective) is
    // its `duration`.
    std::map<DVDOID, DVDOID> sourceTransitions;
    std::map<std::pair<DVDOID, uint8_t>, uint64_t> transitionCheckSums;
    std::map<DVDOID, DVDOID> transitionAudioAssets;
    std::vector<DVDOID> incompleteTransitions;
    DVDOID getButtonTransitionID(DVDOID button) const override;
    DVDOID getMenuTransitionID(DVDOID menu) const override;
    uint64_t generateTransitionCheckSum(DVDOID transition, uint8_t languageIndex) const override;
    DVDOID getActualTransitionAudioAssetID(DVDOID transition) const override;
    bool isActualIncompleteTransition(DVDOID transition) const override;
    uint64_t getActualTransitionDuration(DVDOID transition) const override;
    // ---- Motion menus ----
    // Audio assets of a menu's audio stream (absent: one when the menu has an audio asset).
    std::map<DVDOID, uint32_t> menuAudioAssetCounts; // by menu
    uint32_t getNumMenuAudioAssets(DVDOID menu, uint32_t languageIndex) const override;
};
