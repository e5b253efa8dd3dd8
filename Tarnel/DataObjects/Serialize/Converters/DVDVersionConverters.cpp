#include "DataObjects/Serialize/Converters/DVDVersionConverters.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDSavedForms.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DiscStructure/DSLDisk.h"

namespace {

constexpr const char* kDVDVersionConvertersSource = "DataObjects/Serialize/Converters/DVDVersionConverters";

constexpr int32_t kButtonRectNr = 269;
constexpr int32_t kTextPositionNr = 354;
constexpr int32_t kButtonContentAssetOffsetNr = 503;

QVariantMap storedMap(const QVariant& properties)
{
    return properties.typeId() == QMetaType::QVariantMap ? properties.toMap() : QVariantMap();
}

// Old files wrote coordinates as strings; anything else reads 0.
float storedCoordinate(const QVariantMap& dict, const QString& key)
{
    const QVariant v = dict.value(key);
    if (v.typeId() != QMetaType::QString)
        return 0;
    return v.toString().toFloat();
}

QPointF storedPoint(const QVariant& value)
{
    const QVariantMap dict = value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
    return QPointF(storedCoordinate(dict, QStringLiteral("X")), storedCoordinate(dict, QStringLiteral("Y")));
}

DVDDisk* diskOf(const Tarnelobject* object)
{
    return object ? dynamic_cast<DVDDisk*>(object->getDVDDisk()) : nullptr;
}

const DVDStandard* sdStandard(const DVDDisk* disk)
{
    return DVDStandardVersion1::sharedInstance(disk ? disk->isNTSC() : true);
}

VEZIPoint unitPoint(QPointF pixels, const DVDResolutionSpec* spec)
{
    return QAVScalingUtilities::sharedInstance().unitPointFromPixelPoint(
        VEZIPoint{float(pixels.x()), float(pixels.y())}, spec);
}

template <class T>
bool checkKind(Tarnelobject* object, const char* what)
{
    if (dynamic_cast<T*>(object))
        return true;
    DVDModelAssertText(what, kDVDVersionConvertersSource);
    return false;
}

template <class T>
void registerConverter(const char* name)
{
    DVDDataObjectConverterRegistry::registerConverter(QString::fromLatin1(name),
                                                      [] { return std::make_unique<T>(); });
}

const bool kRegistered = [] {
    registerConverter<DVDTrackSDResolution_Converter>("DVDTrackSDResolution_Converter");
    registerConverter<DVDButtonToUnitSquare_Converter>("DVDButtonToUnitSquare_Converter");
    registerConverter<DVDSubtitleToUnitSquare_Converter>("DVDSubtitleToUnitSquare_Converter");
    registerConverter<DVDSubtitleTextScalePAL_Converter>("DVDSubtitleTextScalePAL_Converter");
    registerConverter<DVDButtonTextScalePAL_Converter>("DVDButtonTextScalePAL_Converter");
    registerConverter<DVDGuideToUnitSquare_Converter>("DVDGuideToUnitSquare_Converter");
    registerConverter<DVDMenuToMultipleAudio_Converter>("DVDMenuToMultipleAudio_Converter");
    registerConverter<DVDMenuRecalcMaxDuration_Converter>("DVDMenuRecalcMaxDuration_Converter");
    registerConverter<DVDSlideshowLoopAudio_Converter>("DVDSlideshowLoopAudio_Converter");
    registerConverter<DVDMenuSDResolution_Converter>("DVDMenuSDResolution_Converter");
    registerConverter<DVDDiskSDResolution_Converter>("DVDDiskSDResolution_Converter");
    registerConverter<DVDVimoVideoResolution_Converter>("DVDVimoVideoResolution_Converter");
    registerConverter<DVDHiddenLoopPoint_Converter>("DVDHiddenLoopPoint_Converter");
    registerConverter<DVDVideoTitleSet_InitialAllocation>("DVDVideoTitleSet_InitialAllocation");
    registerConverter<DVD1440x1080i_4x3Correction>("DVD1440x1080i_4x3Correction");
    registerConverter<DVDVideoTitleSet_DisableAllocation>("DVDVideoTitleSet_DisableAllocation");
    return true;
}();

} // namespace

int32_t DVDConverterStoredInt(const QVariant& properties, const QString& key)
{
    const QVariant v = storedMap(properties).value(key);
    bool ok = false;
    const int32_t n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    return ok ? n : 0;
}

QString DVDConverterStoredString(const QVariant& properties, const QString& key)
{
    const QVariant v = storedMap(properties).value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// ---- Unit-square coordinates ----

bool DVDButtonToUnitSquare_Converter::handlesObject(Tarnelobject* object) { return dynamic_cast<DVDButton*>(object); }

QVariant DVDButtonToUnitSquare_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    const QVariantMap stored = storedMap(properties);
    const QVariantMap r = stored.value(QStringLiteral("ButtonRect")).toMap();
    const float left = storedCoordinate(r, QStringLiteral("Left"));
    const float right = storedCoordinate(r, QStringLiteral("Right"));
    const float top = storedCoordinate(r, QStringLiteral("Top"));
    const float bottom = storedCoordinate(r, QStringLiteral("Bottom"));
    const QAVRect pixels{VEZIPoint{left, top}, VEZISize{std::abs(right - left), std::abs(bottom - top)}};
    const QPointF text = storedPoint(stored.value(QStringLiteral("TextPosition")));
    const QPointF offset = storedPoint(stored.value(QStringLiteral("ButtonContentAssetOffset")));
    accumulateActionForObject(object, [pixels, text, offset](Tarnelobject& button) {
        DVDDisk* disk = diskOf(&button);
        const auto spec = disk ? disk->getDefaultResolutionSpec() : nullptr;
        auto& scaler = QAVScalingUtilities::sharedInstance();
        if (auto* p = dynamic_cast<DVDRectProperty*>(button.getPropertyByNameNr(Tarnelobject::kInspectList, kButtonRectNr))) {
            const QAVRect unit = scaler.unitRectFromPixelRect(pixels, spec.get());
            p->setRect(QRectF(unit.origin.x, unit.origin.y, unit.size.width, unit.size.height));
        }
        if (auto* p = dynamic_cast<DVDPointProperty*>(button.getPropertyByNameNr(Tarnelobject::kInspectList, kTextPositionNr))) {
            const VEZIPoint unit = unitPoint(text, spec.get());
            p->setPoint(QPointF(unit.x, unit.y));
        }
        // The content offset was kept in thousandths; it does not depend on the resolution.
        if (auto* p = dynamic_cast<DVDPointProperty*>(
                button.getPropertyByNameNr(Tarnelobject::kInspectList, kButtonContentAssetOffsetNr)))
            p->setPoint(QPointF(float(offset.x()) / 1000.0f, float(offset.y()) / 1000.0f));
    });
    return properties;
}

bool DVDSubtitleToUnitSquare_Converter::handlesObject(Tarnelobject* object)
{
    return dynamic_cast<DVDSubtitleInfo*>(object);
}

QVariant DVDSubtitleToUnitSquare_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    const QVariantMap stored = storedMap(properties);
    auto number = [&stored](const char* key) {
        const QVariant v = stored.value(QString::fromLatin1(key));
        return v.typeId() == QMetaType::QString ? v.toString().toFloat() : v.toFloat();
    };
    const QPointF text(number("XOffset"), number("YOffset"));
    const QPointF image(number("SubtitleImageX Offset"), number("SubtitleImageYOffset"));
    accumulateActionForObject(object, [text, image](Tarnelobject& target) {
        auto& info = static_cast<DVDSubtitleInfo&>(target);
        info.setSubPropTextOffset(text);
        info.setSubPropImageOffset(image);
    });
    return properties;
}

bool DVDGuideToUnitSquare_Converter::handlesObject(Tarnelobject* object) { return dynamic_cast<DVDGuide*>(object); }

QVariant DVDGuideToUnitSquare_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    const QVariantMap stored = storedMap(properties);
    const QVariant v = stored.value(QStringLiteral("GuideOffset"));
    const float offset = v.typeId() == QMetaType::QString ? v.toString().toFloat() : v.toFloat();
    const bool horizontal = stored.value(QStringLiteral("GuideType")).toString() == QStringLiteral("Horizontal");
    accumulateActionForObject(object, [offset, horizontal](Tarnelobject& guide) {
        DVDDisk* disk = diskOf(&guide);
        const auto spec = disk ? disk->getDefaultResolutionSpec() : nullptr;
        const VEZIPoint unit = unitPoint(QPointF(offset, offset), spec.get());
        if (auto* p = dynamic_cast<DVDFloatProperty*>(
                guide.getPropertyByNameNr(Tarnelobject::kInspectList, DVDGuide::kGuideOffsetNr)))
            p->setValue(horizontal ? unit.y : unit.x);
    });
    return properties;
}

// ---- PAL text sizes ----

bool DVDSubtitleTextScalePAL_Converter::handlesObject(Tarnelobject* object)
{
    return dynamic_cast<DVDDisk*>(object) || dynamic_cast<DVDSubtitleInfo*>(object);
}

void DVDSubtitleTextScalePAL_Converter::postApplyProperties(Tarnelobject* object)
{
    if (auto* disk = dynamic_cast<DVDDisk*>(object)) {
        isPAL = !disk->isNTSC();
        return;
    }
    auto* info = dynamic_cast<DVDSubtitleInfo*>(object);
    if (!info || !isPAL)
        return;
    const DVDStyledText text = info->getSubPropAttribString();
    if (text.isEmpty())
        return;
    const auto spec = info->getResolutionSpec();
    info->setSubPropAttribString(QAVScalingUtilities::sharedInstance().scaledText(text, false, false, spec.get()));
}

bool DVDButtonTextScalePAL_Converter::handlesObject(Tarnelobject* object)
{
    return dynamic_cast<DVDDisk*>(object) || dynamic_cast<DVDMenu*>(object);
}

void DVDButtonTextScalePAL_Converter::postApplyProperties(Tarnelobject* object)
{
    if (auto* disk = dynamic_cast<DVDDisk*>(object)) {
        isPAL = !disk->isNTSC();
        return;
    }
    if (isPAL && dynamic_cast<DVDMenu*>(object))
        accumulateActionForObject(object, [](Tarnelobject& menu) {
            static_cast<DVDMenu&>(menu)._fixupTextScale_DVDButtonTextScalePAL_Converter();
        });
}

// ---- Menus and slideshows of format 200 ----

bool DVDMenuToMultipleAudio_Converter::handlesObject(Tarnelobject* object) { return dynamic_cast<DVDMenu*>(object); }

QVariant DVDMenuToMultipleAudio_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    if (!properties.isValid() || properties.isNull())
        return QVariant();
    if (properties.typeId() != QMetaType::QVariantMap)
        return properties;
    const QVariantMap stored = properties.toMap();
    for (int32_t i = 0; i < DVDMenu::getMaxLanguages(); ++i) {
        const QVariant v = stored.value(QStringLiteral("AudioAsset%1").arg(i));
        if (v.typeId() != QMetaType::QString)
            continue;
        const std::optional<QString> name = DVDStringInsideQuotes(v.toString());
        if (!name)
            continue;
        accumulateActionForObject(object, [asset = *name, i](Tarnelobject& menu) {
            static_cast<DVDMenu&>(menu)._postProcess_addAudioAsset(asset, uint32_t(i));
        });
    }
    return properties;
}

bool DVDMenuRecalcMaxDuration_Converter::handlesObject(Tarnelobject* object) { return dynamic_cast<DVDMenu*>(object); }

QVariant DVDMenuRecalcMaxDuration_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    if (checkKind<DVDMenu>(object, "[object isKindOfClass:[DVDMenu class]]"))
        accumulateActionForObject(object, [](Tarnelobject& menu) { static_cast<DVDMenu&>(menu).recalcMaxDuration(); });
    return properties;
}

bool DVDSlideshowLoopAudio_Converter::handlesObject(Tarnelobject* object)
{
    auto* track = dynamic_cast<DVDTrack*>(object);
    return track && track->isSlideshow();
}

QVariant DVDSlideshowLoopAudio_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    accumulateActionForObject(object, [](Tarnelobject& target) {
        // Looped audio of old slideshows repeated its first clip; the repeats are made, not chosen.
        auto& slideshow = static_cast<DVDTrack&>(target);
        if (slideshow.getSlideshowAudioMode() != DVDTrack::kLoopAudio)
            return;
        DVDStream* stream = slideshow.getAudioStream(0);
        if (!stream)
            return;
        MethodsFromInterfaceLayer ui(*slideshow.getProject());
        for (uint32_t i = 1; i < stream->numberOfClips(); ++i)
            if (DVDClip* clip = stream->getClip(i))
                ui.setSingleChoiceProperty(clip->getID(), QStringLiteral("ClipIsFabricated"), 1);
    });
    return properties;
}

bool DVDHiddenLoopPoint_Converter::handlesObject(Tarnelobject* object) { return dynamic_cast<DVDMenu*>(object); }

void DVDHiddenLoopPoint_Converter::postApplyProperties(Tarnelobject* object)
{
    accumulateActionForObject(object, [](Tarnelobject& menu) {
        static_cast<DVDMenu&>(menu)._postProcess_clearHiddenLoopPoint();
    });
}

// ---- Resolutions ----

bool DVDTrackSDResolution_Converter::handlesObject(Tarnelobject* object) { return dynamic_cast<DVDTrack*>(object); }

QVariant DVDTrackSDResolution_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    m_project = object->getProject();
    m_tracks.push_back(object->getID());
    return properties;
}

void DVDTrackSDResolution_Converter::postBuild()
{
    for (DVDOID oid : m_tracks) {
        auto* track = m_project ? dynamic_cast<DVDTrack*>(m_project->getObjectByID(oid)) : nullptr;
        DVDClip* clip = track ? track->getFirstVideoClip() : nullptr;
        DVDAsset* asset = clip ? clip->getAsset() : nullptr;
        DVDResolutionSpecPtr wanted;
        if (auto* video = dynamic_cast<DVDVideoAsset*>(asset))
            wanted = video->getResolutionSpec();
        else if (dynamic_cast<DVDPictureAsset*>(asset))
            if (const DVDStandard* sd = sdStandard(diskOf(track)))
                wanted = sd->resolutionSpecDefault();
        if (!wanted)
            continue;
        const auto current = track->getResolutionSpec();
        if (current && wanted->equals(current.get()))
            continue;
        track->setResolutionSpec(wanted.get());
    }
    m_tracks.clear();
}

bool DVDDiskConverter::handlesObject(Tarnelobject* object) { return dynamic_cast<DVDDisk*>(object); }

QVariant DVDDiskConverter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    mDisk = static_cast<DVDDisk*>(object);
    return properties;
}

DVDDisk* DVDDiskConverter::diskAtEnd(bool checkNotImporting) const
{
    DVDModelAssert(mDisk != nullptr, kDVDVersionConvertersSource);
    if (mDisk && checkNotImporting)
        DVDModelAssert(!mDisk->getProject()->isImportingIntoProject(), kDVDVersionConvertersSource);
    return mDisk;
}

void DVDMenuSDResolution_Converter::postBuild()
{
    if (!diskAtEnd(false))
        return;
    const DVDStandard* sd = sdStandard(mDisk);
    const auto spec = sd ? sd->resolutionSpecDefault() : nullptr;
    if (!spec)
        return;
    const QString name = sd->resolutionWithResolutionSpec(spec.get());
    Tarnelobject* menus = mDisk->getDVDMenuArray();
    for (uint32_t i = 0; menus && i < menus->getNumChildren(); ++i)
        if (auto* menu = dynamic_cast<DVDMenu*>(menus->getChildObj(i)))
            menu->setResolution(name);
}

QVariant DVDDiskSDResolution_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    DVDDiskConverter::preApplyProperties(object, properties);
    // Set before the stored properties load, so a stored version still wins.
    if (object->getProject())
        MethodsFromInterfaceLayer(*object->getProject())
            .setSingleChoiceProperty(object->getID(), QStringLiteral("DVDStandardVersion"), 1);
    return properties;
}

bool DVDVimoVideoResolution_Converter::handlesObject(Tarnelobject* object)
{
    return dynamic_cast<DVDVimoVideoAsset*>(object);
}

QVariant DVDVimoVideoResolution_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    QVariantMap copy = storedMap(properties);
    const DVDDisk* disk = diskOf(object);
    copy.insert(QStringLiteral("Resolution"), (!disk || disk->isNTSC()) ? QStringLiteral("DVDResolution720x480at2997i")
                                                                        : QStringLiteral("DVDResolution720x576at25i"));
    return copy;
}

// ---- Title-set allocation ----

void DVDVideoTitleSet_InitialAllocation::postBuild()
{
    if (DVDDisk* disk = diskAtEnd(true))
        disk->buildVideoTitleSetHierarchy();
}

QVariant DVDVideoTitleSet_DisableAllocation::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    DVDDiskConverter::preApplyProperties(object, properties);
    mDisk->stopVideoTitleSetAllocation();
    return properties;
}

void DVDVideoTitleSet_DisableAllocation::postBuild()
{
    if (DVDDisk* disk = diskAtEnd(true))
        disk->startVideoTitleSetAllocation();
}

// ---- 1440x1080 interlaced material of format 202 ----

namespace {
bool is1440x1080i(const DVDResolutionSpec* spec)
{
    return spec && spec->width() == 1440 && spec->height() == 1080 && !spec->isProgressive();
}
} // namespace

bool DVD1440x1080i_4x3Correction::handlesObject(Tarnelobject* object)
{
    return dynamic_cast<DVDDisk*>(object) || dynamic_cast<DVDVideoAsset*>(object);
}

void DVD1440x1080i_4x3Correction::postApplyProperties(Tarnelobject* object)
{
    if (!mDisk)
        mDisk = diskOf(object);
    if (dynamic_cast<DVDVimoVideoAsset*>(object))
        m_vimoVideoAssets.push_back(object->getID());
    if (dynamic_cast<DVDVideoAsset*>(object))
        m_videoAssets.push_back(object->getID());
}

void DVD1440x1080i_4x3Correction::postBuild()
{
    DVDModelAssert(mDisk != nullptr, kDVDVersionConvertersSource);
    if (!mDisk)
        return;
    DVDProject* project = mDisk->getProject();
    // Menus, re-evaluated in their title set.
    Tarnelobject* menus = mDisk->getDVDMenuArray();
    for (uint32_t i = 0; menus && i < menus->getNumChildren(); ++i) {
        auto* menu = dynamic_cast<DVDMenu*>(menus->getChildObj(i));
        if (!menu || !is1440x1080i(menu->getResolutionSpec().get()) || menu->getDisplayMode() != 0)
            continue;
        menu->setDisplayMode(2);
        if (DSLDisk* layer = mDisk->getDVDSpecificationLayerDisk())
            layer->evaluateObject(menu, layer->vtsForObject(menu));
    }
    // Tracks and slideshows.
    for (Tarnelobject* folder : {mDisk->getDVDTrackArray(), mDisk->getDVDSlideShowArray()})
        for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i) {
            auto* track = dynamic_cast<DVDTrack*>(folder->getChildObj(i));
            if (track && is1440x1080i(track->getResolutionSpec().get()) && track->getDisplayMode() == 0)
                track->setDisplayMode(2);
        }
    // Movie-file assets encode without the 4:3 flag.
    for (DVDOID oid : m_vimoVideoAssets) {
        auto* asset = dynamic_cast<DVDVimoVideoAsset*>(project->getObjectByID(oid));
        if (!asset || !is1440x1080i(asset->getResolutionSpec().get()))
            continue;
        EncodingParams params;
        asset->getEncodingParamsFromProperties(&params);
        if (params.is4x3) {
            params.is4x3 = 0;
            asset->setEncodingPropertiesWithParams(params, true);
        }
    }
    // Any video asset that still says 4:3 is not usable as it is.
    for (DVDOID oid : m_videoAssets) {
        auto* asset = dynamic_cast<DVDVideoAsset*>(project->getObjectByID(oid));
        if (!asset || !is1440x1080i(asset->getResolutionSpec().get()))
            continue;
        const DVDProperty* aspect = asset->getPropertyByNameNS(Tarnelobject::kInspectList, QStringLiteral("AspectRatio"));
        if (aspect && aspect->getNSStringValue() == QStringLiteral("4:3"))
            if (auto* mpeg = dynamic_cast<DVDMPEG2VideoAsset*>(asset))
                mpeg->setAssetFormatValidity(false);
    }
    m_videoAssets.clear();
    m_vimoVideoAssets.clear();
}
