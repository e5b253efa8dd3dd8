#include "DataObjects/DVDProject.h"

#include "CoreUtils/PMR/PMRMeasurement.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAssetArrayP.h"
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIAssetRefreshCheck.h"
#include "DataObjects/Tarnelobject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

const QString DVDProjectWillLoadNotification = QStringLiteral("DVDProjectWillLoad");
const QString DVDProjectDidLoadNotification = QStringLiteral("DVDProjectDidLoad");
const QString DVDProjectWillCloseNotification = QStringLiteral("DVDProjectWillClose");
const QString DVDProjectDidCloseNotification = QStringLiteral("DVDProjectDidClose");

namespace {
const QString kValidityRefreshKey = QStringLiteral("validityRefresh");
const QString kApplyingTemplateKey = QStringLiteral("applyingTemplate");
constexpr size_t kUndoLevels = 99;
constexpr int32_t kResolutionListNr = 126;

// The open-project list: not owning, each project once. A project enters when it is made and
// leaves whole in its destructor, so no closed project stays listed.
std::mutex& openProjectsMutex()
{
    static std::mutex m;
    return m;
}
std::vector<DVDProject*>& openProjectList()
{
    static std::vector<DVDProject*> list;
    return list;
}
void addProject(DVDProject* project)
{
    std::lock_guard lock(openProjectsMutex());
    auto& list = openProjectList();
    if (std::find(list.begin(), list.end(), project) == list.end())
        list.push_back(project);
}
void removeProject(DVDProject* project)
{
    std::lock_guard lock(openProjectsMutex());
    auto& list = openProjectList();
    list.erase(std::remove(list.begin(), list.end(), project), list.end());
}
} // namespace

DVDProject::DVDProject() : m_connectionList(std::make_shared<DVDConnectionList>(this))
{
    addProject(this);
}

DVDProject::~DVDProject()
{
    // Only a project with its dispatchers was ever set up: its tear-down is what is measured.
    std::optional<PMRMeasurement> deallocation;
    if (m_DataDispatcher)
        deallocation.emplace(QStringLiteral("DataObjects"));
    // Its thread reads nothing of the project, but its refreshes would.
    m_assetRefreshCheck.reset();
    removeProject(this);
    m_undoResetObservation.reset();
    if (m_DataDispatcher && m_DataDispatcher->messageListener() == m_undoManager)
        m_DataDispatcher->setMessageListener(nullptr);
    if (m_disk)
        m_disk->updateObjectStatus(Tarnelobject::kStatusDeleted);
    m_disk.reset();
    deleteChoiceListCache();
    m_ChoiceLists.clear();
    m_ItemChoiceList.reset();
    // Last: the disc's going away above changes validity, which asks for a refresh at the end of the turn.
    Platform::EndOfTurnQueue::instance().cancel(this);
    cancelComplexChangeEnds();
    if (deallocation)
        deallocation->log(QStringLiteral("Project Deallocation"));
}

std::vector<DVDProject*> DVDProject::openProjects()
{
    std::lock_guard lock(openProjectsMutex());
    return openProjectList();
}

std::shared_ptr<DVDProject> DVDProject::createProject()
{
    auto project = std::make_shared<DVDProject>();
    project->initEmptyProjectWithProjectBase(getNextProjID());
    return project;
}

void DVDProject::initEmptyProjectWithProjectBase(DVDOID base)
{
    buildDispatchersWithProjectBase(base);
    if (!m_assetRefreshCheck)
        m_assetRefreshCheck = std::make_unique<VEZIAssetRefreshCheck>(*this);
    // Nothing of the making is a user's step (a reset now: one queued for the end of the turn
    // would also discard what the caller records before the turn ends).
    getUndoManager()->reset();
}

DVDOID DVDProject::getNextProjID()
{
    static std::atomic<uint16_t> counter{0};
    const uint16_t nr = uint16_t(counter.fetch_add(1) + 1);
    return DVDMakeOID(nr, 0, 0);
}

void DVDProject::buildDispatchersWithProjectBase(DVDOID base)
{
    const DVDOID dataBase = DVDMakeBroadcastOID(DVDOIDProjectPart(base), kDVDDataDispatcherGroup);
    m_DataDispatcher = DVDMessageDispatcher::createDVDMessageDispatcher(dataBase, true);
    const auto& app = DVDMessageDispatcher::sharedInstance();
    m_DataDispatcher->addColleque(app, DVDMakeBroadcastOID(0, kDVDApplicationDispatcherGroup));
    app->addColleque(m_DataDispatcher, dataBase);
    mOID_Base = dataBase;
    initAndRegisterWithID(m_DataDispatcher, dataBase + kDVDProjectObjectSerial);
    m_undoManager = DVDUndoManager::create(m_DataDispatcher);
    if (KorrelUndoManager* korrel = m_undoManager->getKorrelUndoManager())
        korrel->setLevelsOfUndo(kUndoLevels);
    // A reset discards the open groups: their pending ends must not close later groups.
    m_undoResetObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        this, DVDUndoManagerDidResetNotification, m_undoManager.get(),
        [this](const Platform::Notification&) { cancelComplexChangeEnds(); });
}

bool DVDProject::isUndoing() const
{
    return m_undoManager && m_undoManager->isUndoing();
}

bool DVDProject::isRedoing() const
{
    return m_undoManager && m_undoManager->isRedoing();
}

bool DVDProject::isUndoingOrRedoing() const
{
    return m_undoingOrRedoing || (m_undoManager && m_undoManager->isUndoingOrRedoing());
}

void DVDProject::setLoading(bool on)
{
    if (on == isLoading())
        return;
    setFlag(kIsLoading, on);
    if (m_undoManager) {
        if (on)
            m_undoManager->stopUndoRecording();
        else
            m_undoManager->resumeUndoRecording();
    }
}

DVDMessageClient* DVDProject::getObjectPtr(DVDOID oid) const
{
    return m_DataDispatcher ? m_DataDispatcher->getObjectPtr(oid) : nullptr;
}

Tarnelobject* DVDProject::getObjectByID(DVDOID oid) const
{
    DVDMessageClient* client = getObjectPtr(oid);
    return client && client->isDataObject() ? static_cast<Tarnelobject*>(client) : nullptr;
}

void DVDProject::setDVDDisk(std::shared_ptr<Tarnelobject> disk)
{
    if (m_disk == disk)
        return;
    if (m_disk)
        m_disk->updateObjectStatus(Tarnelobject::kStatusDeleted);
    m_disk = std::move(disk);
    if (m_disk) {
        m_disk->updateObjectStatus(Tarnelobject::kStatusAttached);
        m_disk->clearAllDirtyFlags();
    }
}

void DVDProject::validityChanged()
{
    ++m_validityChanges;
    if (flag(kValidityChanged))
        return;
    setFlag(kValidityChanged, true);
    Platform::EndOfTurnQueue::instance().perform([this] { refreshValidity(); }, kValidityRefreshOrder, this,
                                                 kValidityRefreshKey);
}

void DVDProject::refreshValidity()
{
    setFlag(kValidityChanged, false);
    if (m_disk)
        m_disk->checkValidityRec();
}

void DVDProject::targetNameChanged(DVDOID oid)
{
    if (m_disk && oid == m_disk->getID() && m_DiskChildProperty)
        m_DiskChildProperty->setNSStringValue(m_disk->getName());
    if (m_connectionList)
        m_connectionList->targetNameChanged(oid);
}

DVDOID DVDProject::broadcastTarget() const
{
    return DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask);
}

void DVDProject::broadcastSelfStateMessage(int32_t type)
{
    auto m = DVDMessage::createDVDMessage(type, getID(), broadcastTarget());
    m->appendIDValue(shared_from_this());
    sendMessage(m.get());
}

bool DVDProject::handleDirectMessages(DVDMessage* message)
{
    if (!message || message->isBroadcastMessage())
        return false;
    switch (message->getMessageType()) {
    case eMESSAGE_WHICH_OBJECTS_ARE_IN_USE:
        getUsedObjects(message);
        return true;
    case eMESSAGE_IS_DIRTY:
        message->appendBoolValue(isDirty());
        return true;
    case eMESSAGE_DIRTY_FLAG_CHANGED:
        handleDirtyFlagMessage(message);
        return true;
    case eMESSAGE_ADD_ASSET: {
        auto* assets = dynamic_cast<TarnelobjectArray*>(getDVDAssetArray());
        const DVDOID oid = assets ? assets->addChild(message) : kDVDInvalidChildOID;
        message->appendSInt64Value(int64_t(oid));
        return false;
    }
    default:
        return DVDMessageClient::handleDirectMessages(message);
    }
}

void DVDProject::handleDirtyFlagMessage(DVDMessage* message)
{
    // Only a change of the announced state is broadcast, once.
    if (message->getValueType(0) == eDATATYPE_BOOLEAN) {
        const bool value = message->getBoolValue(0);
        if (value == isDirty() && value != flag(kOldModified)) {
            auto m = DVDMessage::createDVDMessage(eMESSAGE_DIRTY_FLAG_CHANGED, getID(), broadcastTarget());
            m->appendBoolValue(value);
            sendMessage(m.get());
            setFlag(kOldModified, value);
        }
    }
    message->setReceived();
    message->setProcessed();
}

bool DVDProject::isDirty() const
{
    return m_disk && m_disk->isDirty();
}

void DVDProject::clearDirtyFlag()
{
    if (m_disk)
        m_disk->clearAllDirtyFlags();
    setFlag(kOldModified, false);
}

// ---- Complex changes ----

void DVDProject::beginComplexChange()
{
    beginComplexChange(0);
}

void DVDProject::beginComplexChange(DVDOID oid)
{
    KorrelUndoManager* korrel = m_undoManager ? m_undoManager->getKorrelUndoManager() : nullptr;
    if (korrel && !korrel->isUndoing() && !korrel->isRedoing()) {
        korrel->beginUndoGrouping();
        const auto id = Platform::EndOfTurnQueue::instance().perform(
            [this, korrel] {
                korrel->endUndoGrouping();
                m_complexChangeEnds.erase(m_complexChangeEnds.begin());
            },
            kEndComplexChangeOrder);
        m_complexChangeEnds.push_back(id);
    }
    auto m = DVDMessage::createDVDMessage(eMESSAGE_START_COMPLEX_CHANGE, getID(), broadcastTarget());
    if (oid)
        m->appendUInt64Value(oid);
    sendMessage(m.get());
}

void DVDProject::cancelComplexChangeEnds()
{
    for (uint64_t id : m_complexChangeEnds)
        Platform::EndOfTurnQueue::instance().cancel(id);
    m_complexChangeEnds.clear();
}

// ---- State ----

void DVDProject::showAssetRefreshWarningDialog()
{
    Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const auto text = [&](const char* key) {
        return bundle.localizedString(QString::fromLatin1(key), QString(), QStringLiteral("ErrorMessages"));
    };
    const int32_t answer = DVDDialogManagerInterface::sendRunAlert(
        text("AssetLengthChangedOnProjectLoad"), text("AssetRefreshTitle"),
        {text("AssetRefreshOKButton"), text("AssetRefreshShowLogButton")});
    if (answer == 1)
        Platform::NotificationCenter::defaultCenter().postNotification(
            QStringLiteral("VEZIEncodeWillBeginNotification"), this, QVariantMap{{QStringLiteral("forceShow"), true}});
}

void DVDProject::setApplyingTemplate(bool on)
{
    setFlag(kIsApplyingTemplate, on);
    if (on)
        Platform::EndOfTurnQueue::instance().perform([this] { setFlag(kIsApplyingTemplate, false); }, 0, this,
                                                     kApplyingTemplateKey);
}

void DVDProject::clearWhileImportingIntoProject(DVDOID oid)
{
    if (!isImportingIntoProject())
        return;
    setFlag(kIsImportingIntoProject, false);
    if (Tarnelobject* object = getObjectByID(oid)) {
        object->recalcSizeRec();
        object->recalcDurationRec();
        if (Tarnelobject* parent = object->getParent()) {
            parent->recalcSize();
            parent->recalcDuration();
        }
    }
}

// ---- Notifications ----

void DVDProject::willLoad()
{
    Platform::NotificationCenter::defaultCenter().postNotification(DVDProjectWillLoadNotification, this);
}

void DVDProject::startAssetProcessing()
{
    if (auto* assets = dynamic_cast<DVDAssetArrayP*>(getDVDAssetArray()))
        assets->startAssetProcessing();
}

void DVDProject::didLoad()
{
    startAssetProcessing();
    const DVDDisk* disk = getDisk();
    QVariantMap info;
    info.insert(QStringLiteral("DVDStandardVersionKey"), disk ? disk->getDVDStandardVersion() : 0);
    Platform::NotificationCenter::defaultCenter().postNotification(DVDProjectDidLoadNotification, this, info);
}

void DVDProject::willClose()
{
    Platform::NotificationCenter::defaultCenter().postNotification(DVDProjectWillCloseNotification, this);
}

void DVDProject::didClose()
{
    Platform::NotificationCenter::defaultCenter().postNotification(DVDProjectDidCloseNotification, this);
}

// ---- The disc ----

DVDDisk* DVDProject::getDisk() const
{
    return dynamic_cast<DVDDisk*>(m_disk.get());
}

void DVDProject::_releaseCurrentDisk()
{
    if (!m_disk)
        return;
    auto old = std::move(m_disk);
    old->updateObjectStatus(Tarnelobject::kStatusDeleted);
    old->deleteRecursive();
    old->unRegister();
    old.reset();
    m_DiskChildProperty.reset();
    if (auto resolutions = std::dynamic_pointer_cast<DVDResolutionCL>(getChoiceList(kResolutionListNr)))
        resolutions->setDisk(nullptr);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROJECT_CLOSED, getID(), broadcastTarget());
    m->appendUInt64Value(getID());
    sendMessage(m.get());
}

void DVDProject::makeDiskChildProperty()
{
    m_DiskChildProperty = std::make_shared<DVDChildProperty>(getID(), 1, false, QStringLiteral("DVD"),
                                                             QStringLiteral("DVD"), m_disk->getName(), 1,
                                                             m_disk->getID(), uint32_t(m_disk->getClassID()));
}

void DVDProject::setDisk(std::shared_ptr<Tarnelobject> disk)
{
    if (!disk || disk == m_disk)
        return;
    _releaseCurrentDisk();
    m_disk = std::move(disk);
    m_disk->updateObjectStatus(Tarnelobject::kStatusAttached);
    m_disk->clearAllDirtyFlags();
    setFlag(kOldModified, false);
    setFlag(kHasBeenSaved, false);
    makeDiskChildProperty();
    if (auto* disc = getDisk())
        if (auto resolutions = std::dynamic_pointer_cast<DVDResolutionCL>(getChoiceList(kResolutionListNr)))
            resolutions->setDisk(disc);
}

void DVDProject::createNewEmptyDisk()
{
    _releaseCurrentDisk();
    auto disk = DVDDisk::createDVDDisk(this);
    if (!disk)
        return;
    setDisk(disk);
    if (m_undoManager)
        m_undoManager->resetAfterEventLoop();
    tellThemeManagerProjectPath(QString());
    activateAllTargetChange();
}

bool DVDProject::isHDProject() const
{
    if (const DVDDisk* disk = getDisk())
        return disk->getDVDStandardVersion() == 2;
    return VEZIUserPreferences().getDefaultDVDStandardVersion() == 2;
}

bool DVDProject::tellThemeManagerProjectPath(const QString& path) const
{
    if (!Platform::isMainThread())
        return false;
    return QAVThemeManager::getSharedThemeManager().setProjectPath(path, isHDProject());
}

void DVDProject::setDiskDefaults()
{
    if (DVDDisk* disk = getDisk())
        disk->setNTSC(VEZIUserPreferences().isNTSC());
}

DVDOID DVDProject::getRegisterCellOID(uint32_t reg, uint32_t cell) const
{
    // The register set belongs to the disc; without one there is no cell.
    const Tarnelobject* set = getDiskFolder(eDVDRegisterSet_CLASSID);
    const Tarnelobject* r = set ? set->getChildObj(reg) : nullptr;
    const Tarnelobject* c = r ? r->getChildObj(cell) : nullptr;
    return c ? c->getID() : 0;
}

// ---- Choice lists, connections and groups ----

Tarnelobject* DVDProject::getDiskFolder(int32_t classID) const
{
    const Tarnelobject* disk = getDVDDisk();
    if (!disk)
        return nullptr;
    for (uint32_t i = 0; i < disk->getNumChildren(); ++i) {
        Tarnelobject* child = disk->getChildObj(i);
        if (child && child->getClassID() == classID)
            return child;
    }
    return nullptr;
}

Tarnelobject* DVDProject::getDVDScriptArray() const
{
    return getDiskFolder(eDVDScriptFolder_CLASSID);
}

Tarnelobject* DVDProject::getDVDMenuArray() const
{
    return getDiskFolder(eDVDMenuContainer_CLASSID);
}

Tarnelobject* DVDProject::getDVDTrackArray() const
{
    return getDiskFolder(eDVDTrackFolder_CLASSID);
}

Tarnelobject* DVDProject::getDVDSlideShowArray() const
{
    return getDiskFolder(eDVDSlideShowFolder_CLASSID);
}

Tarnelobject* DVDProject::getDVDLanguageArray() const
{
    return getDiskFolder(eDVDLanguageFolder_CLASSID);
}

Tarnelobject* DVDProject::getDVDAssetArray() const
{
    return getDiskFolder(eDVDAssetFolder_CLASSID);
}

Tarnelobject* DVDProject::getDVDGroupFolder() const
{
    return getDiskFolder(eDVDGroupArray_CLASSID);
}

Tarnelobject* DVDProject::getArrayForObjectType(int32_t classID) const
{
    if (classID == eDVDStory_CLASSID) {
        const Tarnelobject* tracks = getDVDTrackArray();
        for (uint32_t i = 0; tracks && i < tracks->getNumChildren(); ++i) {
            const Tarnelobject* track = tracks->getChildObj(i);
            for (uint32_t j = 0; track && j < track->getNumChildren(); ++j) {
                Tarnelobject* child = track->getChildObj(j);
                if (child && child->getClassID() == eDVDStoryFolder_CLASSID && child->getNumChildren() > 0)
                    return child;
            }
        }
        return nullptr;
    }
    const DVDDisk* disk = getDisk();
    return disk ? disk->getArrayForObjectType(classID) : nullptr;
}

Tarnelobject* DVDProject::getMainAssetArray() const
{
    Tarnelobject* top = getDVDAssetArray();
    if (const auto* folders = dynamic_cast<const DVDAssetFolderP*>(top))
        return folders->getMainAssetArray();
    return top;
}

DVDChildProperty* DVDProject::diskFolderAsProperty(uint32_t index) const
{
    const DVDDisk* disk = getDisk();
    return disk ? disk->getChildAsProperty(DVDDisk::ChildIndex(index)) : nullptr;
}

DVDChildProperty* DVDProject::getVTSFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kVTSFolder); }
DVDChildProperty* DVDProject::getRegisterFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kRegisterSet); }
DVDChildProperty* DVDProject::getGroupFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kGroupFolder); }
DVDChildProperty* DVDProject::getAssetFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kAssetFolder); }
DVDChildProperty* DVDProject::getTrackFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kTrackFolder); }
DVDChildProperty* DVDProject::getScriptFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kScriptFolder); }
DVDChildProperty* DVDProject::getLanguageFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kLanguageFolder); }
DVDChildProperty* DVDProject::getMenuFolderAsProperty() const { return diskFolderAsProperty(DVDDisk::kMenuFolder); }

// ---- Duplicating ----

template <class Duplication>
DVDOID DVDProject::duplicating(Duplication&& duplication)
{
    // Cleared on every way out, or later connections would keep re-filing quietly.
    struct Mark {
        DVDProject& project;
        explicit Mark(DVDProject& p) : project(p) { project.setDuplicating(true); }
        ~Mark() { project.setDuplicating(false); }
    } mark(*this);
    MethodsFromInterfaceLayer adapter(*this);
    return duplication(adapter);
}

DVDOID DVDProject::duplicateObject(DVDOID oid)
{
    return duplicating([&](MethodsFromInterfaceLayer& ui) { return ui.duplicateObject(oid); });
}

DVDOID DVDProject::duplicateObject(DVDOID oid, DVDOID intoFolder)
{
    return duplicating([&](MethodsFromInterfaceLayer& ui) { return ui.duplicateObject(oid, intoFolder); });
}

// ---- Measurement ----

float DVDProject::timeOfOneReferenceTask()
{
    QElapsedTimer timer;
    timer.start();
    for (const int32_t nr : {26, 25})
        if (const auto list = getChoiceList(nr))
            if (const uint32_t n = list->getNumItems())
                (void)list->getItemValue(n - 1);
    return float(timer.nsecsElapsed() / 1e6);
}

std::shared_ptr<DVDChoiceList> DVDProject::getChoiceList(int32_t nr)
{
    if (m_ChoiceLists.empty()) {
        choiceListInitialization();
        // The resolutions of the disc's standard (the table leaves 126 to the disc's side).
        setChoiceList(kResolutionListNr, DVDResolutionCL::create(this));
    }
    const auto it = m_ChoiceLists.find(nr);
    return it == m_ChoiceLists.end() ? nullptr : it->second;
}

void DVDProject::setChoiceList(int32_t nr, std::shared_ptr<DVDChoiceList> list)
{
    getChoiceList(0); // the table exists before anything is added to it
    if (nr < 0 || nr > 128)
        return;
    if (list)
        list->setDefaultListNr(uint32_t(nr));
    m_ChoiceLists[nr] = std::move(list);
}

std::vector<std::shared_ptr<DVDProperty>> DVDProject::getAllConnectionsWithTargets(
    const std::vector<DVDOID>& targets, const std::vector<DVDOID>& except) const
{
    std::vector<std::shared_ptr<DVDProperty>> links;
    if (!m_connectionList)
        return links;
    const QSet<DVDOID> outside(except.begin(), except.end());
    for (DVDOID target : targets)
        for (DVDConnectionProperty* link : m_connectionList->getConnectionsToTarget(target))
            if (!outside.contains(link->getObjectID()))
                if (auto held = link->weak_from_this().lock())
                    links.push_back(std::move(held));
    return links;
}

// ---- Connection queries ----

bool DVDProject::isObjectInUse(DVDOID oid) const
{
    return m_connectionList && m_connectionList->existConnectionWithTarget(oid);
}

bool DVDProject::isChildInUse(DVDOID oid) const
{
    const Tarnelobject* object = getObjectByID(oid);
    for (uint32_t i = 0; object && i < object->getNumChildren(); ++i) {
        const Tarnelobject* child = object->getChildObj(i);
        if (child && child->getID() && isObjectOrChildInUse(child->getID()))
            return true;
    }
    return false;
}

uint32_t DVDProject::getConnectionSourcesOfOID(DVDOID oid, DVDMessage* message) const
{
    if (!message || !m_connectionList)
        return 0;
    const auto owners = m_connectionList->getAllConnectionsWithTargetOID(oid);
    for (DVDOID owner : owners)
        message->appendUInt64Value(owner);
    return uint32_t(owners.size());
}

uint32_t DVDProject::getUsedObjects(DVDMessage* message) const
{
    if (!message)
        return 0;
    uint32_t appended = 0;
    const uint16_t count = message->getCountValues();
    for (uint16_t i = 0; i < count; ++i)
        if (message->getValueType(i) == eDATATYPE_UINT64 && isObjectInUse(message->getUInt64Value(i))) {
            message->appendUInt64Value(message->getUInt64Value(i));
            ++appended;
        }
    return appended;
}

uint32_t DVDProject::getConnectionSources(DVDMessage* message) const
{
    if (!message)
        return 0;
    std::vector<DVDOID> targets;
    for (uint16_t i = 0; i < message->getCountValues(); ++i)
        if (message->getValueType(i) == eDATATYPE_UINT64)
            targets.push_back(message->getUInt64Value(i));
    const auto owners = getConnectionSourcesAsList(targets);
    for (DVDOID owner : owners)
        message->appendUInt64Value(owner);
    return uint32_t(owners.size());
}

std::vector<DVDOID> DVDProject::getConnectionSourcesAsList(const std::vector<DVDOID>& targets) const
{
    std::vector<DVDOID> owners;
    if (!m_connectionList)
        return owners;
    std::vector<DVDConnectionProperty*> links;
    m_connectionList->getAllConnectionsWithTargets(targets, links, nullptr);
    for (const DVDConnectionProperty* link : links)
        owners.push_back(link->getObjectID());
    return owners;
}
