// The compiler's view of the open project, answered through the message adapter layer. The disc's
// settings, languages and title sets come from the disc adapter; what the adapter cannot answer yet
// (the contents of title sets, streams, menus' motion) answers 0, so such a project builds as one
// without titles.
#pragma once

#include "Compiler/DVDCompileProject.h"

#include <memory>

class DVDProject;

class DVDProjectCompileSource : public DVDCompileProject {
public:
    explicit DVDProjectCompileSource(std::shared_ptr<DVDProject> project);

    DVDProject* dvdProject() const override { return m_project.get(); }

    QString getDiskName() const override;
    QString getDiskProviderID() const override;
    uint64_t getDiskSize() const override;
    bool isNTSC() const override;
    uint32_t getNumDiskLanguages() const override;
    bool isDiskTextInfo() const override;
    bool isDiskAccessTextData() const override;
    uint32_t getDiskMacrovisionLevel() const override;

    uint32_t numVideoTitleSets() const override;
    DVDOID videoTitleSetAtIndex(uint32_t index) const override;
    uint32_t numVideoTitleSetTracks(DVDOID) const override { return 0; }
    uint32_t numVideoTitleSetMenus(DVDOID) const override { return 0; }
    uint32_t numVideoTitleSetScripts(DVDOID) const override { return 0; }
    DVDOID videoTitleSetTrackID(DVDOID, uint32_t) const override { return 0; }
    DVDOID videoTitleSetMenuID(DVDOID, uint32_t) const override { return 0; }

    int32_t getClassID(DVDOID oid) const override;
    QString getMenuName(DVDOID menu) const override;
    QString getTrackName(DVDOID track) const override;
    uint64_t getMenuMotionDuration(DVDOID) const override { return 0; }
    uint64_t getTrackLength(DVDOID) const override { return 0; }
    uint64_t dvdTimePerFrame(DVDOID) const override { return isNTSC() ? 900900u : 1080000u; }
    bool isHD(DVDOID) const override { return false; }
    bool isLayeredMenu(DVDOID) const override { return false; }
    uint32_t getNumMenuDVDButtons(DVDOID) const override { return 0; }
    bool isMenuRenderedInAnyLanguage(DVDOID) const override { return false; }
    bool isMenuMotion(DVDOID, uint32_t) const override { return false; }

    uint32_t getNumTrackVideoStreams(DVDOID, bool) const override { return 0; }
    uint32_t getTrackVideoStreamByUsedIndex(DVDOID, uint32_t) const override { return 0; }
    DVDOID getTrackVideoStreamID(DVDOID, uint32_t) const override { return 0; }
    uint32_t getNumStreamClips(DVDOID) const override { return 0; }
    DVDOID getStreamClipID(DVDOID, uint32_t) const override { return 0; }
    DVDOID getSlideTransitionID(DVDOID) const override { return 0; }
    uint64_t getActualEffectiveTransitionDuration(DVDOID) const override { return 0; }
    bool isActualTransitionActive(DVDOID) const override { return false; }
    DVDOID visualObjectIDFor(DVDOID) const override { return 0; }

private:
    DVDOID titleSetFolder() const;

    std::shared_ptr<DVDProject> m_project;
};
