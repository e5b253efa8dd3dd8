#include "DataObjects/DVDViewInfo.h"

#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDObjectChoiceLists.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
const QString kViewInfoName = QStringLiteral("ViewInfo");

QString persName(int32_t nr) { return getPropertyStringWithNumber(nr); }

// "not set" (value 0, no name), then the project's groups.
class DVDViewInfoGroupCL : public DVDGroupCL {
public:
    using DVDGroupCL::DVDGroupCL;
    uint32_t getNumItems() const override { return DVDGroupCL::getNumItems() + 1; }
    QString getItemName(uint32_t i) const override
    {
        return i == 0 ? QStringLiteral("not set") : DVDGroupCL::getItemName(i - 1);
    }
    QString getPName(uint32_t i) const override { return i == 0 ? QString() : DVDGroupCL::getPName(i - 1); }
    QByteArray getPNameC(uint32_t i) const override { return i == 0 ? QByteArray() : DVDGroupCL::getPNameC(i - 1); }
    uint64_t getItemValue(uint32_t i) const override { return i == 0 ? 0 : DVDGroupCL::getItemValue(i - 1); }
};

// The project's list of groups; a project whose table does not hold it yet gets one.
std::shared_ptr<DVDChoiceList> groupChoiceList(DVDProject* project)
{
    if (!project)
        return nullptr;
    auto list = project->getChoiceList(DVDViewInfo::kGroupChoiceListNr);
    if (!list) {
        list = std::make_shared<DVDViewInfoGroupCL>(project);
        project->setChoiceList(DVDViewInfo::kGroupChoiceListNr, list);
    }
    return list;
}
} // namespace

bool DVDViewInfo::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, false))
        return false;
    addPointInspPropertyNr(kPositionNr, QPointF(-1, -1));
    addPointInspPropertyNr(kSizeNr, QPointF(0, 0));
    addUIntegerInspPropertyNr(kColorNr, 0);
    m_GroupPropID = addGroupInspPropertyNr(kGroupNr, 0, groupChoiceList(project));
    addULIntegerInspPropertyNr(kThumbframeTimeNr, 0);
    addUIntegerInspPropertyNr(kAttentionLevelNr, 0);
    addSingleChoiceInspPropertyNrWithValue(kIsSetNr, 0, project ? project->getChoiceList(0) : nullptr);
    return true;
}

std::shared_ptr<DVDViewInfo> DVDViewInfo::createViewInfo(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto info = std::make_shared<DVDViewInfo>();
    return info->init(project, name, parent) ? info : nullptr;
}

DVDViewInfo* DVDViewInfo::addViewInfoTo(Tarnelobject& owner)
{
    auto info = createViewInfo(owner.getProject(), kViewInfoName, &owner);
    if (!info || owner.createAndAddChildProperty(info) == kNotFound)
        return nullptr;
    return info.get();
}

// ---- Interface layer ----

bool DVDViewInfo::sendPointChange(int32_t nr, QPointF point)
{
    DVDProject* project = getProject();
    if (!project)
        return false;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, project->getID(), getID());
    m->appendNSStringValue(persName(nr));
    m->appendFloatValue(float(point.x()));
    m->appendFloatValue(float(point.y()));
    return project->sendMessage(m.get());
}

void DVDViewInfo::setViewScreenPositionWithPoint(QPointF point) { sendPointChange(kPositionNr, point); }

QPointF DVDViewInfo::getViewScreenPosition() const
{
    const DVDProperty* p = propertyNr(kPositionNr);
    return p ? p->currentValueForMessage().toPointF() : QPointF();
}

void DVDViewInfo::setViewSize(QPointF size) { sendPointChange(kSizeNr, size); }

QPointF DVDViewInfo::getViewSize() const
{
    const DVDProperty* p = propertyNr(kSizeNr);
    return p ? p->currentValueForMessage().toPointF() : QPointF();
}

void DVDViewInfo::setViewColor(uint32_t color)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt32Property(getID(), persName(kColorNr), color);
}

uint32_t DVDViewInfo::getViewColor() const
{
    const auto* p = dynamic_cast<const DVDUIntegerProperty*>(propertyNr(kColorNr));
    return p ? p->getValue() : 0;
}

void DVDViewInfo::setViewGroup(const Tarnelobject* group)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), persName(kGroupNr), group ? group->getID() : 0);
}

DVDOID DVDViewInfo::getViewGroupID() const
{
    const auto* p = dynamic_cast<const DVDDynSingleChoiceProperty*>(getProperty(kInspectList, m_GroupPropID));
    return p ? p->getSelItemValue() : 0;
}

Tarnelobject* DVDViewInfo::getViewGroup() const
{
    const DVDOID id = getViewGroupID();
    return id && getProject() ? getProject()->getObjectByID(id) : nullptr;
}

void DVDViewInfo::setViewThumbframeTime(uint64_t time)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), persName(kThumbframeTimeNr), time);
}

uint64_t DVDViewInfo::getViewThumbframeTime() const
{
    const auto* p = dynamic_cast<const DVDULIntegerProperty*>(propertyNr(kThumbframeTimeNr));
    return p ? p->getValue() : 0;
}

void DVDViewInfo::setViewAttentionLevel(uint32_t level)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt32Property(getID(), persName(kAttentionLevelNr), level);
}

uint32_t DVDViewInfo::getViewAttentionLevel() const
{
    const auto* p = dynamic_cast<const DVDUIntegerProperty*>(propertyNr(kAttentionLevelNr));
    return p ? p->getValue() : 0;
}

bool DVDViewInfo::isViewInfoSet() const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(propertyNr(kIsSetNr));
    return p && p->getSelectedItemValue() == 1;
}

void DVDViewInfo::markViewInfoSet()
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setSingleChoiceProperty(getID(), persName(kIsSetNr), 1);
}

// ---- Archives ----

void DVDViewInfo::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    m_GroupPropID = findPropertyByNameNr(kInspectList, kGroupNr);
}
