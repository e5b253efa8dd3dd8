#include "DataObjects/DVDProject.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/Tarnelobject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/MainThread.h"

#include <QSet>
#include <atomic>

namespace {
// The validity refresh runs with the size and duration recalculations.
constexpr int kValidityRefreshOrder = 2000;
const QString kValidityRefreshKey = QStringLiteral("validityRefresh");
} // namespace

DVDProject::DVDProject() : m_connectionList(std::make_shared<DVDConnectionList>(this)) {}

DVDProject::~DVDProject()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    if (m_DataDispatcher && m_DataDispatcher->messageListener() == m_undoManager)
        m_DataDispatcher->setMessageListener(nullptr);
    if (m_disk)
        m_disk->updateObjectStatus(Tarnelobject::kStatusDeleted);
    m_disk.reset();
    deleteChoiceListCache();
    m_ChoiceLists.clear();
    m_ItemChoiceList.reset();
}

std::shared_ptr<DVDProject> DVDProject::createProject()
{
    auto project = std::make_shared<DVDProject>();
    project->buildDispatchersWithProjectBase(getNextProjID());
    return project;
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
    initAndRegisterWithID(m_DataDispatcher, dataBase + kDVDProjectObjectSerial);
    m_undoManager = DVDUndoManager::create(m_DataDispatcher);
}

bool DVDProject::isUndoingOrRedoing() const
{
    return m_undoingOrRedoing || (m_undoManager && m_undoManager->isUndoingOrRedoing());
}

void DVDProject::setLoading(bool on)
{
    if (on == m_loading)
        return;
    m_loading = on;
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
    // Once until it runs: the refresh itself belongs to the project's validity display.
    Platform::EndOfTurnQueue::instance().perform([] {}, kValidityRefreshOrder, this, kValidityRefreshKey);
}

void DVDProject::targetNameChanged(DVDOID)
{
}

bool DVDProject::handleDirectMessages(DVDMessage* message)
{
    // The first modification of the tree is announced here; the project's document state follows it.
    return message && message->getMessageType() == eMESSAGE_DIRTY_FLAG_CHANGED;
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

Tarnelobject* DVDProject::getMainAssetArray() const
{
    Tarnelobject* top = getDVDAssetArray();
    if (const auto* folders = dynamic_cast<const DVDAssetFolderP*>(top))
        return folders->getMainAssetArray();
    return top;
}

std::shared_ptr<DVDChoiceList> DVDProject::getChoiceList(int32_t nr)
{
    if (m_ChoiceLists.empty())
        choiceListInitialization();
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
