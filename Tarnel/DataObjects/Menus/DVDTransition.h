// A transition: the short animation a disc plays when it leaves a menu (towards the activated
// button's target or the timeout target) or passes from one slide or clip to the next. The object
// holds which transition of the library it is (its parameter dictionary, a copy of the library's
// info with "InternalName" and "Duration" {"Min", "Max", "Default"} in seconds) and how long it
// lasts ("TransitionDuration", 27 MHz). Whether it plays, and how, is its owner's "TransitionMode".
//
// Owners hold it as their child "Transition": menus and buttons a DVDMenuTransition, tracks,
// slideshows and video clips a DVDSlideTransition (DVDMenuTransition.h). A button "Same as Menu" and
// a clip "Same as Track/Slideshow" follow their owner's transition (getMaster). Reads and writes
// of the interface layer go through the project's adapter by id and persistent name, so every
// change is one undoable, notified message.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/Tarnelobject.h"

#include <QSizeF>
#include <QVariantMap>

class DVDAsset;
class DVDChoiceList;
class DVDTransitionMedia;
namespace Platform {
class Image;
}

class DVDTransition : public Tarnelobject {
public:
    // Values of an owner's "TransitionMode"; the high 32 bits are 0.
    static constexpr uint64_t kModeOff = 0;
    static constexpr uint64_t kModeStill = 0xFFFFFF0Bull;
    static constexpr uint64_t kModeVideo = 0xFFFFFF0Aull;
    static constexpr uint64_t kModeSameAsParent = 0xFFFFFF08ull;
    // "TransitionMediaID" of a solid colour.
    static constexpr uint64_t kSolidColorMedia = 0xFFFFFF06ull;

    static constexpr int32_t kTypeNr = 535;
    static constexpr int32_t kDurationNr = 536;
    static constexpr int32_t kParametersNr = 537;
    static constexpr int32_t kModeNr = 544;
    // A motion transition plays at most this many seconds of its movie.
    static constexpr uint64_t kMaxMotionSeconds = 30;

    // Adds the owner's "TransitionMode" (a choice over the mode list listNr, starting at mode) and
    // its child "Transition" of the given class (DVDMenuTransition or DVDSlideTransition). Owners
    // call it from their initialiser while broadcasting is off. None when the child was not made.
    template <typename T>
    static T* addTransitionTo(Tarnelobject& owner, int32_t listNr, uint64_t mode);

    static std::shared_ptr<DVDTransition> createTransition(DVDProject* project, const QString& name,
                                                           Tarnelobject* parent);
    // Properties "TransitionType", "TransitionParameters" (the library's info of the preferred default
    // type) and "TransitionDuration" (the preferred default duration in whole frames).
    virtual bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDTransitionBase_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDTransition"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // ---- Direct operations ----
    // Mode neither off nor "same as".
    bool isActive() const;
    // The library knows the parameter dictionary's "InternalName".
    bool typeIsValid() const;
    // An active transition whose type the library no longer has records "TransitionMissing" and
    // falls back to the default type (its duration stays).
    void fixInvalidTransition();
    void setToDefault();
    void setTransitionParameterDictionary(const QVariantMap& parameters);
    // "TransitionDuration" read directly; 0 without it.
    uint64_t getDuration() const;
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    // 0 while the project loads or imports, else getSizeForInterface.
    void recalcSize_recalcParent(bool recalcParent) override;
    // The resolution of the track, slideshow or menu that shows the transition; none without one.
    DVDResolutionSpecPtr _resolutionSpec() const;

    // ---- Interface layer ----
    uint64_t getMode() const;
    void setMode(uint64_t mode);
    bool isMenu() const;
    bool isSlide() const;
    // The transition whose settings apply: the menu's for a button "Same as Menu", the track's or
    // slideshow's for a clip "Same as …", else this one.
    DVDTransition* getMaster() const;
    uint64_t getActualMode() const;
    bool isActualActive() const;
    uint64_t getActualDuration() const;
    QVariantMap getActualParameters() const;
    QString getActualTypeKey() const;
    DVDAsset* getActualAudioAsset() const;
    bool isActualMotion() const;
    bool isActualIncomplete() const;
    bool isActualAspect16x9() const;
    uint64_t getActualSize() const;
    uint64_t getActualEffectiveDuration() const;

    QVariantMap getParameters() const;
    void setParameters(const QVariantMap& parameters);
    void setParameterWithKey(const QString& key, const QVariant& value);
    QString getTypeKey() const;
    void setTypeKey(const QString& key, bool useDefaultDuration);

    // The library's bounds (1 s, 10 s, default 1 s without "Duration"); null pointers are skipped.
    void getDurationBoundaries(uint64_t* minimum, uint64_t* maximum, uint64_t* defaultValue) const;
    // The same, limited by the room the owning clip or track leaves.
    void getValidDurationBoundaries(uint64_t* minimum, uint64_t* maximum, uint64_t* defaultValue) const;
    void _determineTransitionDuration(uint64_t* minimum, uint64_t* maximum, uint64_t clipDuration) const;
    uint64_t getMinDuration() const;
    uint64_t getMaxDuration() const;
    uint64_t getDefaultDuration() const;

    uint64_t getDurationForInterface() const;
    void setDurationForInterface(uint64_t duration);
    // The value raised to the minimum, then lowered to the maximum (the maximum wins).
    uint64_t validate_setDurationFor(uint64_t duration) const;
    // Brings the stored duration within the valid bounds (or to the default with force); answers it.
    uint64_t setNormalizedDurationWithForceDefault(bool force);
    uint64_t getEffectiveDuration() const;
    // Slide transitions: where in the clip the transition starts (it ends with its clip).
    uint64_t getStartTime() const;
    // Bytes of the transition's video: 6 Mbit/s SD, 20 Mbit/s HD over the effective duration.
    uint64_t getSizeForInterface() const;

    bool isMotion() const;
    bool isIncomplete() const;
    // The stretch of the video asset a motion transition plays (the first 30 s at most). The
    // virtual asset over it is made by whoever reads it; asset none when not a motion transition.
    struct MotionStretch {
        DVDAsset* asset = nullptr;
        uint64_t offset = 0;
        uint64_t duration = 0;
    };
    MotionStretch getMotionAsset() const;
    bool isMatte() const;
    DVDAsset* getVideoAsset() const;
    DVDAsset* getAudioAsset() const;
    void setVideoAsset(const DVDAsset* asset);
    void setAudioAsset(const DVDAsset* asset);
    DVDTransitionMedia* getMenuStartMedia() const;
    DVDTransitionMedia* getMenuEndMedia() const;
    bool isAspect16x9() const;

    // ---- Previews (DVDTransitionPreview.cpp) ----
    using ImagePtr = std::shared_ptr<Platform::Image>;
    ImagePtr getStartImage(QSizeF size, bool squarePixels, bool aspectRatio, bool doFullRender) const;
    ImagePtr getEndImage(QSizeF size, bool squarePixels, bool aspectRatio, bool doFullRender) const;
    ImagePtr getStartImageWithLanguageIndex(uint8_t language, QSizeF size, bool squarePixels, bool aspectRatio,
                                            bool doFullRender) const;
    ImagePtr getEndImageWithLanguageIndex(uint8_t language, QSizeF size, bool squarePixels, bool aspectRatio,
                                          bool doFullRender) const;
    // The objects the renderer blends from and to; the offset (into a movie) is written when given.
    Tarnelobject* getStartObjectPrimitiveWithOffset(uint64_t* offset) const;
    Tarnelobject* getEndObjectPrimitiveWithOffset(uint64_t* offset) const;
    // The transition's frame at a time (27 MHz within the transition), scaled to size.
    ImagePtr getThumbnailWithLanguageIndex(uint8_t language, uint64_t time, QSizeF size, bool useCache) const;

protected:
    // DVD time per second of the disc (27027000 NTSC, 27000000 otherwise).
    uint64_t timePerSecond() const;
    uint64_t minVOBUTime() const;
    DVDOID ancestorOfType(std::initializer_list<int32_t> classIDs) const;
    // The library's info of the user's preferred type (empty when the library lacks it).
    static QVariantMap defaultParameters();
    uint64_t defaultDurationInFrames() const;

    uint32_t m_TransitionTypeID = kNotFound;
    uint32_t m_TransitionDurationID = kNotFound;
    uint32_t m_TransitionParametersID = kNotFound;

private:
    void lookUpPropertyIndexes();
};

// The length of a transition as the renderers and stills snapping read it: a DVDTransition's
// actual effective duration, the "Duration" of any other object that stands in for one.
uint64_t DVDTransitionLength(const Tarnelobject* transition);

void DVDRegisterTransitionArchiveClasses();

template <typename T>
T* DVDTransition::addTransitionTo(Tarnelobject& owner, int32_t listNr, uint64_t mode)
{
    owner.addDynSCInspPropertyNr(kModeNr, mode, owner.getChoiceList(listNr));
    return DVDAddFixedChild<T>(owner, QStringLiteral("Transition"));
}
