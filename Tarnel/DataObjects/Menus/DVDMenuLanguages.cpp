// A menu's languages: the background and overlay slots per disc language, the actual language the
// editors see through "Asset" and "OverlayPicture", the audio streams per language, and the relay
// that reports modified assets of the menu's descendants as modifications of the menu.
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDFreezeScope.h"
#include "DataObjects/Menus/DVDLanguageChange.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <algorithm>

namespace {
const char* const kDVDMenuLanguagesSource = "DataObjects/DVDMenu";
const QString kAudioChangedKey = QStringLiteral("notifyMenuAudioChanged");
constexpr int32_t kAudioAssetList = 30;


DVDMessagePtr messageOf(const Platform::Notification& notification)
{
    return notification.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
}

bool isDescendant(const Tarnelobject* root, const void* object)
{
    for (uint32_t i = 0; root && i < root->getNumChildren(); ++i) {
        const Tarnelobject* child = root->getChildObj(i);
        if (!child)
            continue;
        if (static_cast<const void*>(child) == object ||
            static_cast<const void*>(static_cast<const DVDMessageClient*>(child)) == object ||
            isDescendant(child, object))
            return true;
    }
    return false;
}
} // namespace

MethodsFromInterfaceLayer DVDMenu::adapter() const
{
    return DVDProjectAdapterOf(this);
}

Tarnelobject* DVDMenu::languageFolder() const
{
    const auto* disk = dynamic_cast<const DVDDisk*>(getDVDDisk());
    return disk ? disk->getDVDLanguageArray() : nullptr;
}

uint32_t DVDMenu::languageCount() const
{
    const Tarnelobject* folder = languageFolder();
    return folder ? folder->getNumChildren() : 0;
}

// ---- Observers ----

void DVDMenu::initLanguageObserver()
{
    const Tarnelobject* folder = languageFolder();
    const Tarnelobject* disk = folder ? folder->getParent() : nullptr;
    if (!folder || !isValidOID(folder->getID()) || !disk || !getProject()) {
        DVDModelAssertText("m_LanguageFolder && [m_LanguageFolder getOID] != 0", kDVDMenuLanguagesSource);
        return;
    }
    if (m_LanguageObserversRegistered && folder == m_LanguageFolder)
        return;
    // Another disc than the one observed (a menu made while its disc was read): start over.
    const bool restart = m_LanguageObserversRegistered;
    if (restart) {
        m_modelObservers.clear();
        m_ObservedStreams.clear();
    }
    MethodsFromInterfaceLayer ui(*getProject());
    auto on = [this](void (DVDMenu::*handler)(const DVDMessage&)) {
        return [this, handler](const Platform::Notification& n) {
            if (const DVDMessagePtr m = messageOf(n))
                (this->*handler)(*m);
        };
    };
    ui.addDVDObserver(m_modelObservers, on(&DVDMenu::languageAdded), eMESSAGE_CHILD_ADDED, folder->getID());
    ui.addDVDObserver(m_modelObservers, on(&DVDMenu::languageMoved), eMESSAGE_CHILD_MOVED, folder->getID());
    ui.addDVDObserver(m_modelObservers, on(&DVDMenu::languageDeleted), eMESSAGE_CHILD_DELETED, folder->getID());
    DVDObserveCurrentLanguageChanges(m_modelObservers, *disk, [this](const DVDMessage& m) { diskPropChanged(m); });
    m_LanguageFolder = folder;
    m_LanguageObserversRegistered = true;
    if (restart)
        _observeAllLanguageStreams();
}

void DVDMenu::_observeLanguageStream(DVDOID stream)
{
    if (!isValidOID(stream) || !getProject() ||
        std::find(m_ObservedStreams.begin(), m_ObservedStreams.end(), stream) != m_ObservedStreams.end())
        return;
    const auto* s = dynamic_cast<const DVDStream*>(objectOf(stream));
    const DVDClipArray* clips = s ? s->getClipFolder() : nullptr;
    if (!clips)
        return;
    // The clips live in the stream's clip folder; its child messages are the stream's clip events.
    MethodsFromInterfaceLayer ui(*getProject());
    ui.addDVDObserver(
        m_modelObservers, [this](const Platform::Notification&) { _handleClipAdded(); }, eMESSAGE_CHILD_ADDED,
        clips->getID());
    ui.addDVDObserver(
        m_modelObservers, [this](const Platform::Notification&) { _handleClipMoved(); }, eMESSAGE_CHILD_MOVED,
        clips->getID());
    ui.addDVDObserver(
        m_modelObservers, [this](const Platform::Notification&) { _handleClipDeleted(); }, eMESSAGE_CHILD_DELETED,
        clips->getID());
    m_ObservedStreams.push_back(stream);
}

void DVDMenu::_unobserveLanguageStream(DVDOID stream)
{
    const auto it = std::find(m_ObservedStreams.begin(), m_ObservedStreams.end(), stream);
    if (it == m_ObservedStreams.end() || !getProject())
        return;
    m_ObservedStreams.erase(it);
    const auto* s = dynamic_cast<const DVDStream*>(objectOf(stream));
    const DVDClipArray* clips = s ? s->getClipFolder() : nullptr;
    if (!clips)
        return;
    MethodsFromInterfaceLayer ui(*getProject());
    for (int32_t type : {eMESSAGE_CHILD_ADDED, eMESSAGE_CHILD_MOVED, eMESSAGE_CHILD_DELETED})
        ui.removeDVDObserver(m_modelObservers, type, clips->getID());
}

void DVDMenu::_observeAllLanguageStreams()
{
    for (uint32_t i = 0; m_AudioStreamLanguageArray && i < m_AudioStreamLanguageArray->getNumChildren(); ++i)
        if (const Tarnelobject* s = m_AudioStreamLanguageArray->getChildObj(i))
            _observeLanguageStream(s->getID());
}

void DVDMenu::_unobserveAllLanguageStreams()
{
    const std::vector<DVDOID> observed = m_ObservedStreams;
    for (DVDOID stream : observed)
        _unobserveLanguageStream(stream);
}

// ---- Language events ----

bool DVDMenu::languageEventApplies(uint32_t maxCount, const char* assertion) const
{
    // Undo and loading bring the slots back themselves.
    if (!getProject() || getProject()->isUndoingRedoingOrLoading() || m_FirstAssetPropertyID == kNotFound)
        return false;
    if (languageCount() > maxCount) {
        DVDModelAssertText(assertion, kDVDMenuLanguagesSource);
        return false;
    }
    return true;
}

void DVDMenu::passToButtons(const std::function<void(DVDButton&)>& pass) const
{
    const DVDButtonArray* folder = getButtonArray();
    for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i) {
        auto* b = dynamic_cast<DVDButton*>(folder->getChildObj(i));
        if (!b) {
            DVDModelAssertText("[child isKindOfClass:[DVDButton class]]", kDVDMenuLanguagesSource);
            continue;
        }
        pass(*b);
    }
}

void DVDMenu::diskPropChanged(const DVDMessage& message)
{
    if (!DVDIsCurrentLanguageChange(message, getProject(), languageCount(), kDVDMenuLanguagesSource))
        return;
    uint32_t position = 0;
    const DVDOID language = DVDDiskInterface(*getProject()).getCurrentLanguageAndIndex(&position);
    if ((position != m_ActualLanguage || language != m_ActualLanguageOID) && position < uint32_t(kMaxLanguages) &&
        m_FirstAssetPropertyID != kNotFound) {
        DVDFreezeScope freeze(mfreezeActualLanguage);
        setChoicePropertyValueDirect(m_ActualAssetPropertyID, valueAt(m_FirstAssetPropertyID + position), true);
        _addAudioStreamForLanguage(position);
        setChoicePropertyValueDirect(m_ActualOverlayPropertyID, valueAt(m_FirstOverlayPropertyID + position), true);
    }
    m_ActualLanguageOID = language;
    m_ActualLanguage = position;
    notifyMenuAudioChanged();
    passToButtons([&](DVDButton& b) { b.diskPropChanged(message); });
}

void DVDMenu::_resetActualLanguage()
{
    if (!getProject() || !getProject()->getDisk() || m_FirstAssetPropertyID == kNotFound)
        return;
    uint32_t position = 0;
    const DVDOID language = DVDDiskInterface(*getProject()).getCurrentLanguageAndIndex(&position);
    if ((position == m_ActualLanguage && language == m_ActualLanguageOID) || position >= uint32_t(kMaxLanguages))
        return;
    setChoicePropertyValueDirect(m_ActualAssetPropertyID, valueAt(m_FirstAssetPropertyID + position), true);
    _addAudioStreamForLanguage(position);
    setChoicePropertyValueDirect(m_ActualOverlayPropertyID, valueAt(m_FirstOverlayPropertyID + position), true);
}

void DVDMenu::languageAdded(const DVDMessage& message)
{
    if (!languageEventApplies(uint32_t(kMaxLanguages), "numLanguages<=16"))
        return;
    if (message.getCountValues() < 1 || message.getValueType(0) != eDATATYPE_UINT32)
        return;
    const uint32_t a = languageCount();
    const uint32_t p = message.getUInt32Value(0);
    if (a == 0 || p >= a)
        return;
    {
        DVDFreezeScope freeze(mfreezeActualLanguage);
        insertProperty(m_FirstAssetPropertyID + p, m_FirstAssetPropertyID + a - 1, valueAt(m_FirstAssetPropertyID));
        _addAudioStreamForLanguage(p);
        insertProperty(m_FirstOverlayPropertyID + p, m_FirstOverlayPropertyID + a - 1,
                       valueAt(m_FirstOverlayPropertyID));
        _resetActualLanguage();
    }
    passToButtons([&](DVDButton& b) { b.languageAdded(message); });
}

void DVDMenu::languageMoved(const DVDMessage& message)
{
    if (!languageEventApplies(uint32_t(kMaxLanguages), "numLanguages<=16"))
        return;
    if (message.getCountValues() < 2 || message.getValueType(0) != eDATATYPE_UINT32 ||
        message.getValueType(1) != eDATATYPE_UINT32)
        return;
    const uint32_t from = message.getUInt32Value(0), to = message.getUInt32Value(1);
    if (from >= uint32_t(kMaxLanguages) || to >= uint32_t(kMaxLanguages))
        return;
    {
        DVDFreezeScope freeze(mfreezeActualLanguage);
        if (from != to) {
            moveProperty(m_FirstAssetPropertyID + from, m_FirstAssetPropertyID + to);
            _moveAudioStreamForLanguage(from, to);
            moveProperty(m_FirstOverlayPropertyID + from, m_FirstOverlayPropertyID + to);
        }
        _resetActualLanguage();
    }
    passToButtons([&](DVDButton& b) { b.languageMoved(message); });
}

void DVDMenu::languageDeleted(const DVDMessage& message)
{
    if (!languageEventApplies(uint32_t(kMaxLanguages) - 1, "numLanguages<16"))
        return;
    if (message.getCountValues() < 1 || message.getValueType(0) != eDATATYPE_UINT32)
        return;
    const uint32_t a = languageCount();
    const uint32_t p = message.getUInt32Value(0);
    if (p > a)
        return;
    {
        DVDFreezeScope freeze(mfreezeActualLanguage);
        removeProperty(m_FirstAssetPropertyID + p, m_FirstAssetPropertyID + a + 1);
        _removeAudioStreamForLanguage(p);
        removeProperty(m_FirstOverlayPropertyID + p, m_FirstOverlayPropertyID + a + 1);
        _resetActualLanguage();
    }
    passToButtons([&](DVDButton& b) { b.languageDeleted(message); });
}

// ---- Audio streams per language ----

DVDOID DVDMenu::_getLanguageAtIndex(uint32_t language) const
{
    const Tarnelobject* stream = m_AudioStreamLanguageArray && language < m_AudioStreamLanguageArray->getNumChildren()
                                     ? m_AudioStreamLanguageArray->getChildObj(language)
                                     : nullptr;
    return stream ? stream->getID() : 0;
}

DVDOID DVDMenu::getAudioStreamForLanguage_ReadOnly(uint32_t language) const
{
    return _getLanguageAtIndex(language);
}

void DVDMenu::_addAudioStreamForLanguage(uint32_t language)
{
    if (language >= uint32_t(kMaxLanguages)) {
        DVDModelAssertText("language < 16", kDVDMenuLanguagesSource);
        return;
    }
    if (!m_AudioStreamLanguageArray || !isValidOID(m_AudioStreamLanguageArray->getID())) {
        DVDModelAssertText("[m_AudioStreamLanguageArray getOID] != 0", kDVDMenuLanguagesSource);
        return;
    }
    MethodsFromInterfaceLayer ui = adapter();
    while (language >= m_AudioStreamLanguageArray->getNumChildren()) {
        const uint32_t before = m_AudioStreamLanguageArray->getNumChildren();
        const DVDOID stream = ui.sendAddChild(m_AudioStreamLanguageArray->getID());
        if (!isValidOID(stream) || m_AudioStreamLanguageArray->getNumChildren() == before) {
            DVDModelAssertText("newStream != 0", kDVDMenuLanguagesSource);
            return;
        }
        _observeLanguageStream(stream);
        const DVDOID first = _getLanguageAtIndex(0);
        if (first != stream)
            _mirrorContentsOf(first, stream);
    }
    DVDModelAssert(m_AudioStreamLanguageArray->getNumChildren() <= uint32_t(kMaxLanguages), kDVDMenuLanguagesSource);
}

void DVDMenu::_mirrorContentsOf(DVDOID source, DVDOID target)
{
    auto* from = dynamic_cast<DVDStream*>(objectOf(source));
    auto* to = dynamic_cast<DVDStream*>(objectOf(target));
    if (!from || !to)
        return;
    to->deleteAllClips();
    MethodsFromInterfaceLayer ui = adapter();
    for (uint32_t i = 0; i < from->numberOfClips(); ++i) {
        const DVDClip* clip = from->getClip(i);
        if (!clip || !to->getClipFolder())
            continue;
        const DVDOID copy = ui.duplicateObject(clip->getID(), to->getClipFolder()->getID());
        if (!isValidOID(copy))
            to->newClipAtWithAsset(assetOf(clip->getActualAsset()), -1);
    }
}

void DVDMenu::_moveAudioStreamForLanguage(uint32_t from, uint32_t to)
{
    if (from >= uint32_t(kMaxLanguages) || to >= uint32_t(kMaxLanguages) || !m_AudioStreamLanguageArray) {
        DVDModelAssertText("language < 16 && m_AudioStreamLanguageArray", kDVDMenuLanguagesSource);
        return;
    }
    const uint32_t n = m_AudioStreamLanguageArray->getNumChildren();
    if (from < n && to < n && from != to)
        adapter().sendMoveChild(m_AudioStreamLanguageArray->getID(), from, to);
    postMenuAudioChanged(DVDMenuAudioChangedNotification);
}

void DVDMenu::_removeAudioStreamForLanguage(uint32_t language)
{
    if (language >= uint32_t(kMaxLanguages) || !m_AudioStreamLanguageArray) {
        DVDModelAssertText("language < 16 && m_AudioStreamLanguageArray", kDVDMenuLanguagesSource);
        return;
    }
    const DVDOID stream = _getLanguageAtIndex(language);
    if (isValidOID(stream)) {
        _unobserveLanguageStream(stream);
        adapter().sendDeleteChild(m_AudioStreamLanguageArray->getID(), language);
    }
    postMenuAudioChanged(DVDMenuAudioChangedNotification);
}

// ---- Audio notifications ----

void DVDMenu::postMenuAudioChanged(const QString& name)
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        name, static_cast<const DVDMessageClient*>(this),
        {{DVDMenuAudioObjectKey, QVariant::fromValue(static_cast<void*>(this))}});
}

void DVDMenu::_handleClipAdded()
{
    _vtsAllocationNotifyMenuAudioChanged();
    _delayedNotifyMenuAudioChanged();
}

void DVDMenu::_handleClipMoved()
{
    _delayedNotifyMenuAudioChanged();
}

void DVDMenu::_handleClipDeleted()
{
    _vtsAllocationNotifyMenuAudioChanged();
    _delayedNotifyMenuAudioChanged();
}

void DVDMenu::_vtsAllocationNotifyMenuAudioChanged()
{
    postMenuAudioChanged(DVDVTSMenuAudioChangedNotification);
}

void DVDMenu::_delayedNotifyMenuAudioChanged()
{
    // One deferred notification per turn, however many clips changed.
    Platform::EndOfTurnQueue::instance().cancel(this, kAudioChangedKey);
    Platform::EndOfTurnQueue::instance().perform([this] { notifyMenuAudioChanged(); }, kAudioChangedOrder, this,
                                                 kAudioChangedKey);
}

void DVDMenu::notifyMenuAudioChanged()
{
    postMenuAudioChanged(DVDMenuAudioChangedNotification);
}

// ---- Audio assets ----

bool DVDMenu::_checkIfAudioAssetIsLegalForMenu(DVDOID asset) const
{
    DVDAsset* a = assetOf(asset);
    for (uint32_t n = 0; n < uint32_t(kMaxLanguages); ++n) {
        auto* stream = dynamic_cast<DVDStream*>(objectOf(_getLanguageAtIndex(n)));
        if (stream && !stream->checkIfAudioAssetIsLegalForWithAsset(a, 0))
            return false;
    }
    return true;
}

bool DVDMenu::addAudioAsset(DVDOID asset, int32_t index, uint32_t language)
{
    if (!m_AudioStreamLanguageArray || !isValidOID(m_AudioStreamLanguageArray->getID())) {
        DVDModelAssertText("[m_AudioStreamLanguageArray getOID] != 0", kDVDMenuLanguagesSource);
        return false;
    }
    _addAudioStreamForLanguage(language);
    auto* stream = dynamic_cast<DVDStream*>(objectOf(_getLanguageAtIndex(language)));
    if (!stream) {
        DVDModelAssertText("stream != nil", kDVDMenuLanguagesSource);
        return false;
    }
    if (!_checkIfAudioAssetIsLegalForMenu(asset))
        return false;
    DVDAsset* a = assetOf(asset);
    DVDClip* clip = stream->newClipAtWithAsset(a, index);
    _adjustDuration(a);

    uint32_t total = 0;
    for (uint32_t n = 0; n < uint32_t(kMaxLanguages); ++n)
        total += getNumAudioAssetsForLanguage(n);
    if (clip && total == 1 && isLockedToVideoTitleSet()) {
        const auto* disk = getProject() ? getProject()->getDisk() : nullptr;
        const auto* sets = disk ? dynamic_cast<const DVDVideoTitleSetArray*>(disk->getDVDVideoTitleSetArray()) : nullptr;
        const DVDVideoTitleSet* set = sets ? sets->videoTitleSetForObject(this) : nullptr;
        // The disc-structure layer's evaluation is not in place here; a set that no longer takes the
        // locked menu is the case it answers with "remove".
        if (set && !set->isCompatibleLockedItem(this))
            stream->deleteClip(clip);
    }
    return true;
}

bool DVDMenu::moveAudioAssetFromIndex(uint32_t from, uint32_t to, uint32_t language)
{
    const DVDOID streamID = _getLanguageAtIndex(language);
    if (!isValidOID(streamID))
        DVDModelAssertText("[stream getOID] != 0", kDVDMenuLanguagesSource);
    const auto* stream = dynamic_cast<const DVDStream*>(objectOf(streamID));
    const DVDClipArray* clips = stream ? stream->getClipFolder() : nullptr;
    if (clips && from < clips->getNumChildren() && to < clips->getNumChildren() && from != to)
        adapter().sendMoveChild(clips->getID(), from, to);
    return true;
}

bool DVDMenu::removeAudioAssetAtIndex(uint32_t index, uint32_t language)
{
    if (!m_AudioStreamLanguageArray)
        DVDModelAssertText("m_AudioStreamLanguageArray", kDVDMenuLanguagesSource);
    auto* stream = dynamic_cast<DVDStream*>(objectOf(_getLanguageAtIndex(language)));
    if (!stream) {
        DVDModelAssertText("stream", kDVDMenuLanguagesSource);
        return false;
    }
    return index < stream->numberOfClips() && stream->deleteClipWithClipIndex(index);
}

uint32_t DVDMenu::getNumAudioAssetsForLanguage(uint32_t language) const
{
    const auto* stream = dynamic_cast<const DVDStream*>(objectOf(_getLanguageAtIndex(language)));
    return stream ? stream->numberOfClips() : 0;
}

DVDOID DVDMenu::getAudioAssetIDAtIndex(uint32_t index, uint32_t language) const
{
    const auto* stream = dynamic_cast<const DVDStream*>(objectOf(_getLanguageAtIndex(language)));
    const DVDClip* clip = stream && index < stream->numberOfClips() ? stream->getClip(index) : nullptr;
    return clip ? clip->getActualAsset() : 0;
}

// ---- Load repairs ----

void DVDMenu::_postProcess_EnsureLanguagesExist()
{
    if (!getProject() || !getProject()->getDisk())
        return;
    const uint32_t streams =
        std::min<uint32_t>(m_AudioStreamLanguageArray ? m_AudioStreamLanguageArray->getNumChildren() : 0, kMaxLanguages);
    DVDDiskInterface disc(*getProject());
    uint32_t languages = disc.getNumDiskLanguages();
    while (languages < streams) {
        if (!isValidOID(disc.newLanguage(uint32_t(-1))))
            break;
        ++languages;
    }
}

void DVDMenu::_postProcess_addAudioAsset(const QString& assetName, uint32_t language)
{
    DVDProject* project = getProject();
    if (!project) {
        DVDModelAssertText("[self project]", kDVDMenuLanguagesSource);
        return;
    }
    const auto list = project->getChoiceList(kAudioAssetList);
    for (uint32_t i = 0, n = list ? list->getNumItems() : 0; i < n; ++i) {
        if (list->getItemName(i) != assetName)
            continue;
        const DVDOID asset = list->getItemValue(i);
        if (isValidOID(asset))
            addAudioAsset(asset, -1, language);
        return;
    }
}

// ---- Relay ----

void DVDMenu::_initCompositeObjects()
{
    mAudioChangeNotificationRelay = DVDMenu_AudioChangeNotificationRelay::aRelayForMenu(this);
}

DVDMenu_AudioChangeNotificationRelay::DVDMenu_AudioChangeNotificationRelay(DVDMenu* menu) : mMenu(menu)
{
    m_observers.add(QStringLiteral("QAVAssociatedAssetWasModifiedNotification"), nullptr,
                    [this](const Platform::Notification& n) { _associatedAssetWasModified(n); });
}

DVDMenu_AudioChangeNotificationRelay::~DVDMenu_AudioChangeNotificationRelay() = default;

std::unique_ptr<DVDMenu_AudioChangeNotificationRelay> DVDMenu_AudioChangeNotificationRelay::aRelayForMenu(DVDMenu* menu)
{
    return std::make_unique<DVDMenu_AudioChangeNotificationRelay>(menu);
}

void DVDMenu_AudioChangeNotificationRelay::_associatedAssetWasModified(const Platform::Notification& notification)
{
    const void* self = static_cast<const DVDMessageClient*>(mMenu);
    if (!mMenu || !notification.object || notification.object == self ||
        notification.object == static_cast<const void*>(mMenu))
        return;
    // Nothing but the menu's own descendants are looked at: the object is compared, never cast.
    if (isDescendant(mMenu, notification.object))
        Platform::NotificationCenter::defaultCenter().postNotification(notification.name, self);
}
