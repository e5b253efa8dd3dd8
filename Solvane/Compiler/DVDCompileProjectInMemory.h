// A project held in memory for the compiler: the disc settings, title sets with their tracks and
// menus, and the few object facts the build reads. The command-line builder builds such a project
// from its arguments; tests describe their fixtures with it.
#pragma once

#include "Compiler/DVDCompileProject.h"

#include <map>
#include <vector>

class DVDCompileProjectInMemory : public DVDCompileProject {
public:
    struct Clip {
        DVDOID id = 0;
        DVDOID slideTransition = 0; // 0: none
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
    };
    struct TitleSet {
        DVDOID id = 0;
        std::vector<DVDOID> tracks;
        std::vector<DVDOID> menus;
        uint32_t scripts = 0;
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
    // Adds a title set (and answers its index).
    uint32_t addTitleSet(std::vector<DVDOID> tracks = {}, std::vector<DVDOID> menus = {}, uint32_t scripts = 0);

    QString getDiskName() const override { return diskName; }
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

private:
    const Object* find(DVDOID oid, int32_t classID = -1) const;
    const TitleSet* titleSet(DVDOID id) const;
    const VideoStream* stream(DVDOID id) const;
    const Clip* clip(DVDOID id) const;

    DVDOID m_nextID = 0x0001000100000100ull; // project 1, group 1
};
