// The resolution a movie is encoded at: the "Resolution" property over the disc's resolution list,
// kept in step with the video's target frame size and rate, and the codec that follows from it.
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDChoiceListNumbers.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

namespace {

constexpr int32_t kResolutionNr = 555;
constexpr int32_t kDVDVimoVideoAssetResolutionDropFrameNr = 507, kDVDVimoVideoAssetResolutionAspect4x3Nr = 508, kDVDVimoVideoAssetResolutionBitrateNr = 509, kDVDVimoVideoAssetResolutionMaxBitrateNr = 513;
constexpr uint64_t kNo = 0, kYes = 1;
const QString kInvalidResolution = QStringLiteral("DVDResolutionInvalid");
const QString kEncodingResolutionDidChange = QStringLiteral("QAVVimoVideoAssetEncodingResolutionDidChangeNotification");

bool validName(const QString& name)
{
    return !name.isEmpty() && name != kInvalidResolution;
}

} // namespace

void DVDVimoVideoAsset::addResolutionProperty()
{
    if (getPropertyByNameNr(kInspectList, kResolutionNr))
        return; // brought by a project file
    DVDProject* project = getProject();
    const std::shared_ptr<DVDChoiceList> list = project ? project->getChoiceList(kResolutionList) : nullptr;
    if (!list)
        return;
    const auto resolutions = std::dynamic_pointer_cast<DVDResolutionCL>(list);
    addDynSCInspPropertyNr(kResolutionNr, resolutions ? resolutions->getItemValue(resolutions->defaultIndex()) : 0, list);
}

QString DVDVimoVideoAsset::getResolution() const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, kResolutionNr));
    return p ? p->getSelectedItemPName() : QString();
}

bool DVDVimoVideoAsset::setResolution(const QString& name)
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, kResolutionNr));
    const std::shared_ptr<DVDChoiceList> list = p ? p->getChoiceList() : nullptr;
    const uint32_t at = list ? list->findPName(name, false) : kNotFound;
    const DVDStandard* standard = discStandard();
    if (at == kNotFound || !standard)
        return false;
    if (p->getSelectedItemPName() != name &&
        !MethodsFromInterfaceLayer(*this).setSingleChoiceProperty(getID(), QStringLiteral("Resolution"), list->getItemValue(at)))
        return false;
    const VEZISize size = standard->sizeOfResolution(name);
    _VideoAttributes a = *getVideoAttributes();
    a.frameWidth = int32_t(size.width);
    a.frameHeight = int32_t(size.height);
    a.frameRate = standard->frameRateOfResolution(name);
    _videoSpec->setAttributes(a);
    return true;
}

void DVDVimoVideoAsset::_setCodecFromResolution()
{
    const DVDStandard* standard = discStandard();
    const std::shared_ptr<DVDResolutionSpec> resolution = getResolutionSpec();
    if (!standard || !resolution)
        return;
    const DVDVideoCodecSpecPtr codec = standard->videoCodecSpecForResolutionSpec(resolution.get());
    if (!codec)
        return;
    _videoSpec->setCodecSpec(codec);
    if (auto* rate = dynamic_cast<DVDSIntegerProperty*>(getPropertyByNameNr(kInspectList, kDVDVimoVideoAssetResolutionBitrateNr))) {
        rate->setMin(int32_t(codec->minBitrate()), this);
        rate->setMax(int32_t(codec->maxBitrate()), this);
    }
    if (auto* top = dynamic_cast<DVDSIntegerProperty*>(getPropertyByNameNr(kInspectList, kDVDVimoVideoAssetResolutionMaxBitrateNr))) {
        top->setMin(int32_t(codec->minBitrate()), this);
        top->setMax(int32_t(codec->maxBitrate()), this);
    }
    auto* dropFrame = dynamic_cast<DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, kDVDVimoVideoAssetResolutionDropFrameNr));
    if (dropFrame && dropFrame->getSelectedItemValue() == kYes && !resolution->allowsDropFrame())
        dropFrame->setSelectedValue(kNo);
}

void DVDVimoVideoAsset::setEncodingResolutionFromNativeResolution()
{
    const DVDStandard* standard = discStandard();
    if (!standard || getAssetFileName().isEmpty())
        return;
    const _VideoAttributes* a = getVideoAttributes();
    const QString name = standard->resolutionWithWidth(uint32_t(std::max(0, a->frameWidth)),
                                                       uint32_t(std::max(0, a->frameHeight)), a->frameRate);
    if (validName(name))
        if (auto* p = dynamic_cast<DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, kResolutionNr)))
            p->setSelectedNSString(name);
    _setCodecFromResolution();
}

bool DVDVimoVideoAsset::changeProperty(DVDProperty* property, DVDMessage* message)
{
    const bool changed = DVDVideoAsset::changeProperty(property, message);
    DVDProject* project = getProject();
    if (changed && property && property->getPropertyNameNumber() == kResolutionNr &&
        !(project && project->isUndoingRedoingLoadingOrImporting()))
        Platform::NotificationCenter::defaultCenter().postNotification(kEncodingResolutionDidChange,
                                                                       static_cast<const DVDMessageClient*>(this));
    return changed;
}

void DVDVimoVideoAsset::setPropertiesFromAttributes()
{
    DVDVideoAsset::setPropertiesFromAttributes();
    auto* aspect = dynamic_cast<DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, kDVDVimoVideoAssetResolutionAspect4x3Nr));
    const DVDStandard* standard = discStandard();
    if (!aspect || !standard || aspect->getSelectedItemValue() != kYes)
        return;
    const _VideoAttributes* a = getVideoAttributes();
    const QString nearest = standard->validEncodingResolutionNearestWidth(
        uint32_t(std::max(0, a->originalFrameWidth)), uint32_t(std::max(0, a->originalFrameHeight)), a->originalFrameRate);
    if (!standard->canResolutionBe4x3(nearest))
        aspect->setSelectedValue(kNo);
}
