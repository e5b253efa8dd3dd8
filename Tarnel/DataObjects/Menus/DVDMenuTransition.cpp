#include "DataObjects/Menus/DVDMenuTransition.h"

#include "DataObjects/DVDChoiceProperty.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/Menus/DVDTransitionOwnerRoles.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

#include <QFileInfo>
#include <cmath>

namespace DVDSlideTransitionNotifications {
const QString ClipTransitionWillChange = QStringLiteral("QAVClipTransitionWillChangeNotification");
const QString TrackTransitionWillChange = QStringLiteral("QAVTrackTransitionWillChangeNotification");
const QString ClipTransitionDurationWillChange = QStringLiteral("QAVClipTransitionDurationWillChangedNotification");
const QString TrackTransitionDurationWillChange = QStringLiteral("QAVTrackTransitionDurationWillChangeNotification");
const QString ClipTransitionDurationDidChange = QStringLiteral("QAVClipTransitionDurationDidChangedNotification");
const QString TrackTransitionDurationDidChange = QStringLiteral("QAVTrackTransitionDurationDidChangeNotification");
} // namespace DVDSlideTransitionNotifications

namespace {
namespace N = DVDSlideTransitionNotifications;

const char* const kMenuSource = "DataObjects/DVDMenuTransition";
const char* const kSlideSource = "DataObjects/DVDSlideTransition";
const char* const kThemeSource = "DataObjects/DVDTransitionTheme";

const QString kDVDMenuTransitionNotSet = QStringLiteral("notset");
const QString kColorPath = QStringLiteral("transAssetColor");
const QString kDVDMenuTransitionPath = QStringLiteral("Path");
const QString kDVDMenuTransitionRepLocFormat = QStringLiteral("RepLocFormat");
const QString kDVDMenuTransitionStandard = QStringLiteral("DVDStandard");
const QString kSDOnly = QStringLiteral("DVDStandard_SD_only");
const QString kHDOnly = QStringLiteral("DVDStandard_HD_only");
const QString kTransitionSDOrHD = QStringLiteral("DVDStandard_SD_or_HD");

const QString kModeKey = QStringLiteral("TransitionStyle_Mode");
const QString kDurationKey = QStringLiteral("TransitionStyle_Duration");
const QString kParamsKey = QStringLiteral("TransitionStyle_Params");
const QString kVideoAssetKey = QStringLiteral("TransitionStyle_VideoAsset");
const QString kAudioAssetKey = QStringLiteral("TransitionStyle_AudioAsset");
const QString kAssetKeys[] = {kVideoAssetKey, kAudioAssetKey, QStringLiteral("TransitionStyle_Start_Asset"),
                              QStringLiteral("TransitionStyle_End_Asset")};

const std::pair<uint64_t, const char*> kModeTexts[] = {
    {DVDTransition::kModeOff, "SettingFormat_Off"},
    {DVDTransition::kModeSameAsParent, "SettingFormat_SameAsMenu"},
    {DVDTransition::kModeVideo, "SettingFormat_VideoTransition"},
    {DVDTransition::kModeStill, "SettingFormat_StillTransition"},
};

const Tarnelobject* ancestorWithClass(const Tarnelobject* object, std::initializer_list<int32_t> classIDs)
{
    for (const Tarnelobject* p = object ? object->getParent() : nullptr; p; p = p->getParent())
        for (int32_t id : classIDs)
            if (p->getClassID() == id)
                return p;
    return nullptr;
}

void post(const QString& name, const DVDMessage* message)
{
    Platform::NotificationCenter::defaultCenter().postNotification(name, message);
}

QVariantList repLocFormat(const QString& path)
{
    if (path.isEmpty())
        return {QStringLiteral("SettingFormat_NotSet")};
    return {QStringLiteral("SettingFormat_Asset"), QFileInfo(path).fileName()};
}
} // namespace

// ---- Menu transition ----

std::chrono::milliseconds DVDMenuTransition::s_assetParseTimeout = std::chrono::minutes(2);

std::shared_ptr<DVDMenuTransition> DVDMenuTransition::createMenuTransition(DVDProject* project, const QString& name,
                                                                           Tarnelobject* parent)
{
    auto transition = std::make_shared<DVDMenuTransition>();
    return transition->init(project, name, parent) ? transition : nullptr;
}

bool DVDMenuTransition::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!DVDTransition::init(project, name, parent))
        return false;
    disableBroadcastMessagesRecursive(false);
    addDynSCInspPropertyNr(kAssetNr, 0, getChoiceList(42));
    addDynSCInspPropertyNr(kAudioAssetNr, 0, getChoiceList(43));
    const bool made = DVDAddFixedChild<DVDTransitionMedia>(*this, QStringLiteral("TransitionStartMedia")) &&
                      DVDAddFixedChild<DVDTransitionMedia>(*this, QStringLiteral("TransitionEndMedia"));
    enableBroadcastMessagesRecursive(false);
    return made;
}

DVDResolutionSpecPtr DVDMenuTransition::getResolutionSpec() const
{
    const auto* menu = dynamic_cast<const DVDTransitionMenuP*>(ancestorWithClass(this, {eDVDMenu_CLASSID}));
    DVDModelAssert(menu, kMenuSource);
    return menu ? menu->getResolutionSpec() : nullptr;
}

bool DVDMenuTransition::changeProperty(DVDProperty* property, DVDMessage* message)
{
    const bool changed = DVDTransition::changeProperty(property, message);
    if (!property)
        return changed;
    const int32_t nr = property->getPropertyNameNumber();
    // Undo and redo replay the duration that went with the choice; only a new choice sets it.
    if (nr == kAssetNr && changed && getProject() && !getProject()->isUndoingRedoingOrLoading()) {
        const DVDOID id = property->currentValueForMessage().toULongLong();
        if (auto* asset = isValidOID(id) ? dynamic_cast<DVDAsset*>(getProject()->getObjectPtr(id)) : nullptr)
            MethodsFromInterfaceLayer(*this).setUInt64Property(getID(), QStringLiteral("TransitionDuration"),
                                                               asset->getAssetDuration());
    } else if (nr == kDurationNr && getParent() && getParent()->getClassID() == eDVDMenu_CLASSID) {
        getParent()->recalcSize_recalcChildren(true);
    }
    return changed;
}

QString DVDMenuTransition::createTransitionModeRep(uint64_t mode)
{
    for (const auto& [value, text] : kModeTexts)
        if (value == mode)
            return QLatin1String(text);
    return QString();
}

uint64_t DVDMenuTransition::getTransitionModeFromRep(const QString& text)
{
    for (const auto& [value, rep] : kModeTexts)
        if (value != kModeOff && text.compare(QLatin1String(rep), Qt::CaseInsensitive) == 0)
            return value;
    return kModeOff;
}

QVariantMap DVDMenuTransition::createTransitionAssetDictionary(uint64_t assetID) const
{
    const auto noPath = [](const QString& path) {
        return QVariantMap{{kDVDMenuTransitionPath, path}, {kDVDMenuTransitionRepLocFormat, repLocFormat(QString())}, {kDVDMenuTransitionStandard, kTransitionSDOrHD}};
    };
    if (assetID == kSolidColorMedia)
        return noPath(kColorPath);
    const auto* asset = isValidOID(assetID) && getProject() ? dynamic_cast<DVDAsset*>(getProject()->getObjectPtr(assetID))
                                                            : nullptr;
    if (!asset)
        return noPath(kDVDMenuTransitionNotSet);
    QString standard = kTransitionSDOrHD;
    if (const auto* video = dynamic_cast<const DVDVideoAsset*>(asset))
        if (const auto* follower = dynamic_cast<const DVDStandardVersionFollowerP*>(video)) {
            const bool sd = !follower->forbidsStandardVersion(1), hd = !follower->forbidsStandardVersion(2);
            standard = sd && !hd ? kSDOnly : !sd ? kHDOnly : kTransitionSDOrHD;
        }
    const QString path = asset->getAssetFileName();
    return {{kDVDMenuTransitionPath, path}, {kDVDMenuTransitionRepLocFormat, repLocFormat(path)}, {kDVDMenuTransitionStandard, standard}};
}

uint64_t DVDMenuTransition::getTransitionAssetFromDictionary(const QVariantMap& dictionary) const
{
    const QString path = dictionary.value(kDVDMenuTransitionPath).toString();
    if (path.isEmpty() || path.compare(kDVDMenuTransitionNotSet, Qt::CaseInsensitive) == 0)
        return 0;
    if (path.compare(kColorPath, Qt::CaseInsensitive) == 0)
        return kSolidColorMedia;
    // The project's asset of that file (imported when new). Themes put their media into the
    // project's assets until menus keep a theme folder of their own.
    auto* folder = getProject() ? dynamic_cast<DVDAssetArray*>(getProject()->getMainAssetArray()) : nullptr;
    if (!folder)
        return 0;
    auto request = DVDMessage::createDVDMessage(0, 0, 0);
    request->appendNSStringValue(path);
    const DVDOID id = folder->addChildIfNotExist(request.get(), 0, 0);
    if (!isValidOID(id))
        return 0;
    // Bounded: a parse that never ends must not hang the theme's application.
    if (auto* asset = dynamic_cast<DVDAsset*>(getProject()->getObjectPtr(id)))
        asset->waitUntilParsed(s_assetParseTimeout);
    return id;
}

QVariantMap DVDMenuTransition::createTransitionStyleSettingDictionary() const
{
    QVariantMap d;
    uint32_t flags = 3;
    const auto mask = [&flags](const QVariantMap& asset) {
        const QVariant standard = asset.value(kDVDMenuTransitionStandard);
        if (standard.typeId() == QMetaType::QString)
            flags = QAVTheme::dvdStandardFlag(flags, standard.toString());
    };
    d.insert(kModeKey, createTransitionModeRep(getMode()));
    d.insert(kDurationKey, qulonglong(getDurationForInterface()));
    const QVariantMap parameters = getParameters();
    if (!parameters.isEmpty())
        d.insert(kParamsKey, parameters);
    const DVDAsset* video = getVideoAsset();
    const QVariantMap videoDict = createTransitionAssetDictionary(video ? video->getID() : 0);
    mask(videoDict);
    d.insert(kVideoAssetKey, videoDict);
    const DVDAsset* audio = getAudioAsset();
    d.insert(kAudioAssetKey, createTransitionAssetDictionary(audio ? audio->getID() : 0));
    const std::pair<const DVDTransitionMedia*, QString> media[] = {{getStartMedia(), QStringLiteral("Start")},
                                                                   {getEndMedia(), QStringLiteral("End")}};
    for (const auto& [medium, which] : media) {
        if (!medium)
            continue;
        const QString prefix = QStringLiteral("TransitionStyle_%1_").arg(which);
        d.insert(prefix + "Color", uint(medium->getColorRef()));
        d.insert(prefix + "Duration", qulonglong(medium->getDurationForInterface()));
        d.insert(prefix + "Offset", qulonglong(medium->getOffset()));
        const QVariantMap assetDict = createTransitionAssetDictionary(medium->getAssetID());
        mask(assetDict);
        d.insert(prefix + "Asset", assetDict);
    }
    // Assets that rule out both standards: reported, and written as fit for either.
    DVDModelAssert(flags != 0, kThemeSource);
    d.insert(kDVDMenuTransitionStandard, flags == 1 ? kSDOnly : flags == 2 ? kHDOnly : kTransitionSDOrHD);
    return d;
}

void DVDMenuTransition::applyTransitionStyleSettingDictionary(const QVariantMap& dictionary)
{
    if (!getProject())
        return;
    MethodsFromInterfaceLayer ui(*getProject());
    if (dictionary.contains(kModeKey))
        setMode(getTransitionModeFromRep(dictionary.value(kModeKey).toString()));
    if (dictionary.contains(kDurationKey))
        ui.setUInt64Property(getID(), QStringLiteral("TransitionDuration"), dictionary.value(kDurationKey).toULongLong());
    if (dictionary.contains(kParamsKey))
        setParameters(dictionary.value(kParamsKey).toMap());
    if (dictionary.contains(kAudioAssetKey))
        ui.setUInt64Property(getID(), QStringLiteral("AudioAsset"),
                             getTransitionAssetFromDictionary(dictionary.value(kAudioAssetKey).toMap()));
    if (dictionary.contains(kVideoAssetKey))
        ui.setUInt64Property(getID(), QStringLiteral("Asset"),
                             getTransitionAssetFromDictionary(dictionary.value(kVideoAssetKey).toMap()));
    const std::pair<DVDTransitionMedia*, QString> media[] = {{getStartMedia(), QStringLiteral("Start")},
                                                             {getEndMedia(), QStringLiteral("End")}};
    for (const auto& [medium, which] : media) {
        if (!medium)
            continue;
        const QString prefix = QStringLiteral("TransitionStyle_%1_").arg(which);
        if (dictionary.contains(prefix + "Color"))
            medium->setColorRef(dictionary.value(prefix + "Color").toUInt());
        if (dictionary.contains(prefix + "Duration"))
            medium->setDurationForInterface(dictionary.value(prefix + "Duration").toULongLong());
        if (dictionary.contains(prefix + "Offset"))
            medium->setOffset(dictionary.value(prefix + "Offset").toULongLong());
        if (dictionary.contains(prefix + "Asset"))
            medium->setAssetID(getTransitionAssetFromDictionary(dictionary.value(prefix + "Asset").toMap()));
    }
}

// ---- Slide transition ----

std::shared_ptr<DVDSlideTransition> DVDSlideTransition::createSlideTransition(DVDProject* project,
                                                                              const QString& name, Tarnelobject* parent)
{
    auto transition = std::make_shared<DVDSlideTransition>();
    return transition->init(project, name, parent) ? transition : nullptr;
}

DVDResolutionSpecPtr DVDSlideTransition::getResolutionSpec() const
{
    const auto* track =
        dynamic_cast<const DVDClipTrackP*>(ancestorWithClass(this, {eDVDSlideShow_CLASSID, eDVDTrack_CLASSID}));
    DVDModelAssert(track, kSlideSource);
    return track ? track->getResolutionSpec() : nullptr;
}

bool DVDSlideTransition::changeProperty(DVDProperty* property, DVDMessage* message)
{
    DVDProject* project = getProject();
    Tarnelobject* parent = getParent();
    if (!project || !property || !parent || project->isDuplicating())
        return DVDTransition::changeProperty(property, message);
    const int32_t c = parent->getClassID();
    const bool clip = c == eDVDVideoClip_CLASSID, track = c == eDVDTrack_CLASSID || c == eDVDSlideShow_CLASSID;
    const bool replaying = project->isUndoingOrRedoing();
    const int32_t nr = property->getPropertyNameNumber();
    if (nr == kParametersNr && !replaying)
        post(clip ? N::ClipTransitionWillChange : N::TrackTransitionWillChange, message);
    if (nr == kDurationNr) {
        if (track)
            parent->recalcSize_recalcChildren(true);
        if (!replaying && (clip || track))
            post(clip ? N::ClipTransitionDurationWillChange : N::TrackTransitionDurationWillChange, message);
    }
    const bool changed = DVDTransition::changeProperty(property, message);
    if (nr == kDurationNr) {
        // A third value false asks for no did-change notification (the editor sends more).
        const bool quiet = message && message->getCountValues() > 2 &&
                           message->getValueType(2) == eDATATYPE_BOOLEAN && !message->getBoolValue(2);
        if (!quiet && !replaying && (clip || track))
            post(clip ? N::ClipTransitionDurationDidChange : N::TrackTransitionDurationDidChange, message);
    }
    return changed;
}

// ---- Transition media ----

std::shared_ptr<DVDTransitionMedia> DVDTransitionMedia::createTransitionMedia(DVDProject* project, const QString& name,
                                                                              Tarnelobject* parent)
{
    auto media = std::make_shared<DVDTransitionMedia>();
    return media->init(project, name, parent) ? media : nullptr;
}

bool DVDTransitionMedia::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, false, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    addDynSCInspPropertyNr(540, 0, getChoiceList(47));
    addULIntegerInspPropertyNr(542, 0);
    addULIntegerInspPropertyNr(543, 0);
    addUIntegerInspPropertyNr(541, 0);
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDTransitionMedia::getBaseName() const
{
    return DVDObjectNameText("DefaultTransitionMediaName");
}

uint64_t DVDTransitionMedia::getAssetID() const
{
    // The stored number, also one that names no asset (the list's answer would be its default).
    const DVDProperty* p = getPropertyByNameNr(kInspectList, 540);
    if (const auto* choice = dynamic_cast<const DVDDynSingleChoiceProperty*>(p))
        return choice->getSelItemValue();
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

void DVDTransitionMedia::setAssetID(uint64_t id)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject())
            .setSingleChoiceProperty(getID(), QStringLiteral("TransitionMediaID"), id);
}

DVDAsset* DVDTransitionMedia::getAsset() const
{
    const uint64_t id = getAssetID();
    if (id == DVDTransition::kSolidColorMedia || !isValidOID(id) || !getProject())
        return nullptr;
    return dynamic_cast<DVDAsset*>(getProject()->getObjectPtr(id));
}

void DVDTransitionMedia::setAsset(const DVDAsset* asset)
{
    setAssetID(asset ? asset->getID() : 0);
}

bool DVDTransitionMedia::isColorAsset() const
{
    return getAssetID() == DVDTransition::kSolidColorMedia;
}

bool DVDTransitionMedia::isVideoAsset() const
{
    const DVDAsset* asset = getAsset();
    return asset && asset->getType() == DVDAsset::eASSETTYPE_VIDEO;
}

bool DVDTransitionMedia::isStillAsset() const
{
    const DVDAsset* asset = getAsset();
    return asset && asset->getType() == DVDAsset::eASSETTYPE_PICTURE;
}

uint32_t DVDTransitionMedia::getColorRef() const
{
    return getProject() ? MethodsFromInterfaceLayer(*getProject()).getUInt32Property(getID(), QStringLiteral("TransitionMediaColor"))
                        : 0;
}

void DVDTransitionMedia::setColorRef(uint32_t color)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt32Property(getID(), QStringLiteral("TransitionMediaColor"), color);
}

QColor DVDTransitionMedia::getColor() const
{
    const uint32_t c = getColorRef();
    return QColor::fromRgbF(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
                            1.0f);
}

void DVDTransitionMedia::setColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const auto component = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    setColorRef(component(rgb.redF()) << 16 | component(rgb.greenF()) << 8 | component(rgb.blueF()));
}

uint64_t DVDTransitionMedia::getOffset() const
{
    return getProject() ? MethodsFromInterfaceLayer(*getProject()).getUInt64Property(getID(), QStringLiteral("TransitionMediaOffset"))
                        : 0;
}

void DVDTransitionMedia::setOffset(uint64_t offset)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), QStringLiteral("TransitionMediaOffset"), offset);
}

uint64_t DVDTransitionMedia::getDurationForInterface() const
{
    return getProject()
               ? MethodsFromInterfaceLayer(*getProject()).getUInt64Property(getID(), QStringLiteral("TransitionMediaDuration"))
               : 0;
}

void DVDTransitionMedia::setDurationForInterface(uint64_t duration)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), QStringLiteral("TransitionMediaDuration"),
                                                                   duration);
}

// ---- Asset paths in styles ----

namespace QAVStyleTransitionAssets {

bool addIfValidTransitionAsset(const QVariantMap& settings, const QString& key, QSet<QString>& paths)
{
    if (!settings.contains(key))
        return false;
    const QString path = settings.value(key).toMap().value(kDVDMenuTransitionPath).toString();
    if (path.isEmpty() || path.compare(kDVDMenuTransitionNotSet, Qt::CaseInsensitive) == 0 ||
        path.compare(kColorPath, Qt::CaseInsensitive) == 0)
        return false;
    paths.insert(path);
    return true;
}

void collectUsedTransitionAssetsInto(QSet<QString>& paths, const QVariantMap& settings)
{
    for (const QString& key : kAssetKeys)
        addIfValidTransitionAsset(settings, key, paths);
}

void collectUsedTransitionAssetsInto(const QAVStyle& style, QSet<QString>& paths, const QString& settingKey)
{
    if (const QAVStyleSettingPtr setting = style.findSettingByPersistentName(settingKey))
        collectUsedTransitionAssetsInto(paths, setting->getSettingDictionaryRep().toMap());
}

bool replaceTransitionAsset(QVariantMap& settings, const QString& key, const QHash<QString, QString>& paths)
{
    if (!settings.contains(key))
        return false;
    QVariantMap asset = settings.value(key).toMap();
    const auto found = paths.constFind(asset.value(kDVDMenuTransitionPath).toString());
    if (found == paths.constEnd())
        return false;
    asset.insert(kDVDMenuTransitionPath, *found);
    settings.insert(key, asset);
    return true;
}

bool replaceTransitionAssetsWithDict(QVariantMap& settings, const QHash<QString, QString>& paths)
{
    bool replaced = false;
    for (const QString& key : kAssetKeys)
        replaced = replaceTransitionAsset(settings, key, paths) || replaced;
    return replaced;
}

bool replaceTransitionAssets(QAVStyle& style, const QString& settingKey, const QHash<QString, QString>& paths)
{
    const QAVStyleSettingPtr setting = style.findSettingByPersistentName(settingKey);
    if (!setting)
        return false;
    QVariantMap copy = setting->getSettingDictionaryRep().toMap();
    if (!replaceTransitionAssetsWithDict(copy, paths))
        return false;
    setting->setSettingDictionaryRep(copy);
    return true;
}

} // namespace QAVStyleTransitionAssets

void DVDRegisterTransitionArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDTransition>(QStringLiteral("DVDTransition"));
    DVDRegisterDataObjectArchiveClass<DVDMenuTransition>(QStringLiteral("DVDMenuTransition"));
    DVDRegisterDataObjectArchiveClass<DVDSlideTransition>(QStringLiteral("DVDSlideTransition"));
    DVDRegisterDataObjectArchiveClass<DVDTransitionMedia>(QStringLiteral("DVDTransitionMedia"));
}
