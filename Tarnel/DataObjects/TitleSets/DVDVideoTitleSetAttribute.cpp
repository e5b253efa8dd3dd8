#include "DataObjects/TitleSets/DVDVideoTitleSetAttribute.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {
constexpr const char* kDVDVideoTitleSetAttributeSource = "DataObjects/DVDVideoTitleSetAttribute";
constexpr int32_t kAudioPCM = 6;
constexpr int32_t kAudioVimoReel = 12;

struct AttributeKeys {
    const char* key;
    const char* inner;
};

AttributeKeys keysOf(int32_t type)
{
    switch (type) {
    case VideoTitleSetAttribute::kResolution: return {"VTSMenuVideoResolutionKey", "VTSResolutionKey"};
    case VideoTitleSetAttribute::kDisplayMode: return {"VTSMenuVideoDisplayModeKey", "VTSDisplayModeKey"};
    case VideoTitleSetAttribute::kAudioCodec: return {"VTSMenuAudioCodecKey", "VTSAudioCodecKey"};
    case VideoTitleSetAttribute::kAudioSampleRate: return {"VTSMenuAudioSampleRateKey", "VTSAudioSampleRateKey"};
    case VideoTitleSetAttribute::kAudioBitDepth: return {"VTSMenuAudioBitDepthKey", "VTSAudioBitDepthKey"};
    case VideoTitleSetAttribute::kAudioBitRate: return {"VTSMenuAudioBitRateKey", "VTSAudioBitRateKey"};
    case VideoTitleSetAttribute::kAudioChannelMode: return {"VTSMenuAudioChannelModeKey", "VTSAudioChannelModeKey"};
    case VideoTitleSetAttribute::kVideoCodec: return {"VTSMenuVideoCodecKey", "VTSVideoCodecKey"};
    default: return {nullptr, nullptr};
    }
}

// One attribute type of the table: the keys and how a menu's value is read.
class MenuAttribute : public VideoTitleSetAttribute {
public:
    MenuAttribute(int32_t type, DVDVideoTitleSet* owner) : VideoTitleSetAttribute(owner), m_type(type) {}
    int32_t type() const override { return m_type; }
    QString _attributeKey() const override { return QString::fromLatin1(keysOf(m_type).key); }

    QVariant valueOfObject(const Tarnelobject* menu) const override
    {
        const DVDVideoTitleSetMenuP* role = DVDVideoTitleSetMenuOf(menu);
        if (!role)
            return {};
        switch (m_type) {
        case kResolution: {
            const auto* disk = dynamic_cast<const DVDDisk*>(menu->getDVDDisk());
            const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
            const DVDResolutionSpecPtr spec = role->getResolutionSpec();
            return standard && spec ? standard->resolutionWithResolutionSpec(spec.get()) : QString();
        }
        case kDisplayMode: return QVariant::fromValue<qulonglong>(uint32_t(role->getAspectRatio()));
        case kVideoCodec: {
            const DVDVideoCodecSpecPtr codec = role->getVideoCodecSpec();
            const QString name = codec ? codec->codec() : QString();
            return codec && name != QStringLiteral("UndefinedVideoCodec") ? QVariant(name) : QVariant();
        }
        default: break;
        }
        const std::shared_ptr<DVDAudioSpec> audio = role->hasValidAudio() ? role->getAudioSpec() : nullptr;
        if (!audio)
            return {};
        switch (m_type) {
        case kAudioCodec: {
            const int32_t format = audio->type();
            if (format < kAudioPCM || format > kAudioVimoReel)
                return {};
            // The movie-file audio is written as PCM.
            return QVariant::fromValue<qulonglong>(uint32_t(format == kAudioVimoReel ? kAudioPCM : format));
        }
        case kAudioSampleRate: return QVariant::fromValue<qulonglong>(audio->sampleRate());
        case kAudioBitDepth: return QVariant::fromValue<qulonglong>(audio->bitsPerSample());
        case kAudioBitRate: return QVariant::fromValue<qulonglong>(audio->bitRate());
        case kAudioChannelMode: return QVariant::fromValue<qulonglong>(uint32_t(audio->codingMode()));
        default: return {};
        }
    }

protected:
    QString innerKey() const override { return QString::fromLatin1(keysOf(m_type).inner); }

private:
    int32_t m_type;
};

bool sameValue(const QVariant& stored, const QVariant& value)
{
    if (!stored.isValid() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QString)
        return stored.toString() == value.toString();
    return stored.toULongLong() == value.toULongLong();
}
} // namespace

const DVDVideoTitleSetMenuP* DVDVideoTitleSetMenuOf(const Tarnelobject* item)
{
    return item && item->getClassID() == eDVDMenu_CLASSID ? dynamic_cast<const DVDVideoTitleSetMenuP*>(item) : nullptr;
}

VideoTitleSetAttribute::VideoTitleSetAttribute(DVDVideoTitleSet* owner) : _owner(owner)
{
    TSSetLogDetailLevelFromDefault(QStringLiteral("DSLDisk"), QStringLiteral("QAVVTSDebugLevel"));
}

std::unique_ptr<VideoTitleSetAttribute> VideoTitleSetAttribute::createAttributeForType(int32_t type,
                                                                                       DVDVideoTitleSet* owner)
{
    if (!keysOf(type).key)
        return nullptr;
    return std::make_unique<MenuAttribute>(type, owner);
}

DVDProject* VideoTitleSetAttribute::_project() const
{
    return _owner ? _owner->getProject() : nullptr;
}

QVariantMap VideoTitleSetAttribute::_attributeDictionary() const
{
    return _owner ? _owner->vtsDictionary().value(_attributeKey()).toMap() : QVariantMap();
}

QVariant VideoTitleSetAttribute::valueOfObject(const Tarnelobject*) const
{
    DVDModelAssertText("valueOfObject must be provided by the attribute's type", kDVDVideoTitleSetAttributeSource);
    return {};
}

bool VideoTitleSetAttribute::isCompatibleWithObject(const Tarnelobject* menu) const
{
    if (!appliesToObject(menu))
        return false;
    if (isAttributeDefined() && _isAttributeDefinedInObject(menu))
        return isEqualToObject(menu);
    return true;
}

bool VideoTitleSetAttribute::isDictionaryEqualToObject(const Tarnelobject* menu) const
{
    const QVariantMap entry = _attributeDictionary();
    return sameValue(entry.value(innerKey()), valueOfObject(menu));
}

void VideoTitleSetAttribute::setAttributeWithObject(const Tarnelobject* menu)
{
    const QVariant value = valueOfObject(menu);
    if (value.isValid())
        _setAttributeDictionary({{innerKey(), value}});
}

void VideoTitleSetAttribute::_setAttributeDictionary(const QVariantMap& entry)
{
    if (!_owner)
        return;
    QVariantMap dictionary = _owner->vtsDictionary();
    if (entry.isEmpty())
        dictionary.remove(_attributeKey());
    else
        dictionary.insert(_attributeKey(), entry);
    if (dictionary != _owner->vtsDictionary())
        _owner->setVtsDictionary(dictionary);
}

Tarnelobject* VideoTitleSetAttribute::_getDefiningObject() const
{
    DVDProject* project = _project();
    if (!project || !isAttributeDefined())
        return nullptr;
    const QSet<DVDOID>& from = _lockedItemSet.isEmpty() ? _unlockedItemSet : _lockedItemSet;
    for (DVDOID oid : from)
        if (Tarnelobject* menu = project->getObjectByID(oid))
            return menu;
    return nullptr;
}

// ---- Item sets with undo ----

void VideoTitleSetAttribute::changeItemSet(bool locked, bool add, DVDOID menu)
{
    if (!menu)
        return;
    QSet<DVDOID>& set = setFor(locked);
    if (add ? set.contains(menu) : !set.contains(menu))
        return;
    if (add)
        set.insert(menu);
    else
        set.remove(menu);
    DVDProject* project = _project();
    if (!project || project->isLoading() || !_owner)
        return;
    KorrelUndoManager* undo = project->getUndoManager() ? project->getUndoManager()->getKorrelUndoManager() : nullptr;
    if (!undo)
        return;
    // Keyed by ids: the step finds the set and its attribute again when it runs.
    const DVDOID owner = _owner->getID();
    const int32_t kind = type();
    undo->registerUndo([project, owner, kind, locked, add, menu] {
        auto* set = dynamic_cast<DVDVideoTitleSet*>(project->getObjectByID(owner));
        VideoTitleSetAttribute* attribute = set ? set->_attributeOfType(kind) : nullptr;
        DVDModelAssert(attribute, kDVDVideoTitleSetAttributeSource);
        if (attribute)
            attribute->changeItemSet(locked, !add, menu);
    });
}

void VideoTitleSetAttribute::_addToLockedSet(DVDOID menu) { changeItemSet(true, true, menu); }
void VideoTitleSetAttribute::_removeFromLockedSet(DVDOID menu) { changeItemSet(true, false, menu); }
void VideoTitleSetAttribute::_addToUnlockedSet(DVDOID menu) { changeItemSet(false, true, menu); }
void VideoTitleSetAttribute::_removeFromUnlockedSet(DVDOID menu) { changeItemSet(false, false, menu); }

// ---- Membership ----

bool VideoTitleSetAttribute::addObjectToAttribute(Tarnelobject* menu)
{
    if (!appliesToObject(menu))
        return false;
    const bool locked = DVDVideoTitleSetItem::isLockedToVideoTitleSet(menu);
    if (isAttributeDefined()) {
        if (isDictionaryEqualToObject(menu)) {
            changeItemSet(locked, true, menu->getID());
            return false;
        }
        if (locked && _lockedItemSet.isEmpty()) {
            setAttributeWithObject(menu);
            _addToLockedSet(menu->getID());
            return true;
        }
        return false;
    }
    if (!_isAttributeDefinedInObject(menu))
        return false;
    setAttributeWithObject(menu);
    changeItemSet(locked, true, menu->getID());
    return true;
}

bool VideoTitleSetAttribute::removeObjectFromAttribute(Tarnelobject* menu)
{
    if (!appliesToObject(menu))
        return !isAttributeDefined();
    if (isAttributeDefined() && isDictionaryEqualToObject(menu))
        changeItemSet(DVDVideoTitleSetItem::isLockedToVideoTitleSet(menu), false, menu->getID());
    // The set may hold the menu under its other lock state (it changed meanwhile).
    changeItemSet(true, false, menu->getID());
    changeItemSet(false, false, menu->getID());
    if (isAttributeDefined())
        return false;
    _setAttributeDictionary({});
    return true;
}

bool VideoTitleSetAttribute::lockPropertyChangedForObject(Tarnelobject* menu)
{
    if (!menu)
        return false;
    const bool locked = DVDVideoTitleSetItem::isLockedToVideoTitleSet(menu);
    changeItemSet(!locked, false, menu->getID());
    return addObjectToAttribute(menu);
}

bool VideoTitleSetAttribute::evaluateAttributeWithObject(Tarnelobject* menu)
{
    if (!appliesToObject(menu))
        return false;
    const bool locked = DVDVideoTitleSetItem::isLockedToVideoTitleSet(menu);
    const DVDOID oid = menu->getID();
    if (setFor(locked).contains(oid)) {
        if (isDictionaryEqualToObject(menu))
            return false;
        changeItemSet(locked, false, oid);
        return !isAttributeDefined();
    }
    if (_isAttributeDefinedInObject(menu)) {
        if (isEqualToObject(menu)) {
            changeItemSet(locked, true, oid);
            return false;
        }
        if (!isAttributeDefined()) {
            setAttributeWithObject(menu);
            changeItemSet(locked, true, oid);
            return true;
        }
    }
    return false;
}

void VideoTitleSetAttribute::resetAttributeWithObject(Tarnelobject* menu)
{
    for (DVDOID oid : QSet<DVDOID>(_lockedItemSet))
        changeItemSet(true, false, oid);
    for (DVDOID oid : QSet<DVDOID>(_unlockedItemSet))
        changeItemSet(false, false, oid);
    if (menu && _isAttributeDefinedInObject(menu)) {
        setAttributeWithObject(menu);
        changeItemSet(DVDVideoTitleSetItem::isLockedToVideoTitleSet(menu), true, menu->getID());
    }
}

void VideoTitleSetAttribute::buildAttributeWithObject(Tarnelobject* menu)
{
    if (menu && isDictionaryEqualToObject(menu))
        changeItemSet(DVDVideoTitleSetItem::isLockedToVideoTitleSet(menu), true, menu->getID());
}
