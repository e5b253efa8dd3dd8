#include "Compiler/DVDCompileProjectInMemory.h"

uint64_t DVDCompileProject::getUsedAssetEncodeDataLeft(int32_t* error, QString* errorFilepath) const
{
    if (error)
        *error = 0;
    if (errorFilepath)
        errorFilepath->clear();
    return 0;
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
    for (const auto& [oid, object] : objects)
        for (const VideoStream& s : object.videoStreams)
            if (s.id == id)
                return &s;
    return nullptr;
}

const DVDCompileProjectInMemory::Clip* DVDCompileProjectInMemory::clip(DVDOID id) const
{
    for (const auto& [oid, object] : objects)
        for (const VideoStream& s : object.videoStreams)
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
    return set ? set->scripts : 0;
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
    return o ? o->buttons : 0;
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
