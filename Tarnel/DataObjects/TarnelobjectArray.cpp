#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/DVDLoadDamage.h"

#include "DataObjects/DVDClipboard.h"

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDEndOfTurnRelease.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {
constexpr const char* kTarnelobjectArraySource = "DataObjects/TarnelobjectArray";
constexpr DVDOID kNoChild = ~DVDOID(0);
OptimizedMultiDelete* sTheOptimizedMultiDeleteObject = nullptr;

// The sum of one figure (size or duration) over the folder's children; it wraps like the unsigned
// sum it is.
uint64_t sumOverChildren(const Tarnelobject& folder, uint64_t (Tarnelobject::*figure)() const)
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < folder.getNumChildren(); ++i) {
        const Tarnelobject* child = folder.getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
        if (child)
            sum += (child->*figure)();
    }
    return sum;
}
} // namespace

bool TarnelobjectArray::init(DVDProject* project, const QString& name, Tarnelobject* parent, uint32_t childType,
                             const QString& childName, bool nameEditable, bool hasSize)
{
    if (!Tarnelobject::init(project, name, parent, nameEditable, hasSize, hasSize))
        return false;
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    setIsArray(true);
    m_typeOfChilds = childType;
    m_childObjectTypeId = addStringInspPropertyNr(kChildObjectTypeNr, false, childName);
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    return true;
}

QString TarnelobjectArray::getChildObjectName() const
{
    const DVDProperty* p = getProperty(kInspectList, m_childObjectTypeId);
    return p ? p->getNSStringValue() : QString();
}

// ---- Creating and inserting ----

std::shared_ptr<Tarnelobject> TarnelobjectArray::createChild(DVDMessage*)
{
    DVDModelAssertText("createChild of the base folder class", kTarnelobjectArraySource);
    return nullptr;
}

std::shared_ptr<Tarnelobject> TarnelobjectArray::createChildOfClass(const QString& className, const QString&,
                                                                    const QString& name)
{
    // A class name from a file picks no class: it must name, in the closed table of persistent
    // class names, the class this folder holds; the folder makes the child itself.
    if (!className.isEmpty() && classIDForPersistentClassName(className) != int32_t(getChildObjectType())) {
        TSLog(QStringLiteral("DVDObjectDictionary"), 0, QStringLiteral("%@ \"%@\": no child of class \"%@\" made"),
              getClassPersName(), getName(), className);
        DVDLoadDamage::note(this, QStringLiteral("Class"), QStringLiteral("no child of class \"%1\" made").arg(className));
        return nullptr;
    }
    std::shared_ptr<Tarnelobject> child = createChild(nullptr);
    if (child && !name.isEmpty())
        if (DVDProperty* property = child->getProperty(kInspectList, child->getNameId()))
            property->setNSStringValue(name);
    return child;
}

DVDOID TarnelobjectArray::addChild(DVDMessage* request)
{
    const std::shared_ptr<Tarnelobject> child = createChild(request);
    if (!child || addCreatedChild(child) == kNotFound)
        return kNoChild;
    return child->getID();
}

uint32_t TarnelobjectArray::insertCreatedChild(const std::shared_ptr<Tarnelobject>& child, uint32_t pos)
{
    if (!child)
        return kNotFound;
    // A child made for another folder is inserted all the same.
    DVDModelAssert(child->getParent() == this, kTarnelobjectArraySource);
    return insertChild(child, pos);
}

DVDChildNames* TarnelobjectArray::keptChildNames(bool make) const
{
    if (!m_childNames && make)
        m_childNames = std::make_unique<DVDChildNames>();
    return m_childNames.get();
}

uint32_t TarnelobjectArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                           QPointF)
{
    return Tarnelobject::createAndAddChildPropertyAtPos(pos, child);
}

uint32_t TarnelobjectArray::insertChildWithData(const QByteArray& archive, uint32_t pos)
{
    const std::shared_ptr<Tarnelobject> child = DVDUnarchiver::unarchiveObjectWithDataForUndo(archive, getProject(), this);
    if (!child)
        return kNotFound;
    return insertChild(child, pos);
}

// ---- Taking out and removing ----

std::shared_ptr<Tarnelobject> TarnelobjectArray::takeOutChildAtPos(uint32_t pos)
{
    if (pos == kNotFound || !getProperty(kChildList, pos))
        return nullptr;
    const std::shared_ptr<DVDProperty> entry = getChildProperties()->getItem(pos);
    const std::shared_ptr<Tarnelobject> child = getRealChildProperties()->getItem(pos);
    const int32_t classID = child ? child->getClassID() : 0;
    const DVDOID oid = child ? child->getID() : 0;
    if (pos >= getNumChildren())
        return nullptr;
    getRealChildProperties()->deleteItem(pos);
    getChildProperties()->deleteItem(pos);
    if (!child)
        return nullptr;
    // Archived after leaving the lists and before its status changes.
    const QByteArray archive = DVDArchiver::archivedDataWithRootObject(child.get(), true);
    child->updateObjectStatus(kStatusFree);
    childChanged(classID);
    auto msg = DVDMessage::createDVDMessage(eMESSAGE_CHILD_DELETED, getID(), modelBroadcastAddress());
    msg->appendUInt32Value(pos);
    msg->appendUInt64Value(oid);
    msg->appendPropertyValue(entry);
    msg->appendNSDataValue(archive);
    sendMessage(msg.get());
    if (!OptimizedMultiDelete::theOptimizer()) {
        recalcSize();
        recalcDuration();
    }
    // Callers may use the child for the rest of this turn without holding it.
    DVDReleaseAtEndOfTurn(child);
    return child;
}

bool TarnelobjectArray::takeOutChild(Tarnelobject* child)
{
    const uint32_t pos = findChild(child);
    if (pos == kNotFound)
        return false;
    return takeOutChildAtPos(pos) != nullptr;
}

bool TarnelobjectArray::removeChildAtPos(uint32_t pos)
{
    Tarnelobject* raw = getChildObj(pos);
    if (!raw)
        return true;
    const std::shared_ptr<Tarnelobject> child = getRealChildProperties()->getItem(pos);
    child->_preDetach(this);
    takeOutChildAtPos(pos);
    child->updateObjectStatus(kStatusDeleted);
    child->deleteRecursive();
    child->_postDetach(this);
    child->unRegister();
    return true;
}

bool TarnelobjectArray::removeChild(Tarnelobject* child)
{
    const uint32_t pos = findChild(child);
    if (pos == kNotFound)
        return false;
    return removeChildAtPos(pos);
}

// ---- Moving ----

bool TarnelobjectArray::moveChildFrom(uint32_t from, uint32_t to)
{
    const uint32_t n = getNumChildren();
    if (from == to || from >= n || to >= n)
        return false;
    getChildProperties()->moveItem(from, to);
    getRealChildProperties()->moveItem(from, to);
    const std::shared_ptr<DVDProperty> entry = getChildProperties()->getItem(to);
    if (entry)
        entry->setPropertyID(to);
    Tarnelobject* child = getChildObj(to);
    if (child) {
        auto msg = DVDMessage::createDVDMessage(eMESSAGE_CHILD_MOVED, getID(), modelBroadcastAddress());
        msg->appendUInt32Value(from);
        msg->appendUInt32Value(to);
        msg->appendUInt64Value(child->getID());
        msg->appendPropertyValue(entry);
        sendMessage(msg.get());
    }
    childChanged(child ? child->getClassID() : 0);
    return true;
}

bool TarnelobjectArray::moveChildFromPos(uint32_t from, uint32_t to, Tarnelobject* destination)
{
    if (from == kNotFound)
        return false;
    if (destination == this)
        return moveChildFrom(from, to);
    auto* dest = dynamic_cast<TarnelobjectArray*>(destination);
    if (!dest || !getProperty(kChildList, from))
        return false;
    const std::shared_ptr<Tarnelobject> child = getRealChildProperties()->getItem(from);
    if (!child)
        return false;
    const int32_t classID = child->getClassID();

    child->_preDetach(this);
    if (!getRealChildProperties()->deleteItem(from) || !getChildProperties()->deleteItem(from))
        return false;
    child->updateObjectStatus(kStatusFree);
    childChanged(classID);
    recalcSize();
    recalcDuration();
    child->_postDetach(this);

    child->_preAttach(dest);
    const QString childName = child->getName();
    auto entry = DVDChildProperty::createDVDChildPropertyWithNSString(dest->getID(), 0, false, childName, childName,
                                                                      childName, 0, child->getID(), uint32_t(classID));
    const auto& destChildren = dest->getRealChildProperties();
    const auto& destEntries = dest->getChildProperties();
    uint32_t at;
    uint32_t entryAt;
    if (to == kNotFound || to >= destChildren->count()) {
        at = destChildren->addItem(child);
        entryAt = destEntries->addItem(entry);
    } else {
        at = destChildren->insertItem(to, child);
        entryAt = destEntries->insertItem(to, entry);
    }
    DVDModelAssert(at == entryAt, kTarnelobjectArraySource);
    entry->setPropertyID(at);
    child->setParent(dest);
    child->updateObjectStatus(kStatusAttached);
    child->checkName();
    if (!(getProject() && getProject()->isLoadingOrImporting())) {
        dest->recalcSize();
        dest->recalcDuration();
        dest->setDirty();
    }
    child->_postAttach(dest);

    auto msg = DVDMessage::createDVDMessage(eMESSAGE_CHILD_MOVED, getID(), modelBroadcastAddress());
    msg->appendUInt32Value(from);
    msg->appendUInt32Value(at);
    msg->appendUInt64Value(dest->getID());
    msg->appendUInt64Value(child->getID());
    if (DVDChildProperty* placed = dest->getChildProperty(at))
        msg->appendPropertyValue(placed->shared_from_this());
    sendMessage(msg.get());

    childChanged(classID);
    dest->childChanged(classID);
    return true;
}

// ---- Deletion permission ----

bool TarnelobjectArray::isAllowedToDeleteChild(DVDOID childOID, uint32_t pos, DVDMessage*, bool, bool)
{
    if (childOID == 0 || childOID == kNoChild || pos == kNotFound)
        return false;
    Tarnelobject* child = getChildObj(pos);
    DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
    if (!child)
        return false;
    std::vector<DVDOID> subtree;
    child->collectOIDs(&subtree);
    DVDProject* project = getProject();
    if (!project)
        return true;
    for (const std::shared_ptr<DVDProperty>& link : project->getAllConnectionsWithTargets(subtree, subtree)) {
        if (!link)
            continue;
        Tarnelobject* owner = project->getObjectByID(link->getObjectID());
        if (!owner)
            continue;
        auto clear = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 0);
        clear->appendUInt32Value(link->getPropertyID());
        clear->appendUInt64Value(0);
        owner->changeProperty(link.get(), clear.get());
    }
    return true;
}

void TarnelobjectArray::childChanged(int32_t classID)
{
    if (classID != 0)
        setDirty();
}

// ---- Sums ----

void TarnelobjectArray::recalcSize_recalcParent(bool recalcParent)
{
    if (!hasSize())
        return;
    const uint64_t sum = sumOverChildren(*this, &Tarnelobject::getSize);
    if (sum != getSize())
        setSize(sum, recalcParent);
}

void TarnelobjectArray::recalcDuration_recalcParent(bool recalcParent)
{
    if (!hasDuration())
        return;
    const uint64_t sum = sumOverChildren(*this, &Tarnelobject::getDuration);
    if (sum != getDuration())
        setDuration(sum, recalcParent);
}

// ---- Selection ----

void TarnelobjectArray::changeSelectedChildrenProperty(DVDMessage* request)
{
    if (!request || request->getCountValues() == 0)
        return;
    DVDProperty* property = getPropertyByNameFromMessage(request);
    DVDModelAssert(property != nullptr, kTarnelobjectArraySource);
    if (getNumChildren() == 0)
        return;
    auto start = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_SELECTED_CHILDREN_START, getID(), modelBroadcastAddress());
    sendMessage(start.get());
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
        if (child && child->isSelected())
            child->changeProperty(property, request);
    }
    auto finish =
        DVDMessage::createDVDMessage(eMESSAGE_CHANGE_SELECTED_CHILDREN_FINISH, getID(), modelBroadcastAddress());
    sendMessage(finish.get());
}

void TarnelobjectArray::deleteSelectedChildren()
{
    if (getNumChildren() == 0)
        return;
    if (DVDProject* project = getProject(); project && project->getDataDispatcher()) {
        auto complex = DVDMessage::createDVDMessage(eMESSAGE_START_COMPLEX_CHANGE, project->getID(),
                                                    modelBroadcastAddress());
        project->getDataDispatcher()->sendMessage(complex.get());
    }
    OptimizedMultiDelete optimizer(getProject(), this);
    for (uint32_t i = getNumChildren(); i-- > 0;) {
        Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
        if (child && child->isSelected())
            removeChildAtPos(i);
    }
}

uint32_t TarnelobjectArray::numSelectedChildren() const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
        n += child && child->isSelected();
    }
    return n;
}

bool TarnelobjectArray::hasAtLeastNSelectedChildren(uint32_t n) const
{
    if (n == 0)
        return true;
    uint32_t found = 0;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
        if (child && child->isSelected() && ++found == n)
            return true;
    }
    return false;
}

std::vector<DVDOID> TarnelobjectArray::getOidListOfSelectedChildren() const
{
    std::vector<DVDOID> ids;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
        if (child && child->isSelected())
            ids.push_back(child->getID());
    }
    return ids;
}

std::shared_ptr<DVDBitset> TarnelobjectArray::getBitsetOfSelectedChildren() const
{
    auto bits = DVDBitset::createDVDBitset(getNumChildren());
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* child = getChildObj(i);
        DVDModelAssert(child != nullptr, kTarnelobjectArraySource);
        if (child && child->isSelected())
            bits->set(i, true);
    }
    return bits;
}

// ---- Messages ----

bool TarnelobjectArray::childPositionFromRequest(const DVDMessage* m, uint32_t& pos, DVDOID& oid) const
{
    switch (m->getValueType(0)) {
    case eDATATYPE_UINT32: {
        pos = m->getUInt32Value(0);
        const Tarnelobject* child = getChildObj(pos);
        oid = child ? child->getID() : 0;
        return true;
    }
    case eDATATYPE_UINT64:
        oid = m->getUInt64Value(0);
        if (oid == kNoChild)
            return false;
        pos = findChildByOID(oid);
        return true;
    default: return false;
    }
}

bool TarnelobjectArray::handleDirectMessages(DVDMessage* m)
{
    if (!m)
        return false;
    const uint16_t n = m->getCountValues();
    uint32_t pos = kNotFound;
    DVDOID oid = 0;
    switch (m->getMessageType()) {
    case eMESSAGE_ADD_CHILD: m->appendUInt64Value(addChild(m)); return true;
    case eMESSAGE_INSERT_CHILD_WITHDATA:
        if (m->getValueType(0) == eDATATYPE_UINT32 && m->getValueType(1) == eDATATYPE_NSDATA)
            m->appendUInt32Value(insertChildWithData(m->getNSDataValue(1), m->getUInt32Value(0)));
        return true;
    case eMESSAGE_DELETE_CHILD:
    case eMESSAGE_DELETE_CHILD_WITH_REFERENCE: {
        if (n < 1 || !childPositionFromRequest(m, pos, oid))
            return true;
        const bool withRef = m->getMessageType() == eMESSAGE_DELETE_CHILD_WITH_REFERENCE;
        if (!isAllowedToDeleteChild(oid, pos, m, false, withRef))
            return true;
        if (withRef)
            if (Tarnelobject* child = getChildObj(pos))
                child->removeReferencesExcept(m->getValueType(1) == eDATATYPE_UINT64 ? m->getUInt64Value(1) : 0);
        m->appendBoolValue(removeChildAtPos(pos));
        return true;
    }
    case eMESSAGE_DELETE_CHILD_FOR_UNDO:
        if (n >= 1 && childPositionFromRequest(m, pos, oid))
            m->appendBoolValue(removeChildAtPos(pos));
        return true;
    case eMESSAGE_MOVE_CHILD:
        if (n < 2 || m->getValueType(0) != eDATATYPE_UINT32 || m->getValueType(1) != eDATATYPE_UINT32)
            return true;
        if (n == 2) {
            m->appendBoolValue(moveChildFrom(m->getUInt32Value(0), m->getUInt32Value(1)));
        } else if (m->getValueType(2) == eDATATYPE_UINT64) {
            Tarnelobject* dest = getProject() ? getProject()->getObjectByID(m->getUInt64Value(2)) : nullptr;
            m->appendBoolValue(moveChildFromPos(m->getUInt32Value(0), m->getUInt32Value(1), dest));
        }
        return true;
    case eMESSAGE_DELETE_SELECTED_CHILDREN: deleteSelectedChildren(); return true;
    case eMESSAGE_MOVE_SELECTED_CHILDREN: return true;
    case eMESSAGE_CHANGE_SELECTED_CHILDREN_PROPERTY:
        if (n >= 1 && m->getValueType(0) == eDATATYPE_PROPERTY)
            changeSelectedChildrenProperty(m);
        return true;
    case eMESSAGE_CREATE_CHILD:
        if (const std::shared_ptr<Tarnelobject> child = createChild(m)) {
            // Nothing holds the new child until request 220 inserts it, which the sender does in
            // the same turn.
            DVDReleaseAtEndOfTurn(child);
            m->appendUInt64Value(child->getID());
        }
        return true;
    case eMESSAGE_ADD_CREATED_CHILD:
        if (m->getValueType(0) == eDATATYPE_UINT64 && getProject())
            if (Tarnelobject* child = getProject()->getObjectByID(m->getUInt64Value(0)))
                m->appendUInt32Value(
                    addCreatedChild(std::static_pointer_cast<Tarnelobject>(child->shared_from_this())));
        return true;
    case eMESSAGE_COPY_CHILD:
    case kCutChildMessage:
        if (n >= 1 && childPositionFromRequest(m, pos, oid) && getChildObj(pos)) {
            const QByteArray stream = DVDClipboard::createDataStream(getChildObj(pos)->getID(), getID(), getProject());
            if (m->getMessageType() == kCutChildMessage)
                removeChildAtPos(pos);
            m->appendNSDataValue(stream);
        }
        return true;
    case kPasteChildrenMessage: {
        QList<QByteArray> streams;
        const bool haveArray = m->getValueType(0) == eDATATYPE_NSARRAY;
        if (haveArray)
            for (const QVariant& v : m->getNSArrayValue(0))
                streams << v.toByteArray();
        const float x = m->getValueType(1) == eDATATYPE_FLOAT ? m->getFloatValue(1) : 0.f;
        const float y = m->getValueType(2) == eDATATYPE_FLOAT ? m->getFloatValue(2) : 0.f;
        const uint32_t at = m->getValueType(3) == eDATATYPE_UINT32 ? m->getUInt32Value(3) : 0;
        m->appendBoolValue(haveArray && DVDClipboard::pasteFromDataStreamArray(streams, this, QPointF(x, y), at));
        return true;
    }
    default: return Tarnelobject::handleDirectMessages(m);
    }
}

// ---- Copies ----

void TarnelobjectArray::copyPropertyValuesOfChildren(Tarnelobject* target, int recursion)
{
    if (recursion >= 2)
        Tarnelobject::copyPropertyValuesOfChildren(target, recursion);
}

void TarnelobjectArray::duplicateChildrenToObject(Tarnelobject* copy)
{
    if (!copy)
        return;
    const uint32_t fixed = copy->getNumChildren();
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        if (!child)
            continue;
        if (i < fixed) {
            if (Tarnelobject* counterpart = copy->getChildObj(i))
                child->duplicateChildrenToObject(counterpart);
        } else {
            child->duplicateToArray(copy);
        }
    }
}

// ---- Archive ----

void TarnelobjectArray::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    Tarnelobject::encodeWithCoder(coder);
    coder.encodeUnsignedInt(m_typeOfChilds);
    coder.encodeUnsignedInt(m_childObjectTypeId);
}

void TarnelobjectArray::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) <= 0)
        return;
    m_typeOfChilds = coder.decodeUnsignedInt();
    m_childObjectTypeId = coder.decodeUnsignedInt();
}

// ---- OptimizedMultiDelete ----

OptimizedMultiDelete::OptimizedMultiDelete(DVDProject* project, TarnelobjectArray* array)
    : mProject(project), mArray(array)
{
    if (sTheOptimizedMultiDeleteObject)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, kTarnelobjectArraySource, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "sTheOptimizedMultiDeleteObject == nil");
    sTheOptimizedMultiDeleteObject = this;
}

OptimizedMultiDelete::~OptimizedMultiDelete()
{
    _delayedRecalcs();
    sTheOptimizedMultiDeleteObject = nullptr;
}

OptimizedMultiDelete* OptimizedMultiDelete::theOptimizer()
{
    return sTheOptimizedMultiDeleteObject;
}

void OptimizedMultiDelete::_delayedRecalcs()
{
    if (mArray) {
        mArray->recalcSize();
        mArray->recalcDuration();
    }
}
