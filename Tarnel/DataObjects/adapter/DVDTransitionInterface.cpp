#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransition.h"

// The transition's own operations do the work; these only resolve ids and answer ids.

#define TRANSITION_OR(id, fallback)                                                                                    \
    DVDTransition* t = transitionObj(id);                                                                              \
    if (!t)                                                                                                            \
        return fallback;
#define MEDIA_OR(id, fallback)                                                                                         \
    DVDTransitionMedia* m = transitionMediaObj(id);                                                                    \
    if (!m)                                                                                                            \
        return fallback;

DVDTransition* DVDTransitionInterface::transitionObj(DVDOID transition) const
{
    return objectOfClass<DVDTransition>(transition, "transitionObj");
}

DVDTransitionMedia* DVDTransitionInterface::transitionMediaObj(DVDOID media) const
{
    return objectOfClass<DVDTransitionMedia>(media, "transitionMediaObj");
}

// ==== Own settings ====

QString DVDTransitionInterface::getTransitionTypeKey(DVDOID transition) const
{
    TRANSITION_OR(transition, QString());
    return t->getTypeKey();
}

void DVDTransitionInterface::setTransitionTypeKey(DVDOID transition, const QString& type, bool useDefaultDuration)
{
    TRANSITION_OR(transition, );
    t->setTypeKey(type, useDefaultDuration);
}

uint64_t DVDTransitionInterface::getTransitionMode(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getMode();
}

void DVDTransitionInterface::setTransitionMode(DVDOID transition, uint64_t mode)
{
    TRANSITION_OR(transition, );
    t->setMode(mode);
}

uint64_t DVDTransitionInterface::getTransitionDuration(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getDurationForInterface();
}

void DVDTransitionInterface::setTransitionDuration(DVDOID transition, uint64_t duration)
{
    TRANSITION_OR(transition, );
    t->setDurationForInterface(t->validate_setDurationFor(duration));
}

QVariantMap DVDTransitionInterface::getTransitionParameters(DVDOID transition) const
{
    TRANSITION_OR(transition, QVariantMap());
    return t->getParameters();
}

void DVDTransitionInterface::setTransitionParameters(DVDOID transition, const QVariantMap& parameters)
{
    TRANSITION_OR(transition, );
    t->setParameters(parameters);
}

void DVDTransitionInterface::setTransitionParameter(DVDOID transition, const QString& key, const QVariant& object)
{
    TRANSITION_OR(transition, );
    t->setParameterWithKey(key, object);
}

DVDOID DVDTransitionInterface::getTransitionVideoAsset(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getVideoAsset());
}

void DVDTransitionInterface::setTransitionVideoAsset(DVDOID transition, DVDOID videoAsset)
{
    TRANSITION_OR(transition, );
    t->setVideoAsset(dynamic_cast<DVDAsset*>(getDataObject(videoAsset)));
}

DVDOID DVDTransitionInterface::getTransitionAudioAssetID(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getAudioAsset());
}

void DVDTransitionInterface::setTransitionAudioAssetID(DVDOID transition, DVDOID asset)
{
    TRANSITION_OR(transition, );
    t->setAudioAsset(dynamic_cast<DVDAsset*>(getDataObject(asset)));
}

// ==== Derived values ====

void DVDTransitionInterface::getTransitionDurationBoundaries(DVDOID transition, uint64_t* min, uint64_t* max,
                                                             uint64_t* defaultValue) const
{
    TRANSITION_OR(transition, );
    t->getDurationBoundaries(min, max, defaultValue);
}

void DVDTransitionInterface::getValidTransitionDurationBoundaries(DVDOID transition, uint64_t* min, uint64_t* max,
                                                                  uint64_t* defaultValue) const
{
    TRANSITION_OR(transition, );
    t->getValidDurationBoundaries(min, max, defaultValue);
}

uint64_t DVDTransitionInterface::getTransitionMinDuration(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getMinDuration();
}

uint64_t DVDTransitionInterface::getTransitionMaxDuration(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getMaxDuration();
}

uint64_t DVDTransitionInterface::getTransitionDefaultDuration(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getDefaultDuration();
}

uint64_t DVDTransitionInterface::getEffectiveTransitionDuration(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getEffectiveDuration();
}

uint64_t DVDTransitionInterface::setNormalizedTransitionDuration(DVDOID transition, bool forceDefault)
{
    TRANSITION_OR(transition, 0);
    return t->setNormalizedDurationWithForceDefault(forceDefault);
}

uint64_t DVDTransitionInterface::validate_setDurationForTransition(DVDOID transition, uint64_t duration) const
{
    TRANSITION_OR(transition, 0);
    return t->validate_setDurationFor(duration);
}

uint64_t DVDTransitionInterface::getTransitionSize(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getSizeForInterface();
}

uint64_t DVDTransitionInterface::getTransitionStartTime(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getStartTime();
}

bool DVDTransitionInterface::isTransitionMotion(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isMotion();
}

bool DVDTransitionInterface::isIncompleteTransition(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isIncomplete();
}

bool DVDTransitionInterface::isTransitionAspect16x9(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isAspect16x9();
}

bool DVDTransitionInterface::isMenuTransition(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isMenu();
}

bool DVDTransitionInterface::isSlideTransition(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isSlide();
}

bool DVDTransitionInterface::isMatteTransition(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isMatte();
}

DVDOID DVDTransitionInterface::getTransitionMotionAsset(DVDOID transition, uint64_t* offset, uint64_t* duration) const
{
    TRANSITION_OR(transition, 0);
    const DVDTransition::MotionStretch stretch = t->getMotionAsset();
    if (offset)
        *offset = stretch.offset;
    if (duration)
        *duration = stretch.duration;
    return idOf(stretch.asset);
}

DVDOID DVDTransitionInterface::getMenuTransitionStartMedia(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getMenuStartMedia());
}

DVDOID DVDTransitionInterface::getMenuTransitionEndMedia(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getMenuEndMedia());
}

DVDOID DVDTransitionInterface::getMasterTransitionID(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getMaster());
}

DVDOID DVDTransitionInterface::getTransitionStartObjectPrimitive(DVDOID transition, uint64_t* offset) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getStartObjectPrimitiveWithOffset(offset));
}

DVDOID DVDTransitionInterface::getTransitionEndObjectPrimitive(DVDOID transition, uint64_t* offset) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getEndObjectPrimitiveWithOffset(offset));
}

// ==== Actual settings ====

uint64_t DVDTransitionInterface::getActualTransitionDuration(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getActualDuration();
}

uint64_t DVDTransitionInterface::getActualEffectiveTransitionDuration(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getActualEffectiveDuration();
}

QVariantMap DVDTransitionInterface::getActualTransitionParameters(DVDOID transition) const
{
    TRANSITION_OR(transition, QVariantMap());
    return t->getActualParameters();
}

bool DVDTransitionInterface::isActualTransitionMotion(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isActualMotion();
}

DVDOID DVDTransitionInterface::getActualTransitionMotionAsset(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    const DVDTransition* master = t->getMaster();
    return idOf((master ? master : t)->getMotionAsset().asset);
}

bool DVDTransitionInterface::isActualTransitionActive(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isActualActive();
}

uint64_t DVDTransitionInterface::getActualTransitionMode(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getActualMode();
}

QString DVDTransitionInterface::getActualTransitionTypeKey(DVDOID transition) const
{
    TRANSITION_OR(transition, QString());
    return t->getActualTypeKey();
}

bool DVDTransitionInterface::isActualIncompleteTransition(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isActualIncomplete();
}

DVDOID DVDTransitionInterface::getActualTransitionAudioAssetID(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return idOf(t->getActualAudioAsset());
}

bool DVDTransitionInterface::isActualTransitionAspect16x9(DVDOID transition) const
{
    TRANSITION_OR(transition, false);
    return t->isActualAspect16x9();
}

uint64_t DVDTransitionInterface::getActualTransitionSize(DVDOID transition) const
{
    TRANSITION_OR(transition, 0);
    return t->getActualSize();
}

// ==== Pictures ====

DVDTransitionInterface::ImagePtr DVDTransitionInterface::getTransitionStartImage(DVDOID transition, QSizeF size,
                                                                                 bool squarePixels, bool aspectRatio,
                                                                                 bool doFullRender) const
{
    TRANSITION_OR(transition, nullptr);
    return t->getStartImage(size, squarePixels, aspectRatio, doFullRender);
}

DVDTransitionInterface::ImagePtr DVDTransitionInterface::getTransitionEndImage(DVDOID transition, QSizeF size,
                                                                               bool squarePixels, bool aspectRatio,
                                                                               bool doFullRender) const
{
    TRANSITION_OR(transition, nullptr);
    return t->getEndImage(size, squarePixels, aspectRatio, doFullRender);
}

DVDTransitionInterface::ImagePtr DVDTransitionInterface::getTransitionStartImage(DVDOID transition,
                                                                                 uint8_t languageIndex, QSizeF size,
                                                                                 bool squarePixels, bool aspectRatio,
                                                                                 bool doFullRender) const
{
    TRANSITION_OR(transition, nullptr);
    return t->getStartImageWithLanguageIndex(languageIndex, size, squarePixels, aspectRatio, doFullRender);
}

DVDTransitionInterface::ImagePtr DVDTransitionInterface::getTransitionEndImage(DVDOID transition,
                                                                               uint8_t languageIndex, QSizeF size,
                                                                               bool squarePixels, bool aspectRatio,
                                                                               bool doFullRender) const
{
    TRANSITION_OR(transition, nullptr);
    return t->getEndImageWithLanguageIndex(languageIndex, size, squarePixels, aspectRatio, doFullRender);
}

DVDTransitionInterface::ImagePtr DVDTransitionInterface::getTransitionThumbnail(DVDOID transition,
                                                                                uint8_t languageIndex, uint64_t at,
                                                                                QSizeF size, bool useCache) const
{
    TRANSITION_OR(transition, nullptr);
    return t->getThumbnailWithLanguageIndex(languageIndex, at, size, useCache);
}

// ==== Utilities ====

uint64_t DVDTransitionInterface::getTransitionMinDurationForType(const QString& type) const
{
    const QVariantMap info = QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey(type);
    if (info.isEmpty())
        return 0;
    const float seconds = info.value(QStringLiteral("Duration")).toMap().value(QStringLiteral("Min")).toFloat();
    const double ticks = double(getDVDTimePerSecond()) * double(seconds);
    return ticks > 0 ? uint64_t(ticks) : 0;
}

DVDOID DVDTransitionInterface::getTransitionID(DVDOID oid) const
{
    return getChildIDByPersname(oid, QStringLiteral("Transition"));
}

// ==== Transition media ====

uint64_t DVDTransitionInterface::getTransitionMediaAssetID(DVDOID media) const
{
    MEDIA_OR(media, 0);
    return m->getAssetID();
}

void DVDTransitionInterface::setTransitionMediaAssetID(DVDOID media, uint64_t assetID)
{
    MEDIA_OR(media, );
    m->setAssetID(assetID);
}

uint64_t DVDTransitionInterface::getTransitionMediaOffset(DVDOID media) const
{
    MEDIA_OR(media, 0);
    return m->getOffset();
}

void DVDTransitionInterface::setTransitionMediaOffset(DVDOID media, uint64_t offset)
{
    MEDIA_OR(media, );
    m->setOffset(offset);
}

uint64_t DVDTransitionInterface::getTransitionMediaDuration(DVDOID media) const
{
    MEDIA_OR(media, 0);
    return m->getDurationForInterface();
}

void DVDTransitionInterface::setTransitionMediaDuration(DVDOID media, uint64_t duration)
{
    MEDIA_OR(media, );
    m->setDurationForInterface(duration);
}

uint32_t DVDTransitionInterface::getTransitionMediaColorRef(DVDOID media) const
{
    MEDIA_OR(media, 0);
    return m->getColorRef();
}

void DVDTransitionInterface::setTransitionMediaColorRef(DVDOID media, uint32_t color)
{
    MEDIA_OR(media, );
    m->setColorRef(color);
}

QColor DVDTransitionInterface::getTransitionMediaColor(DVDOID media) const
{
    MEDIA_OR(media, QColor());
    return m->getColor();
}

void DVDTransitionInterface::setTransitionMediaColor(DVDOID media, const QColor& color)
{
    MEDIA_OR(media, );
    m->setColor(color);
}

bool DVDTransitionInterface::isTransitionMediaVideoAsset(DVDOID media) const
{
    MEDIA_OR(media, false);
    return m->isVideoAsset();
}

bool DVDTransitionInterface::isTransitionMediaStillAsset(DVDOID media) const
{
    MEDIA_OR(media, false);
    return m->isStillAsset();
}

bool DVDTransitionInterface::isTransitionMediaColorAsset(DVDOID media) const
{
    MEDIA_OR(media, false);
    return m->isColorAsset();
}

DVDTransitionInterface::ImagePtr DVDTransitionInterface::getTransitionMediaImage(
    DVDOID media, QSizeF size, bool squarePixels, bool aspectRatio, const DVDResolutionSpec* resolutionSpec) const
{
    MEDIA_OR(media, nullptr);
    return m->getImage(size, squarePixels, aspectRatio, resolutionSpec);
}
