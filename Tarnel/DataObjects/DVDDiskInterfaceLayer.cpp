// The disc's accessors for the message adapter layer: the time base, settings and targets by
// persistent name, derived questions, title numbering, object locators and thumbnail keys.
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/CDVDCheckSumGenerator.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDDiskLocators.h"
#include "DataObjects/DVDDiskThumbnails.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
constexpr const char* kDVDDiskInterfaceLayerSource = "DVDDiskInterfaceLayer.cpp";
// DVD time: 27 MHz; NTSC frames last 1001/30000 s, PAL frames 1/25 s.
constexpr uint64_t kNTSCTimePerSecond = 27027000;
constexpr uint64_t kPALTimePerSecond = 27000000;
constexpr uint64_t kNTSCFrame = 900900;
constexpr uint64_t kPALFrame = 1080000;
constexpr int32_t kSingleChoiceType = 8;

DVDDiskThumbnailCacheP* g_thumbnailCache = nullptr;
} // namespace

DVDDiskThumbnailCacheP* DVDDiskThumbnailCacheP::defaultCache() { return g_thumbnailCache; }
void DVDDiskThumbnailCacheP::setDefaultCache(DVDDiskThumbnailCacheP* cache) { g_thumbnailCache = cache; }

uint64_t DVDDisk::getDVDTimePerSecond() const { return isNTSC() ? kNTSCTimePerSecond : kPALTimePerSecond; }
uint64_t DVDDisk::getDVDMinVOBUTime() const { return isNTSC() ? 15 * kNTSCFrame : 12 * kPALFrame; }
uint16_t DVDDisk::getVertStillImageSize() const { return isNTSC() ? 480 : 576; }

uint64_t DVDDisk::getSettingByPersistentName(const QString& pname) const
{
    const DVDProperty* p = getPropertyByNameC(kInspectList, pname.toUtf8().constData());
    DVDModelAssert(p && p->getPropertyType() == kSingleChoiceType, kDVDDiskInterfaceLayerSource);
    if (!p || p->getPropertyType() != kSingleChoiceType || !getProject())
        return 0;
    return MethodsFromInterfaceLayer(*getProject()).getSingleChoiceProperty(getID(), pname);
}

bool DVDDisk::setSettingByPersistentName(const QString& pname, uint64_t value)
{
    const DVDProperty* p = getPropertyByNameC(kInspectList, pname.toUtf8().constData());
    if (!p || p->getPropertyType() != kSingleChoiceType || !getProject())
        return refuseMissingSetting(pname.toLatin1().constData());
    return MethodsFromInterfaceLayer(*getProject()).setSingleChoiceProperty(getID(), pname, value);
}

Tarnelobject* DVDDisk::getTargetByPersistentName(const QString& pname) const
{
    const uint64_t oid = getSettingByPersistentName(pname);
    return getProject() ? getProject()->getObjectByID(oid) : nullptr;
}

bool DVDDisk::setTargetByPersistentName(const QString& pname, const Tarnelobject* target)
{
    return setSettingByPersistentName(pname, target ? target->getID() : 0);
}

Tarnelobject* DVDDisk::missingTarget(const char* pname) const
{
    DVDModelAssertText(qPrintable(QStringLiteral("the disc has no setting \"%1\"").arg(QLatin1String(pname))),
                       kDVDDiskInterfaceLayerSource);
    return nullptr;
}

bool DVDDisk::refuseMissingSetting(const char* pname) const
{
    // Nothing can be stored: the caller learns that the change did not happen.
    DVDModelAssertText(qPrintable(QStringLiteral("the disc has no setting \"%1\"").arg(QLatin1String(pname))),
                       kDVDDiskInterfaceLayerSource);
    return false;
}

int32_t DVDDisk::getAspectRatio() const
{
    missingTarget("AspectRatio");
    return 0;
}

bool DVDDisk::isMacrovisionEnabled() const
{
    return getSettingByPersistentName(QStringLiteral("CSSProtection")) != 0 &&
           getSettingByPersistentName(QStringLiteral("CGMS")) == 2;
}

bool DVDDisk::isTempParentalCheck() const
{
    return int32_t(uint32_t(getSettingByPersistentName(QStringLiteral("RatingLevel")))) < 0;
}

uint32_t DVDDisk::getNumTitles() const
{
    const Tarnelobject* tracks = getDVDTrackArray();
    const Tarnelobject* slideshows = getDVDSlideShowArray();
    return (tracks ? tracks->getNumChildren() : 0) + (slideshows ? slideshows->getNumChildren() : 0);
}

Tarnelobject* DVDDisk::getGlobalTrack(uint32_t titleIndex) const
{
    const Tarnelobject* tracks = getDVDTrackArray();
    const uint32_t numTracks = tracks ? tracks->getNumChildren() : 0;
    if (titleIndex < numTracks)
        return tracks->getChildObj(titleIndex);
    const Tarnelobject* slideshows = getDVDSlideShowArray();
    const uint32_t index = titleIndex - numTracks;
    return slideshows && index < slideshows->getNumChildren() ? slideshows->getChildObj(index) : nullptr;
}

uint32_t DVDDisk::getTitleIndex(const Tarnelobject* title) const
{
    const Tarnelobject* tracks = getDVDTrackArray();
    const Tarnelobject* slideshows = getDVDSlideShowArray();
    if (!title || !title->getParent())
        return 0;
    if (title->getParent() == slideshows)
        return slideshows->findChild(title) + (tracks ? tracks->getNumChildren() : 0);
    return title->getParent()->findChild(title);
}

std::shared_ptr<DVDObjectLocator> DVDDisk::locateObject(const Tarnelobject* object) const
{
    if (!object)
        return DVDObjectLocator::create(DVDObjectLocator::kNothing);
    return DVDLocateObjectOnDisk(*this, *object);
}

uint64_t DVDDisk::getObjectImageChecksum(const Tarnelobject* object, uint32_t languageIndex, QSizeF size,
                                         bool squarePixels, bool aspectRatio, uint64_t offset,
                                         const std::optional<VEZIColor>& backgroundColor,
                                         const DVDBitset* layers) const
{
    const VEZIColor color = backgroundColor.value_or(VEZIColor{0, 0, 0, 1});
    QVariantList values{
        QVariant::fromValue<qulonglong>(object ? object->getID() : 0),
        QVariant::fromValue<ushort>(ushort(languageIndex)),
        float(size.width()),
        float(size.height()),
        squarePixels,
        aspectRatio,
        QVariant::fromValue<qulonglong>(offset),
        float(color.red),
        float(color.green),
        float(color.blue),
    };
    if (layers)
        values.push_back(layers->getNSData());
    return CDVDCheckSumGenerator::generateGenericCheckSum(values);
}
