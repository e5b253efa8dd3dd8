#include "Compiler/DVDCompileProjectInMemory.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDThumbnailImages.h"

#include <QPainter>
#include <algorithm>

uint64_t DVDCompileProject::getUsedAssetEncodeDataLeft(int32_t* error, QString* errorFilepath) const
{
    if (error)
        *error = 0;
    if (errorFilepath)
        errorFilepath->clear();
    return 0;
}

std::unique_ptr<DVDCompileProject::TrackCheckSumSteps> DVDCompileProject::getTrackContentCheckSumSteps(DVDOID track) const
{
    class OneStep : public TrackCheckSumSteps {
    public:
        OneStep(const DVDCompileProject& project, DVDOID track) : mProject(project), mTrack(track) {}
        bool Step() override
        {
            try {
                if (!mDone)
                    mValue = mProject.getTrackContentCheckSum(mTrack);
            } catch (...) {
                mValue = 0;
            }
            mDone = true;
            return true;
        }
        uint64_t Value() const override { return mValue; }

    private:
        const DVDCompileProject& mProject;
        DVDOID mTrack;
        uint64_t mValue = 0;
        bool mDone = false;
    };
    return std::make_unique<OneStep>(*this, track);
}

std::vector<SubtitlePictureSource>
DVDCompileProject::getSubtitlePictureSources(const std::vector<SubtitleClipRange>& ranges) const
{
    std::vector<SubtitlePictureSource> sources;
    for (const SubtitleClipRange& range : ranges) {
        const uint32_t clips = getNumStreamClips(range.stream);
        for (uint32_t i = range.first; i < range.first + range.count; ++i) {
            SubtitlePictureSource& source = sources.emplace_back();
            const DVDOID clip = i < clips ? getStreamClipID(range.stream, i) : 0;
            source.prop = clip ? getClipSubtitlePropID(clip) : 0;
            if (!source.prop)
                continue;
            source.clip = clip;
            source.start = getClipStart(clip);
            source.duration = getClipDuration(clip);
            source.forced = getSubPropForcedDisplay(source.prop);
            source.fadeIn = getSubPropFadeIn(source.prop);
            source.fadeOut = getSubPropFadeOut(source.prop);
            source.colorInfo = getSubPropColorInfo(source.prop);
            source.chromaConversion = getSubPropIsChromaConversion(source.prop);
            source.scanStart = getSubPropScanStart(source.prop);
            int32_t x = 0, y = 0;
            std::shared_ptr<Platform::Image> image = getSubPropImage(source.prop, x, y);
            source.picture = [image, x, y](int32_t& xOffset, int32_t& yOffset) {
                xOffset = x;
                yOffset = y;
                return image;
            };
        }
    }
    return sources;
}

int32_t DVDCompileProject::encodeUsedAssetsWithCallback(DVDAssetProgressCallback callback, QString* errorFilepath)
{
    if (errorFilepath)
        errorFilepath->clear();
    if (callback)
        callback(eAssetProcessEncodeDone, 100.0f);
    return 0;
}

bool DVDCompileProject::parseUsedAssets(DVDAssetProgressCallback callback)
{
    if (callback)
        callback(eAssetProcessParseDone, 100.0f);
    return true;
}

std::shared_ptr<DVDResolutionSpec> DVDCompileProject::getMenuResolutionSpec(DVDOID menu) const
{
    int32_t width = 0, height = 0;
    double rate = 0;
    getMenuSpec(menu, width, height, rate);
    if (width <= 0 || height <= 0)
        return nullptr;
    return DVDResolutionSpec::initWithWidth(uint32_t(width), uint32_t(height), rate);
}

DVDOID DVDCompileProjectInMemory::add(const Object& object)
{
    const DVDOID id = m_nextID++;
    objects[id] = object;
    return id;
}

uint32_t DVDCompileProjectInMemory::addTitleSet(std::vector<DVDOID> tracks, std::vector<DVDOID> menus, uint32_t scripts)
{
    TitleSet set;
    set.id = m_nextID++;
    set.tracks = std::move(tracks);
    set.menus = std::move(menus);
    set.scripts = scripts;
    for (uint32_t i = 0; i < scripts; ++i) {
        Object script;
        script.classID = eDVDScript_CLASSID;
        script.name = QStringLiteral("Script %1").arg(i + 1);
        set.scriptIDs.push_back(add(script));
    }
    titleSets.push_back(std::move(set));
    return uint32_t(titleSets.size() - 1);
}

const DVDCompileProjectInMemory::Object* DVDCompileProjectInMemory::find(DVDOID oid, int32_t classID) const
{
    const auto it = objects.find(oid);
    if (it == objects.end() || (classID >= 0 && it->second.classID != classID))
        return nullptr;
    return &it->second;
}

const DVDCompileProjectInMemory::TitleSet* DVDCompileProjectInMemory::titleSet(DVDOID id) const
{
    for (const TitleSet& set : titleSets)
        if (set.id == id)
            return &set;
    return nullptr;
}

const DVDCompileProjectInMemory::VideoStream* DVDCompileProjectInMemory::stream(DVDOID id) const
{
    for (const auto& [oid, object] : objects) {
        for (const VideoStream& s : object.videoStreams)
            if (s.id == id)
                return &s;
        for (const VideoStream& s : object.audioStreams)
            if (s.id == id)
                return &s;
    }
    for (const auto& [track, streams] : subtitleStreams)
        for (const VideoStream& s : streams)
            if (s.id == id)
                return &s;
    return nullptr;
}

const DVDCompileProjectInMemory::Clip* DVDCompileProjectInMemory::clip(DVDOID id) const
{
    for (const auto& [oid, object] : objects)
        for (const auto* streams : {&object.videoStreams, &object.audioStreams})
            for (const VideoStream& s : *streams)
                for (const Clip& c : s.clips)
                    if (c.id == id)
                        return &c;
    return nullptr;
}

DVDOID DVDCompileProjectInMemory::videoTitleSetAtIndex(uint32_t index) const
{
    return index < titleSets.size() ? titleSets[index].id : 0;
}

uint32_t DVDCompileProjectInMemory::numVideoTitleSetTracks(DVDOID id) const
{
    const TitleSet* set = titleSet(id);
    return set ? uint32_t(set->tracks.size()) : 0;
}

uint32_t DVDCompileProjectInMemory::numVideoTitleSetMenus(DVDOID id) const
{
    const TitleSet* set = titleSet(id);
    return set ? uint32_t(set->menus.size()) : 0;
}

uint32_t DVDCompileProjectInMemory::numVideoTitleSetScripts(DVDOID id) const
{
    const TitleSet* set = titleSet(id);
    return set ? uint32_t(set->scriptIDs.size()) : 0;
}

DVDOID DVDCompileProjectInMemory::videoTitleSetTrackID(DVDOID id, uint32_t index) const
{
    const TitleSet* set = titleSet(id);
    return set && index < set->tracks.size() ? set->tracks[index] : 0;
}

DVDOID DVDCompileProjectInMemory::videoTitleSetMenuID(DVDOID id, uint32_t index) const
{
    const TitleSet* set = titleSet(id);
    return set && index < set->menus.size() ? set->menus[index] : 0;
}

int32_t DVDCompileProjectInMemory::getClassID(DVDOID oid) const
{
    const Object* o = find(oid);
    return o ? o->classID : 0;
}

QString DVDCompileProjectInMemory::getMenuName(DVDOID menu) const
{
    const Object* o = find(menu, kMenuClassID);
    return o ? o->name : QString();
}

QString DVDCompileProjectInMemory::getTrackName(DVDOID track) const
{
    const Object* o = find(track, kTrackClassID);
    return o ? o->name : QString();
}

uint64_t DVDCompileProjectInMemory::getMenuMotionDuration(DVDOID menu) const
{
    const Object* o = find(menu, kMenuClassID);
    return o ? o->duration : 0;
}

uint64_t DVDCompileProjectInMemory::getTrackLength(DVDOID track) const
{
    const Object* o = find(track, kTrackClassID);
    return o ? o->duration : 0;
}

uint64_t DVDCompileProjectInMemory::dvdTimePerFrame(DVDOID oid) const
{
    const Object* o = find(oid);
    return o ? o->timePerFrame : 0;
}

bool DVDCompileProjectInMemory::isHD(DVDOID oid) const
{
    const Object* o = find(oid);
    return o && o->hd;
}

bool DVDCompileProjectInMemory::isLayeredMenu(DVDOID menu) const
{
    const Object* o = find(menu, kMenuClassID);
    return o && o->layered;
}

uint32_t DVDCompileProjectInMemory::getNumMenuDVDButtons(DVDOID menu) const
{
    const Object* o = find(menu, kMenuClassID);
    return o ? (o->buttonIDs.empty() ? o->buttons : uint32_t(o->buttonIDs.size())) : 0;
}

bool DVDCompileProjectInMemory::isMenuRenderedInAnyLanguage(DVDOID menu) const
{
    const Object* o = find(menu, kMenuClassID);
    return o && o->renderedInAnyLanguage;
}

bool DVDCompileProjectInMemory::isMenuMotion(DVDOID menu, uint32_t) const
{
    const Object* o = find(menu, kMenuClassID);
    return o && o->motion;
}

uint32_t DVDCompileProjectInMemory::getNumTrackVideoStreams(DVDOID track, bool onlyUsed) const
{
    const Object* o = find(track, kTrackClassID);
    if (!o)
        return 0;
    uint32_t n = 0;
    for (const VideoStream& s : o->videoStreams)
        if (s.used || !onlyUsed)
            ++n;
    return n;
}

uint32_t DVDCompileProjectInMemory::getTrackVideoStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const
{
    const Object* o = find(track, kTrackClassID);
    if (!o)
        return 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < o->videoStreams.size(); ++i)
        if (o->videoStreams[i].used && used++ == usedIndex)
            return i;
    return 0;
}

DVDOID DVDCompileProjectInMemory::getTrackVideoStreamID(DVDOID track, uint32_t index) const
{
    const Object* o = find(track, kTrackClassID);
    return o && index < o->videoStreams.size() ? o->videoStreams[index].id : 0;
}

uint32_t DVDCompileProjectInMemory::getNumStreamClips(DVDOID id) const
{
    const VideoStream* s = stream(id);
    return s ? uint32_t(s->clips.size()) : 0;
}

DVDOID DVDCompileProjectInMemory::getStreamClipID(DVDOID id, uint32_t index) const
{
    const VideoStream* s = stream(id);
    return s && index < s->clips.size() ? s->clips[index].id : 0;
}

DVDOID DVDCompileProjectInMemory::getSlideTransitionID(DVDOID id) const
{
    const Clip* c = clip(id);
    return c ? c->slideTransition : 0;
}

uint64_t DVDCompileProjectInMemory::getActualEffectiveTransitionDuration(DVDOID transition) const
{
    const Object* o = find(transition);
    return o ? o->duration : 0;
}

bool DVDCompileProjectInMemory::isActualTransitionActive(DVDOID transition) const
{
    const Object* o = find(transition);
    return o && o->transitionActive;
}

DVDOID DVDCompileProjectInMemory::visualObjectIDFor(DVDOID transition) const
{
    const Object* o = find(transition);
    return o ? o->visualObject : 0;
}

// ---- Navigation ----

DVDCompileProjectInMemory::Object* DVDCompileProjectInMemory::object(DVDOID oid)
{
    const auto it = objects.find(oid);
    return it == objects.end() ? nullptr : &it->second;
}

DVDOID DVDCompileProjectInMemory::addLanguage(const QString& name, uint16_t code)
{
    Object language;
    language.classID = eDVDLanguage_CLASSID;
    language.name = name;
    language.languageCode = code;
    languageIDs.push_back(add(language));
    languages = uint32_t(languageIDs.size());
    return languageIDs.back();
}

DVDOID DVDCompileProjectInMemory::field(DVDOID oid, DVDOID Object::*member) const
{
    const Object* o = find(oid);
    return o ? o->*member : 0;
}

std::vector<DVDOID> DVDCompileProjectInMemory::diskMenus() const
{
    std::vector<DVDOID> out;
    for (const TitleSet& set : titleSets)
        out.insert(out.end(), set.menus.begin(), set.menus.end());
    return out;
}

std::vector<DVDOID> DVDCompileProjectInMemory::diskScripts() const
{
    std::vector<DVDOID> out;
    for (const TitleSet& set : titleSets)
        out.insert(out.end(), set.scriptIDs.begin(), set.scriptIDs.end());
    return out;
}

std::vector<DVDOID> DVDCompileProjectInMemory::diskTracks() const
{
    std::vector<DVDOID> out;
    for (const TitleSet& set : titleSets)
        out.insert(out.end(), set.tracks.begin(), set.tracks.end());
    return out;
}

static DVDOID at(const std::vector<DVDOID>& list, uint32_t index)
{
    return index < list.size() ? list[index] : 0;
}

static int32_t indexOf(const std::vector<DVDOID>& list, DVDOID oid)
{
    const auto it = std::find(list.begin(), list.end(), oid);
    return oid == 0 || it == list.end() ? -1 : int32_t(it - list.begin());
}

DVDOID DVDCompileProjectInMemory::getDiskMenuID(uint32_t index) const { return at(diskMenus(), index); }
DVDOID DVDCompileProjectInMemory::getDiskScriptID(uint32_t index) const { return at(diskScripts(), index); }
int32_t DVDCompileProjectInMemory::getDiskMenuIndex(DVDOID menu) const { return indexOf(diskMenus(), menu); }
int32_t DVDCompileProjectInMemory::getDiskScriptIndex(DVDOID script) const { return indexOf(diskScripts(), script); }
DVDOID DVDCompileProjectInMemory::getDiskGlobalTrackID(uint32_t index) const { return at(diskTracks(), index); }

// Languages without objects get stand-in ids whose codes differ.
static constexpr DVDOID kStandInLanguage = 0x00000000FFFE0000ull;

DVDOID DVDCompileProjectInMemory::getDiskLanguageID(uint32_t index) const
{
    if (languageIDs.empty())
        return index < getNumDiskLanguages() ? kStandInLanguage + index : 0;
    return at(languageIDs, index);
}

uint16_t DVDCompileProjectInMemory::getLanguageCode(DVDOID language) const
{
    if ((language & ~DVDOID(0xFFFF)) == kStandInLanguage)
        return uint16_t(language);
    const Object* o = find(language, eDVDLanguage_CLASSID);
    return o ? o->languageCode : 0;
}

QString DVDCompileProjectInMemory::getLanguageName(DVDOID language) const
{
    const Object* o = find(language, eDVDLanguage_CLASSID);
    return o ? o->name : QString();
}

const DVDCompileProjectInMemory::Object* DVDCompileProjectInMemory::ownerOf(DVDOID child,
                                                                          std::vector<DVDOID> Object::*list,
                                                                          DVDOID* ownerID) const
{
    for (const auto& [oid, o] : objects)
        if (std::find((o.*list).begin(), (o.*list).end(), child) != (o.*list).end()) {
            if (ownerID)
                *ownerID = oid;
            return &o;
        }
    return nullptr;
}

DVDObjectLocatorPtr DVDCompileProjectInMemory::locateObject(DVDOID oid) const
{
    DVDObjectLocatorPtr locator = DVDObjectLocator::create();
    if (oid == kStopTarget) {
        locator->setType(DVDObjectLocator::kStop);
        return locator;
    }
    if (oid == kResumeTarget) {
        locator->setType(DVDObjectLocator::kReturn);
        return locator;
    }
    const Object* o = find(oid);
    if (!o)
        return locator;
    switch (o->classID) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: {
        const std::vector<DVDOID> chapters = getTrackChapterMarkerArray(oid);
        if (chapters.empty())
            return locator;
        return locateObject(chapters.front());
    }
    case eDVDMarker_CLASSID: {
        DVDOID track = 0;
        if (!ownerOf(oid, &Object::markers, &track))
            return locator;
        // A marker that starts no chapter is reached at the chapter it lies in.
        int32_t chapter = -1;
        for (const DVDOID m : getTrackMarkerArray(track)) {
            if (isMarkerChapter(m))
                ++chapter;
            if (m == oid)
                break;
        }
        locator->setType(DVDObjectLocator::kChapter);
        locator->setTitleIndex(uint32_t(indexOf(diskTracks(), track)));
        locator->setChapterIndex(uint32_t(std::max(chapter, 0)));
        return locator;
    }
    case eDVDStory_CLASSID:
        if (o->entries.empty())
            return locator;
        return locateObject(o->entries.front());
    case eDVDStoryEntry_CLASSID: {
        DVDOID story = 0, track = 0;
        const Object* s = ownerOf(oid, &Object::entries, &story);
        if (!s || !ownerOf(story, &Object::stories, &track))
            return locator;
        locator->setType(DVDObjectLocator::kStoryEntry);
        locator->setTitleIndex(uint32_t(indexOf(diskTracks(), track)));
        locator->setStoryIndex(uint32_t(indexOf(find(track)->stories, story)));
        locator->setChapterIndex(uint32_t(indexOf(s->entries, oid)));
        return locator;
    }
    case eDVDScript_CLASSID:
        locator->setType(DVDObjectLocator::kScript);
        locator->setScriptIndex(uint32_t(getDiskScriptIndex(oid)));
        return locator;
    case kMenuClassID:
        locator->setType(DVDObjectLocator::kMenu);
        locator->setMenuIndex(uint32_t(getDiskMenuIndex(oid)));
        return locator;
    case eDVDButton_CLASSID: {
        DVDOID menu = 0;
        const Object* m = ownerOf(oid, &Object::buttonIDs, &menu);
        if (!m || m->classID != kMenuClassID)
            return locator;
        locator->setType(DVDObjectLocator::kButton);
        locator->setMenuIndex(uint32_t(getDiskMenuIndex(menu)));
        locator->setButtonIndex(uint32_t(indexOf(m->buttonIDs, oid)));
        return locator;
    }
    default: return locator;
    }
}

DVDOID DVDCompileProjectInMemory::videoTitleSetScriptID(DVDOID id, uint32_t index) const
{
    const TitleSet* set = titleSet(id);
    return set ? at(set->scriptIDs, index) : 0;
}

uint32_t DVDCompileProjectInMemory::videoTitleSetMenuAspectRatio(DVDOID id) const
{
    const TitleSet* set = titleSet(id);
    return set ? set->menuAspectRatio : 0;
}

uint32_t DVDCompileProjectInMemory::getMenuTitleSetID(DVDOID menu) const
{
    for (uint32_t i = 0; i < titleSets.size(); ++i)
        if (indexOf(titleSets[i].menus, menu) >= 0)
            return i;
    return 0;
}

uint32_t DVDCompileProjectInMemory::getScriptTitleSetID(DVDOID script) const
{
    for (uint32_t i = 0; i < titleSets.size(); ++i)
        if (indexOf(titleSets[i].scriptIDs, script) >= 0)
            return i;
    return 0;
}

bool DVDCompileProjectInMemory::isItemCompatibleWithVideoTitleSet(DVDOID item, DVDOID) const
{
    const Object* o = find(item);
    return !o || o->compatible;
}

uint64_t DVDCompileProjectInMemory::getPrimaryStreamLength(DVDOID track) const
{
    const Object* o = find(track, kTrackClassID);
    return o ? (o->primaryLength ? o->primaryLength : o->duration) : 0;
}

bool DVDCompileProjectInMemory::isMixedAngle(DVDOID track) const
{
    const Object* o = find(track, kTrackClassID);
    return o && o->mixedAngle;
}

uint32_t DVDCompileProjectInMemory::CheckTrackAngleIntegrity(DVDOID track) const
{
    const Object* o = find(track, kTrackClassID);
    return o ? o->angleIntegrity : 0;
}

uint32_t DVDCompileProjectInMemory::getNumTrackAudioStreams(DVDOID track, bool onlyUsed) const
{
    const Object* o = find(track, kTrackClassID);
    if (!o)
        return 0;
    return uint32_t(std::count_if(o->audioStreams.begin(), o->audioStreams.end(),
                                  [&](const VideoStream& s) { return s.used || !onlyUsed; }));
}

uint32_t DVDCompileProjectInMemory::getTrackAudioStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const
{
    const Object* o = find(track, kTrackClassID);
    uint32_t used = 0;
    for (uint32_t i = 0; o && i < o->audioStreams.size(); ++i)
        if (o->audioStreams[i].used && used++ == usedIndex)
            return i;
    return 0;
}

DVDOID DVDCompileProjectInMemory::getTrackAudioStreamID(DVDOID track, uint32_t index) const
{
    const Object* o = find(track, kTrackClassID);
    return o && index < o->audioStreams.size() ? o->audioStreams[index].id : 0;
}

DVDOID DVDCompileProjectInMemory::getClipAssetID(DVDOID id) const
{
    const Clip* c = clip(id);
    if (!c || c->missingAsset)
        return 0;
    return c->asset ? c->asset : c->id;
}

int32_t DVDCompileProjectInMemory::getAssetFormat(DVDOID asset) const
{
    const Object* o = find(asset);
    return o ? o->assetFormat : 0;
}

uint64_t DVDCompileProjectInMemory::getStreamGOPAdjustedSCR(DVDOID streamID, uint64_t time, bool, bool) const
{
    for (const auto& [oid, o] : objects)
        for (const VideoStream& s : o.videoStreams)
            if (s.id == streamID)
                return o.gopLength ? time / o.gopLength * o.gopLength : time;
    return time;
}

std::vector<DVDOID> DVDCompileProjectInMemory::getTrackMarkerArray(DVDOID track) const
{
    const Object* o = find(track);
    return o ? o->markers : std::vector<DVDOID>{};
}

std::vector<DVDOID> DVDCompileProjectInMemory::getTrackChapterMarkerArray(DVDOID track) const
{
    std::vector<DVDOID> out;
    for (const DVDOID m : getTrackMarkerArray(track))
        if (isMarkerChapter(m))
            out.push_back(m);
    return out;
}

std::vector<DVDOID> DVDCompileProjectInMemory::getTrackCellMarkerArray(DVDOID track) const
{
    std::vector<DVDOID> out;
    for (const DVDOID m : getTrackMarkerArray(track))
        if (isMarkerCell(m))
            out.push_back(m);
    return out;
}

uint64_t DVDCompileProjectInMemory::getTrackMarkerLength(DVDOID track, uint32_t index) const
{
    const std::vector<DVDOID> markers = getTrackMarkerArray(track);
    if (index >= markers.size())
        return 0;
    const uint64_t end = index + 1 < markers.size() ? getMarkerPos(markers[index + 1]) : getTrackLength(track);
    const uint64_t pos = getMarkerPos(markers[index]);
    return end > pos ? end - pos : 0;
}

DVDOID DVDCompileProjectInMemory::getTrackChapterID(DVDOID track, uint32_t index) const
{
    return at(getTrackChapterMarkerArray(track), index);
}

int32_t DVDCompileProjectInMemory::getTrackChapterIndex(DVDOID track, DVDOID marker) const
{
    return indexOf(getTrackChapterMarkerArray(track), marker);
}

bool DVDCompileProjectInMemory::isMarkerCell(DVDOID marker) const
{
    const Object* o = find(marker, eDVDMarker_CLASSID);
    return o && o->cell;
}

bool DVDCompileProjectInMemory::isMarkerChapter(DVDOID marker) const
{
    const Object* o = find(marker, eDVDMarker_CLASSID);
    return o && o->chapter;
}

bool DVDCompileProjectInMemory::isMarkerButtonHighlight(DVDOID marker) const
{
    const Object* o = find(marker, eDVDMarker_CLASSID);
    return o && !o->buttonIDs.empty();
}

uint64_t DVDCompileProjectInMemory::getMarkerPos(DVDOID marker) const
{
    const Object* o = find(marker, eDVDMarker_CLASSID);
    return o ? o->pos : 0;
}

QString DVDCompileProjectInMemory::getMarkerName(DVDOID marker) const
{
    const Object* o = find(marker, eDVDMarker_CLASSID);
    return o ? o->name : QString();
}

uint32_t DVDCompileProjectInMemory::getNumMarkerButtons(DVDOID marker) const
{
    const Object* o = find(marker, eDVDMarker_CLASSID);
    return o ? uint32_t(o->buttonIDs.size()) : 0;
}

DVDOID DVDCompileProjectInMemory::getMarkerButtonID(DVDOID marker, uint32_t index) const
{
    const Object* o = find(marker, eDVDMarker_CLASSID);
    return o ? at(o->buttonIDs, index) : 0;
}

void DVDCompileProjectInMemory::setMarkerPos(DVDOID marker, uint64_t pos)
{
    if (Object* o = object(marker))
        o->pos = pos;
}

void DVDCompileProjectInMemory::deleteTrackMarker(DVDOID track, DVDOID marker)
{
    if (Object* o = object(track))
        o->markers.erase(std::remove(o->markers.begin(), o->markers.end(), marker), o->markers.end());
}

uint32_t DVDCompileProjectInMemory::getNumTrackStories(DVDOID track) const
{
    const Object* o = find(track);
    return o ? uint32_t(o->stories.size()) : 0;
}

DVDOID DVDCompileProjectInMemory::getTrackStoryID(DVDOID track, uint32_t index) const
{
    const Object* o = find(track);
    return o ? at(o->stories, index) : 0;
}

QString DVDCompileProjectInMemory::getStoryName(DVDOID story) const
{
    const Object* o = find(story, eDVDStory_CLASSID);
    return o ? o->name : QString();
}

uint32_t DVDCompileProjectInMemory::getNumStoryEntries(DVDOID story) const
{
    const Object* o = find(story, eDVDStory_CLASSID);
    return o ? uint32_t(o->entries.size()) : 0;
}

DVDOID DVDCompileProjectInMemory::getStoryEntryID(DVDOID story, uint32_t index) const
{
    const Object* o = find(story, eDVDStory_CLASSID);
    return o ? at(o->entries, index) : 0;
}

int32_t DVDCompileProjectInMemory::getMenuPlaybackEndState(DVDOID menu) const
{
    const Object* o = find(menu, kMenuClassID);
    return o ? o->playbackEndState : 0;
}

DVDOID DVDCompileProjectInMemory::getMenuDVDButtonID(DVDOID menu, uint32_t index) const
{
    const Object* o = find(menu, kMenuClassID);
    return o ? at(o->buttonIDs, index) : 0;
}

DVDStreamSettingWord DVDCompileProjectInMemory::getButtonSystemSetting(DVDOID button) const
{
    const Object* o = find(button, eDVDButton_CLASSID);
    return o ? o->systemSetting : DVDStreamSettingWord();
}

QString DVDCompileProjectInMemory::getScriptName(DVDOID script) const
{
    const Object* o = find(script, eDVDScript_CLASSID);
    return o ? o->name : QString();
}

uint32_t DVDCompileProjectInMemory::getNumScriptCommands(DVDOID script) const
{
    const Object* o = find(script, eDVDScript_CLASSID);
    return o ? o->scriptCommands : 0;
}

bool DVDCompileProjectInMemory::isPreConditionEnabled(DVDOID condition) const
{
    const Object* o = find(condition);
    return o && o->conditionEnabled;
}

// ---- Script commands ----

DVDOID DVDCompileProjectInMemory::addScriptCommand(DVDOID script, const CAbstractScriptCmd& record)
{
    Object command;
    command.classID = eDVDScriptCommand_CLASSID;
    const DVDOID id = add(command);
    scriptCommandIDs[script].push_back(id);
    scriptCommandRecords[id] = record;
    if (Object* o = object(script))
        o->scriptCommands = uint32_t(scriptCommandIDs[script].size());
    return id;
}

DVDOID DVDCompileProjectInMemory::getScriptCommandID(DVDOID script, uint32_t index) const
{
    const auto it = scriptCommandIDs.find(script);
    return it != scriptCommandIDs.end() && index < it->second.size() ? it->second[index] : 0;
}

bool DVDCompileProjectInMemory::getScriptCommandRecord(DVDOID command, CAbstractScriptCmd& record) const
{
    const auto it = scriptCommandRecords.find(command);
    if (it == scriptCommandRecords.end())
        return false;
    record.CopyFrom(it->second);
    return true;
}

// ---- Subtitles ----

DVDOID DVDCompileProjectInMemory::addSubtitleStream(DVDOID track)
{
    VideoStream s;
    s.id = m_nextID++;
    subtitleStreams[track].push_back(s);
    return s.id;
}

DVDOID DVDCompileProjectInMemory::addSubtitleClip(DVDOID track, uint32_t streamIndex, uint64_t start,
                                                  uint64_t duration, const SubtitleProp& prop)
{
    std::vector<VideoStream>& streams = subtitleStreams[track];
    while (streams.size() <= streamIndex)
        addSubtitleStream(track);
    Clip c;
    c.id = m_nextID++;
    const DVDOID propID = m_nextID++;
    streams[streamIndex].clips.push_back(c);
    subtitleProps[propID] = prop;
    clipPlaces[c.id] = ClipPlace{start, duration, propID};
    return propID;
}

uint32_t DVDCompileProjectInMemory::getNumTrackSubtitleStreams(DVDOID track, bool onlyUsed) const
{
    const auto it = subtitleStreams.find(track);
    if (it == subtitleStreams.end())
        return 0;
    uint32_t n = 0;
    for (const VideoStream& s : it->second)
        n += !onlyUsed || !s.clips.empty();
    return n;
}

DVDOID DVDCompileProjectInMemory::getTrackSubtitleStreamID(DVDOID track, uint32_t index) const
{
    const auto it = subtitleStreams.find(track);
    return it != subtitleStreams.end() && index < it->second.size() ? it->second[index].id : 0;
}

uint64_t DVDCompileProjectInMemory::getClipStart(DVDOID clip) const
{
    const auto it = clipPlaces.find(clip);
    return it != clipPlaces.end() ? it->second.start : 0;
}

uint64_t DVDCompileProjectInMemory::getClipDuration(DVDOID clip) const
{
    const auto it = clipPlaces.find(clip);
    return it != clipPlaces.end() ? it->second.duration : 0;
}

DVDOID DVDCompileProjectInMemory::getClipSubtitlePropID(DVDOID clip) const
{
    const auto it = clipPlaces.find(clip);
    return it != clipPlaces.end() ? it->second.subtitleProp : 0;
}

const DVDCompileProjectInMemory::SubtitleProp* DVDCompileProjectInMemory::subtitleProp(DVDOID prop) const
{
    const auto it = subtitleProps.find(prop);
    return it != subtitleProps.end() ? &it->second : nullptr;
}

bool DVDCompileProjectInMemory::getSubPropForcedDisplay(DVDOID prop) const
{
    const SubtitleProp* p = subtitleProp(prop);
    return p && p->forced;
}

uint32_t DVDCompileProjectInMemory::getSubPropFadeIn(DVDOID prop) const
{
    const SubtitleProp* p = subtitleProp(prop);
    return p ? p->fadeIn : 0;
}

uint32_t DVDCompileProjectInMemory::getSubPropFadeOut(DVDOID prop) const
{
    const SubtitleProp* p = subtitleProp(prop);
    return p ? p->fadeOut : 0;
}

std::shared_ptr<Platform::Image> DVDCompileProjectInMemory::getSubPropImage(DVDOID prop, int32_t& xOffset,
                                                                          int32_t& yOffset) const
{
    const SubtitleProp* p = subtitleProp(prop);
    xOffset = p ? p->xOffset : 0;
    yOffset = p ? p->yOffset : 0;
    return p ? p->image : nullptr;
}

bool DVDCompileProjectInMemory::getSubPropIsChromaConversion(DVDOID prop) const
{
    const SubtitleProp* p = subtitleProp(prop);
    return p && p->chromaConversion;
}

uint32_t DVDCompileProjectInMemory::getSubPropScanStart(DVDOID prop) const
{
    const SubtitleProp* p = subtitleProp(prop);
    return p ? p->scanStart : 0;
}

uint32_t DVDCompileProjectInMemory::getSubPropColorInfo(DVDOID prop) const
{
    const SubtitleProp* p = subtitleProp(prop);
    return p ? p->colorInfo : 0;
}

uint64_t DVDCompileProjectInMemory::getMarkerStillTime(DVDOID marker) const
{
    const auto it = markerStillTimes.find(marker);
    return it != markerStillTimes.end() ? it->second : 0;
}

// ---- Title program chains ----

const DVDCompileProjectInMemory::TitleFacts& DVDCompileProjectInMemory::titleFact(DVDOID oid) const
{
    static const TitleFacts none;
    const auto it = titleFacts.find(oid);
    return it != titleFacts.end() ? it->second : none;
}

uint32_t DVDCompileProjectInMemory::getPaletteColor(DVDOID palette, uint32_t index) const
{
    const auto it = paletteColors.find(palette);
    return it != paletteColors.end() && index < it->second.size() ? it->second[index] : 0;
}

std::shared_ptr<DVDMenuSpec> DVDCompileProjectInMemory::videoTitleSetMenuSpec(DVDOID titleSet) const
{
    const auto it = titleSetMenuSpecs.find(titleSet);
    return it != titleSetMenuSpecs.end() ? it->second : nullptr;
}

// ---- Jacket picture ----

std::shared_ptr<Platform::Image> DVDCompileProjectInMemory::getPictureAssetScaleImage(DVDOID picture, int32_t width,
                                                                                      int32_t height,
                                                                                      uint32_t background, bool,
                                                                                      bool) const
{
    const auto it = pictures.find(picture);
    if (it == pictures.end() || it->second.isNull() || width <= 0 || height <= 0)
        return nullptr;
    QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(QColor::fromRgba(background));
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), it->second);
    }
    return DVDThumbnailImages::fromQImage(scaled);
}

// ---- Buttons over a track's video ----

namespace {

template <typename Map>
const typename Map::mapped_type* findIn(const Map& map, DVDOID oid)
{
    const auto it = map.find(oid);
    return it != map.end() ? &it->second : nullptr;
}

} // namespace

DVDOID DVDCompileProjectInMemory::getMarkerHighlightInfoID(DVDOID marker) const
{
    const MarkerHighlight* h = findIn(markerHighlights, marker);
    return h ? h->info : 0;
}

bool DVDCompileProjectInMemory::getHighlightColorSet(DVDOID info, uint32_t set, uint8_t* bytes) const
{
    if (info == 0 || set > 2 || !bytes)
        return false;
    for (const auto& [marker, h] : markerHighlights)
        if (h.info == info) {
            std::copy(h.colorSets[set], h.colorSets[set] + 8, bytes);
            return true;
        }
    return false;
}

uint8_t DVDCompileProjectInMemory::getMarkerButtonOffset(DVDOID marker) const
{
    const MarkerHighlight* h = findIn(markerHighlights, marker);
    return h ? h->buttonOffset : 0;
}

int8_t DVDCompileProjectInMemory::getMarkerNumPadEnabledButtons(DVDOID marker) const
{
    const MarkerHighlight* h = findIn(markerHighlights, marker);
    return h ? h->numPadButtons : -1;
}

DVDOID DVDCompileProjectInMemory::getMarkerDefaultButton(DVDOID marker) const
{
    const MarkerHighlight* h = findIn(markerHighlights, marker);
    return h ? h->defaultButton : 0;
}

bool DVDCompileProjectInMemory::getButtonBounds(DVDOID button, double* bounds) const
{
    const MovieButton* b = findIn(movieButtons, button);
    if (!b || !bounds)
        return false;
    std::copy(b->bounds, b->bounds + 4, bounds);
    return true;
}

bool DVDCompileProjectInMemory::isButtonInvisible(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b && b->invisible;
}

uint32_t DVDCompileProjectInMemory::getButtonGroup(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b ? b->group : 0;
}

bool DVDCompileProjectInMemory::isButtonAutoAction(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b && b->autoAction;
}

int32_t DVDCompileProjectInMemory::getButtonLayoutID(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b ? b->layoutID : -1;
}

DVDOID DVDCompileProjectInMemory::getButtonUp(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b ? b->up : 0;
}

DVDOID DVDCompileProjectInMemory::getButtonDown(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b ? b->down : 0;
}

DVDOID DVDCompileProjectInMemory::getButtonLeft(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b ? b->left : 0;
}

DVDOID DVDCompileProjectInMemory::getButtonRight(DVDOID button) const
{
    const MovieButton* b = findIn(movieButtons, button);
    return b ? b->right : 0;
}
