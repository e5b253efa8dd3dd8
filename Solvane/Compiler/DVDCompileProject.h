// What the DVD-Video compiler reads of a project: the adapter-layer questions it asks, gathered in
// one interface so that a build can run over the open project (DVDProjectCompileSource) or over a
// project held in memory (DVDCompileProjectInMemory, used by the command-line builder and the
// tests). Object ids, DVD times (27 MHz units) and language indexes as in the adapter layer; a
// question about an id that names no object of the right kind answers 0, false or empty.
//
// Reads may come from the build thread; the answers must not change while a build runs.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <cstdint>

class DVDProject;

// Progress of the project's encode and parse loops: state 0 encoding, 1 encoding done, 2 parsing,
// 3 parsing done; a nonzero answer asks the loop to stop.
enum _EAssetProcessState : int32_t {
    eAssetProcessEncoding = 0,
    eAssetProcessEncodeDone = 1,
    eAssetProcessParsing = 2,
    eAssetProcessParseDone = 3,
};
using DVDAssetProgressCallback = int16_t (*)(_EAssetProcessState state, float percent);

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
};
