// Transitions (of menus, buttons, tracks, slideshows and slides) and the start and end media of a
// menu transition, by id, for the inspectors, the previews, the compilers and the theme code.
//
//   DVDTransitionInterface transitions(*project);
//   const DVDOID transition = transitions.getTransitionID(menuID);
//   transitions.setTransitionDuration(transition, 2 * transitions.getDVDTimePerSecond());
//
// Every operation forwards to the DVDTransition or DVDTransitionMedia itself, which changes its
// properties by message (undoable, announced). A first id that names no transition (or medium)
// answers 0, false or none and changes nothing; an object of another class is reported as a failed
// assertion first. Asset ids are resolved without a class check. Main thread only.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QColor>
#include <QSizeF>

class DVDAsset;
class DVDTransition;
class DVDTransitionMedia;
namespace Platform {
class Image;
}

class DVDTransitionInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;
    using ImagePtr = std::shared_ptr<Platform::Image>;

    // ==== Own settings ====
    QString getTransitionTypeKey(DVDOID transition) const;
    void setTransitionTypeKey(DVDOID transition, const QString& type, bool useDefaultDuration);
    uint64_t getTransitionMode(DVDOID transition) const;
    void setTransitionMode(DVDOID transition, uint64_t mode);
    uint64_t getTransitionDuration(DVDOID transition) const;
    void setTransitionDuration(DVDOID transition, uint64_t duration);
    QVariantMap getTransitionParameters(DVDOID transition) const;
    void setTransitionParameters(DVDOID transition, const QVariantMap& parameters);
    void setTransitionParameter(DVDOID transition, const QString& key, const QVariant& object);
    DVDOID getTransitionVideoAsset(DVDOID transition) const;
    void setTransitionVideoAsset(DVDOID transition, DVDOID videoAsset);
    DVDOID getTransitionAudioAssetID(DVDOID transition) const;
    void setTransitionAudioAssetID(DVDOID transition, DVDOID asset);

    // ==== Derived values ====
    // The out-values stay untouched without a transition; null pointers are skipped.
    void getTransitionDurationBoundaries(DVDOID transition, uint64_t* min, uint64_t* max,
                                         uint64_t* defaultValue) const;
    void getValidTransitionDurationBoundaries(DVDOID transition, uint64_t* min, uint64_t* max,
                                              uint64_t* defaultValue) const;
    uint64_t getTransitionMinDuration(DVDOID transition) const;
    uint64_t getTransitionMaxDuration(DVDOID transition) const;
    uint64_t getTransitionDefaultDuration(DVDOID transition) const;
    uint64_t getEffectiveTransitionDuration(DVDOID transition) const;
    // The duration set.
    uint64_t setNormalizedTransitionDuration(DVDOID transition, bool forceDefault);
    uint64_t validate_setDurationForTransition(DVDOID transition, uint64_t duration) const;
    uint64_t getTransitionSize(DVDOID transition) const;
    uint64_t getTransitionStartTime(DVDOID transition) const;
    bool isTransitionMotion(DVDOID transition) const;
    bool isIncompleteTransition(DVDOID transition) const;
    bool isTransitionAspect16x9(DVDOID transition) const;
    bool isMenuTransition(DVDOID transition) const;
    bool isSlideTransition(DVDOID transition) const;
    bool isMatteTransition(DVDOID transition) const;
    // The asset (its id) and the stretch of it a motion transition plays; id 0 for none.
    DVDOID getTransitionMotionAsset(DVDOID transition, uint64_t* offset = nullptr, uint64_t* duration = nullptr) const;
    DVDOID getMenuTransitionStartMedia(DVDOID transition) const;
    DVDOID getMenuTransitionEndMedia(DVDOID transition) const;
    DVDOID getMasterTransitionID(DVDOID transition) const;
    // The object shown at the start or the end; offset (into a movie) is written when given.
    DVDOID getTransitionStartObjectPrimitive(DVDOID transition, uint64_t* offset) const;
    DVDOID getTransitionEndObjectPrimitive(DVDOID transition, uint64_t* offset) const;

    // ==== Actual settings (of the transition in effect, through the master) ====
    uint64_t getActualTransitionDuration(DVDOID transition) const;
    uint64_t getActualEffectiveTransitionDuration(DVDOID transition) const;
    QVariantMap getActualTransitionParameters(DVDOID transition) const;
    bool isActualTransitionMotion(DVDOID transition) const;
    DVDOID getActualTransitionMotionAsset(DVDOID transition) const;
    bool isActualTransitionActive(DVDOID transition) const;
    uint64_t getActualTransitionMode(DVDOID transition) const;
    QString getActualTransitionTypeKey(DVDOID transition) const;
    bool isActualIncompleteTransition(DVDOID transition) const;
    DVDOID getActualTransitionAudioAssetID(DVDOID transition) const;
    bool isActualTransitionAspect16x9(DVDOID transition) const;
    uint64_t getActualTransitionSize(DVDOID transition) const;

    // ==== Pictures (none without a transition) ====
    ImagePtr getTransitionStartImage(DVDOID transition, QSizeF size, bool squarePixels, bool aspectRatio,
                                     bool doFullRender) const;
    ImagePtr getTransitionEndImage(DVDOID transition, QSizeF size, bool squarePixels, bool aspectRatio,
                                   bool doFullRender) const;
    ImagePtr getTransitionStartImage(DVDOID transition, uint8_t languageIndex, QSizeF size, bool squarePixels,
                                     bool aspectRatio, bool doFullRender) const;
    ImagePtr getTransitionEndImage(DVDOID transition, uint8_t languageIndex, QSizeF size, bool squarePixels,
                                   bool aspectRatio, bool doFullRender) const;
    ImagePtr getTransitionThumbnail(DVDOID transition, uint8_t languageIndex, uint64_t at, QSizeF size,
                                    bool useCache) const;

    // ==== Utilities ====
    // The library's "Duration" "Min" seconds of the type in DVD time (truncated); 0 for a type the
    // library does not know.
    uint64_t getTransitionMinDurationForType(const QString& type) const;
    // The child "Transition" of any object; 0 when it has none.
    DVDOID getTransitionID(DVDOID oid) const;

    // ==== Transition media (the first argument is the medium's id) ====
    // The stored number, not resolved (a solid colour is 0xFFFFFF06).
    uint64_t getTransitionMediaAssetID(DVDOID media) const;
    void setTransitionMediaAssetID(DVDOID media, uint64_t assetID);
    uint64_t getTransitionMediaOffset(DVDOID media) const;
    void setTransitionMediaOffset(DVDOID media, uint64_t offset);
    uint64_t getTransitionMediaDuration(DVDOID media) const;
    void setTransitionMediaDuration(DVDOID media, uint64_t duration);
    uint32_t getTransitionMediaColorRef(DVDOID media) const; // 0x00RRGGBB
    void setTransitionMediaColorRef(DVDOID media, uint32_t color);
    QColor getTransitionMediaColor(DVDOID media) const;
    void setTransitionMediaColor(DVDOID media, const QColor& color);
    bool isTransitionMediaVideoAsset(DVDOID media) const;
    bool isTransitionMediaStillAsset(DVDOID media) const;
    bool isTransitionMediaColorAsset(DVDOID media) const;
    ImagePtr getTransitionMediaImage(DVDOID media, QSizeF size, bool squarePixels, bool aspectRatio,
                                     const DVDResolutionSpec* resolutionSpec) const;

protected:
    DVDTransition* transitionObj(DVDOID transition) const;
    DVDTransitionMedia* transitionMediaObj(DVDOID media) const;
};
