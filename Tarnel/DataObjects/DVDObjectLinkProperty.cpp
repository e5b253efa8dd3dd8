#include "DataObjects/DVDObjectLinkProperty.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SequentialArchive.h"

#include <algorithm>

// ---- Connection ----

DVDConnectionProperty::DVDConnectionProperty(int32_t type, DVDOID oid, uint32_t pid, DVDProject* project,
                                             bool userChange, const QString& propName, const QString& persName,
                                             std::shared_ptr<DVDChoiceList> list, uint64_t initialValue,
                                             int32_t connectionType, uint32_t defaultPos)
    : DVDDynSingleChoiceProperty(type, oid, pid, userChange, propName, persName, std::move(list), initialValue,
                                 defaultPos),
      mProject(project), mConnectionType(connectionType)
{
    mConstructing = false;
    addToConnectionList();
}

DVDConnectionProperty::~DVDConnectionProperty()
{
    if (mInConnectionList && mProject && mProject->getDVDConnectionList())
        mProject->getDVDConnectionList()->removeConnection(this);
}

void DVDConnectionProperty::addToConnectionList()
{
    if (mInConnectionList || !mProject || !mProject->getDVDConnectionList())
        return;
    mProject->getDVDConnectionList()->addConnection(this);
    if (isValidOID(getSelItemValue()))
        sendAssetAssignChangedNotification();
    mInConnectionList = true;
}

void DVDConnectionProperty::sendAssetAssignChangedNotification() const
{
    if (!mProject || !mChoiceList || !mChoiceList->isAssetList())
        return;
    Platform::NotificationCenter::defaultCenter().postNotification(kDVDAssetAssignChangedNotification,
                                                                   static_cast<const DVDProperty*>(this));
}

void DVDConnectionProperty::changeSteps(uint64_t old, bool notify)
{
    if (mConstructing || getSelItemValue() == old)
        return;
    if (!mInConnectionList)
        addToConnectionList();
    if (mProject && mProject->getDVDConnectionList())
        mProject->getDVDConnectionList()->connectionHasChanged(this, old);
    if (notify)
        sendAssetAssignChangedNotification();
}

bool DVDConnectionProperty::setSelectedIndex(uint32_t index)
{
    const uint64_t old = getSelItemValue();
    const bool answer = DVDDynSingleChoiceProperty::setSelectedIndex(index);
    changeSteps(old, true);
    return answer;
}

bool DVDConnectionProperty::setSelectedValue(uint64_t value)
{
    const uint64_t old = getSelItemValue();
    const bool answer = DVDDynSingleChoiceProperty::setSelectedValue(value);
    changeSteps(old, !(mProject && mProject->isDuplicating()));
    return answer;
}

void DVDConnectionProperty::cleanup()
{
    DVDDynSingleChoiceProperty::cleanup();
    if (mInConnectionList && mProject && mProject->getDVDConnectionList())
        mProject->getDVDConnectionList()->removeConnection(this);
    mProject = nullptr;
    mInConnectionList = false;
}

std::shared_ptr<DVDProperty> DVDConnectionProperty::clone() const
{
    return DVDDynSingleChoiceProperty::clone();
}

void DVDConnectionProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDDynSingleChoiceProperty::encodeWithCoder(coder);
    coder.encodeUnsignedInt(uint32_t(mConnectionType));
}

void DVDConnectionProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    // Read unregistered; the record decides the target, then the property files itself.
    if (mInConnectionList && mProject && mProject->getDVDConnectionList())
        mProject->getDVDConnectionList()->removeConnection(this);
    mInConnectionList = false;
    mConstructing = true;
    DVDDynSingleChoiceProperty::initWithCoder(coder);
    mConstructing = false;
    if (!hasArchivedRecord(coder)) {
        mProject = nullptr;
        return;
    }
    mProject = DVDPropertyCoderContext::current().project;
    mConnectionType = int32_t(coder.decodeUnsignedInt());
    addToConnectionList();
}

// ---- Group ----

DVDGroupProperty::DVDGroupProperty(int32_t type, DVDOID oid, uint32_t pid, DVDProject* project, bool userChange,
                                   const QString& propName, const QString& persName,
                                   std::shared_ptr<DVDChoiceList> list, uint64_t initialValue, uint32_t defaultPos)
    : DVDDynSingleChoiceProperty(type, oid, pid, userChange, propName, persName, std::move(list), initialValue,
                                 defaultPos),
      mProject(project)
{
    mConstructing = false;
}

void DVDGroupProperty::moveOwner(uint64_t old)
{
    const uint64_t now = getSelItemValue();
    if (mConstructing || now == old || !mProject || !mProject->getDVDGroupArray())
        return;
    mProject->getDVDGroupArray()->updateGroup(now, old, getObjectID());
}

bool DVDGroupProperty::setSelectedIndex(uint32_t index)
{
    const uint64_t old = getSelItemValue();
    const bool answer = DVDDynSingleChoiceProperty::setSelectedIndex(index);
    moveOwner(old);
    return answer;
}

bool DVDGroupProperty::setSelectedValue(uint64_t value)
{
    const uint64_t old = getSelItemValue();
    const bool answer = DVDDynSingleChoiceProperty::setSelectedValue(value);
    moveOwner(old);
    return answer;
}

bool DVDGroupProperty::setSelectedNSString(const QString& pname)
{
    // The index setter below moves the owner already; guard against moving twice.
    const uint64_t old = getSelItemValue();
    mConstructing = true;
    const bool answer = DVDDynSingleChoiceProperty::setSelectedNSString(pname);
    mConstructing = false;
    moveOwner(old);
    return answer;
}

void DVDGroupProperty::cleanup()
{
    DVDDynSingleChoiceProperty::cleanup();
    if (mProject && mProject->getDVDGroupArray())
        mProject->getDVDGroupArray()->removeObjectFromGroup(this);
    mProject = nullptr;
}

std::shared_ptr<DVDProperty> DVDGroupProperty::clone() const
{
    return DVDDynSingleChoiceProperty::clone();
}

void DVDGroupProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    mConstructing = true;
    DVDDynSingleChoiceProperty::initWithCoder(coder);
    mConstructing = false;
    mProject = hasArchivedRecord(coder) ? DVDPropertyCoderContext::current().project
                                                                   : nullptr;
}

// ---- Object-id array ----

DVDOIDArrayProperty::DVDOIDArrayProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange,
                                         const QString& propName, const QString& persName, bool undoable,
                                         bool persistent, bool extended)
    : DVDProperty(type, oid, pid, userChange, propName, persName, undoable, persistent, extended)
{
}

uint32_t DVDOIDArrayProperty::addItem(DVDOID oid)
{
    const auto it = std::find(m_oidList.begin(), m_oidList.end(), oid);
    if (it != m_oidList.end())
        return uint32_t(it - m_oidList.begin());
    m_oidList.push_back(oid);
    return uint32_t(m_oidList.size() - 1);
}

DVDOID DVDOIDArrayProperty::removeItem(DVDOID oid)
{
    const auto it = std::find(m_oidList.begin(), m_oidList.end(), oid);
    if (it == m_oidList.end())
        return 0;
    m_oidList.erase(it);
    return oid;
}

DVDOID DVDOIDArrayProperty::removeItemAtIndex(uint32_t index)
{
    if (index >= m_oidList.size())
        return 0;
    const DVDOID oid = m_oidList[index];
    m_oidList.erase(m_oidList.begin() + index);
    return oid;
}

std::shared_ptr<DVDProperty> DVDOIDArrayProperty::clone() const
{
    auto copy = std::make_shared<DVDOIDArrayProperty>(getPropertyType(), getObjectID(), getPropertyID(),
                                                      isUserChangeable(), keptPropertyName(), keptPersistenceName(),
                                                      isUndoable(), isPersistent(), isExtended());
    copy->m_oidList = m_oidList;
    return copy;
}

// ---- Factories ----

std::shared_ptr<DVDConnectionProperty> DVDProperty::createDVDConnectionProperty(
    DVDOID oid, uint32_t pid, DVDProject* project, bool userChange, const QString& propName, const QString& persName,
    std::shared_ptr<DVDChoiceList> list, uint64_t initialValue, int32_t connectionType)
{
    return std::make_shared<DVDConnectionProperty>(PROPERTYTYPE_SINGLECHOICE, oid, pid, project, userChange, propName,
                                                   persName, std::move(list), initialValue, connectionType);
}

std::shared_ptr<DVDGroupProperty> DVDProperty::createDVDGroupProperty(DVDOID oid, uint32_t pid, DVDProject* project,
                                                                      bool userChange, const QString& propName,
                                                                      const QString& persName,
                                                                      std::shared_ptr<DVDChoiceList> list,
                                                                      uint64_t initialValue)
{
    return std::make_shared<DVDGroupProperty>(PROPERTYTYPE_SINGLECHOICE, oid, pid, project, userChange, propName,
                                              persName, std::move(list), initialValue);
}

std::shared_ptr<DVDOIDArrayProperty> DVDProperty::createOIDArrayProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                         const QString& propName,
                                                                         const QString& persName, bool undoable,
                                                                         bool persistent, bool extended)
{
    return std::make_shared<DVDOIDArrayProperty>(PROPERTYTYPE_OIDARRAY, oid, pid, userChange, propName, persName,
                                                 undoable, persistent, extended);
}
