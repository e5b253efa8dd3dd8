// The compiler's view of the open project, answered through the message adapter layer: the disc's
// settings and lists, its title sets and their members, tracks with their streams, clips, markers
// and stories, menus and buttons, scripts, preconditions and every connection the mapper follows
// (DVDProjectCompileSourceNavigation.cpp holds the numbering and navigation answers).
//
// The model belongs to the main thread. The build asks from its own thread, so every answer is
// read on the main thread while the build thread waits (a call on the main thread reads at once);
// the progress sheet keeps the main thread serving such calls while a build runs, and the sheet
// is modal, so the project does not change under the build except through setMarkerPos and
// deleteTrackMarker, which the build itself asks for.
#pragma once

#include "Compiler/DVDCompileProject.h"
#include "DataObjects/DVDMainThread.h"

#include <memory>
#include <type_traits>

class DVDProject;

class DVDProjectCompileSource : public DVDCompileProject {
public:
    explicit DVDProjectCompileSource(std::shared_ptr<DVDProject> project);

    DVDProject* dvdProject() const override { return m_project.get(); }

    // ---- Disc ----
    QString getDiskName() const override;
    QString getDiskProviderID() const override;
    uint32_t getDiskRegionCode() const override;
    uint32_t getDiskSide() const override;
    bool isDiskAbstractVTSAllocation() const override;
    uint64_t getDiskSize() const override;
    // The disc's size after every part's size has been counted again (what the free-space test
    // of a build compares).
    uint64_t settleDiskSize();
    bool isNTSC() const override;
    uint32_t getNumDiskLanguages() const override;
    bool isDiskTextInfo() const override;
    bool isDiskAccessTextData() const override;
    bool isMacrovisionEnabledInATrack() const override;
    uint32_t getDiskMacrovisionLevel() const override;
    bool isMacrovisionEnabled() const override;

    // ---- Title sets ----
    uint32_t numVideoTitleSets() const override;
    DVDOID videoTitleSetAtIndex(uint32_t index) const override;
    uint32_t numVideoTitleSetTracks(DVDOID titleSet) const override;
    uint32_t numVideoTitleSetMenus(DVDOID titleSet) const override;
    uint32_t numVideoTitleSetScripts(DVDOID titleSet) const override;
    DVDOID videoTitleSetTrackID(DVDOID titleSet, uint32_t index) const override;
    DVDOID videoTitleSetMenuID(DVDOID titleSet, uint32_t index) const override;

    // ---- Processing of the used assets ----
    bool isUsedAssetEncodeFinished() const override;
    bool isUsedAssetParseFinished() const override;
    uint64_t getUsedAssetEncodeDataLeft(int32_t* error, QString* errorFilepath) const override;
    uint64_t getUsedAssetParseDataLeft() const override;
    int32_t encodeUsedAssetsWithCallback(DVDAssetProgressCallback callback, QString* errorFilepath) override;
    bool parseUsedAssets(DVDAssetProgressCallback callback) override;
    int32_t checkUsedAssetsForParserError() const override;
    // Every file reference of the disc's used objects whose fresh check fails, with its object's name.
    std::vector<UsedFile> missingUsedFiles() const override;
    std::vector<UsedFile> unparsedUsedFiles() const override;

    // ---- Objects the progress items weigh ----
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

    // ---- Streams and clips of a track ----
    uint32_t getNumTrackVideoStreams(DVDOID track, bool onlyUsed) const override;
    uint32_t getTrackVideoStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const override;
    DVDOID getTrackVideoStreamID(DVDOID track, uint32_t stream) const override;
    uint32_t getNumStreamClips(DVDOID stream) const override;
    DVDOID getStreamClipID(DVDOID stream, uint32_t clip) const override;
    DVDOID getSlideTransitionID(DVDOID clip) const override;
    uint64_t getActualEffectiveTransitionDuration(DVDOID transition) const override;
    bool isActualTransitionActive(DVDOID transition) const override;
    DVDOID visualObjectIDFor(DVDOID transition) const override;

    // ---- Numbering and navigation (DVDProjectCompileSourceNavigation.cpp) ----
    uint32_t getNumDiskMenus() const override;
    uint32_t getNumDiskScripts() const override;
    uint32_t getNumDiskTitles() const override;
    DVDOID getDiskMenuID(uint32_t index) const override;
    DVDOID getDiskScriptID(uint32_t index) const override;
    int32_t getDiskMenuIndex(DVDOID menu) const override;
    int32_t getDiskScriptIndex(DVDOID script) const override;
    DVDOID getDiskGlobalTrackID(uint32_t index) const override;
    DVDOID getDiskTitleTarget() const override;
    DVDOID getDiskStartupAction() const override;
    DVDStreamSettingWord getDiskInitialStreamSettings() const override;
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
    uint32_t getNumTrackCells(DVDOID track) const override;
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
    DVDOID getMarkerEndTarget(DVDOID marker) const override;
    DVDOID getMarkerMenuKeyTarget(DVDOID marker) const override;
    uint32_t getNumMarkerButtons(DVDOID marker) const override;
    DVDOID getMarkerButtonID(DVDOID marker, uint32_t index) const override;
    void setMarkerPos(DVDOID marker, uint64_t pos) override;
    void deleteTrackMarker(DVDOID track, DVDOID marker) override;

    uint32_t getNumTrackStories(DVDOID track) const override;
    DVDOID getTrackStoryID(DVDOID track, uint32_t index) const override;
    QString getStoryName(DVDOID story) const override;
    uint32_t getNumStoryEntries(DVDOID story) const override;
    DVDOID getStoryEntryID(DVDOID story, uint32_t index) const override;
    DVDOID getEntryMarkerRef(DVDOID entry) const override;
    DVDOID getEntryEndTarget(DVDOID entry) const override;
    DVDOID getEntryMenuKeyTarget(DVDOID entry) const override;

    DVDOID getTrackPreScriptTarget(DVDOID track) const override;
    DVDOID getTrackEndTarget(DVDOID track) const override;
    DVDOID getTrackNextTarget(DVDOID track) const override;
    DVDOID getTrackPrevTarget(DVDOID track) const override;
    DVDOID getTrackMenuTarget(DVDOID track, bool ultimate) const override;
    DVDOID getTrackChapterMenuTarget(DVDOID track, bool ultimate) const override;
    DVDOID getTrackAngleMenuTarget(DVDOID track, bool ultimate) const override;
    DVDOID getTrackSubtitleMenuTarget(DVDOID track, bool ultimate) const override;
    DVDOID getTrackAudioMenuTarget(DVDOID track, bool ultimate) const override;
    DVDOID getStoryPreScriptTarget(DVDOID story) const override;
    DVDOID getStoryEndTarget(DVDOID story, bool ultimate) const override;
    DVDOID getStoryNextTarget(DVDOID story) const override;
    DVDOID getStoryPrevTarget(DVDOID story) const override;
    DVDOID getStoryMenuTarget(DVDOID story, bool ultimate) const override;

    DVDOID getMenuPreScript(DVDOID menu) const override;
    DVDOID getMenuTimeoutTarget(DVDOID menu) const override;
    int32_t getMenuPlaybackEndState(DVDOID menu) const override;
    DVDOID getMenuGoUpTarget(DVDOID menu) const override;
    DVDOID getMenuDVDButtonID(DVDOID menu, uint32_t index) const override;
    DVDOID getButtonTarget(DVDOID button) const override;
    DVDStreamSettingWord getButtonSystemSetting(DVDOID button) const override;

    DVDOID getMenuPreConditionID(DVDOID menu) const override;
    DVDOID getTrackPreConditionID(DVDOID track) const override;
    DVDOID getStoryPreConditionID(DVDOID story) const override;
    bool isPreConditionEnabled(DVDOID condition) const override;
    DVDOID getPreConditionElseTarget(DVDOID condition) const override;

    QString getScriptName(DVDOID script) const override;
    uint32_t getNumScriptCommands(DVDOID script) const override;
    DVDOID getScriptCommandID(DVDOID script, uint32_t index) const override;
    bool getScriptCommandRecord(DVDOID command, CAbstractScriptCmd& record) const override;

    uint16_t getDiskTextDataLanguage() const override;
    uint16_t getProjectDefaultLanguageCode() const override;
    bool getMarkerAccessEnabled(DVDOID marker) const override;
    QString getMarkerAccessURL(DVDOID marker) const override;
    bool getTrackAccessEnabled(DVDOID track) const override;
    QString getTrackAccessURL(DVDOID track) const override;
    bool getMenuAccessEnabled(DVDOID menu) const override;
    QString getMenuAccessURL(DVDOID menu) const override;

    // ---- Subtitles of a track and the jacket picture (DVDProjectCompileSourceSubtitles.cpp) ----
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
    QString getSubPropPictureFileName(DVDOID prop) const override;
    std::vector<SubtitlePictureSource> getSubtitlePictureSources(const std::vector<SubtitleClipRange>& ranges) const override;
    uint64_t getMarkerStillTime(DVDOID marker) const override;
    int32_t getTrackMarkerIndexAtTime(DVDOID track, uint64_t time, int32_t searchAttrib) const override;
    DVDOID getJacketPicture() const override;
    std::shared_ptr<Platform::Image> getPictureAssetScaleImage(DVDOID picture, int32_t width, int32_t height,
                                                               uint32_t background, bool squarePixels,
                                                               bool aspectRatio) const override;
    uint32_t getMenuDefaultBackgroundColor() const override;
    DVDOID getMarkerHighlightInfoID(DVDOID marker) const override;
    bool getHighlightColorSet(DVDOID info, uint32_t set, uint8_t* bytes) const override;
    uint8_t getMarkerButtonOffset(DVDOID marker) const override;
    int8_t getMarkerNumPadEnabledButtons(DVDOID marker) const override;
    DVDOID getMarkerDefaultButton(DVDOID marker) const override;
    int32_t getMarkerButtonIndex(DVDOID marker, DVDOID button) const override;
    bool getButtonBounds(DVDOID button, double* bounds) const override;
    bool isButtonInvisible(DVDOID button) const override;
    uint32_t getButtonGroup(DVDOID button) const override;
    bool isButtonAutoAction(DVDOID button) const override;
    int32_t getButtonLayoutID(DVDOID button) const override;
    DVDOID getButtonUp(DVDOID button) const override;
    DVDOID getButtonDown(DVDOID button) const override;
    DVDOID getButtonLeft(DVDOID button) const override;
    DVDOID getButtonRight(DVDOID button) const override;

private:
    // Runs read(project) on the main thread and answers its result; without a project the
    // result's empty value.
    template <typename Read>
    auto onMainThread(Read&& read) const -> std::invoke_result_t<Read, DVDProject&>
    {
        using Result = std::invoke_result_t<Read, DVDProject&>;
        if (!m_project) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result{};
        }
        return DVDMainThread::invokeMethodOnTarget(m_project.get()).invoke(std::forward<Read>(read));
    }
    // One adapter read on the main thread: (Adapter(project).*method)(args...).
    template <typename Adapter, typename Method, typename... Args>
    auto ask(Method method, Args... args) const
    {
        return onMainThread([=](DVDProject& project) { return (Adapter(project).*method)(args...); });
    }
    // Whether the id names an object of one of the classes (read on the calling thread's turn).
    static bool isOfClass(DVDProject& project, DVDOID oid, std::initializer_list<int32_t> classIDs);

    std::shared_ptr<DVDProject> m_project;

public:
    // ---- Title program chains (DVDProjectCompileSourceTitles.cpp) ----
    uint32_t getTrackUOPs(DVDOID track) const override;
    uint32_t getStoryUOPs(DVDOID story) const override;
    uint32_t getStoryAudioFlags(DVDOID story) const override;
    uint32_t getStorySubtitleFlags(DVDOID story) const override;
    uint32_t getStreamDecode4x3(DVDOID stream) const override;
    uint32_t getStreamDecodeWide(DVDOID stream) const override;
    uint32_t getStreamDecode16x9LB(DVDOID stream) const override;
    uint32_t getStreamDecode16x9PS(DVDOID stream) const override;
    uint16_t getStreamLanguage(DVDOID stream) const override;
    uint32_t getTrackAspectRatio(DVDOID track) const override;
    bool isMarkerVobuStill(DVDOID marker) const override;
    bool isTrackPreConditionAppliedToStories(DVDOID track) const override;
    int32_t getPreConditionRegisterNumber(DVDOID condition) const override;
    uint16_t getPreConditionRightValue(DVDOID condition) const override;
    uint16_t getPreConditionCompareOperator(DVDOID condition) const override;
    bool isTrackWaitAfterPlayback(DVDOID track) const override;
    uint8_t getTrackStillTime(DVDOID track) const override;
    bool isStoryWaitAfterPlayback(DVDOID story) const override;
    uint8_t getStoryStillTime(DVDOID story) const override;
    DVDOID getTrackColorPaletteID(DVDOID track) const override;
    uint32_t getPaletteColor(DVDOID palette, uint32_t index) const override;
    uint32_t getDiskRatingLevel() const override;
    bool isDiskGlobalRating() const override;
    uint32_t getTrackRatingLevel(DVDOID track) const override;
    std::shared_ptr<DVDTrackSpec> getTrackSpec(DVDOID track) const override;
    bool getLine21TopFieldSwitch(DVDOID track) const override;
    bool getLine21BottomFieldSwitch(DVDOID track) const override;
    std::shared_ptr<DVDMenuSpec> videoTitleSetMenuSpec(DVDOID titleSet) const override;
public:
    // ---- The layout file ----
    bool isMarkerLayerBreak(DVDOID marker) const override;
    bool getFormatterProjectInfo(FormatterProjectInfo& info) const override;
public:
    // ---- The movie compile (DVDProjectCompileSourceMovie.cpp) ----
    uint32_t getStreamContinuity(DVDOID stream) const override;
    uint64_t getStreamLength(DVDOID stream) const override;
    int32_t getStreamClipIndexAtTime(DVDOID stream, uint64_t time, int32_t searchAttrib) const override;
    uint32_t getTrackTimeCodeFormat(DVDOID track) const override;
    uint32_t getTrackCompatibilityFlags(DVDOID track) const override;
    uint64_t getClipStartTime(DVDOID clip) const override;
    int32_t getAssetType(DVDOID asset) const override;
    std::shared_ptr<DVDAsset> getObjectPtr(DVDOID asset) const override;
    QString getAssetName(DVDOID asset) const override;
    uint64_t getClipAssetStartGopID(DVDOID clip) const override;
    uint64_t getClipAssetEndGopID(DVDOID clip) const override;
    uint64_t getClipAssetAdjustedEndGopID(DVDOID clip) const override;
    uint64_t getClipAssetOffset(DVDOID clip) const override;
    std::shared_ptr<DVDAsset> createStreamVirtualAudioAsset(DVDOID stream) const override;
    uint32_t getActualMarkerMacrovisionLevel(DVDOID marker) const override;
    bool isMarkerUserOperationsSameAsTrack(DVDOID marker) const override;
    uint32_t getMarkerUOPs(DVDOID marker) const override;
    QString getLine21File(DVDOID track) const override;
    uint64_t getTrackContentCheckSum(DVDOID track) const override;
    // A few hundred clips a step, each step one turn of the main thread.
    std::unique_ptr<TrackCheckSumSteps> getTrackContentCheckSumSteps(DVDOID track) const override;
    bool isDiskTempParentalCheck() const override;
    // The open project's tracks always come with their clips' assets.
    bool hasTrackMedia() const override { return m_project != nullptr; }
public:
    // ---- Slides in a track ----
    uint32_t getSlideShowDefaultBackgroundColor() const override;
    uint64_t getClipExpansionDuration(DVDOID clip) const override;
    std::shared_ptr<DVDAsset> convertPictureToMpegStill(DVDOID track, DVDOID picture, uint32_t background, bool wide,
                                                        bool panScan, int32_t& status) const override;
public:
    // ---- Menus: their pictures, overlay, highlights and audio (DVDProjectCompileSourceMenus.cpp) ----
    DVDOID getMenuVideoAssetID(DVDOID menu, uint32_t languageIndex) const override;
    DVDOID getMenuSubpictureAssetID(DVDOID menu, uint32_t languageIndex) const override;
    void getMenuSpec(DVDOID menu, int32_t& width, int32_t& height, double& frameRate) const override;
    std::shared_ptr<DVDResolutionSpec> getMenuResolutionSpec(DVDOID menu) const override;
    uint8_t getMenuButtonOffset(DVDOID menu) const override;
    int8_t getMenuNumPadEnabledButtons(DVDOID menu) const override;
    DVDOID getMenuHighlightInfoID(DVDOID menu) const override;
    uint32_t getMenuColorInfo(DVDOID menu) const override;
    int32_t getMenuOverlayEncoding(DVDOID menu) const override;
    DVDOID getMenuAudioStream(DVDOID menu, uint32_t languageIndex) const override;
    bool isDiskMenuAspectPanScan() const override;
public:
    // ---- Menus: entry, buttons, timing, time-out, palette and audio (DVDProjectCompileSourceMenus.cpp) ----
    uint32_t getMenuAspectRatio(DVDOID menu) const override;
    int32_t getMenuPreSelectSource(DVDOID menu) const override;
    DVDOID getMenuDefaultButton(DVDOID menu) const override;
    int32_t getMenuDVDButtonIndex(DVDOID menu, DVDOID button) const override;
    bool isMenu2Cell(DVDOID menu, uint32_t languageIndex) const override;
    uint32_t getMenuUOPs(DVDOID menu) const override;
    bool isMenuValidTimeout(DVDOID menu) const override;
    uint8_t getMenuTimeoutValue(DVDOID menu) const override;
    bool isMenuValidLoop(DVDOID menu) const override;
    uint64_t getMenuLoopPoint(DVDOID menu) const override;
    uint64_t getMenuMotionStart(DVDOID menu) const override;
    DVDOID getMenuColorPaletteID(DVDOID menu) const override;
    DVDOID getMenuAudioAssetID(DVDOID menu, uint32_t index, uint32_t languageIndex) const override;
    uint32_t getNumMenuAudioAssets(DVDOID menu, uint32_t languageIndex) const override;
public:
    // ---- Layered menus (DVDProjectCompileSourceLayered.cpp) ----
    std::shared_ptr<DVDBitset> getSelectedBackgroundLayers(DVDOID menu) const override;
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInNormalMode(DVDOID button) const override;
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInSelectedMode(DVDOID button) const override;
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInActivatedMode(DVDOID button) const override;
    uint32_t getSelectedOverlayLayer(DVDOID menu) const override;
    std::shared_ptr<Platform::Image> getLayeredPictureScaleImage(DVDOID menu, DVDOID picture, const DVDBitset& layers,
                                                                 int32_t width, int32_t height, uint32_t background,
                                                                 bool squarePixels, bool aspectRatio) const override;
    QString getPictureAssetFileName(DVDOID picture) const override;
public:
    // ---- Menu transitions (DVDProjectCompileSourceTransitions.cpp) ----
    DVDOID getButtonTransitionID(DVDOID button) const override;
    DVDOID getMenuTransitionID(DVDOID menu) const override;
    uint64_t generateTransitionCheckSum(DVDOID transition, uint8_t languageIndex) const override;
    DVDOID getActualTransitionAudioAssetID(DVDOID transition) const override;
    bool isActualIncompleteTransition(DVDOID transition) const override;
    uint64_t getActualTransitionDuration(DVDOID transition) const override;
};
