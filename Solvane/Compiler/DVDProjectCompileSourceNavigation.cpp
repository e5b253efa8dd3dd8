// The numbering and navigation answers of the open project: the disc's lists and locators, title-set
// membership, markers, stories, connections, menus and buttons, preconditions and scripts.
#include "Compiler/DVDProjectCompileSource.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"

namespace {
// The disc's folder positions are unsigned with all ones for "none"; the compiler counts -1.
int32_t signedIndex(uint32_t index)
{
    return index == Tarnelobject::kNotFound || index > uint32_t(INT32_MAX) ? -1 : int32_t(index);
}

// Ids the model answers as all ones (or another invalid id) are no object for the compiler.
DVDOID objectOrNone(DVDOID oid)
{
    return isValidOID(oid) ? oid : 0;
}
} // namespace

// ---- Disc-level lists ----

uint32_t DVDProjectCompileSource::getNumDiskMenus() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getNumDiskMenus);
}

uint32_t DVDProjectCompileSource::getNumDiskScripts() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getNumDiskScripts);
}

uint32_t DVDProjectCompileSource::getNumDiskTitles() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getNumDiskTitles);
}

DVDOID DVDProjectCompileSource::getDiskMenuID(uint32_t index) const
{
    return objectOrNone(ask<DVDDiskInterface>(&DVDDiskInterface::getDiskMenuID, index));
}

DVDOID DVDProjectCompileSource::getDiskScriptID(uint32_t index) const
{
    return objectOrNone(ask<DVDDiskInterface>(&DVDDiskInterface::getDiskScriptID, index));
}

int32_t DVDProjectCompileSource::getDiskMenuIndex(DVDOID menu) const
{
    if (!m_project || !isValidOID(menu))
        return -1;
    return signedIndex(ask<DVDDiskInterface>(&DVDDiskInterface::getDiskMenuIndex, menu));
}

int32_t DVDProjectCompileSource::getDiskScriptIndex(DVDOID script) const
{
    if (!m_project || !isValidOID(script))
        return -1;
    return signedIndex(ask<DVDDiskInterface>(&DVDDiskInterface::getDiskScriptIndex, script));
}

DVDOID DVDProjectCompileSource::getDiskGlobalTrackID(uint32_t index) const
{
    return onMainThread([index](DVDProject& p) -> DVDOID {
        const DVDDiskInterface disc(p);
        return index < disc.getNumDiskTitles() ? objectOrNone(disc.getDiskGlobalTrackID(index)) : 0;
    });
}

DVDOID DVDProjectCompileSource::getDiskTitleTarget() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskTitleTarget);
}

DVDOID DVDProjectCompileSource::getDiskStartupAction() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskStartupAction);
}

DVDStreamSettingWord DVDProjectCompileSource::getDiskInitialStreamSettings() const
{
    return DVDStreamSettingWord(ask<DVDDiskInterface>(&DVDDiskInterface::getDiskInitialStreamSettings));
}

DVDOID DVDProjectCompileSource::getDiskLanguageID(uint32_t index) const
{
    return onMainThread([index](DVDProject& p) -> DVDOID {
        const DVDDiskInterface disc(p);
        return index < disc.getNumDiskLanguages() ? objectOrNone(disc.getDiskLanguageID(index)) : 0;
    });
}

uint16_t DVDProjectCompileSource::getLanguageCode(DVDOID language) const
{
    return ask<DVDLanguageInterface>(&DVDLanguageInterface::getLanguageCode, language);
}

QString DVDProjectCompileSource::getLanguageName(DVDOID language) const
{
    return ask<DVDLanguageInterface>(&DVDLanguageInterface::getLanguageName, language);
}

DVDObjectLocatorPtr DVDProjectCompileSource::locateObject(DVDOID oid) const
{
    DVDObjectLocatorPtr locator = onMainThread([oid](DVDProject& p) -> DVDObjectLocatorPtr {
        // A marker that starts no chapter (a cell or a highlight) is reached at the chapter it lies
        // in; the disc itself has no chapter index for it.
        DVDOID target = oid;
        if (isOfClass(p, oid, {eDVDMarker_CLASSID}) && !DVDMarkerInterface(p).isMarkerChapter(oid)) {
            const DVDTrackInterface tracks(p);
            const DVDOID track = tracks.getParentTrackOrSlideShowID(oid);
            target = 0;
            for (const DVDOID marker : tracks.getTrackMarkerArray(track)) {
                if (DVDMarkerInterface(p).isMarkerChapter(marker))
                    target = marker;
                if (marker == oid)
                    break;
            }
            if (!target)
                return nullptr;
        }
        return DVDDiskInterface(p).locateObject(target);
    });
    return locator ? locator : DVDObjectLocator::create();
}

// ---- Title sets ----

DVDOID DVDProjectCompileSource::videoTitleSetScriptID(DVDOID titleSet, uint32_t index) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::videoTitleSetScriptID, titleSet, index);
}

uint32_t DVDProjectCompileSource::videoTitleSetMenuAspectRatio(DVDOID titleSet) const
{
    return onMainThread([titleSet](DVDProject& p) -> uint32_t {
        const DVDMenuSpecPtr spec = DVDVideoTitleSetInterface(p).videoTitleSetMenuSpec(titleSet);
        return spec && spec->displayAspectRatio() > 0 ? uint32_t(spec->displayAspectRatio()) : 0;
    });
}

namespace {
uint32_t titleSetIndexOf(DVDProject& project, DVDOID item)
{
    const uint32_t index = DVDVideoTitleSetInterface(project).videoTitleSetIndexForItem(item);
    return index == Tarnelobject::kNotFound ? 0 : index;
}
} // namespace

uint32_t DVDProjectCompileSource::getMenuTitleSetID(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) { return titleSetIndexOf(p, menu); });
}

uint32_t DVDProjectCompileSource::getScriptTitleSetID(DVDOID script) const
{
    return onMainThread([script](DVDProject& p) { return titleSetIndexOf(p, script); });
}

bool DVDProjectCompileSource::isItemCompatibleWithVideoTitleSet(DVDOID item, DVDOID titleSet) const
{
    if (!m_project)
        return true;
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::isItemCompatibleWithVideoTitleSet, item,
                                          titleSet);
}

// ---- Tracks, streams, clips and assets ----

uint64_t DVDProjectCompileSource::getPrimaryStreamLength(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getPrimaryStreamLength, track);
}

bool DVDProjectCompileSource::isMixedAngle(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::isMixedAngle, track);
}

uint32_t DVDProjectCompileSource::getNumTrackCells(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getNumTrackCells, track);
}

uint32_t DVDProjectCompileSource::CheckTrackAngleIntegrity(DVDOID track) const
{
    return uint32_t(ask<DVDTrackInterface>(&DVDTrackInterface::CheckTrackAngleIntegrity, track));
}

uint32_t DVDProjectCompileSource::getNumTrackAudioStreams(DVDOID track, bool onlyUsed) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getNumTrackAudioStreams, track, onlyUsed);
}

uint32_t DVDProjectCompileSource::getTrackAudioStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const
{
    const int32_t index = ask<DVDTrackInterface>(&DVDTrackInterface::getTrackAudioStreamByUsedIndex, track, usedIndex);
    return index > 0 ? uint32_t(index) : 0;
}

DVDOID DVDProjectCompileSource::getTrackAudioStreamID(DVDOID track, uint32_t stream) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackAudioStreamID, track, stream);
}

DVDOID DVDProjectCompileSource::getClipAssetID(DVDOID clip) const
{
    return objectOrNone(ask<DVDClipInterface>(&DVDClipInterface::getClipAssetID, clip));
}

int32_t DVDProjectCompileSource::getAssetFormat(DVDOID asset) const
{
    return ask<DVDAssetInterface>(&DVDAssetInterface::getAssetFormat, asset);
}

uint64_t DVDProjectCompileSource::getStreamGOPAdjustedSCR(DVDOID stream, uint64_t time, bool snap,
                                                          bool forceMove) const
{
    return onMainThread([=](DVDProject& p) {
        uint64_t adjusted = time;
        return DVDStreamInterface(p).getStreamGOPAdjustedSCR(stream, &adjusted, snap ? 1 : 0, forceMove) ? adjusted
                                                                                                         : time;
    });
}

// ---- Markers ----

std::vector<DVDOID> DVDProjectCompileSource::getTrackMarkerArray(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackMarkerArray, track);
}

std::vector<DVDOID> DVDProjectCompileSource::getTrackChapterMarkerArray(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackChapterMarkerArray, track);
}

std::vector<DVDOID> DVDProjectCompileSource::getTrackCellMarkerArray(DVDOID track) const
{
    return onMainThread([track](DVDProject& p) { return DVDTrackInterface(p).getTrackCellMarkerArray(track); });
}

uint64_t DVDProjectCompileSource::getTrackMarkerLength(DVDOID track, uint32_t markerIndex) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackMarkerLength, track, markerIndex);
}

DVDOID DVDProjectCompileSource::getTrackChapterID(DVDOID track, uint32_t chapterIndex) const
{
    if (chapterIndex > uint32_t(INT32_MAX))
        return 0;
    return objectOrNone(ask<DVDTrackInterface>(&DVDTrackInterface::getTrackChapterID, track, int32_t(chapterIndex)));
}

int32_t DVDProjectCompileSource::getTrackChapterIndex(DVDOID track, DVDOID marker) const
{
    if (!m_project || !isValidOID(marker))
        return -1;
    // A marker that starts no chapter has no chapter index (the track would report it as a fault).
    const int32_t index = onMainThread([=](DVDProject& p) {
        if (!isOfClass(p, marker, {eDVDMarker_CLASSID}) || !DVDMarkerInterface(p).isMarkerChapter(marker))
            return -1;
        return DVDTrackInterface(p).getTrackChapterIndex(track, marker);
    });
    return index >= 0 ? index : -1;
}

bool DVDProjectCompileSource::isMarkerCell(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::isMarkerCell, marker);
}

bool DVDProjectCompileSource::isMarkerChapter(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::isMarkerChapter, marker);
}

bool DVDProjectCompileSource::isMarkerButtonHighlight(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::isMarkerButtonHighlight, marker);
}

uint64_t DVDProjectCompileSource::getMarkerPos(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerPos, marker);
}

QString DVDProjectCompileSource::getMarkerName(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerName, marker);
}

DVDOID DVDProjectCompileSource::getMarkerEndTarget(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerEndTarget, marker);
}

DVDOID DVDProjectCompileSource::getMarkerMenuKeyTarget(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerMenuKeyTarget, marker);
}

uint32_t DVDProjectCompileSource::getNumMarkerButtons(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::getNumMarkerButtons, marker);
}

DVDOID DVDProjectCompileSource::getMarkerButtonID(DVDOID marker, uint32_t index) const
{
    return objectOrNone(ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerButtonID, marker, index));
}

void DVDProjectCompileSource::setMarkerPos(DVDOID marker, uint64_t pos)
{
    onMainThread([=](DVDProject& p) { DVDMarkerInterface(p).setMarkerPos(marker, pos); });
}

void DVDProjectCompileSource::deleteTrackMarker(DVDOID track, DVDOID marker)
{
    onMainThread([=](DVDProject& p) { DVDTrackInterface(p).deleteTrackMarker(track, marker); });
}

// ---- Stories and their entries ----

uint32_t DVDProjectCompileSource::getNumTrackStories(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getNumTrackStories, track);
}

DVDOID DVDProjectCompileSource::getTrackStoryID(DVDOID track, uint32_t index) const
{
    return objectOrNone(ask<DVDTrackInterface>(&DVDTrackInterface::getTrackStoryID, track, index));
}

QString DVDProjectCompileSource::getStoryName(DVDOID story) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getStoryName, story);
}

uint32_t DVDProjectCompileSource::getNumStoryEntries(DVDOID story) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getNumStoryEntries, story);
}

DVDOID DVDProjectCompileSource::getStoryEntryID(DVDOID story, uint32_t index) const
{
    return objectOrNone(ask<DVDStoryInterface>(&DVDStoryInterface::getStoryEntryID, story, index));
}

DVDOID DVDProjectCompileSource::getEntryMarkerRef(DVDOID entry) const
{
    return objectOrNone(ask<DVDStoryInterface>(&DVDStoryInterface::getEntryMarkerRef, entry));
}

DVDOID DVDProjectCompileSource::getEntryEndTarget(DVDOID entry) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getEntryEndTarget, entry);
}

DVDOID DVDProjectCompileSource::getEntryMenuKeyTarget(DVDOID entry) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getEntryMenuKeyTarget, entry);
}

// ---- Connections of tracks and stories ----

DVDOID DVDProjectCompileSource::getTrackPreScriptTarget(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackPreScriptTarget, track);
}

DVDOID DVDProjectCompileSource::getTrackEndTarget(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackEndTarget, track);
}

DVDOID DVDProjectCompileSource::getTrackNextTarget(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackNextTarget, track);
}

DVDOID DVDProjectCompileSource::getTrackPrevTarget(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackPrevTarget, track);
}

DVDOID DVDProjectCompileSource::getTrackMenuTarget(DVDOID track, bool ultimate) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackMenuTarget, track, ultimate);
}

DVDOID DVDProjectCompileSource::getTrackChapterMenuTarget(DVDOID track, bool ultimate) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackChapterMenuTarget, track, ultimate);
}

DVDOID DVDProjectCompileSource::getTrackAngleMenuTarget(DVDOID track, bool ultimate) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackAngleMenuTarget, track, ultimate);
}

DVDOID DVDProjectCompileSource::getTrackSubtitleMenuTarget(DVDOID track, bool ultimate) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackSubtitleMenuTarget, track, ultimate);
}

DVDOID DVDProjectCompileSource::getTrackAudioMenuTarget(DVDOID track, bool ultimate) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackAudioMenuTarget, track, ultimate);
}

DVDOID DVDProjectCompileSource::getStoryPreScriptTarget(DVDOID story) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getStoryPreScriptTarget, story);
}

DVDOID DVDProjectCompileSource::getStoryEndTarget(DVDOID story, bool ultimate) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getStoryEndTarget, story, ultimate);
}

DVDOID DVDProjectCompileSource::getStoryNextTarget(DVDOID story) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getStoryNextTarget, story);
}

DVDOID DVDProjectCompileSource::getStoryPrevTarget(DVDOID story) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getStoryPrevTarget, story);
}

DVDOID DVDProjectCompileSource::getStoryMenuTarget(DVDOID story, bool ultimate) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::getStoryMenuTarget, story, ultimate);
}

// ---- Menus and buttons ----

DVDOID DVDProjectCompileSource::getMenuPreScript(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::getMenuPreScript, menu);
}

DVDOID DVDProjectCompileSource::getMenuTimeoutTarget(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::getMenuTimeoutTarget, menu);
}

int32_t DVDProjectCompileSource::getMenuPlaybackEndState(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::getMenuPlaybackEndState, menu);
}

DVDOID DVDProjectCompileSource::getMenuGoUpTarget(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::getMenuGoUpTarget, menu);
}

DVDOID DVDProjectCompileSource::getMenuDVDButtonID(DVDOID menu, uint32_t index) const
{
    return objectOrNone(ask<DVDMenuInterface>(&DVDMenuInterface::getMenuDVDButtonID, menu, index));
}

DVDOID DVDProjectCompileSource::getButtonTarget(DVDOID button) const
{
    return ask<DVDButtonInterface>(&DVDButtonInterface::getButtonTarget, button);
}

DVDStreamSettingWord DVDProjectCompileSource::getButtonSystemSetting(DVDOID button) const
{
    return DVDStreamSettingWord(ask<DVDButtonInterface>(&DVDButtonInterface::getButtonSystemSetting, button));
}

// ---- Preconditions ----
// A menu or a track is its own precondition (its "DisplayCondition..." settings); a story keeps
// one in a precondition object of its own ("PreconditionEnabled", "PreconditionTarget").

DVDOID DVDProjectCompileSource::getMenuPreConditionID(DVDOID menu) const
{
    return objectOrNone(ask<DVDMenuInterface>(&DVDMenuInterface::getMenuPreConditionID, menu));
}

DVDOID DVDProjectCompileSource::getTrackPreConditionID(DVDOID track) const
{
    return objectOrNone(ask<DVDTrackInterface>(&DVDTrackInterface::getTrackPreConditionID, track));
}

DVDOID DVDProjectCompileSource::getStoryPreConditionID(DVDOID story) const
{
    return objectOrNone(ask<DVDStoryInterface>(&DVDStoryInterface::getStoryPreConditionID, story));
}

bool DVDProjectCompileSource::isPreConditionEnabled(DVDOID condition) const
{
    return onMainThread([condition](DVDProject& p) {
        if (isOfClass(p, condition, {eDVDPrecondition_CLASSID}))
            return MethodsFromInterfaceLayer(p).getSingleChoiceProperty(condition,
                                                                        QStringLiteral("PreconditionEnabled")) != 0;
        return isOfClass(p, condition, {kTrackClassID, kSlideShowClassID, eDVDStory_CLASSID, kMenuClassID}) &&
               DVDPreConditionInterface(p).isPreConditionEnabled(condition);
    });
}

DVDOID DVDProjectCompileSource::getPreConditionElseTarget(DVDOID condition) const
{
    return onMainThread([condition](DVDProject& p) -> DVDOID {
        if (isOfClass(p, condition, {eDVDPrecondition_CLASSID}))
            return MethodsFromInterfaceLayer(p).getUInt64Property(condition, QStringLiteral("PreconditionTarget"));
        if (!isOfClass(p, condition, {kTrackClassID, kSlideShowClassID, eDVDStory_CLASSID, kMenuClassID}))
            return 0;
        return DVDPreConditionInterface(p).getPreConditionElseTarget(condition);
    });
}

// ---- Scripts ----

QString DVDProjectCompileSource::getScriptName(DVDOID script) const
{
    return ask<DVDScriptInterface>(&DVDScriptInterface::getScriptName, script);
}

uint32_t DVDProjectCompileSource::getNumScriptCommands(DVDOID script) const
{
    return ask<DVDScriptInterface>(&DVDScriptInterface::getNumScriptCommands, script);
}

DVDOID DVDProjectCompileSource::getScriptCommandID(DVDOID script, uint32_t index) const
{
    return onMainThread([script, index](DVDProject& p) -> DVDOID {
        if (!isOfClass(p, script, {eDVDScript_CLASSID}))
            return 0;
        return objectOrNone(DVDScriptInterface(p).getScriptCommandID(script, index));
    });
}

bool DVDProjectCompileSource::getScriptCommandRecord(DVDOID command, CAbstractScriptCmd& record) const
{
    if (!m_project || !isValidOID(command))
        return false;
    // The record is filled on the main thread and copied out, so the caller's record is only
    // touched when the command was read.
    CAbstractScriptCmd read;
    const bool ok = onMainThread([&read, command](DVDProject& p) {
        return isOfClass(p, command, {eDVDScriptCommand_CLASSID}) && read.CopyFromDataObjects(p, command) == 0;
    });
    if (ok)
        record.CopyFrom(read);
    return ok;
}

// ---- Text data and web links ----

uint16_t DVDProjectCompileSource::getDiskTextDataLanguage() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskTextDataLanguage);
}

uint16_t DVDProjectCompileSource::getProjectDefaultLanguageCode() const
{
    const uint32_t code = VEZIUserPreferences().getProjectDefaultLanguageCode();
    return code ? uint16_t(code & 0xFFFFu) : DVDCompileProject::getProjectDefaultLanguageCode();
}

bool DVDProjectCompileSource::getMarkerAccessEnabled(DVDOID marker) const
{
    return isValidOID(marker) && ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerAccessEnabled, marker);
}

QString DVDProjectCompileSource::getMarkerAccessURL(DVDOID marker) const
{
    return isValidOID(marker) ? ask<DVDMarkerInterface>(&DVDMarkerInterface::getMarkerAccessURL, marker) : QString();
}

bool DVDProjectCompileSource::getTrackAccessEnabled(DVDOID track) const
{
    return isValidOID(track) && ask<DVDTrackInterface>(&DVDTrackInterface::getTrackAccessEnabled, track);
}

QString DVDProjectCompileSource::getTrackAccessURL(DVDOID track) const
{
    return isValidOID(track) ? ask<DVDTrackInterface>(&DVDTrackInterface::getTrackAccessURL, track) : QString();
}

bool DVDProjectCompileSource::getMenuAccessEnabled(DVDOID menu) const
{
    return isValidOID(menu) && ask<DVDMenuInterface>(&DVDMenuInterface::getMenuAccessEnabled, menu);
}

QString DVDProjectCompileSource::getMenuAccessURL(DVDOID menu) const
{
    return isValidOID(menu) ? ask<DVDMenuInterface>(&DVDMenuInterface::getMenuAccessURL, menu) : QString();
}
