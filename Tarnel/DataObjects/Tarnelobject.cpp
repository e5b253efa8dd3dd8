#include "DataObjects/Tarnelobject.h"

#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRInstrument.h"
#include "DataObjects/DVDChildNames.h"
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/Tools/DVDString.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"
#include "Runtime/RegistrationCheck.h"

#include <QFont>

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {
constexpr const char* kTarnelobjectSource = "DataObjects/Tarnelobject";
const QString kRecalcSizeKey = QStringLiteral("_recalcSize:");
const QString kRecalcDurationKey = QStringLiteral("_recalcDuration:");
// Candidates for unique names are numbered below this bound.
constexpr long kNameNumberBound = 99999;

std::atomic<uint64_t> gInstanceCount{0};
std::atomic<uint64_t> gPropertyInstanceCount{0};

// The instantiation measurement's timer and memory meter (begin/endMeasureInstances).
struct InstanceMeasurement {
    std::mutex mutex;
    PMRTimer timer{};
    PMRMemoryMeter meter{};
};
InstanceMeasurement& instanceMeasurement()
{
    static InstanceMeasurement m;
    return m;
}

constexpr int32_t kNameNr = 101;
static_assert(kNameNr == DVDTextProperty::kNameNumber);
constexpr int32_t kObjectTypeNr = 103;
constexpr int32_t kSizeNr = 124;
constexpr int32_t kSelectedStateNr = 116;
constexpr int32_t kDurationNr = 66;
// The project's list of register cells.
constexpr uint32_t kRegisterCellChoiceList = 60;
} // namespace

Tarnelobject::Tarnelobject() = default;

Tarnelobject::~Tarnelobject()
{
    setFlag(kBroadcastDisabled, true);
    deleteRecursive();
    unRegister();
}

std::shared_ptr<Tarnelobject> Tarnelobject::create(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                   bool nameEditable, bool hasSize, bool hasDuration)
{
    auto object = std::make_shared<Tarnelobject>();
    if (!object->init(project, name, parent, nameEditable, hasSize, hasDuration))
        return nullptr;
    return object;
}

bool Tarnelobject::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool nameEditable,
                        bool hasSize, bool hasDuration)
{
    DVDModelAssert(project != nullptr, kTarnelobjectSource);
    if (!project || !project->getDataDispatcher())
        return false;
    initAndRegister(project->getDataDispatcher());
    if (!isRegistered())
        return false;

    _dboflags = 0;
    setFlag(kBroadcastDisabled, true);
    setObjectStatusBits(kStatusFree);
    setFlag(kIsNameEditable, nameEditable);
    setFlag(kHasSize, hasSize);
    setFlag(kHasDuration, hasDuration);
    setFlag(kIsLocalValid, true);

    m_Parent = parent;
    m_Project = project;
    makeEmptyLists();

    QString initial = name.isNull() ? QStringLiteral("1") : name;
    if (nameEditable)
        initial = getValidNameFromName(initial);

    m_nameId = addStringInspPropertyNr(kNameNr, nameEditable, initial);
    addStringInspPropertyNr(kObjectTypeNr, false, getClassName());
    if (hasSize)
        m_sizeId = addSizeInspPropertyNr(kSizeNr, 0);
    if (hasDuration)
        m_durationId = addDurationInspPropertyNr(kDurationNr, 0);
    m_selectedId = addProperty(kInspectList, std::make_shared<DVDDynSingleChoiceProperty>(
                                                 PROPERTYTYPE_SINGLECHOICE, getID(), 0, true,
                                                 QString(),
                                                 getPropertyStringWithNumber(kSelectedStateNr), getChoiceList(0), 0, 0,
                                                 false, true, false));

    setFlag(kValidityIsChecked, false);
    setFlag(kBroadcastDisabled, false);
    incrInstances();
    return true;
}

void Tarnelobject::makeEmptyLists()
{
    // Every object has the four, most of them small or empty: one block with one count of owners
    // instead of four, the lists' own storage still made on their first items.
    // Declared last to first: the block ends its lists in the order in which deleteRecursive
    // drops them.
    struct Lists {
        ChildList children;
        PropertyList child, extended, inspect;
    };
    const auto lists = std::make_shared<Lists>();
    m_inspectProperties = std::shared_ptr<PropertyList>(lists, &lists->inspect);
    m_extendedProperties = std::shared_ptr<PropertyList>(lists, &lists->extended);
    m_childProperties = std::shared_ptr<PropertyList>(lists, &lists->child);
    m_realChildList = std::shared_ptr<ChildList>(lists, &lists->children);
}

void Tarnelobject::fitListsToContents(bool recursive)
{
    for (const auto* list : {&m_inspectProperties, &m_extendedProperties, &m_childProperties})
        if (*list)
            (*list)->fitStorageToCount();
    if (!m_realChildList)
        return;
    m_realChildList->fitStorageToCount();
    if (recursive)
        for (const auto& child : *m_realChildList)
            if (child)
                child->fitListsToContents(true);
}

// ---- Life cycle ----

void Tarnelobject::deleteRecursive()
{
    // At the root of a deletion, links from outside into the subtree are reset first.
    if (getObjectStatus() != kStatusDeleted && m_Project)
        if (DVDConnectionList* connections = m_Project->getDVDConnectionList())
            connections->disconnectTargetsInSubtree(this);
    updateObjectStatus(kStatusDeleted);
    if (m_realChildList) {
        for (uint32_t i = 0; i < m_realChildList->count(); ++i) {
            const std::shared_ptr<Tarnelobject> child = m_realChildList->getItem(i);
            if (!child)
                continue;
            child->_preDetach(this);
            child->deleteRecursive();
            child->_postDetach(this);
            child->unRegister();
        }
    }
    for (auto* plist : {m_inspectProperties.get(), m_extendedProperties.get(), m_childProperties.get()}) {
        if (!plist)
            continue;
        for (uint32_t i = 0; i < plist->count(); ++i)
            if (const auto& p = plist->getItem(i))
                p->cleanup();
    }
    m_inspectProperties.reset();
    m_extendedProperties.reset();
    m_childProperties.reset();
    m_realChildList.reset();
}

void Tarnelobject::unRegister()
{
    m_Parent = nullptr;
    m_Project = nullptr;
    DVDMessageClient::unRegister();
    Platform::EndOfTurnQueue::instance().cancel(this);
    setFlag(kDelayedSize, false);
    setFlag(kDelayedDuration, false);
}

void Tarnelobject::unRegisterRecursive()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (Tarnelobject* child = getChildObj(i))
            child->unRegisterRecursive();
    unRegister();
}

// ---- Class identity ----

QString Tarnelobject::getClassName() const
{
    return classNameForClassID(getClassID());
}

QString Tarnelobject::getClassPersName() const
{
    return persistentClassNameForClassID(getClassID());
}

int32_t Tarnelobject::getClassIDofClassWithName(const QString& name)
{
    if (name.isEmpty())
        return 0;
    const int32_t id = classIDForPersistentClassName(name);
    return id >= 1 && id < _eLAST_CLASSID_ ? id : 0;
}

QString Tarnelobject::getClassNameOfClassWithID(int32_t classID)
{
    return persistentClassNameForClassID(classID);
}

// ---- Names ----

QString Tarnelobject::getName() const
{
    const DVDProperty* p = getProperty(kInspectList, m_nameId);
    return p ? p->getNSStringValue() : QString();
}

QString Tarnelobject::uniqueNameInFolder(const QString& proposed, bool useKept) const
{
    const Tarnelobject* folder = m_Parent;
    if (!isNameEditable() || !folder || !folder->isArray())
        return proposed;
    if (m_Project && m_Project->isUndoingRedoingOrLoading() && !m_Project->isImportingProject())
        return proposed;

    // Small folders are asked per candidate; large ones answer from one set of names, the one
    // they keep when they keep one.
    std::optional<QSet<QString>> taken;
    DVDChildNames* kept = nullptr;
    if (folder->getNumChildren() > 5) {
        kept = useKept ? folder->keptChildNames(true) : nullptr;
        if (kept)
            kept->refresh(*folder);
        else
            taken = folder->validationNamesAndOmitChild(this);
    }
    auto isFree = [&](const QString& candidate) {
        if (kept)
            return !kept->isTakenByAnother(candidate, this);
        if (taken)
            return !taken->contains(candidate);
        return folder->validateName(candidate, this);
    };
    if (isFree(proposed))
        return proposed;

    QString base = getBaseName();
    if (base.endsWith(QLatin1String(" 1")))
        base.chop(2);
    QString stem = proposed;
    {
        int i = int(proposed.size());
        while (i > 0 && proposed.at(i - 1).isDigit() && proposed.at(i - 1).unicode() < 128)
            --i;
        if (i > 1 && (proposed.at(i - 1) == QLatin1Char(' ') || proposed.at(i - 1) == QLatin1Char('-')))
            stem = proposed.left(i - 1);
    }
    QString separator = QStringLiteral(" ");
    long number = 1;
    if (stem != base) {
        separator = QStringLiteral("-");
        base = stem;
        number = 2;
    }
    const QString prefix = base.isEmpty() ? QString() : base + separator;
    // The numbers the kept set knows to be taken are skipped, but not for one of its own children,
    // to which its own numbered name is free.
    const long first = number;
    if (kept && !kept->holds(this))
        number = kept->firstNumberNotKnownTaken(prefix, number);
    QString candidate;
    for (; number < kNameNumberBound; ++number) {
        candidate = prefix + QString::number(number);
        if (isFree(candidate)) {
            if (kept)
                kept->noteNumbersTaken(prefix, first, number);
            return candidate;
        }
    }
    return candidate;
}

void Tarnelobject::setName(const QString& name)
{
    const QString stored = isNameEditable() ? getValidNameFromName(name) : name;
    if (const DVDProperty* p = getProperty(kInspectList, m_nameId); p && p->getNSStringValue() != stored)
        propertyToChange(kInspectList, m_nameId)->setNSStringValue(stored);
    if (m_Parent && (getObjectStatus() == kStatusDetached || getObjectStatus() == kStatusAttached))
        m_Parent->nameOfChildChanged(getID());
}

QString Tarnelobject::getRefName() const
{
    return getClassPersName() + QStringLiteral(" \"") + getName() + QStringLiteral("\"");
}

bool Tarnelobject::isSelected() const
{
    return (getChoicePropertyValue(m_selectedId) & 0xFF) != 0;
}

// ---- Tree and project ----

DVDOID Tarnelobject::getParentAsID() const
{
    return m_Parent ? m_Parent->getID() : 0;
}

Tarnelobject* Tarnelobject::getDVDDisk() const
{
    if (m_Parent)
        return m_Parent->getDVDDisk();
    DVDModelAssert(m_Project != nullptr, kTarnelobjectSource);
    return m_Project ? m_Project->getDVDDisk() : nullptr;
}

Tarnelobject* Tarnelobject::getParentOfType(int32_t classID) const
{
    for (const Tarnelobject* o = this; o; o = o->m_Parent)
        if (o->getClassID() == classID)
            return const_cast<Tarnelobject*>(o);
    return nullptr;
}

DVDOID Tarnelobject::getParentIDOfType(int32_t classID) const
{
    const Tarnelobject* o = getParentOfType(classID);
    return o ? o->getID() : kDVDInvalidChildOID;
}

DVDOID Tarnelobject::getParentOfTypeAsID(const std::vector<int32_t>& classIDs) const
{
    for (int32_t id : classIDs) {
        const DVDOID found = getParentIDOfType(id);
        if (found != kDVDInvalidChildOID)
            return found;
    }
    return kDVDInvalidChildOID;
}

void Tarnelobject::refresh()
{
    nameHasChanged();
}

// ---- Children ----

Tarnelobject* Tarnelobject::getChildObj(uint32_t pos) const
{
    return m_realChildList ? m_realChildList->getItem(pos).get() : nullptr;
}

uint32_t Tarnelobject::findChild(const Tarnelobject* child) const
{
    if (!m_realChildList || !child)
        return kNotFound;
    return m_realChildList->indexOf(child);
}

uint32_t Tarnelobject::findChildByOID(DVDOID oid) const
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* c = getChildObj(i); c && c->getID() == oid)
            return i;
    return kNotFound;
}

uint32_t Tarnelobject::getPosOfSiblings() const
{
    if (!m_Parent)
        return 0;
    const uint32_t pos = m_Parent->findChild(this);
    return pos == kNotFound ? 0 : pos;
}

uint32_t Tarnelobject::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child)
{
    if (!child || !m_realChildList || !m_childProperties)
        return kNotFound;
    child->_preAttach(this);
    if (!isArray())
        keepFixedChildNameDistinct(*child);
    const QString childName = child->getName();
    auto entry = DVDChildProperty::createDVDChildPropertyWithNSString(
        getID(), 0, false, childName, childName, childName, 0, child->getID(), uint32_t(child->getClassID()));
    uint32_t at;
    uint32_t entryAt;
    DVDChildNames* names = keptChildNames(false);
    const bool namesWereCurrent = names && names->isCurrent(*this);
    if (pos == kNotFound || pos >= m_realChildList->count()) {
        at = m_realChildList->addItem(child);
        entryAt = m_childProperties->addItem(entry);
    } else {
        at = m_realChildList->insertItem(pos, child);
        entryAt = m_childProperties->insertItem(pos, entry);
    }
    if (namesWereCurrent && at != kNotFound)
        names->childInserted(*this, *child);
    DVDModelAssert(at == entryAt, kTarnelobjectSource);
    if (at != kNotFound) {
        entry->setPropertyID(at);
        child->setParent(this);
        child->updateObjectStatus(kStatusAttached);
        child->checkName();
        auto msg = DVDMessage::createDVDMessage(eMESSAGE_CHILD_ADDED, getID(), modelBroadcastAddress());
        msg->appendUInt32Value(at);
        msg->appendUInt64Value(child->getID());
        msg->appendPropertyValue(entry);
        sendMessage(msg.get());
        if (!(m_Project && m_Project->isLoadingOrImporting())) {
            // A batch of changes to this folder (OptimizedMultiDelete) recalculates once, at its end:
            // a sum over all children per insertion made adding n children cost n squared.
            const OptimizedMultiDelete* batch = OptimizedMultiDelete::theOptimizer();
            if (!batch || batch->array() != this) {
                recalcSize();
                recalcDuration();
            }
            setDirty();
        }
    }
    child->_postAttach(this);
    return at;
}

void Tarnelobject::keepFixedChildNameDistinct(Tarnelobject& child) const
{
    // The saved form keys the children of an object that is not a folder by name, so a second
    // child of the same name would overwrite the first one's data. The initialiser makes the same
    // children in the same order every time, so the numbered name is found again on loading.
    auto taken = [&](const QString& candidate) {
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            if (const Tarnelobject* c = getChildObj(i); c && c != &child && c->getPersName() == candidate)
                return true;
        return false;
    };
    const QString name = child.getPersName();
    if (!taken(name))
        return;
    QString candidate;
    for (uint32_t number = 2;; ++number) {
        candidate = name + QStringLiteral(" %1").arg(number);
        if (!taken(candidate))
            break;
    }
    TSLog(QStringLiteral("DVDObjectDictionary"), 0, QStringLiteral("%@ \"%@\": a second child named \"%@\" is named \"%@\""),
          getClassPersName(), getName(), name, candidate);
    if (DVDProperty* p = child.propertyToChange(kInspectList, child.getNameId()))
        p->setNSStringValue(candidate);
}

bool Tarnelobject::validateName(const QString& name, const Tarnelobject* child) const
{
    bool ownSeen = false;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* c = getChildObj(i);
        if (!c || c->getName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (c != child)
            return false;
        ownSeen = true;
    }
    (void)ownSeen;
    return true;
}

std::optional<QSet<QString>> Tarnelobject::validationNamesAndOmitChild(const Tarnelobject* child) const
{
    QSet<QString> names;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* c = getChildObj(i);
        if (c && c != child) {
            const QString n = c->getName();
            if (!n.isEmpty())
                names.insert(n);
        }
    }
    return names;
}

// ---- Status ----

void Tarnelobject::updateObjectStatus(uint8_t status)
{
    if (status == getObjectStatus())
        return;
    if (m_Parent && status == kStatusAttached && m_Parent->getObjectStatus() != kStatusAttached) {
        if (getObjectStatus() == kStatusDetached)
            return;
        status = kStatusDetached;
    }
    setObjectStatusBits(status);
    const uint8_t forChildren = status == kStatusFree ? uint8_t(kStatusDetached) : status;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (Tarnelobject* child = getChildObj(i))
            child->updateObjectStatus(forChildren);
}

void Tarnelobject::disableBroadcastMessagesRecursive(bool recursive)
{
    setFlag(kBroadcastDisabled, true);
    if (recursive)
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            if (Tarnelobject* child = getChildObj(i))
                child->disableBroadcastMessagesRecursive(true);
}

void Tarnelobject::enableBroadcastMessagesRecursive(bool recursive)
{
    setFlag(kBroadcastDisabled, false);
    if (recursive)
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            if (Tarnelobject* child = getChildObj(i))
                child->enableBroadcastMessagesRecursive(true);
}

// ---- Messaging ----

DVDOID Tarnelobject::modelBroadcastAddress()
{
    return DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask);
}

bool Tarnelobject::sendMessage(DVDMessage* message)
{
    if (!message)
        return false;
    if (message->isBroadcastMessage() && (!isAttached() || getIsBroadcastDisabled()))
        return false;
    return DVDMessageClient::sendMessage(message);
}

bool Tarnelobject::forwardMessage(DVDMessage* message, DVDOID target)
{
    return DVDMessageClient::forwardMessage(message, target);
}

bool Tarnelobject::handleDirectMessages(DVDMessage* m)
{
    if (!m)
        return false;
    switch (m->getMessageType()) {
    case eMESSAGE_CHANGE_PROPERTY_BY_ID:
        if (m->getCountValues() >= 2 && m->getValueType(0) == eDATATYPE_UINT32) {
            if (DVDProperty* p = getProperty(kInspectList, m->getUInt32Value(0)))
                changeProperty(p, m);
        }
        return true;
    case eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME:
        if (m->getCountValues() >= 1)
            if (DVDProperty* p = getPropertyByNameFromMessage(m))
                changeProperty(p, m);
        return true;
    case eMESSAGE_FIND_CHILD_BY_ID:
        if (m->getValueType(0) == eDATATYPE_UINT64)
            m->appendUInt32Value(findChildByOID(m->getUInt64Value(0)));
        return true;
    case eMESSAGE_NUM_AND_POS_OF_SIBLINGS:
        m->appendUInt32Value(getNumSiblings());
        m->appendUInt32Value(getPosOfSiblings());
        return true;
    case eMESSAGE_SET_EXTPROPERTY_BY_NAME:
        if (m->getValueType(0) == eDATATYPE_NSSTRING) {
            if (DVDProperty* p = getPropertyByNameFromMessage(m)) {
                changeExtProperty(p, m);
                m->appendUInt32Value(p->getPropertyID());
            } else {
                m->appendUInt32Value(createExtendedProperty(m));
            }
        }
        return true;
    case eMESSAGE_SET_EXTPROPERTY_BY_ID:
        if (m->getValueType(0) == eDATATYPE_UINT32)
            if (DVDProperty* p = getProperty(kExtendedList, m->getUInt32Value(0)))
                changeExtProperty(p, m);
        return true;
    case eMESSAGE_IS_VALID: m->appendBoolValue(isValid()); return true;
    case eMESSAGE_IS_ARRAY: m->appendBoolValue(isArray()); return true;
    case eMESSAGE_IS_DIRTY: m->appendBoolValue(isDirty()); return true;
    case 650:
        checkValidity();
        m->appendBoolValue(isValid());
        return true;
    case 651:
        if (m->getValueType(0) == eDATATYPE_BOOLEAN && m->getBoolValue(0))
            checkValidityRecIfInvalid();
        else
            checkValidityRec();
        m->appendBoolValue(isValid());
        return true;
    default:
        if (handleCopyMessages(m))
            return true;
        return DVDMessageClient::handleDirectMessages(m);
    }
}

void Tarnelobject::sendAllInspectProperties(DVDMessage* request)
{
    if (!request || !m_inspectProperties)
        return;
    auto answer = request->createResponseDVDMessage(eMESSAGE_SEND_PROPERTY, getID());
    for (uint32_t i = 0; i < m_inspectProperties->count(); ++i) {
        const auto& p = m_inspectProperties->getItem(i);
        if (!p)
            continue;
        answer->reset();
        answer->setMessageType(eMESSAGE_SEND_PROPERTY);
        answer->setMessageSource(getID());
        answer->setMessageTarget(request->getMessageSource());
        answer->appendPropertyValue(p);
        sendMessage(answer.get());
    }
}

namespace {

// Pre-order: an object already listed or excepted is left out with its whole subtree. The ids seen
// so far are kept in a set, so collecting a subtree of n objects costs n lookups (a search of the
// list for every id made a disc of 50,000 subtitle objects cost a billion comparisons to delete).
void collectSubtreeOIDs(Tarnelobject* object, std::vector<DVDOID>& list, std::unordered_set<DVDOID>& seen,
                        const std::unordered_set<DVDOID>& excepted)
{
    const DVDOID own = object->getID();
    if (excepted.count(own) || !seen.insert(own).second)
        return;
    list.push_back(own);
    for (uint32_t i = 0; i < object->getNumChildren(); ++i)
        if (Tarnelobject* child = object->getChildObj(i))
            collectSubtreeOIDs(child, list, seen, excepted);
}

} // namespace

void Tarnelobject::collectOIDs(std::vector<DVDOID>* list, const std::vector<DVDOID>* exceptions, bool)
{
    if (!list)
        return;
    std::unordered_set<DVDOID> seen(list->begin(), list->end());
    std::unordered_set<DVDOID> excepted;
    if (exceptions)
        excepted.insert(exceptions->begin(), exceptions->end());
    collectSubtreeOIDs(this, *list, seen, excepted);
}

// ---- Property lists ----

Tarnelobject::PropertyList* Tarnelobject::list(uint32_t number) const
{
    switch (number) {
    case kInspectList: return m_inspectProperties.get();
    case kExtendedList: return m_extendedProperties.get();
    case kChildList: return m_childProperties.get();
    default: return nullptr;
    }
}

uint32_t Tarnelobject::addProperty(uint32_t number, std::shared_ptr<DVDProperty> property)
{
    PropertyList* l = list(number);
    if (!l || !property)
        return kNotFound;
    DVDProperty* raw = property.get();
    const uint32_t index = l->addItem(std::move(property));
    raw->setPropertyID(index);
    raw->setObjectID(getID());
    return index;
}

DVDProperty* Tarnelobject::getProperty(uint32_t number, uint32_t index) const
{
    const PropertyList* l = list(number);
    return l ? l->getItem(index).get() : nullptr;
}

DVDProperty* Tarnelobject::propertyToChange(uint32_t number, uint32_t index)
{
    PropertyList* l = list(number);
    if (!l)
        return nullptr;
    const std::shared_ptr<DVDProperty>& held = l->getItem(index);
    if (!held || !held->isShared())
        return held.get();
    // The last holder keeps the object itself.
    if (held.use_count() == 1) {
        held->clearSharedMark();
        return held.get();
    }
    std::shared_ptr<DVDProperty> own = held->copyForOwner(getID(), index);
    DVDModelAssert(own != nullptr, kTarnelobjectSource);
    if (!own)
        return nullptr;
    DVDProperty* raw = own.get();
    l->setItem(index, std::move(own));
    return raw;
}

bool Tarnelobject::shareProperty(uint32_t number, uint32_t index, const std::shared_ptr<DVDProperty>& shared)
{
    PropertyList* l = list(number);
    if (!l || !shared || !shared->canBeShared())
        return false;
    const std::shared_ptr<DVDProperty>& held = l->getItem(index);
    if (!held || held == shared || held->getPropertyID() != shared->getPropertyID() ||
        !held->holdsTheSameAs(*shared))
        return false;
    shared->markShared();
    l->setItem(index, shared);
    return true;
}

DVDProperty* Tarnelobject::ownedForChange(DVDProperty* property)
{
    if (!property || !property->isShared())
        return property;
    for (const uint32_t number : {kInspectList, kExtendedList}) {
        const PropertyList* l = list(number);
        if (!l)
            continue;
        if (const uint32_t at = property->getPropertyID(); l->getItem(at).get() == property)
            return propertyToChange(number, at);
        for (uint32_t i = 0; i < l->count(); ++i)
            if (l->getItem(i).get() == property)
                return propertyToChange(number, i);
    }
    return property;
}

DVDProperty* Tarnelobject::getPropertyByNameNS(uint32_t number, const QString& name) const
{
    const PropertyList* l = list(number);
    if (!l || name.isNull())
        return nullptr;
    if (number == kInspectList) {
        if (const int32_t nr = int32_t(findNumberOfPropertyString(name)))
            return getPropertyByNameNr(number, nr);
    }
    for (uint32_t i = 0; i < l->count(); ++i) {
        const auto& p = l->getItem(i);
        if (!p)
            continue;
        if (p->persistenceNameMatches(name, Qt::CaseInsensitive))
            return p.get();
    }
    return nullptr;
}

DVDProperty* Tarnelobject::getPropertyByNameC(uint32_t number, const char* name) const
{
    return name ? getPropertyByNameNS(number, QString::fromUtf8(name)) : nullptr;
}

DVDProperty* Tarnelobject::getPropertyByNameNr(uint32_t number, int32_t nameNr) const
{
    const uint32_t index = findPropertyByNameNr(number, nameNr);
    return index == kNotFound ? nullptr : getProperty(number, index);
}

DVDProperty* Tarnelobject::getPropertyByNameFromMessage(const DVDMessage* m) const
{
    if (!m)
        return nullptr;
    uint32_t number;
    switch (m->getMessageType()) {
    case eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME:
    case eMESSAGE_CHANGE_SELECTED_CHILDREN_PROPERTY: number = kInspectList; break;
    case eMESSAGE_SET_EXTPROPERTY_BY_NAME: number = kExtendedList; break;
    default: return nullptr;
    }
    switch (m->getValueType(0)) {
    case eDATATYPE_STRING: {
        const auto s = m->getStringValue(0);
        return s ? getPropertyByNameNS(number, s->getStringValueNS()) : nullptr;
    }
    case eDATATYPE_NSSTRING: return getPropertyByNameNS(number, m->getNSStringValue(0));
    case eDATATYPE_CHARP: return getPropertyByNameC(number, m->getCharPointerValue(0));
    default: return nullptr;
    }
}

uint32_t Tarnelobject::findPropertyByNameNS(uint32_t number, const QString& name) const
{
    const PropertyList* l = list(number);
    if (!l || name.isNull())
        return kNotFound;
    for (uint32_t i = 0; i < l->count(); ++i)
        if (const auto& p = l->getItem(i); p && p->getPersistenceNameNS().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return kNotFound;
}

uint32_t Tarnelobject::findPropertyByNameNr(uint32_t number, int32_t nameNr) const
{
    const PropertyList* l = list(number);
    if (!l || nameNr <= 0 || nameNr > kDVDLastPropertyNameNumber)
        return kNotFound;
    // Walked in place: tracks and menus ask for their properties by number many times an edit.
    for (const auto* p = l->begin(); p != l->end(); ++p)
        if (*p && (*p)->getPropertyNameNumber() == nameNr)
            return uint32_t(p - l->begin());
    return kNotFound;
}

uint64_t Tarnelobject::getChoicePropertyValue(uint32_t index) const
{
    const DVDProperty* p = getProperty(kInspectList, index);
    if (!p || p->getPropertyType() != PROPERTYTYPE_SINGLECHOICE)
        return 0;
    return p->currentValueForMessage().toULongLong();
}

bool Tarnelobject::changeProperty(DVDProperty* property, DVDMessage* m)
{
    property = ownedForChange(property);
    if (!property || !m)
        return false;
    // The message may hold the only other reference; keep both through the change.
    const std::shared_ptr<DVDProperty> keep = property->shared_from_this();
    DVDMessagePtr answer = m->createResponseDVDMessage(eMESSAGE_PROPERTY_CHANGED, getID());
    // Observers hear of every attempt; the "after" call follows whatever the property answered.
    const QString key = property->getPersistenceNameNS();
    willChangeValueForKey(key);
    struct DidChange {
        Tarnelobject* object;
        const QString& key;
        ~DidChange() { object->didChangeValueForKey(key); }
    } didChange{this, key};
    const uint32_t result = property->setValueByMessage(m, answer.get());
    if (result == kDVDPropertyChanged) {
        const bool isName = property->getPropertyID() == m_nameId && getProperty(kInspectList, m_nameId) == property;
        if (isName)
            checkName();
        answer->setMessageTarget(modelBroadcastAddress());
        sendMessage(answer.get());
        // Later changes in the turn are left to the step that recorded this one; a replayed change
        // goes to the other stack, so the next edit of the turn must record its own inverse.
        if (property->isUndoable() && property->isCoalescAble() &&
            !(m_Project && m_Project->isUndoingOrRedoing()))
            property->setCoalescingFlag();
        // The selection mark is kept with the project, but selecting is no edit of it.
        if (m_selectedId == kNotFound || getProperty(kInspectList, m_selectedId) != property)
            setDirty();
        if (isName)
            nameHasChanged();
        return true;
    }
    if (result == kDVDPropertyRefused) {
        answer->setMessageType(eMESSAGE_PROPERTY_CHANGE_ERROR);
        // An anonymous sender has no address to answer to (0 would read as a broadcast).
        if (!DVDOIDIsBroadcast(answer->getMessageTarget()))
            sendMessage(answer.get());
    }
    return false;
}

bool Tarnelobject::changeExtProperty(DVDProperty* property, DVDMessage* m)
{
    property = ownedForChange(property);
    if (!property || !m)
        return false;
    const std::shared_ptr<DVDProperty> keep = property->shared_from_this();
    DVDMessagePtr answer = m->createResponseDVDMessage(eMESSAGE_EXTPROPERTY_CHANGED, getID());
    const uint32_t result = property->setValueByMessage(m, answer.get());
    if (result == kDVDPropertyChanged) {
        answer->setMessageTarget(modelBroadcastAddress());
        sendMessage(answer.get());
        return true;
    }
    if (result == kDVDPropertyRefused) {
        answer->setMessageType(eMESSAGE_PROPERTY_CHANGE_ERROR);
        if (!DVDOIDIsBroadcast(answer->getMessageTarget()))
            sendMessage(answer.get());
    }
    return false;
}

void Tarnelobject::nameHasChanged()
{
    if (m_Project)
        m_Project->targetNameChanged(getID());
}

uint32_t Tarnelobject::createExtendedProperty(DVDMessage* m)
{
    if (!m || m->getCountValues() < 2 || m->getValueType(0) != eDATATYPE_NSSTRING ||
        m->getValueType(1) != eDATATYPE_NSDICTIONARY)
        return kNotFound;
    const bool undoable = m->getValueType(2) == eDATATYPE_BOOLEAN ? m->getBoolValue(2) : true;
    const bool persistent = m->getValueType(3) == eDATATYPE_BOOLEAN ? m->getBoolValue(3) : true;
    return addExtendedProperty(m->getNSStringValue(0), m->getNSDictionaryValue(1), undoable, persistent);
}

uint32_t Tarnelobject::addExtendedProperty(const QString& pname, const QVariantMap& value, bool undoable,
                                           bool persistent)
{
    return addProperty(kExtendedList, DVDDictionaryProperty::createDictionaryProperty(getID(), 0, pname, pname, value,
                                                                                      undoable, persistent, true));
}

// ---- The add family ----

namespace {
QString displayNameForNumber(int32_t nr)
{
    // Every property an object makes asks for its display name (about forty a subtitle clip): the
    // names are looked up in the string table once, on the first ask, and shared after.
    static const std::vector<QString> names = [] {
        std::vector<QString> made(size_t(kDVDLastPropertyNameNumber) + 1);
        for (int32_t i = 1; i <= kDVDLastPropertyNameNumber; ++i)
            if (const QString pname = getPropertyStringWithNumber(i); !pname.isNull())
                made[size_t(i)] = localizedPropertyName(pname);
        return made;
    }();
    return nr > 0 && nr <= kDVDLastPropertyNameNumber ? names[size_t(nr)] : QString();
}
} // namespace

uint32_t Tarnelobject::addStringInspPropertyNr(int32_t nr, bool userChange, const QString& str)
{
    return addStringInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), userChange, str);
}

uint32_t Tarnelobject::addStringInspProperty(const QString& name, const QString& pname, bool userChange,
                                             const QString& str)
{
    return addProperty(kInspectList,
                       DVDProperty::createDVDStringPropertyWithNSString(getID(), 0, userChange, name, pname, str));
}

uint32_t Tarnelobject::addSIntegerInspPropertyNr(int32_t nr, int32_t val)
{
    return addSIntegerInspPropertyNr(nr, val, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

uint32_t Tarnelobject::addSIntegerInspPropertyNr(int32_t nr, int32_t val, int32_t min, int32_t max)
{
    return addSIntegerInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), val, min, max);
}

uint32_t Tarnelobject::addSIntegerInspProperty(const QString& name, const QString& pname, int32_t val, int32_t min,
                                               int32_t max)
{
    return addProperty(kInspectList,
                       DVDProperty::createDVDSIntegerProperty(getID(), 0, true, name, pname, val, min, max));
}

uint32_t Tarnelobject::addUIntegerInspPropertyNr(int32_t nr, uint32_t val)
{
    return addUIntegerInspPropertyNr(nr, val, 0, std::numeric_limits<uint32_t>::max());
}

uint32_t Tarnelobject::addUIntegerInspPropertyNr(int32_t nr, uint32_t val, uint32_t min, uint32_t max)
{
    return addUIntegerInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), val, min, max);
}

uint32_t Tarnelobject::addUIntegerInspProperty(const QString& name, const QString& pname, uint32_t val, uint32_t min,
                                               uint32_t max, bool userChange)
{
    return addProperty(kInspectList,
                       DVDProperty::createDVDUIntegerProperty(getID(), 0, userChange, name, pname, val, min, max));
}

uint32_t Tarnelobject::addConstantUIntegerInspPropertyNr(int32_t nr, uint32_t val)
{
    return addUIntegerInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), val, 0,
                                   std::numeric_limits<uint32_t>::max(), false);
}

uint32_t Tarnelobject::addULIntegerInspPropertyNr(int32_t nr, uint64_t val)
{
    return addULIntegerInspPropertyNr(nr, val, 0, std::numeric_limits<uint64_t>::max());
}

uint32_t Tarnelobject::addULIntegerInspPropertyNr(int32_t nr, uint64_t val, uint64_t min, uint64_t max)
{
    return addULIntegerInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), val, min, max);
}

uint32_t Tarnelobject::addULIntegerInspProperty(const QString& name, const QString& pname, uint64_t val, uint64_t min,
                                                uint64_t max)
{
    return addProperty(kInspectList,
                       DVDProperty::createDVDULIntegerProperty(getID(), 0, true, name, pname, val, min, max));
}

uint32_t Tarnelobject::addSizeInspPropertyNr(int32_t nr, uint64_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDSizeProperty(getID(), 0, false, displayNameForNumber(nr),
                                                                        getPropertyStringWithNumber(nr), val));
}

uint32_t Tarnelobject::addDurationInspPropertyNr(int32_t nr, uint64_t val)
{
    return addProperty(kInspectList,
                       DVDProperty::createDVDDurationProperty(getID(), 0, false, displayNameForNumber(nr),
                                                              getPropertyStringWithNumber(nr), val));
}

uint32_t Tarnelobject::addEditableDurationInspPropertyNr(int32_t nr, uint64_t val)
{
    return addProperty(kInspectList,
                       DVDProperty::createDVDDurationProperty(getID(), 0, true, displayNameForNumber(nr),
                                                              getPropertyStringWithNumber(nr), val));
}

uint32_t Tarnelobject::addFloatInspPropertyNr(int32_t nr, float val)
{
    return addProperty(kInspectList, DVDProperty::createDVDFloatProperty(getID(), 0, true, displayNameForNumber(nr),
                                                                         getPropertyStringWithNumber(nr), val));
}

uint32_t Tarnelobject::addPointInspPropertyNr(int32_t nr, QPointF point)
{
    return addProperty(kInspectList, DVDProperty::createDVDPointProperty(getID(), 0, true, displayNameForNumber(nr),
                                                                         getPropertyStringWithNumber(nr), point));
}

uint32_t Tarnelobject::addRectInspPropertyNr(int32_t nr, QRectF rect)
{
    return addProperty(kInspectList, DVDProperty::createDVDRectProperty(getID(), 0, true, displayNameForNumber(nr),
                                                                        getPropertyStringWithNumber(nr), rect));
}

// ---- Validity ----

bool Tarnelobject::isLocalValid()
{
    if (!flag(kValidityIsChecked))
        checkValidity();
    return flag(kIsLocalValid);
}

void Tarnelobject::checkValidity()
{
    setFlag(kValidityIsChecked, true);
    updateLocalValidity();
}

void Tarnelobject::setLocalValid(bool valid)
{
    if (valid == flag(kIsLocalValid))
        return;
    setFlag(kIsLocalValid, valid);
    auto msg = DVDMessage::createDVDMessage(eMESSAGE_VALIDITY_CHANGED, getID(), modelBroadcastAddress());
    msg->appendBoolValue(isValid());
    sendMessage(msg.get());
    if (m_Project)
        m_Project->validityChanged();
}

void Tarnelobject::checkValidityRec()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectSource);
        if (child)
            child->checkValidityRec();
    }
    checkValidity();
}

void Tarnelobject::checkValidityRecIfInvalid()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectSource);
        if (child && !child->isValid())
            child->checkValidityRec();
    }
    checkValidity();
}

// ---- Modified state ----

bool Tarnelobject::areChildrenDirty() const
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* child = getChildObj(i); child && child->isDirty())
            return true;
    return false;
}

void Tarnelobject::setDirty()
{
    if (isLocalDirty() || !isAttached())
        return;
    const bool wasDirty = isDirty();
    setFlag(kIsLocalModified, true);
    if (!wasDirty) {
        auto msg = DVDMessage::createDVDMessage(eMESSAGE_DIRTY_FLAG_CHANGED, getID(),
                                                DVDMakeOID(0, kDVDDataDispatcherGroup, kDVDProjectObjectSerial));
        msg->appendBoolValue(true);
        sendMessage(msg.get());
    }
}

void Tarnelobject::clearAllDirtyFlags()
{
    setFlag(kIsLocalModified, false);
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (Tarnelobject* child = getChildObj(i))
            child->clearAllDirtyFlags();
}

// ---- Size and duration ----

uint64_t Tarnelobject::getSize() const
{
    if (!hasSize())
        return 0;
    const DVDProperty* p = getProperty(kInspectList, m_sizeId);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint64_t Tarnelobject::getDuration() const
{
    if (!hasDuration())
        return 0;
    const DVDProperty* p = getProperty(kInspectList, m_durationId);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

void Tarnelobject::setSize(uint64_t size)
{
    setSize(size, !(m_Project && m_Project->isLoadingOrImporting()));
}

void Tarnelobject::setDuration(uint64_t duration)
{
    setDuration(duration, !(m_Project && m_Project->isLoadingOrImporting()));
}

void Tarnelobject::setSize(uint64_t size, bool recalcParent)
{
    setSizeOrDuration(m_sizeId, PROPERTYTYPE_SIZE, size, recalcParent, true);
}

void Tarnelobject::setDuration(uint64_t duration, bool recalcParent)
{
    setSizeOrDuration(m_durationId, PROPERTYTYPE_DURATION, duration, recalcParent, false);
}

void Tarnelobject::setSizeOrDuration(uint32_t index, int32_t expectedType, uint64_t value, bool recalcParent,
                                     bool size)
{
    DVDProperty* p = getProperty(kInspectList, index);
    if (!p)
        return; // an object without the property keeps answering 0
    DVDModelAssert(p->getPropertyType() == expectedType, kTarnelobjectSource);
    const uint64_t current = p->currentValueForMessage().toULongLong();
    if (current == value)
        return; // most recalculations change nothing
    p = propertyToChange(kInspectList, index);
    if (!p)
        return;
    if (auto* numeric = dynamic_cast<DVDNumericProperty<uint64_t, PROPERTYTYPE_SIZE>*>(p))
        numeric->setValue(value);
    else if (auto* duration = dynamic_cast<DVDNumericProperty<uint64_t, PROPERTYTYPE_DURATION>*>(p))
        duration->setValue(value);
    else if (auto* ulong = dynamic_cast<DVDNumericProperty<uint64_t, PROPERTYTYPE_ULINTEGER>*>(p))
        ulong->setValue(value);
    else
        p->setNSStringValue(QString::number(value));
    auto msg = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, getID(), modelBroadcastAddress());
    msg->appendPropertyValue(p->shared_from_this());
    sendMessage(msg.get());
    // A size or duration worked out again from the media while a project opens, or from a stream the
    // encoder made for it, is not an edit of the author's: the project reopened as saved stays unchanged
    // (a file changed meanwhile still marks it through the properties that record the file).
    if (!(m_Project && (m_Project->isPostProcessing() || m_Project->isRederiving())))
        setDirty();
    if (recalcParent && m_Parent) {
        if (size)
            m_Parent->recalcSize();
        else
            m_Parent->recalcDuration();
    }
}

void Tarnelobject::recalcSize()
{
    if (hasSize())
        recalcSize_recalcParent(!(m_Project && m_Project->isLoadingOrImporting()));
}

void Tarnelobject::recalcDuration()
{
    recalcDuration_recalcParent(!(m_Project && m_Project->isLoadingOrImporting()));
}

void Tarnelobject::recalcSizeRec()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectSource);
        if (child)
            child->recalcSizeRec();
    }
    recalcSize_recalcParent(false);
}

void Tarnelobject::recalcDurationRec()
{
    recalcChildrenDurations();
    recalcDuration();
}

// Bottom up, each object once after its children: none tells its parent, which follows in its turn
// (a folder summing its clips for every clip it holds grew with the square of the clips).
void Tarnelobject::recalcChildrenDurations()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectSource);
        if (child) {
            child->recalcChildrenDurations();
            child->recalcDuration_recalcParent(false);
        }
    }
}

void Tarnelobject::recalcSize_recalcChildren(bool recalcParent)
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (Tarnelobject* child = getChildObj(i))
            child->recalcSize_recalcChildren(false);
    recalcSize_recalcParent(recalcParent);
}

void Tarnelobject::recalcSizeAfterEventLoop()
{
    if (flag(kDelayedSize))
        return;
    setFlag(kDelayedSize, true);
    // unRegister cancels what targets this object, so the raw pointer never outlives it.
    Platform::EndOfTurnQueue::instance().perform([this] { _recalcSize(); }, kRecalcOrder, this, kRecalcSizeKey);
}

void Tarnelobject::recalcDurationAfterEventLoop()
{
    if (flag(kDelayedDuration))
        return;
    setFlag(kDelayedDuration, true);
    Platform::EndOfTurnQueue::instance().perform([this] { _recalcDuration(); }, kRecalcOrder, this,
                                                 kRecalcDurationKey);
}

void Tarnelobject::_recalcSize()
{
    setFlag(kDelayedSize, false);
    if (getObjectStatus() != kStatusDeleted)
        recalcSize();
}

void Tarnelobject::_recalcDuration()
{
    setFlag(kDelayedDuration, false);
    if (getObjectStatus() != kStatusDeleted)
        recalcDuration();
}

// ---- Debugging ----

QString Tarnelobject::description() const
{
    QString text = QStringLiteral("<%1: %2 0x%3> with %4 inspector properties:\n")
                       .arg(getClassPersName())
                       .arg(getName())
                       .arg(QString::number(getID(), 16))
                       .arg(getMaxCountOfInspectProperties());
    if (m_inspectProperties)
        for (uint32_t i = 0; i < m_inspectProperties->count(); ++i)
            if (const auto& p = m_inspectProperties->getItem(i))
                text += QStringLiteral("\t%1\n").arg(p->description());
    return text;
}

uint32_t Tarnelobject::degug_getNumOfObjectsRec() const
{
    uint32_t n = 1;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* c = getChildObj(i))
            n += c->degug_getNumOfObjectsRec();
    return n;
}

uint32_t Tarnelobject::degug_getNumOfPropertiesRec() const
{
    uint32_t n = getMaxCountOfInspectProperties();
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* c = getChildObj(i))
            n += c->degug_getNumOfPropertiesRec();
    return n;
}

uint32_t Tarnelobject::listSizeRec(uint32_t number) const
{
    const PropertyList* l = list(number);
    uint32_t n = l ? 4 * l->count() : 0;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* c = getChildObj(i))
            n += c->listSizeRec(number);
    return n;
}

uint32_t Tarnelobject::degug_sizeRec() const
{
    return degug_sizeOfInstancesWOPropertiesRec() + degug_sizeOfInspectPropertiesRec() +
           degug_sizeOfExtendedPropertiesRec() + degug_sizeOfChildPropertiesRec();
}

uint32_t Tarnelobject::getMaxCountOfInspectProperties() const
{
    return m_inspectProperties ? m_inspectProperties->count() : 0;
}

// ---- Instantiation counts ----

void Tarnelobject::beginMeasureInstances()
{
    gInstanceCount = 0;
    gPropertyInstanceCount = 0;
    InstanceMeasurement& m = instanceMeasurement();
    std::lock_guard<std::mutex> lock(m.mutex);
    pmrTimer_init(&m.timer);
    pmrMemoryMeter_begin(&m.meter);
    pmrTimer_begin(&m.timer);
}

void Tarnelobject::endMeasureInstances()
{
    endMeasureInstances(pmrContext_cppInstrument(QStringLiteral("DataObjects")));
}

void Tarnelobject::endMeasureInstances(PMRInstrument* instrument)
{
    InstanceMeasurement& m = instanceMeasurement();
    double seconds;
    int64_t residentDelta;
    int64_t virtualDelta;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        pmrTimer_end(&m.timer);
        pmrMemoryMeter_end(&m.meter);
        seconds = pmrTimer_delta(&m.timer);
        residentDelta = pmrMemoryMeter_residentSizeDelta(&m.meter);
        virtualDelta = pmrMemoryMeter_virtualSizeDelta(&m.meter);
    }
    const uint64_t objects = gInstanceCount;
    if (!instrument)
        return;
    void* pool = PMRInstrument_private_createPool();
    instrument->doLog(QStringLiteral("Tarnelobject Instantiation Count"), uint32_t(objects), QString());
    instrument->doLog(QStringLiteral("DVDProperty Instantiation Count"), uint32_t(gPropertyInstanceCount), QString());
    instrument->doLog(QStringLiteral("Tarnelobject Instantiation Time"), seconds, QStringLiteral("(Seconds)"));
    instrument->doLog(QStringLiteral("Tarnelobject Instantiation Rate"), seconds > 0 ? double(objects) / seconds : 0.0,
                      QStringLiteral("Objects/Second"));
    instrument->doLog(QStringLiteral("Instantiation Memory Delta (Resident)"), residentDelta,
                      QStringLiteral("(Bytes)"));
    instrument->doLog(QStringLiteral("Instantiation Memory Delta (Virtual)"), virtualDelta,
                      QStringLiteral("(Bytes)"));
    PMRInstrument_private_deletePool(pool);
}

void Tarnelobject::incrInstances()
{
    ++gInstanceCount;
}

void Tarnelobject::incrPropertyInstances()
{
    ++gPropertyInstanceCount;
}

uint64_t Tarnelobject::instanceCount()
{
    return gInstanceCount;
}

uint64_t Tarnelobject::propertyInstanceCount()
{
    return gPropertyInstanceCount;
}

// ---- Further lookups and interface names ----

DVDProperty* Tarnelobject::getPropertyByName(uint32_t number, const DVDString* name) const
{
    return name ? getPropertyByNameNS(number, name->getStringValueNS()) : nullptr;
}

QString Tarnelobject::getNameForInterface() const
{
    return m_Project ? MethodsFromInterfaceLayer(*m_Project).getPropertyName(getID()) : QString();
}

void Tarnelobject::setNameForInterface(const QString& name)
{
    if (m_Project)
        MethodsFromInterfaceLayer(*m_Project).setPropertyName(getID(), name);
}

// ---- Name forms of the add family ----

uint32_t Tarnelobject::addSIntegerInspProperty(const QString& name, const QString& pname, int32_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDSIntegerProperty(getID(), 0, true, name, pname, val));
}

uint32_t Tarnelobject::addUIntegerInspProperty(const QString& name, const QString& pname, uint32_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDUIntegerProperty(getID(), 0, true, name, pname, val));
}

uint32_t Tarnelobject::addConstantUIntegerInspProperty(const QString& name, const QString& pname, uint32_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDUIntegerProperty(getID(), 0, false, name, pname, val));
}

uint32_t Tarnelobject::addULIntegerInspProperty(const QString& name, const QString& pname, uint64_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDULIntegerProperty(getID(), 0, true, name, pname, val));
}

uint32_t Tarnelobject::addSizeInspProperty(const QString& name, const QString& pname, uint64_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDSizeProperty(getID(), 0, false, name, pname, val));
}

uint32_t Tarnelobject::addDurationInspProperty(const QString& name, const QString& pname, uint64_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDDurationProperty(getID(), 0, false, name, pname, val));
}

uint32_t Tarnelobject::addEditableDurationInspProperty(const QString& name, const QString& pname, uint64_t val)
{
    return addProperty(kInspectList, DVDProperty::createDVDDurationProperty(getID(), 0, true, name, pname, val));
}

uint32_t Tarnelobject::addFloatInspProperty(const QString& name, const QString& pname, float val)
{
    return addProperty(kInspectList, DVDProperty::createDVDFloatProperty(getID(), 0, true, name, pname, val));
}

uint32_t Tarnelobject::addPointInspProperty(const QString& name, const QString& pname, QPointF point)
{
    return addProperty(kInspectList, DVDProperty::createDVDPointProperty(getID(), 0, true, name, pname, point));
}

uint32_t Tarnelobject::addRectInspProperty(const QString& name, const QString& pname, QRectF rect)
{
    return addProperty(kInspectList, DVDProperty::createDVDRectProperty(getID(), 0, true, name, pname, rect));
}

uint32_t Tarnelobject::addDictionaryPropertyNr(int32_t nr, const QVariantMap& val)
{
    return addDictionaryPropertyNr(nr, val, true, true, false);
}

uint32_t Tarnelobject::addDictionaryPropertyNr(int32_t nr, const QVariantMap& val, bool undoable, bool persistent,
                                               bool extended)
{
    return addDictionaryProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), val, undoable, persistent,
                                 extended);
}

uint32_t Tarnelobject::addDictionaryProperty(const QString& name, const QString& pname, const QVariantMap& val,
                                             bool undoable, bool persistent, bool extended)
{
    return addProperty(extended ? kExtendedList : kInspectList,
                       DVDProperty::createDictionaryProperty(getID(), 0, name, pname, val, undoable, persistent,
                                                             extended));
}

// ---- Number forms of the text, choice, link and font kinds ----

uint32_t Tarnelobject::addAttributedStringInspPropertyNr(int32_t nr, bool userChange, const QString& str)
{
    return addAttributedStringInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), userChange,
                                           str);
}

uint32_t Tarnelobject::addTextInspPropertyNr(int32_t nr, const QString& str)
{
    return addTextInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), str);
}

uint32_t Tarnelobject::addFilenameInspPropertyNr(int32_t nr, const QString& str)
{
    return addFilenameInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), str);
}

uint32_t Tarnelobject::addSingleChoiceInspPropertyNr(int32_t nr, uint32_t set,
                                                     const std::shared_ptr<DVDChoiceList>& list)
{
    return addSingleChoiceInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), set, list);
}

uint32_t Tarnelobject::addSingleChoiceInspPropertyNrWithValue(int32_t nr, uint64_t value,
                                                              const std::shared_ptr<DVDChoiceList>& list)
{
    return addSingleChoiceInspPropertyWithValue(displayNameForNumber(nr), getPropertyStringWithNumber(nr), value,
                                                list);
}

uint32_t Tarnelobject::addDynSCInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list)
{
    return addDynSCInspPropertyNr(nr, set, list, true, true, false);
}

uint32_t Tarnelobject::addDynSCInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list,
                                              bool undoable, bool persistent, bool extended)
{
    // A choice of assets is a link: it goes into the project's connection list (which answers which
    // assets are in use and clears links to deleted assets), with the connection's own flags.
    // Choices of jump targets and buttons stay plain choices: the title sets' references to their
    // items are such choices and must not keep a deleted item in use.
    if (list && list->isAssetList())
        return addConnectionInspPropertyNr(nr, set, list);
    return addDynSCInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), set, list, undoable,
                                persistent, extended);
}

uint32_t Tarnelobject::addMultiChoiceInspPropertyNr(int32_t nr, const std::shared_ptr<DVDBitset>& set,
                                                    const std::shared_ptr<DVDChoiceList>& list)
{
    return addMultiChoiceInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), set, list);
}

uint32_t Tarnelobject::addConnectionInspPropertyNr(int32_t nr, uint64_t set,
                                                   const std::shared_ptr<DVDChoiceList>& list)
{
    return addConnectionInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), set, list);
}

uint32_t Tarnelobject::addConnectionInspPropertyNr(int32_t nr, uint64_t set,
                                                   const std::shared_ptr<DVDChoiceList>& list,
                                                   int32_t connectionType)
{
    return addConnectionInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), set, list,
                                     connectionType);
}

uint32_t Tarnelobject::addGroupInspPropertyNr(int32_t nr, uint64_t set, const std::shared_ptr<DVDChoiceList>& list)
{
    return addGroupInspProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), set, list);
}

uint32_t Tarnelobject::addFontPropertyNr(int32_t nr, const QString& fontName, float size)
{
    return addFontProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), fontName, size);
}

uint32_t Tarnelobject::addFontPropertyNr(int32_t nr, const QFont& font)
{
    return addFontPropertyNr(nr, font.family(), float(font.pointSizeF()));
}

uint32_t Tarnelobject::addRegisterCellRefPropertyNr(int32_t nr, uint32_t reg, uint32_t cell)
{
    const DVDOID cellOID = m_Project ? m_Project->getRegisterCellOID(reg, cell) : 0;
    return addDynSCInspPropertyNr(nr, cellOID, getChoiceList(kRegisterCellChoiceList));
}

uint32_t Tarnelobject::addOIDArrayPropertyNr(int32_t nr)
{
    return addOIDArrayPropertyNr(nr, true, true, false);
}

uint32_t Tarnelobject::addOIDArrayPropertyNr(int32_t nr, bool undoable, bool persistent, bool extended)
{
    return addOIDArrayProperty(displayNameForNumber(nr), getPropertyStringWithNumber(nr), undoable, persistent,
                               extended);
}

uint32_t Tarnelobject::addDisplayConditionProperties()
{
    struct Choice {
        const char* name;
        enum { kPosition, kValue, kDynamic, kConnection, kUInteger } kind;
        uint64_t initial;
        uint32_t listOrMin;
        uint32_t max;
    };
    static const Choice kGroup[] = {
        {"DisplayConditionEnabled", Choice::kValue, 0, 0, 0},
        {"DisplayCondition", Choice::kDynamic, 0, 107, 0},
        {"CompareOperator", Choice::kValue, 1, 79, 0},
        {"OtherwiseGoTo", Choice::kConnection, 0, 35, 0},
        {"ApplyToStories", Choice::kValue, 0, 0, 0},
        {"MenuLanguage", Choice::kValue, 0, 10, 0},
        {"AudioLanguage", Choice::kValue, 0, 10, 0},
        {"SubtitleLanguage", Choice::kValue, 0, 10, 0},
        {"AudioStreamNumber", Choice::kDynamic, 1, 54, 0},
        {"SubtitleStreamNumber", Choice::kDynamic, 1, 55, 0},
        {"AspectRatioCond", Choice::kValue, 0, 17, 0},
        {"LastTrackPlayed", Choice::kUInteger, 1, 1, 99},
        {"LastChapterPlayed", Choice::kUInteger, 1, 1, 99},
        {"LastButtonSelected", Choice::kPosition, 0, 94, 0},
        {"PlayerRegionCode", Choice::kPosition, 0, 8, 0},
        {"ParentalLevelCond", Choice::kValue, 0, 85, 0},
        {"VideoPlayerConfig", Choice::kUInteger, 0, 0, 65536},
        {"AudioPlayerConfig", Choice::kUInteger, 0, 0, 65536},
        {"Variable", Choice::kUInteger, 0, 0, 65536},
    };
    for (const Choice& c : kGroup) {
        const QString name = QString::fromLatin1(c.name);
        uint32_t index = kNotFound;
        switch (c.kind) {
        case Choice::kPosition:
            index = addSingleChoiceInspProperty(name, name, uint32_t(c.initial), getChoiceList(c.listOrMin));
            break;
        case Choice::kValue:
            index = addSingleChoiceInspPropertyWithValue(name, name, c.initial, getChoiceList(c.listOrMin));
            break;
        case Choice::kDynamic:
            index = addDynSCInspProperty(name, name, c.initial, getChoiceList(c.listOrMin));
            break;
        case Choice::kConnection:
            index = addConnectionInspProperty(name, name, c.initial, getChoiceList(c.listOrMin));
            break;
        case Choice::kUInteger:
            index = addUIntegerInspProperty(name, name, uint32_t(c.initial), c.listOrMin, c.max);
            break;
        }
        if (index == kNotFound)
            return kNotFound;
    }
    return 0;
}

// ---- Key-value observation ----

namespace {
constexpr char kValueObserverKind[] = "value observer of a project's object";
}

struct Tarnelobject::ValueObservers {
    struct Entry {
        ValueObserverToken token;
        const void* owner;
        QString key;
        std::shared_ptr<ValueObserver> handler;
    };
    std::vector<Entry> entries;
    ValueObserverToken nextToken = 1;

    ValueObservers() = default;
    ValueObservers(const ValueObservers&) = delete;
    ValueObservers& operator=(const ValueObservers&) = delete;
    ~ValueObservers()
    {
        for (const Entry& e : entries)
            Platform::RegistrationCheck::release(e.owner, kValueObserverKind);
    }
    template <class Match>
    void eraseIf(Match match)
    {
        std::erase_if(entries, [&](const Entry& e) {
            if (!match(e))
                return false;
            Platform::RegistrationCheck::release(e.owner, kValueObserverKind);
            return true;
        });
    }
};

Tarnelobject::ValueObserverToken Tarnelobject::addValueObserver(const void* owner, const QString& key,
                                                                ValueObserver handler)
{
    if (!handler)
        return 0;
    if (!m_valueObservers)
        m_valueObservers = std::make_unique<ValueObservers>();
    const ValueObserverToken token = m_valueObservers->nextToken++;
    m_valueObservers->entries.push_back({token, owner, key, std::make_shared<ValueObserver>(std::move(handler))});
    Platform::RegistrationCheck::hold(owner, kValueObserverKind, key);
    return token;
}

void Tarnelobject::removeValueObserver(ValueObserverToken token)
{
    if (m_valueObservers)
        m_valueObservers->eraseIf([&](const ValueObservers::Entry& x) { return x.token == token; });
}

void Tarnelobject::removeValueObservers(const void* owner)
{
    if (m_valueObservers)
        m_valueObservers->eraseIf([&](const ValueObservers::Entry& x) { return x.owner == owner; });
}

namespace {
// Calls the observers of key that are still registered when their turn comes.
template <class Observers, class Call>
void notifyValueObservers(Observers* observers, const QString& key, Call call)
{
    if (!observers || observers->entries.empty())
        return;
    std::vector<std::pair<uint64_t, std::shared_ptr<Tarnelobject::ValueObserver>>> snapshot;
    for (const auto& e : observers->entries)
        if (e.key.isEmpty() || e.key == key)
            snapshot.emplace_back(e.token, e.handler);
    for (const auto& entry : snapshot) {
        const uint64_t token = entry.first;
        const bool stillThere = std::any_of(observers->entries.begin(), observers->entries.end(),
                                            [&](const auto& e) { return e.token == token; });
        if (stillThere)
            call(*entry.second);
    }
}
} // namespace

bool Tarnelobject::changeReachesOnlyTheProperty() const
{
    // changeProperty broadcasts and marks the object dirty only when it is attached; the name's
    // change also tells the project (the copy's fast way leaves the name to the request).
    return changesByValueAlone() && !isAttached() && (!m_valueObservers || m_valueObservers->entries.empty());
}

void Tarnelobject::willChangeValueForKey(const QString& key)
{
    notifyValueObservers(m_valueObservers.get(), key, [&](const ValueObserver& h) { h(*this, key, true); });
}

void Tarnelobject::didChangeValueForKey(const QString& key)
{
    notifyValueObservers(m_valueObservers.get(), key, [&](const ValueObserver& h) { h(*this, key, false); });
}

// ---- Saving and loading ----

std::shared_ptr<Tarnelobject> Tarnelobject::createChildOfClass(const QString&, const QString&, const QString&)
{
    return nullptr;
}

// ---- Choice lists ----

std::shared_ptr<DVDChoiceList> Tarnelobject::getChoiceList(int32_t nr) const
{
    DVDModelAssert(m_Project != nullptr, kTarnelobjectSource);
    return m_Project ? m_Project->getChoiceList(nr) : nullptr;
}

std::shared_ptr<DVDChoiceList> Tarnelobject::getLayerChoiceList(uint32_t) const
{
    // Projects keep no layer lists of their own; pictures answer theirs.
    DVDModelAssert(m_Project != nullptr, kTarnelobjectSource);
    return nullptr;
}

// ---- Asset use ----

bool Tarnelobject::getUsedAssets(DVDFileReferenceSet* references) const
{
    if (m_inspectProperties) {
        for (uint32_t i = 0; i < m_inspectProperties->count(); ++i) {
            const auto& p = m_inspectProperties->getItem(i);
            if (!p || p->getPropertyType() != PROPERTYTYPE_SINGLECHOICE)
                continue;
            const DVDOID asset = p->getUsedAssetOID();
            if (!isValidOID(asset))
                continue;
            if (!references)
                return true;
            references->insert(DVDFileReferenceForAsset::fileReferenceForAsset(asset, m_Project));
        }
    }
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectSource);
        if (child && child->getUsedAssets(references) && !references)
            return true;
    }
    return references ? !references->isEmpty() : false;
}

bool Tarnelobject::getUsedMissingAssets(DVDFileReferenceSet* references) const
{
    DVDFileReferenceSet used;
    getUsedAssets(&used);
    for (const auto& reference : used) {
        if (reference->valid())
            continue;
        if (!references)
            return true;
        references->insert(reference);
    }
    return references ? !references->isEmpty() : false;
}
