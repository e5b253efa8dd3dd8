// The few answers every renderer, viewing transform and preview component needs about one piece of
// content, given by its object id and project: its resolution, its picture aspect ratio, how a
// wide picture shows on a 4:3 screen (QAVContentAdapter) and the size of the picture it displays
// (QAVDisplayGeometry). Both are made where needed, on the caller's stack; the project must outlive
// them.
//
// The "visual object" of a content object is the track, slideshow or menu that is it or owns it.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDStandard/DVDContentProfiles.h"

#include <cstdint>

class DVDProject;

class QAVContentAdapter {
public:
    // Picture aspect ratio codes.
    enum PictureAspectRatio : int32_t {
        kPictureAspectOther = 0, // a video asset whose attributes carry another code
        kPictureAspectSquare = 1,
        kPictureAspect4x3 = 2,
        kPictureAspect16x9 = 3,
    };

    QAVContentAdapter(uint64_t oid, DVDProject* project) : mOID(oid), mContentProject(project) {}

    // The visual object's resolution; for a video asset outside any, its own; else the disc's
    // default. None without a project or disc.
    DVDResolutionSpecPtr getResolutionSpec() const;
    int32_t getPictureAspectRatio() const;
    // 4/3 for code 2, 16/9 for code 3, 1.0 for every other code.
    double getPictureAspectRatioFloat() const;
    static double pictureAspectRatioFloat(int32_t code);
    // The visual object's display mode is letterbox, pan-and-scan or either (false without one).
    bool displayIsEither() const;
    bool displayIsPanScan() const;
    bool displayIsLetterBox() const;

private:
    uint64_t visualObject() const;
    bool displayModeIs(int32_t aspectCode) const;

    uint64_t mOID;
    DVDProject* mContentProject;
};

class QAVDisplayGeometry {
public:
    QAVDisplayGeometry(uint64_t oid, DVDProject* project) : mOID(oid), mContentProject(project) {}

    // The size of the picture the content displays, at origin (0, 0): a still picture its own
    // size, a video asset smaller than its resolution in both dimensions its own size, anything
    // else its resolution raised to the standard's full size. (0, 0, 1, 1) without a project or
    // resolution.
    QAVRect getOverlayRect() const;

private:
    uint64_t mOID;
    DVDProject* mContentProject;
};
